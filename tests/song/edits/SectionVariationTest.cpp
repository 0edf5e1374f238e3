/*
 * Runs varySection on small songs and checks the changed copy it returns together with its
 * verdict: whether the request was valid, which parts were marked as changed and the phrase that
 * describes the change. The builders below make a nine-bar song and parts whose notes lie just
 * inside and just outside the section under test. Notes are placed in beats, four to a bar, while
 * loop bars, filters, gaps and chops are keyed by song bar, so the drop is bar 4 in one and beats
 * 16 to 20 in the other. A section's end is exclusive in both.
 */
#include "song/edits/SectionVariation.h"

#include <gtest/gtest.h>

#include <algorithm>

using sv::song::Note;
using sv::song::Part;
using sv::song::PartKind;
using sv::song::Song;
using sv::song::VaryKind;
using sv::song::varySection;

namespace
{
// Sections: intro bars 0-3, a one-bar "drop" at bar 4, a four-bar chorus at bars 5-8; 9 bars in all.
constexpr int dropSection = 1, chorusSection = 2;

// Later expectations depend on these energies: the chorus at 0.9 meets the ceiling of 1 when
// raised by 0.15, and the intro at 0.4 meets the floor of 0.15 when a breakdown takes 0.3 away.
Song makeSong()
{
    Song s;
    s.title = "Tide";
    s.sections = { { "intro", 0, 4, 0.4f }, { "drop", 4, 1, 0.5f }, { "chorus 1", 5, 4, 0.9f } };
    return s;
}

Part part (const std::string& name, PartKind kind, std::vector<Note> notes = {})
{
    Part p;
    p.name = name;
    p.kind = kind;
    p.notes = std::move (notes);
    return p;
}

// barSrc holds one entry for each song bar: the loop's own bar heard there, or -1 for silence.
// With loopBars 2, the list { 0, 1, 0 } plays the loop once and then its first bar again.
Part loop (const std::string& name, std::vector<int> barSrc, int loopBars = 2)
{
    auto p = part (name, PartKind::libraryLoop);
    p.barSrc = std::move (barSrc);
    p.loopBars = loopBars;
    return p;
}

// A quarter of a beat long. The last field is the chop slice, and -1 means the note plays none.
Note hit (double start, int pitch, float velocity = 0.5f)
{
    return { start, 0.25, pitch, velocity, false, -1 };
}

// Keeps the order in which the part stores its notes, so comparing with an ascending list also
// checks that order.
std::vector<double> startsOf (const Part& p, int pitch)
{
    std::vector<double> starts;
    for (auto& n : p.notes)
        if (n.pitch == pitch)
            starts.push_back (n.start);
    return starts;
}

// The size check makes an unexpected extra bar fail too. A failed ASSERT returns from this helper
// only, not from the test that called it, and the contains check keeps at() from throwing on a
// missing bar.
void expectFilters (const Part& p, std::map<int, float> expected)
{
    ASSERT_EQ (p.barFilter.size(), expected.size());
    for (auto& [bar, value] : expected)
    {
        ASSERT_TRUE (p.barFilter.contains (bar)) << "bar " << bar;
        EXPECT_NEAR (p.barFilter.at (bar), value, 1e-6) << "bar " << bar;
    }
}

// The pointer leads into the part's own notes, so the part must outlive it and keep its notes
// unchanged. It is null when no note matches, so a test that dereferences it at once relies on the
// note being there.
const Note* noteAt (const Part& p, double start, int pitch)
{
    for (auto& n : p.notes)
        if (n.pitch == pitch && std::abs (n.start - start) < 1e-9)
            return &n;
    return nullptr;
}
} // namespace

TEST (SectionVariation, BuildOnOneBarFiltersLoopsGapsTheBarAndRollsTheSnare)
{
    auto song = makeSong();
    // The kit's hits at 19.0 and 19.5 and the lead's at 19.25 lie in the beat to be emptied. The
    // kick at 20.0 is the first moment after the section and must stay. The pad has nothing in
    // that beat, so it comes back equal and unmarked.
    song.parts = { loop ("Keys loop", { 0, 1, 0, 1, 0, 1, 0, 1, 0 }),
                   part ("Drums", PartKind::drums, { hit (16.0, 36), hit (19.0, 42), hit (19.5, 36), hit (20.0, 36) }),
                   part ("Lead", PartKind::lead, { hit (16.0, 60), hit (19.25, 62) }), part ("Pad", PartKind::pad, { hit (16.0, 60) }) };
    const auto v = varySection (song, dropSection, VaryKind::build);
    ASSERT_TRUE (v.valid);
    EXPECT_EQ (v.marked, (std::vector<bool>{ true, true, true, false }));
    EXPECT_EQ (v.word, "builds into what comes next");

    const auto& keys = v.song.parts[0];
    // The filter rises from 0.35 in the section's first bar to fully open in the bar after it, so
    // the entry for bar 5 lies outside the section.
    expectFilters (keys, { { 4, 0.35f }, { 5, 1.0f } });
    EXPECT_EQ (keys.gap, (std::set<int>{ 4 }));

    // The section's last beat [19, 20) is emptied; the roll starts on its first beat.
    const auto& kit = v.song.parts[1];
    // The roll spans three beats, 16 to 19. Hits are half a beat apart up to the midpoint at 17.5
    // and a quarter of a beat apart from there.
    EXPECT_EQ (startsOf (kit, 38), (std::vector<double>{ 16.0, 16.5, 17.0, 17.5, 17.75, 18.0, 18.25, 18.5, 18.75 }));
    EXPECT_EQ (startsOf (kit, 36), (std::vector<double>{ 16.0, 20.0 }));
    EXPECT_TRUE (startsOf (kit, 42).empty());
    EXPECT_TRUE (std::is_sorted (kit.notes.begin(), kit.notes.end(), [] (auto& a, auto& b) { return a.start < b.start; }));
    EXPECT_NEAR (noteAt (kit, 16.0, 38)->velocity, 0.45f, 1e-6);
    // Velocity grows from 0.45 by 0.5 times the share of the roll already played: 2.75 of 3 beats
    // gives about 0.908.
    EXPECT_NEAR (noteAt (kit, 18.75, 38)->velocity, 2.75 / 3.0 * 0.5 + 0.45, 1e-6);
    EXPECT_EQ (noteAt (kit, 16.0, 38)->length, 0.2);

    EXPECT_EQ (startsOf (v.song.parts[2], 62), std::vector<double>{});
    EXPECT_EQ (v.song.parts[3], song.parts[3]);
    EXPECT_EQ (v.song.sections, song.sections); // a build leaves the energy
}

TEST (SectionVariation, BuildOnFourBarsRollsOverTheLastTwoLessTheFinalBeat)
{
    auto song = makeSong();
    // The kit starts without notes, so each note found in it afterwards belongs to the roll, and
    // the loop below can require rising velocities throughout.
    song.parts = { part ("Drums", PartKind::drums), loop ("Chords loop", std::vector<int> (9, 0)) };
    const auto v = varySection (song, chorusSection, VaryKind::build);

    // Bars 5-8 are beats [20, 36): the roll runs from beat 28 to 35, eighths to 31.5, then sixteenths.
    const auto snares = startsOf (v.song.parts[0], 38);
    // Seven hits half a beat apart from 28 to 31, then fourteen a quarter of a beat apart from
    // 31.5 to 34.75.
    ASSERT_EQ (snares.size(), 7u + 14u);
    EXPECT_EQ (snares.front(), 28.0);
    EXPECT_EQ (snares[7], 31.5);
    EXPECT_EQ (snares[8], 31.75);
    EXPECT_EQ (snares.back(), 34.75);
    float last = 0.0f;
    for (auto& n : v.song.parts[0].notes)
    {
        EXPECT_GT (n.velocity, last);
        last = n.velocity;
    }
    EXPECT_NEAR (v.song.parts[0].notes.front().velocity, 0.45f, 1e-6);
    // The last hit is 6.75 beats into a roll of 7, so its velocity is 0.45 + 0.5 * 6.75 / 7, about
    // 0.932. The full 0.95 belongs to beat 35, where the roll has already ended.
    EXPECT_LT (last, 0.95f);
    EXPECT_GT (last, 0.9f);

    // With two bars to climb, the rise of 0.65 is split in halves: 0.35, 0.675, 1.0. Bar 9 gets
    // its entry although the song's last bar is 8.
    expectFilters (v.song.parts[1], { { 7, 0.35f }, { 8, 0.675f }, { 9, 1.0f } });
    EXPECT_EQ (v.song.parts[1].gap, (std::set<int>{ 8 }));
}

TEST (SectionVariation, HitHarderOnAKit)
{
    struct Case
    {
        const char* what;
        std::vector<Note> kit;
        size_t added;
        float crash, onBeatHat, offBeatHat;
    };
    // A hat on each half beat of the chorus, with pitch 46 instead of 42 at beat 22 to test a slot
    // that is already taken by the other hat.
    std::vector<Note> full{ hit (20.0, 49, 0.8f), hit (20.0, 36, 0.95f) };
    for (double b = 20.0; b < 36.0; b += 0.5)
        full.push_back (hit (b, b == 22.0 ? 46 : 42, 0.6f));
    // Hits already there are raised by a tenth: 0.8 becomes 0.88 and 0.6 becomes 0.66. The 33
    // added notes are 32 half-beat slots in 16 beats plus one crash. Their velocities equal 0.9,
    // 0.75 and 0.55 with the same raise, so hats on the beat are louder than those between.
    const Case cases[] = {
        { "crash and eighth hats already there: only louder", full, 0, 0.88f, 0.66f, 0.66f },
        { "no hats: a hat on every half beat and a crash", { hit (20.0, 36, 0.95f), hit (24.0, 38, 0.7f) }, 33, 0.99f, 0.825f, 0.605f },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto song = makeSong();
        song.parts = { part ("Drums", PartKind::drums, c.kit) };
        song.parts[0].notes.push_back (hit (36.0, 42, 0.5f)); // after the section: untouched
        const auto v = varySection (song, chorusSection, VaryKind::hitHarder);
        const auto& kit = v.song.parts[0];
        EXPECT_TRUE (v.marked[0]);
        // The extra 1 is the note at beat 36, pushed after the case's kit was copied in.
        EXPECT_EQ (kit.notes.size(), c.kit.size() + 1 + c.added);
        EXPECT_NEAR (noteAt (kit, 20.0, 49)->velocity, c.crash, 1e-6);
        EXPECT_NEAR (noteAt (kit, 21.0, 42)->velocity, c.onBeatHat, 1e-6);
        EXPECT_NEAR (noteAt (kit, 35.5, 42)->velocity, c.offBeatHat, 1e-6);
        EXPECT_NEAR (noteAt (kit, 20.0, 36)->velocity, 1.0f, 1e-6); // 0.95 x 1.1, at most 1
        EXPECT_NEAR (noteAt (kit, 36.0, 42)->velocity, 0.5f, 1e-6);
        EXPECT_EQ (noteAt (kit, 22.0, 42) == nullptr, c.added == 0); // an open hat holds its slot
    }
}

TEST (SectionVariation, HitHarderFillsSilentLoopBarsAndRaisesOtherParts)
{
    auto song = makeSong();
    auto keys = loop ("Keys", { 0, 1, 0, 1, 0, -1, -1, 1, -1 }, 2);
    keys.barFilter = { { 5, 0.5f }, { 9, 0.4f } };
    keys.chop = { 6, 9 };
    song.parts = { keys, part ("Bass", PartKind::bass, { hit (20.0, 40, 0.5f), hit (36.0, 40, 0.5f) }),
                   part ("Pad", PartKind::pad, { hit (0.0, 60, 0.5f) }) };
    const auto v = varySection (song, chorusSection, VaryKind::hitHarder);

    // A silent bar takes the loop bar it would have if the loop started with the section: bars 5,
    // 6 and 8 are 0, 1 and 3 bars in, which modulo 2 gives 0, 1 and 1. Bar 7 already played and
    // keeps its 1.
    EXPECT_EQ (v.song.parts[0].barSrc, (std::vector<int>{ 0, 1, 0, 1, 0, 0, 1, 1, 1 }));
    // Filter and chop entries are removed inside the section only; those at bar 9, just past its
    // end, survive.
    EXPECT_EQ (v.song.parts[0].barFilter, (std::map<int, float>{ { 9, 0.4f } }));
    EXPECT_EQ (v.song.parts[0].chop, (std::set<int>{ 9 }));
    // Parts other than drums are raised by 0.12 of their velocity, so 0.5 becomes 0.56. The same
    // pitch at beat 36 is outside and keeps 0.5.
    EXPECT_NEAR (v.song.parts[1].notes[0].velocity, 0.56f, 1e-6);
    EXPECT_NEAR (v.song.parts[1].notes[1].velocity, 0.5f, 1e-6);
    EXPECT_EQ (v.marked, (std::vector<bool>{ true, true, false }));
    EXPECT_NEAR (v.song.sections[chorusSection].energy, 1.0f, 1e-6); // 0.9 + 0.15, at most 1
}

TEST (SectionVariation, BreakdownSilencesDrumsAndBassAndSoftensTheRest)
{
    auto song = makeSong();
    auto bass = loop ("Bass 808", std::vector<int> (9, 1));
    // The kind says lead, so only the name can make this part count as a bass. It carries both a
    // bar list and notes, and both must fall silent within the section.
    bass.kind = PartKind::lead;
    bass.notes = { hit (20.0, 36), hit (30.0, 36), hit (36.0, 36) };
    auto perc = loop ("Perc loop", std::vector<int> (9, 0));
    auto idle = loop ("Shaker", { 0, 0, 0, 0, 0, -1, -1, -1, -1 });
    idle.name = "808 perc"; // a drum by name with nothing in the section: unchanged
    song.parts = { bass,
                   perc,
                   idle,
                   loop ("Keys", std::vector<int> (9, 0)),
                   part ("Lead", PartKind::lead, { hit (21.0, 60, 0.8f) }),
                   part ("Transition FX", PartKind::lead, { hit (20.0, 60, 0.8f) }) };
    const auto v = varySection (song, chorusSection, VaryKind::breakdown);

    EXPECT_EQ (v.song.parts[0].barSrc, (std::vector<int>{ 1, 1, 1, 1, 1, -1, -1, -1, -1 }));
    EXPECT_EQ (startsOf (v.song.parts[0], 36), (std::vector<double>{ 36.0 }));
    EXPECT_EQ (v.song.parts[1].barSrc, (std::vector<int>{ 0, 0, 0, 0, 0, -1, -1, -1, -1 }));
    // Four bars to open from 0.22 to 1.0, so each step is 0.78 / 4 = 0.195.
    expectFilters (v.song.parts[3], { { 5, 0.22f }, { 6, 0.415f }, { 7, 0.61f }, { 8, 0.805f }, { 9, 1.0f } });
    EXPECT_NEAR (v.song.parts[4].notes[0].velocity, 0.6f, 1e-6);
    // This part is a lead with a note in the section, as the one before it is, yet it stays as it
    // was: here too the name decides.
    EXPECT_EQ (v.song.parts[5], song.parts[5]);
    EXPECT_EQ (v.marked, (std::vector<bool>{ true, true, false, true, true, false }));
    EXPECT_EQ (v.word, "is a breakdown");
    EXPECT_NEAR (v.song.sections[chorusSection].energy, 0.6f, 1e-6);
    // A breakdown takes 0.3 from the energy, 0.5 to 0.2 here. For the intro 0.4 - 0.3 would be
    // 0.1, so the floor applies.
    EXPECT_NEAR (varySection (v.song, dropSection, VaryKind::breakdown).song.sections[dropSection].energy, 0.2f, 1e-6);
    EXPECT_NEAR (varySection (song, 0, VaryKind::breakdown).song.sections[0].energy, 0.15f, 1e-6); // at least 0.15
}

TEST (SectionVariation, LoopsWithoutBarListGetOneFromTheirStartBars)
{
    auto song = makeSong();
    // Made with part() rather than loop(), so barSrc stays empty and the list has to be derived
    // from loopStartBars.
    auto keys = part ("Keys", PartKind::libraryLoop);
    keys.loopBars = 2;
    keys.loopStartBars = { 0, 4, 8 };
    song.parts = { keys };
    // Each start bar plays the loop from its first bar; bars past the song's end are dropped.
    const auto v = varySection (song, 0, VaryKind::build);
    EXPECT_EQ (v.song.parts[0].barSrc, (std::vector<int>{ 0, 1, -1, -1, 0, 1, -1, -1, 0 }));

    // The earlier call changed only its own copy, so this part still has no bar list and the new
    // start bars take effect.
    song.parts[0].name = "Bass loop";
    song.parts[0].loopStartBars = { 0 };
    // The list alone is no change: a bass silent in the section has nothing to break down.
    const auto quiet = varySection (song, chorusSection, VaryKind::breakdown);
    EXPECT_EQ (quiet.song.parts[0].barSrc, (std::vector<int>{ 0, 1, -1, -1, -1, -1, -1, -1, -1 }));
    EXPECT_FALSE (quiet.marked[0]);
}

TEST (SectionVariation, HitHarderTwiceStaysWithinBounds)
{
    auto song = makeSong();
    song.sections[dropSection].energy = 0.6f;
    song.parts = { part ("Lead", PartKind::lead, { hit (16.0, 60, 0.85f) }), part ("Drums", PartKind::drums, { hit (16.5, 38, 0.9f) }) };
    const auto once = varySection (song, dropSection, VaryKind::hitHarder);
    const auto twice = varySection (once.song, dropSection, VaryKind::hitHarder);
    // Each pass adds 0.15: 0.6, 0.75, 0.9. A third would reach 1.05 and is held at 1.
    EXPECT_NEAR (twice.song.sections[dropSection].energy, 0.9f, 1e-6);
    EXPECT_NEAR (varySection (twice.song, dropSection, VaryKind::hitHarder).song.sections[dropSection].energy, 1.0f, 1e-6);
    // 0.85 * 1.12 is 0.952 after one pass, and the second would give about 1.07 without the limit.
    EXPECT_NEAR (twice.song.parts[0].notes[0].velocity, 1.0f, 1e-6);
    for (auto& n : twice.song.parts[1].notes)
        EXPECT_LE (n.velocity, 1.0f);
    // The second pass adds no crash or hats where the first put them.
    EXPECT_EQ (twice.song.parts[1].notes.size(), once.song.parts[1].notes.size());
}

TEST (SectionVariation, NothingChangesOutsideTheSongOrWithNoTrackToLookAt)
{
    auto song = makeSong();
    song.parts = { part ("Transitions", PartKind::transitions, { hit (20.0, 60) }) };
    // The song has sections 0 to 2, so these are the nearest indices on either side.
    for (int section : { -1, 3 })
        EXPECT_FALSE (varySection (song, section, VaryKind::hitHarder).valid);
    EXPECT_FALSE (varySection (song, 0, (VaryKind) 3).valid);

    const auto v = varySection (song, chorusSection, VaryKind::breakdown);
    // A request can be valid and still change nothing: valid speaks of the section and kind,
    // marked of the parts.
    ASSERT_TRUE (v.valid);
    EXPECT_EQ (v.word, "");
    EXPECT_EQ (v.marked, std::vector<bool>{ false });
    EXPECT_EQ (v.song.parts, song.parts);

    // The same song, section and variation always give the same result.
    song.parts.push_back (part ("Drums", PartKind::drums, { hit (20.0, 36) }));
    EXPECT_EQ (varySection (song, chorusSection, VaryKind::hitHarder).song, varySection (song, chorusSection, VaryKind::hitHarder).song);
}
