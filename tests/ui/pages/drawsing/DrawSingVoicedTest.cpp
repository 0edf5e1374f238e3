// The sung take's record on a fixture take: where the notes are heard, each note's piece as the note
// is moved, re-pitched, stretched and reshaped, and the section rendered from the pieces.

#include "ui/pages/drawsing/SungTake.h"

#include "plugin/PluginTestEnvironment.h"
#include "song/analysis/PitchTrack.h"
#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
namespace take = svtest::sungtake;
using Note = DrawSing::Note;
using Buffer = DrawSing::Voiced::Buffer;

constexpr double rate = 48000.0;
constexpr int frame = 240;

/** One record loaded from the fixture take, shared by the tests (loading tracks its pitch). */
class DrawSingVoicedTest : public ::testing::Test
{
protected:
    static std::shared_ptr<DrawSing::Voiced> loaded()
    {
        static const auto file = []
        {
            auto f = svtest::pluginTestFolder().getChildFile ("voiced").getChildFile ("take.wav");
            f.getParentDirectory().createDirectory();
            EXPECT_TRUE (take::write (f));
            return f;
        }();
        auto record = std::make_shared<DrawSing::Voiced>();
        record->bpm = take::bpm;
        record->heardNotes = take::sent();
        for (const auto& n : take::sent())
            record->sungById[n.id] = n;
        EXPECT_TRUE (record->load (file, 0.0, take::seconds));
        return record;
    }

    void SetUp() override { record = loaded(); }

    const Note& heard (int id) const
    {
        for (const auto& n : record->heardNotes)
            if (n.id == id)
                return n;
        ADD_FAILURE() << "no heard note " << id;
        return record->heardNotes.front();
    }
    int heardStart (int id) const { return (int) (heard (id).start * take::perBeat + 1e-6); }
    int heardEnd (int id) const { return (int) ((heard (id).start + heard (id).length) * take::perBeat + 1e-6); }

    static Note sentNote (int id) { return take::sent()[(size_t) id - 1]; }
    /** Note id as sent, as long as the take sings it: neither stretched nor squeezed. */
    Note heardLength (int id) const
    {
        auto n = sentNote (id);
        n.length = heard (id).length;
        return n;
    }

    static std::vector<double> pitchOf (const juce::AudioBuffer<float>& b)
    {
        const float* x = b.getReadPointer (0);
        return sv::song::tune::track (std::vector<float> (x, x + b.getNumSamples()), rate, frame);
    }
    /** The pitch frames of [from, to) samples with a pitch. */
    static std::vector<double> voiced (const std::vector<double>& pitch, int from, int to)
    {
        std::vector<double> out;
        for (int f = std::max (0, from / frame); f < std::min ((int) pitch.size(), to / frame); ++f)
            if (pitch[(size_t) f] > 0.0)
                out.push_back (pitch[(size_t) f]);
        return out;
    }
    static double median (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
        return v[v.size() / 2];
    }
    static double rms (const juce::AudioBuffer<float>& b, int from, int to)
    {
        return b.getRMSLevel (0, std::max (0, from), std::min (to, b.getNumSamples()) - std::max (0, from));
    }

    std::shared_ptr<DrawSing::Voiced> record;
};

TEST_F (DrawSingVoicedTest, LoadingKeepsTheTakeItsLevelsAndItsPitch)
{
    ASSERT_NE (record->takeAudio, nullptr);
    EXPECT_EQ (record->takeAudio->getNumChannels(), 2);
    EXPECT_EQ (record->takeAudio->getNumSamples(), (int) (take::seconds * rate));
    EXPECT_EQ (record->levelFrames.size(), (size_t) (take::seconds * 200));
    EXPECT_FLOAT_EQ (*std::max_element (record->levelFrames.begin(), record->levelFrames.end()), 1.0f);
    EXPECT_EQ (record->levelFrames[10], 0.0f); // the silence before the first note
    EXPECT_NEAR (median (voiced (record->pitchFrames, heardStart (3), heardEnd (3))), 62.0, 0.2);
}

TEST_F (DrawSingVoicedTest, AlignmentFindsOnsetsEndsAndTheBoundaryBetweenNotesSungWithoutAGap)
{
    const auto late = (int) ((0.5 + take::lateOnset) * rate);
    EXPECT_NEAR (heardStart (1), late, 0.015 * rate);
    EXPECT_NEAR (heardStart (3), 2.0 * rate, 0.015 * rate);
    EXPECT_NEAR (heardStart (4), 3.5 * rate, 0.015 * rate);

    // The boundary falls on the dip and the change, near the middle between the sent notes.
    const double middle = 1.0 * rate;
    EXPECT_EQ (heardEnd (1), heardStart (2));
    EXPECT_LE (std::abs (heardStart (2) - middle), 0.22 * rate);
    EXPECT_NEAR (heardStart (2), middle + take::lateChange * rate, 0.02 * rate);

    // Ends where the voice falls silent and stays so.
    EXPECT_NEAR (heardEnd (2), 1.53 * rate, 0.02 * rate);
    EXPECT_NEAR (heardEnd (3), 2.78 * rate, 0.02 * rate);
    EXPECT_EQ (record->sungById.at (1).start, 1.0); // the notes as sent stay as they were
}

TEST_F (DrawSingVoicedTest, AMovedNoteIsCutAsSungLandsWhereItWasMovedAndComesFromTheCache)
{
    auto moved = heardLength (3);
    moved.start += 2.0;
    const auto piece = record->piece (moved);
    ASSERT_NE (piece, nullptr);
    EXPECT_EQ (record->piece (moved), piece); // the same buffer, not made again
    moved.g = -6.0f;                          // louder or quieter: still the same piece
    EXPECT_EQ (record->piece (moved), piece);
    const int span = heardEnd (3) - heardStart (3);
    EXPECT_NEAR (piece->getNumSamples(), span + 288 + 0.006 * rate, 2.0); // neither stretched nor shifted
    EXPECT_NEAR (median (voiced (pitchOf (*piece), 0, piece->getNumSamples())), 62.0, 0.2);

    moved.g = 0.0f;
    const auto out = record->render ({ moved }, { true }, take::seconds, record->generation.load());
    ASSERT_NE (out, nullptr);
    const int at = (int) (moved.start * take::perBeat);
    EXPECT_GT (rms (*out, at + 2400, at + 24000), 0.05);
    EXPECT_LT (rms (*out, heardStart (3), heardEnd (3)), 1e-4); // nothing left where it was sung
    // What was heard at the note's heard start now plays at its new start.
    float worst = 0.0f;
    for (int i = 480; i < 4800; ++i)
        worst = std::max (worst, std::abs (out->getSample (0, at + i) - record->takeAudio->getSample (0, heardStart (3) + i)));
    EXPECT_LT (worst, 1e-4f);
}

TEST_F (DrawSingVoicedTest, PiecesFollowTheNotesPitchAndLength)
{
    struct Case
    {
        int semitones;
        double lengthTimes, expectedRatio;
    };
    const Case cases[] = { { 2, 1.0, 1.0 }, { -3, 1.0, 1.0 }, { 0, 2.0, 2.0 }, { 0, 8.0, 4.0 }, { 0, 0.1, 0.25 } };
    auto plain = heardLength (3);
    plain.start += 0.5; // moved, so cut with context but neither shifted nor stretched
    const auto unstretched = record->piece (plain);
    ASSERT_NE (unstretched, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.semitones) + " semitones, length x" + juce::String (c.lengthTimes));
        auto n = heardLength (3);
        n.pitch += c.semitones;
        n.length *= c.lengthTimes;
        const auto piece = record->piece (n);
        ASSERT_NE (piece, nullptr);
        EXPECT_NEAR ((double) piece->getNumSamples() / unstretched->getNumSamples(), c.expectedRatio, 0.01 * c.expectedRatio);
        if (c.lengthTimes == 1.0)
            EXPECT_NEAR (median (voiced (pitchOf (*piece), 2400, piece->getNumSamples() - 4800)), 62.0 + c.semitones, 0.3);
    }

    // The drawn length holds: a note moved as it was sent is fitted from the length the take sings.
    auto sentMoved = sentNote (3);
    sentMoved.start += 0.5;
    const auto fitted = record->piece (sentMoved);
    ASSERT_NE (fitted, nullptr);
    ASSERT_GT (std::abs (heard (3).length - sentMoved.length), 0.02);
    EXPECT_NEAR ((double) fitted->getNumSamples() / unstretched->getNumSamples(), sentMoved.length / heard (3).length, 0.01);
}

TEST_F (DrawSingVoicedTest, ShapingTheFourthNotesPitchCurve)
{
    // The fourth note's frames with their deviation from its pitch, in the take and in a piece (the
    // piece starts 288 samples before the heard start and is not stretched).
    const int c0 = heardStart (4);
    const auto deviations = [&] (const std::vector<double>& pitch, int offset, double from, double to)
    {
        std::vector<double> d;
        const int a = c0 + (int) (from * rate), b = c0 + (int) (to * rate);
        for (int t = a; t < b; t += frame)
            if (const int f = (t - offset) / frame; f >= 0 && f < (int) pitch.size() && pitch[(size_t) f] > 0.0)
                d.push_back (pitch[(size_t) f] - 67.0);
        return d;
    };
    const auto spread = [] (const std::vector<double>& d)
    {
        double s = 0.0;
        for (const double v : d)
            s += v * v;
        return d.empty() ? 0.0 : std::sqrt (s / (double) d.size());
    };
    const auto mean = [] (const std::vector<double>& d)
    { return d.empty() ? 0.0 : std::accumulate (d.begin(), d.end(), 0.0) / (double) d.size(); };
    /** The wobble: each deviation less the mean of the 31 frames around it. */
    const auto wobble = [] (const std::vector<double>& d)
    {
        std::vector<double> w;
        for (size_t i = 15; i + 15 < d.size(); ++i)
            w.push_back (d[i] - std::accumulate (d.begin() + (long) i - 15, d.begin() + (long) i + 16, 0.0) / 31.0);
        return w;
    };
    const auto shaped = [&] (auto change)
    {
        auto n = heardLength (4);
        change (n);
        const auto piece = record->piece (n);
        EXPECT_NE (piece, nullptr);
        return piece != nullptr ? pitchOf (*piece) : std::vector<double>();
    };
    const int pieceOffset = c0 - 288;
    const auto& sung = record->pitchFrames;

    const double sungMiddle = spread (deviations (sung, 0, 0.55, 0.9));
    ASSERT_GT (sungMiddle, 0.2); // the vibrato is there to take out
    const auto straight = shaped ([] (Note& n) { n.st = 1.0f; });
    EXPECT_LT (spread (deviations (straight, pieceOffset, 0.15, 0.9)), 0.45 * sungMiddle);
    const auto half = shaped ([] (Note& n) { n.st = 0.5f; });
    EXPECT_NEAR (spread (deviations (half, pieceOffset, 0.55, 0.9)) / sungMiddle, 0.52, 0.17);

    const auto calm = shaped ([] (Note& n) { n.va = -1.0f; });
    const double sungWobble = spread (wobble (deviations (sung, 0, 0.45, 0.95)));
    EXPECT_LT (spread (wobble (deviations (calm, pieceOffset, 0.45, 0.95))), 0.5 * sungWobble);

    const double sungStart = mean (deviations (sung, 0, 0.03, 0.12));
    ASSERT_LT (sungStart, -0.4); // flat as it comes in
    const auto drifting = shaped ([] (Note& n) { n.driftIn = 1.0f; });
    EXPECT_NEAR (mean (deviations (drifting, pieceOffset, 0.03, 0.12)) / sungStart, 2.0, 0.6);
    EXPECT_NEAR (spread (deviations (drifting, pieceOffset, 0.6, 0.9)) / sungMiddle, 1.0, 0.2); // normal from its middle
}

TEST_F (DrawSingVoicedTest, RingOnAndAsSungPiecesKeepWhatTheTakeHolds)
{
    auto ringing = heardLength (3);
    ringing.r = 200.0f;
    const auto rung = record->piece (ringing);
    ASSERT_NE (rung, nullptr);
    EXPECT_NEAR (rung->getNumSamples() - 288 - (heardEnd (3) - heardStart (3)), 0.206 * rate, 2.0);

    // As sung: the take itself between 6 ms before and 6 ms after, with 4 ms fades.
    const auto asSung = record->piece (sentNote (3));
    ASSERT_NE (asSung, nullptr);
    const int from = heardStart (3) - 288;
    EXPECT_EQ (asSung->getNumSamples(), heardEnd (3) + 288 - from);
    EXPECT_EQ (record->segs.at (3).cacheKey.endsWith (":asSung"), true);
    EXPECT_EQ (asSung->getSample (0, 0), 0.0f);
    const int mid = asSung->getNumSamples() / 2;
    EXPECT_EQ (asSung->getSample (1, mid), record->takeAudio->getSample (1, from + mid));
    for (const int i : { 48, 96, 144 })
        EXPECT_NEAR (asSung->getSample (0, i), record->takeAudio->getSample (0, from + i) * i / 192.0f, 1e-6f);
    EXPECT_NEAR (asSung->getSample (0, 192), record->takeAudio->getSample (0, from + 192), 1e-6f);

    // Rendered as sung, every note plays where the take sang it.
    const auto notes = take::sent();
    const auto out = record->render (notes, std::vector<bool> (notes.size(), true), take::seconds, record->generation.load());
    ASSERT_NE (out, nullptr);
    for (const int id : { 3, 4 })
    {
        const int a = heardStart (id) + 2400, b = heardEnd (id) - 2400;
        float worst = 0.0f;
        for (int i = a; i < b; ++i)
            worst = std::max (worst, std::abs (out->getSample (0, i) - record->takeAudio->getSample (0, i)));
        EXPECT_LT (worst, 1e-4f) << "note " << id;
    }
    // Two notes sung without a gap cross over where they meet without a hole or a bump.
    const int join = heardStart (2);
    const auto sungThere = rms (*record->takeAudio, join - 480, join + 480);
    EXPECT_NEAR (rms (*out, join - 480, join + 480) / sungThere, 1.0, 0.03);
}

TEST_F (DrawSingVoicedTest, RenderGainsMarksAndGenerations)
{
    auto moved = heardLength (3);
    moved.start += 2.0;
    const int at = (int) (moved.start * take::perBeat);
    const auto level = [&] (float gain)
    {
        auto n = moved;
        n.g = gain;
        const auto out = record->render ({ n }, { true }, take::seconds, record->generation.load());
        return out != nullptr ? rms (*out, at, at + 30000) : -1.0;
    };
    const double full = level (0.0f);
    ASSERT_GT (full, 0.05);
    EXPECT_NEAR (level (-12.0f) / full, std::pow (10.0, -12.0 / 20.0), 0.01);
    EXPECT_EQ (level (-100.0f), 0.0);

    // A note that is no longer as sung is left to the helper; an unknown one has no piece.
    auto stranger = moved;
    stranger.id = 99;
    EXPECT_EQ (record->piece (stranger), nullptr);
    const auto unmarked = record->render ({ moved, stranger }, { false, true }, take::seconds, record->generation.load());
    ASSERT_NE (unmarked, nullptr);
    EXPECT_EQ (unmarked->getMagnitude (0, unmarked->getNumSamples()), 0.0f);

    // A newer render asked for stops this one.
    EXPECT_EQ (record->render ({ moved }, { true }, take::seconds, record->generation.load() - 1), nullptr);
}

TEST (DrawSingVoiced, ARecordWithoutATakeHasNoPieces)
{
    DrawSing::Voiced empty;
    empty.heardNotes = take::sent();
    EXPECT_EQ (empty.piece (take::sent()[0]), nullptr);
    EXPECT_FALSE (empty.load (juce::File ("/nonexistent/take.wav"), 0.0, 4.0));
    EXPECT_EQ (empty.takeAudio, nullptr);
}
} // namespace
