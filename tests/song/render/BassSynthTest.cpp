#include "support/AudioFixtures.h"

#include "song/render/BassSynth.h"

#include <gtest/gtest.h>

using namespace sv::song;
using namespace sv::test;

namespace
{
constexpr double rate = 48000.0;

juce::AudioBuffer<float> play (const std::vector<Event>& events, bool is808, int length)
{
    juce::AudioBuffer<float> out (2, length);
    renderBassEvents (events, is808, rate, out.getWritePointer (0), out.getWritePointer (1), length);
    return out;
}

Event on (juce::int64 at, int note, float velocity = 0.8f)
{
    return { at, note, velocity, true };
}
Event off (juce::int64 at, int note)
{
    return { at, note, 0.0f, false };
}
} // namespace

TEST (BassSynth, EightOhEightGlidesIntoAnOverlappingNote)
{
    // C1 (32.7 Hz) then G1 (49 Hz) before C1 ends; C1's note-off must not release the glided voice
    const std::vector<Event> events{ on (0, 24), on (24000, 31), off (36000, 24), off (96000, 31) };
    const auto out = play (events, true, 144000);
    const double g1 = 440.0 * std::pow (2.0, (31 - 69) / 12.0);
    EXPECT_NEAR (zeroCrossingHz (out, rate, 48000, 96000), g1, 0.5);
    // no second attack: the level holds steady through the change and past C1's note-off
    EXPECT_NEAR (rms (out, 0, 30000, 36000), rms (out, 0, 60000, 66000), 0.05);
    // G1's note-off releases with the 250 ms time constant: about e^-1 after 0.25 s
    const double before = rms (out, 0, 90000, 96000);
    const double after = rms (out, 0, 96000 + 12000 - 3000, 96000 + 12000 + 3000);
    EXPECT_NEAR (after / before, std::exp (-1.0), 0.12);
    EXPECT_LT (rms (out, 0, 140000, 144000), 0.01);
}

TEST (BassSynth, RepeatedAndFollowingNotesStartFreshVoices)
{
    // an 808 repeating its held note restarts with a fresh pitch drop: the first 20 ms run faster
    const std::vector<Event> repeat{ on (0, 36), on (48000, 36), off (72000, 36) };
    const auto out = play (repeat, true, 96000);
    const double c2 = 440.0 * std::pow (2.0, (36 - 69) / 12.0);
    const auto held = play ({ on (0, 36), off (72000, 36) }, true, 96000);
    EXPECT_GT (zeroCrossingHz (out, rate, 48000 + 48, 48000 + 1200), 1.2 * zeroCrossingHz (held, rate, 48000 + 48, 48000 + 1200));
    EXPECT_NEAR (zeroCrossingHz (out, rate, 48000 + 12000, 72000), c2, 1.0);

    // a plain bass note releases the previous one, which fades with a 70 ms time constant
    const std::vector<Event> line{ on (0, 45), on (24000, 52), off (48000, 52) };
    const auto plain = play (line, false, 72000);
    EXPECT_NEAR (spectralPeakHz (plain, rate, 30000, 46000, 80.0, 300.0), 440.0 * std::pow (2.0, (52 - 69) / 12.0), 1.0);
}

TEST (BassSynth, FifthSoundingNoteIsDropped)
{
    const double hz = 440.0 * std::pow (2.0, (72 - 69) / 12.0); // not a harmonic of the other four
    auto powerAt = [&] (const juce::AudioBuffer<float>& b)
    {
        double re = 0, im = 0;
        for (int i = 4800; i < 9600; ++i)
        {
            re += b.getSample (0, i) * std::cos (2 * M_PI * hz * i / rate);
            im += b.getSample (0, i) * std::sin (2 * M_PI * hz * i / rate);
        }
        return std::sqrt (re * re + im * im) / 4800;
    };
    const auto alone = play ({ on (0, 72, 0.3f) }, false, 9600);
    const auto crowded = play ({ on (0, 40, 0.3f), on (0, 45, 0.3f), on (0, 50, 0.3f), on (0, 55, 0.3f), on (0, 72, 0.3f) }, false, 9600);
    EXPECT_GT (powerAt (alone), 0.05);
    EXPECT_LT (powerAt (crowded), powerAt (alone) * 0.05);
}

TEST (BassSynth, InvariantsLevelSilenceAndDeterminism)
{
    const std::vector<Event> quiet{ on (0, 40, 0.1f), off (24000, 40) }, twice{ on (0, 40, 0.2f), off (24000, 40) };
    const auto a = play (quiet, false, 48000), b = play (twice, false, 48000);
    EXPECT_NEAR (rms (b, 0, 4800, 20000) / rms (a, 0, 4800, 20000), 2.0, 0.05); // level follows velocity

    for (const bool is808 : { false, true })
    {
        // loud stacked notes stay under full scale; nothing in gives nothing out
        std::vector<Event> loud;
        for (int i = 0; i < 40; ++i)
        {
            loud.push_back (on (i * 1200, 30 + i % 12, 1.0f));
            loud.push_back (off (i * 1200 + 2000, 30 + i % 12));
        }
        std::sort (loud.begin(), loud.end(),
                   [] (const Event& x, const Event& y)
                   { return x.position < y.position || (x.position == y.position && !x.start && y.start); });
        const auto out = play (loud, is808, 192000);
        EXPECT_LT (peak (out), 1.0f);
        EXPECT_TRUE (allFinite (out));
        EXPECT_LT (rms (out, 0, 180000, 192000), 1e-6); // decays to 0 once every voice is gone
        const auto again = play (loud, is808, 192000);
        for (int i = 0; i < 192000; i += 7)
            ASSERT_EQ (out.getSample (1, i), again.getSample (1, i));
        EXPECT_EQ (peak (play ({}, is808, 4800)), 0.0f);
    }
}

TEST (BassSynth, BlockSizeDoesNotChangeTheSound)
{
    for (const bool is808 : { false, true })
    {
        // a second note at sample 9000, which every block size below meets on a block edge
        auto renderIn = [&] (int block)
        {
            BassSynth synth (rate, is808);
            juce::AudioBuffer<float> out (2, 24000);
            synth.noteOn (36, 0.9f);
            for (int from = 0; from < 24000; from += block)
            {
                if (from == 9000)
                    synth.noteOn (43, 0.7f);
                synth.render (out.getWritePointer (0, from), out.getWritePointer (1, from), std::min (block, 24000 - from));
            }
            return out;
        };
        const auto reference = renderIn (3000);
        for (const int block : { 1, 125, 250, 1000 })
        {
            const auto other = renderIn (block);
            for (int i = 0; i < 24000; ++i)
                ASSERT_EQ (other.getSample (0, i), reference.getSample (0, i)) << block << " at " << i;
        }
    }
}
