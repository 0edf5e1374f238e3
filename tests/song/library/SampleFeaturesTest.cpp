/*
 * Measured features of samples are tested from their stored record up to the judgements built on
 * them. LoopJudge measures a loop when first asked about it and puts the result into the
 * SampleFeatures cache under the file's path. Key shift, chords and likeness to a reference
 * profile are then answered from that entry, and the user's ratings are blended into the likeness.
 * The cache turns each entry into a flat array of numbers and writes its file only after a change.
 */
#include "support/AudioFixtures.h"

#include "song/library/LoopJudge.h"
#include "song/library/LoopTune.h"
#include "song/library/SampleFeatures.h"
#include "song/library/Taste.h"

#include <gtest/gtest.h>

using namespace sv::song;

// A record has 46 fixed numbers, followed by 12 chroma values for each bar. Number 45 tells how
// many bars follow, with -1 when the chroma was never read.
TEST (SampleFeatures, RecordsKeepTheirLayoutAndShortRecordsAreNeverReadPastTheirEnd)
{
    sv::song::Heard unread;
    EXPECT_EQ (sv::song::SampleFeatures::toJson (unread).size(), 46);
    EXPECT_EQ ((int) sv::song::SampleFeatures::toJson (unread)[45], -1);
    EXPECT_EQ ((int) sv::song::SampleFeatures::toJson (unread)[0], -1);
    EXPECT_EQ ((double) sv::song::SampleFeatures::toJson (unread)[39], 8000.0);

    sv::song::Heard full;
    full.key = 7;
    full.minor = true;
    full.clear = true;
    full.reading.major[3] = 0.25f;
    full.reading.minor[11] = 0.75f;
    full.reading.best = 0.8f;
    full.feel.valid = full.feel.tone.valid = true;
    full.feel.tone.bands[9] = -3.0f;
    full.feel.sustain = 0.25f;
    full.tone = full.feel.tone;
    full.chromaRead = true;
    // Only the last pitch class of the last bar is set. It lands at 46 + 3 x 12 + 11 = 93, the
    // final number of the record, so a layout that is one short would lose it.
    full.chroma.assign (4, Chroma{});
    full.chroma[3][11] = 0.5f;
    auto json = sv::song::SampleFeatures::toJson (full);
    ASSERT_EQ (json.size(), 46 + 48);
    sv::song::Heard back;
    ASSERT_TRUE (sv::song::SampleFeatures::fromJson (json, back));
    EXPECT_EQ (back.key, 7);
    EXPECT_TRUE (back.minor && back.clear);
    // These comparisons are exact because a float widened to double and narrowed again keeps its
    // value.
    EXPECT_EQ (back.reading.major, full.reading.major);
    EXPECT_EQ (back.reading.minor, full.reading.minor);
    EXPECT_EQ (back.reading.best, full.reading.best);
    EXPECT_EQ (back.feel, full.feel);
    EXPECT_EQ (back.tone, full.tone);
    EXPECT_EQ (back.chroma, full.chroma);

    // 38 numbers are too few; 39 read the bands only; a chroma count beyond the record reads what is there.
    auto cut = [&] (int n)
    {
        juce::Array<juce::var> a;
        for (int i = 0; i < n; ++i)
            a.add (json[i]);
        return juce::var (a);
    };
    EXPECT_FALSE (sv::song::SampleFeatures::fromJson (cut (38), back));
    ASSERT_TRUE (sv::song::SampleFeatures::fromJson (cut (39), back));
    // back still holds the full record with a valid feel, so fromJson has to clear what a short
    // record does not supply.
    EXPECT_FALSE (back.feel.valid);
    EXPECT_EQ (back.feel.tone.bands[9], -3.0f);
    ASSERT_TRUE (sv::song::SampleFeatures::fromJson (cut (46 + 30), back)); // says 4 bars, holds 2.5
    EXPECT_TRUE (back.chromaRead);
    // The 30 chroma numbers make two whole bars of 12, and the 6 left over are dropped rather than
    // padded into a third bar.
    EXPECT_EQ (back.chroma.size(), 2u);
    EXPECT_TRUE (back.feel.valid);
}

TEST (SampleFeatures, SavesOnlyWhenChangedAndLoadsBack)
{
    sv::test::TempFolder temp;
    const auto file = sv::song::SampleFeatures::fileIn (temp.dir);
    sv::song::SampleFeatures cache;
    // Having nothing to write counts as success, so a caller can save at any time without asking
    // isChanged first.
    EXPECT_TRUE (cache.save (file));
    EXPECT_FALSE (file.exists()); // nothing changed, nothing written
    sv::song::Heard h;
    h.key = 2;
    cache.put ("/a/b.wav", h);
    EXPECT_TRUE (cache.save (file));
    EXPECT_FALSE (cache.isChanged());
    auto loaded = sv::song::SampleFeatures::load (file);
    ASSERT_NE (loaded.find ("/a/b.wav"), nullptr);
    EXPECT_EQ (loaded.find ("/a/b.wav")->key, 2);
    EXPECT_FALSE (loaded.isChanged());

    // A file of the older key scan (no readings mark, or another version) is measured again.
    const auto current = file.loadFileAsString();
    // The mark comes first in the file. Checking the exact start also makes sure that both
    // replacements below really alter the text.
    ASSERT_TRUE (current.startsWith ("{\"readings\": [2], \"/a/b.wav\": ["));
    for (const auto& older : { current.replace ("\"readings\": [2], ", ""), current.replace ("[2]", "[1]") })
    {
        file.replaceWithText (older);
        EXPECT_EQ (sv::song::SampleFeatures::load (file).size(), 0u);
    }

    file.replaceWithText ("[1, 2");
    EXPECT_EQ (sv::song::SampleFeatures::load (file).size(), 0u);
}

TEST (LoopJudge, UnreadableFilesAreJudgedNeutrallyAndOnlyOnce)
{
    sv::test::TempFolder temp;
    const auto junk = temp.file ("junk loop 90bpm.wav");
    junk.replaceWithText ("not audio");
    Library library;
    sv::song::SampleFeatures features;
    sv::song::Taste taste;
    sv::song::LoopJudge judge (features, library, taste);
    const auto path = junk.getFullPathName();
    // A file that cannot be decoded gives "no answer" values instead of an error: unknown shift, 0
    // bars, no chords and a likeness in the middle of the range.
    EXPECT_EQ (judge.tuneFor (path, 0, false), unknownTune);
    EXPECT_EQ (sv::song::LoopJudge::loopBars (path, 90), 0);
    EXPECT_TRUE (judge.chordsOf (path).empty());
    EXPECT_FLOAT_EQ (judge.soundsLike (path, Profile(), Wish{}), 0.5f);
    // The failed attempt gets an entry too, in the cache the test handed to the judge. That entry
    // is what lets later questions skip the file.
    ASSERT_NE (features.find (path), nullptr);
    EXPECT_TRUE (features.isChanged());

    // A disliked sample without features scores (0.5 x 1 + 0 x 8) / 9.
    taste.rate (path, { path }, -1, {}, {});
    // The judge was built, and had already answered 0.5, before this rating was made. The likeness
    // therefore has to be worked out from the current taste on each call.
    EXPECT_NEAR (judge.soundsLike (path, Profile(), Wish{}), 0.5f / 9.0f, 1e-6);
}

TEST (LoopJudge, ATonalLoopIsMeasuredOnceAndFitsItsBars)
{
    sv::test::TempFolder temp;
    // Two bars at 120 bpm of an A minor triad.
    const double rate = 44100;
    // 120 bpm is half a second a beat, so 4 seconds hold 8 beats or two bars of four. The three
    // sines are A, C and E and together peak at no more than 0.6, below clipping.
    const int n = (int) (rate * 4.0);
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const float v =
            0.2f * (float) (std::sin (2 * M_PI * 220.0 * t) + std::sin (2 * M_PI * 261.63 * t) + std::sin (2 * M_PI * 329.63 * t));
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    const auto file = temp.file ("keys 120bpm.wav");
    ASSERT_TRUE (sv::test::writeTestWav (file, b, rate));
    Library library;
    LibraryEntry e;
    e.path = file.getFullPathName();
    e.kind = SampleKind::loop;
    e.loopKind = LoopKind::keys;
    e.bpm = 120;
    library.entries.push_back (e);
    sv::song::SampleFeatures features;
    sv::song::Taste taste;
    sv::song::LoopJudge judge (features, library, taste);

    EXPECT_EQ (sv::song::LoopJudge::loopBars (e.path, 120), 2);
    EXPECT_EQ (judge.tuneFor (e.path, 0, false), 0); // A minor in C major: no move
    const auto* heard = features.find (e.path);
    ASSERT_NE (heard, nullptr);
    EXPECT_EQ (heard->key, 9);
    EXPECT_TRUE (heard->feel.valid);
    // Two bars give two chords, one for each bar.
    EXPECT_EQ (judge.chordsOf (e.path).size(), 2u);
    const float score = judge.soundsLike (e.path, Profile(), Wish{});
    EXPECT_GE (score, 0.0f);
    EXPECT_LE (score, 1.0f);

    // Judged again from the cache: the file may go.
    file.deleteFile();
    EXPECT_EQ (judge.tuneFor (e.path, 0, false), 0);
    EXPECT_EQ (judge.chordsOf (e.path).size(), 2u);
}

TEST (LoopJudge, ALoopIsComparedWithTheReferenceStemThatPlaysItsRole)
{
    sv::test::TempFolder temp;
    const double rate = 44100;
    const int n = (int) (rate * 4.0); // two bars at 120 bpm
    auto b = sv::test::sine (110.0, rate, n, 2, 0.3f);
    // Partials far apart in pitch give the loop an uneven band shape, which its mirror image below
    // can be told from.
    for (const double hz : { 329.63, 1318.5 })
    {
        const auto partial = sv::test::sine (hz, rate, n, 2, 0.15f);
        for (int ch = 0; ch < 2; ++ch)
            b.addFrom (ch, 0, partial, ch, 0, n);
    }
    const auto file = temp.file ("loop 120bpm.wav");
    ASSERT_TRUE (sv::test::writeTestWav (file, b, rate));
    // The cache outlives the cases, and they all use one path, so the loop is measured once. The
    // library and the judge are made anew each time because the loop's kind changes.
    sv::song::SampleFeatures features;
    sv::song::Taste taste;

    // Several kinds share a stem: drums and percussion both use the percussive one, keys and fx
    // both use other.
    const struct
    {
        LoopKind kind;
        size_t stem;
    } cases[] = {
        { LoopKind::drums, layer::percussive }, { LoopKind::percussion, layer::percussive },
        { LoopKind::bass, layer::bass },        { LoopKind::vocal, layer::vocal },
        { LoopKind::keys, layer::other },       { LoopKind::fx, layer::other },
    };
    for (const auto& c : cases)
    {
        Library library;
        LibraryEntry e;
        e.path = file.getFullPathName();
        e.kind = SampleKind::loop;
        e.loopKind = c.kind;
        e.bpm = 120;
        library.entries.push_back (e);
        sv::song::LoopJudge judge (features, library, taste);
        const auto& bands = judge.features (e.path).feel.tone.bands;
        ASSERT_TRUE (judge.features (e.path).feel.valid);

        // The loop's own band shape in one stem and its mirror image in the others, and the other way round.
        Profile alike, unlike;
        for (auto* p : { &alike, &unlike })
        {
            p->valid = true;
            p->hasLevels = true;
        }
        for (size_t l = 0; l < (size_t) numLayers; ++l)
            for (size_t i = 0; i < bands.size(); ++i)
            {
                // For bass, alike has the loop's shape in the bass stem and the negated shape
                // elsewhere, while unlike has the reverse. Comparing with a wrong stem would put
                // unlike ahead and fail the test.
                alike.layerBands[l][i] = l == c.stem ? bands[i] : -bands[i];
                unlike.layerBands[l][i] = l == c.stem ? -bands[i] : bands[i];
            }
        // The margin of 0.2 asks for a clear difference on the 0 to 1 scale, not one that rounding
        // could produce.
        EXPECT_GT (judge.soundsLike (e.path, alike, Wish{}), judge.soundsLike (e.path, unlike, Wish{}) + 0.2f) << loopKindName (c.kind);
    }
}
