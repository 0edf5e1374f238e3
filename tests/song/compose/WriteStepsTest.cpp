/*
 * Checks the separate steps that turn a chosen target and a set of loops into a finished song:
 * groove, loop slots, shaping to a reference, track texts, loop places and the song's folder. Each
 * case builds a small Song or a list of choices by hand, runs one step and reads back what it
 * changed. Several steps edit the Song in place, so the order of calls within a case matters. The
 * last case also writes to a temporary folder, which it removes again.
 */
#include "song/compose/WriteSteps.h"
#include "song/compose/LoopLayers.h"

#include <gtest/gtest.h>

using namespace sv::song;

namespace
{
LoopChoice choiceOf (LoopKind kind)
{
    LoopChoice c;
    c.kind = kind;
    return c;
}

// The slots hold pointers into the list of choices, so orders are compared by kind. That list must
// outlive the slots and must not grow after sorting.
std::vector<LoopKind> kindsOf (const std::vector<LoopChoice*>& list)
{
    std::vector<LoopKind> kinds;
    for (auto* c : list)
        kinds.push_back (c->kind);
    return kinds;
}

Song songWithSections (std::vector<Section> sections)
{
    Song s;
    s.sections = std::move (sections);
    return s;
}
} // namespace

TEST (WriteSteps, StyleGrooves)
{
    struct Case
    {
        int style;
        float swing16, swing8, snareLate, humanizeMs;
    };
    // The last two rows are numbers outside the styles: they get a neutral groove without swing
    // and with 4 ms of looseness, which no listed style uses.
    const Case cases[] = { { 0, 0.25f, 0, 0.06f, 6 }, { 1, 0.18f, 0, 0.05f, 5 }, { 2, 0, 0, 0, 2 },  { 3, 0.10f, 0, 0, 2 },
                           { 4, 0.20f, 0.15f, 0, 7 }, { 5, 0, 0, 0, 1 },         { -1, 0, 0, 0, 4 }, { 9, 0, 0, 0, 4 } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        const auto g = write::styleGroove (c.style);
        EXPECT_TRUE (g.valid);
        EXPECT_FLOAT_EQ (g.swing16, c.swing16);
        EXPECT_FLOAT_EQ (g.swing8, c.swing8);
        EXPECT_FLOAT_EQ (g.snareLate, c.snareLate);
        EXPECT_FLOAT_EQ (g.kickLate, 0.0f);
        EXPECT_FLOAT_EQ (g.humanizeMs, c.humanizeMs);
        EXPECT_FLOAT_EQ (g.amount, 1.0f);
        // These accents are checked for each row, so they have to be the same whatever the style.
        EXPECT_FLOAT_EQ (g.accent[4], 1.0f);
        EXPECT_FLOAT_EQ (g.accent[13], 0.65f);
        EXPECT_FLOAT_EQ (g.accent[14], 0.85f);
    }
}

TEST (WriteSteps, ReadySentences)
{
    const juce::String normal = "\"Rain\" is ready. locators: drag the locators button onto any track in ableton";
    // A gap of 0.4 bpm still counts as the same tempo, while a gap of 1 makes the sentence ask for
    // a change.
    EXPECT_EQ (write::readySentence ("Rain", 120.4, 120.0, {}), normal);
    EXPECT_EQ (write::readySentence ("Rain", 121.0, 0.0, {}), normal); // no DAW tempo given
    EXPECT_EQ (write::readySentence ("Rain", 121.0, 120.0, {}),
               "\"Rain\" is at 121 bpm: set your project to 121 (the locators helper does it for you)");
    EXPECT_EQ (write::readySentence ("Rain", 92.5, 120.0, "no bells loops in your library fit this song"),
               "\"Rain\" is at 92.5 bpm: set your project to 92.5 (the locators helper does it for you). no bells loops in "
               "your library fit this song");
    // Tempos are cut to four decimals and carry no trailing zeros: 121.0 is written as 121 and
    // 92.5 stays 92.5.
    EXPECT_EQ (write::tempoText (87.123456789), "87.1235");
}

TEST (WriteSteps, SlotsShuffleAndAskedInstruments)
{
    // Drums appear twice, at index 1 and 11, to show which one is kept. Keys, guitar, synth,
    // strings and lead are the five that share the music list; the other kinds have a slot of
    // their own.
    std::vector<LoopChoice> choices;
    for (auto k : { LoopKind::keys, LoopKind::drums, LoopKind::guitar, LoopKind::synth, LoopKind::bass, LoopKind::strings, LoopKind::pad,
                    LoopKind::lead, LoopKind::vocal, LoopKind::percussion, LoopKind::fx, LoopKind::drums })
        choices.push_back (choiceOf (k));

    const auto slots = write::sortIntoSlots (choices, 1, {});
    EXPECT_EQ (slots.drums, &choices[11]); // the last choice of a kind wins its slot
    EXPECT_EQ (slots.bass, &choices[4]);
    EXPECT_EQ (slots.pad, &choices[6]);
    EXPECT_EQ (slots.vocal, &choices[8]);
    EXPECT_EQ (slots.percussion, &choices[9]);
    EXPECT_EQ (slots.fx, &choices[10]);
    ASSERT_EQ (slots.music.size(), 5u);
    EXPECT_EQ (slots.music[0]->kind, LoopKind::keys); // the main loop never moves

    // The shuffle is the seeded one: state pickSeed x 13 + 5, one draw per swap from the back.
    std::vector<LoopKind> expected{ LoopKind::keys, LoopKind::guitar, LoopKind::synth, LoopKind::strings, LoopKind::lead };
    // The state starts at 18, so the first draw is 6925480. Times 4 and shifted down by 32 bits it
    // gives 0, so lead, at the back, swaps with guitar at index 1. The added 1 keeps index 0 out
    // of each swap, and stopping at n = 3 leaves out a last swap of index 1 with itself.
    std::uint64_t x = 1 * 13 + 5;
    for (size_t n = expected.size(); n >= 3; --n)
    {
        x = x * 25214903917ull + 11ull;
        const auto r = (x >> 16) & 0xffffffffull;
        std::swap (expected[n - 1], expected[1 + (size_t) ((r * (n - 1)) >> 32)]);
    }
    EXPECT_EQ (kindsOf (slots.music), expected);
    EXPECT_NE (kindsOf (write::sortIntoSlots (choices, 2, {}).music), kindsOf (write::sortIntoSlots (choices, 5, {}).music));
    EXPECT_EQ (kindsOf (write::sortIntoSlots (choices, 4, {}).music), kindsOf (write::sortIntoSlots (choices, 4, {}).music));

    // Asked instruments come forward in the order asked; one the library lacks is named.
    const auto asked = write::sortIntoSlots (
        choices, 3, { (int) LoopKind::lead, (int) LoopKind::bells, (int) LoopKind::keys, (int) LoopKind::brass, (int) LoopKind::guitar });
    // Five were asked for and three exist. The missing ones are skipped without leaving a gap, and
    // asking for lead first moves even the main loop from the front.
    EXPECT_EQ (asked.askedFound, 3);
    ASSERT_GE (asked.music.size(), 3u);
    EXPECT_EQ (asked.music[0]->kind, LoopKind::lead);
    EXPECT_EQ (asked.music[1]->kind, LoopKind::keys);
    EXPECT_EQ (asked.music[2]->kind, LoopKind::guitar);
    EXPECT_EQ (asked.missingNote, "no bells / brass loops in your library fit this song");

    // Four asked and found: the fourth is in place for a fourth music layer.
    const auto four =
        write::sortIntoSlots (choices, 3, { (int) LoopKind::strings, (int) LoopKind::synth, (int) LoopKind::keys, (int) LoopKind::lead });
    // With five music loops in the list, only the first four places are fixed by the request, so
    // the comparison stops there.
    EXPECT_EQ (four.askedFound, 4);
    EXPECT_EQ (kindsOf ({ four.music.begin(), four.music.begin() + 4 }),
               (std::vector<LoopKind>{ LoopKind::strings, LoopKind::synth, LoopKind::keys, LoopKind::lead }));
    EXPECT_TRUE (four.missingNote.isEmpty());
}

TEST (WriteSteps, ReferenceShapesDrumsBassAndLevels)
{
    auto song = songWithSections ({ { "intro", 0, 4, 0.3f }, { "verse 1", 4, 4, 0.5f }, { "chorus 1", 8, 4, 0.9f } });
    Part drums, bass, keys, melody;
    drums.kind = PartKind::drums;
    bass.kind = PartKind::bass;
    keys.kind = PartKind::chords;
    melody.kind = PartKind::lead;
    // One drum and one bass note on each of the 48 beats, so the notes left in a stretch show
    // directly how many beats were silenced.
    for (double beat = 0; beat < 48; beat += 1)
    {
        drums.notes.push_back ({ beat, 0.25, 36, 0.9f });
        bass.notes.push_back ({ beat, 1.0, 40, 0.8f });
    }
    song.parts = { drums, bass, keys, melody };

    Profile profile;
    profile.valid = true;
    profile.hasLevels = true;
    // The vocal level of -10 in the next line must be ignored because of this flag; otherwise the
    // lead would be raised.
    profile.hasVocals = false;
    profile.levels = { -20.0f, -30.0f, -10.0f, -14.0f }; // drums, bass, vocal, music
    // The reference's verse has music only; its intro and chorus have everything.
    RefSection intro, verse, chorus;
    intro.name = "intro";
    verse.name = "verse";
    // The flags follow the order of the levels: drums, bass, vocal, music. The reference calls
    // this section "verse" while the song has "verse 1", so the number must not prevent the match.
    verse.present = { false, false, false, true };
    chorus.name = "chorus";
    profile.sections = { intro, verse, chorus };
    write::shapeToReference (song, profile);

    auto starts = [] (const Part& p, double from, double to)
    {
        // The end is not counted, so neighbouring ranges such as 16-28 and 28-32 never share a
        // note.
        int n = 0;
        for (auto& note : p.notes)
            n += note.start >= from && note.start < to ? 1 : 0;
        return n;
    };
    EXPECT_EQ (starts (song.parts[0], 16, 28), 0); // verse drums silent ...
    EXPECT_EQ (starts (song.parts[0], 28, 32), 4); // ... but for the bar before the chorus
    EXPECT_EQ (starts (song.parts[1], 16, 32), 0); // bass silent in the whole verse
    EXPECT_EQ (starts (song.parts[0], 0, 16) + starts (song.parts[0], 32, 48), 32);
    EXPECT_FLOAT_EQ (song.parts[2].mixDb, 4.0f);  // music: -14 - -20 - 2
    // -30 - -20 is -10, and 3 more are taken off for bass, giving the -13 that is then held at -5.
    EXPECT_FLOAT_EQ (song.parts[1].mixDb, -5.0f); // bass: -13, limited
    EXPECT_FLOAT_EQ (song.parts[3].mixDb, 0.0f);  // vocal stem not measured

    auto plain = songWithSections ({ { "verse", 0, 4, 0.5f } });
    plain.parts = { drums };
    // The same verse says the drums are absent, but this profile does not claim measured levels,
    // so its flags must not silence anything.
    Profile noStems;
    noStems.valid = true;
    noStems.sections = { verse };
    write::shapeToReference (plain, noStems);
    EXPECT_EQ (plain.parts[0].notes.size(), drums.notes.size());
}

TEST (WriteSteps, TextsOfGeneratedTracks)
{
    Song song;
    song.style = 2;
    Part bass, sub, drums, keys;
    bass.kind = PartKind::bass;
    sub.kind = PartKind::bass;
    // Both parts are bass; the variant alone turns the source text into the 808 one.
    sub.variant = 1;
    drums.kind = PartKind::drums;
    drums.name = "drums";
    keys.kind = PartKind::chords;
    keys.sound = 7;
    song.parts = { bass, sub, drums, keys };

    write::describeGenerated (song, false, {}, {});
    EXPECT_EQ (song.parts[0].source, "brakkensol: bass");
    EXPECT_EQ (song.parts[1].source, "brakkensol: 808");
    EXPECT_EQ (song.parts[0].remix, "new bass line on the song's chords");
    EXPECT_EQ (song.parts[2].source, "brakkensol: trap kit");
    EXPECT_EQ (song.parts[2].remix, "a new groove, played on coded drums");
    EXPECT_EQ (song.parts[3].source, "brakkensol: Rhodes");
    EXPECT_EQ (song.parts[3].remix, "new notes written for this song");

    song.drumSamples = { { 42, "/x/Splice/Packs/Dust/hat.wav" }, { 36, "/x/Splice/Packs/Dust/kick.wav" } };
    // Runs on the same song again, so the drum texts of the first call have to be replaced, not
    // kept or added to.
    write::describeGenerated (song, true, "Dust", { "Dust", "Other" });
    EXPECT_EQ (song.parts[2].source, "splice: Dust kit");
    EXPECT_EQ (song.parts[2].remix, "one-shots re-sequenced into a new trap groove");
    EXPECT_EQ (song.parts[2].candidates, juce::StringArray ({ "Dust", "Other" }));
    EXPECT_EQ (write::usedText (song, true), "drums: Dust kit");
    // The song still holds its drum samples here, so the flag alone decides whether the kit is
    // mentioned.
    EXPECT_EQ (write::usedText (song, false), "");
}

TEST (WriteSteps, LoopPlacesCrashAndFolders)
{
    auto song =
        songWithSections ({ { "verse", 0, 8, 0.5f }, { "chorus 1", 8, 10, 0.9f }, { "bridge", 18, 3, 0.4f }, { "chorus 2", 21, 4, 0.9f } });
    // A place counts only if the whole loop fits its section. Chorus 1 covers bars 8 to 18, so 4
    // bars fit at 8 and 12 but not at 16; the bridge of 3 bars has no room. With 2 bars the bridge
    // takes one, at 18.
    EXPECT_EQ (write::chorusAndBridgeStarts (song, 4), (std::vector<int>{ 8, 12, 21 }));
    EXPECT_EQ (write::chorusAndBridgeStarts (song, 2), (std::vector<int>{ 8, 10, 12, 14, 16, 18, 21, 23 }));
    // A length of 0 must give an empty list, since steps of 0 bars would never reach the end of a
    // section.
    EXPECT_TRUE (write::chorusAndBridgeStarts (song, 0).empty());

    Part drums;
    drums.kind = PartKind::drums;
    // Beat 32 is the start of chorus 1. The open hats (46) at 32.0 and 32.005 go, so a slightly
    // late one is caught too. The closed hat (42) stays, as do the open hats half a beat later and
    // at the verse's start.
    drums.notes = {
        { 32.0, 0.5, 46, 0.8f }, { 32.005, 0.5, 46, 0.8f }, { 32.0, 0.5, 42, 0.8f }, { 32.5, 0.5, 46, 0.8f }, { 0.0, 0.5, 46, 0.8f }
    };
    song.parts = { drums };
    write::clearOpenHatsUnderCrash (song);
    ASSERT_EQ (song.parts[0].notes.size(), 3u);
    EXPECT_EQ (song.parts[0].notes[0].pitch, 42);

    // The random name keeps runs at the same time from seeing each other's folders, which would
    // change the numbers expected below.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("sv-steps-" + juce::Uuid().toString());
    EXPECT_EQ (write::newSongFolder (root, "Rain/Snow").getFileName(), "Rain_Snow");
    root.getChildFile ("Rain").createDirectory();
    root.getChildFile ("Rain 2").createDirectory();
    // "Rain" and "Rain 2" are taken, so the count goes on to the first free number.
    EXPECT_EQ (write::newSongFolder (root, "Rain"), root.getChildFile ("Rain 3"));
    // Used unchanged, this title would lead out of the root; the result has to remain a direct
    // child of it.
    EXPECT_EQ (write::newSongFolder (root, "..").getParentDirectory(), root);
    root.deleteRecursively();
}
