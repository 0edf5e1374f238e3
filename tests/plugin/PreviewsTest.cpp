// The pages' previews in the audio callback: the song-synced preview and the guide melody while the
// song plays, the one-shot note preview and the pitch tone in every block.

#include "PluginTestEnvironment.h"
#include "plugin/ProcessorPeers.h"

#include <cmath>
#include <vector>

namespace
{
using sv::plugin::HeadlessHost;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

// A processor whose own sounds are all quiet: the engine rests (the SOUND page is hidden) and the
// sound page's ambience and crackle are off, so what comes out is the preview alone.
struct QuietHost
{
    HeadlessHost host;
    SkyvendaleProcessor& p = host.processor();
    std::vector<float> left, right; // everything played so far

    QuietHost (double rate, int block)
    {
        host.prepare (rate, block);
        for (auto id : { "atmos", "nostalgia" })
            p.parameters.getParameter (id)->setValueNotifyingHost (0.0f);
    }

    // A song with no stems on the built-in transport, from position from.
    void rollSong (double bpm, double from)
    {
        svtest::transportOf (p).songBpm = bpm;
        svtest::transportOf (p).songLength = 48000 * 600;
        svtest::transportOf (p).playFrom = from;
        svtest::transportOf (p).songPlaying = true;
    }

    void play (int blocks, int n)
    {
        for (int b = 0; b < blocks; ++b)
        {
            host.process (n);
            const auto& out = host.output();
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + n);
            right.insert (right.end(), out.getReadPointer (1), out.getReadPointer (1) + n);
        }
    }
};

std::shared_ptr<juce::AudioBuffer<float>> ramp (int channels, int length)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < channels; ++c)
            buffer->setSample (c, i, (c == 0 ? 1.0f : -1.0f) * (float) (i + 1) / 2000.0f);
    return buffer;
}

TEST (Previews, TheSongSyncedPreviewPlaysAtItsPlaceInterpolatedAndNothingOutsideIt)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        QuietHost q (44100.0, 441);
        q.p.previews.playWithSong (ramp (channels, 600), 2000);
        q.rollSong (100.0, 1500.0);
        q.play (6, 441);

        // The song stage runs through the output limiter, which delays by its lookahead.
        const int delay = svtest::masteringOf (q.p).limiter.getLookahead();
        const double speed = 48000.0 / 44100.0;
        int sounding = 0;
        for (int i = 0; i + delay < (int) q.left.size(); ++i)
        {
            const double x = 1500.0 + i * speed - 2000.0; // where output sample i reads the preview
            const bool inside = x >= 0.0 && std::floor (x) + 1.0 < 600.0;
            const double expected = inside ? (x + 1.0) / 2000.0 : 0.0; // the ramp, read between its samples
            ASSERT_NEAR (q.left[(size_t) (i + delay)], expected, 1e-5) << i;
            ASSERT_NEAR (q.right[(size_t) (i + delay)], channels == 1 ? expected : -expected, 1e-5) << i;
            sounding += inside ? 1 : 0;
        }
        EXPECT_GT (sounding, 500);
    }
}

TEST (Previews, AGuideNoteStartsAtItsPitchAndRisesWhileTheNextGlidesWithoutAFade)
{
    QuietHost q (48000.0, 480); // a block is 10 ms
    q.p.previews.setGuide ({ { 0.1, 0.11, 69 }, { 0.11, 1.0, 81 } });
    q.p.previews.setGuideOn (true);
    q.rollSong (120.0, 0.0);

    q.play (10, 480); // 0.1 s of silence
    EXPECT_EQ (q.p.previews.guideVoice().freq, 0.0);
    EXPECT_EQ (q.p.previews.guideVoice().index, -1);
    q.play (1, 480);
    EXPECT_EQ (q.p.previews.guideVoice().freq, 440.0) << "no glide from silence";
    EXPECT_EQ (q.p.previews.guideVoice().index, 0);
    EXPECT_NEAR (q.p.previews.guideVoice().amp, 1.0 - std::pow (0.996, 480.0), 1e-9) << "0.004 of the remaining way per sample";

    q.play (1, 480);
    EXPECT_EQ (q.p.previews.guideVoice().index, 1);
    EXPECT_NEAR (q.p.previews.guideVoice().freq, 880.0 - 440.0 * std::pow (0.996, 480.0), 1e-6) << "0.004 of the way per sample";
    EXPECT_NEAR (q.p.previews.guideVoice().amp, 1.0 - std::pow (0.996, 960.0), 1e-9) << "no fade between notes";

    // After the last note the tone fades at its last pitch, then is gone.
    q.play (89, 480);
    const double freq = q.p.previews.guideVoice().freq, amp = q.p.previews.guideVoice().amp;
    q.play (1, 480);
    EXPECT_NEAR (q.p.previews.guideVoice().amp, amp * std::pow (0.9985, 480.0), 1e-9);
    EXPECT_EQ (q.p.previews.guideVoice().freq, freq);
    q.play (20, 480);
    EXPECT_EQ (q.p.previews.guideVoice().freq, 0.0);
    EXPECT_EQ (q.p.previews.guideVoice().index, -1);

    // Nothing is heard of it before the first note (the output lags by the limiter's lookahead).
    const int delay = svtest::masteringOf (q.p).limiter.getLookahead();
    float before = 0.0f, during = 0.0f;
    for (int i = 0; i < 4800; ++i)
        before = std::max (before, std::abs (q.left[(size_t) (i + delay)]));
    for (int i = 4800; i < 48000; ++i)
        during = std::max (during, std::abs (q.right[(size_t) (i + delay)]));
    EXPECT_EQ (before, 0.0f);
    EXPECT_GT (during, 0.1f);
    EXPECT_LT (during, 0.11f * 1.25f + 1e-4f);
}

TEST (Previews, TheGuideTakesTheFirstSoundingNoteOfTheListEvenAmongMany)
{
    struct Case
    {
        int endingEarly; // notes first in the list that end at 0.105 s
        int expected;    // the note sounding just after
    };
    // The block around 0.105 s sees every note that ends there; past 64 of them the search
    // still finds the first one left sounding.
    for (const auto c : { Case{ 3, 3 }, Case{ 70, 70 } })
    {
        QuietHost q (48000.0, 480);
        std::vector<SkyvendaleProcessor::GuideNote> notes;
        for (int i = 0; i < c.endingEarly; ++i)
            notes.push_back ({ 0.0, 0.105, 40 + i % 40 });
        for (int i = 0; i < 5; ++i)
            notes.push_back ({ 0.0, 1.0, 60 + i }); // all sounding: the first of them holds
        q.p.previews.setGuide (std::move (notes));
        q.p.previews.setGuideOn (true);
        q.rollSong (120.0, 0.0);
        q.play (1, 480);
        EXPECT_EQ (q.p.previews.guideVoice().index, 0);
        q.play (10, 480);
        EXPECT_EQ (q.p.previews.guideVoice().index, c.expected) << c.endingEarly;
    }
}

TEST (Previews, TheNotePreviewPlaysOnceSampleBySampleAndSilencesPitchTones)
{
    QuietHost q (44100.0, 441);
    q.p.previews.playNote (ramp (2, 1000));
    q.play (1, 441);
    q.p.previews.beep (60); // asked for while the preview plays: never heard
    q.play (4, 441);
    EXPECT_TRUE (q.p.previews.notePreviewEnded());

    const double step = 48000.0 / 44100.0;
    int played = 0;
    for (int i = 0; i < (int) q.left.size(); ++i)
    {
        const int k = (int) (step * i);
        const float expected = k + 1 < 1000 ? (float) (k + 1) / 2000.0f : 0.0f; // no interpolation
        ASSERT_EQ (q.left[(size_t) i], expected) << i;
        ASSERT_EQ (q.right[(size_t) i], -expected) << i;
        played += k + 1 < 1000 ? 1 : 0;
    }
    EXPECT_EQ (q.p.previews.notePreviewPlayed(), played);

    // Done, it stays silent; a tone asked for now sounds.
    q.left.clear();
    q.play (2, 441);
    EXPECT_EQ (*std::max_element (q.left.begin(), q.left.end()), 0.0f);
    q.p.previews.beep (60);
    q.play (1, 441);
    EXPECT_GT (*std::max_element (q.left.begin(), q.left.end()), 0.05f);
}

TEST (Previews, APitchToneLasts300MsRisesIn8MsAndDecays)
{
    QuietHost q (48000.0, 512);
    q.p.previews.beep (69);
    q.play (30, 512);

    double phase = 0.0;
    for (int i = 0; i < 14400; ++i)
    {
        phase += 440.0 * twoPi / 48000.0;
        const double t = i / 48000.0;
        const double envelope = std::min (t / 0.008, 1.0) * 0.16 * std::exp (-7.0 * t);
        const double expected = (std::sin (phase) + 0.25 * std::sin (2.0 * phase)) * envelope;
        ASSERT_NEAR (q.left[(size_t) i], expected, 1e-5) << i;
        ASSERT_EQ (q.left[(size_t) i], q.right[(size_t) i]);
    }
    for (size_t i = 14400; i < q.left.size(); ++i)
        ASSERT_EQ (q.left[i], 0.0f) << i;

    // A new request starts the tone again from the beginning, at the new pitch.
    q.left.clear();
    q.p.previews.beep (69);
    q.play (1, 512);
    q.p.previews.beep (81);
    q.play (1, 512);
    EXPECT_EQ (q.left[512], 0.0f) << "the envelope starts at 0";
    EXPECT_NEAR (q.left[513],
                 (std::sin (2 * 880.0 * twoPi / 48000.0) + 0.25 * std::sin (4 * 880.0 * twoPi / 48000.0)) * (1.0 / 48000.0 / 0.008) * 0.16 *
                     std::exp (-7.0 / 48000.0),
                 1e-6);
}
} // namespace
