// The 808 line's pure pieces: kicks, heard bass slots, pitches, slides and pickups.

#include "song/edits/Add808.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
// Adds the kicks in the order given, unsorted, so a test can check that kickBeats does the sorting
// itself. Each is a quarter beat long at pitch 36.
Part drumsWithKicks (std::vector<double> at)
{
    Part p;
    p.kind = PartKind::drums;
    for (auto a : at)
        p.notes.push_back ({ a, 0.25, 36, 0.9f });
    p.notes.push_back ({ 1.0, 0.25, 38, 0.9f }); // a snare is no kick
    return p;
}

// The roots and basses are pitch classes with C as 0, and start and length are in beats. The valid
// flag must be set, since a default Chord is skipped as having no harmony. The seventh stays at
// its default, so a test that needs one sets it afterwards.
chords::Chord chord (int root, int bass, double start, double length, bool minor = false)
{
    chords::Chord c;
    c.valid = true;
    c.root = root;
    c.bass = bass;
    c.minor = minor;
    c.start = start;
    c.length = length;
    return c;
}

// Builds a fresh generator for each call, so equal arguments repeat the same draws. The defaults
// are C major with no chords and no heard bass, which leaves the key as the only source of pitch.
std::vector<Note> line (const std::vector<double>& kicks, const std::vector<chords::Chord>& progression = {},
                        const std::vector<int>& slots = {}, int key = 0, bool minor = false, std::uint64_t seed = 1)
{
    Rng random (seed);
    return line808 (kicks, progression, slots, key, minor, random);
}
} // namespace

TEST (Add808, KicksComeFromTheDrumsOrTheLivelySections)
{
    Song song;
    song.sections = { { "intro", 0, 1, 0.25f }, { "verse", 1, 2, 0.5f } };
    // The verse covers bars 1 and 2, so its bars start at beats 4 and 8, and each gets a kick on
    // its first beat and another 2.5 beats later.
    EXPECT_EQ (kickBeats (song), (std::vector<double>{ 4.0, 6.5, 8.0, 10.5 })); // no drums: the verse only

    // The kicks are out of order and two are near doubles: 0.02 and 2.049 lie within 0.05 beat of
    // the kick before them and are dropped, while 2.1 is far enough from 2.0 to stay.
    song.parts.push_back (drumsWithKicks ({ 4.0, 0.0, 0.02, 2.0, 2.049, 2.1 }));
    song.parts.push_back (Part{}); // a kick-pitched note outside the drums doesn't count
    song.parts.back().notes.push_back ({ 3.0, 1.0, 36, 1.0f });
    // With drums in the song, the verse's own pattern is no longer used: 6.5, 8.0 and 10.5 are
    // gone.
    EXPECT_EQ (kickBeats (song), (std::vector<double>{ 0.0, 2.0, 2.1, 4.0 }));
}

TEST (Add808, NoteLengthsFollowTheNextKick)
{
    const auto notes = line ({ 0.0, 4.0, 4.1, 5.0 });
    ASSERT_GE (notes.size(), 4u);
    EXPECT_DOUBLE_EQ (notes[0].length, 2.0);  // 4 beats to the next kick: at most 2
    EXPECT_DOUBLE_EQ (notes[1].length, 0.25); // 0.1 beat: at least a quarter
    // The last kick has no next one to measure against, so its note gets the longest length.
    EXPECT_DOUBLE_EQ (notes.back().length, 2.0);
    for (auto& n : notes)
    {
        EXPECT_FLOAT_EQ (n.velocity, 0.9f);
        EXPECT_EQ (n.slice, -1);
    }
}

// A heard pitch class is used only if it belongs to the key or to the chord at the kick; otherwise
// the chord's bass decides, and without a chord the key does. The result lies between 28 and 39:
// pitch class 4 gives 24 + 4 = 28, while 3 would fall below that and goes up to 36 + 3 = 39.
TEST (Add808, PitchesComeFromTheChordOrAFittingHeardBass)
{
    struct Case
    {
        const char* what;
        std::vector<chords::Chord> chords;
        // Heard pitch classes per eighth, -1 where nothing was heard. The kick at beat 0 looks at
        // slot 0 and then at slot 1, so two entries are enough.
        std::vector<int> slots;
        int key;
        int pitch;
    } cases[] = {
        { "no chord: the key", {}, {}, 3, 39 },
        { "E is low: an octave up", {}, {}, 4, 28 },
        { "chord root 7 above the key: its bass", { chord (7, 7, 0.0, 8.0) }, {}, 0, 31 },
        { "A/C# in C: its bass", { chord (9, 1, 0.0, 8.0) }, {}, 0, 37 },
        { "A/C#, heard C# (a chord tone)", { chord (9, 1, 0.0, 8.0) }, { 1, 1 }, 0, 37 },
        { "A/C#, heard F#: neither in C nor in A", { chord (9, 1, 0.0, 8.0) }, { 6, 6 }, 0, 37 },
        { "A/C#, heard D (in C)", { chord (9, 1, 0.0, 8.0) }, { 2, 2 }, 0, 38 },
        { "heard only in the eighth after the kick", { chord (9, 1, 0.0, 8.0) }, { -1, 5 }, 0, 29 },
        { "a chord without harmony is skipped", { chords::Chord{} }, {}, 2, 38 },
        { "a minor seventh chord's seventh",
          { []
            {
                // C isn't in D major, so only the seventh lets the heard 0 through: root 2 + 10
                // semitones = 12, which wraps to pitch class 0.
                auto c = chord (2, 2, 0.0, 8.0, true);
                c.seventh = true;
                c.seventhSemis = 10;
                return c;
            }() },
          { 0, 0 },
          2,
          36 },
    };
    for (auto& c : cases)
    {
        const auto notes = line ({ 0.0 }, c.chords, c.slots, c.key);
        // Stops before notes[0] is read from an empty line.
        ASSERT_FALSE (notes.empty()) << c.what;
        EXPECT_EQ (notes[0].pitch, c.pitch) << c.what;
    }
    // D minor's C: in the key of D minor.
    EXPECT_EQ (line ({ 0.0 }, {}, { 0, 0 }, 2, true)[0].pitch, 36);
    // C# is neither in D minor nor a tone of its chord.
    EXPECT_EQ (line ({ 0.0 }, { chord (2, 2, 0.0, 8.0, true) }, { 1, 1 }, 2, true)[0].pitch, 38);
}

TEST (Add808, SlidesAndPickupsAreDrawnWhereTheyCanBe)
{
    // A pickup can only come before a phrase of 16 beats; a kick exactly half a beat before it gets none.
    for (std::uint64_t seed = 1; seed < 40; ++seed)
    {
        // The pickup would start at 15.5, where a kick already plays, so the line keeps its three
        // notes whatever the seed.
        const auto exact = line ({ 0.0, 15.5, 16.0 }, {}, {}, 0, false, seed);
        EXPECT_EQ (exact.size(), 3u);
        const auto notes = line ({ 0.0, 12.0, 16.0 }, {}, {}, 0, false, seed);
        // The pickup is a matter of chance, so a seed that draws none leaves three notes and has
        // nothing to check here.
        if (notes.size() == 4)
        {
            // The note before is stretched to meet the pickup: from beat 12 it lasts 3.5 beats,
            // past the usual limit of 2. Without that there would be a gap and nothing to slide
            // from.
            EXPECT_DOUBLE_EQ (notes[1].start + notes[1].length, 15.5);
            EXPECT_DOUBLE_EQ (notes[2].start, 15.5);
            // It ends at 15.95, just short of the kick at 16.
            EXPECT_DOUBLE_EQ (notes[2].length, 0.45);
            EXPECT_EQ (notes[2].pitch, notes[1].pitch + 12);
            EXPECT_FLOAT_EQ (notes[2].velocity, 0.85f);
            EXPECT_TRUE (notes[2].slide);
        }
        // One pitch throughout: nothing to slide into.
        for (auto& n : exact)
            EXPECT_FALSE (n.slide);
    }

    // Changing pitches that touch slide on some draws and not others; the same seed repeats.
    const std::vector<chords::Chord> changes{ chord (0, 0, 0.0, 1.0), chord (7, 7, 1.0, 1.0), chord (5, 5, 2.0, 1.0),
                                              chord (9, 9, 3.0, 1.0) };
    // The four chords give 36, 31, 29 and 33, so each neighbouring pair differs, and kicks one
    // beat apart give notes that touch. That makes 39 seeds x 3 notes = 117 draws, about 70 of
    // them slides at 0.6.
    int slid = 0, kept = 0;
    for (std::uint64_t seed = 1; seed < 40; ++seed)
    {
        const auto notes = line ({ 0.0, 1.0, 2.0, 3.0 }, changes, {}, 0, false, seed);
        // The first note has no earlier pitch to slide from.
        EXPECT_FALSE (notes[0].slide);
        for (size_t i = 1; i < 4; ++i)
            (notes[i].slide ? slid : kept)++;
        EXPECT_EQ (notes, line ({ 0.0, 1.0, 2.0, 3.0 }, changes, {}, 0, false, seed));
    }
    EXPECT_GT (slid, kept); // a chance of 0.6
    EXPECT_GT (kept, 0);
}

TEST (Add808, NineHeardSlotsFollowTheBass)
{
    // Fills slots 0, 2, 4 and so on to 14, eight in all, which is one too few. Slot 1 then makes
    // nine, and its different pitch class shows that slots are counted whatever they hold.
    std::vector<int> slots (20, -1);
    for (int i = 0; i < 8; ++i)
        slots[(size_t) i * 2] = 4;
    EXPECT_FALSE (followsBass (slots));
    slots[1] = 7;
    EXPECT_TRUE (followsBass (slots));
    EXPECT_EQ (remix808 (true, 3), "plays your bass loop's notes, on your kick, with 3 slides. swap: another 808");
    EXPECT_EQ (remix808 (false, 0), "follows your chords and kick, with 0 slides. swap: another 808");
}

TEST (Add808, BassSlotsHearTheBassAtAnyRate)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        // Two bars at 120 bpm: an A (55 Hz) for the first bar, then silence.
        const int bar = (int) (rate * 2.0);
        auto audio = sv::test::sine (55.0, rate, 2 * bar, 2, 0.5f);
        audio.clear (0, bar, bar);
        audio.clear (1, bar, bar);
        const auto slots = bassSlots (audio, rate, 120.0, 16);
        ASSERT_EQ (slots.size(), 16u);
        // Slots 7 and 8 meet where the tone stops and are left unchecked, so the test doesn't
        // depend on how the edge is heard. A is pitch class 9.
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ (slots[(size_t) j], 9) << rate << " slot " << j;
        for (int j = 9; j < 16; ++j)
            EXPECT_EQ (slots[(size_t) j], -1) << rate << " slot " << j;
    }
    juce::AudioBuffer<float> quiet (2, 96000);
    quiet.clear();
    EXPECT_EQ (bassSlots (quiet, 48000.0, 120.0, 8), std::vector<int> (8, -1));
    EXPECT_EQ (bassSlots (quiet, 48000.0, 120.0, 0), std::vector<int>());
}

TEST (Add808, SentencesNameOnlyWhatTheSongHas)
{
    struct Case
    {
        // bassLoop only chooses between "bass loop" and "bass" when bassMode is on; the chord
        // sentences ignore it. ownKicks true means the kicks are the song's, false that the line
        // made up its pattern.
        bool bassMode, bassLoop, ownKicks;
        const char *remix, *message;
    };
    const Case cases[] = {
        { true, true, true, "plays your bass loop's notes, on your kick, with 2 slides. swap: another 808",
          "808 added: it plays your bass loop's notes on your kick (try muting the bass loop)" },
        { true, false, false, "plays your bass's notes, on a kick pattern of its own, with 2 slides. swap: another 808",
          "808 added: it plays your bass's notes on a kick pattern of its own (try muting the bass)" },
        { true, false, true, "plays your bass's notes, on your kick, with 2 slides. swap: another 808",
          "808 added: it plays your bass's notes on your kick (try muting the bass)" },
        { false, true, true, "follows your chords and kick, with 2 slides. swap: another 808",
          "808 added: it follows your chords and kick" },
        { false, true, false, "follows your chords, on a kick pattern of its own, with 2 slides. swap: another 808",
          "808 added: it follows your chords on a kick pattern of its own" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (remix808 (c.bassMode, 2, c.bassLoop, c.ownKicks), c.remix);
        EXPECT_EQ (message808 (c.bassMode, c.bassLoop, c.ownKicks), c.message);
    }
}
