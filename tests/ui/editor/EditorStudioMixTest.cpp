// The studio's mix and feel through the editor's page context: each setter stores into the processor's
// own atomic slot, and what lies outside the slots or is not a number is left alone.

#include "plugin/PluginSong.h"

#include "ui/SkyvendaleEditor.h"

#include <cmath>
#include <memory>

namespace
{
using sv::plugin::HeadlessHost;

// The editor is held by pointer so that TearDown destroys it while the host, whose processor it
// was built on, is still alive.
struct StudioMix : ::testing::Test
{
    HeadlessHost host;
    std::unique_ptr<SkyvendaleEditor> editor;

    void SetUp() override
    {
        svtest::skipTheTour();
        editor = std::make_unique<SkyvendaleEditor> (host.processor());
    }
    void TearDown() override { editor.reset(); }
};

TEST_F (StudioMix, TrackSettersStoreIntoTheirSlotAlone)
{
    auto& context = editor->pageContext;
    auto& mixes = host.processor().player.mixes;
    // Four different tracks are used, one for each setter, so a value that lands on the wrong
    // index or in the wrong field shows up in the reads below.
    context.setTrackGain (15, -12.0f);
    context.setTrackPan (3, -0.5f);
    context.setTrackMute (0, true);
    context.setTrackSolo (7, true);
    EXPECT_EQ (mixes[15].gain.load(), -12.0f);
    EXPECT_EQ (mixes[3].pan.load(), -0.5f);
    EXPECT_TRUE (mixes[0].mute.load());
    EXPECT_TRUE (mixes[7].solo.load());
    const auto read = context.trackMix (15);
    EXPECT_EQ (read.gain, -12.0f);
    // Mute was set on track 0, so track 15 must still read as unmuted.
    EXPECT_FALSE (read.mute);

    // The valid tracks are 0 to 15, so -1 and 16 are the nearest misses on either side. A gain of
    // 6 is stored nowhere else in this test, which lets the last loop find a stray write in any
    // slot. Reading outside the range gives a default mix with gain 0.
    for (const int outside : { -1, 16, 1000 })
    {
        context.setTrackGain (outside, 6.0f);
        context.setTrackMute (outside, true);
        EXPECT_EQ (context.trackMix (outside).gain, 0.0f) << outside;
    }
    for (size_t t = 0; t < mixes.size(); ++t)
        EXPECT_NE (mixes[t].gain.load(), 6.0f) << t;
}

TEST_F (StudioMix, FeelSettersStoreTheirSliderAndSkipWhatIsNoNumber)
{
    auto& context = editor->pageContext;
    auto& player = host.processor().player;
    const struct
    {
        int slider;
        float value;
        // A reference to the player's own atomic, so load() sees what the setter stored and not a
        // copy taken when the table was built.
        std::atomic<float>& slot;
    } cases[] = {
        { 0, 0.25f, player.pump }, { 1, -0.5f, player.feelBright }, { 2, 0.75f, player.feelSparse }, { 3, 1.0f, player.feelPunch }
    };
    for (const auto& c : cases)
    {
        context.setFeel (c.slider, c.value);
        EXPECT_EQ (c.slot.load(), c.value) << c.slider;
        // The good value goes in first, so the check after the NaN proves that the slot was left
        // alone rather than reset to 0.
        context.setFeel (c.slider, std::nanf (""));
        EXPECT_EQ (c.slot.load(), c.value) << c.slider << ": NaN kept out";
    }
    // Sliders run from 0 to 3. None of the four stored values is 0.5, so a write from slider 4 or
    // -1 would show in the reads that follow.
    context.setFeel (4, 0.5f);
    context.setFeel (-1, 0.5f);
    const auto feel = context.feel();
    EXPECT_EQ (feel.pump, 0.25f);
    EXPECT_EQ (feel.bright, -0.5f);
    EXPECT_EQ (feel.sparse, 0.75f);
    EXPECT_EQ (feel.punch, 1.0f);
    context.setAutoMix (false);
    EXPECT_FALSE (player.autoMix.load());
    EXPECT_FALSE (context.feel().autoMix);
}
} // namespace

namespace
{
TEST_F (StudioMix, TheRulerAndLoopStripStoreIntoTheTransportAndAStopReturnsToTheSeek)
{
    auto& context = editor->pageContext;
    auto& transport = host.processor().songTransport;
    context.seekSong (192000.0);
    EXPECT_DOUBLE_EQ (transport.nextPosition(), 192000.0);
    EXPECT_DOUBLE_EQ (transport.playPosition(), 192000.0);
    EXPECT_DOUBLE_EQ (context.studioLive().playPosition, 192000.0);
    context.setSongLoop (96000.0, 384000.0, true);
    auto live = context.studioLive();
    EXPECT_DOUBLE_EQ (live.loopStart, 96000.0);
    EXPECT_DOUBLE_EQ (live.loopEnd, 384000.0);
    EXPECT_TRUE (live.loopOn);
    // The bounds stay the same and just the flag changes, so this checks that the loop can be
    // switched off by itself.
    context.setSongLoop (96000.0, 384000.0, false);
    EXPECT_FALSE (context.studioLive().loopOn);

    // With a song loaded, play and stop: the play head goes back to where the ruler put it.
    transport.setLength (48000 * 60);
    // The length of 2,880,000 lies well past the seek point of 192,000, so play starts inside the
    // song.
    transport.togglePlay();
    EXPECT_TRUE (transport.isPlaying());
    transport.togglePlay();
    EXPECT_DOUBLE_EQ (transport.playPosition(), 192000.0);

    context.setMidiTrack (2);
    EXPECT_EQ (context.studioLive().midiTrack, 2);
    // Unlike the track setters above, -1 is stored here and reads back as it is.
    context.setMidiTrack (-1);
    EXPECT_EQ (context.studioLive().midiTrack, -1);
}
} // namespace
