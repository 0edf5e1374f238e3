// The dock's waveform envelope: 900 ranges of a file's first seconds, and files that once crashed or
// hung a reader read as no envelope or a bounded one.

#include "ui/pages/track/TrackWave.h"
#include "support/AudioFixtures.h"
#include "support/HostileFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using sv::ui::trackdock::readPeaks;

TEST (TrackWave, TheEnvelopeCoversTheFilesFirstSecondsInNineHundredRanges)
{
    // One silent second, then a second at 0.25 on the left and 0.5 on the right.
    juce::AudioBuffer<float> audio (2, 96000);
    audio.clear();
    for (int i = 48000; i < 96000; ++i)
    {
        audio.setSample (0, i, (i % 2 == 0 ? 0.25f : -0.25f));
        audio.setSample (1, i, (i % 2 == 0 ? 0.5f : -0.5f));
    }
    svtest::TempDir dir;
    const auto file = dir.getFile().getChildFile ("half.wav");
    ASSERT_TRUE (sv::test::writeTestWav (file, audio, 48000.0));

    const auto whole = readPeaks (file, 600.0);
    ASSERT_EQ (whole.size(), 900u);
    EXPECT_NEAR (whole[100], 0.0f, 1e-4f);
    EXPECT_NEAR (whole[800], 0.5f, 1e-3f) << "the louder of the two channels";
    EXPECT_NEAR (whole[449], 0.0f, 1e-4f);
    EXPECT_NEAR (whole[450], 0.5f, 1e-3f) << "range 450 starts at the second second";

    const auto first = readPeaks (file, 1.0);
    ASSERT_EQ (first.size(), 900u);
    for (float v : first)
        ASSERT_NEAR (v, 0.0f, 1e-4f) << "nothing past the limit is read";

    EXPECT_TRUE (readPeaks (dir.getFile().getChildFile ("missing.wav"), 600.0).empty());
    EXPECT_TRUE (readPeaks (dir.getFile(), 600.0).empty()) << "a folder";
}

TEST (TrackWave, HostileFilesGiveNoEnvelopeOrFiniteLevels)
{
    svtest::TempDir dir;
    for (const auto& c : sv::test::hostile::audioCases())
    {
        SCOPED_TRACE (c.what);
        const auto file = dir.getFile().getNonexistentChildFile ("case", juce::String (".") + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto peaks = readPeaks (file, 600.0);
        EXPECT_TRUE (peaks.empty() || peaks.size() == 900u);
        EXPECT_EQ (peaks.empty(), !c.opens);
        for (float v : peaks)
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f);
    }
}
} // namespace
