// The voice cards' rules: display texts, which voices a tab and a search show, the hidden list, the
// overlay's layout, the scroll and the visible cards, the card menu, picture files and the texts.

#include "ui/pages/common/VoiceCardsRules.h"

#include <gtest/gtest.h>

namespace
{
namespace cards = sv::ai::cards;

// fromUTF8 is needed because the middle dot is not ASCII, and juce::String reads a plain char
// literal as ASCII.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// A name counts as made from another voice only when it ends in " - " plus one of five style
// words, in any case. "Me-Deep" lacks the spaces and "Deeper" is not a style word, so both keep
// their name as the title and count as recordings. The text before the separator may be empty. The
// style is looked at before the built-in names: "Veskar_Sing - Deep" is a made voice, while
// "veskar_RAP" is still built in despite its case.
TEST (VoiceCardsRules, AboutNamesBuiltInMadeAndRecordedVoices)
{
    struct Case
    {
        const char* name;
        juce::String title;
        const char* description;
        bool made;
    };
    const Case cases[] = {
        { "Veskar_Sing", "Veskar_Sing", "Brakkensol voice: singing", false },
        { "veskar_RAP", "veskar_RAP", "Brakkensol voice: rap", false },
        { "Me - Deep", "Me" + dot + "Deep", "low, full, baritone", true },
        { "Me - warm", "Me" + dot + "Warm", "soft, round, mellow", true }, // the variant as the table spells it
        { "Ann Lee - RASPY", "Ann Lee" + dot + "Raspy", "gritty, rock, rap", true },
        { "x - Bright", "x" + dot + "Bright", "light, pop, forward", true },
        { "Me - Airy", "Me" + dot + "Airy", "high, breathy, r&b", true },
        { " - Deep", dot + "Deep", "low, full, baritone", true },
        { "Veskar_Sing - Deep", "Veskar_Sing" + dot + "Deep", "low, full, baritone", true },
        { "Deep", "Deep", "your recording", false },
        { "Me-Deep", "Me-Deep", "your recording", false },
        { "Me - Deeper", "Me - Deeper", "your recording", false },
        { "", "", "your recording", false },
    };
    for (const auto& c : cases)
    {
        // The name goes in as stored, with a hyphen; only the returned title carries the dot.
        const auto a = cards::about (c.name);
        EXPECT_EQ (a.title, c.title) << c.name;
        EXPECT_EQ (a.description, c.description) << c.name;
        EXPECT_EQ (a.madeFromYours, c.made) << c.name;
    }
}

TEST (VoiceCardsRules, ShownVoicesFollowHidingTabsAndSearch)
{
    // The voices are in no sorted order, so the expected lists also prove that filtering keeps the
    // order given.
    const juce::StringArray voices{ "Veskar_Sing", "Me", "Me - Deep", "Me - Airy", "Ann - Deep", "Other" };
    // Hiding goes by the whole name: "Me" disappears, but "Me - Deep" and "Me - Airy" stay
    // although they were made from it.
    juce::var hidden (juce::Array<juce::var>{ "Me", "Veskar_Sing" });
    using List = std::vector<juce::String>;
    struct Case
    {
        int tab;
        const char* query;
        List shown;
    };
    // The tab and the search both have to accept a voice. The recordings tab takes everything that
    // is not a made voice, so the built-in one appears there too, and "deep" finds nothing in it
    // because only made voices match. "Other" is found by its name, "singing" only through the
    // description.
    const Case cases[] = {
        { cards::allVoices, "", { "Veskar_Sing", "Me - Deep", "Me - Airy", "Ann - Deep", "Other" } }, // built-ins never hide
        { cards::madeFromYours, "", { "Me - Deep", "Me - Airy", "Ann - Deep" } },
        { cards::recordings, "", { "Veskar_Sing", "Other" } },
        { cards::allVoices, "baritone", { "Me - Deep", "Ann - Deep" } }, // by description
        { cards::allVoices, "  OTHER ", { "Other" } },                   // trimmed, case ignored
        { cards::allVoices, "singing", { "Veskar_Sing" } },
        { cards::allVoices, "Me \xc2\xb7 Deep", {} }, // never the display title
        { cards::recordings, "deep", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cards::shownVoices (voices, hidden, c.tab, juce::String::fromUTF8 (c.query)), c.shown) << c.tab << " " << c.query;

    // Read as a list, the string "Me" would hide one voice and leave 5.
    EXPECT_EQ (cards::shownVoices (voices, "Me", cards::allVoices, {}).size(), 6u) << "a stored value that is not an array hides nothing";
    EXPECT_EQ (cards::shownVoices (voices, {}, cards::allVoices, {}).size(), 6u);
}

TEST (VoiceCardsRules, TheHiddenListGrowsOnceAndCountsOnlyArrays)
{
    EXPECT_EQ (cards::hiddenCount ({}), 0);
    EXPECT_EQ (cards::hiddenCount ("Me"), 0);
    // A stored value of the wrong type is replaced by a new array, so the first removal works
    // whatever was saved before.
    const auto once = cards::withHidden ("not a list", "Me");
    ASSERT_TRUE (once.isArray());
    EXPECT_EQ (juce::JSON::toString (once, true), "[\"Me\"]");
    // The inner call appends "Ann"; the outer one finds "Me" already there and adds nothing.
    // Without that check the count in the menu would be too high.
    const auto twice = cards::withHidden (cards::withHidden (once, "Ann"), "Me");
    EXPECT_EQ (juce::JSON::toString (twice, true), "[\"Me\", \"Ann\"]");
    EXPECT_EQ (cards::hiddenCount (twice), 2);
}

TEST (VoiceCardsRules, TheLayoutCentresThePanelAndStacksItsPieces)
{
    const auto l = cards::layout (1120, 760);
    // Centred: (1120 - 720) / 2 = 200 and (760 - 620) / 2 = 70. The inner area is then inset by 24
    // px at the sides and 20 px at top and bottom.
    EXPECT_EQ (l.panel, juce::Rectangle<int> (200, 70, 720, 620));
    EXPECT_EQ (l.inner, juce::Rectangle<int> (224, 90, 672, 580));
    // Aligned to the right edge of the inner area: 812 + 84 = 224 + 672 = 896.
    EXPECT_EQ (l.close, juce::Rectangle<int> (812, 94, 84, 32));
    EXPECT_EQ (l.search, juce::Rectangle<int> (224, 142, 672, 40));
    // Downwards the gaps are 14 px: the search ends at 142 + 40 = 182, the tabs start at 196 and
    // end at 228, the grid starts at 242. Between tabs the gap is 8 px.
    EXPECT_EQ (l.allTab, juce::Rectangle<int> (224, 196, 120, 32));
    EXPECT_EQ (l.madeTab, juce::Rectangle<int> (352, 196, 150, 32));
    EXPECT_EQ (l.recordingsTab, juce::Rectangle<int> (510, 196, 120, 32));
    // The buttons are placed from the bottom, 630 + 40 = 670 being the inner area's lower edge, so
    // the grid takes whatever height is left.
    EXPECT_EQ (l.makeButton, juce::Rectangle<int> (224, 630, 290, 40));
    EXPECT_EQ (l.addButton, juce::Rectangle<int> (524, 630, 190, 40));
    EXPECT_EQ (l.grid, juce::Rectangle<int> (224, 242, 672, 374)) << "14 px stay free above the buttons";

    // A big window keeps the panel at 720 x 620; a small one shrinks it and leaves the grid no room.
    EXPECT_EQ (cards::layout (1600, 1000).panel, juce::Rectangle<int> (440, 190, 720, 620));
    const auto tiny = cards::layout (300, 200);
    // A small window keeps a 20 px margin on each side: 300 - 40 = 260 and 200 - 40 = 160.
    EXPECT_EQ (tiny.panel, juce::Rectangle<int> (20, 20, 260, 160));
    // The grid normally starts 152 px below the inner top, but only 120 px are there, so its top
    // is held at the inner bottom and its height at 0 rather than going negative.
    EXPECT_EQ (tiny.grid.getHeight(), 0);
    EXPECT_EQ (tiny.grid.getY(), tiny.inner.getBottom());
    // The margins alone exceed 10 px, so nothing remains for the panel.
    const auto none = cards::layout (10, 10);
    EXPECT_TRUE (none.panel.isEmpty());
    EXPECT_TRUE (none.inner.isEmpty());
}

TEST (VoiceCardsRules, TheScrollStopsAtTheLastRow)
{
    // 9 voices make 5 rows: 5 x 78 - 10 = 380 px of cards.
    EXPECT_EQ (cards::clampScroll (1000.0f, 9, 300), 80.0f);
    // The limit is 380 - 300 = 80, so 50 is in range and passes unchanged.
    EXPECT_EQ (cards::clampScroll (50.0f, 9, 300), 50.0f);
    EXPECT_EQ (cards::clampScroll (-5.0f, 9, 300), 0.0f);
    // Here the cards are shorter than the view: 380 - 500 = -120, which must not become the upper
    // limit.
    EXPECT_EQ (cards::clampScroll (40.0f, 9, 500), 0.0f) << "never below 0";
    EXPECT_EQ (cards::clampScroll (40.0f, 0, 0), 0.0f);
    // The sign is turned round, so a negative wheel delta raises the offset and moves the cards
    // up. The flag selects the factor: 160 px per unit when false, 300 when true (0.5 x 300 =
    // 150).
    EXPECT_EQ (cards::wheelScroll (-1.0f, false), 160.0f);
    EXPECT_EQ (cards::wheelScroll (0.5f, true), -150.0f);
}

TEST (VoiceCardsRules, CardsSitInTwoColumnsAndOnlyThoseInTheGridAreVisible)
{
    // The width fits two 200 px cards and the 10 px gap between them.
    const juce::Rectangle<int> grid (10, 20, 410, 300);
    EXPECT_EQ (cards::cardBounds (0, grid, 0.0f), juce::Rectangle<float> (10.0f, 20.0f, 200.0f, 68.0f));
    // Card 3 is in the second column of the second row: x = 10 + 200 + 10 = 220, y = 20 + 78 - 30
    // = 68.
    EXPECT_EQ (cards::cardBounds (3, grid, 30.0f), juce::Rectangle<float> (220.0f, 68.0f, 200.0f, 68.0f));

    // The range matches the rule card by card: skipped only when wholly above or below the grid.
    for (const int count : { 0, 1, 2, 9, 40 })
        for (float scroll = 0.0f; scroll < 1600.0f; scroll += 7.5f)
        {
            // The range is half-open, last being one past the final visible card. The loop scrolls
            // beyond the end of the cards too, where the range has to come out empty.
            const auto [first, last] = cards::visibleCards (count, grid, scroll);
            for (int i = 0; i < count; ++i)
            {
                const auto card = cards::cardBounds (i, grid, scroll);
                // Touching an edge still counts as visible. At scroll 90, cards 10 and 11 start at
                // 20 + 5 x 78 - 90 = 320, exactly the grid's bottom, and must be in the range.
                const bool drawn = !(card.getBottom() < (float) grid.getY() || card.getY() > (float) grid.getBottom());
                EXPECT_EQ (drawn, i >= first && i < last) << "card " << i << " of " << count << " at scroll " << scroll;
            }
        }
}

// The first flag means there are no voices at all; the text then depends on the machine and not on
// the tab. Otherwise the made tab can explain how to get such voices, and the other tabs say that
// nothing matches.
TEST (VoiceCardsRules, AnEmptyGridSaysWhyForTheMachineAndTheTab)
{
    EXPECT_EQ (cards::emptyGridText (false, cards::madeFromYours, true, false),
               "No voices made from yours yet: \"Make voices from a recording\" makes five from one clip of you.");
    EXPECT_EQ (cards::emptyGridText (false, cards::allVoices, false, true), "Nothing matches.");
    EXPECT_EQ (cards::emptyGridText (false, cards::recordings, false, false), "Nothing matches.");
    EXPECT_EQ (cards::emptyGridText (true, cards::allVoices, true, false),
               "No voices yet. Open Brakkensol Voice (the voice helper), then add a recording of you, or make voices from one.");
    EXPECT_EQ (cards::emptyGridText (true, cards::madeFromYours, false, false),
               "No voices here. The voice helper needs a Mac with Apple Silicon (M1 or later).");
    EXPECT_EQ (cards::emptyGridText (true, cards::allVoices, false, true),
               "No voices here. The voice helper is for Macs with Apple Silicon only (not Windows).");
}

TEST (VoiceCardsRules, TheCardMenuOffersWhatTheVoiceAllows)
{
    // Flattens a menu into one string so that order, separators and disabled lines are compared
    // together. A separator has no text and shows up as "||"; lines with id 0 cannot be chosen, so
    // they get no "(off)".
    const auto texts = [] (const std::vector<cards::MenuLine>& lines)
    {
        juce::StringArray out;
        for (const auto& l : lines)
            out.add ((l.header ? "# " : "") + l.text + (l.id != 0 && !l.enabled ? " (off)" : ""));
        return out.joinIntoString ("|");
    };
    // A built-in voice gets neither picture lines nor a remove line, but its menu still leads to
    // the removed voices.
    EXPECT_EQ (texts (cards::cardMenu ("Veskar_Sing", true, 0, false)),
               "# Veskar_Sing|A Brakkensol voice: always here (off)||Bring back removed voices (0) (off)");
    EXPECT_EQ (texts (cards::cardMenu ("Me", false, 2, true)),
               "# Me|Set a picture...|Remove its picture||Remove this voice|Bring back removed voices (2)");
    // Removing a picture needs one to exist, and bringing voices back needs a count above 0;
    // otherwise the lines stay in place but disabled.
    EXPECT_EQ (texts (cards::cardMenu ("Me", false, 0, false)),
               "# Me|Set a picture...|Remove its picture (off)||Remove this voice|Bring back removed voices (0) (off)");
    EXPECT_EQ (texts (cards::cardMenu ("Me - Deep", false, 1, true)),
               "# Me - Deep|Set a picture...|Remove its picture (off)||Remove this voice|Bring back removed voices (1)")
        << "a variant shows the picture of the voice it was made from, and has none of its own to remove";
}

TEST (VoiceCardsRules, PicturesGoUnderTheNamesLegalFileName)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pictures");
    const auto files = cards::pictureFiles (folder, "a/b");
    // ASSERT stops the test here, since the indexing below would read past the end of a shorter
    // list.
    ASSERT_EQ (files.size(), 3u);
    // The slash has to be taken out of the name first, or getChildFile would read "a" as a
    // subfolder.
    EXPECT_EQ (files[0].getFileName(), juce::File::createLegalFileName ("a/b") + ".jpg");
    EXPECT_EQ (files[1].getFileExtension(), ".png");
    EXPECT_EQ (files[2].getFileExtension(), ".jpeg");
    EXPECT_EQ (files[0].getParentDirectory(), folder);

    // The extension is lowered to match the spellings that pictureFiles lists; on a case-sensitive
    // disk "Me.JPG" would not be found.
    EXPECT_EQ (cards::pictureTarget (folder, "Me", juce::File ("/x/face.JPG")).getFileName(), "Me.jpg");
    EXPECT_EQ (cards::pictureTarget (folder, "Me", juce::File ("/x/face.Jpeg")).getFileName(), "Me.jpeg");
    EXPECT_EQ (cards::pictureTarget (folder, "Me", juce::File ("/x/face.png")).getFileName(), "Me.png");
    EXPECT_EQ (cards::pictureTarget (folder, "Me", juce::File ("/x/face.webp")).getFileName(), "Me.png") << "found again only as a png";
    EXPECT_EQ (cards::pictureTarget (folder, "Me", juce::File ("/x/face")).getFileName(), "Me.png");
}

TEST (VoiceCardsRules, StatusLinesNameTheVoiceAndTheFile)
{
    EXPECT_EQ (cards::removedText ("Me"), "\"Me\" is removed (right-click any voice to bring it back)");
    EXPECT_EQ (cards::pictureText ("Me"), "Me has its picture (and so do the voices made from it)");
    // The file's name is shown without its folder and extension.
    EXPECT_EQ (cards::addingText (juce::File ("/x/my take.wav")), "Adding \"my take\"...");
    EXPECT_EQ (cards::makingText (juce::File ("/x/my take.m4a")), "Making five voices from \"my take\"...");
}
} // namespace
