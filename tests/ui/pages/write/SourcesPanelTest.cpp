// The sample-sources panel: which rows show for a tab and a search, the click and wheel decisions,
// the switches sent through the page context (one write for ALL OFF, the newest rows kept), and the
// drawing of the empty list, a sample hit and the chosen tab.

#include "ui/look/LookTestSupport.h"
#include "ui/pages/PageFixture.h"

#include "ui/pages/write/SourcesPanel.h"

namespace
{
using sv::song::library::PackRow;
using svtest::PageTest;
namespace src = sv::ui::sources;

PackRow row (int kind, const char* pack, std::initializer_list<const char*> names, bool on = true)
{
    PackRow r;
    r.kind = kind;
    r.pack = pack;
    r.on = on;
    for (auto* n : names)
        r.names.add (n);
    r.count = r.names.size();
    return r;
}

std::vector<PackRow> library()
{
    return { row (0, "Lo-Fi Keys", { "rhodes chord", "felt piano" }), row (0, "Trap Drums", { "808 boom", "hat roll" }),
             row (1, "Soul Strings", { "violin swell", "Cello Low" }, false), row (2, "My Folder", { "kick one", "piano loop" }) };
}

juce::MouseEvent mouseAt (juce::Component& c, float x, float y)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0, 0, 0, 0, &c, &c,
                             juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, false);
}

/** The first text run that starts with text (runs hold no spaces; long texts end in an ellipsis). */
const svtest::TextRun* drawn (const svtest::Drawing& d, const juce::String& text)
{
    const auto wanted = text.removeCharacters (" ");
    for (const auto& run : d.runs)
        if (run.text.startsWith (wanted))
            return &run;
    return nullptr;
}

TEST (SourcesRules, TabsAndSearchChooseTheRowsAndTheirReason)
{
    const auto rows = library();
    struct Case
    {
        int tab;
        const char* search;
        std::vector<const char*> packs;
        std::vector<const char*> reasons; // matchIn of each shown row
    } cases[] = {
        { 0, "", { "Lo-Fi Keys", "Trap Drums", "Soul Strings", "My Folder" }, { "", "", "", "" } },
        { 1, "", { "Lo-Fi Keys", "Trap Drums" }, { "", "" } },
        { 2, "", { "Soul Strings" }, { "" } },
        { 3, "  ", { "My Folder" }, { "" } },
        { 0, "PIANO", { "Lo-Fi Keys", "My Folder" }, { "felt piano", "piano loop" } }, // the first sample that holds it
        { 0, "keys", { "Lo-Fi Keys" }, { "" } },                                       // a pack name match wins: no reason
        { 0, "cello", { "Soul Strings" }, { "Cello Low" } },
        { 1, "cello", {}, {} },
        { 0, "nothing like it", {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto got = src::shown (rows, c.tab, c.search);
        // The index the panel searches through picks the same rows and the same reasons.
        const auto index = src::searchIndex (rows);
        const auto picked = src::shownRows (rows, index, c.tab, c.search);
        ASSERT_EQ (picked.size(), got.size()) << c.search;
        for (size_t i = 0; i < picked.size(); ++i)
        {
            EXPECT_EQ (rows[(size_t) picked[i]].pack, got[i].pack);
            const int name = src::matchedName (index, picked[i], c.search);
            EXPECT_EQ (name < 0 ? juce::String() : rows[(size_t) picked[i]].names[name], src::matchIn (got[i], c.search));
        }
        ASSERT_EQ (got.size(), c.packs.size()) << c.tab << " " << c.search;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ (got[i].pack, c.packs[i]) << c.search;
            EXPECT_EQ (src::matchIn (got[i], c.search), c.reasons[i]) << c.search;
        }
    }
}

TEST (SourcesRules, EmptyListSentences)
{
    EXPECT_EQ (src::emptyText (0, ""), "Nothing here yet.");
    EXPECT_EQ (src::emptyText (1, ""), "Nothing here yet.");
    EXPECT_EQ (src::emptyText (3, ""), "Nothing here yet.");
    EXPECT_EQ (src::emptyText (2, ""),
               "No WAVS samples found yet. They're read from Documents > WAVS > Samples (press SCAN after downloading).");
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ (src::emptyText (tab, "  soul "), "Nothing matches \"soul\" here.");
}

TEST (SourcesRules, ClicksFollowThePanelsOrder)
{
    const auto g = src::geometry (1120, 760);
    ASSERT_EQ (g.box(), juce::Rectangle<int> (200, 80, 720, 600));
    ASSERT_EQ (g.fit, 11);
    const auto tabs = src::tabRects (g, { 20.0f, 40.0f, 30.0f, 50.0f });
    EXPECT_FLOAT_EQ (tabs[0].getX(), 228.0f);
    EXPECT_FLOAT_EQ (tabs[1].getX(), 228.0f + 48.0f + 8.0f);
    EXPECT_FLOAT_EQ (tabs[3].getRight(), tabs[2].getRight() + 8.0f + 78.0f);

    struct Case
    {
        float x, y;
        int shown, firstRow;
        src::Click::What what;
        int index;
    } cases[] = {
        { 150, 300, 3, 0, src::Click::hide, -1 },                                                    // outside the box
        { 919.9f, 300, 3, 0, src::Click::nothing, -1 },                                              // inside, right of the rows
        { 920, 300, 3, 0, src::Click::hide, -1 },                                                    // the box ends at x0 + 720
        { 870, 100, 3, 0, src::Click::hide, -1 },                                                    // the close square
        { 240, 240, 3, 0, src::Click::chooseTab, 0 },                                                // a tab
        { 290, 240, 3, 0, src::Click::chooseTab, 1 },   { 820, 240, 3, 0, src::Click::allOff, -1 },  // x0 + 606 ..
        { 720, 240, 3, 0, src::Click::allOn, -1 },                                                   // x0 + 510 ..
        { 800, 240, 3, 0, src::Click::nothing, -1 },                                                 // between ALL ON and ALL OFF
        { 400, 284, 3, 0, src::Click::flipRow, 0 },                                                  // the first row's top
        { 400, 316, 3, 0, src::Click::nothing, -1 },                                                 // the 2 px gap under it
        { 400, 318, 3, 0, src::Click::flipRow, 1 },     { 400, 352, 2, 0, src::Click::nothing, -1 }, // past the shown rows
        { 400, 284, 5, 2, src::Click::flipRow, 2 },                                                  // scrolled: the top row is the third
        { 400, 220, 5, 2, src::Click::nothing, -1 },                                                 // a scrolled-away row above the list
    };
    for (const auto& c : cases)
    {
        const auto got = src::click (g, tabs, { c.x, c.y }, c.shown, c.firstRow);
        EXPECT_EQ (got.what, c.what) << c.x << ", " << c.y;
        if (c.what == src::Click::chooseTab || c.what == src::Click::flipRow)
            EXPECT_EQ (got.index, c.index) << c.x << ", " << c.y;
    }
}

TEST (SourcesRules, TheWheelNeverScrollsPastTheLastFullPage)
{
    struct Case
    {
        int firstRow;
        double carry;
        float deltaY;
        bool smooth;
        int shown;
        int wantRow;
        double wantCarry;
        bool moved;
    } cases[] = {
        { 0, 0.0, -0.3f, false, 5, 0, 0.0, true },  // 5 rows, 11 fit: stays 0
        { 0, 0.0, -0.3f, false, 20, 3, 0.0, true }, // down 3 rows
        { 8, 0.0, -0.3f, false, 20, 9, 0.0, true }, // limited to 20 - 11
        { 2, 0.0, 0.5f, false, 20, 0, 0.0, true },  // up past the first row
        { 0, 0.0, -0.1f, true, 20, 0, 0.6, false }, // a smooth wheel keeps the part row
        { 0, 0.6, -0.1f, true, 20, 1, 0.2, true },  // and carries it into the next
    };
    for (const auto& c : cases)
    {
        const auto s = src::wheel (c.firstRow, c.carry, c.deltaY, c.smooth, c.shown, 11);
        EXPECT_EQ (s.firstRow, c.wantRow) << c.firstRow << " " << c.deltaY;
        EXPECT_NEAR (s.carry, c.wantCarry, 1e-6) << c.firstRow << " " << c.deltaY;
        EXPECT_EQ (s.moved, c.moved);
    }
}

TEST_F (PageTest, RowsFlipAtOnceAndOnlyTheNewestSwitchsRowsShow)
{
    SourcesPanel panel (context, theme);
    panel.setSize (1120, 760);
    panel.rows = library();
    panel.tab = 0;

    panel.mouseUp (mouseAt (panel, 400, 320)); // the second row: "Trap Drums", on
    ASSERT_EQ (context.packSwitches.size(), 1u);
    EXPECT_EQ (context.packSwitches[0].packs, (std::vector<std::pair<int, juce::String>>{ { 0, "Trap Drums" } }));
    EXPECT_FALSE (context.packSwitches[0].on);
    EXPECT_FALSE (panel.rows[1].on) << "the switch flips before the worker is back";

    panel.mouseUp (mouseAt (panel, 400, 320)); // and back on
    ASSERT_EQ (context.packSwitches.size(), 2u);
    EXPECT_TRUE (context.packSwitches[1].on);

    // The newer switch's rows come back first; the older's must not undo them.
    auto newest = library();
    newest[1].count = 99;
    context.packSwitches[1].done (newest);
    auto older = library();
    older[1].on = false;
    context.packSwitches[0].done (older);
    EXPECT_EQ (panel.rows[1].count, 99);
    EXPECT_TRUE (panel.rows[1].on);
    EXPECT_EQ (panel.firstRow, 0);
}

TEST_F (PageTest, AllOffSwitchesTheShownRowsInOneRequest)
{
    SourcesPanel panel (context, theme);
    panel.setSize (1120, 760);
    panel.rows = library();
    panel.tab = 0;
    panel.searchBox.setText ("piano", juce::dontSendNotification);

    panel.mouseUp (mouseAt (panel, 820, 240));
    ASSERT_EQ (context.packSwitches.size(), 1u) << "one request, so one write of the file";
    EXPECT_EQ (context.packSwitches[0].packs, (std::vector<std::pair<int, juce::String>>{ { 0, "Lo-Fi Keys" }, { 2, "My Folder" } }));
    EXPECT_FALSE (context.packSwitches[0].on);
    EXPECT_FALSE (panel.rows[0].on);
    EXPECT_TRUE (panel.rows[1].on) << "a row the search hides keeps its switch";
    EXPECT_FALSE (panel.rows[3].on);

    // A tab change returns to the top; a click outside hides the panel and keeps its state.
    panel.firstRow = 3;
    panel.mouseUp (mouseAt (panel, 240, 240));
    EXPECT_EQ (panel.tab, 0);
    EXPECT_EQ (panel.firstRow, 0);
    panel.setVisible (true);
    panel.mouseUp (mouseAt (panel, 10, 10));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (panel.searchBox.getText(), "piano");
}

TEST_F (PageTest, TheSearchBoxResetsTheListAndEscapeClearsIt)
{
    SourcesPanel panel (context, theme);
    panel.setSize (1120, 760);
    EXPECT_EQ (panel.searchBox.getBounds(), juce::Rectangle<int> (228, 192, 664, 34));
    EXPECT_EQ (panel.tab, 2) << "it opens on WAVS";
    panel.firstRow = 4;
    panel.searchBox.setText ("soul", true);
    host.pumpMessages (5); // the box tells of a change asynchronously
    EXPECT_EQ (panel.firstRow, 0);
    panel.firstRow = 4;
    ASSERT_TRUE (panel.searchBox.onEscapeKey != nullptr);
    panel.searchBox.onEscapeKey();
    EXPECT_TRUE (panel.searchBox.getText().isEmpty());
    EXPECT_EQ (panel.firstRow, 0);
}

TEST_F (PageTest, TheListDrawsItsSentenceTheSampleHitAndTheChosenTab)
{
    SourcesPanel panel (context, theme);
    panel.setSize (1120, 760);

    // An empty library: the WAVS sentence on WAVS, the search's on any tab.
    auto empty = svtest::drawComponent (panel);
    EXPECT_NE (drawn (empty, "No WAVS samples found yet."), nullptr);
    EXPECT_EQ (drawn (empty, "Nothing here yet."), nullptr);
    panel.searchBox.setText ("zzz", juce::dontSendNotification);
    EXPECT_NE (drawn (svtest::drawComponent (panel), "Nothing matches \"zzz\" here."), nullptr);
    panel.searchBox.setText ("", juce::dontSendNotification);
    panel.tab = 3;
    EXPECT_NE (drawn (svtest::drawComponent (panel), "Nothing here yet."), nullptr);

    // A sample hit: the pack name in at most half of the name area, the sample in the light accent.
    panel.tab = 0;
    panel.rows = { row (0, "A Pack With A Rather Long Name That Goes On And On", { "warm piano chord" }) };
    panel.searchBox.setText ("piano", juce::dontSendNotification);
    auto hit = svtest::drawComponent (panel);
    const auto* sample = drawn (hit, "warm piano chord");
    ASSERT_NE (sample, nullptr);
    EXPECT_LE (sample->x, 228.0f + 86.0f + 214.0f + 1.0f);
    EXPECT_GT (sample->x, 228.0f + 86.0f);

    // The chosen tab is filled light with dark text; the others in the raised colour.
    const auto tabs =
        src::tabRects (src::geometry (1120, 760), { sv::ui::mono (10.5f, false, 0.14f).getStringWidthFloat ("ALL"),
                                                    sv::ui::mono (10.5f, false, 0.14f).getStringWidthFloat ("SPLICE"), 0, 0 });
    EXPECT_TRUE (svtest::near (hit.at ((int) tabs[0].getX() + 3, (int) tabs[0].getCentreY()), juce::Colour (0xffe9e9ec)));
    EXPECT_TRUE (svtest::near (hit.at ((int) tabs[1].getX() + 3, (int) tabs[1].getCentreY()), theme->raised));
}
} // namespace
