// Checks against the real sample library (SV_TEST_LIBRARY; see support/TestLibrary.h).

#include "support/AudioFixtures.h"

#include "song/files/LoopAudio.h"
#include "song/render/BeatStretch.h"
#include "song/render/LoopSource.h"
#include "song/render/TimeStretch.h"

#include <gtest/gtest.h>

using namespace sv::song;
using namespace sv::test;

TEST (LibraryLoops, EveryLibraryFileReadsAsFiniteStereo)
{
    const auto library = testLibrary();
    SV_NEED_TEST_LIBRARY (library);
    // Searches all subfolders, since the second argument turns recursion on.
    const auto files = library.findChildFiles (juce::File::findFiles, true, "*.wav;*.ogg;*.flac;*.aif;*.aiff;*.mp3");
    ASSERT_FALSE (files.isEmpty());
    int read = 0;
    for (const auto& file : files)
    {
        const auto audio = loadAudio (file.getFullPathName(), 48000.0, 1.0, 60.0);
        if (audio.getNumSamples() == 0)
            continue; // unreadable files are allowed; they just give nothing
        ++read;
        ASSERT_EQ (audio.getNumChannels(), 2) << file.getFullPathName();
        ASSERT_TRUE (allFinite (audio)) << file.getFullPathName();
    }
    // Files that can't be read are skipped above, so this stops the test from passing on an almost
    // unreadable library. The division truncates: of 5 files at least 3 must load, and a single
    // file must load.
    EXPECT_GT (read, files.size() / 2);
}

TEST (LibraryLoops, RealBeatsFitExactlyToTwoTempos)
{
    const auto library = testLibrary();
    SV_NEED_TEST_LIBRARY (library);
    const auto beats = library.findChildFiles (juce::File::findFiles, true, "*beat*.wav;break*.wav");
    ASSERT_FALSE (beats.isEmpty()) << "no beats in the library";

    const auto loop = loadAudio (beats[0].getFullPathName(), 48000.0, 1.0, 60.0);
    ASSERT_GT (loop.getNumSamples(), 0);
    for (const double factor : { 0.75, 1.3 })
    {
        // The cast truncates, and both stretchers must return exactly this count: 96001 samples at
        // 0.75 give 72000.75, so 72000. One factor shortens the loop and the other lengthens it.
        const auto length = (int) (loop.getNumSamples() * factor);
        const auto fitted = beatStretch (loop, length, 2);
        EXPECT_EQ (fitted.getNumSamples(), length);
        EXPECT_TRUE (allFinite (fitted));
        const auto stretched = stretchAndPitch (loop, length, 3.0, 48000.0, true, false);
        EXPECT_EQ (stretched.getNumSamples(), length);
        EXPECT_TRUE (allFinite (stretched));
        // A silent buffer would pass the length and finite checks, so the level is checked as
        // well.
        EXPECT_GT (peak (stretched), 0.01f);
    }
}

namespace
{
/** Runs of 6 or more samples under -60 dBFS between two samples above 0.02: holes punched into sound. */
int holesIn (const juce::AudioBuffer<float>& b)
{
    // Channels are scanned separately, so a gap at the same place in both channels counts twice.
    int holes = 0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        const float* x = b.getReadPointer (ch);
        // Starts at 1 because each step also looks at the sample before it.
        for (int i = 1; i < b.getNumSamples(); ++i)
        {
            // A hole has to open abruptly, with a quiet sample directly after one above 0.02. A
            // fade that passes through the values between 0.001 and 0.02 doesn't count.
            if (std::abs (x[i]) >= 1e-3f || std::abs (x[i - 1]) <= 0.02f)
                continue;
            int end = i;
            while (end < b.getNumSamples() && std::abs (x[end]) < 1e-3f)
                ++end;
            // A run that reaches the end of the buffer is an ending, not a hole, and the bounds
            // test also keeps x[end] from being read past the last sample.
            if (end - i >= 6 && end < b.getNumSamples() && std::abs (x[end]) > 0.02f)
                ++holes;
            // The loop's own increment then moves on to end + 1. Nothing is missed, because x[end]
            // is loud enough that it can't open a hole itself.
            i = end;
        }
    }
    return holes;
}
} // namespace

TEST (LibraryLoops, DrumStretchLeavesNoHolesAtItsSeams)
{
    // a two-bar 173 BPM jungle break, slice-stretched to three tempos
    const auto library = testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/beats/jungle01.wav");
    const auto loop = loadAudio (library.getChildFile ("lmms/beats/jungle01.wav").getFullPathName(), 48000.0, 1.0, 60.0);
    ASSERT_GT (loop.getNumSamples(), 48000);
    // The source must be free of holes, or those counted after stretching couldn't be put down to
    // the stretch.
    ASSERT_EQ (holesIn (loop), 0);
    for (const double bpm : { 82.5, 120.0, 190.0 })
    {
        // Two bars of four beats: 120 BPM gives 8 * 0.5 s = 192000 samples, and 82.5 BPM gives
        // 279272.7, rounded to 279273.
        const auto length = (int) std::lround (2 * 4 * 60.0 / bpm * 48000.0);
        const auto fitted = beatStretch (loop, length, 2);
        ASSERT_EQ (fitted.getNumSamples(), length);
        EXPECT_EQ (holesIn (fitted), 0) << bpm << " BPM";
        EXPECT_GT (rms (fitted, 0, 0, length), 0.5 * rms (loop, 0, 0, loop.getNumSamples())) << bpm << " BPM";
    }
}

TEST (LibraryLoops, RealLoopArrangedOverSections)
{
    const auto library = testLibrary();
    SV_NEED_TEST_LIBRARY (library);
    const auto loops = library.findChildFiles (juce::File::findFiles, true, "*.wav");
    juce::File loopFile;
    // There is no break, so the last match wins. With no match loopFile stays an empty File, which
    // the assertion below catches.
    for (const auto& f : loops)
        if (f.getParentDirectory().getFileName() == "bassloops")
            loopFile = f;
    ASSERT_NE (loopFile, juce::File()) << "no bass loops in the library";

    // verse: the loop straight; break: silence with a swell into the chorus; chorus: chopped and stuttered
    SourceContext context;
    context.sampleRate = 48000.0;
    context.samplesPerBeat = 48000.0 * 60.0 / 120.0;
    // Twelve bars of four beats plus 8 beats of tail: 56 * 24000 = 1344000 samples.
    context.length = (int) ((12 * 4 + 8) * context.samplesPerBeat);
    Part track;
    track.kind = PartKind::libraryLoop;
    track.name = "bass loop";
    track.samplePath = loopFile.getFullPathName();
    track.loopBars = 2;
    // One entry for each song bar, counted from 0: the loop bar to play, or -1 for silence. The
    // bar numbers below use the same count, so the swell in bar 7 falls in the last silent bar.
    track.barSrc = { 0, 1, 0, 1, -1, -1, -1, -1, 0, 1, 0, 1 };
    track.swell = { 7 };
    track.chop = { 9 };
    track.stutter = { 11 };
    track.barFilter = { { 8, 0.0f }, { 9, 1.0f } };
    juce::AudioBuffer<float> out (2, context.length);
    out.clear();
    renderLoopSource (track, context, out);

    const int bar = (int) context.samplesPerBar();
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (rms (out, 0, 0, 4 * bar), 1e-3);
    // The first 1000 samples after the verse, about 21 ms, are left out so that a short tail may
    // ring there. From then until the swell in bar 7 the output must be exactly zero.
    EXPECT_EQ (rms (out, 0, 4 * bar + 1000, 7 * bar), 0.0);
    EXPECT_GT (rms (out, 0, 7 * bar, 8 * bar), 1e-4);
    EXPECT_GT (rms (out, 0, 9 * bar, 12 * bar), 1e-3);
    EXPECT_EQ (rms (out, 0, 12 * bar + 10, context.length), 0.0);
}
