// Draw & sing's words on the page over the processor's song job: the words put on the notes, a melody
// written on a counted worker and landing on the message thread, a taken melody, the note menu's
// items and answers, and the word editor's call-out with its live changes and its painting.

#include "ui/pages/PageFixture.h"

#include "ui/pages/drawsing/DrawSing.h"
#include "ui/pages/drawsing/DrawSingWordEditor.h"

namespace
{
namespace ds = sv::ui::drawsing;

// The tests call the page's methods directly and read its fields. Its menu and call-out go into
// the members below instead of onto the screen, so a test can look at them and answer them later.
class DrawSingWordsPage : public svtest::PageTest
{
protected:
    std::unique_ptr<DrawSing> page;
    // Owned here and declared after page, so at the end of a test it is destroyed before the page
    // unless the test resets the page first.
    std::unique_ptr<juce::Component> callOut; // the last word editor the page opened
    juce::Rectangle<int> callOutArea;
    juce::PopupMenu menu; // the last note menu and its answer
    // Takes the id of the chosen item, or 0 for a dismissed menu. It is only set once a menu has
    // been shown, and it stays callable after the page is gone.
    std::function<void (int)> answer;

    /** The chorus (bars 5 to 8) of the fixture's song shown, the melody writer reading the open song. */
    void SetUp() override
    {
        PageTest::SetUp();
        // Must come before the song is opened, so that what an earlier run kept in the voice
        // folder isn't found again.
        svtest::pluginTestFolder().getChildFile ("pages").getChildFile ("drawsing words").getChildFile ("voice").deleteRecursively();
        openSong ("drawsing words");
        context.folderOf = [this] { return p.song.getStatus().songOpen ? p.song.songFolder() : juce::File(); };
        context.songCopy = openSongCopy();
        build();
    }

    // Returns a function that looks at the song each time it is called, not when it is made. With
    // no song open it hands back a VoiceSong whose open is false, and tests that swap the source
    // put this one back.
    std::function<sv::ui::PageContext::VoiceSong()> openSongCopy()
    {
        return [this]
        {
            sv::ui::PageContext::VoiceSong copy;
            copy.open = p.song.getStatus().songOpen;
            if (copy.open)
                copy.song = p.song.openSongCopy();
            return copy;
        };
    }

    void build()
    {
        page = std::make_unique<DrawSing> (context, theme);
        page->setBounds (0, 0, 1060, 638);
        // One tick before the hooks go in, so a test starts on a page that has already seen the
        // song's status.
        page->refresh (tick());
        page->showMenu = [this] (const juce::PopupMenu& m, std::function<void (int)> chosen)
        {
            menu = m;
            answer = std::move (chosen);
        };
        page->showCallOut = [this] (std::unique_ptr<juce::Component> c, juce::Rectangle<int> area)
        {
            callOut = std::move (c);
            callOutArea = area;
        };
    }

    /** Pumps the message loop until the counted workers are done and what they posted has landed. */
    void settle()
    {
        // The turns are limited, so a worker that never ends fails the test's expectations instead
        // of hanging it. The last pump is needed because the count can reach zero while a result
        // is still waiting in the message queue.
        for (int i = 0; i < 2000 && context.backgroundJobs() > 0; ++i)
            host.pumpMessages (5);
        host.pumpMessages (20);
    }

    static DrawSing::Note note (double start, int pitch, int id, const char* word = "oh")
    {
        DrawSing::Note n;
        n.start = start;
        n.length = 1.0;
        n.pitch = pitch;
        n.id = id;
        n.word = word;
        return n;
    }

    // Notes one beat long with a beat's gap between them, at indices 0 to 2 with ids 1 to 3.
    // nextId is 4 so that a new note can't get an id in use. The pick and the selection are left
    // alone.
    void threeNotes()
    {
        page->notes = { note (0, 60, 1), note (2, 62, 2), note (4, 64, 3) };
        page->nextId = 4;
    }

    /** The menu's items as "id:text" ("-" a separator, "(off)" after a disabled one). */
    juce::StringArray items() const
    {
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            out.add (item.isSeparator ? juce::String ("-")
                                      : juce::String (item.itemID) + ":" + item.text + (item.isEnabled ? "" : " (off)"));
        }
        return out;
    }

    // Needs an open call-out: assert that callOut isn't null first. The reference lasts until the
    // page opens another editor, as that replaces the component.
    ds::WordEditor& editor() { return dynamic_cast<ds::WordEditor&> (*callOut); }

    // Joins the words in the order the notes are stored, not by start, so a comparison also shows
    // whether the notes were sorted.
    juce::String words() const
    {
        juce::StringArray w;
        for (const auto& n : page->notes)
            w.add (n.word);
        return w.joinIntoString (" ");
    }
};

TEST_F (DrawSingWordsPage, FillingWordsSortsTheNotesKeepsTheCurrentOneAndSaysWhatIsLeft)
{
    page->notes = { note (4, 64, 3), note (0, 60, 1), note (2, 62, 2) };
    // selected is an index, not an id. Sorting by start moves the note at beat 4 from index 0 to
    // 2, so the index has to change for the same note to stay selected.
    page->selected = 0; // id 3
    page->untouched = true;
    page->status = "before";
    page->lyricsBox.setText ("[Chorus]\n\n");
    page->fillFromLyrics();
    EXPECT_EQ (page->status, "before") << "a section tag and empty lines are no words: nothing happens";
    EXPECT_EQ (page->notes[0].id, 3);

    // Two words for three notes: beats 0 and 2 get "hold" and "me", and the one at beat 4 is left
    // with "la".
    page->lyricsBox.setText ("[Chorus]\nhold me\n");
    page->fillFromLyrics();
    EXPECT_EQ (words(), "hold me la");
    EXPECT_EQ (page->status, "more notes than words: the extra notes sing \"la\"");
    EXPECT_EQ (page->selected, 2) << "still the note of id 3, now last";
    EXPECT_TRUE (page->untouched);

    page->lyricsBox.setText ("hold me close");
    page->fillFromLyrics();
    EXPECT_EQ (words(), "hold me close");
    EXPECT_EQ (page->status, "");
}

TEST_F (DrawSingWordsPage, StartingFromAMelodyWritesOnACountedWorkerAndReplacesTheNotes)
{
    // The state file's writer is a counted worker too: only the page's own launches count here.
    const auto launches = [this, before = argsOf ("launchCounted").size()] { return argsOf ("launchCounted").size() - before; };
    page->lyricsBox.setText ("");
    // triggerClick posts the click instead of running it, so the message loop has to be pumped
    // before the status can be read.
    page->startMelodyButton.triggerClick();
    host.pumpMessages (5);
    EXPECT_EQ (page->status, "Type your words first (one line per phrase)");
    EXPECT_EQ (launches(), 0);

    threeNotes();
    // Set after threeNotes, which would put it back to 4. This and the values below differ from
    // what is expected after the landing, so each reset can be seen.
    page->nextId = 50;
    page->picked = { 1, 2 };
    page->selected = 1;
    page->ref = 62;
    page->viewStart = 8.0;
    page->lyricsBox.setText ("[Chorus]\nhold me close tonight\nand never let me go");
    // The status changes before the call returns, but the notes are replaced only when the result
    // lands in settle.
    page->writeFromLyrics();
    EXPECT_EQ (page->status, "Writing a melody for your words...");
    EXPECT_EQ (launches(), 1);
    settle();

    ASSERT_FALSE (page->notes.empty());
    EXPECT_EQ (page->status, "Here's a melody: change any note, or press Sing to hear it in your voice");
    EXPECT_EQ (page->notes[0].word, "hold");
    EXPECT_EQ (page->notes[0].id, 50) << "ids go on from nextId";
    int highest = 0;
    for (size_t i = 0; i < page->notes.size(); ++i)
    {
        const auto& n = page->notes[i];
        EXPECT_GE (n.start, 0.0);
        // Four bars of four beats: starts are counted in beats from the section's start, and 16 is
        // already outside.
        EXPECT_LT (n.start, 16.0) << "inside the chorus";
        EXPECT_GE (n.pitch, 36);
        EXPECT_LE (n.pitch, 88);
        EXPECT_EQ (n.id, 50 + (int) i);
        EXPECT_FALSE (n.slur) << "held notes lengthen the note before";
        highest = std::max (highest, n.pitch);
    }
    EXPECT_EQ (page->nextId, 50 + (int) page->notes.size());
    // Four semitones of room above the highest note, within 67 to 88: a highest note of 70 gives
    // 74, 60 gives 67 and 86 gives 88.
    EXPECT_EQ (page->topPitch, juce::jlimit (67, 88, highest + 4));
    EXPECT_EQ (page->ref, -1);
    EXPECT_TRUE (page->picked.empty());
    EXPECT_EQ (page->selected, -1);
    EXPECT_TRUE (page->untouched);
    EXPECT_EQ (page->viewStart, 0.0);
}

TEST_F (DrawSingWordsPage, AMelodyThatCannotBeWrittenOrHasNowhereToLandLeavesNoWrongNotes)
{
    page->lyricsBox.setText ("hold me close");

    // The song closed while the worker ran: the notes are replaced by none.
    threeNotes();
    // A default VoiceSong stands for a closed song.
    context.songCopy = [] { return sv::ui::PageContext::VoiceSong(); };
    page->writeFromLyrics();
    settle();
    EXPECT_TRUE (page->notes.empty());
    EXPECT_EQ (page->status, "Couldn't write a melody here");
    EXPECT_EQ (page->topPitch, 67);

    // No worker could start.
    context.launcher = [] (std::function<void()>) { return false; };
    // Nothing was launched, so the failure is reported at once and no settle is needed.
    page->writeFromLyrics();
    EXPECT_EQ (page->status, "Couldn't write a melody here");
    context.launcher = nullptr;

    // Another section is shown by the time it lands: its notes stay.
    context.songCopy = openSongCopy();
    page->writeFromLyrics();
    // The synchronous notification finishes the switch before any message is pumped, so the melody
    // written for the chorus always lands after it. The three notes are put in after the switch
    // and stand for the new section's own.
    page->sectionBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    threeNotes();
    settle();
    EXPECT_EQ (page->notes.size(), 3u);
    EXPECT_EQ (page->status, "");

    // The page went first: what lands is dropped.
    page->writeFromLyrics();
    // There is nothing left to expect after this: the test passes if the landing result doesn't
    // touch the destroyed page.
    page.reset();
    settle();
}

TEST_F (DrawSingWordsPage, ATakenMelodyLandsInTheSectionWithTheWordsOnItAndSaysSo)
{
    // All at pitch 76 except the sixth at 86, which alone decides the top pitch. Their word "x"
    // must not survive: with no lyrics typed, every note sings "la".
    std::vector<DrawSing::Note> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back (note (i, 86 + (i == 5 ? 0 : -10), 0, "x"));
    page->lyricsBox.setText ("");
    page->topPitch = 70;
    page->viewStart = 4.0;
    page->selected = 2;
    page->useMelody (twelve, "you sang");
    ASSERT_EQ (page->notes.size(), 12u);
    EXPECT_EQ (page->status, "12 notes from the melody you sang: type your words and press Fill in my words");
    EXPECT_EQ (words(), "la la la la la la la la la la la la");
    EXPECT_EQ (page->topPitch, 88) << "86 + 4, capped";
    EXPECT_EQ (page->viewStart, 0.0);
    EXPECT_TRUE (page->untouched);
    EXPECT_EQ (page->selected, -1);

    page->lyricsBox.setText ("one two three");
    page->useMelody ({ note (0, 60, 0), note (1, 62, 0), note (2, 64, 0) }, "in hum.wav");
    EXPECT_EQ (page->status, "3 notes from the melody in hum.wav, with your words on them");
    EXPECT_EQ (words(), "one two three");
    // Three words on two notes leave one over, and that message takes the place of the one about
    // the melody.
    page->useMelody ({ note (0, 60, 0), note (1, 62, 0) }, "in hum.wav");
    EXPECT_EQ (page->status, "1 of your words have no note yet: draw more notes, or split some (E)") << "the fill's message stays";

    page->untouched = false;
    page->topPitch = 75;
    page->viewStart = 4.0;
    page->selected = 1;
    // Both notes fall outside the section: 16.0 is its end, which is excluded, and -0.25 is before
    // its start. The old notes go, but the view, the selection and untouched stay as set above.
    page->useMelody ({ note (16.0, 60, 0), note (-0.25, 60, 0) }, "you sang");
    EXPECT_TRUE (page->notes.empty());
    EXPECT_EQ (page->status, "Couldn't find a melody in what you sang (inside the section): try again, a little louder or closer");
    EXPECT_EQ (page->topPitch, 75);
    EXPECT_EQ (page->viewStart, 4.0);
    EXPECT_FALSE (page->untouched);
    EXPECT_EQ (page->selected, 1);
}

TEST_F (DrawSingWordsPage, TheNoteMenuPicksTheNoteUnderItAndCountsWhatItActsOn)
{
    // An index of -1 stands for a press on the empty roll.
    page->noteMenu (-1);
    EXPECT_EQ (items(), juce::StringArray ("3:Select all notes (off)")) << "the empty roll without notes";

    threeNotes();
    page->picked = { 1, 2, 3 };
    page->selected = 0;
    // The menu takes an index while picked holds ids: index 1 is the note of id 2, which is in the
    // pick.
    page->noteMenu (1);
    EXPECT_EQ (page->picked, (std::set<int>{ 1, 2, 3 })) << "a press on a picked note keeps the pick";
    EXPECT_EQ (items().joinIntoString ("|"), "1:Duplicate 3 notes|2:Delete 3 notes|-|4:Straighten (in tune)|5:Straighten half-way|"
                                             "6:As sung (not straightened)|-|3:Select all notes");

    page->picked = { 1, 2 };
    // Index 2 is id 3, outside the pick, so the pick becomes that note alone and the items speak
    // of one note.
    page->noteMenu (2);
    EXPECT_EQ (page->picked, (std::set<int>{ 3 }));
    EXPECT_EQ (page->selected, 2);
    EXPECT_EQ (items()[0], "1:Duplicate note");
    EXPECT_EQ (items()[1], "2:Delete note");

    page->noteMenu (-1);
    EXPECT_EQ (items(), juce::StringArray ("3:Select all notes"));
    EXPECT_EQ (page->picked, (std::set<int>{ 3 })) << "the empty roll's menu leaves the pick";
}

TEST_F (DrawSingWordsPage, TheNoteMenusAnswersStraightenPickAllDuplicateAndDelete)
{
    threeNotes();
    // The two picked notes start out different, so the first step shows that both are set to the
    // same value and not changed by an amount. The third is not picked and must stay at 0.
    page->notes[1].st = 1.0f;
    page->picked = { 1, 2 };
    page->selected = 0;
    const auto straighten = [this]
    { return juce::String (page->notes[0].st) + " " + juce::String (page->notes[1].st) + " " + juce::String (page->notes[2].st); };
    const std::pair<int, const char*> steps[] = { { 5, "0.5 0.5 0" }, { 4, "1 1 0" }, { 6, "0 0 0" }, { 4, "1 1 0" } };
    for (const auto& [result, after] : steps)
    {
        page->noteMenu (0);
        // Set again before each answer, so that every step is shown to clear it by itself.
        page->untouched = true;
        answer (result);
        EXPECT_EQ (straighten(), after) << result;
        EXPECT_FALSE (page->untouched) << result;
    }

    page->noteMenu (-1);
    answer (0); // dismissed
    EXPECT_EQ (page->picked, (std::set<int>{ 1, 2 }));
    answer (3);
    EXPECT_EQ (page->picked, (std::set<int>{ 1, 2, 3 }));
    EXPECT_EQ (page->selected, 0);

    // With nothing picked, the menu picks the note under it, so the answer duplicates just that
    // one.
    page->picked.clear();
    page->selected = -1;
    page->noteMenu (2);
    answer (1);
    EXPECT_EQ (page->notes.size(), 4u) << "the note duplicated";
    page->noteMenu (0);
    answer (2);
    EXPECT_EQ (page->notes.size(), 3u);

    page->notes.clear();
    page->noteMenu (-1);
    // The item is disabled without notes, but its answer is called all the same and must select
    // nothing.
    answer (3);
    EXPECT_EQ (page->selected, -1);
    EXPECT_TRUE (page->picked.empty());

    page->noteMenu (-1);
    page.reset();
    answer (3); // the page went while the menu was open
}

TEST_F (DrawSingWordsPage, TheWordEditorOpensOnTheNoteAndWritesItsChangesLive)
{
    threeNotes();
    page->notes.push_back (note (6, 65, 2, "twin")); // the same id twice: both change
    page->notes[1].g = -4.5f;
    page->untouched = true;
    // Four notes have the indices 0 to 3, so 4 is the first one past the end.
    page->showWordEditor (4);
    EXPECT_EQ (callOut, nullptr) << "past the last note";

    page->showWordEditor (1);
    ASSERT_NE (callOut, nullptr);
    EXPECT_EQ (page->selected, 1);
    EXPECT_EQ (callOutArea, page->noteRect (page->notes[1]).toNearestInt());
    auto& e = editor();
    EXPECT_EQ (e.getWidth(), 320);
    EXPECT_EQ (e.getHeight(), 150);
    EXPECT_EQ (e.wordField.getText(), "oh");
    EXPECT_EQ (e.volumeSlider.getValue(), -4.5);
    EXPECT_EQ (e.ringSlider.getValue(), -50.0) << "as sung opens at the slider's bottom";
    EXPECT_EQ (e.ringSlider.getTextFromValue (e.ringSlider.getValue()), "as sung");
    EXPECT_EQ (e.volumeSlider.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (e.ringSlider.getDoubleClickReturnValue(), -50.0);
    EXPECT_EQ (e.volumeSlider.getMinimum(), -18.0);
    EXPECT_EQ (e.volumeSlider.getMaximum(), 6.0);
    EXPECT_EQ (e.ringSlider.getMaximum(), 1500.0);
    EXPECT_EQ (e.volumeSlider.getInterval(), 0.0);

    // Compared again after the live changes: they count as edits by lastEditMs, yet add no undo
    // point and leave untouched set.
    const auto undoPoints = page->undoStack.size();
    page->lastEditMs = 0;
    // Only the first of the typed words goes onto the notes, so "close tonight" gives "close" to
    // both notes of id 2.
    e.wordField.setText ("close tonight", true); // as typed: the change arrives through the message loop
    host.pumpMessages (20);
    EXPECT_EQ (words(), "oh close oh close");
    EXPECT_NE (page->lastEditMs, 0u);

    const auto sync = juce::sendNotificationSync; // as a drag sends them
    e.ringSlider.setValue (-20.0, sync);
    // The stretch of the slider below 0 has a single meaning, stored as -1. A value of 0 is kept
    // as it is, a ring of no length and not the same as sung.
    EXPECT_EQ (page->notes[1].r, -1.0f) << "below 0 is as sung";
    e.ringSlider.setValue (0.0, sync);
    EXPECT_EQ (page->notes[1].r, 0.0f);
    e.volumeSlider.setValue (2.0, sync);
    EXPECT_EQ (page->notes[1].g, 2.0f);
    EXPECT_EQ (page->notes[3].g, 2.0f) << "every note of the id";
    EXPECT_EQ (page->notes[3].word, "close");

    // Cleared without a notification, so the empty text is first read when the ring slider moves:
    // each change sends the word, the volume and the ring together.
    e.wordField.setText ("", false);
    e.ringSlider.setValue (300.0, sync);
    EXPECT_EQ (page->notes[1].word, "close") << "an empty field keeps the word";
    EXPECT_EQ (page->notes[1].r, 300.0f);
    EXPECT_TRUE (page->untouched);
    EXPECT_EQ (page->undoStack.size(), undoPoints);

    // Takes out both notes of id 2: after the first erase the twin is still the last one. The
    // editor stays bound to an id that no note has.
    page->notes.erase (page->notes.begin() + 1);
    page->notes.pop_back();
    e.volumeSlider.setValue (-6.0, sync); // its note is gone: nothing else changes
    EXPECT_EQ (words(), "oh oh");
    page.reset();
    e.send(); // the page went while the call-out was open
}

TEST_F (DrawSingWordsPage, TheWordEditorPaintsItsCaptionsBesideTheSliders)
{
    ds::WordEditor e ("oh", 0.0f, 120.0f, nullptr);
    e.resized();
    EXPECT_EQ (e.wordField.getBounds(), juce::Rectangle<int> (12, 10, 296, 30));
    EXPECT_EQ (e.ringSlider.getBounds(), juce::Rectangle<int> (90, 90, 218, 30));
    EXPECT_EQ (e.ringSlider.getTextFromValue (120.0), "120 ms");
    // Rounded to one decimal, with a plus sign for a positive gain.
    EXPECT_EQ (e.volumeSlider.getTextFromValue (0.06), "+0.1 dB");
    EXPECT_EQ (e.ringSlider.getValueFromText ("as sung"), -50.0);
    EXPECT_EQ (e.ringSlider.getValueFromText ("250 ms"), 250.0);
    e.send(); // unbound: nothing to call

    // Starts fully transparent, so any pixel with alpha was painted by the editor. Calling paint
    // directly leaves out its child components, the field and the sliders.
    juce::Image image (juce::Image::ARGB, 320, 150, true);
    {
        // Scoped so that the drawing is finished before the pixels are read.
        juce::Graphics g (image);
        e.paint (g);
    }
    int strongest = 0;
    // Counts the pixels above an alpha of 60, which leaves out the faintest edges of the letters.
    // strongest is kept across calls, so the limits on it are checked after all the areas.
    const auto inked = [&image, &strongest] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 60)
                {
                    ++count;
                    strongest = std::max (strongest, (int) c.getAlpha());
                    EXPECT_GT (c.getBrightness(), 0.95f) << "white";
                }
        return count;
    };
    EXPECT_GT (inked ({ 12, 52, 76, 30 }), 20) << "VOLUME";
    EXPECT_GT (inked ({ 12, 90, 76, 30 }), 20) << "RINGS ON";
    EXPECT_EQ (inked ({ 0, 0, 320, 50 }) + inked ({ 90, 50, 230, 100 }), 0) << "nothing else: the call-out draws the rest";
    // 0.7 of 255 is 178.5, so 180 leaves room for rounding, and the lower limit shows that some
    // pixels are almost fully covered.
    EXPECT_LE (strongest, 180) << "at 0.7 alpha";
    EXPECT_GE (strongest, 150);
}
} // namespace
