#include "support/AudioFixtures.h"
#include "support/TestLibrary.h"

#include "song/files/LoopAudio.h"
#include "song/render/SampleSources.h"

#include <gtest/gtest.h>

using namespace sv::song;
using namespace sv::test;

namespace
{
constexpr double rate = 48000.0;

SourceContext contextAt (double bpm, int bars)
{
    SourceContext c;
    c.sampleRate = rate;
    c.samplesPerBeat = rate * 60.0 / bpm;
    c.length = (int) ((bars * 4 + 8) * c.samplesPerBeat);
    return c;
}

juce::AudioBuffer<float> silentOut (const SourceContext& c)
{
    juce::AudioBuffer<float> out (2, c.length);
    out.clear();
    return out;
}

/** A 300 Hz tone of amplitude (bar + 1) in each bar, `bars` bars at the context's tempo (+ one frame,
    which the reader keeps as the interpolation partner); a bar at 120 bpm holds whole periods. */
juce::AudioBuffer<float> levelLoop (const SourceContext& c, int bars)
{
    const auto length = (int) std::lround (bars * c.samplesPerBar()) + 1;
    juce::AudioBuffer<float> loop (2, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            loop.setSample (ch, i,
                            (float) std::min (bars, (int) (i / c.samplesPerBar()) + 1) *
                                (float) std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * i / rate));
    return loop;
}

/** The amplitude of the tone around a sample: its RMS over 30 periods, times the square root of two. */
double levelAround (const juce::AudioBuffer<float>& out, int centre)
{
    return rms (out, 0, centre - 2400, centre + 2400) * std::sqrt (2.0);
}

Part loopPart (const juce::File& file, int bars, std::vector<int> starts)
{
    Part p;
    p.kind = PartKind::libraryLoop;
    p.name = "keys loop";
    p.samplePath = file.getFullPathName();
    p.loopBars = bars;
    p.loopStartBars = std::move (starts);
    return p;
}
} // namespace

TEST (LoopSource, BackToBackRepeatsFadeOnlyAtTheRunEdges)
{
    TempFolder folder;
    const auto c = contextAt (120.0, 16);
    // a 300 Hz tone: 160 samples a period, whole periods in the loop, so repeats join seamlessly
    const auto tone = sine (300.0, rate, (int) c.samplesPerBar() * 4 + 1, 2, 0.5f);
    ASSERT_TRUE (writeTestWav (folder.file ("tone.wav"), tone, rate, 32));
    const int bar = (int) c.samplesPerBar();

    auto p = loopPart (folder.file ("tone.wav"), 4, { 0, 4, 8 });
    auto steady = silentOut (c);
    EXPECT_FALSE (renderLoopSource (p, c, steady));
    // the run's first and last 240 samples fade; the repeat inside it plays the loop as it is
    EXPECT_NEAR (steady.getSample (0, 120), 0.5f * steady.getSample (0, 4 * bar + 120), 1e-6);
    for (const int seam : { 4 * bar, 8 * bar })
        for (int i = seam - 300; i < seam + 300; ++i)
            ASSERT_NEAR (steady.getSample (1, i), steady.getSample (1, i - 160), 1e-4) << i;
    EXPECT_NEAR (std::abs (steady.getSample (1, 4 * bar + 40)), 0.5f, 0.01f);
    EXPECT_NEAR (steady.getSample (0, 12 * bar - 120), 0.5f * steady.getSample (0, 8 * bar - 120), 1e-6);
    EXPECT_EQ (steady.getSample (0, 12 * bar), 0.0f);

    auto apart = loopPart (folder.file ("tone.wav"), 4, { 0, 8 });
    auto out = silentOut (c);
    renderLoopSource (apart, c, out);
    EXPECT_NEAR (out.getSample (0, 4 * bar - 120), 0.5f * steady.getSample (0, 8 * bar - 120), 1e-6);
    EXPECT_EQ (out.getSample (0, 6 * bar), 0.0f);
    EXPECT_NEAR (out.getSample (0, 8 * bar + 120), 0.5f * steady.getSample (0, 4 * bar + 120), 1e-6);
}

// A loop with DC and sub-sonic drift plays without them, and its repeats still join without a step:
// a real bass loop whose file sits 0.066 off zero, and a made one with a 3 Hz swell under a tone.
TEST (LoopSource, LoopsLoseDcAndRumbleAndRepeatWithoutAStep)
{
    TempFolder folder;
    const auto c = contextAt (120.0, 8);
    const int bar = (int) c.samplesPerBar();
    auto made = sine (300.0, rate, 2 * bar + 1, 2, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < made.getNumSamples(); ++i)
            made.getWritePointer (ch)[i] += 0.2f + 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * i / rate);
    ASSERT_TRUE (writeTestWav (folder.file ("drift.wav"), made, rate, 32));

    auto p = loopPart (folder.file ("drift.wav"), 2, { 0, 2, 4 });
    auto out = silentOut (c);
    renderLoopSource (p, c, out);
    double sum = 0.0;
    for (int i = bar; i < 5 * bar; ++i)
        sum += out.getSample (0, i);
    EXPECT_LT (std::abs (sum / (4 * bar)), 0.002) << "DC left in the loop";
    for (const int seam : { 2 * bar, 4 * bar })
        for (int i = seam - 200; i < seam + 200; ++i)
            ASSERT_NEAR (out.getSample (0, i), out.getSample (0, i - 160), 0.01) << "a step at the repeat " << i;

    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/bassloops");
    const auto real = library.getChildFile ("lmms/bassloops/techno_bass02.wav");
    ASSERT_TRUE (real.existsAsFile());
    auto bass = loopPart (real, 1, { 0, 1, 2, 3 });
    bass.name = "bass loop";
    out = silentOut (c);
    renderLoopSource (bass, c, out);
    sum = 0.0;
    double energy = 0.0;
    for (int i = 0; i < 4 * bar; ++i)
    {
        sum += out.getSample (0, i);
        energy += (double) out.getSample (0, i) * out.getSample (0, i);
    }
    ASSERT_GT (energy, 0.0);
    EXPECT_LT (std::abs (sum / (4 * bar)), 0.003) << "the file's DC is 0.066";
}

TEST (LoopSource, NearlyFittingLoopIsResampledOtherwiseStretched)
{
    TempFolder folder;
    const auto c = contextAt (100.0, 8);
    const int target = (int) std::lround (4 * c.samplesPerBar());
    ASSERT_TRUE (writeTestWav (folder.file ("long.wav"), sine (400.0, rate, (int) (target * 1.01) + 1), rate, 32));

    struct Case
    {
        juce::String name;
        int semis;
        bool pitched;
        double hz;
    };
    const Case cases[] = {
        { "keys loop", 0, false, 400.0 * 1.01 }, // resampled: 1 % shorter, 1 % higher
        { "keys loop", 2, true, 400.0 * std::pow (2.0, 2.0 / 12.0) },
        { "drum loop", 2, false, 400.0 * 1.01 }, // drums are never pitched while fitting
    };
    for (const auto& k : cases)
    {
        auto p = loopPart (folder.file ("long.wav"), 4, { 0 });
        p.name = k.name.toStdString();
        p.pitchSemis = k.semis;
        auto out = silentOut (c);
        EXPECT_EQ (renderLoopSource (p, c, out), k.pitched) << k.name << " " << k.semis;
        EXPECT_LT (std::abs (cents (spectralPeakHz (out, rate, target / 2, target / 2 + 16384, 200.0, 800.0), k.hz)), 4.0)
            << k.name << " " << k.semis;
        EXPECT_GT (rms (out, 0, target - 2000, target - 300), 0.3); // exactly four bars long
        EXPECT_EQ (out.getSample (0, target + 1), 0.0f);
    }
}

TEST (LoopSource, RegionRepeatsOverTheLoopSpanAndReversesInPlace)
{
    TempFolder folder;
    const auto c = contextAt (120.0, 8);
    ASSERT_TRUE (writeTestWav (folder.file ("levels.wav"), levelLoop (c, 4), rate, 32));
    const int bar = (int) c.samplesPerBar();

    auto p = loopPart (folder.file ("levels.wav"), 4, { 0 });
    p.regionStart = 1;
    p.regionBars = 2;
    auto out = silentOut (c);
    renderLoopSource (p, c, out);
    const float expected[] = { 2, 3, 2, 3, 0 };
    for (int b = 0; b < 5; ++b)
        EXPECT_NEAR (levelAround (out, b * bar + bar / 2), expected[b], 0.02) << b;
    EXPECT_EQ (p.loopStartBars, (std::vector<int>{ 0, 2 }));
    EXPECT_EQ (p.loopBars, 2);

    // reversed after the cut: the region backwards, not the other half of the reversed loop
    auto r = loopPart (folder.file ("levels.wav"), 4, {});
    r.regionStart = 1;
    r.regionBars = 2;
    r.reversed = true;
    r.barSrc = { 3, 2, -1, 0 };
    out = silentOut (c);
    renderLoopSource (r, c, out);
    EXPECT_EQ (r.barSrc, (std::vector<int>{ 1, 0, -1, 0 }));
    const float reversedLevels[] = { 2, 3, 0, 3 };
    for (int b = 0; b < 4; ++b)
        EXPECT_NEAR (levelAround (out, b * bar + bar / 2), reversedLevels[b], 0.02) << b;

    // a region that does not fit is ignored
    auto whole = loopPart (folder.file ("levels.wav"), 4, { 0 });
    whole.regionStart = 3;
    whole.regionBars = 2;
    out = silentOut (c);
    renderLoopSource (whole, c, out);
    EXPECT_NEAR (levelAround (out, 3 * bar + bar / 2), 4.0, 0.02);
}

TEST (SampleSources, MissingOrBrokenFilesLeaveTheTrackSilent)
{
    TempFolder folder;
    folder.file ("broken.wav").replaceWithText ("RIFF....WAVEfmt garbage");
    const auto c = contextAt (120.0, 4);
    for (const auto& path : { folder.file ("missing.wav"), folder.file ("broken.wav"), folder.dir })
    {
        auto loop = loopPart (path, 4, { 0 });
        auto out = silentOut (c);
        EXPECT_FALSE (renderLoopSource (loop, c, out));

        Part vocal;
        vocal.kind = PartKind::lead;
        vocal.name = "vocal (take 1)";
        vocal.samplePath = path.getFullPathName();
        vocal.pitchSemis = 2;
        renderRecordingSource (vocal, c, out);

        Part fx;
        fx.kind = PartKind::transitions;
        fx.fxHits = { { path.getFullPathName(), 4.0, true, 0.0f }, { path.getFullPathName(), 8.0, false, 0.0f } };
        renderFxHitSource (fx, c, out);
        EXPECT_EQ (peak (out), 0.0f);
    }

    // a loop of no bars adds nothing
    ASSERT_TRUE (writeTestWav (folder.file ("tone.wav"), sine (300.0, rate, 20000), rate));
    auto none = loopPart (folder.file ("tone.wav"), 0, { 0 });
    auto out = silentOut (c);
    renderLoopSource (none, c, out);
    EXPECT_EQ (peak (out), 0.0f);
}

TEST (RecordingSource, PlaysFromTheSongStartCutAtTheRenderLength)
{
    TempFolder folder;
    const auto c = contextAt (120.0, 2); // 16 beats = 8 s
    const auto take = sine (250.0, rate, c.length + 48000);
    ASSERT_TRUE (writeTestWav (folder.file ("take.wav"), take, rate, 32));

    Part vocal;
    vocal.kind = PartKind::lead;
    vocal.name = "vocal (verse)";
    vocal.samplePath = folder.file ("take.wav").getFullPathName();
    auto out = silentOut (c);
    renderRecordingSource (vocal, c, out);
    for (int i = 0; i < c.length; i += 977)
        ASSERT_NEAR (out.getSample (1, i), take.getSample (1, i), 1e-6);

    vocal.pitchSemis = 12;
    out = silentOut (c);
    renderRecordingSource (vocal, c, out);
    EXPECT_LT (std::abs (cents (spectralPeakHz (out, rate, 48000, 48000 + 16384, 100.0, 1000.0), 500.0)), 10.0);
}

TEST (FxHitSource, PeaksLandOnTheBeatAndHitsAreLevelled)
{
    TempFolder folder;
    const auto c = contextAt (120.0, 8);
    // a riser: quiet, then a loud burst of 800 samples round 2 s in, then quiet
    juce::AudioBuffer<float> riser (2, 3 * 48000);
    for (int i = 0; i < riser.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            riser.setSample (ch, i, (i >= 95600 && i < 96400 ? 0.9f : 0.05f) * (i % 2 == 0 ? 1.0f : -1.0f));
    ASSERT_TRUE (writeTestWav (folder.file ("riser.wav"), riser, rate, 32));

    Part fx;
    fx.kind = PartKind::transitions;
    fx.fxHits = { { folder.file ("riser.wav").getFullPathName(), 0.0, true, 0.0f },
                  { folder.file ("riser.wav").getFullPathName(), 16.0, true, 0.0f } };
    auto out = silentOut (c);
    renderFxHitSource (fx, c, out);

    // beat 0: the sample starts inside itself, so the first played samples fade in over 30 ms
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_LT (std::abs (out.getSample (0, 700)), std::abs (out.getSample (0, 2000)));
    // beat 16 = 8 s: the loudest 20 ms window ([95520, 96480)) centres sample 96000 on the beat,
    // and the hit plays from its first sample, which starts from silence over half a millisecond
    const int beat = (int) (16 * c.samplesPerBeat);
    EXPECT_NEAR (out.getSample (0, beat) / out.getSample (0, beat - 401), 0.9f / -0.05f, 0.02); // the rumble filter moves it 0.1 %
    EXPECT_EQ (out.getSample (0, beat - 96000), 0.0f);
    EXPECT_NEAR (out.getSample (0, beat - 96000 + 24) / out.getSample (0, beat - 401), 0.05f / -0.05f, 1e-3);
    EXPECT_EQ (out.getSample (0, beat - 96001), 0.0f);

    // two hits of different loudness come out at the same loudest-300-ms power
    auto quiet = sine (500.0, rate, 48000, 2, 0.3f), loud = sine (500.0, rate, 48000, 2, 0.8f);
    ASSERT_TRUE (writeTestWav (folder.file ("quiet.wav"), quiet, rate, 32));
    ASSERT_TRUE (writeTestWav (folder.file ("loud.wav"), loud, rate, 32));
    Part level;
    level.fxHits = { { folder.file ("quiet.wav").getFullPathName(), 0.0, false, -12.0f },
                     { folder.file ("loud.wav").getFullPathName(), 8.0, false, -12.0f } };
    out = silentOut (c);
    renderFxHitSource (level, c, out);
    const double a = rms (out, 0, 10000, 30000),
                 b = rms (out, 0, (int) (8 * c.samplesPerBeat) + 10000, (int) (8 * c.samplesPerBeat) + 30000);
    EXPECT_NEAR (a, b, a * 0.01);
    EXPECT_NEAR (20.0 * std::log10 (a), -12.0, 0.2);
}

// Effect hits lose DC and rumble as one-shots do, and one played from its file's start starts from
// silence: a real riser whose file starts at -0.023 with a DC of -0.007, and a made hit far off zero.
TEST (FxHitSource, HitsLoseDcAndStartFromSilence)
{
    TempFolder folder;
    const auto c = contextAt (120.0, 8);
    auto offset = sine (200.0, rate, 48000, 2, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::add (offset.getWritePointer (ch), 0.25f, offset.getNumSamples());
    ASSERT_TRUE (writeTestWav (folder.file ("offset.wav"), offset, rate, 32));
    Part fx;
    fx.fxHits = { { folder.file ("offset.wav").getFullPathName(), 8.0, false, -12.0f } };
    auto out = silentOut (c);
    renderFxHitSource (fx, c, out);
    const int beat = (int) (8 * c.samplesPerBeat);
    EXPECT_EQ (out.getSample (0, beat), 0.0f);
    EXPECT_LT (std::abs (out.getSample (0, beat + 1)), 0.02f) << "a step at the hit's start";
    double sum = 0.0;
    for (int i = beat + 12000; i < beat + 48000; ++i)
        sum += out.getSample (0, i);
    EXPECT_LT (std::abs (sum / 36000.0), 0.01 * rms (out, 0, beat + 12000, beat + 48000)) << "DC left in the hit";

    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/effects");
    const auto riser = library.getChildFile ("lmms/effects/start01.wav");
    ASSERT_TRUE (riser.existsAsFile());
    fx.fxHits = { { riser.getFullPathName(), 8.0, false, 0.0f } };
    out = silentOut (c);
    renderFxHitSource (fx, c, out);
    EXPECT_EQ (out.getSample (0, beat), 0.0f);
    EXPECT_LT (std::abs (out.getSample (0, beat + 1)), 0.01f);
    sum = 0.0;
    for (int i = beat; i < out.getNumSamples(); ++i)
        sum += out.getSample (0, i);
    EXPECT_LT (std::abs (sum / (out.getNumSamples() - beat)), 0.001);
}
