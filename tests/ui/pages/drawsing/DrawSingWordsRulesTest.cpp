// Draw & sing's words and melodies as pure rules: the words put on the notes and the message that
// follows, the octave folding, a written and a taken melody turned into notes, the messages, the note
// menu's items, the word editor's texts, what it reports and its layout.

#include "ui/pages/drawsing/DrawSingWordsRules.h"
#include "ui/pages/drawsing/DrawSingWordEditor.h"

#include <gtest/gtest.h>

namespace
{
namespace ds = sv::ui::drawsing;
namespace lm = sv::song::lyricmelody;
using Note = ds::Note;

// The word and the id stay at Note's defaults, so a test that depends on either sets it
// afterwards; held becomes the note's slur flag.
Note note (double start, int pitch, bool held = false, double length = 1.0)
{
    Note n;
    n.start = start;
    n.length = length;
    n.pitch = pitch;
    n.slur = held;
    return n;
}

// Joins in the vector's own order without sorting, so comparing the result checks the order of the
// notes as well as their words.
juce::String wordsOf (const std::vector<Note>& notes)
{
    juce::StringArray words;
    for (const auto& n : notes)
        words.add (n.word);
    return words.joinIntoString (" ");
}

// Only the tail of the message: each case puts its count in front, as in "2" + leftOver when five
// words meet three notes.
const juce::String leftOver = " of your words have no note yet: draw more notes, or split some (E)";
const juce::String ranOut = "more notes than words: the extra notes sing \"la\"";

TEST (DrawSingWordsRules, WordsGoOnTheNotesInTimeOrderAndHeldNotesKeepTheWordBefore)
{
    const struct
    {
        std::vector<Note> notes;
        const char* words;
        const char* sung;
        // Empty when the words come out even with the notes that take one. A held note takes none:
        // three notes with the middle one held use up just "a b".
        juce::String message;
    } cases[] = {
        { { note (0, 60), note (1, 62), note (2, 64), note (3, 65), note (4, 67) }, "a b c", "a b c la la", ranOut },
        { { note (0, 60), note (1, 62), note (2, 64) }, "a b c d e", "a b c", "2" + leftOver },
        { { note (0, 60), note (1, 62, true), note (2, 64) }, "a b", "a a b", {} },
        { { note (0, 60, true), note (1, 62) }, "a", "la a", {} },
        { { note (0, 60), note (1, 62, true), note (2, 64, true) }, "a b", "a a a", "1" + leftOver },
        { { note (2, 60), note (0, 62), note (1, 64) }, "a b c", "a b c", {} }, // sorted first
        { {}, "a", "", "1" + leftOver },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sung);
        // A copy, because the cases are const while fillWords sorts the notes and writes their
        // words in place.
        auto notes = c.notes;
        juce::StringArray words;
        words.addTokens (c.words, " ", "");
        EXPECT_EQ (ds::fillWords (notes, words), c.message);
        EXPECT_EQ (wordsOf (notes), c.sung);
        // Counting from 1 and looking back keeps the case without notes out of the loop; size() -
        // 1 would wrap round there.
        for (size_t i = 1; i < notes.size(); ++i)
            EXPECT_LE (notes[i - 1].start, notes[i].start);
    }

    // Out of order on purpose, so that a sort would show in notes[0].
    auto notes = std::vector<Note>{ note (1, 60), note (0, 62) };
    notes[0].word = "kept";
    EXPECT_EQ (ds::fillWords (notes, {}), "");
    EXPECT_EQ (notes[0].word, "kept") << "no words: the notes aren't even sorted";
    EXPECT_EQ (notes[0].start, 1.0);
}

TEST (DrawSingWordsRules, PitchesFoldByOctavesIntoTheRoll)
{
    // The roll runs from 36 to 88, both included, and a pitch moves by as many octaves as it takes
    // to get inside: 101 - 12 = 89 is still too high, so it lands on 77, and 0 needs three octaves
    // up to reach 36.
    const std::pair<int, int> cases[] = { { 30, 42 }, { 100, 88 }, { 101, 77 }, { 36, 36 }, { 88, 88 },
                                          { 35, 47 }, { 89, 77 },  { 0, 36 },   { 127, 79 } };
    for (const auto& [pitch, folded] : cases)
        EXPECT_EQ (ds::foldedPitch (pitch), folded) << pitch;
}

TEST (DrawSingWordsRules, ATakenMelodyIsCutToTheSectionSingsLaAndKeepsItsOtherFields)
{
    // Every field differs from what the result could hold by chance: the pitch has to fold to 88
    // and the word has to give way to "la", while slur, v and g must come through unchanged.
    auto inside = note (3.0, 100, true, 1.0);
    inside.v = 0.5f;
    inside.g = -2.0f;
    inside.word = "mine";
    // The section is 16 beats long. The note at 15.5 would run to 17.5 and keeps 0.5; the one at
    // 16.0 starts on the end and the one at -0.25 before the beginning, so both are dropped.
    const std::vector<Note> melody{ note (15.5, 30, false, 2.0), note (16.0, 60), note (-0.25, 60), inside, note (0.0, 64) };
    int nextId = 40;
    const auto notes = ds::notesOfTaken (melody, 16.0, nextId);

    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (nextId, 43) << "ids only for the notes kept";
    EXPECT_EQ (notes[0].start, 0.0) << "sorted";
    // Ids are handed out in the order the notes came in, before the sort: 15.5 gets 40, 3.0 gets
    // 41 and 0.0 gets 42.
    EXPECT_EQ (notes[0].id, 42);
    EXPECT_EQ (notes[1].start, 3.0);
    EXPECT_EQ (notes[1].pitch, 88);
    EXPECT_TRUE (notes[1].slur);
    EXPECT_EQ (notes[1].v, 0.5f);
    EXPECT_EQ (notes[1].g, -2.0f);
    EXPECT_EQ (notes[2].start, 15.5);
    EXPECT_EQ (notes[2].length, 0.5) << "cut at the section's end";
    EXPECT_EQ (notes[2].pitch, 42);
    EXPECT_EQ (wordsOf (notes), "la la la");
}

TEST (DrawSingWordsRules, AWrittenMelodysHeldNotesLengthenTheNoteBeforeAcrossLines)
{
    auto first = note (-0.5, 101, true, 1.0); // held with nothing before it: a note of its own
    first.word = "hel";
    auto second = note (1.0, 62);
    second.word = "lo";
    // The second line opens with a held note, so the note it lengthens has to be carried over from
    // the line before.
    const std::vector<lm::Line> lines{ { { first, second, note (2.0, 64, true, 0.5) } },
                                       { { note (4.0, 60, true, 2.0), note (6.0, 30) } } };
    int nextId = 7;
    const auto notes = ds::notesOfWritten (lines, nextId);

    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (nextId, 10);
    // A start before the section moves up to 0.
    EXPECT_EQ (notes[0].start, 0.0);
    EXPECT_EQ (notes[0].pitch, 77);
    EXPECT_EQ (notes[0].word, "hel");
    EXPECT_EQ (notes[0].id, 7);
    // Lengths are added, not measured from start to end: the gap between 2.5 and 4.0 doesn't
    // count, or the note would be 5 beats long.
    EXPECT_EQ (notes[1].length, 3.5) << "1 + 0.5 + 2: both held notes went onto it";
    // Notes merged into another use up no id, so the numbers run on without a hole.
    EXPECT_EQ (notes[1].id, 8);
    EXPECT_EQ (notes[2].pitch, 42);
    EXPECT_EQ (notes[2].id, 9);
    EXPECT_TRUE (ds::notesOfWritten ({}, nextId).empty());
}

TEST (DrawSingWordsRules, TheMelodyWriterIsAskedOnlyForASectionWithBarsAndSungWords)
{
    sv::song::Song song;
    song.key = 2;
    song.minor = true;
    song.sections = { { "verse", 0, 4, 0.5f }, { "chorus", 4, 4, 0.9f }, { "empty", 8, 0, 0.5f } };
    const juce::String words ("hold me close tonight\nand never let me go");
    const struct
    {
        bool open;
        int index;
        // Each row breaks one condition: not open, an index below the first section, one past the
        // last, a section of no bars, and lyrics with nothing but a heading.
        const char* lyrics;
    } nothing[] = {
        { false, 1, "hold me" }, { true, -1, "hold me" }, { true, 3, "hold me" }, { true, 2, "hold me" }, { true, 1, "[Chorus]\n\n" }
    };
    for (const auto& c : nothing)
        EXPECT_TRUE (ds::writtenMelody (c.open, song, {}, c.index, c.lyrics, 5).empty()) << c.index << " " << c.lyrics;

    // The chorus begins at bar 4, yet its notes must start below beat 16, so starts count from the
    // section and not from the song.
    const auto melody = ds::writtenMelody (true, song, {}, 1, words, 5);
    ASSERT_EQ (melody.size(), 2u) << "a line per sung line";
    ASSERT_FALSE (melody[0].notes.empty());
    EXPECT_EQ (melody[0].notes[0].word, "hold");
    for (const auto& line : melody)
        for (const auto& n : line.notes)
            EXPECT_LT (n.start, 16.0) << "inside the chorus's four bars";
    EXPECT_EQ (ds::writtenMelody (true, song, {}, 1, words, 5), melody) << "the same seed, the same melody";
}

TEST (DrawSingWordsRules, ATakenMelodysMessageNamesItsSourceAndWhetherTheWordsAreOn)
{
    EXPECT_EQ (ds::noMelodyMessage ("you sang"),
               "Couldn't find a melody in what you sang (inside the section): try again, a little louder or closer");
    EXPECT_EQ (ds::takenMelodyMessage (12, "you sang", false),
               "12 notes from the melody you sang: type your words and press Fill in my words");
    // The source is a phrase put in as it stands after "the melody", which is why a file's brings
    // its own "in".
    EXPECT_EQ (ds::takenMelodyMessage (3, "in hum.wav", true), "3 notes from the melody in hum.wav, with your words on them");
}

TEST (DrawSingWordsRules, TheNoteMenuOffersTheNoteItemsOnlyOnANoteAndCountsTheSelection)
{
    using Items = std::vector<ds::MenuItem>;
    // The last item of every menu; its flag turns false only when there are no notes at all, and
    // the item stays in the list.
    const ds::MenuItem all{ 3, "Select all notes", true };
    EXPECT_EQ (ds::noteMenuItems (false, 0, 0), (Items{ { 3, "Select all notes", false } }));
    EXPECT_EQ (ds::noteMenuItems (false, 0, 2), (Items{ all }));
    // Adds what follows the duplicate and delete items whatever the selection's size; the empty
    // items stand between the groups.
    const auto tail = [&all] (Items items)
    {
        for (const auto& item :
             Items{ {}, { 4, "Straighten (in tune)" }, { 5, "Straighten half-way" }, { 6, "As sung (not straightened)" }, {}, all })
            items.push_back (item);
        return items;
    };
    EXPECT_EQ (ds::noteMenuItems (true, 1, 3), tail ({ { 1, "Duplicate note" }, { 2, "Delete note" } }));
    EXPECT_EQ (ds::noteMenuItems (true, 3, 3), tail ({ { 1, "Duplicate 3 notes" }, { 2, "Delete 3 notes" } }));
}

TEST (DrawSingWordsRules, AWordEditorsChangeReachesEveryNoteOfItsIdAndAnEmptyWordKeepsTheOld)
{
    std::vector<Note> notes{ note (0, 60), note (1, 62), note (2, 64) };
    // Two notes share id 5 with another between them, so an edit that stopped at the first match
    // would leave the last one "old".
    notes[0].id = notes[2].id = 5;
    notes[1].id = 6;
    for (auto& n : notes)
        n.word = "old";
    ds::applyWordEdit (notes, 5, "new", -3.0f, 250.0f);
    EXPECT_EQ (wordsOf (notes), "new old new");
    EXPECT_EQ (notes[2].g, -3.0f);
    EXPECT_EQ (notes[2].r, 250.0f);
    EXPECT_EQ (notes[1].g, 0.0f);
    EXPECT_EQ (notes[1].r, -1.0f);
    // Only the word is held back when it is empty; the numbers are still written.
    ds::applyWordEdit (notes, 6, "", 2.0f, -1.0f);
    EXPECT_EQ (notes[1].word, "old");
    EXPECT_EQ (notes[1].g, 2.0f);
    // An id that no note has changes nothing.
    ds::applyWordEdit (notes, 99, "gone", 1.0f, 1.0f);
    EXPECT_EQ (wordsOf (notes), "new old new");
}

TEST (DrawSingWordsRules, TheEditorsSlidersReadAsTheUserThinksOfThem)
{
    // The text is rounded to one decimal, but the plus sign goes by the value: 0.05 reads 0.1
    // without it and 0.06 has it.
    const std::pair<double, const char*> volumes[] = {
        { 0.05, "0.1 dB" }, { 0.06, "+0.1 dB" }, { 0.0, "0.0 dB" }, { -3.04, "-3.0 dB" }, { 6.0, "+6.0 dB" }
    };
    for (const auto& [value, text] : volumes)
        EXPECT_EQ (ds::volumeText (value), text) << value;
    // Anything below zero means "as sung", however little, while zero itself is a real setting of
    // 0 ms.
    const std::pair<double, const char*> rings[] = {
        { -50.0, "as sung" }, { -0.01, "as sung" }, { 0.0, "0 ms" }, { 250.4, "250 ms" }, { 1500.0, "1500 ms" }
    };
    for (const auto& [value, text] : rings)
        EXPECT_EQ (ds::ringText (value), text) << value;
    // The whole negative stretch is sent as the single value -1, which is also what an unedited
    // note holds in r.
    const std::pair<double, float> sent[] = { { -50.0, -1.0f }, { -0.01, -1.0f }, { 0.0, 0.0f }, { 300.0, 300.0f } };
    for (const auto& [value, ring] : sent)
        EXPECT_EQ (ds::sentRing (value), ring) << value;
    // Just the first word is sent, and blanks alone give an empty one, which applyWordEdit takes
    // as keeping the old word.
    const std::pair<const char*, const char*> words[] = { { "  two words ", "two" }, { "one", "one" }, { "", "" }, { "   ", "" } };
    for (const auto& [text, word] : words)
        EXPECT_EQ (ds::sentWord (text), word) << text;
}

TEST (DrawSingWordsRules, TheEditorsRowsStackUnderTheWordAndShrinkToWhatIsLeft)
{
    const struct
    {
        int w, h;
        // Margins are 12 at the sides and 10 above and below. At 320 x 150 the word takes y 10 to
        // 40, the volume starts 12 lower at 52 and the ring 8 below that row's end at 90; both
        // begin 78 further right, leaving 296 - 78 = 218. At height 80 the space ends at 70, so
        // the volume keeps 18 and the ring nothing. Sizes stop at 0 and never go negative, even at
        // 10 x 10, where the margins alone are wider than the editor.
        juce::Rectangle<int> word, volume, ring;
    } cases[] = {
        { 320, 150, { 12, 10, 296, 30 }, { 90, 52, 218, 30 }, { 90, 90, 218, 30 } },
        { 320, 80, { 12, 10, 296, 30 }, { 90, 52, 218, 18 }, { 90, 70, 218, 0 } },
        { 60, 40, { 12, 10, 36, 20 }, { 48, 30, 0, 0 }, { 48, 30, 0, 0 } },
        { 10, 10, { 12, 10, 0, 0 }, { 12, 10, 0, 0 }, { 12, 10, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        const auto l = ds::wordEditorLayout (c.w, c.h);
        EXPECT_EQ (l.word, c.word);
        EXPECT_EQ (l.volume, c.volume);
        EXPECT_EQ (l.ring, c.ring);
    }
}
} // namespace
