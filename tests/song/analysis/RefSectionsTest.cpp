/*
 * Checks the steps that turn chroma and loudness into named song sections. readBars averages hops
 * into one BarRecord per bar, chooseChord reads a root and a major or minor quality from a chroma,
 * and findSections groups the bars and labels the groups. Most section tests skip readBars: the
 * bars helper builds the records directly, so a song can be written as a list of chords, lengths
 * and loudness values.
 */
#include "song/analysis/RefSections.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sv::song;

namespace
{
// Gives the listed pitch classes equal weight at length 1, so a triad has 1 / sqrt (3), about
// 0.577, in each of its three places. An empty list would divide 0 by 0, so callers use Chroma{}
// for silence.
Chroma unit (std::initializer_list<int> pitchClasses)
{
    Chroma c{};
    for (int pc : pitchClasses)
        c[(size_t) pc] = 1.0f;
    float norm = 0.0f;
    for (float v : c)
        norm += v * v;
    for (auto& v : c)
        v /= std::sqrt (norm);
    return c;
}

// Bars with a chord's chroma at a loudness, with the chord read from the chroma.
std::vector<BarRecord> bars (int count, std::initializer_list<int> chord, float rms, std::vector<BarRecord> before = {})
{
    for (int i = 0; i < count; ++i)
    {
        BarRecord b;
        b.chroma = unit (chord);
        b.rms = rms;
        chooseChord (b.chroma, b.chordRoot, b.chordMinor);
        before.push_back (b);
    }
    return before;
}

struct ChordCase
{
    std::initializer_list<int> pitchClasses;
    int root;
    bool minor;
};

TEST (RefSections, ChordPerBar)
{
    // Chord tones wrap at 12: a major chord on 11 has its third at 15 - 12 = 3 and its fifth at 18
    // - 12 = 6. A root of -1 means no chord, for an empty chroma as well as for one with all
    // twelve notes equally strong.
    const ChordCase cases[] = {
        { { 0, 4, 7 }, 0, false },   { { 9, 0, 4 }, 9, true },
        { { 7, 11, 2 }, 7, false },  { { 2, 5, 9 }, 2, true },
        { { 11, 3, 6 }, 11, false }, { { 0, 7 }, 0, false }, // a bare fifth reads major (major is tried first)
        { {}, -1, false },           { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, -1, false },
    };
    for (const auto& c : cases)
    {
        const auto chroma = c.pitchClasses.size() > 0 ? unit (c.pitchClasses) : Chroma{};
        // Both start at values that the no-chord cases do not expect, so chooseChord has to write
        // them even when it finds nothing.
        int root = 99;
        bool minor = true;
        chooseChord (chroma, root, minor);
        EXPECT_EQ (root, c.root) << c.pitchClasses.size() << " notes from " << (c.pitchClasses.size() ? *c.pitchClasses.begin() : -1);
        EXPECT_EQ (minor, c.minor);
    }
}

TEST (RefSections, ReadBarsAveragesHopsOnTheGrid)
{
    // 10 hops per bar from hop 5; a silent bar in the middle.
    const int hops = 45;
    std::vector<float> rms ((size_t) hops, 0.5f);
    std::vector<Chroma> chroma ((size_t) hops, unit ({ 9, 0, 4 }));
    // Bar 1 starts at hop 5 + 10 = 15 and ends before 25, so this silences exactly that bar and
    // leaves its neighbours alone.
    for (int h = 15; h < 25; ++h)
    {
        rms[(size_t) h] = 0.0f;
        chroma[(size_t) h] = Chroma{};
    }
    const auto records = readBars ({ rms.data(), chroma.data(), hops }, 5.0, 10.0, 4);
    ASSERT_EQ (records.size(), 4u);
    EXPECT_FLOAT_EQ (records[0].rms, 0.5f);
    EXPECT_EQ (records[0].chordRoot, 9);
    EXPECT_TRUE (records[0].chordMinor);
    EXPECT_NEAR (records[0].chroma[9], 1.0f / std::sqrt (3.0f), 1e-5f);
    EXPECT_EQ (records[1].rms, 0.0f);
    EXPECT_EQ (records[1].chordRoot, -1);
    // A silent bar has to keep a chroma of plain zeros; scaling it to length 1 would fill it with
    // NaN.
    EXPECT_EQ (records[1].chroma, Chroma{});
    // The last bar has only 5 of its 10 hops before the end.
    EXPECT_FLOAT_EQ (records[3].rms, 0.5f);
}

TEST (RefSections, ExactRepeatsBecomeFourChoruses)
{
    const auto sections = findSections (bars (64, { 0, 4, 7 }, 0.5f));
    ASSERT_EQ (sections.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (sections[i].name, "chorus");
        EXPECT_EQ (sections[i].startBar, (int) i * 16);
        EXPECT_EQ (sections[i].bars, 16);
        // Energy is relative, not the rms itself: bars at 0.5 throughout give 1.0.
        EXPECT_FLOAT_EQ (sections[i].energy, 1.0f);
        EXPECT_EQ (sections[i].chordRoots, std::vector<int> (16, 0));
        EXPECT_EQ (sections[i].chordMinor, std::vector<bool> (16, false));
        // findSections leaves the layer fields at their defaults, a level of -100 and present set.
        EXPECT_EQ (sections[i].levels[0], -100.0f);
        EXPECT_TRUE (sections[i].present[2]);
    }
}

TEST (RefSections, EightBarsSplitOnlyAtTheMiddle)
{
    auto same = findSections (bars (8, { 0, 4, 7 }, 0.5f));
    ASSERT_EQ (same.size(), 1u);
    EXPECT_EQ (same[0].bars, 8);

    // The inner call supplies the first four bars, on root 0, and the outer one the last four, on
    // root 5.
    auto changed = findSections (bars (4, { 5, 9, 0 }, 0.5f, bars (4, { 0, 4, 7 }, 0.5f)));
    ASSERT_EQ (changed.size(), 2u);
    EXPECT_EQ (changed[0].startBar, 0);
    EXPECT_EQ (changed[1].startBar, 4);
    EXPECT_EQ (changed[1].chordRoots, std::vector<int> (4, 5));
}

TEST (RefSections, SongShapeIsLabelled)
{
    // intro 4 (quiet) | verse 8 | chorus 8 | verse 8 | chorus 8 | bridge 8 | chorus 8 | outro 8 (quiet)
    std::vector<BarRecord> song;
    // The chords tell the parts apart: verse and chorus each return with their own chord, the
    // chorus being the louder, while the bridge chord occurs once. The quiet ends become intro and
    // outro.
    song = bars (4, { 9, 0, 4 }, 0.2f, song);
    song = bars (8, { 2, 5, 9 }, 0.6f, song);
    song = bars (8, { 0, 4, 7 }, 1.0f, song);
    song = bars (8, { 2, 5, 9 }, 0.6f, song);
    song = bars (8, { 0, 4, 7 }, 1.0f, song);
    song = bars (8, { 4, 8, 11 }, 0.7f, song);
    song = bars (8, { 0, 4, 7 }, 1.0f, song);
    song = bars (8, { 5, 9, 0 }, 0.2f, song);
    const auto sections = findSections (song);
    std::vector<std::string> names;
    std::vector<int> starts;
    for (const auto& s : sections)
    {
        names.push_back (s.name.toStdString());
        starts.push_back (s.startBar);
        // Each section carries one chord per bar, so the list must stay as long as the section.
        EXPECT_EQ ((int) s.chordRoots.size(), s.bars);
    }
    EXPECT_EQ (names, (std::vector<std::string>{ "intro", "verse", "chorus", "verse", "chorus", "bridge", "chorus", "outro" }));
    EXPECT_EQ (starts, (std::vector<int>{ 0, 4, 12, 20, 28, 36, 44, 52 }));
}

TEST (RefSections, ShortSectionJoinsTheOutro)
{
    // chorus 16 | verse 16 | chorus 16 | 4 bars of something else | quiet 8-bar end
    std::vector<BarRecord> song;
    song = bars (16, { 0, 4, 7 }, 1.0f, song);
    song = bars (16, { 2, 5, 9 }, 0.8f, song);
    song = bars (16, { 0, 4, 7 }, 1.0f, song);
    song = bars (4, { 7, 11, 2 }, 0.6f, song);
    song = bars (8, { 9, 0, 4 }, 0.2f, song);
    const auto sections = findSections (song);
    ASSERT_GE (sections.size(), 2u);
    const auto& last = sections.back();
    EXPECT_EQ (last.name, "outro");
    // The three 16-bar parts end at bar 48. The 4 odd bars and the 8 quiet ones then form one
    // outro of 12 bars.
    EXPECT_EQ (last.startBar, 48);
    EXPECT_EQ (last.bars, 12);
    // Joining takes the plain mean of the two energies, 0.4. Weighting by bars would give (4 x 0.6
    // + 8 x 0.2) / 12, about 0.33.
    EXPECT_NEAR (last.energy, (0.6f + 0.2f) / 2.0f, 1e-5f);
    EXPECT_EQ (last.chordRoots, (std::vector<int>{ 7, 7, 7, 7, 9, 9, 9, 9, 9, 9, 9, 9 }));
    EXPECT_EQ (sections[sections.size() - 2].name, "chorus");

    // A 4-bar chorus before the outro stays.
    std::vector<BarRecord> other;
    other = bars (16, { 2, 5, 9 }, 0.7f, other);
    other = bars (4, { 0, 4, 7 }, 1.0f, other);
    other = bars (16, { 2, 5, 9 }, 0.7f, other);
    // As short as the part that was joined above, but it repeats the earlier loud 4 bars, so it
    // keeps its own chorus label and the outro stays at 8 bars.
    other = bars (4, { 0, 4, 7 }, 1.0f, other);
    other = bars (8, { 9, 0, 4 }, 0.1f, other);
    const auto kept = findSections (other);
    ASSERT_GE (kept.size(), 2u);
    EXPECT_EQ (kept.back().name, "outro");
    EXPECT_EQ (kept.back().bars, 8);
    EXPECT_EQ (kept[kept.size() - 2].name, "chorus");
}

TEST (RefSections, NothingForNoBars)
{
    EXPECT_TRUE (findSections ({}).empty());
    // With no hops and no bars the null pointers must not be read.
    EXPECT_TRUE (readBars ({ nullptr, nullptr, 0 }, 0.0, 10.0, 0).empty());
}
} // namespace
