// The version rows' rules: the prepared copy's name and place, the version laid on song time, the
// buttons a row offers, where they go and the section "edit in draw & sing" opens.

#include "ui/pages/voice/VoiceRowRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vp = sv::ui::voicepage;

namespace
{
TEST (VoiceRowRules, ThePreparedNameKeepsOnlyPlainCharacters)
{
    const struct
    {
        const char* title;
        const char* section;
        const char* expected;
    } cases[] = {
        { "Late: #1 night!", "chorus", "Late 1 night v2 (chorus).wav" },
        { "O'Neil - take", "verse 1", "O'Neil - take v2 (verse 1).wav" },
        { "abcdefghijklmnopqrstuvwxyz0123456789", "chorus", "abcdefghijklmnopqrstuvwxyz0123 v2 (chorus).wav" },
        { "abcdefghijklmnopqrstuvwxyz012 x", "chorus", "abcdefghijklmnopqrstuvwxyz012 v2 (chorus).wav" }, // cut, then trimmed
        { "!!!", "chorus", "vocal v2 (chorus).wav" },
        { "", "", "vocal v2 (vocal).wav" },
        { "night", "../../other", "night v2 (other).wav" },
        { "night", "..", "night v2 (vocal).wav" },
        { "night", "a/b\\c:d", "night v2 (abcd).wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vp::preparedName (c.title, 2, c.section), c.expected) << c.title << " / " << c.section;
}

TEST (VoiceRowRules, ThePreparedFileStaysInTheJobsFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("song").getChildFile ("voice");
    const auto fetched = folder.getChildFile ("00aa11bb22cc").getChildFile ("vocal_1.wav");
    const auto target = vp::preparedFile (fetched, "00aa11bb22cc", "Night", 1, "../../x");
    EXPECT_EQ (target, fetched.getSiblingFile ("Night v1 (x).wav"));
    EXPECT_EQ (vp::preparedFile (fetched, "ffffffffffff", "Night", 1, "chorus"), juce::File()) << "not this job's folder";
    EXPECT_EQ (vp::preparedFile (juce::File(), "00aa11bb22cc", "Night", 1, "chorus"), juce::File());
}

TEST (VoiceRowRules, AVersionIsLaidOnSongTimeAt48kHz)
{
    // A 44.1 kHz mono version at 12.5 s: 600000 samples of silence, then the version on both sides.
    juce::AudioBuffer<float> version (1, 44100);
    for (int i = 0; i < version.getNumSamples(); ++i)
        version.setSample (0, i, 0.5f);
    const auto audio = vp::preparedBuffer (version, 44100.0, 12.5);
    ASSERT_NE (audio, nullptr);
    ASSERT_EQ (audio->getNumChannels(), 2);
    EXPECT_EQ (audio->getNumSamples(), 600000 + 48000);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (audio->getMagnitude (ch, 0, 600000), 0.0f) << "silence before the section";
        EXPECT_NEAR (audio->getSample (ch, 600020), 0.5f, 1e-3f) << "the version starts on the section, past the resampler's ramp";
        EXPECT_NEAR (audio->getSample (ch, 600000 + 24000), 0.5f, 1e-4f);
    }

    // Starts round to the nearest sample and stay inside 0..an hour.
    EXPECT_EQ (vp::preparedBuffer (version, 44100.0, 1.0 / 96000.0)->getNumSamples(), 1 + 48000);
    EXPECT_EQ (vp::preparedBuffer (version, 44100.0, -3.0)->getNumSamples(), 48000);
    EXPECT_EQ (vp::preparedBuffer (version, 44100.0, std::numeric_limits<double>::quiet_NaN())->getNumSamples(), 48000);
    EXPECT_EQ (vp::preparedBuffer (version, 0.0, 1.0), nullptr);

    // 600 s at 1 Hz is refused before anything is made.
    EXPECT_EQ (vp::preparedBuffer (juce::AudioBuffer<float> (1, 600), 1.0, 0.0), nullptr);
}

TEST (VoiceRowRules, VersionsOfTenMinutesOrMoreAreNotPrepared)
{
    const struct
    {
        juce::int64 frames;
        double rate;
        bool expected;
    } cases[] = {
        { 26455590, 44100.0, true },  // 599.9 s
        { 26460000, 44100.0, false }, // 600 s
        { 28799999, 48000.0, true },
        { 28800000, 48000.0, false },
        { 132300, 0.0, false },
        { 132300, -44100.0, false },
        { 132300, std::numeric_limits<double>::infinity(), false },
        { -1, 44100.0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vp::preparable (c.frames, c.rate), c.expected) << c.frames << " frames at " << c.rate;
}

TEST (VoiceRowRules, TheTooltipQuotesTheHeardWords)
{
    EXPECT_EQ (vp::rowTooltip ("hold me close"), "The words the guide was heard singing: \"hold me close\"");
    EXPECT_EQ (vp::rowTooltip (""), "");
}

TEST (VoiceRowRules, TheButtonsFollowWhatTheRowHolds)
{
    const struct
    {
        bool audio, file, added;
        int tracks;
        bool play, add, edit;
        const char* tip;
    } cases[] = {
        { false, false, false, 4, false, false, false, "" },
        { true, true, false, 4, true, true, true, "" },
        { true, true, true, 4, true, false, true, "" },
        { false, true, false, 4, false, true, true, "" }, // the file without its audio
        { true, true, false, 16, true, false, true, vp::songFullTip },
        { true, true, true, 16, true, false, true, "" }, // added before the song filled up
        { true, true, false, 15, true, true, true, "" },
    };
    for (const auto& c : cases)
    {
        const auto b = vp::rowButtons (c.audio, c.file, c.added, c.tracks);
        EXPECT_EQ (b.play, c.play);
        EXPECT_EQ (b.add, c.add) << c.audio << c.file << c.added << " " << c.tracks;
        EXPECT_EQ (b.edit, c.edit);
        EXPECT_EQ (b.addTip, c.tip);
    }
}

TEST (VoiceRowRules, TheRowPlacesPlayLeftAndTheRestFromTheRight)
{
    const auto p = vp::rowPlaces (560, 47);
    EXPECT_EQ (p.play, juce::Rectangle<int> (11, 6, 35, 35));
    EXPECT_EQ (p.add, juce::Rectangle<int> (446, 9, 104, 28));
    EXPECT_EQ (p.pill, juce::Rectangle<int> (330, 9, 110, 28));
    EXPECT_EQ (p.edit, juce::Rectangle<int> (184, 9, 140, 28));

    // A narrow row keeps every control inside its inner area.
    for (const int width : { 0, 30, 100, 250, 400 })
    {
        const auto n = vp::rowPlaces (width, 47);
        const juce::Rectangle<int> inner (10, 6, std::max (0, width - 20), 35);
        for (const auto& r : { n.play, n.add, n.pill, n.edit })
            EXPECT_TRUE (r.isEmpty() || inner.contains (r)) << width << ": " << r.toString();
    }
}

TEST (VoiceRowRules, EditOpensTheSectionTheVersionStartsOn)
{
    // At 120 bpm a bar is 2 s: the sections start at 0, 8 and 16 s (the last two on one bar).
    const std::vector<sv::song::Section> sections = { { "verse", 0, 4 }, { "chorus", 4, 4 }, { "chorus 2", 4, 4 }, { "end", 8, 4 } };
    const struct
    {
        double bpm, start;
        int chosen, expected;
    } cases[] = {
        { 120.0, 8.0, -1, 2 },  // the last of two on one bar
        { 120.0, 8.25, -1, 2 }, // within 0.25 s
        { 120.0, 15.8, 0, 3 },  //
        { 120.0, 8.3, 0, 0 },   // none: the chosen entry's section
        { 120.0, 8.3, -1, -1 }, // none and nothing chosen: nothing opens
        { 20.0, 24.1, -1, 2 },  // a tempo under 40 counts as 40: 6 s a bar
        { 120.0, 0.0, 3, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vp::editSection (sections, c.bpm, c.start, c.chosen), c.expected) << c.bpm << " bpm, " << c.start << " s";
    EXPECT_EQ (vp::editSection ({}, 120.0, 0.0, -1), -1);
}

TEST (VoiceRowRules, TheAddedTrackSaysWhereItCameFrom)
{
    EXPECT_EQ (vp::addedName (2), "sung 2");
    EXPECT_EQ (vp::addedDescription (2, 87, 64), "sung by the voice helper (version 2): words 87%, in key 64%");
}
} // namespace
