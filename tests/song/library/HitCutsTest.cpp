/*
 * Follows a drum loop's hits through the helpers that turn them into samples and notes. The
 * strongest level per sound selects the hit to cut, cutLength limits its extent in samples, and
 * fadedCut copies that stretch into a stereo buffer with faded ends. Separately, hitNote turns a
 * hit into a note placed in beats. Synthetic hits check the exact numbers, and a recorded loop
 * then runs through detection, length and fade together.
 */
#include "song/library/HitCuts.h"

#include "base/DrumNotes.h"
#include "song/files/LoopAudio.h"
#include "support/TestLibrary.h"

#include <gtest/gtest.h>

namespace hitcuts = sv::song::hitcuts;
using Hit = sv::song::slice::Hit;

TEST (HitCuts, TheHitToCutIsTheFirstOrLastAtFullStrength)
{
    const std::vector<Hit> hits{ { 0, 0.5f, 36 }, { 100, 0.9f, 42 }, { 200, 0.5f, 36 }, { 300, 0.4995f, 36 }, { 400, 0.2f, 38 } };
    const auto strongest = hitcuts::strongestPerSound (hits);
    EXPECT_EQ (strongest, (std::map<int, float>{ { 36, 0.5f }, { 38, 0.2f }, { 42, 0.9f } }));
    EXPECT_EQ (hitcuts::hitToCut (hits, 36, 0.5f, false), 0u);
    // The flag picks the last qualifying hit instead of the first; index 3 qualifies although it
    // is slightly weaker than index 0.
    EXPECT_EQ (hitcuts::hitToCut (hits, 36, 0.5f, true), 3u); // 0.4995 is within 0.999 of the strongest
    EXPECT_EQ (hitcuts::hitToCut (hits, 42, 0.9f, true), 1u);
    // No hit has note 46, and the list's size is the "none found" answer, so callers must compare
    // against it before indexing.
    EXPECT_EQ (hitcuts::hitToCut (hits, 46, 0.9f, true), hits.size());
}

TEST (HitCuts, ACutEndsAtTheNextHitOrItsLongestAndFadesOut)
{
    // At 1000 Hz one sample is one millisecond, which lets the sample counts below be read as
    // times.
    const double rate = 1000.0;
    const std::vector<Hit> hits{ { 0, 1.0f, 36 }, { 300, 1.0f, 38 }, { 1500, 1.0f, 42 } };
    EXPECT_EQ (hitcuts::cutLength (hits, 0, 4000, 600), 300); // 0.3 s to the next hit
    // The next hit is 1500 - 300 = 1200 samples away, so the limit of 600 decides.
    EXPECT_EQ (hitcuts::cutLength (hits, 1, 4000, 600), 600); // the longest
    EXPECT_EQ (hitcuts::cutLength (hits, 2, 4000, 600), 600); // the last hit, 2.5 s of tail
    EXPECT_EQ (hitcuts::cutLength (hits, 2, 1700, 600), 200); // the audio ends first

    juce::AudioBuffer<float> audio (1, 1000);
    for (int i = 0; i < 1000; ++i)
        audio.setSample (0, i, 1.0f);
    // The source is a constant 1, so each output sample shows the gain itself. With 10 fade
    // samples the gain is (30 - i) / 10: still 1 at sample 20, 0.9 at 21 and 0.1 at 29, so the
    // last sample is not quite zero.
    const auto cut = hitcuts::fadedCut (audio, 100, 30, rate); // a third of 30 (10) is under 20 ms (20)
    ASSERT_EQ (cut.getNumChannels(), 2);
    ASSERT_EQ (cut.getNumSamples(), 30);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_FLOAT_EQ (cut.getSample (c, 19), 1.0f);
        EXPECT_FLOAT_EQ (cut.getSample (c, 20), 1.0f);
        EXPECT_FLOAT_EQ (cut.getSample (c, 21), 0.9f);
        EXPECT_FLOAT_EQ (cut.getSample (c, 29), 0.1f);
    }
    // A third of 600 is 200, so here the 20 ms limit wins and the fade covers the last 20 samples.
    // Sample 580 still has gain 20 / 20, which makes 581 the first one below full level.
    EXPECT_EQ (hitcuts::fadedCut (audio, 0, 600, rate).getSample (0, 579), 1.0f); // 20 ms of fade
    EXPECT_LT (hitcuts::fadedCut (audio, 0, 600, rate).getSample (0, 581), 1.0f);
}

TEST (HitCuts, HitsBecomeNotesNearTheGridOnIt)
{
    struct Case
    {
        double seconds;
        double beat;
    } cases[] = {
        { 2.0, 4.0 },                  // 120 bpm: two beats a second
        { (4.25 + 0.05) / 2.0, 4.25 }, // 0.05 beat off a sixteenth: snapped
        { (4.25 + 0.1) / 2.0, 4.35 },  // 0.1 off: stays
        { 4.21 / 2.0, 4.25 },
        { 4.125 / 2.0, 4.125 }, // half way between two sixteenths: on neither
    };
    const double rate = 48000.0;
    for (auto& c : cases)
    {
        // Rounding matters: one sample is about 0.00004 beat here, so a position truncated to the
        // sample before would miss the 1e-6 tolerance wherever the note is not snapped.
        const Hit hit{ (int) std::lround (c.seconds * rate), 0.25f, 38 };
        const auto n = hitcuts::hitNote (hit, rate, 120.0, 1.0f);
        EXPECT_NEAR (n.start, c.beat, 1e-6) << c.seconds;
        EXPECT_EQ (n.pitch, 38);
        EXPECT_DOUBLE_EQ (n.length, 0.25);
        EXPECT_FLOAT_EQ (n.velocity, 0.5f); // sqrt of a quarter of the strongest
    }
    // The square root of 0.01 is 0.1, which is raised to the lowest velocity, 0.2.
    EXPECT_FLOAT_EQ (hitcuts::hitNote ({ 0, 0.01f, 36 }, rate, 120.0, 1.0f).velocity, 0.2f);
}

TEST (HitCuts, ARealBreakIsCutFromSilenceAndKeepsItsHats)
{
    // a jungle break: busy kicks and snares with hats riding on their tails
    const auto library = sv::test::testLibrary();
    SV_NEED_TEST_LIBRARY (library, "lmms/beats/jungle01.wav");
    const double rate = 48000.0;
    const auto loop = sv::song::loadAudio (library.getChildFile ("lmms/beats/jungle01.wav").getFullPathName(), rate, 1.0, 60.0);
    const auto hits = sv::song::slice::findHits (loop, rate);
    ASSERT_GE (hits.size(), 8u);

    int hats = 0, kicks = 0;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        // The conditional binds looser than ||, so either hat note adds one.
        hats += hits[i].note == sv::drum::closedHat || hits[i].note == sv::drum::openHat ? 1 : 0;
        kicks += hits[i].note == sv::drum::kick ? 1 : 0;

        const int length = hitcuts::cutLength (hits, i, loop.getNumSamples(), (int) (0.6 * rate));
        const auto cut = hitcuts::fadedCut (loop, hits[i].pos, length, rate);
        // The ramp check below reads samples up to 47, so a shorter cut has to stop the test here.
        ASSERT_GT (cut.getNumSamples(), 48);
        float top = 0.0f;
        for (int c = 0; c < 2; ++c)
            top = std::max (top, cut.getMagnitude (c, 0, cut.getNumSamples()));
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (cut.getSample (c, 0), 0.0f) << "hit " << i;
            // 48 samples are 1 ms at this rate. The level may rise no faster than a straight line
            // from zero to the cut's own peak; the small extra term absorbs float rounding.
            for (int j = 1; j < 48; ++j)
                ASSERT_LE (std::abs (cut.getSample (c, j)), top * (float) j / 47.0f + 1e-6f) << "hit " << i << " sample " << j;
        }
        // the fade sits before the onset: the cut's loudest sample is the loop's own
        float source = 0.0f;
        for (int c = 0; c < 2; ++c)
            source = std::max (source, loop.getMagnitude (c, hits[i].pos, length));
        // If the fade-in ate into the attack, the cut's peak would fall well below the peak of the
        // same stretch in the loop.
        EXPECT_GE (top, 0.9f * source) << "hit " << i;
    }
    EXPECT_GE (hats, 4) << "of " << hits.size() << " hits";
    EXPECT_GE (kicks, 2);
}
