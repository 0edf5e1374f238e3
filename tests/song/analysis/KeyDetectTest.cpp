/*
 * Feeds synthesised chords, a saw riff, noise and unusable buffers to detectKey and barChroma, and
 * hand-built chromas and a windowed spectrum to the keyscan functions. Results of detectKey come
 * back through reference arguments and an optional KeyReading, so several tests first fill these
 * with values no reading gives, to tell a written output from an untouched one. Keys and chroma
 * entries share one numbering, pitch classes from C as 0 up to B as 11. Each test builds its own
 * signals and shares no state, so order does not matter.
 */
#include "support/SignalFixtures.h"

#include "song/analysis/KeyDetect.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>
#include <limits>
#include <numeric>

using namespace sv::song;

namespace
{
struct KeyCase
{
    const char* name;
    std::vector<double> notes; // MIDI
    // Detuning applied to the whole chord, in hundredths of a semitone. The reading must report it
    // back within 3, while the key stays the one of the undetuned notes.
    double cents;
    int key;
    bool minor;
};

TEST (KeyDetect, ReadsTriadsAndTheirTuning)
{
    const KeyCase cases[] = {
        { "C major triad", { 60, 64, 67 }, 0.0, 0, false },
        { "C major triad 30 cents sharp", { 60, 64, 67 }, 30.0, 0, false },
        { "C major triad 20 cents flat", { 60, 64, 67 }, -20.0, 0, false },
        { "A minor triad with A bass", { 45, 57, 60, 64 }, 0.0, 9, true },
        { "G major triad", { 55, 59, 62 }, 0.0, 7, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto x = fixtures::chord (44100.0, 4.0, c.notes, c.cents);
        int key = -1;
        // Starts as the opposite of the expected mode, so a call that leaves it unwritten fails
        // the check below.
        bool minor = !c.minor;
        KeyReading reading;
        const bool clear = detectKey (x.data(), (int) x.size(), 44100.0, key, minor, &reading);
        EXPECT_EQ (key, c.key);
        EXPECT_EQ (minor, c.minor);
        EXPECT_NEAR (reading.cents, c.cents, 3.0);
        EXPECT_TRUE (reading.hasThird);
        // The return value says only whether the best correlation exceeds 0.5; key and mode are
        // written either way.
        EXPECT_EQ (clear, reading.best > 0.5f);
        // The winning score must be the top of all the major and minor scores together, not of the
        // chosen mode alone.
        EXPECT_FLOAT_EQ (reading.best, std::max (*std::max_element (reading.major.begin(), reading.major.end()),
                                                 *std::max_element (reading.minor.begin(), reading.minor.end())));
    }
}

// A saw bass plays A minor's notes over an A pedal. Its overtones at three and five times each note
// (E, C# for the A) must not be read as notes: counted, they made it an A major riff.
TEST (KeyDetect, BassOvertonesAreNotNotes)
{
    const double rate = 44100.0;
    const int riff[] = { 45, 45, 43, 45, 41, 45, 48, 45 };
    std::vector<float> x ((size_t) (rate * 4.0));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        // Each note lasts 0.25 s, so the eight notes fill 2 s and play twice in the 4 s buffer.
        // Both bars asked of barChroma below therefore hold the same riff.
        const int note = riff[(size_t) (t / 0.25) % 8];
        const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        double v = 0.0;
        // Sixteen harmonics at 1/k level approximate a saw. The highest note, 48 at about 131 Hz,
        // reaches some 2093 Hz, far below half the sample rate, so nothing aliases onto a false
        // pitch.
        for (int k = 1; k <= 16; ++k)
            v += std::sin (2.0 * juce::MathConstants<double>::pi * k * f * t) / k;
        x[i] = (float) (0.2 * v);
    }
    int key = -1;
    bool minor = false;
    KeyReading reading;
    detectKey (x.data(), (int) x.size(), rate, key, minor, &reading);
    // C major and A minor share their notes, so either passes: minor with key 9 gives (9 + 3) % 12
    // = 0. A major leaves 9 and fails.
    EXPECT_EQ (minor ? (key + 3) % 12 : key, 0) << "read " << key << (minor ? " minor" : " major");

    const auto bars = barChroma (x.data(), (int) x.size(), rate, 2);
    ASSERT_EQ (bars.size(), 2u);
    // Levels are judged relative to the A, which takes five of the eight steps, so the limits do
    // not depend on how the chroma is scaled.
    for (const auto& bar : bars)
    {
        EXPECT_LT (bar[1], 0.2f * bar[9]); // no C#
        EXPECT_GT (bar[7], 0.2f * bar[9]); // the G, F and C played stay
        EXPECT_GT (bar[5], 0.2f * bar[9]);
        EXPECT_GT (bar[0], 0.2f * bar[9]);
    }
}

TEST (KeyDetect, PowerChordHasNoThird)
{
    const auto x = fixtures::chord (44100.0, 3.0, { 48, 55, 60 });
    int key = -1;
    bool minor = false;
    KeyReading reading;
    detectKey (x.data(), (int) x.size(), 44100.0, key, minor, &reading);
    // Shows that a key was really read, so the missing third below is a finding and not an
    // untouched field. The mode is not checked, since C and G alone do not settle it.
    ASSERT_NE (key, -1);
    EXPECT_FALSE (reading.hasThird);
}

struct LengthCase
{
    double rate;
    int count;
    // Whether 8192 samples remain once the rate is reduced: 44100 Hz is halved, so 16384 samples
    // just suffice and 16383 do not; 96000 Hz is divided by four.
    bool analysed;
};

TEST (KeyDetect, NeedsOneFullFrameOfWorkingSamples)
{
    const LengthCase cases[] = {
        { 22050.0, 8191, false }, { 22050.0, 8192, true },          { 44100.0, 16383, false },
        { 44100.0, 16384, true }, { 96000.0, 4 * 8192 - 1, false }, { 96000.0, 4 * 8192, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.count << " samples");
        // Made 10 ms too long and then cut, so the buffer holds exactly count samples of sound
        // however the fixture rounds its length.
        auto x = fixtures::chord (c.rate, (double) c.count / c.rate + 0.01, { 60, 64, 67 });
        x.resize ((size_t) c.count);
        int key = -1;
        bool minor = true;
        KeyReading reading;
        reading.cents = 123.0f;
        detectKey (x.data(), c.count, c.rate, key, minor, &reading);
        EXPECT_EQ (key != -1, c.analysed);
        EXPECT_EQ (reading.cents != 123.0f, c.analysed);
    }
}

TEST (KeyDetect, UnusableInputLeavesOutputsAlone)
{
    const std::vector<float> silence (44100 * 2, 0.0f);
    const auto tone = fixtures::chord (44100.0, 2.0, { 60, 64, 67 });
    struct Case
    {
        const char* name;
        const float* samples;
        int count;
        double rate;
    } cases[] = {
        { "silence", silence.data(), (int) silence.size(), 44100.0 },
        { "zero rate", tone.data(), (int) tone.size(), 0.0 },
        { "negative rate", tone.data(), (int) tone.size(), -44100.0 },
        { "infinite rate", tone.data(), (int) tone.size(), std::numeric_limits<double>::infinity() },
        { "rate not a number", tone.data(), (int) tone.size(), std::numeric_limits<double>::quiet_NaN() },
        { "absurd rate", tone.data(), (int) tone.size(), 1.0e300 },
        { "negative count", tone.data(), -5, 44100.0 },
        { "null samples", nullptr, 100000, 44100.0 },
        { "empty", nullptr, 0, 44100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int key = -1;
        bool minor = true;
        KeyReading reading;
        // No correlation can reach 42, so finding it afterwards proves the reading was not
        // written.
        reading.best = 42.0f;
        EXPECT_FALSE (detectKey (c.samples, c.count, c.rate, key, minor, &reading));
        EXPECT_EQ (key, -1);
        EXPECT_TRUE (minor);
        EXPECT_EQ (reading.best, 42.0f);
        // Silence is left out because it is valid input for barChroma, which returns zeroed bars
        // for it rather than an empty list.
        if (c.samples != silence.data())
            EXPECT_TRUE (barChroma (c.samples, c.count, c.rate, 4).empty());
    }

    // A 20 Hz hum has no peak between 50 and 2500 Hz.
    const auto hum = fixtures::sine (44100.0, 2.0, 20.0);
    int key = -1;
    bool minor = false;
    EXPECT_FALSE (detectKey (hum.data(), (int) hum.size(), 44100.0, key, minor));
    EXPECT_EQ (key, -1);
}

TEST (KeyDetect, RelativeKeyFollowsTheBass)
{
    // The white notes alone: whatever the scan picks, a bass on its relative tonic more than 1.6
    // times stronger than on its own tonic moves the key there.
    Chroma white{};
    for (int pc : { 0, 2, 4, 5, 7, 9, 11 })
        white[(size_t) pc] = 1.0f;
    const auto plain = keyscan::chooseKey (white, Chroma{}, 1.6f);
    // The relative minor lies nine semitones above a major tonic and the relative major three
    // above a minor one: C major (0) gives A (9), and A minor gives (9 + 3) % 12 = 0.
    const int relative = plain.minor ? (plain.key + 3) % 12 : (plain.key + 9) % 12;

    Chroma bass{};
    bass[(size_t) plain.key] = 1.0f;
    // Exactly 1.6 times the tonic's bass must not move the key; the comparison is strict.
    bass[(size_t) relative] = 1.6f;
    const auto atLimit = keyscan::chooseKey (white, bass, 1.6f);
    EXPECT_EQ (atLimit.key, plain.key);
    EXPECT_EQ (atLimit.minor, plain.minor);

    bass[(size_t) relative] = 1.7f;
    const auto moved = keyscan::chooseKey (white, bass, 1.6f);
    EXPECT_EQ (moved.key, relative);
    EXPECT_NE (moved.minor, plain.minor);
    // Moving to the relative key keeps the score of the scan's own winner.
    EXPECT_EQ (moved.best, plain.best);
}

TEST (KeyDetect, ScanPrefersMajorAndLowerTonicOnTies)
{
    // A flat chroma correlates 0 with every profile: the first key, C major, wins.
    Chroma flat{};
    flat.fill (1.0f);
    const auto choice = keyscan::chooseKey (flat, Chroma{}, 1.6f);
    EXPECT_EQ (choice.key, 0);
    EXPECT_FALSE (choice.minor);
}

TEST (KeyDetect, PitchClassesAndPeakInterpolation)
{
    EXPECT_EQ (keyscan::pitchClassOf (440.0, 0.0), 9);
    EXPECT_EQ (keyscan::pitchClassOf (261.63, 0.0), 0);
    EXPECT_EQ (keyscan::pitchClassOf (55.0, 0.0), 9);
    // 0.45 semitone above A is note 69.45, which rounds to 69 with or without the tuning offset.
    // At 0.55 it is 69.55 and rounds up to 70, class 10.
    EXPECT_EQ (keyscan::pitchClassOf (440.0 * std::pow (2.0, 0.45 / 12.0), 0.45), 9);
    EXPECT_EQ (keyscan::pitchClassOf (440.0 * std::pow (2.0, 0.45 / 12.0), 0.0), 9);
    EXPECT_EQ (keyscan::pitchClassOf (440.0 * std::pow (2.0, 0.55 / 12.0), 0.0), 10);

    // A sine between bins is placed within a fraction of a bin (2.7 Hz at 22.05 kHz).
    const double rate = 22050.0;
    const auto x = fixtures::sine (rate, 1.0, 441.7);
    std::vector<float> mags (4097);
    {
        // Order 13 means 8192 points. JUCE needs a buffer of twice that length for this transform,
        // and leaves magnitudes for bins 0 to 4096 at its start, hence 4097 values.
        juce::dsp::FFT fft (13);
        std::vector<float> buffer (16384, 0.0f);
        // The Hann window keeps leakage low, so that side lobes do not show up as extra peaks and
        // break the count of one.
        for (int n = 0; n < 8192; ++n)
            buffer[(size_t) n] = x[(size_t) n] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / 8191.0));
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        std::copy (buffer.begin(), buffer.begin() + 4097, mags.begin());
    }
    std::vector<keyscan::Peak> peaks;
    keyscan::findPeaks (mags.data(), 8192, rate, 50.0, 2500.0, peaks);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0].frequency, 441.7, 0.5);
    // A peak weighs the square root of its magnitude, so a partial four times stronger counts only
    // twice as much.
    EXPECT_NEAR (peaks[0].weight, std::sqrt (*std::max_element (mags.begin(), mags.end())), 1e-3);
}

TEST (BarChroma, FollowsTheChordOfEachBar)
{
    // C, F, G, A minor: two seconds each at 22.05 kHz.
    const double rate = 22050.0;
    const std::vector<std::vector<double>> progression{ { 60, 64, 67 }, { 65, 69, 72 }, { 67, 71, 74 }, { 57, 60, 64 } };
    std::vector<float> x ((size_t) (8.0 * rate), 0.0f);
    for (size_t bar = 0; bar < progression.size(); ++bar)
        for (double note : progression[bar])
            fixtures::addSine (x, rate, fixtures::midiHz (note), 0.2f, (size_t) (bar * 2.0 * rate), (size_t) (2.0 * rate));

    const auto bars = barChroma (x.data(), (int) x.size(), rate, 4);
    ASSERT_EQ (bars.size(), 4u);
    for (size_t bar = 0; bar < 4; ++bar)
    {
        SCOPED_TRACE (bar);
        std::vector<int> top (12);
        std::iota (top.begin(), top.end(), 0);
        std::sort (top.begin(), top.end(), [&] (int a, int b) { return bars[bar][(size_t) a] > bars[bar][(size_t) b]; });
        std::vector<int> expected;
        for (double note : progression[bar])
            expected.push_back ((int) note % 12);
        // Both lists are sorted because only the set of three notes matters, not their loudness
        // order: 65, 69, 72 become 5, 9, 0 and then 0, 5, 9.
        std::sort (expected.begin(), expected.end());
        std::vector<int> strongest (top.begin(), top.begin() + 3);
        std::sort (strongest.begin(), strongest.end());
        EXPECT_EQ (strongest, expected);
    }
}

TEST (BarChroma, EdgeCases)
{
    const double rate = 22050.0;
    const auto x = fixtures::chord (rate, 1.0, { 60, 64, 67 });
    EXPECT_TRUE (barChroma (x.data(), (int) x.size(), rate, 0).empty());
    EXPECT_TRUE (barChroma (x.data(), (int) x.size(), rate, -3).empty());
    EXPECT_TRUE (barChroma (x.data(), 8191, rate, 1).empty());
    EXPECT_TRUE (barChroma (x.data(), 1, 96000.0, 1).empty());

    // One second at 22.05 kHz holds seven frames; each belongs to the bar its centre falls in
    // (bars of 1378 samples: bars 2, 4, 5, 7, 8, 10 and 11), the rest stay zero.
    const auto many = barChroma (x.data(), (int) x.size(), rate, 16);
    ASSERT_EQ (many.size(), 16u);
    // The result fits frames 2048 samples apart: the first centre, 4096, divided by 1378 is 2.97,
    // so bar 2; the next, 6144, gives 4.46, so bar 4, and bar 3 gets nothing.
    std::vector<int> sounding;
    for (size_t bar = 0; bar < many.size(); ++bar)
        if (*std::max_element (many[bar].begin(), many[bar].end()) > 0.0f)
            sounding.push_back ((int) bar);
    EXPECT_EQ (sounding, (std::vector<int>{ 2, 4, 5, 7, 8, 10, 11 }));

    const std::vector<float> silence (44100, 0.0f);
    const auto quiet = barChroma (silence.data(), (int) silence.size(), rate, 2);
    ASSERT_EQ (quiet.size(), 2u);
    EXPECT_EQ (quiet[0], Chroma{});
}

TEST (KeyDetect, NoiseGivesAnAnswerWithoutCrashing)
{
    const auto x = fixtures::noise (44100 * 3, 0.5f, 7);
    int key = -1;
    bool minor = false;
    KeyReading reading;
    detectKey (x.data(), (int) x.size(), 44100.0, key, minor, &reading);
    EXPECT_GE (key, 0);
    EXPECT_LE (key, 11);
    // Tuning is measured to the nearest semitone, so it cannot exceed half of one, even for noise.
    EXPECT_LE (std::abs (reading.cents), 50.0f);
}
} // namespace
