// The factory presets and the recording of the grains into a song's timeline.

#include "support/GrainsTestSupport.h"

#include "audio/grains/GrainPresets.h"
#include "audio/grains/GrainRender.h"
#include "audio/grains/GrainSettingsJson.h"

#include <gtest/gtest.h>

using namespace sv::grains;
using namespace grainstest;

namespace
{
TEST (GrainPresets, TheTwelveInOrderWithTheirRowsInEveryCellAndTheirChanges)
{
    const auto list = presets();
    ASSERT_EQ (list.size(), 12u);
    const char* names[] = { "Init",         "Soft cloud", "Frozen drone",  "Glass shimmer", "Low smear",     "Stutter 1/16",
                            "Rhythm chops", "Glitch",     "Reverse swell", "Tape halftime", "Keys: sampler", "Keys: pads" };
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (names[i]);
        const auto& s = list[i].settings;
        EXPECT_STREQ (list[i].name, names[i]);
        for (const auto& row : s.chop)
            EXPECT_EQ (row, s.knob);
        EXPECT_EQ (s.link, (std::array<bool, numKnobs>{ true, true, true, true, true, true }));
        EXPECT_EQ (s.outputDb, 0.0f);
        EXPECT_EQ (s.trimStart, 0.0f);
        EXPECT_EQ (s.trimEnd, 1.0f);
        // Every preset survives its file form unchanged.
        EXPECT_EQ (fromVar (juce::JSON::parse (juce::JSON::toString (toVar (s)))), s);
    }

    // Init is the record's defaults.
    EXPECT_EQ (list[0].settings, Settings{});

    const auto& shimmer = list[3].settings;
    EXPECT_TRUE (shimmer.hpOn);
    EXPECT_EQ (shimmer.hpHz, 500.0f);
    EXPECT_EQ (shimmer.knob[knobTune], 12.0f);
    EXPECT_EQ (shimmer.mode, modeHold);
    EXPECT_FALSE (shimmer.sync);

    const auto& stutter = list[5].settings;
    for (int c = 0; c < maxChops; ++c)
        EXPECT_EQ (stutter.cellOn[(size_t) c], c != 1 && c != 5 && c != 9 && c != 13) << c;

    const auto& rhythm = list[6].settings;
    EXPECT_EQ (rhythm.clock, 7);
    EXPECT_EQ (rhythm.cellChop, (std::array<int, maxChops>{ 0, 3, 1, 6, 2, 5, 7, 4, 8, 9, 10, 11, 12, 13, 14, 15 }));

    const auto& glitch = list[7].settings;
    EXPECT_EQ (glitch.chops, 16);
    EXPECT_EQ (glitch.clock, 2);
    EXPECT_EQ (glitch.env, 2);
    EXPECT_EQ (glitch.cellChop, (std::array<int, maxChops>{ 0, 7, 14, 5, 12, 3, 10, 1, 8, 15, 6, 13, 4, 11, 2, 9 }));
    EXPECT_FALSE (glitch.cellOn[4] || glitch.cellOn[9] || glitch.cellOn[14]);
    EXPECT_TRUE (glitch.cellOn[12]);

    EXPECT_TRUE (list[8].settings.reverse);
    const auto& tape = list[9].settings;
    EXPECT_EQ (tape.clock, 10);
    EXPECT_TRUE (tape.lpOn);
    EXPECT_EQ (tape.lpHz, 6000.0f);
    EXPECT_FLOAT_EQ (tape.drive, 0.3f);
    EXPECT_EQ (list[11].settings.mode, modeKeys);
    EXPECT_EQ (list[11].settings.knob[knobLength], 700.0f);
}

TEST (GrainRecording, LengthFromTheSongsStartToTheRangesEndPlusTwoSeconds)
{
    EXPECT_EQ (recordingLength (120.0, 8, 8), 34 * 48000);
    EXPECT_EQ (recordingLength (90.0, 0, 64), (juce::int64) (64 * 240.0 / 90.0 * 48000 + 96000));
    EXPECT_EQ (recordingLength (0.0, 0, 1), recordingLength (120.0, 0, 1)); // tempo 0 counts as 120
    EXPECT_EQ (recordingLength (120.0, 0, 0), 96000);
}

TEST (GrainRecording, LevelMatchIsClampedAndSkipsSilence)
{
    const struct
    {
        float source, recorded, gain;
    } cases[] = {
        { 0.1f, 0.05f, 2.0f },      // a mono source of RMS 0.2 counts half
        { 1.0f, 0.1f, 6.0f },       // not 10
        { 0.01f, 0.1f, 0.25f },     // not 0.1
        { 0.0f, 0.1f, 1.0f },       // a silent source
        { 0.1f, 0.0000005f, 1.0f }, // a silent recording
        { 0.3f, 0.3f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (levelMatchGain (c.source, c.recorded), c.gain) << c.source << " over " << c.recorded;

    // A one-channel source's missing channel counts 0; the trim bounds what is measured.
    Source mono;
    mono.buffer.setSize (1, 1000);
    mono.buffer.clear();
    for (int i = 0; i < 500; ++i)
        mono.buffer.setSample (0, i, (i % 2) != 0 ? 0.2f : -0.2f);
    EXPECT_NEAR (sourceLevel (mono, 0.0f, 0.5f), 0.1f, 1e-6);
    EXPECT_NEAR (sourceLevel (mono, 0.5f, 1.0f), 0.0f, 1e-6);
    EXPECT_NEAR (sourceLevel (mono, 0.7f, 0.7f), 0.0f, 1e-6); // the end is at least one sample past the start
    EXPECT_EQ (sourceLevel (Source{}, 0.0f, 1.0f), 0.0f);
}

TEST (GrainRecording, ASectionSitsAtItsPlaceInTheSongAndIsReleasedAtItsEnd)
{
    // 120 bpm: a bar is 2 s; bars 9-16 from 16 s to 32 s, then the tail to 34 s.
    Settings s;
    s.mode = modeHold;
    s.sync = false;
    const auto audio = renderRecording (sineSource (220.0, 4.0), s, 120.0, 8, 8);
    ASSERT_EQ (audio.getNumSamples(), 34 * 48000);
    ASSERT_TRUE (allFinite (audio));
    EXPECT_EQ (level (audio, 0, 16 * 48000), 0.0f);
    EXPECT_GT (level (audio, 16 * 48000, 48000), 0.01f);
    EXPECT_GT (level (audio, 31 * 48000, 48000), 0.01f);
    // Released at 32 s: the end of the tail is quieter than the held note.
    EXPECT_LT (level (audio, 33 * 48000 + 24000, 24000), 0.5f * level (audio, 24 * 48000, 48000));
    EXPECT_LE (level (audio), recordingPeak + 1e-6f);
}

TEST (GrainRecording, TheLoudestSampleIsAtMost097)
{
    // A loud square source with a high output level overshoots before the limit.
    auto loud = makeSource (2.0, [] (int, int i) { return (i / 100) % 2 == 0 ? 0.99f : -0.99f; });
    Settings s;
    s.mode = modeHold;
    s.sync = false;
    s.knob[knobGrains] = 1.0f;
    s.outputDb = 6.0f;
    const auto audio = renderRecording (loud, s, 240.0, 0, 1);
    EXPECT_EQ (audio.getNumSamples(), 48000 + 96000);
    EXPECT_LE (level (audio), recordingPeak + 1e-6f);
    EXPECT_GT (level (audio), 0.5f);
    EXPECT_TRUE (allFinite (audio));
}

TEST (GrainRecording, NoSourceGivesSilenceOfTheRangesLength)
{
    const auto audio = renderRecording (nullptr, Settings{}, 120.0, 0, 1);
    EXPECT_EQ (audio.getNumSamples(), 4 * 48000);
    EXPECT_EQ (level (audio), 0.0f);
}
} // namespace
