// The play and record buttons on a real processor: the song transport they move, the "play"
// parameter, the take they start and the sentences they give when they cannot.

#include "WidgetTestSupport.h"
#include "ui/EditorControls.h"

#include "plugin/HeadlessHost.h"
#include "plugin/ProcessorPeers.h"
#include "ui/widgets/processor/PlayButton.h"
#include "ui/widgets/processor/RecordButton.h"

namespace
{
using namespace svtest;
using sv::plugin::HeadlessHost;

// The transport counts in samples while the tables are in seconds; 10 s becomes 480000.
constexpr double rate = 48000.0;

TEST (PlayButton, SongModeStartsAtTheReturnPointOrTheLoopAndStopGoesBack)
{
    HeadlessHost host;
    auto& p = host.processor();
    EditorControls playControls{ p };
    PlayButton play ([] { return true; }, playControls);

    // Set before the first toggle so that a wrong start would show up as playFrom = 480000 and not
    // 0.
    svtest::transportOf (p).returnPos = 10.0 * rate;
    play.toggle(); // no song: nothing
    EXPECT_FALSE (svtest::transportOf (p).songPlaying.load());
    EXPECT_EQ (svtest::transportOf (p).playFrom.load(), 0.0);

    // A length above zero is what makes a song playable here; the same toggle did nothing before
    // it was set.
    svtest::transportOf (p).songLength = (std::int64_t) (60.0 * rate);
    svtest::transportOf (p).songLoopStart = 4.0 * rate;
    svtest::transportOf (p).songLoopEnd = 8.0 * rate;
    // The loop runs from its start up to but not including its end. A return point inside it is
    // kept (5 stays 5, 4 stays 4); one outside, such as 1, 8 or 10, starts at 4. With the loop off
    // or empty the return point is used as it is.
    const struct
    {
        bool loopOn;
        double loopEnd, from, expected; // seconds
    } cases[] = {
        { true, 8.0, 10.0, 4.0 }, { true, 8.0, 5.0, 5.0 },    { true, 8.0, 8.0, 4.0 },   { true, 8.0, 4.0, 4.0 },
        { true, 8.0, 1.0, 4.0 },  { false, 8.0, 10.0, 10.0 }, { true, 4.0, 10.0, 10.0 }, // an empty loop is no loop
    };
    for (const auto& c : cases)
    {
        svtest::transportOf (p).songLoopOn = c.loopOn;
        svtest::transportOf (p).songLoopEnd = c.loopEnd * rate;
        svtest::transportOf (p).returnPos = c.from * rate;
        play.toggle();
        EXPECT_TRUE (svtest::transportOf (p).songPlaying.load());
        EXPECT_EQ (svtest::transportOf (p).playFrom.load(), c.expected * rate) << c.from;
        EXPECT_EQ (svtest::transportOf (p).playPosition.load(), c.expected * rate) << c.from;

        // Moves the transport away from where it started, so that the stop has to bring it back
        // and cannot pass by leaving it alone.
        svtest::transportOf (p).playFrom = 30.0 * rate; // played on
        svtest::transportOf (p).playPosition = 30.0 * rate;
        // Starts with toggle and stops with a click, so both ways into the button are covered.
        click (play, 20.0f, 20.0f);
        EXPECT_FALSE (svtest::transportOf (p).songPlaying.load());
        // The stop goes to the return point, not to where playing began: in the first case the
        // song starts at 4 s but comes back to 10 s.
        EXPECT_EQ (svtest::transportOf (p).playFrom.load(), c.from * rate);
        EXPECT_EQ (svtest::transportOf (p).playPosition.load(), c.from * rate);
    }
}

TEST (PlayButton, LiveModeFlipsPlayInOneGesture)
{
    HeadlessHost host;
    auto& p = host.processor();
    auto* playParam = p.parameters.getParameter ("play");
    ASSERT_NE (playParam, nullptr);
    // A missing mode callback means live mode, just like one that answers false.
    for (const auto& playsSong : std::vector<std::function<bool()>>{ {}, [] { return false; } })
    {
        EditorControls playControls{ p };
        PlayButton play (playsSong, playControls);
        // A song is loaded on purpose: songPlaying staying false below then comes from the mode
        // and not from the lack of a song.
        svtest::transportOf (p).songLength = (std::int64_t) rate;
        // Reset for the second round and kept out of the log, which is only created afterwards.
        playParam->setValueNotifyingHost (0.0f);
        {
            GestureLog log (*playParam);
            click (play, 20.0f, 20.0f);
            EXPECT_EQ (log.events, GestureLog::gesture (1.0f));
        }
        play.toggle();
        EXPECT_EQ (playParam->getValue(), 0.0f);
        EXPECT_FALSE (svtest::transportOf (p).songPlaying.load());
    }
}

TEST (PlayButton, TheDiscIsTheThemesAccentAndTheSignFollowsTheMode)
{
    HeadlessHost host;
    auto& p = host.processor();
    // Captured by reference, so the same button can be switched to live mode further down.
    bool songMode = true;
    EditorControls playControls{ p };
    PlayButton play ([&] { return songMode; }, playControls);
    play.setSize (40, 40);
    for (int k = 0; k < sv::ui::themeCount; ++k)
    {
        // The button takes its theme from the processor at each drawing, so one button serves all
        // four rounds.
        p.theme = k;
        const auto d = drawComponent (play);
        EXPECT_TRUE (near (d.at (10, 20), sv::ui::theme (k)->accent)) << k;
        EXPECT_TRUE (near (d.at (20, 20), juce::Colours::white)) << k;      // the triangle
        EXPECT_TRUE (near (d.at (12, 13), sv::ui::theme (k)->accent)) << k; // left of the triangle
    }
    svtest::transportOf (p).songPlaying = true;
    const auto stop = drawComponent (play);
    EXPECT_TRUE (near (stop.at (23, 15), juce::Colours::white)); // the stop square, above the triangle
    // The loop left the last theme set, so the fixed 3 holds only while there are four themes.
    EXPECT_TRUE (near (stop.at (12, 13), sv::ui::theme (3)->accent));
    songMode = false; // live mode shows the engine's flag
    p.engine.shownState.playing = false;
    // songPlaying is still true here, so a false answer shows that live mode ignores the song
    // transport and reads the engine's flag alone.
    EXPECT_FALSE (play.showsPlaying());
    p.engine.shownState.playing = true;
    EXPECT_TRUE (play.showsPlaying());
}

// One arming situation and its outcome. A track of -1 means none is armed; sentence points at one
// of the button's own texts, so the test compares with the real wording.
struct RecordCase
{
    juce::AudioProcessor::WrapperType kind;
    int midiTrack, audioTrack;
    const juce::String* sentence; // null: a take starts
};

TEST (RecordButton, ArmedTracksDecideBetweenTheTwoSentencesAndATake)
{
    const RecordCase cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, -1, -1, &RecordButton::armFirst },
        { juce::AudioProcessor::wrapperType_Standalone, -1, -1, &RecordButton::armFirst },
        { juce::AudioProcessor::wrapperType_VST3, -1, 2, &RecordButton::noAudioInput },
        { juce::AudioProcessor::wrapperType_VST3, 3, -1, nullptr }, // MIDI records even in a plug-in
        { juce::AudioProcessor::wrapperType_VST3, 3, 2, nullptr },
        { juce::AudioProcessor::wrapperType_Standalone, -1, 2, nullptr }, // the app has an input
    };
    // A new host each round, so no take, event or transport state carries over from the case
    // before.
    for (const auto& c : cases)
    {
        HeadlessHost host (c.kind);
        auto& p = host.processor();
        std::vector<juce::String> messages;
        EditorControls recordControls{ p };
        RecordButton record ([&] (const juce::String& s) { messages.push_back (s); }, recordControls);
        EXPECT_EQ (record.getTooltip(), "Record into the armed track (arm one first: I on a MIDI track)");
        svtest::takesOf (p).midiTakeTrack = c.midiTrack;
        svtest::takesOf (p).recordTrack = c.audioTrack;
        // A stale end flag from an earlier take; starting a new one has to clear it.
        svtest::takesOf (p).midiTakeEnded = true;
        // With a song loaded, songPlaying tells a started take from a refused one.
        svtest::transportOf (p).songLength = (std::int64_t) rate;
        // Five events in the ring and one in the list stand for leftovers. A new take must throw
        // both away, while a refused click must leave them, and the track number 7, alone.
        for (int i = 0; i < 5; ++i)
            svtest::takesOf (p).takeEventRing.push ({ (double) i, 60, 1.0f, true }); // left from an earlier take
        svtest::takesOf (p).takeEvents.push_back ({ 0.0, 60, 1.0f, true });
        svtest::takesOf (p).takeEventsTrack = 7;

        click (record, 20.0f, 20.0f);
        const auto label = juce::String (c.midiTrack) + "/" + juce::String (c.audioTrack);
        if (c.sentence != nullptr)
        {
            // A refusal gives exactly one sentence and touches nothing, so the leftovers keep
            // their counts of 5 and 1.
            EXPECT_EQ (messages, std::vector<juce::String>{ *c.sentence }) << label;
            EXPECT_FALSE (svtest::takesOf (p).midiTakeOn.load()) << label;
            EXPECT_EQ (svtest::takesOf (p).takeEventRing.size(), 5) << label;
            EXPECT_EQ (svtest::takesOf (p).takeEvents.size(), 1u) << label;
            EXPECT_FALSE (svtest::transportOf (p).songPlaying.load()) << label;
            continue;
        }
        EXPECT_TRUE (messages.empty()) << label;
        // Expected for the audio-only take as well: there midiTrack is -1, and takeEventsTrack has
        // to go from 7 to -1.
        EXPECT_TRUE (svtest::takesOf (p).midiTakeOn.load()) << label;
        EXPECT_FALSE (svtest::takesOf (p).midiTakeEnded.load()) << label;
        EXPECT_EQ (svtest::takesOf (p).takeEventRing.size(), 0) << label;
        EXPECT_TRUE (svtest::takesOf (p).takeEvents.empty()) << label;
        EXPECT_EQ (svtest::takesOf (p).takeEventsTrack, c.midiTrack) << label;
        EXPECT_TRUE (svtest::transportOf (p).songPlaying.load()) << label;

        // the ring still works from where its reader left it
        EXPECT_TRUE (svtest::takesOf (p).takeEventRing.push ({ 1.0, 62, 1.0f, true }));
        SkyvendaleProcessor::TakeEvent e;
        EXPECT_TRUE (svtest::takesOf (p).takeEventRing.pop (e));
        EXPECT_EQ (e.note, 62);

        click (record, 20.0f, 20.0f); // a recording take: the stop, no sentence
        EXPECT_TRUE (messages.empty()) << label;
    }
}

TEST (RecordButton, TheSongPlaysAlongOnlyWhenLoadedAndNotAlreadySounding)
{
    // The song joins in only if it has a length and is not rolling already. The take itself starts
    // in all three cases.
    const struct
    {
        std::int64_t length;
        bool rolling, expected;
    } cases[] = { { 0, false, false }, { 48000, true, false }, { 48000, false, true } };
    for (const auto& c : cases)
    {
        HeadlessHost host;
        auto& p = host.processor();
        EditorControls recordControls{ p };
        RecordButton record ({}, recordControls); // no message hook: nothing to call
        // Track 0 counts as armed; only a negative number stands for none.
        svtest::takesOf (p).midiTakeTrack = 0;
        svtest::transportOf (p).songLength = c.length;
        svtest::transportOf (p).songRolling = c.rolling;
        click (record, 20.0f, 20.0f);
        EXPECT_TRUE (svtest::takesOf (p).midiTakeOn.load());
        EXPECT_EQ (svtest::transportOf (p).songPlaying.load(), c.expected) << c.length << " " << c.rolling;
    }
}

TEST (RecordButton, TheHaloPulsesBetweenAQuarterAndNearlyHalf)
{
    // The pulse starts at its middle: 0.35 lies halfway between 0.25 and 0.45, and 255 * 0.35 =
    // 89.25 rounds to 89.
    EXPECT_EQ (RecordButton::haloAlpha (0), 89); // round(255 * 0.35)
    int low = 255, high = 0;
    // The range has to hold at least one low and one high point of the pulse, and steps of 3 are
    // fine enough to hit both rounded extremes.
    for (juce::uint32 t = 0; t < 2000; t += 3)
    {
        low = std::min (low, (int) RecordButton::haloAlpha (t));
        high = std::max (high, (int) RecordButton::haloAlpha (t));
    }
    EXPECT_EQ (low, 64);   // round(255 * 0.25)
    EXPECT_EQ (high, 115); // round(255 * 0.45)

    HeadlessHost host;
    auto& p = host.processor();
    EditorControls recordControls{ p };
    RecordButton record ({}, recordControls);
    record.setSize (40, 40);
    svtest::takesOf (p).midiTakeOn = true;
    const auto d = drawComponent (record);
    EXPECT_TRUE (near (d.at (20, 20), RecordButton::red));
    const auto halo = d.at (2, 20); // the halo alone
    // The drawing catches the pulse at an unknown moment, so only its range can be checked: 64 to
    // 115, with 4 levels of slack on either side.
    EXPECT_GE (halo.getAlpha(), 60);
    EXPECT_LE (halo.getAlpha(), 119);
    // Made opaque to compare the hue alone. The tolerance is wider because a colour stored
    // premultiplied at an alpha near 64 comes back in steps of about 4 levels.
    EXPECT_TRUE (near (halo.withAlpha ((juce::uint8) 255), RecordButton::red, 6));

    svtest::takesOf (p).midiTakeOn = false; // idle: a faint disc and the red dot
    const auto idle = drawComponent (record);
    // The expected colours are built by the same layering: faint white over nothing, then the dot
    // at 0.85 over that.
    const auto disc = juce::Colours::transparentBlack.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    EXPECT_TRUE (near (idle.at (20, 20), disc.overlaidWith (RecordButton::red.withAlpha (0.85f)), 3));
    EXPECT_TRUE (near (idle.at (8, 20), disc, 3));
    // The corner lies outside the round disc and must stay fully transparent.
    EXPECT_EQ (idle.at (0, 0).getAlpha(), 0);
}
} // namespace
