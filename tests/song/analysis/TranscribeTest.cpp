/*
 * Feeds synthetic audio, and in one test a hand-written list of frame pitches, to the melody and
 * chord transcribers and checks the notes they return. The helpers at the top set the tempo to 120
 * beats per minute, where one second is two beats and a sixteenth is 0.25 beat or 0.125 s, so the
 * expected starts and lengths follow directly from the durations in seconds. Starts and lengths
 * come back in beats on a sixteenth grid, and since quarters are exact in binary, many checks
 * compare doubles for equality. The melody tests expect one line of notes; the chord tests allow
 * overlapping notes up to a limit set in the options.
 */
#include "song/analysis/Melody.h"
#include "song/analysis/PolyNotes.h"
#include "support/PitchFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

using namespace sv::song::transcribe;
using sv::song::Note;

namespace
{
constexpr double rate = 44100.0;

Options at120 (int key = 9, int scale = 1)
{
    Options o;
    o.bpm = 120.0;
    o.key = key;
    o.scale = scale;
    return o;
}

std::vector<Note> melody (const std::vector<float>& x, const Options& o = at120())
{
    return melodyOf (x.data(), (int) x.size(), rate, o);
}

std::vector<Note> poly (const std::vector<float>& x, const Options& o)
{
    return notesOf (x.data(), (int) x.size(), rate, o);
}

std::vector<float> withGap (double gapSeconds)
{
    // A phase-continuous tone with its level cut for the gap.
    auto x = fixtures::steady (69.0, 2.0, rate, 4);
    const auto from = (size_t) (1.0 * rate), to = (size_t) ((1.0 + gapSeconds) * rate);
    std::fill (x.begin() + (long) from, x.begin() + (long) to, 0.0f);
    return x;
}

/** A chord of harmonic tones. */
std::vector<float> chord (std::initializer_list<double> notes, double seconds, float level = 0.2f)
{
    // The loop below indexes the tone by the length of the mix, so both must round the duration to
    // the same number of samples.
    std::vector<float> mix ((size_t) std::lround (seconds * rate), 0.0f);
    for (double n : notes)
    {
        const auto t = fixtures::steady (n, seconds, rate, 6, level);
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] += t[i];
    }
    return mix;
}
} // namespace

TEST (Melody, NothingFromSilenceShortInputOrBadTempo)
{
    const auto tone = fixtures::steady (69.0, 1.0, rate);
    EXPECT_TRUE (melody (fixtures::silence (2.0, rate)).empty());
    // One sample short of 4096, with a valid rate and tempo, so the length alone has to cause the
    // empty result.
    EXPECT_TRUE (melodyOf (tone.data(), 4095, rate, at120()).empty());
    EXPECT_TRUE (melodyOf (tone.data(), (int) tone.size(), 0.0, at120()).empty());
    EXPECT_TRUE (melodyOf (tone.data(), (int) tone.size(), 500.0, at120()).empty());
    auto still = at120();
    still.bpm = 0.0;
    EXPECT_TRUE (melody (tone, still).empty());
    // The count claims 10000 samples behind a null pointer, so the pointer has to be rejected
    // before anything is read.
    EXPECT_TRUE (melodyOf (nullptr, 10000, rate, at120()).empty());
}

TEST (Melody, ABarHeldAt120IsOneFourBeatNote)
{
    // Two seconds are four beats, and a swing of 0.3 semitone stays nearer to 69 than to its
    // neighbours, so the vibrato must not break the note up.
    const auto notes = melody (fixtures::vibrato (69.0, 0.3, 5.0, 2.0, rate));
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].start, 0.0);
    EXPECT_EQ (notes[0].length, 4.0);
    EXPECT_EQ (notes[0].pitch, 69);
    EXPECT_FLOAT_EQ (notes[0].velocity, 1.0f);
    EXPECT_FALSE (notes[0].slide);
    EXPECT_EQ (notes[0].slice, -1);
}

TEST (Melody, RunsBridgeShortGapsAndDropBlips)
{
    // 8 ms frames (44.1 kHz, hop 353): gaps of up to 3 unvoiced frames (30 ms) stay inside a
    // run; runs of under 8 frames (70 ms) are blips.
    const double t = 353.0 / rate;
    // Spells out one pitch per frame from pairs of note and frame count; a note of 0 stands for
    // unvoiced frames.
    auto frames = [] (std::initializer_list<std::pair<double, int>> parts)
    {
        std::vector<double> v;
        for (auto [note, count] : parts)
            v.insert (v.end(), (size_t) count, note);
        return v;
    };
    struct Case
    {
        const char* what;
        std::vector<double> targets;
        std::vector<std::array<int, 3>> runs; // first, end, note
    };
    // Run ends are exclusive. With 20 + 3 + 20 frames the bridged run is 0 to 43, while a gap of 4
    // gives 0 to 20 and 24 to 44. A blip that touches a note adds its 5 frames to that note,
    // giving 0 to 25, and the run keeps pitch 69 although the blip was 71.
    const Case cases[] = {
        { "a 3-frame gap stays inside", frames ({ { 69, 20 }, { 0, 3 }, { 69, 20 } }), { { 0, 43, 69 } } },
        { "a 4-frame gap splits", frames ({ { 69, 20 }, { 0, 4 }, { 69, 20 } }), { { 0, 20, 69 }, { 24, 44, 69 } } },
        { "a 7-frame blip alone is dropped", frames ({ { 0, 30 }, { 69, 7 }, { 0, 30 } }), {} },
        { "8 frames are a note", frames ({ { 0, 30 }, { 69, 8 }, { 0, 30 } }), { { 30, 38, 69 } } },
        { "a blip right after a note lengthens it", frames ({ { 69, 20 }, { 71, 5 }, { 0, 9 } }), { { 0, 25, 69 } } },
        { "a blip after a gap is dropped", frames ({ { 69, 20 }, { 0, 4 }, { 71, 5 } }), { { 0, 20, 69 } } },
        { "another note ends the run", frames ({ { 69, 10 }, { 71, 10 } }), { { 0, 10, 69 }, { 10, 20, 71 } } },
    };
    for (const auto& c : cases)
    {
        const auto runs = runsOf (c.targets, t);
        // Stops the test on a wrong count, because the loop below indexes the expected runs by the
        // position in the actual ones.
        ASSERT_EQ (runs.size(), c.runs.size()) << c.what;
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ ((std::array<int, 3>{ runs[i].first, runs[i].end, runs[i].note }), c.runs[i]) << c.what;
    }
}

TEST (Melody, SilenceBetweenNotesSplitsThemAndBlipsAreDropped)
{
    auto x = fixtures::steady (69.0, 2.0, rate, 4);
    std::fill (x.begin() + 44100, x.begin() + 44100 + 6615, 0.0f); // 150 ms of silence from 1 s
    const auto split = melody (x);
    ASSERT_EQ (split.size(), 2u);
    EXPECT_EQ (split[0].start, 0.0);
    // The tone returns at 1.15 s, which is beat 2.3, and the nearest sixteenth is 2.25.
    EXPECT_EQ (split[1].start, 2.25);
    EXPECT_LE (split[0].start + split[0].length, split[1].start);

    auto blip = fixtures::silence (0.5, rate);
    // 20 ms is only about two and a half 8 ms frames, well under the shortest run that counts as a
    // note.
    fixtures::append (blip, fixtures::steady (69.0, 0.02, rate, 4));
    fixtures::append (blip, fixtures::silence (0.5, rate));
    EXPECT_TRUE (melody (blip).empty());
}

TEST (Melody, NotesFollowTheLine)
{
    auto line = fixtures::steady (69.0, 1.0, rate, 4);                     // A, beats 0-2
    fixtures::append (line, fixtures::steady (72.0, 0.5, rate, 4));        // C, beats 2-3
    fixtures::append (line, fixtures::steady (64.2, 0.5, rate, 4, 0.25f)); // a sharp-ish E, quieter
    const auto notes = melody (line);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].pitch, 69);
    EXPECT_EQ (notes[1].pitch, 72);
    // 64.2 rounds to 64, so the detuning does not show in the written pitch.
    EXPECT_EQ (notes[2].pitch, 64);
    EXPECT_EQ (notes[1].start, 2.0);
    EXPECT_EQ (notes[2].start, 3.0);
    EXPECT_EQ (notes[0].start + notes[0].length, 2.0);
    EXPECT_LT (notes[2].velocity, notes[1].velocity);
    // A quieter note gets a lower velocity, but not below 0.35.
    EXPECT_GE (notes[2].velocity, 0.35f);

    // Pitches are clamped into the range.
    auto o = at120();
    o.highest = 65;
    // The A at 69 and the C at 72 are both above 65. Finding 65 at index 1 shows that the second
    // note was lowered and kept apart from the first; had the two been merged, index 1 would hold
    // the E at 64.
    EXPECT_EQ (melody (line, o)[1].pitch, 65);
}

TEST (Melody, AnOctaveLeapKeepsItsOctave)
{
    // Legato from A3 up to A4 and back: no unvoiced frame between the notes.
    const auto x = fixtures::tone (
        1.5, rate, [] (double t) { return t >= 0.5 && t < 1.0 ? 69.0 : 57.0; }, 4);
    const auto notes = melody (x);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].pitch, 57);
    EXPECT_EQ (notes[1].pitch, 69);
    EXPECT_EQ (notes[2].pitch, 57);
    // The leap comes at 0.5 s, which is beat 1.
    EXPECT_EQ (notes[1].start, 1.0);
}

TEST (Melody, ANewAttackOnTheSameNoteSplitsIt)
{
    // Two plucks of A: each decays to a fifth of its level before the next starts.
    std::vector<float> x;
    // The pitch is the same throughout, so only the jump in level can mark the second note. Each
    // pluck lasts 0.75 s, which puts the second attack at beat 1.5.
    for (int pluck = 0; pluck < 2; ++pluck)
    {
        auto p = fixtures::steady (69.0, 0.75, rate, 4);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] *= (float) std::exp (-2.2 * (double) i / rate);
        fixtures::append (x, p);
    }
    const auto notes = melody (x);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].start, 0.0);
    EXPECT_EQ (notes[1].start, 1.5);
    EXPECT_EQ (notes[0].pitch, 69);
    EXPECT_EQ (notes[1].pitch, 69);
}

TEST (PolyNotes, NothingFromSilenceShortInputOrBadArguments)
{
    const auto c = chord ({ 60, 64, 67 }, 1.0);
    auto o = at120 (0, 0);
    EXPECT_TRUE (poly (fixtures::silence (2.0, rate), o).empty());
    EXPECT_TRUE (notesOf (c.data(), 7168, rate, o).empty()); // no analysis frame yet
    EXPECT_TRUE (notesOf (c.data(), (int) c.size(), -1.0, o).empty());
    auto inverted = o;
    // No pitch can lie between a lowest of 80 and a highest of 60, so the result must be empty
    // even though the audio holds a clear chord.
    inverted.lowest = 80;
    inverted.highest = 60;
    EXPECT_TRUE (poly (c, inverted).empty());
    auto still = o;
    still.bpm = -5.0;
    EXPECT_TRUE (poly (c, still).empty());
}

TEST (PolyNotes, OnlyWholeWindowsAreRead)
{
    // 4096 to 8191 samples hold no whole window: no notes; 8192 hold one, read from beat 0.
    const auto c = chord ({ 60, 64, 67 }, 0.25);
    // A quarter of a second is 11025 samples, so the calls below stay inside the buffer while
    // passing smaller counts.
    ASSERT_GE (c.size(), 8192u);
    for (int n : { 4096, 7169, 8191 })
        EXPECT_TRUE (notesOf (c.data(), n, rate, at120 (0, 0)).empty()) << n;
    const auto notes = notesOf (c.data(), 8192, rate, at120 (0, 0));
    ASSERT_FALSE (notes.empty());
    // A set, because the check asks only that the three pitches are present; extra notes are
    // allowed as long as they start at beat 0.
    std::set<int> pitches;
    for (const auto& n : notes)
    {
        EXPECT_EQ (n.start, 0.0);
        pitches.insert (n.pitch);
    }
    EXPECT_TRUE (pitches.count (60) && pitches.count (64) && pitches.count (67));
}

TEST (PolyNotes, AChordReadsAsItsNotes)
{
    // C major triad for one bar, then a quiet bar below 4 percent: the notes end there.
    auto x = chord ({ 60, 64, 67 }, 2.0);
    // 0.002 is 1 percent of the first bar's level of 0.2, so the same chord goes on sounding but
    // must not be written.
    const auto quiet = chord ({ 60, 64, 67 }, 2.0, 0.002f);
    fixtures::append (x, quiet);
    Options o = at120 (0, 0);
    o.lowest = 28;
    o.highest = 96;
    const auto notes = poly (x, o);

    std::set<int> long_;
    for (const auto& n : notes)
    {
        // The loud bar ends at 2 s, which is beat 4, so no note may reach past it.
        EXPECT_LE (n.start + n.length, 4.0) << n.pitch;
        EXPECT_GE (n.length, 0.25);
        // Only notes that cover nearly the whole bar count as chord notes here; a short stray
        // pitch does not fail the test.
        if (n.start == 0.0 && n.length >= 3.5)
            long_.insert (n.pitch);
    }
    for (int want : { 60, 64, 67 })
        EXPECT_TRUE (long_.count (want)) << want;
    // The octaves and twelfths above the chord's notes are overtones, not notes.
    for (int overtone : { 72, 76, 79 })
        EXPECT_FALSE (long_.count (overtone)) << overtone;
    EXPECT_TRUE (std::is_sorted (notes.begin(), notes.end(),
                                 [] (const Note& a, const Note& b) { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; }));

    // One note at a time: never two in a sixteenth.
    o.maxNotes = 1;
    const auto single = poly (x, o);
    // Without this an empty result would pass, since the loop below would have nothing to compare.
    ASSERT_FALSE (single.empty());
    for (size_t i = 1; i < single.size(); ++i)
        EXPECT_GE (single[i].start, single[i - 1].start + single[i - 1].length);
}

TEST (PolyNotes, ANewAttackStartsANewNote)
{
    // A bass note struck twice, each decaying fast, then a held note on another pitch.
    std::vector<float> x;
    // Each hit lasts 1 s and fades to exp(-2.5), about 8 percent, so the second attack stands out
    // clearly at beat 2.
    for (int hit = 0; hit < 2; ++hit)
    {
        auto p = fixtures::steady (45.0, 1.0, rate, 6);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] *= (float) std::exp (-2.5 * (double) i / rate);
        fixtures::append (x, p);
    }
    Options o = at120 (9, 1);
    o.lowest = 24;
    o.highest = 64;
    o.maxNotes = 1;
    const auto notes = poly (x, o);
    std::vector<double> starts;
    for (const auto& n : notes)
        if (n.pitch == 45)
            starts.push_back (n.start);
    ASSERT_GE (starts.size(), 2u);
    EXPECT_EQ (starts.front(), 0.0);
    // An analysis window is 8192 samples or 0.186 s long, so one that starts before the second hit
    // can already contain it. The new note may therefore land one sixteenth early, at 1.75.
    EXPECT_TRUE (std::find (starts.begin(), starts.end(), 2.0) != starts.end() ||
                 std::find (starts.begin(), starts.end(), 1.75) != starts.end());
}
