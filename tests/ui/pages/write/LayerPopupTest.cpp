// The layer popup: its kinds and their library loops, the notes sources, the span and the second
// line, the kind rows; the popup on the pages' song with loop counts in the status: the modes and
// their controls, the kind a flip takes, the requests its start stores and queues, its failures and
// its drawing.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/write/LayerPopup.h"

namespace
{
using sv::song::LoopKind;
using svtest::PageTest;

// An id gives an ordered list of loop kinds, and the order is a preference: the first kind that
// has loops is the one used, the later ones stand in. An id outside the table falls to
// LoopKind::other.
TEST (LayerPopupRules, EachKindTakesItsLoopsInOrder)
{
    struct Case
    {
        const char* id;
        std::vector<LoopKind> kinds;
    } cases[] = {
        { "drums", { LoopKind::drums, LoopKind::percussion } },
        { "keyboard", { LoopKind::keys, LoopKind::bells } },
        { "synth", { LoopKind::synth, LoopKind::lead, LoopKind::pluck, LoopKind::pad } },
        { "percussion", { LoopKind::percussion, LoopKind::drums } },
        { "backing_vocals", { LoopKind::vocal } },
        { "Drums", { LoopKind::other } }, // ids are exact
        { "", { LoopKind::other } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sv::ai::flipKindsFor (c.id), c.kinds) << c.id;

    // Counts are indexed by the kind's numeric value. Keys stays at 0 while bells has 2, so the
    // keyboard list has to step past its first entry.
    std::vector<int> counts (17, 0);
    counts[(size_t) LoopKind::bells] = 2;
    counts[(size_t) LoopKind::drums] = 1;
    counts[(size_t) LoopKind::percussion] = 4;
    EXPECT_EQ (sv::ai::firstLoopKind (sv::ai::flipKindsFor ("keyboard"), counts), LoopKind::bells) << "bells stand in for keys";
    EXPECT_EQ (sv::ai::firstLoopKind (sv::ai::flipKindsFor ("percussion"), counts), LoopKind::percussion);
    // Percussion has 4 loops and drums 1, yet drums wins: the order of the list decides, not the
    // larger count.
    EXPECT_EQ (sv::ai::firstLoopKind (sv::ai::flipKindsFor ("drums"), counts), LoopKind::drums);
    EXPECT_EQ (sv::ai::firstLoopKind (sv::ai::flipKindsFor ("bass"), counts), LoopKind::none);
    // The total covers the whole list, 1 drums loop + 4 percussion loops = 5, although a flip
    // takes one kind.
    EXPECT_EQ (sv::ai::loopCountOf (sv::ai::flipKindsFor ("drums"), counts), 5);
    EXPECT_EQ (sv::ai::loopCountOf (sv::ai::flipKindsFor ("fx"), { 1, 2 }), 0) << "a kind outside the counts has none";
}

// Item 1 stands for no source track; a track's item has the id 100 + its index in the song. Names
// that mark drums, percussion, transitions or effects are left out, and so is the lower-case
// "vocal chops", while "Vocal chops" is listed as sung.
TEST (LayerPopupRules, NotesSourcesListMelodicTracksAndPreferTheFirstKeys)
{
    auto tracks = [] (std::initializer_list<std::pair<const char*, bool>> list)
    {
        std::vector<sv::song::TrackInfo> out;
        for (auto [name, vocal] : list)
        {
            sv::song::TrackInfo t;
            t.name = name;
            t.vocal = vocal;
            out.push_back (t);
        }
        return out;
    };
    struct Case
    {
        // In the fourth case one track counts as sung by its name and the other by its vocal flag,
        // so either is enough.
        std::vector<sv::song::TrackInfo> tracks;
        std::vector<juce::String> texts; // after item 1
        int chosen;
    } cases[] = {
        { {}, {}, 1 },
        { tracks ({ { "Drums", false }, { "perc loop", false }, { "transition", false }, { "riser FX", false } }), {}, 1 },
        { tracks ({ { "vocal chops", false }, { "Vocal chops", false } }), { "the melody you sang in Vocal chops" }, 1 },
        { tracks ({ { "VOCAL lead", false }, { "hook", true } }),
          { "the melody you sang in VOCAL lead", "the melody you sang in hook" },
          1 },
        { tracks ({ { "bass", false }, { "Grand Piano", false }, { "keys", false } }),
          { "the notes of bass", "the notes of Grand Piano", "the notes of keys" },
          101 },
    };
    for (const auto& c : cases)
    {
        const auto got = sv::ai::notesSources (c.tracks);
        // This has to stop the test on a mismatch, as the loop below indexes items by the expected
        // texts.
        ASSERT_EQ (got.items.size(), c.texts.size() + 1);
        EXPECT_EQ (got.items[0].id, 1);
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ (got.items[i + 1].text, c.texts[i]);
        // In the last case 101 is Grand Piano, at index 1: a piano counts as keys and comes before
        // the track named keys, which would be 102. Without such a track the choice stays at item
        // 1.
        EXPECT_EQ (got.chosen, c.chosen);
    }
}

TEST (LayerPopupRules, SpanSecondLineAndKindRows)
{
    const std::vector<sv::song::Section> sections{ { "intro", 0, 2 }, { "verse", 2, 4 }, { "chorus", 6, 4 } };
    // The arguments are the first section and a count. A count that reaches the end or runs past
    // it gives the same text, so 3 and 9 both read as the whole song.
    EXPECT_EQ (sv::ai::spanText (sections, 0, 3), "the whole song");
    EXPECT_EQ (sv::ai::spanText (sections, 0, 9), "the whole song");
    EXPECT_EQ (sv::ai::spanText (sections, 1, 2), "verse + chorus");
    EXPECT_EQ (sv::ai::spanText (sections, 2, 5), "chorus") << "none past the last section";

    // The first argument is the mode, 1 for a flip and 0 for a generated sound. The second is the
    // notes source's id: 1 has the sound follow the chords, while 100 and up put the source's text
    // at the start of the sentence with its first letter raised.
    EXPECT_EQ (sv::ai::secondLine (1, 1, {}, "verse"),
               "A loop from your library flipped over verse: in key, in time, chopped so it's yours.");
    EXPECT_EQ (sv::ai::secondLine (0, 1, {}, "verse"),
               "A sound from your library that fits your words, over verse, in time and following your chords.");
    EXPECT_EQ (sv::ai::secondLine (0, 101, "the melody you sang in hook", "the whole song"),
               "The melody you sang in hook over the whole song, played on a sound from your library that fits your words.");
    EXPECT_EQ (sv::ai::secondLine (0, 100, "the notes of keys", "chorus"),
               "The notes of keys over chorus, played on a sound from your library that fits your words.");

    // Eleven buttons of 60 text pixels: 88 wide with 8 between, five to a row ending by x0 + 576.
    const auto rows = sv::ai::kindRows (std::vector<int> (11, 60), 100, 50);
    // With x0 at 100 a row may reach 676. The fifth button ends at 124 + 4 * 96 + 88 = 596, and a
    // sixth would end at 692, so it wraps. Eleven buttons make rows of 5, 5 and 1, the first 164
    // below the given y.
    EXPECT_EQ (rows.rows, 3);
    EXPECT_EQ (rows.buttons[0], juce::Rectangle<int> (124, 214, 88, 30));
    EXPECT_EQ (rows.buttons[4].getRight(), 124 + 4 * 96 + 88);
    EXPECT_EQ (rows.buttons[5], juce::Rectangle<int> (124, 252, 88, 30)) << "38 lower";
    EXPECT_EQ (rows.buttons[10], juce::Rectangle<int> (124, 290, 88, 30));
    EXPECT_EQ (sv::ai::kindRows ({ 700 }, 0, 0).rows, 1) << "a button too wide for any row still starts the first";
}

// Opens a song and puts the test's own loop counts into the status the popup reads, so which kinds
// have loops doesn't depend on a real library.
class LayerPopupTest : public PageTest
{
protected:
    // Loops per LoopKind value. The status source reads this on each call, so a test can change it
    // while a popup is open.
    std::vector<int> counts = std::vector<int> (17, 0);
    // How often the popup asked to be closed. The callback does nothing else, so a test can go on
    // using the popup afterwards.
    int closes = 0;

    void SetUp() override
    {
        PageTest::SetUp();
        openSong ("layer-popup");
        // Works on a copy of the song's real status and replaces the loop counts alone; the other
        // fields stay as the open song has them.
        context.follow = [this]
        {
            auto s = p.song.getStatus();
            s.loopCounts = counts;
            return s;
        };
    }

    // The size is fixed because the tests check positions worked out from 1120 by 760, such as the
    // card's left edge at 260. The default span is the whole song of three sections.
    std::unique_ptr<sv::ai::LayerPopup> make (int first = 0, int count = 3)
    {
        auto popup = std::make_unique<sv::ai::LayerPopup> (context, theme, first, count, [this] { ++closes; });
        popup->setSize (1120, 760);
        return popup;
    }

    // Finds a button by its id property, not its text, which changes with the counts. An unknown
    // id gives null, and the callers dereference the result at once, so they must pass an id the
    // popup has.
    static juce::TextButton* kind (sv::ai::LayerPopup& popup, const char* id)
    {
        for (auto& b : popup.kindButtons)
            if (b->getProperties()["id"].toString() == id)
                return b.get();
        return nullptr;
    }
};

TEST_F (LayerPopupTest, TheFlipModeShowsTheKindsWithTheirCountsAndMovesOffAnEmptyOne)
{
    counts[(size_t) LoopKind::lead] = 3;
    counts[(size_t) LoopKind::keys] = 2;
    counts[(size_t) LoopKind::bells] = 1;
    auto popup = make();
    EXPECT_TRUE (popup->chosenKind.isEmpty()) << "no kind before the flip mode";
    EXPECT_TRUE (popup->description.isVisible());
    EXPECT_FALSE (kind (*popup, "bass")->isVisible());
    EXPECT_EQ (popup->generateButton.getButtonText(), "Generate sound");

    // triggerClick posts a message instead of clicking at once, so the loop has to run before the
    // result can be checked.
    popup->flipButton.triggerClick();
    host.pumpMessages (5);
    EXPECT_EQ (popup->mode, 1);
    EXPECT_EQ (popup->chosenKind, "keyboard") << "Bass first, but it has no loops: the first enabled kind";
    // 2 keys + 1 bells: the button shows the total of its kind's whole list. Synth has 3 loops as
    // well, through lead, but comes after the keyboard.
    EXPECT_EQ (kind (*popup, "keyboard")->getButtonText(), "Keys  3");
    EXPECT_EQ (kind (*popup, "bass")->getButtonText(), "Bass  0");
    EXPECT_FALSE (kind (*popup, "bass")->isEnabled());
    EXPECT_TRUE ((bool) kind (*popup, "keyboard")->getProperties()["primary"]);
    EXPECT_FALSE ((bool) kind (*popup, "synth")->getProperties()["primary"]);
    EXPECT_FALSE (popup->description.isVisible());
    EXPECT_EQ (popup->generateButton.getButtonText(), "Flip it");
    // 225 + 164 = 389: the flip card is 310 high and centred, and the first row of kinds starts
    // 164 below its top, as in kindRows.
    EXPECT_EQ (kind (*popup, "drums")->getY(), (760 - 310) / 2 + 164);

    popup->heavyButton.triggerClick();
    host.pumpMessages (5);
    EXPECT_EQ (popup->flipStrength, 3);
    popup->generateSoundButton.triggerClick();
    host.pumpMessages (5);
    // Leaving the flip mode clears the kind, so coming back has to choose one again from the
    // counts.
    EXPECT_TRUE (popup->chosenKind.isEmpty());
    EXPECT_EQ (popup->flipStrength, 3) << "the strength stays across modes";
}

TEST_F (LayerPopupTest, AFlipStoresItsOwnArgumentsAndQueuesThePickedLoopKind)
{
    counts[(size_t) LoopKind::bells] = 1;
    auto popup = make (1, 2);
    // Mode and kind are set by direct calls here, so no messages need to run until the strength
    // button is clicked.
    popup->setMode (1);
    popup->pickKind (kind (*popup, "keyboard"));
    popup->lightButton.triggerClick();
    host.pumpMessages (5);
    popup->start();
    // Keys has no loops, so the keyboard button queues bells: the kind sent is the first with
    // loops.
    EXPECT_EQ (context.calls.last ("queueEditWith"),
               juce::String ((int) LoopKind::bells) + ", " + juce::String ((int) sv::song::EditOp::flipSample));
    ASSERT_EQ (context.editArgs.flips.size(), 1u);
    // First section 1, two sections, strength 1 for light.
    EXPECT_EQ (context.editArgs.flips[0], (std::array<int, 3>{ 1, 2, 1 }));
    EXPECT_EQ (closes, 1);

    // A kind without loops: the sentence, nothing queued, still open.
    counts.assign (17, 0);
    popup->showType();
    popup->start();
    EXPECT_EQ (popup->message, "No loops of that kind in your sample folders yet: add a folder (Write page), or try AI generate.");
    EXPECT_EQ (context.calls.count ("queueEditWith"), 1);
    EXPECT_EQ (closes, 1);
}

TEST_F (LayerPopupTest, GenerateSoundNeedsWordsAndKeysTheRequestByTrack)
{
    auto popup = make (0, 3);
    // Spaces alone count as no words.
    popup->description.setText ("   ", false);
    popup->start();
    EXPECT_EQ (popup->message, "Type what it should sound like, e.g. \"a vibrant colorful synth\".");
    EXPECT_EQ (context.calls.count ("queueEditWith"), 0);

    popup->description.setText ("  a vibrant colorful synth ", false);
    popup->notesSource.setSelectedId (1, juce::dontSendNotification);
    popup->start();
    // Item 1 names no track, so the request goes out under -1, and the text and span are stored
    // under that same key.
    EXPECT_EQ (context.calls.last ("queueEditWith"), "-1, " + juce::String ((int) sv::song::EditOp::resound));
    EXPECT_EQ (context.editArgs.resoundText[-1], (std::pair<juce::String, bool>{ "a vibrant colorful synth", false }));
    EXPECT_EQ (context.editArgs.resoundSpan[-1], (std::pair<int, int>{ 0, 3 }));

    popup->notesSource.setSelectedId (101, juce::dontSendNotification); // the vocal
    popup->start();
    // 101 - 100 = track 1. The words are still in the field from the start before.
    EXPECT_EQ (context.calls.last ("queueEditWith"), "1, " + juce::String ((int) sv::song::EditOp::resound));
    EXPECT_EQ (closes, 2);

    // Sections the song no longer holds, or none: nothing at all.
    for (auto [first, count] : { std::pair{ 2, 2 }, { -1, 1 }, { 0, 0 } })
    {
        // The song has three sections: 2 + 2 runs past the end, -1 lies before the start and a
        // count of 0 holds nothing. The words are filled in, so the span alone stops these starts.
        auto stale = make (first, count);
        stale->description.setText ("piano", false);
        stale->start();
        EXPECT_TRUE (stale->message.isEmpty());
    }
    EXPECT_EQ (context.calls.count ("queueEditWith"), 2);
    EXPECT_EQ (closes, 2);
}

TEST_F (LayerPopupTest, ThePressOutsideClosesAndTheCardDrawsItsLinesAndMessage)
{
    auto popup = make (1, 1);
    // The popup is both the event's component and its originator, so x and y are in the popup's
    // own coordinates.
    auto at = [&] (float x, float y)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0, 0, 0, 0, popup.get(),
                                 popup.get(), juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, false);
    };
    popup->mouseDown (at (560, 380));
    EXPECT_EQ (closes, 0);
    // One pixel left of the card, while the press before was in the middle of it.
    popup->mouseDown (at (259, 380)); // x0 is 260
    EXPECT_EQ (closes, 1);

    // Set directly, so that drawing is tested without a failed start.
    popup->message = "Type what it should sound like, e.g. \"a vibrant colorful synth\".";
    const auto d = svtest::drawComponent (*popup);
    EXPECT_NE (d.find ("Generatealayer"), nullptr);
    // The drawn text is recorded without spaces, so the expected text loses them too. The Keys
    // track appears without being picked, as the notes sources prefer keys.
    const auto* second = d.find (
        juce::String ("The notes of Keys over chorus, played on a sound from your library that fits your words.").removeCharacters (" "));
    EXPECT_NE (second, nullptr);
    const auto* message = d.find (popup->message.removeCharacters (" "));
    ASSERT_NE (message, nullptr);
    // This card is 286 high, from 237 to 523, and the message's baseline must lie lower than 26 px
    // above its bottom, at 497.
    EXPECT_GT (message->baseline, (float) ((760 - 286) / 2 + 286 - 26));
    // The dimmed area without a backdrop: black at 0x99 over nothing.
    EXPECT_EQ (d.at (5, 5).getAlpha(), 0x99);
}
} // namespace
