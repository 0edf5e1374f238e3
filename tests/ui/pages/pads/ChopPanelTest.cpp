// The chop pads panel on the pages' fixture, its "vocal chops" track a sung take written into the
// test folder: the vocal read on a worker before anything plays or commits, chops found and committed
// for a track without any, edits by keys and mouse committed after a quiet spell with their remap, a
// take replacing the bars it covered with the track muted meanwhile, the song changing under the
// panel, and what it paints.

#include "ui/pages/PageFixture.h"

#include "ui/pages/pads/ChopPanel.h"
#include "ui/pages/pads/PadMouse.h"

#include <cmath>

namespace
{
using sv::song::ChopSlice;
using Notes = std::vector<sv::song::Note>;
namespace pads = sv::ui::pads;

// The index counts from zero in openVocal's track list, and it is also the leading 3 in the logged
// calls the tests compare, as in "3, 16". Moving a track in that list breaks both.
constexpr int vocal = 3; // the fixture song's "vocal chops"

/** Four sung notes of 0.35 s, 0.15 s apart, at 44.1 kHz in one channel. */
juce::File writeTake (const juce::File& folder)
{
    const auto file = folder.getChildFile ("take.wav");
    folder.createDirectory();
    // A JUCE FileOutputStream appends to a file that already exists, so a take left by an earlier
    // test has to go first or the new audio would land behind the old.
    file.deleteFile();
    const double rate = 44100.0;
    // The last note starts at 1.6 s and ends at 1.95 s, so 2.2 s holds all four with silence after
    // them. Tests that drag or cut at the vocal's end count on this length.
    juce::AudioBuffer<float> take (1, (int) (2.2 * rate));
    take.clear();
    const double notes[] = { 57, 60, 64, 62 };
    for (int n = 0; n < 4; ++n)
    {
        const int from = (int) ((0.1 + n * 0.5) * rate), count = (int) (0.35 * rate);
        // Equal temperament around note 69 at 440 Hz: 57 is twelve semitones below, so it sounds
        // at 220 Hz.
        const double hz = 440.0 * std::pow (2.0, (notes[n] - 69.0) / 12.0);
        for (int i = 0; i < count; ++i)
            take.setSample (0, from + i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));
    }
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV header when it is destroyed as the function
    // returns, so the caller gets a file that is closed and ready to read.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (take, 0, take.getNumSamples());
    return file;
}

// The panel runs against the fixture's real song, so a commit can be followed into the notes. A
// test calls openVocal before it makes the panel, and settle before it reads back what a commit
// did to the song.
class ChopPanelTest : public svtest::PageTest
{
protected:
    int closes = 0;
    std::vector<std::pair<int, Notes>> written;
    std::vector<std::function<void()>> heldWorkers; // workers a test starts itself
    bool holdWorkers = false;
    std::unique_ptr<ChopPanel> panel;

    void SetUp() override
    {
        PageTest::SetUp();
        // These callbacks replace the base fixture's, so they are set after its SetUp and before a
        // panel is made.
        context.chopsOf = [this] (int track) { return p.song.chopView (track); };
        context.onChops = [this] (int track, std::vector<ChopSlice> chops, std::vector<int> remap)
        { p.song.setChops (track, std::move (chops), std::move (remap)); };
        context.onNotes = [this] (int track, Notes notes)
        {
            // The notes are copied into the record before they are moved into the song; the other
            // way round the record would hold a moved-from list.
            written.emplace_back (track, notes);
            p.song.setNotes (track, std::move (notes));
        };
        // Workers normally run on a thread of their own. With holdWorkers set the job is only
        // stored, yet the launcher still answers true, so the panel stays in its loading state for
        // as long as the test wants.
        context.launcher = [this] (std::function<void()> run)
        {
            if (!holdWorkers)
                return juce::Thread::launch (std::move (run));
            heldWorkers.push_back (std::move (run));
            return true;
        };
    }
    void TearDown() override
    {
        // The panel goes first, while the context and song it uses are still alive. Workers that a
        // test held and did not run are then run with no panel left, and the pump delivers
        // whatever messages they posted.
        panel.reset();
        for (auto& run : heldWorkers)
            run();
        sv::plugin::HeadlessHost::pumpMessages (20);
    }

    /** The fixture's song with "vocal chops" a vocal of file (the sung take unless given) holding chops and notes. */
    void openVocal (std::vector<ChopSlice> chops = {}, Notes notes = {}, juce::File file = {})
    {
        const auto folder = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("chop-pads");
        auto s = svtest::makePluginSong (
            folder, { { "Keys" }, { "vocal (lead)", 2 }, { "Drums", 4, false, sv::song::PartKind::drums }, { "vocal chops", 2 } },
            { { "verse 1", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f }, { "verse 2", 8, 4, 0.5f } });
        auto& part = s.song.parts[(size_t) vocal];
        part.kind = sv::song::PartKind::lead;
        // A default-constructed File means no file was given, and the sung take is then written
        // afresh for this song.
        part.samplePath = (file == juce::File() ? writeTake (folder.getChildFile ("takes")) : file).getFullPathName();
        part.chops = std::move (chops);
        part.notes = std::move (notes);
        svtest::openIn (p, s);
    }

    // Edits to the song finish in the background, so this waits up to 5 s (500 times 10 ms) for
    // them, then copies the status into the context, as the panel's tick sees the song through it.
    // A timeout is not reported here; the expectations after it fail instead.
    void settle()
    {
        for (int i = 0; i < 500 && p.song.getStatus().editsPending; ++i)
            juce::Thread::sleep (10);
        context.shownStatus = p.song.getStatus();
    }

    /** The panel on the vocal, its vocal read. */
    void openPanel()
    {
        panel = std::make_unique<ChopPanel> (context, vocal, [this] { ++closes; });
        panel->setBounds (0, 0, 1120, 760);
        // The worker's result arrives as a message, so the loop has to pump messages, not just
        // sleep. It is bounded so that a vocal that never arrives fails the test instead of
        // hanging it.
        for (int i = 0; i < 400 && panel->loading; ++i)
            sv::plugin::HeadlessHost::pumpMessages (5);
        ASSERT_FALSE (panel->loading);
    }

    juce::MouseEvent mouse (juce::Point<float> at, int clicks = 1) { return svtest::padMouse (*panel, at, clicks); }
    // Turns a time in the vocal into a panel position through the panel's own wave map, so the
    // tests keep working when the layout changes. The y lies dy pixels below the wave area's top.
    juce::Point<float> at (double seconds, float dy = 85.0f) const
    {
        return { panel->waveMap().xAt (seconds), panel->waveArea().getY() + dy };
    }
    juce::StringArray hits() const { return argsOf ("hitPad"); }
    /** The quiet spell has passed: the next tick commits. */
    void quietTick()
    {
        // Moves the last edit a second into the past, well over the 400 ms of quiet a commit waits
        // for, so no test has to sleep.
        panel->lastEditMs -= 1000;
        panel->timerCallback();
    }
};

TEST_F (ChopPanelTest, AVocalWithoutChopsGetsTheFoundOnesOnItsPadsAndInTheSongOnlyOnceItIsRead)
{
    openVocal();
    holdWorkers = true;
    panel = std::make_unique<ChopPanel> (context, vocal, [this] { ++closes; });
    panel->setBounds (0, 0, 1120, 760);
    EXPECT_EQ (context.chopTrack, vocal) << "MIDI plays the chop pads from the start";
    ASSERT_TRUE (panel->loading);
    ASSERT_EQ (heldWorkers.size(), 1u);

    // Until the vocal is in, keys and clicks do nothing and nothing is committed.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('z', {}, 'z')));
    panel->mouseDown (mouse (panel->padBounds (0).getCentre()));
    panel->mouseDoubleClick (mouse (at (0.5), 2));
    panel->findAgain();
    panel->timerCallback();
    EXPECT_TRUE (hits().isEmpty());
    EXPECT_TRUE (argsOf ("setChops").isEmpty());

    // The exchange empties the list before the worker runs on this thread, so TearDown won't run
    // it a second time. Its result still has to come in through the message loop below.
    std::exchange (heldWorkers, {})[0]();
    for (int i = 0; i < 100 && panel->loading; ++i)
        sv::plugin::HeadlessHost::pumpMessages (5);
    ASSERT_FALSE (panel->loading);
    // The file holds 97020 samples at 44.1 kHz; the panel keeps the vocal at 48 kHz, which makes
    // 105600.
    EXPECT_NEAR (panel->audio.getNumSamples(), 2.2 * 48000.0, 1.0);
    ASSERT_FALSE (panel->chops.empty());
    EXPECT_LE (panel->chops.size(), 16u);
    EXPECT_EQ (argsOf ("setChops"), juce::StringArray ("3, " + juce::String ((int) panel->chops.size())));
    EXPECT_FALSE (panel->dirty);
    EXPECT_EQ (context.chopSounds.size(), panel->chops.size());
    settle();
    EXPECT_EQ (p.song.chopView (vocal).slices, panel->chops) << "the song has them without a user edit";

    panel.reset();
    EXPECT_EQ (context.chopTrack, -1);
    EXPECT_TRUE (context.chopSounds.empty());
}

TEST_F (ChopPanelTest, PadsPlayByKeyAndClickOnlyWhereAChopIsAndKeysAreConsumedEitherWay)
{
    openVocal ({ { 0.1, 0.3, 57.0 }, { 0.6, 0.3, 0.0 } });
    openPanel();
    EXPECT_EQ (context.chopSounds.size(), 2u);
    EXPECT_TRUE (argsOf ("setChops").isEmpty()) << "the song's own chops need no commit";

    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('x', {}, 'x')));
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('c', {}, 'c'))); // pad 3 has no chop
    // With the command key held, Z is left for others to handle, although plain Z is a pad key.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('b', {}, 'b')));
    panel->mouseDown (mouse (panel->padBounds (0).getCentre()));
    panel->mouseDown (mouse (panel->padBounds (15).getCentre()));
    // Of the six presses only two reach a chop: X strikes the second pad at the fixed key velocity
    // 0.85, and a click on the centre of the first gives 0.75. Pads are counted from 0 here.
    EXPECT_EQ (hits(), juce::StringArray ({ "1, 0.85", "0, 0.75" }));

    // Pad 1 sits bottom-left, pad 16 top-right.
    EXPECT_GT (panel->padBounds (0).getY(), panel->padBounds (12).getY());
    EXPECT_GT (panel->padBounds (15).getX(), panel->padBounds (12).getX());
    EXPECT_LT (panel->padBounds (3).getRight(), panel->helpArea().getX());
}

TEST_F (ChopPanelTest, DeletingAPadCommitsTheRemapAfterTheQuietSpellAndTheNotesFollow)
{
    const std::vector<ChopSlice> five{ { 0.1, 0.2, 57 }, { 0.4, 0.2, 0 }, { 0.7, 0.2, 60 }, { 1.0, 0.2, 64 }, { 1.3, 0.2, 62 } };
    // The last field of each note is the chop it plays, so these three point at chops 2, 3 and 4:
    // the one about to be removed and the two behind it.
    openVocal (five, { { 0, 1, 57, 0.8f, false, 2 }, { 1, 1, 62, 0.8f, false, 3 }, { 2, 1, 62, 0.8f, false, 4 } });
    openPanel();

    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey))) << "nothing picked";
    panel->mouseDown (mouse (at (0.8))); // the middle of chop 3 picks and plays it
    panel->mouseUp (mouse (at (0.8)));
    EXPECT_EQ (panel->picked, 2);
    EXPECT_EQ (hits(), juce::StringArray ("2, 0.85")) << "a click without a drag plays once";
    ASSERT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (panel->status, "Removed pad 3: the pads after it moved down one");
    EXPECT_EQ (panel->chops.size(), 4u);
    EXPECT_EQ (panel->chops[2], five[3]);
    EXPECT_EQ (context.chopSounds.size(), 4u);

    panel->timerCallback();
    EXPECT_TRUE (argsOf ("setChops").isEmpty()) << "not before 400 ms of quiet";
    quietTick();
    EXPECT_EQ (argsOf ("setChops"), juce::StringArray ("3, 4"));
    EXPECT_FALSE (panel->dirty);
    settle();
    const auto song = p.song.chopView (vocal);
    ASSERT_EQ (song.notes.size(), 3u);
    // Removing chop 2 of five sends the remap 0, 1, -1, 2, 3. The note on chop 2 becomes -1, and
    // those on 3 and 4 move down to 2 and 3.
    EXPECT_EQ (song.notes[0].slice, -1); // its chop is gone
    EXPECT_EQ (song.notes[1].slice, 2);
    EXPECT_EQ (song.notes[2].slice, 3);

    // The job's own edit (same count) is not taken in as a change.
    panel->timerCallback();
    EXPECT_EQ (panel->chops.size(), 4u);
}

TEST_F (ChopPanelTest, DoubleClicksAddChopsUpToSixteenAndDragsReshapeThem)
{
    openVocal ({ { 1.0, 0.3, 0.0 } });
    openPanel();

    panel->mouseDoubleClick (mouse (at (1.0), 2)); // on its left edge: nothing
    EXPECT_EQ (panel->chops.size(), 1u);
    // A new chop would run 0.35 s to 1.25, but it stops where the next one starts, at 1.0. It goes
    // to the end of the list, so it gets pad 2 although it lies earlier in the vocal.
    panel->mouseDoubleClick (mouse (at (0.9), 2)); // 0.1 s before it: ends there
    ASSERT_EQ (panel->chops.size(), 2u);
    EXPECT_NEAR (panel->chops[1].start, 0.9, 0.01);
    EXPECT_NEAR (panel->chops[1].start + panel->chops[1].length, 1.0, 1e-9);
    EXPECT_EQ (panel->picked, 1);
    EXPECT_EQ (panel->status, "Added pad 2");
    EXPECT_EQ (hits(), juce::StringArray ("1, 0.85"));
    EXPECT_TRUE (panel->dirty);

    panel->mouseDoubleClick (mouse (at (0.12), 2)); // a sung A3
    ASSERT_EQ (panel->chops.size(), 3u);
    EXPECT_NEAR (panel->chops[2].pitch, 57.0, 0.5);
    EXPECT_NEAR (panel->chops[2].length, 0.35, 1e-6);

    // The right edge of chop 1 dragged far right stops at 4 s or the vocal's end; the left past the right leaves 0.04 s.
    panel->mouseDown (mouse (at (1.3)));
    panel->mouseDrag (mouse (at (9.0)));
    panel->mouseUp (mouse (at (9.0)));
    EXPECT_NEAR (panel->chops[0].length, 2.2 - 1.0, 1e-3);
    EXPECT_EQ (hits()[hits().size() - 1], "0, 0.85") << "the reshaped chop is heard";
    // The chop added at 0.9 also ends at 1.0, so two edges share this spot. The press takes chop
    // 0, which was picked by the drag before and also comes first in the list.
    panel->mouseDown (mouse (at (1.0)));
    panel->mouseDrag (mouse (at (2.2)));
    panel->mouseUp (mouse (at (2.2)));
    EXPECT_NEAR (panel->chops[0].length, 0.04, 1e-6);

    // Places chops at 0.15 s, 0.2 s and so on up to 0.75 s. The loop ends only because each call
    // adds one; a refused spot would keep it running forever.
    while (panel->chops.size() < 16)
        panel->addChopAt (at (0.05 * (double) panel->chops.size()).x);
    panel->mouseDoubleClick (mouse (at (2.0), 2));
    EXPECT_EQ (panel->chops.size(), 16u);
    EXPECT_EQ (panel->status, "All 16 pads have a chop: remove one first (pick it, then Delete)");

    panel.reset(); // closing commits what waits
    EXPECT_EQ (argsOf ("setChops"), juce::StringArray ("3, 16"));
}

TEST_F (ChopPanelTest, ATakeMutesTheTrackAndReplacesTheBarsItCoveredWhenTheSongStops)
{
    // The first note lies in bar 1 and the second, at beat 6, in bar 2. The take starts in bar 2,
    // so only the first may survive. Chop 1 is very short and has no pitch, to reach the limits
    // for note length and the default pitch.
    openVocal ({ { 0.1, 0.3, 57.0 }, { 0.6, 0.05, 0.0 } }, { { 1.0, 1.0, 60, 0.5f, false, 0 }, { 6.0, 1.0, 60, 0.5f, false, 0 } });
    openPanel();
    context.live.songLength = 48000 * 60;

    panel->toggleRecord();
    // At 120 bpm a beat is 24000 samples, so beat 5.5 is position 132000.
    const auto beatAt = [] (double beat) { return beat * 60.0 / 120.0 * 48000.0; };
    context.live.playing = true;
    context.live.playPosition = beatAt (5.5);
    context.padHits = { { 1, 0.9f, 5.6, true }, { 0, 0.6f, 7.0, true } };
    panel->timerCallback();
    EXPECT_TRUE (context.trackMix (vocal).mute) << "the vocal is quiet under the take";
    EXPECT_EQ (panel->picked, 0) << "a hit picks its chop";
    context.live.playPosition = beatAt (13.2);
    // The hit at beat 2 is not marked as recorded and must leave no note. The one at 13.0 is
    // softer than the lowest velocity a take writes.
    context.padHits = { { 1, 0.1f, 13.0, true }, { 1, 0.8f, 2.0, false } };
    panel->timerCallback();

    context.live.playing = false;
    panel->timerCallback();
    EXPECT_FALSE (context.trackMix (vocal).mute);
    EXPECT_TRUE (panel->armed) << "Record stays on for the next run";
    // The dash is written as its UTF-8 bytes, and the literal is split right after them because a
    // hex escape takes in every hex digit that follows: the 4 would otherwise become part of the
    // last byte.
    EXPECT_EQ (panel->status, juce::String (juce::CharPointer_UTF8 ("Recorded 3 hits into bars 2\xe2\x80\x93"
                                                                    "4: they replace what was there (Undo brings it back)")));
    ASSERT_EQ (written.size(), 1u);
    // The hit at 5.6 snaps to 5.5. Chop 1's 0.05 s is 0.1 beat, raised to 0.125, and its missing
    // pitch becomes 60. Chop 0's 0.3 s gives 0.6 beat at pitch 57. The velocity 0.1 is raised to
    // 0.2.
    const Notes expected{ { 1.0, 1.0, 60, 0.5f, false, 0 },
                          { 5.5, 0.125, 60, 0.9f, false, 1 },
                          { 7.0, 0.6, 57, 0.6f, false, 0 },
                          { 13.0, 0.125, 60, 0.2f, false, 1 } };
    EXPECT_EQ (written[0].second, expected);

    // A take still running when the panel closes is written then.
    context.live.playing = true;
    context.padHits = { { 0, 0.5f, 14.0, true } };
    panel->timerCallback();
    panel.reset();
    ASSERT_EQ (written.size(), 2u);
    EXPECT_FALSE (context.trackMix (vocal).mute);
}

TEST_F (ChopPanelTest, ThePanelClosesWithoutWritingWhenAnotherPartTakesItsPlaceAndTakesInANewChopCount)
{
    openVocal ({ { 0.1, 0.3, 57.0 } });
    openPanel();

    // Another chop count from the song comes in while the panel is clean.
    p.song.setChops (vocal, { { 0.1, 0.3, 57.0 }, { 0.6, 0.3, 60.0 } }, { 0 });
    settle();
    panel->timerCallback();
    EXPECT_EQ (panel->chops.size(), 2u);
    EXPECT_EQ (context.chopSounds.size(), 2u);
    EXPECT_EQ (closes, 0);

    // Then the part is renamed under the panel mid-take, with an edit waiting.
    panel->toggleRecord();
    context.live.playing = true;
    context.live.songLength = 48000 * 60;
    context.padHits = { { 0, 0.5f, 1.0, true } };
    panel->timerCallback();
    ASSERT_TRUE (context.trackMix (vocal).mute);
    panel->addChopAt (panel->waveMap().xAt (1.5));
    ASSERT_TRUE (panel->dirty);
    EXPECT_TRUE (p.song.renameTrack (vocal, "other"));
    settle();
    panel->timerCallback();
    // The close callback only counts, so the panel lives on until the reset below. It must already
    // have dropped its edit and its take by now, or its destructor would commit them to the
    // renamed part.
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (panel->dirty);
    EXPECT_FALSE (context.trackMix (vocal).mute);
    panel.reset();
    EXPECT_TRUE (written.empty()) << "the take is dropped";
    EXPECT_EQ (argsOf ("setChops").size(), 0);
}

TEST_F (ChopPanelTest, PaintsSixteenSlotsAndSaysSoWhenTheVocalCantBeRead)
{
    const auto brightIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int bright = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                bright += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
        return bright;
    };
    const auto paint = [this]
    {
        // The image has the size of the panel's bounds, so areas the panel reports can be used as
        // pixel positions directly.
        juce::Image image (juce::Image::ARGB, 1120, 760, true);
        juce::Graphics g (image);
        panel->paint (g);
        return image;
    };

    openVocal ({ { 0.1, 0.3, 57.0 }, { 0.6, 0.3, 60.0 } });
    openPanel();
    auto image = paint();
    const auto wave = panel->waveArea().toNearestInt();
    EXPECT_GT (brightIn (image, wave), 100) << "the waveform is drawn";
    // Samples one pixel near the bottom of a pad, 6 px above its edge and centred. It reads
    // whatever the image variable holds at the time, as that is captured by reference.
    const auto slot = [&] (int i)
    { return image.getPixelAt ((int) panel->padBounds (i).getCentreX(), (int) panel->padBounds (i).getBottom() - 6); };
    EXPECT_NE (slot (0), slot (2)) << "a pad with a chop";
    EXPECT_EQ (slot (2), slot (15)) << "empty slots all alike";

    const auto junk = svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("chop-junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("RIFF, but not a wave"));
    openVocal ({ { 0.1, 0.3, 57.0 } }, {}, junk);
    openPanel();
    EXPECT_EQ (panel->audio.getNumSamples(), 0);
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('z', {}, 'z')));
    EXPECT_TRUE (hits().isEmpty()) << "no sound to play";
    // Setting the flag by hand gives a picture of the same panel without waveform or message, so
    // whatever differs in the next one was drawn because the read failed.
    panel->loading = true; // what it paints while the vocal is on its way: nothing
    const auto waiting = paint();
    panel->loading = false;
    image = paint();
    // The message sits away from the left edge, while a waveform would reach into the first 100 px
    // too. Changed pixels are therefore counted apart: many to the right show the message, and
    // none on the left rules out a waveform.
    int differ = 0, differLeft = 0;
    for (int y = wave.getY(); y < wave.getBottom(); ++y)
        for (int x = wave.getX(); x < wave.getRight(); ++x)
            if (image.getPixelAt (x, y) != waiting.getPixelAt (x, y))
                (x < wave.getX() + 100 ? differLeft : differ) += 1;
    EXPECT_GT (differ, 100) << "Couldn't open this track's vocal.";
    EXPECT_EQ (differLeft, 0) << "and no waveform";
}
} // namespace
