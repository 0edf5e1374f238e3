// Draw & sing's words on 500 notes of a 64-bar section: the word editor's change per keystroke (the
// word written onto the note of its id, target under 0.1 ms), the words filled onto every note, and
// the melody writer that runs on a worker for "Start from a melody" (how long it would hold the page).

#include "plugin/HeadlessHost.h"
#include "ui/look/Theme.h"
#include "ui/pages/common/FakePageContext.h"
#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/DrawSingWordEditor.h"
#include "ui/pages/drawsing/DrawSingWordsRules.h"

#include <benchmark/benchmark.h>

namespace
{
struct WordsRig
{
    static constexpr int noteCount = 500;

    WordsRig()
    {
        auto& s = context.shownStatus;
        s.songOpen = true;
        s.song.bpm = 120.0;
        s.song.sections.push_back ({ "long", 0, 64, 0.5f });
        page.sectionBox.addItem ("long", 1);
        page.sectionBox.setSelectedItemIndex (0, juce::dontSendNotification);
        page.setBounds (0, 0, 1060, 638);
        for (int i = 0; i < noteCount; ++i)
        {
            DrawSing::Note n;
            n.start = i * 0.5;
            n.length = 0.375;
            n.pitch = 60 + i % 12;
            n.id = i + 1;
            n.slur = i % 7 == 3;
            page.notes.push_back (n);
        }
        page.nextId = noteCount + 1;
        page.showCallOut = [this] (std::unique_ptr<juce::Component> c, juce::Rectangle<int>) { editor = std::move (c); };
    }

    sv::plugin::HeadlessHost host;
    svtest::FakePageContext context{ host.processor().parameters };
    const sv::ui::Theme* theme = sv::ui::theme (2);
    DrawSing page{ context, theme };
    std::unique_ptr<juce::Component> editor;
};

void BM_DrawSingWordEditorKeystroke500 (benchmark::State& state)
{
    WordsRig rig;
    rig.page.showWordEditor (WordsRig::noteCount - 1);
    auto& editor = dynamic_cast<sv::ui::drawsing::WordEditor&> (*rig.editor);
    const juce::String words[] = { "h", "ho", "hol", "hold", "hold m", "hold me" };
    size_t i = 0;
    for (auto _ : state)
    {
        editor.wordField.setText (words[i++ % std::size (words)], false);
        editor.send();
    }
}
BENCHMARK (BM_DrawSingWordEditorKeystroke500)->Unit (benchmark::kMicrosecond);

void BM_DrawSingFillWords500 (benchmark::State& state)
{
    WordsRig rig;
    juce::String lyrics;
    for (int i = 0; i < 60; ++i)
        lyrics << "hold me close tonight and never let me go\n";
    rig.page.lyricsBox.setText (lyrics);
    for (auto _ : state)
        rig.page.fillFromLyrics();
}
BENCHMARK (BM_DrawSingFillWords500)->Unit (benchmark::kMicrosecond);

void BM_DrawSingMelodyWriter (benchmark::State& state)
{
    sv::song::Song song;
    song.key = 2;
    song.minor = true;
    song.sections = { { "verse", 0, 8, 0.5f }, { "chorus", 8, 8, 0.9f } };
    const juce::String lyrics ("hold me close tonight\nand never let me go\nthe city lights are fading\nbut I still know");
    std::uint32_t seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::drawsing::writtenMelody (true, song, {}, 1, lyrics, seed++));
}
BENCHMARK (BM_DrawSingMelodyWriter)->Unit (benchmark::kMicrosecond);
} // namespace
