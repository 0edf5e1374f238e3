// The editor's frame at 1600 x 1000: a full repaint of each page with its children (target under
// 8 ms; run it under a display too, through tests/ui/check/with-display.sh), also for the write page
// and the studio with a 16-track song open and an analysed reference with its stem levels; the
// editor's own painting alone, one layout pass, and building an editor with its first paint at that
// size (under 200 ms); the voice cards over it with 200 voices (under 8 ms); Draw & sing with the
// 16-track song (under 8 ms), and with 200 notes still as sung in a take (under 8 ms).

#include "SixteenTracks.h"
#include "plugin/HeadlessHost.h"
#include "ui/SkyvendaleEditor.h"
#include "ui/pages/common/VoiceCards.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
struct OpenEditor
{
    /** withSong: the 16 tracks open in the job and the reference analysed, which the poll copies;
        else only the copy's flags, with nothing in the job. */
    explicit OpenEditor (bool withSong = false)
    {
        auto& p = host.processor();
        p.songTransport.setHostTempo (120.0);
        if (withSong)
        {
            folder.createDirectory();
            svbench::openSixteenTracks (p, folder);
            p.song.withLock ([] (sv::song::EditArgs&, sv::song::job::Status& s) { analysedReference (s); });
        }
        editor = std::make_unique<SkyvendaleEditor> (p);
        editor->setSize (1600, 1000);
        if (!withSong)
        {
            editor->polled.undoLabel = "delete Drums";
            editor->polled.songOpen = true;
            editor->polled.libraryCount = 1234;
        }
    }

    ~OpenEditor()
    {
        editor.reset();
        sv::plugin::HeadlessHost::pumpMessages (20);
        host.destroy();
        folder.deleteRecursively();
    }

    static void analysedReference (sv::song::job::Status& s)
    {
        s.undoLabel = "delete part 3";
        s.libraryCount = 1234;
        s.hasReference = true;
        s.referenceName = "Night Drive";
        auto& r = s.reference;
        r.valid = true;
        r.bpm = 92.0;
        r.key = 9;
        r.minor = true;
        r.seconds = 204.0;
        r.sections = { { "intro", 0, 8, 0.3f }, { "verse", 8, 16, 0.6f }, { "chorus", 24, 16, 0.9f }, { "outro", 40, 8, 0.4f } };
        r.hasLevels = true;
        r.hasVocals = true;
        r.levels = { -3.0f, -12.0f, -6.0f, -9.0f };
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-bench-" + juce::Uuid().toString());
    sv::plugin::HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;
};

void fullRepaint (benchmark::State& state)
{
    const bool withSong = state.range (1) != 0;
    OpenEditor open (withSong);
    auto& editor = *open.editor;
    editor.setPage (sv::ui::pageFromNumber ((int) state.range (0)));
    if (withSong)
        editor.pollOnce(); // the shown page takes the song from the poll's copy
    for (auto _ : state)
    {
        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["tracks"] = (double) editor.polled.trackInfos.size();
    state.counters["reference"] = editor.polled.hasReference ? 1.0 : 0.0;
}
BENCHMARK (fullRepaint)
    ->ArgNames ({ "page", "song" })
    ->ArgsProduct ({ { 0, 1, 3, 4, 5 }, { 0 } })
    ->Args ({ 0, 1 })
    ->Args ({ 1, 1 })
    ->Unit (benchmark::kMillisecond);

void editorPaintOnly (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    editor.setPage (sv::ui::pageFromNumber ((int) state.range (0)));
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (editorPaintOnly)->Arg (0)->Arg (1)->Arg (3)->Unit (benchmark::kMillisecond);

void layoutPass (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    editor.setPage (sv::ui::pageFromNumber ((int) state.range (0)));
    for (auto _ : state)
    {
        editor.resized();
        benchmark::DoNotOptimize (editor.studioArea.getHeight());
    }
}
BENCHMARK (layoutPass)->Arg (1)->Arg (3)->Unit (benchmark::kMicrosecond);

void constructAndFirstPaint (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    for (auto _ : state)
    {
        SkyvendaleEditor editor (host.processor());
        editor.setSize (1600, 1000);
        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (constructAndFirstPaint)->Unit (benchmark::kMillisecond);

// The voice cards over the whole editor with 200 voices (target under 8 ms): only the cards in sight
// are drawn, scrolled to the top and to the middle of the list.
void voiceCards (benchmark::State& state)
{
    OpenEditor open;
    auto& editor = *open.editor;
    juce::ComboBox voices;
    for (int i = 0; i < 200; ++i)
        voices.addItem ((i % 3 == 0 ? "Voice " + juce::String (i / 3) + " - Deep" : "Voice " + juce::String (i)), i + 1);
    voices.setText ("Voice 1", juce::dontSendNotification);
    sv::ai::VoicePicker cards (editor.pageContext, editor.lookAndFeel.theme, voices, {});
    editor.addAndMakeVisible (cards);
    cards.setBounds (editor.getLocalBounds());
    for (auto _ : state)
    {
        cards.scroll = (float) state.range (0);
        auto image = cards.createComponentSnapshot (cards.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["drawn"] = (double) cards.cards.size();
    editor.removeChildComponent (&cards);
}
BENCHMARK (voiceCards)->Arg (0)->Arg (3000)->Unit (benchmark::kMillisecond);

// Draw & sing shown on page 4 with the 16-track song open and its sections listed by a tick (target
// under 8 ms).
void drawSingRepaint (benchmark::State& state)
{
    ::setenv ("SV_VOICE", "1", 1); // the vocals page offers its Draw & sing view
    OpenEditor open (true);
    auto& editor = *open.editor;
    editor.pageContext.showVocalTab (sv::ui::VocalTab::drawSing);
    editor.pollOnce();
    editor.drawSing.refresh ({ editor.polled, editor.polledAt });
    for (auto _ : state)
    {
        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["shown"] = editor.drawSing.isVisible() ? 1.0 : 0.0;
    state.counters["sections"] = (double) editor.drawSing.sectionBox.getNumItems();
}
BENCHMARK (drawSingRepaint)->Unit (benchmark::kMillisecond);

// Draw & sing's canvas at its busiest: 200 notes of a 64-beat view, each still as sung in a take of
// level and pitch frames, one of them current with its handles and a label (target under 8 ms).
void drawSingCanvasRepaint (benchmark::State& state)
{
    ::setenv ("SV_VOICE", "1", 1);
    OpenEditor open (true);
    auto& editor = *open.editor;
    editor.pageContext.showVocalTab (sv::ui::VocalTab::drawSing);
    editor.pollOnce();
    auto& page = editor.drawSing;
    page.refresh ({ editor.polled, editor.polledAt });
    page.viewBeats = 64.0;
    for (int i = 0; i < 200; ++i)
    {
        DrawSing::Note n;
        n.start = i * 0.32;
        n.length = 0.3;
        n.pitch = 60 + (i * 5) % 19;
        n.word = "word" + juce::String (i % 13);
        n.slur = i % 7 == 0;
        n.v = (float) (i % 3 == 0);
        n.sl = i % 5 == 0;
        n.id = i + 1;
        n.st = i % 4 == 0 ? 0.5f : 0.0f;
        page.notes.push_back (n);
    }
    auto take = std::make_shared<DrawSing::Voiced>();
    take->heardNotes = page.notes;
    take->bpm = 120.0;
    for (int k = 0; k < 200 * 40; ++k)
    {
        take->levelFrames.push_back (0.5f + 0.4f * std::sin (k * 0.05f));
        take->pitchFrames.push_back (k % 97 == 0 ? 0.0 : 66.0 + 0.3 * std::sin (k * 0.4));
    }
    page.voiced = take;
    page.selected = 100;
    page.notes[100].length = 2.0; // wide enough for its handles
    page.hoverHandle = 1;
    for (auto _ : state)
    {
        auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["notes"] = (double) page.notes.size();
}
BENCHMARK (drawSingCanvasRepaint)->Unit (benchmark::kMillisecond);
} // namespace
