// The drum grid on the pages' fixture: cells added, painted and erased with the mouse, Option and the
// wheel, the row labels and swap arrows, the computer keys recorded into the playing loop through the
// processor's blocks, the feel button, the kit worker, and what the grid paints.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "plugin/ProcessorWorkers.h"
#include "ui/pages/track/DrumGrid.h"

#include <cmath>
#include <stdexcept>

namespace
{
using sv::song::Note;
using svtest::PageTest;

Note hit (double start, int pitch = 36, float velocity = 0.8f)
{
    return { start, 0.25, pitch, velocity, false, -1 };
}

juce::MouseEvent mouseAt (juce::Component& c, float x, float y, juce::ModifierKeys mods = {})
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, false);
}

juce::MouseWheelDetails wheelUp()
{
    juce::MouseWheelDetails w{};
    w.deltaY = 1.0f;
    return w;
}

/** A drum grid of 5 rows (OPEN HAT, HAT, CLAP, SNARE, KICK) over 4 bars of a song on track 2, the
    first 16 beats in view. */
struct Grid
{
    Grid (sv::ui::PageContext& context, const sv::ui::Theme*& theme) : grid (context, theme)
    {
        grid.setSize (1000, 400);
        grid.track = 2;
        grid.bars = 4;
        grid.viewStart = 0;
        grid.viewBeats = 16;
        grid.rows = sv::ui::drums::buildRows ({}, {});
    }
    float xOf (double beat) const { return sv::ui::grid::xOf (beat, grid.leftColumn(), grid.gridWidth(), grid.view()); }
    float yOf (int note) const
    {
        const auto row = std::find (grid.rows.begin(), grid.rows.end(), note) - grid.rows.begin();
        return grid.rowTop ((int) row) + grid.rowHeight() / 2.0f;
    }
    /** The centre of note's cell at step (16ths). */
    juce::Point<float> cell (int note, int step) const { return { xOf ((step + 0.5) / 4.0), yOf (note) }; }
    void press (juce::Point<float> at, juce::ModifierKeys mods = {}) { grid.mouseDown (mouseAt (grid, at.x, at.y, mods)); }
    void dragTo (juce::Point<float> at) { grid.mouseDrag (mouseAt (grid, at.x, at.y)); }
    void release (juce::Point<float> at) { grid.mouseUp (mouseAt (grid, at.x, at.y)); }
    DrumGrid grid;
};

int countOf (const sv::ui::grid::Notes& notes, int pitch)
{
    return (int) std::count_if (notes.begin(), notes.end(), [pitch] (const Note& n) { return n.pitch == pitch; });
}

TEST_F (PageTest, ClicksAddAndEraseAPressDragPaintsOneWayAsOneUndoStep)
{
    Grid g (context, theme);
    auto& grid = g.grid;
    grid.notes = { hit (1.0, 36, 0.3f) }; // step 4 of the kick row already holds a soft hit

    g.press (g.cell (36, 0));
    EXPECT_EQ (grid.notes.back(), hit (0.0)) << "a 16th at velocity 0.8";
    EXPECT_EQ (argsOf ("auditionDrum"), juce::StringArray ({ "36, 0.8" })) << "heard when no loop plays";
    // painting along the row, the pointer wandering onto other rows: empty cells fill, none is erased
    for (int step = 1; step <= 6; ++step)
        g.dragTo ({ g.cell (36, step).x, g.yOf (42) });
    g.release (g.cell (36, 6));
    EXPECT_EQ (countOf (grid.notes, 36), 7);
    EXPECT_EQ (countOf (grid.notes, 42), 0);
    EXPECT_EQ (grid.notes.front(), hit (1.0, 36, 0.3f)) << "painting never erases";
    EXPECT_EQ (grid.undo.size(), 1u) << "one press-drag, one undo step";
    EXPECT_EQ (argsOf ("auditionDrum").size(), 6) << "each new hit is heard, not the one already there";
    EXPECT_TRUE (grid.dirty);
    EXPECT_EQ (grid.paintRow, -1);

    // a press on a filled cell erases; dragged, it erases the row's hits and adds none
    g.press (g.cell (36, 2));
    g.dragTo (g.cell (36, 3));
    g.dragTo (g.cell (36, 4));
    g.dragTo ({ 2000.0f, g.yOf (36) }); // past the right edge: held to the grid, past the song: ignored
    g.release (g.cell (36, 4));
    EXPECT_EQ (countOf (grid.notes, 36), 4) << "steps 0, 1, 5 and 6 are left";
    EXPECT_EQ (grid.undo.size(), 2u);

    // outside the song, or before the first row is built, nothing is added and nothing is pushed
    grid.viewStart = 8; // beats 8-24 of a 16-beat song: the right half lies past its end
    g.press ({ g.xOf (18), g.yOf (38) });
    EXPECT_EQ (grid.undo.size(), 2u);
    EXPECT_EQ (countOf (grid.notes, 38), 0);
    grid.rows.clear();
    g.press ({ g.xOf (9), 200.0f });
    EXPECT_EQ (grid.undo.size(), 2u);
    EXPECT_EQ (grid.notes.size(), 4u);
}

TEST_F (PageTest, OptionAndTheWheelChangeEveryHitOfTheCellWithinTenthAndOne)
{
    Grid g (context, theme);
    auto& grid = g.grid;
    grid.notes = { hit (0.5, 38, 0.9f), hit (0.55, 38, 0.2f), hit (0.5, 36, 0.5f) };
    const auto option = juce::ModifierKeys::altModifier;
    const auto at = g.cell (38, 2);
    for (int i = 0; i < 4; ++i)
        grid.mouseWheelMove (mouseAt (grid, at.x, at.y, option), wheelUp());
    EXPECT_FLOAT_EQ (grid.notes[0].velocity, 1.0f) << "stops at 1";
    EXPECT_FLOAT_EQ (grid.notes[1].velocity, 0.4f);
    EXPECT_FLOAT_EQ (grid.notes[2].velocity, 0.5f) << "another row's hit";
    auto down = wheelUp();
    down.deltaY = -1.0f;
    for (int i = 0; i < 20; ++i)
        grid.mouseWheelMove (mouseAt (grid, at.x, at.y, option), down);
    EXPECT_FLOAT_EQ (grid.notes[0].velocity, 0.1f) << "stops at 0.1";
    EXPECT_FLOAT_EQ (grid.notes[1].velocity, 0.1f);
    EXPECT_EQ (grid.undo.size(), 1u);

    // an empty cell and the label column are left alone, and nothing scrolls
    const auto empty = g.cell (42, 2);
    grid.mouseWheelMove (mouseAt (grid, empty.x, empty.y, option), wheelUp());
    grid.mouseWheelMove (mouseAt (grid, 40.0f, empty.y, option), wheelUp());
    EXPECT_DOUBLE_EQ (grid.viewStart, 0.0);
    EXPECT_FLOAT_EQ (grid.notes[1].velocity, 0.1f);
}

TEST_F (PageTest, ALabelPlaysAndPicksItsRowAndTheArrowsSwapOnlyWhenOffered)
{
    Grid g (context, theme);
    auto& grid = g.grid;
    std::vector<int> picks;
    grid.onPick = [&] (int note) { picks.push_back (note); };

    g.press ({ 40.0f, g.yOf (38) });
    g.press ({ 40.0f, g.yOf (38) });
    g.press ({ 40.0f, 2000.0f }); // below the note area: nothing
    EXPECT_EQ (picks, (std::vector<int>{ 38, -1 }));
    EXPECT_EQ (argsOf ("auditionDrum"), juce::StringArray ({ "38, 0.9", "38, 0.9" }));
    EXPECT_EQ (grid.pickedNote, -1);

    // without swaps the arrows' place is part of the label
    const auto arrow = grid.swapBox (2, 1).getCentre(); // CLAP ">"
    g.press (arrow);
    EXPECT_EQ (grid.pickedNote, 39);
    EXPECT_TRUE (argsOf ("swapDrumSound").isEmpty());

    grid.canSwap = true;
    *grid.kitGeneration = 3;
    g.press (arrow);
    g.press (grid.swapBox (4, -1).getCentre()); // KICK "<"
    EXPECT_EQ (argsOf ("swapDrumSound"), juce::StringArray ({ "2, 39, 1", "2, 36, -1" }));
    EXPECT_EQ (grid.swappedNote, 36);
    EXPECT_EQ (grid.kitGenerationAtSwap, 3);
    EXPECT_EQ (grid.pickedNote, 39) << "a swap is no pick";
    EXPECT_EQ (argsOf ("auditionDrum").size(), 3) << "the swapped row is heard once its kit is in, not now";
}

TEST_F (PageTest, TypedDrumsPlayAndLandSnappedInTheLoopWhileRecording)
{
    openSong ("drum-rec");
    host.prepare (48000.0, 512);
    // The fake hands typed hits to the processor as the editor does, and takes its pad hits back.
    context.onDrumKey = [this] (int note, float velocity)
    {
        p.pads.drums().audition (note, velocity, 0.0);
        p.pads.keepEditorHit (note, velocity);
    };
    const auto takeBack = [this]
    {
        std::vector<sv::ui::PadHit> hits;
        for (const auto& h : p.pads.takePadHits())
            hits.push_back ({ h.pad, h.velocity, h.beat, h.playing });
        return hits;
    };
    Grid g (context, theme);
    auto& grid = g.grid;
    grid.bars = 12;
    grid.pickStart = 16;
    grid.pickEnd = 20; // the chorus's first bar

    // Cmd or Ctrl with a key is the editor's (Cmd+Z); other keys are not the grid's
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('r', {}, 'r')));
    EXPECT_TRUE (argsOf ("playDrumKey").isEmpty());

    grid.toggleRecording();
    EXPECT_EQ (grid.recButton.getButtonText(), "rec on");
    EXPECT_TRUE (grid.recButton.getProperties()["primary"]);
    EXPECT_EQ (grid.undo.size(), 1u);
    for (int tick = 0; tick < 500 && !(grid.loopPlays() && p.songTransport.length() > 0); ++tick)
        sv::plugin::HeadlessHost::pumpMessages (10); // the posted play click and the song's hand-over
    ASSERT_TRUE (grid.loopPlays()) << "recording starts the loop";
    ASSERT_GT (p.songTransport.length(), 0);

    const double bpm = p.songTransport.tempo();
    for (int block = 0; block < 20; ++block) // into the loop's second beat
        host.process (512);
    (void) takeBack();
    const double typedAt = p.songTransport.nextPosition() / 48000.0 * bpm / 60.0;
    EXPECT_TRUE (grid.keyPressed (juce::KeyPress ('z', {}, 'z')));
    EXPECT_TRUE (grid.keyPressed (juce::KeyPress ('z', {}, 'z'))) << "the key's repeat is consumed";
    EXPECT_TRUE (grid.keyPressed (juce::KeyPress ('X', juce::ModifierKeys::shiftModifier, 'X')));
    EXPECT_EQ (argsOf ("playDrumKey"), juce::StringArray ({ "36, 0.85", "38, 1" }));
    host.process (512);
    grid.takeHits (takeBack());

    ASSERT_EQ (grid.notes.size(), 2u);
    for (const auto& n : grid.notes)
    {
        EXPECT_GE (n.start, 16.0);
        EXPECT_LT (n.start, 20.0);
        EXPECT_NEAR (n.start * 4.0, std::round (n.start * 4.0), 1e-9) << "on a 16th";
        EXPECT_NEAR (n.start, typedAt, 0.125 + 512.0 / 48000.0 * bpm / 60.0);
    }
    EXPECT_FLOAT_EQ (grid.notes[0].velocity, 0.85f);
    EXPECT_FLOAT_EQ (grid.notes[1].velocity, 1.0f);
    EXPECT_TRUE (grid.dirty);
    EXPECT_EQ (grid.lastHit.count (36), 1u) << "the label flashes";

    // released keys play again; not recording, hits only flash and bring in their rows
    grid.keyStateChanged (false);
    EXPECT_TRUE (grid.heldKeys.empty());
    grid.toggleRecording();
    EXPECT_EQ (grid.recButton.getButtonText(), "rec");
    grid.takeHits ({ { 51, 0.7f, 17.0, true } });
    EXPECT_EQ (grid.notes.size(), 2u);
    EXPECT_EQ (grid.rows, (std::vector<int>{ 51, 46, 42, 39, 38, 36 })) << "a new row, every row sorted by descending note";
    grid.stopLoop();
}

TEST_F (PageTest, TheFeelButtonCyclesTheAmountAndQueuesItForTheSong)
{
    Grid g (context, theme);
    auto& grid = g.grid;
    EXPECT_EQ (grid.feelButton.getButtonText(), "feel 100%");
    EXPECT_TRUE (grid.feelButton.getTooltip().startsWith ("the drums' feel: swing and timing"));
    grid.feel.swing16 = 0.2f;
    grid.updateFeelText();
    EXPECT_TRUE (grid.feelButton.getTooltip().startsWith ("the drums' feel, from your reference (or the style): swing 20% on 16ths"));

    juce::StringArray texts;
    for (int i = 0; i < 4; ++i)
    {
        grid.feelButton.triggerClick();
        sv::plugin::HeadlessHost::pumpMessages (20);
        texts.add (grid.feelButton.getButtonText());
    }
    EXPECT_EQ (texts, juce::StringArray ({ "feel 150%", "feel: straight", "feel 50%", "feel 100%" }));
    EXPECT_EQ (argsOf ("setDrumFeel"), juce::StringArray ({ "2, 1.5", "2, 0", "2, 0.5", "2, 1" }));
    EXPECT_TRUE (grid.feel.valid);
}

TEST_F (PageTest, TheKitWorkerHandsEveryVoiceToTheDrumPlayerAndAlwaysRaisesTheGeneration)
{
    openSong ("drum-kit");
    context.launcher = [this] (std::function<void()> run) { return sv::plugin::launchCounted (p, std::move (run)); };
    context.kitSource = [this] (int track)
    {
        std::optional<sv::ui::DrumKitSource> source;
        p.song.withLock (
            [&] (sv::song::EditArgs&, sv::song::Status& s)
            {
                if (track >= 0 && track < (int) s.song.parts.size())
                    source = sv::ui::DrumKitSource{ s.song, juce::File (s.trackInfos[(size_t) track].file) };
            });
        return source;
    };
    context.onKitGain = [this] (int track, float gain)
    { p.song.withLock ([&] (sv::song::EditArgs& a, auto&) { a.kitGains[track] = gain; }); };
    context.onKit = [this] (sv::ui::DrumKit kit) { p.pads.drums().setSamples (std::move (kit)); };
    const auto waitFor = [this] (DrumGrid& grid, int generation)
    {
        for (int i = 0; i < 3000 && (grid.kitGeneration->load() < generation || p.jobs.load() != 0); ++i)
            juce::Thread::sleep (5);
        return grid.kitGeneration->load() == generation && p.jobs.load() == 0;
    };

    Grid g (context, theme);
    g.grid.loadKit();
    ASSERT_TRUE (waitFor (g.grid, 1));
    const auto lengths = p.pads.drums().sampleLengths();
    for (int note : { 36, 38, 39, 42, 46, 45, 37, 70, 49 })
        EXPECT_EQ (lengths.count (note), 1u) << note;
    const auto gains = p.song.editArgs().kitGains;
    ASSERT_EQ (gains.count (2), 1u);
    EXPECT_GE (gains.at (2), 0.05f);
    EXPECT_LE (gains.at (2), 8.0f);

    // a track that is not in the song hands over an empty kit
    g.grid.track = 9;
    g.grid.loadKit();
    ASSERT_TRUE (waitFor (g.grid, 2));
    EXPECT_TRUE (p.pads.drums().sampleLengths().empty());

    // a render that throws still ends the job and raises the generation
    p.pads.drums().setSamples ({ { 36, std::make_shared<juce::AudioBuffer<float>> (2, 10) } });
    context.kitSource = [] (int) -> std::optional<sv::ui::DrumKitSource> { throw std::runtime_error ("no song"); };
    g.grid.track = 2;
    g.grid.loadKit();
    ASSERT_TRUE (waitFor (g.grid, 3));
    EXPECT_TRUE (p.pads.drums().sampleLengths().empty()) << "a failed render leaves no stale kit";
}

TEST_F (PageTest, TheGridPaintsHitsByHowHardTheFlashAndThePickedRow)
{
    SkyvendaleLookAndFeel look;
    look.applyTheme (2);
    Grid g (context, theme);
    auto& grid = g.grid;
    grid.setLookAndFeel (&look);
    const auto& t = *theme;
    grid.notes = { hit (0.0, 36, 1.0f), hit (0.5, 36, 0.0f), hit (1.0, 51) }; // 51 has no row: not drawn
    grid.pickedNote = 38;

    auto d = svtest::drawComponent (grid);
    const auto centre = [&] (int note, int step) { return g.cell (note, step).toInt(); };
    const auto loud = centre (36, 0), soft = centre (36, 2), empty = centre (36, 1);
    EXPECT_TRUE (svtest::near (d.at (loud.x, loud.y), t.accent, 3)) << d.at (loud.x, loud.y).toDisplayString (true);
    EXPECT_TRUE (svtest::near (d.at (soft.x, soft.y), d.at (empty.x, empty.y).overlaidWith (t.accent.withAlpha (0.35f)), 4))
        << d.at (soft.x, soft.y).toDisplayString (true);
    EXPECT_NE (d.find ("KICKZ"), nullptr) << "the label and its key on one line";
    EXPECT_NE (d.find ("SNAREX"), nullptr);
    EXPECT_EQ (d.find ("NOTE51"), nullptr);
    EXPECT_TRUE (std::any_of (d.runs.begin(), d.runs.end(), [] (const auto& run) { return run.text.contains ("CLICK:ADDORERASE"); }));
    const int snareY = (int) g.yOf (38), kickY = (int) g.yOf (36);
    const auto label = d.at (8, kickY);
    EXPECT_FALSE (svtest::near (d.at (8, snareY), label, 4)) << "the picked row's box";

    grid.takeHits ({ { 36, 0.9f, 0.0, false } });
    d = svtest::drawComponent (grid);
    EXPECT_FALSE (svtest::near (d.at (8, kickY), label, 4)) << "a hit flashes its label";
    grid.lastHit[36] -= 1000;
    d = svtest::drawComponent (grid);
    EXPECT_TRUE (svtest::near (d.at (8, kickY), label, 2)) << "and the flash fades";
    grid.setLookAndFeel (nullptr);
}
} // namespace
