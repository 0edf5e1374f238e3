// The auto-tune panel on the pages' fixture over a synthetic sung take: its controls and presets, the
// quiet spell before a change is sent, the clicks and keys, the take's loader, closing when its part
// goes, and what it paints.

#include "ui/pages/PageFixture.h"

#include "song/analysis/Tune.h"
#include "ui/EditorControls.h"
#include "ui/pages/vocals/TunePanel.h"
#include "ui/pages/vocals/TunePanelLoad.h"
#include "ui/pages/vocals/VocalsHub.h"

#include <cmath>

namespace
{
using sv::plugin::HeadlessHost;
namespace autotune = sv::ui::autotune;

/** A take of three sung notes (A3, B3, C#4) a little sharp, with gaps, or the same with its right
    channel the left one turned over (stereo cancels to silence when mixed). */
juce::File writeTake (const juce::File& file, int channels, bool opposed)
{
    // Each note takes 0.4 s of a 0.5 s slot, which leaves a 0.1 s gap after it.
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> audio (channels, (int) (rate * 1.5));
    audio.clear();
    for (int k = 0; k < 3; ++k)
    {
        // The notes lie 0, 2 and 4 semitones above A3, and the added 0.3 makes each 30 cents
        // sharp.
        const double hz = 220.0 * std::pow (2.0, (2 * k + 0.3) / 12.0);
        const int from = (int) (k * 0.5 * rate), n = (int) (0.4 * rate);
        for (int i = 0; i < n; ++i)
        {
            // The half sine over the note's length fades it in and out, so no click marks its
            // edges. The quieter octave above gives it an overtone, and the sum stays below 0.39,
            // clear of clipping.
            const auto v = (float) (0.3 * std::sin (juce::MathConstants<double>::pi * i / n) *
                                    (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate) +
                                     0.3 * std::sin (4.0 * juce::MathConstants<double>::pi * hz * i / rate)));
            audio.setSample (0, from + i, v);
            if (channels > 1)
                audio.setSample (1, from + i, opposed ? -v : v);
        }
    }
    // A FileOutputStream appends to a file that exists, so a take left by an earlier test has to
    // go first. The folder must exist before the stream opens.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the file when it is destroyed at the end of this
    // function, so callers get a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

/** Pumps the message loop until done says so or about four seconds passed. */
template <typename Done> bool pumpUntil (Done done)
{
    // The condition runs before every 5 ms pump and once more for the result, so it must be cheap
    // and free of side effects.
    for (int i = 0; i < 800 && !done(); ++i)
        HeadlessHost::pumpMessages (5);
    return done();
}

// Drives the panel without a real clock, timer or mouse: tests move now by hand, call
// timerCallback themselves and read the calls the context recorded. The view plays the song's side
// and is read afresh at every tuneOf call, so a test can change the part under an open panel.
class TunePanelTest : public svtest::PageTest
{
protected:
    static constexpr int vocal = 1;
    juce::File folder = svtest::pluginTestFolder().getChildFile ("tune panel");
    // Written anew for every test, since each test gets its own fixture object. It uses folder,
    // which therefore has to be declared first.
    juce::File take = writeTake (folder.getChildFile ("lead take.wav"), 1, false);
    sv::song::job::TuneView view;
    int closes = 0;
    juce::uint32 now = 100000;
    std::unique_ptr<TunePanel> panel;

    void SetUp() override
    {
        PageTest::SetUp();
        openSong ("tune panel");
        context.follow = nullptr; // the test moves the song's version by hand
        context.shownStatus.songVersion = 7;
        view.sourceExists = true;
        view.tune.source = take.getFullPathName();
        view.tune.key = 9;
        view.tune.scale = 1; // A minor
        view.name = "vocal (lead)";
        view.edits = 7;
        // The lambda captures the fixture, not a copy of the view, so later edits to view show at
        // once. Any other track gets an empty view.
        context.tuneOf = [this] (int track) { return track == vocal ? view : sv::song::job::TuneView(); };
    }

    void TearDown() override
    {
        // The panel goes while the context it uses is still whole, because its destructor may send
        // a waiting change. Loaders can outlive their panel, so the jobs are waited for before the
        // base fixture is taken down.
        panel.reset();
        pumpUntil ([this] { return context.backgroundJobs() == 0; });
        PageTest::TearDown();
    }

    std::unique_ptr<TunePanel> makePanel()
    {
        // The clock is swapped in only after the constructor has run, and before a test makes its
        // first change. The size matches an editor whose card is 1040 by 720.
        auto made = std::make_unique<TunePanel> (context, vocal, [this] { ++closes; });
        made->clock = [this] { return now; };
        made->setBounds (0, 0, 1120, 760);
        return made;
    }

    juce::StringArray tunes() const { return argsOf ("setTune"); }

    void click (juce::Point<int> at)
    {
        const auto where = at.toFloat();
        const auto t = juce::Time::getCurrentTime();
        // Calls the panel directly, with a position relative to it, so no child component can take
        // the click first.
        panel->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), where, {}, 1.0f, 0, 0, 0, 0, panel.get(),
                                            panel.get(), t, where, t, 1, false));
    }

    /** The centre of pitch class pc's marker on the keyboard strip. */
    juce::Point<int> keyAt (int pc) const
    {
        const auto card = panel->card();
        // Half a column in from the column's left edge: for C# that is 82 + 41 pixels from the
        // strip's left.
        return { card.strip().getX() + pc * card.keyWidth() + card.keyWidth() / 2, card.strip().getY() + 60 };
    }

    juce::Image painted()
    {
        juce::Image image (juce::Image::ARGB, 1120, 760, true);
        juce::Graphics g (image);
        // Draws the panel's own picture only; calling paint directly leaves child components such
        // as buttons and dials out.
        panel->paint (g);
        return image;
    }
};

TEST_F (TunePanelTest, BuildingSendsNothingAndThePresetsSetTheDials)
{
    panel = makePanel();
    EXPECT_FALSE (panel->dirty);
    EXPECT_EQ (panel->keyBox.getText(), "A");
    EXPECT_EQ (panel->scaleBox.getText(), "Minor");
    EXPECT_EQ (panel->speedDial.getTextFromValue (panel->speedDial.getValue()), "medium 65");
    EXPECT_EQ (panel->humanizeDial.getTextFromValue (panel->humanizeDial.getValue()), "45 %");
    now += 5000;
    // Filling the controls from the song must not count as a change, or every opened panel would
    // send one after its quiet spell.
    panel->timerCallback();
    EXPECT_TRUE (tunes().isEmpty());

    panel->extremeButton.onClick();
    EXPECT_TRUE (panel->dirty);
    EXPECT_EQ (panel->speedDial.getTextFromValue (panel->speedDial.getValue()), "instant");
    EXPECT_EQ (panel->humanizeDial.getTextFromValue (panel->humanizeDial.getValue()), "off");
    panel->naturalButton.onClick();
    EXPECT_EQ (panel->speedDial.getTextFromValue (panel->speedDial.getValue()), "medium 65");

    // Item ids start at 1, as a ComboBox keeps 0 for no selection, so id 5 is scale 4 and id 3 is
    // key 2, D.
    panel->scaleBox.setSelectedId (5, juce::sendNotificationSync);
    panel->keyBox.setSelectedId (3, juce::sendNotificationSync);
    panel->amountDial.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (panel->tune.scale, 4);
    EXPECT_EQ (panel->tune.key, 2);
    EXPECT_FLOAT_EQ (panel->tune.amount, 0.5f);
    // The speed dial runs opposite to the stored value: the dial shows 65 while the song keeps 1 -
    // 0.65 = 0.35.
    EXPECT_FLOAT_EQ (panel->tune.speed, 0.35f);
}

TEST_F (TunePanelTest, ChangesGoOnceAfterTheQuietSpellAndAtOnceWhenThePanelCloses)
{
    panel = makePanel();
    panel->humanizeDial.setValue (0.2, juce::sendNotificationSync);
    // The first change is at 100000 and the second at 100400. The spell counts from the second, so
    // the tick at 100999 is too early and the one at 101001 sends.
    now += 400;
    panel->humanizeDial.setValue (0.1, juce::sendNotificationSync); // the spell starts again
    now += 599;
    panel->timerCallback();
    EXPECT_TRUE (tunes().isEmpty()) << "599 ms after the second change";
    now += 2;
    panel->timerCallback();
    ASSERT_EQ (tunes().size(), 1);
    // The arguments are track, key, scale, speed, humanize, amount and mask.
    EXPECT_EQ (tunes()[0], "1, 9, 1, 0.35, 0.1, 1, 0");
    EXPECT_FALSE (panel->dirty);
    now += 5000;
    panel->timerCallback();
    EXPECT_EQ (tunes().size(), 1) << "one call covers the spell";

    // Closed 100 ms after a change: sent from the destructor.
    click (keyAt (9));
    now += 100;
    panel.reset();
    ASSERT_EQ (tunes().size(), 2);
    // The click took out A, pitch class 9, and 1 << 9 is 512.
    EXPECT_EQ (tunes()[1], "1, 9, 1, 0.35, 0.1, 1, 512");
}

TEST_F (TunePanelTest, ClicksCloseOutsideTheCardAndTakeOnlyNotesOfTheKeyOut)
{
    panel = makePanel();
    const auto card = panel->card();
    // The cases run in order on one panel, so closes and mask carry over from row to row. The
    // close callback only counts here, which lets the panel take further clicks after asking to
    // close.
    const struct
    {
        juce::Point<int> at;
        int closes, mask;
        const char* what;
    } cases[] = {
        { keyAt (1), 0, 0, "C# is not in A minor" },
        { keyAt (0), 0, 1, "C goes out" },
        { { card.left + 300, card.top + 200 }, 0, 1, "the card elsewhere does nothing" },
        { keyAt (0), 0, 0, "and comes back" },
        { panel->closeBox.getCentre(), 1, 0, "the close mark" },
        { { card.left - 1, card.top + 10 }, 2, 0, "left of the card" },
        { { card.left + 10, card.bottom() }, 3, 0, "below it" },
    };
    for (const auto& c : cases)
    {
        // The last two points are the first pixels outside the card: one column left of it, and
        // the row at its exclusive bottom edge.
        click (c.at);
        EXPECT_EQ (closes, c.closes) << c.what;
        EXPECT_EQ (panel->tune.mask, c.mask) << c.what;
    }
}

TEST_F (TunePanelTest, SpacePlaysALoadedSongEscapeClosesAndModifiersPassThrough)
{
    EditorControls controls{ p };
    context.processorControls = &controls;
    panel = makePanel();
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    EXPECT_TRUE (panel->keyPressed (space)) << "consumed without a song too";
    EXPECT_FALSE (p.songTransport.isPlaying());

    // The transport and the context's live state each hold a song length, and the test has to set
    // both for the song to count as loaded: one minute at 48 kHz.
    p.songTransport.setLength (48000 * 60);
    context.live.songLength = 48000 * 60;
    EXPECT_TRUE (panel->keyPressed (space));
    EXPECT_TRUE (p.songTransport.isPlaying());
    // A return of false lets the key travel on to whoever handles the shortcut, and the transport
    // must not have been toggled on the way.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (p.songTransport.isPlaying());
    // The live state is set by hand, and the button's text follows it at the next tick.
    context.live.playing = true;
    panel->timerCallback();
    EXPECT_EQ (panel->playButton.getButtonText(), "Stop");

    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a', {}, 'a')));
    p.songTransport.stopHere();
}

TEST_F (TunePanelTest, ThePanelClosesWithoutSendingWhenItsPartLeavesTheIndex)
{
    const struct
    {
        const char* what;
        std::function<void (sv::song::job::TuneView&)> change;
        bool closes;
    } cases[] = {
        { "the song changed around it", [] (auto&) {}, false },
        { "the track was removed", [] (auto& v) { v = {}; }, true },
        { "its take file went", [] (auto& v) { v.sourceExists = false; }, true },
        { "another tuned vocal took the index", [] (auto& v) { v.tune.source = "/elsewhere/other take.wav"; }, true },
        { "another part took the index", [] (auto& v) { v.name = "vocal (harmony)"; }, true },
    };
    // The changes edit the shared view in place, so every case starts again from this copy.
    const auto kept = view;
    for (const auto& c : cases)
    {
        view = kept;
        closes = 0;
        context.calls.clear();
        panel = makePanel();
        panel->amountDial.setValue (0.4, juce::sendNotificationSync); // a change still waiting
        c.change (view);
        // The new version makes the next tick look at the part again. A changed version alone, as
        // in the first case, must not close the panel.
        ++context.shownStatus.songVersion;
        panel->timerCallback();
        EXPECT_EQ (closes, c.closes ? 1 : 0) << c.what;
        // Closing drops the waiting change. Otherwise the destructor below would send it to
        // whatever part now has this index.
        EXPECT_EQ (panel->dirty, !c.closes) << c.what;
        panel.reset();
        EXPECT_EQ (tunes().size(), c.closes ? 0 : 1) << c.what;
    }

    // The part changed before any tick saw the song's new version: the quiet spell's end sends nothing.
    view = kept;
    context.calls.clear();
    panel = makePanel();
    panel->amountDial.setValue (0.4, juce::sendNotificationSync);
    view.name = "vocal (harmony)";
    // The version stays the same here, so only a check made at the moment of sending can notice
    // the new name. Neither the tick after 700 ms nor the destructor may send.
    now += 700;
    panel->timerCallback();
    panel.reset();
    EXPECT_TRUE (tunes().isEmpty());
}

TEST_F (TunePanelTest, TheLoaderTracksTheTakeAndGivesBackItsJob)
{
    panel = makePanel();
    // This must stop the test on failure, as the frames are indexed below.
    ASSERT_TRUE (pumpUntil ([this] { return !panel->sung.empty(); }));
    EXPECT_TRUE (pumpUntil ([this] { return context.backgroundJobs() == 0; }));
    // The integer division drops a last hop that isn't full.
    EXPECT_EQ (panel->sung.size(), (size_t) (1.5 * 44100) / (size_t) sv::song::tune::tuningHop (44100.0));
    EXPECT_EQ (panel->targets.size(), panel->sung.size());
    EXPECT_EQ (panel->correction.size(), panel->sung.size());
    // A3, B3 and C#4 sung 30 cents sharp: the window centres on them; in A minor C# goes to D.
    EXPECT_EQ (panel->pitchLo, 53);
    EXPECT_EQ (panel->pitchHi, 65);
    const auto frameAt = [] (double seconds) { return (size_t) (seconds / autotune::frameSeconds); };
    // These are the middles of the three notes, where the fade is at its loudest.
    for (const auto [seconds, note] : { std::pair{ 0.2, 57 }, std::pair{ 0.7, 59 }, std::pair{ 1.2, 61 } })
    {
        EXPECT_NEAR (panel->sung[frameAt (seconds)], note + 0.3, 0.15) << seconds;
        // A minor has C at 60 and D at 62; the sung 61.3 is 0.7 from D and 1.3 from C.
        EXPECT_EQ (panel->targets[frameAt (seconds)], note == 61 ? 62 : note) << seconds;
    }
    EXPECT_LE (panel->sung[frameAt (0.45)], 0.0) << "the gap is unvoiced";
}

TEST_F (TunePanelTest, TheHubsAutoTuneOpensThePanelOnItsTrackOverTheEditor)
{
    juce::Component editor;
    editor.setSize (1120, 760);
    context.panelHost = &editor;
    VocalsHub hub (context, theme);
    // The host is set before this call, because the panel becomes a child of it and not of the
    // hub.
    hub.open (2, vocal);
    const auto* opened = dynamic_cast<TunePanel*> (hub.panel.get());
    ASSERT_NE (opened, nullptr);
    EXPECT_EQ (opened->track, vocal);
    EXPECT_EQ (opened->getParentComponent(), &editor);
    // The panel covers the whole editor, not just the card, so that a click beside the card
    // reaches it and closes it.
    EXPECT_EQ (opened->getBounds(), editor.getLocalBounds());
    EXPECT_EQ (opened->tune.source, take.getFullPathName());
    hub.panel.reset();
}

TEST_F (TunePanelTest, AnUnreadableTakeLeavesTheGraphListeningAndTheControlsWorking)
{
    // The good take from the fixture is overwritten before the panel is made, so its loader meets
    // the broken file.
    take.replaceWithText ("RIFF but nothing of a wave file");
    panel = makePanel();
    EXPECT_TRUE (pumpUntil ([this] { return context.backgroundJobs() == 0; }));
    // The extra pumping gives a late result time to arrive, so the graph isn't found empty merely
    // because the check came early.
    HeadlessHost::pumpMessages (20);
    EXPECT_TRUE (panel->sung.empty());
    EXPECT_EQ (panel->pitchLo, 52);
    EXPECT_EQ (panel->pitchHi, 72);
    panel->extremeButton.onClick();
    now += 700;
    panel->timerCallback();
    EXPECT_EQ (tunes().size(), 1);

    // A take gone from the disk: its changes still reach the song until the song moves on.
    view.sourceExists = false;
    // The song's version hasn't moved, so the missing file neither closes the panel nor holds the
    // change back. The same loss with a new version closes it.
    panel->naturalButton.onClick();
    now += 700;
    panel->timerCallback();
    EXPECT_EQ (tunes().size(), 2);
    EXPECT_EQ (closes, 0);
}

TEST_F (TunePanelTest, AResultAfterThePanelHasGoneIsDropped)
{
    // Many panels opened and closed at once: each loader finishes after its panel has gone.
    for (int i = 0; i < 8; ++i)
        panel = makePanel();
    panel.reset();
    EXPECT_TRUE (pumpUntil ([this] { return context.backgroundJobs() == 0; }));
    // There is nothing to compare afterwards: the test passes if late results touch no destroyed
    // panel and every job is given back.
    HeadlessHost::pumpMessages (50);
}

TEST (TunePanelLoad, ReadsMonoAndMixesStereoAndRefusesWhatItCannotRead)
{
    const auto folder = svtest::pluginTestFolder().getChildFile ("tune load");
    const auto mono = autotune::trackTake (writeTake (folder.getChildFile ("mono.wav"), 1, false));
    const auto stereo = autotune::trackTake (writeTake (folder.getChildFile ("stereo.wav"), 2, false));
    const auto opposed = autotune::trackTake (writeTake (folder.getChildFile ("opposed.wav"), 2, true));
    ASSERT_FALSE (mono.empty());
    EXPECT_EQ (stereo.size(), mono.size());
    int voiced = 0;
    for (size_t i = 0; i < mono.size(); ++i)
    {
        voiced += mono[i] > 0.0 ? 1 : 0;
        // The tolerance is 5 cents, and it also catches a frame that is voiced in one take and
        // unvoiced in the other.
        EXPECT_NEAR (stereo[i], mono[i], 0.05) << i;
    }
    // Three notes of 0.4 s are about 240 frames of 5 ms; the lower bound leaves room for the faded
    // ends.
    EXPECT_GT (voiced, 150);
    // The opposed channels cancel only when both are mixed. A reader that took just the left one
    // would find the same notes as in the mono take.
    EXPECT_EQ (std::count_if (opposed.begin(), opposed.end(), [] (double p) { return p > 0.0; }), 0) << "left and right are averaged";

    EXPECT_TRUE (autotune::trackTake (folder.getChildFile ("missing.wav")).empty());
    EXPECT_TRUE (autotune::trackTake (juce::File()).empty());
    EXPECT_TRUE (autotune::trackTake (folder).empty()) << "a folder";
}

TEST_F (TunePanelTest, ThePictureShowsTheReadingOnlyWhileTheSongPlaysOverAVoicedFrame)
{
    panel = makePanel();
    // Handing the frames over directly gives a steady pitch at any playhead position.
    panel->takeSung (std::vector<double> (2000, 57.3)); // 10 s of A3, 30 cents sharp
    panel->extremeButton.onClick();                     // tuned straight onto the note
    // The position is in samples: 3 s at 48 kHz, well inside the 10 s of frames.
    context.live.playPosition = 48000.0 * 3.0;

    const auto card = panel->card();
    const int cx = (int) card.centreX(), cy = (int) card.meterY();
    // The needle turns about (cx, cy) and stands upright at 0 cents, so a point 60 pixels straight
    // up lies on it. The zero tick is further out, at 100.
    const auto needle = [&] (const juce::Image& image) { return image.getPixelAt (cx, cy - 60).getBrightness(); };
    const auto zeroTick = [&] (const juce::Image& image) { return image.getPixelAt (cx, cy - 100); };

    context.live.playing = false;
    const auto stopped = painted();
    EXPECT_LT (needle (stopped), 0.3f) << "no needle while stopped";
    EXPECT_LT (zeroTick (stopped).getBlue(), 120) << "no lit tick";

    context.live.playing = true;
    const auto playing = painted();
    EXPECT_GT (needle (playing), 0.8f) << "the needle points at the tuned 0 cents";
    const auto lit = zeroTick (playing);
    EXPECT_GT (lit.getBlue(), 200);
    // Blue must also lead red clearly, since a white or grey tick would pass the first check
    // alone.
    EXPECT_GT (lit.getBlue(), lit.getRed() + 40);

    // A taken-out key's marker is red, an open one blue.
    click (keyAt (9));
    const auto markers = painted();
    const auto strip = card.strip();
    // Samples near the column's left edge, at a height where a marker would be.
    const auto markerOf = [&] (int pc) { return markers.getPixelAt (strip.getX() + pc * card.keyWidth() + 6, strip.getY() + 55); };
    EXPECT_GT (markerOf (9).getRed(), markerOf (9).getBlue() + 40) << "A is out";
    EXPECT_GT (markerOf (11).getBlue(), markerOf (11).getRed() + 40) << "B stays in";
    // Without a marker this pixel equals the one 40 pixels higher in the same column.
    EXPECT_EQ (markerOf (1), markers.getPixelAt (strip.getX() + 1 * card.keyWidth() + 6, strip.getY() + 15)) << "A# has no marker";
}
} // namespace
