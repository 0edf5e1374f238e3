// Draw & sing's words on 500 notes of a 64-bar section: the word editor's change per keystroke (the
// word written onto the note of its id, target under 0.1 ms), the words filled onto every note, and
// the melody writer that runs on a worker for "Start from a melody" (how long it would hold the page).

#include "DrawSingBenchRig.h"
#include "ui/pages/drawsing/DrawSingWordEditor.h"
#include "ui/pages/drawsing/DrawSingWordsRules.h"

#include <benchmark/benchmark.h>

namespace
{
struct WordsRig : svbench::DrawSingBenchRig
{
    WordsRig()
    {
        for (size_t i = 3; i < page.notes.size(); i += 7)
            page.notes[i].slur = true; // a held note now and then, as a written melody has
        page.showCallOut = [this] (std::unique_ptr<juce::Component> c, juce::Rectangle<int>) { editor = std::move (c); };
    }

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
