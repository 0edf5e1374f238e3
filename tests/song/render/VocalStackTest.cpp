// Vocal stacks: the walk along the key, the interval's smoothing, the humanising's generator and seed,
// the tuning's root, the sung region, the choir's level and clip; then short sung fixtures rendered:
// harmonies a third above and a fifth below where the melody is, a double left and right, the stack
// placed where the vocal sings, stereo from mono, the same voice the same every time, silence in
// silence out, and a taken file name never written over.

#include "song/render/VocalStack.h"
#include "song/analysis/PitchTrack.h"
#include "song/render/StackRender.h"
#include "support/PitchFixtures.h"

#include "base/AudioIn.h"
#include "song/files/LoopAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
namespace stack = sv::song::stack;

constexpr double rate = 48000.0;

/** A sung line: each note held for `seconds` with five harmonics and a soft attack. */
std::vector<float> melody (const std::vector<int>& notes, double seconds)
{
    std::vector<float> out;
    for (int note : notes)
    {
        auto tone = fixtures::steady (note, seconds, rate, 5, 0.4f);
        for (size_t i = 0; i < 480 && i < tone.size(); ++i)
        {
            tone[i] *= (float) i / 480.0f;
            tone[tone.size() - 1 - i] *= (float) i / 480.0f;
        }
        fixtures::append (out, tone);
    }
    return out;
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
    return v[v.size() / 2];
}

/** The median pitch of the middle half of each note of a stereo render. */
std::vector<double> notePitches (const juce::AudioBuffer<float>& audio, size_t notes, double seconds)
{
    std::vector<float> mono ((size_t) audio.getNumSamples());
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] += audio.getSample (c, (int) i);
    const int hop = stack::hopOf (rate);
    const auto pitch = sv::song::tune::track (mono, rate, hop);
    std::vector<double> medians;
    for (size_t n = 0; n < notes; ++n)
    {
        std::vector<double> voiced;
        const auto from = (size_t) ((n + 0.25) * seconds * rate / hop), to = (size_t) ((n + 0.75) * seconds * rate / hop);
        for (size_t k = from; k < to && k < pitch.size(); ++k)
            if (pitch[k] > 0.0)
                voiced.push_back (pitch[k]);
        medians.push_back (median (voiced));
    }
    return medians;
}

double energy (const juce::AudioBuffer<float>& b, int channel, int from = 0, int to = -1)
{
    double sum = 0.0;
    const auto* x = b.getReadPointer (channel);
    for (int i = from; i < (to < 0 ? b.getNumSamples() : to); ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

juce::File scratch (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-stack-tests");
    folder.createDirectory();
    return folder.getChildFile (name);
}

const auto aMinor = stack::tuningFor (9, true);

TEST (StackWalk, ThirdsAndFifthsFollowTheMelodysPlaceInTheKey)
{
    auto cMasked = aMinor;
    cMasked.mask = 1; // C never counts
    auto nothing = aMinor;
    nothing.mask = 0xfff;
    struct Case
    {
        double target;
        int steps;
        sv::song::tune::Settings tuning;
        int interval;
    };
    const Case cases[] = {
        { 69, 2, aMinor, 3 },     // A up to C: a minor third
        { 72, 2, aMinor, 4 },     // C up to E: a major third
        { 67.4, 2, aMinor, 4 },   // G (rounded) up to B
        { 70, 2, aMinor, 2 },     // off the scale: B and C count, A# itself is not a step
        { 69, -4, aMinor, -7 },   // A down to D: a fifth
        { 65, -4, aMinor, -6 },   // F down to B: the key's diminished fifth
        { 69, 2, cMasked, 5 },    // A, B, (C masked), D
        { 69, 0, aMinor, 0 },     // unison
        { 60, 2, nothing, 25 },   // nothing counts until 24 away
        { 60, -1, nothing, -24 }, // the first from 24 on
    };
    for (const auto& c : cases)
        EXPECT_EQ (stack::stepInterval (c.target, c.steps, c.tuning), c.interval) << c.target << " by " << c.steps;
}

TEST (StackWalk, TheIntervalGlidesBetweenVoicedFramesAndHoldsOverGaps)
{
    const auto glide = stack::intervals ({ 69, 72, 72 }, 2, aMinor);
    ASSERT_EQ (glide.size(), 3u);
    EXPECT_DOUBLE_EQ (glide[0], 3.0);
    EXPECT_DOUBLE_EQ (glide[1], 3.35);
    EXPECT_DOUBLE_EQ (glide[2], 3.35 + 0.65 * 0.35);

    const auto gap = stack::intervals ({ 69, 0, -1, 72 }, 2, aMinor);
    EXPECT_EQ (gap, (std::vector<double>{ 3, 3, 3, 4 })) << "held through the gap, then the new note at once";
    EXPECT_EQ (stack::intervals ({ 69, 72 }, 0, aMinor), (std::vector<double>{ 0, 0 }));
}

TEST (StackRandom, TheGeneratorAndSeedAreFixed)
{
    stack::Lcg zero{ 0 };
    EXPECT_EQ (zero.next(), 0.0);
    EXPECT_NEAR (zero.next(), 0.0009853944648, 1e-12);
    EXPECT_NEAR (zero.next(), 0.0416310015135, 1e-12);

    const auto& first = stack::voices (0)[0]; // steps 0, -9 cents, formant 0.99, 14 ms, pan -0.75
    EXPECT_EQ (stack::seedOf (first), -8254);
    stack::Lcg seeded{ (std::uint64_t) stack::seedOf (first) };
    EXPECT_NEAR (seeded.next(), 0.2605956685729, 1e-12);
    EXPECT_NEAR (seeded.next(), 0.5929090748541, 1e-12);

    stack::Lcg high{ ~0ull };
    for (int i = 0; i < 1000; ++i)
    {
        const double u = high.next();
        ASSERT_GE (u, 0.0);
        ASSERT_LT (u, 1.0);
    }
}

TEST (StackTables, KindsVoicesAndRoots)
{
    const int counts[] = { 2, 2, 2, 12, 8, 8 };
    for (int kind = 0; kind < stack::kindCount; ++kind)
        EXPECT_EQ ((int) stack::voices (kind).size(), counts[kind]) << stack::kindName (kind);
    EXPECT_STREQ (stack::kindName (4), "kids choir");
    EXPECT_EQ (stack::kindOfItem (1), 0);
    EXPECT_EQ (stack::kindOfItem (6), 5);
    EXPECT_EQ (stack::kindOfItem (9), 5);
    EXPECT_FALSE (stack::isChoir (2));
    EXPECT_TRUE (stack::isChoir (3));

    EXPECT_EQ (stack::tuningFor (0, false).key, 9) << "C major walks A minor's notes";
    EXPECT_EQ (stack::tuningFor (9, true).key, 9);
    EXPECT_EQ (stack::tuningFor (7, false).key, 4);
    const auto t = stack::tuningFor (2, true);
    EXPECT_EQ (t.scale, 1);
    EXPECT_EQ (t.mask, 0);
    EXPECT_FLOAT_EQ (t.speed, 0.35f);
    EXPECT_FLOAT_EQ (t.humanize, 0.4f);
}

TEST (StackRegion, FromJustBeforeTheFirstSoundToAfterTheLast)
{
    juce::AudioBuffer<float> b (2, 96000);
    b.clear();
    EXPECT_TRUE (stack::soundRegion (b, rate).empty());

    b.setSample (1, 24000, 0.01f); // the right channel counts too
    b.setSample (0, 48000, -0.5f);
    b.setSample (0, 60000, 0.00005f); // below the threshold
    auto r = stack::soundRegion (b, rate);
    EXPECT_EQ (r.start, 24000 - 2400);
    EXPECT_EQ (r.end, 48000 + 14400);

    b.setSample (0, 100, 0.1f);
    b.setSample (0, 95000, 0.1f);
    r = stack::soundRegion (b, rate);
    EXPECT_EQ (r.start, 0);
    EXPECT_EQ (r.end, 96000);
}

TEST (StackChoir, TheLevelIsCappedAndPeaksBendUnderTheCeiling)
{
    EXPECT_DOUBLE_EQ (stack::choirLevel (1.0, 1.0), 2.0);
    EXPECT_DOUBLE_EQ (stack::choirLevel (4.0, 1.0), 4.0);
    EXPECT_DOUBLE_EQ (stack::choirLevel (1000.0, 1.0), 8.0) << "a very quiet choir is raised 8 times at most";
    EXPECT_DOUBLE_EQ (stack::choirLevel (1.0, 0.0), 1.0);

    EXPECT_EQ (stack::softClip (0.5f), 0.5f);
    EXPECT_EQ (stack::softClip (-0.6f), -0.6f);
    float last = 0.6f;
    for (float x = 0.61f; x < 20.0f; x *= 1.3f)
    {
        const float y = stack::softClip (x);
        EXPECT_GE (y, last);
        EXPECT_LT (y, 0.9701f);
        EXPECT_FLOAT_EQ (stack::softClip (-x), -y);
        last = y;
    }
}

TEST (StackRender, HarmoniesSitAThirdAboveAndAFifthBelowTheMelodyInKey)
{
    constexpr double seconds = 0.6;
    const auto input = fixtures::buffer (melody ({ 69, 72, 76, 65 }, seconds));
    const auto source = notePitches (fixtures::buffer (melody ({ 69, 72, 76, 65 }, seconds), 2), 4, seconds);

    const auto above = notePitches (stack::sing (input, rate, aMinor, stack::voices (1)[0]), 4, seconds);
    const auto below = notePitches (stack::sing (input, rate, aMinor, stack::voices (2)[0]), 4, seconds);
    const double third[] = { 3, 4, 3, 4 }, fifth[] = { -7, -7, -7, -6 };
    for (size_t n = 0; n < 4; ++n)
    {
        EXPECT_NEAR (above[n] - source[n], third[n], 0.5) << "note " << n;
        EXPECT_NEAR (below[n] - source[n], fifth[n], 0.5) << "note " << n;
    }
}

TEST (StackRender, TheDoublesVoicesSitLeftAndRightAndRepeatExactly)
{
    const auto input = fixtures::buffer (melody ({ 69, 72 }, 0.6));
    const auto left = stack::sing (input, rate, aMinor, stack::voices (0)[0]);
    const auto right = stack::sing (input, rate, aMinor, stack::voices (0)[1]);
    ASSERT_EQ (left.getNumChannels(), 2);
    EXPECT_EQ (left.getNumSamples(), input.getNumSamples());
    EXPECT_GT (energy (left, 0), 10.0 * energy (left, 1));
    EXPECT_GT (energy (right, 1), 10.0 * energy (right, 0));

    // The humanising, colour and drift come from the voice alone: the same voice renders the same.
    const auto again = stack::sing (input, rate, aMinor, stack::voices (0)[0]);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (std::equal (left.getReadPointer (c), left.getReadPointer (c) + left.getNumSamples(), again.getReadPointer (c)));

    // Voices rendered side by side are still summed in table order: the same stack however many run.
    const auto kids = fixtures::buffer (melody ({ 69 }, 0.5));
    const auto alone = stack::renderStack (kids, rate, 4, aMinor, 1);
    const auto together = stack::renderStack (kids, rate, 4, aMinor, 4);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (std::equal (alone.getReadPointer (c), alone.getReadPointer (c) + alone.getNumSamples(), together.getReadPointer (c)));

    // Handing the stack's one pitch track in gives the same voice.
    const auto shared = stack::sing (input, rate, aMinor, stack::voices (0)[0], stack::trackPitch (input, rate, aMinor));
    EXPECT_TRUE (std::equal (left.getReadPointer (0), left.getReadPointer (0) + left.getNumSamples(), shared.getReadPointer (0)));
}

TEST (StackRender, AChoirStartsWhereTheVocalSingsAndStaysUnderItsCeiling)
{
    auto line = fixtures::silence (0.5, rate);
    fixtures::append (line, melody ({ 69, 72, 76 }, 0.5));
    const auto input = fixtures::buffer (line);
    stack::Region region;
    const auto choir = stack::renderStack (input, rate, 3, aMinor, 2, &region);
    ASSERT_EQ (choir.getNumChannels(), 2);
    EXPECT_EQ (choir.getNumSamples(), input.getNumSamples());
    EXPECT_NEAR (region.start, 24000 - 2400, 8) << "50 ms before the first sound";
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (choir.getMagnitude (c, 0, region.start), 0.0f) << "silent before the vocal";
        EXPECT_LE (choir.getMagnitude (c, 0, choir.getNumSamples()), 0.9701f);
        EXPECT_GT (energy (choir, c, 24000), 0.01 * energy (input, 0)) << "the choir sings";
    }
}

TEST (StackFile, AMonoVocalGivesAStereoStackOfItsLength)
{
    const auto vocal = scratch ("mono vocal.wav");
    auto line = fixtures::silence (0.3, rate);
    fixtures::append (line, melody ({ 69, 71 }, 0.5));
    ASSERT_TRUE (sv::song::writeWav (vocal, fixtures::buffer (line), rate));
    const auto target = scratch ("double of mono vocal 1.wav");
    target.deleteFile();

    const auto made = stack::makeStackFile (vocal, target, 0, aMinor, 2);
    ASSERT_TRUE (made.ok);
    EXPECT_EQ (made.file, target);
    EXPECT_EQ (made.voiceCount, 2);
    EXPECT_GT (made.peak, 0.01f);
    const auto info = sv::audioin::info (target);
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (info.frames, (juce::int64) line.size());
    EXPECT_EQ (info.bitsPerSample, 24);
    EXPECT_EQ (info.sampleRate, rate);

    // The clock in the name can repeat: the file there stays, the new one goes beside it.
    const auto before = target.getLastModificationTime();
    const auto second = stack::makeStackFile (vocal, target, 0, aMinor, 1);
    ASSERT_TRUE (second.ok);
    EXPECT_NE (second.file, target);
    EXPECT_EQ (second.file.getParentDirectory(), target.getParentDirectory());
    EXPECT_TRUE (second.file.existsAsFile());
    EXPECT_EQ (target.getLastModificationTime(), before);
    second.file.deleteFile();
}

TEST (StackFile, SilenceGivesASilentFileAndAnUnreadableVocalNone)
{
    const auto quiet = scratch ("quiet vocal.wav");
    ASSERT_TRUE (sv::song::writeWav (quiet, fixtures::buffer (fixtures::silence (0.4, rate), 2), rate));
    const auto target = scratch ("double of quiet.wav");
    target.deleteFile();
    const auto made = stack::makeStackFile (quiet, target, 4, aMinor, 2);
    ASSERT_TRUE (made.ok);
    EXPECT_TRUE (made.region.empty());
    EXPECT_EQ (made.peak, 0.0f);
    EXPECT_EQ (sv::audioin::info (target).frames, 19200);

    const auto broken = scratch ("broken vocal.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    const auto nothing = scratch ("double of broken.wav");
    nothing.deleteFile();
    EXPECT_FALSE (stack::makeStackFile (broken, nothing, 0, aMinor, 2).ok);
    EXPECT_FALSE (stack::makeStackFile (scratch ("gone.wav"), nothing, 0, aMinor, 2).ok);
    EXPECT_FALSE (nothing.exists());
}
} // namespace
