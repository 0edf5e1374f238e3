/*
 * Turns the editor's size and state into rectangles, hit tests and header texts, without touching
 * a component. compute() works in steps that build on each other: the frame and the studio area
 * come first, the dock and the header row are measured from them, and the play button is placed
 * again for some pages. The tab functions share three tables and one geometry, so drawing and
 * clicking agree. The split functions read a drag of the line under the studio area, and their
 * result comes back to compute() as input. The remaining functions make the chips' texts and
 * widths and the dock's caption.
 */
#include "ui/EditorLayoutRules.h"

#include "ui/look/Theme.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::layout
{
namespace
{
    // The three tables share one index, so a tab that is added or moved must change in all of them
    // and in tabCount.
    constexpr std::array<int, tabCount> tabWidths{ 64, 72, 72, 72, 64 };
    constexpr std::array<Page, tabCount> tabPages{ Page::write, Page::studio, Page::vocals, Page::grains, Page::sound };
    constexpr std::array<const char*, tabCount> tabLabels{ "WRITE", "STUDIO", "VOCALS", "GRAINS", "SOUND" };

    // A host that ignores the size limits can make the editor smaller than the design: sizes stop at 0.
    Rect box (int x, int y, int w, int h)
    {
        return { x, y, std::max (w, 0), std::max (h, 0) };
    }

    const juce::String& dot()
    {
        static const juce::String text = juce::String::fromUTF8 ("  \xc2\xb7  ");
        return text;
    }
} // namespace

// Adds up the widths before the tab with 22 pixels between neighbours: tab 2 starts at 300 + 86 +
// 94 = 480.
Rect tabBounds (int tab)
{
    if (tab < 0 || tab >= tabCount)
        return {};
    int x = 300;
    for (int i = 0; i < tab; ++i)
        x += tabWidths[(size_t) i] + 22;
    return { x, 20, tabWidths[(size_t) tab], 30 };
}

std::optional<Page> tabPage (int tab)
{
    if (tab < 0 || tab >= tabCount)
        return std::nullopt;
    return tabPages[(size_t) tab];
}

const char* tabLabel (int tab)
{
    return tab >= 0 && tab < tabCount ? tabLabels[(size_t) tab] : "";
}

// Widening by 8 on both sides still leaves 6 dead pixels in each gap: tab 0 takes x 292 to 371,
// tab 1 starts at 378, and 372 to 377 give -1.
int tabAt (int x, int y)
{
    if (y < 10 || y >= 60)
        return -1;
    for (int i = 0; i < tabCount; ++i)
    {
        const auto tab = tabBounds (i);
        if (x >= tab.getX() - 8 && x < tab.getRight() + 8)
            return i;
    }
    return -1;
}

// Later steps read rectangles set by earlier ones, so the order matters. The play button is set in
// step 4 and overwritten in step 7 or 10.
Layout compute (const Input& in)
{
    const int W = in.width, H = in.height;
    Layout l;
    l.studioPage = in.page == Page::studio;

    // 1.
    l.themeDots = box (W - 120, H - 34, 92, 24);
    l.headerHelpDot = box (210, 26, 18, 18);
    l.overlay = box (0, 0, W, H);
    l.songPanel = box (28, 84, W - 56, 342);
    l.browser = box (28, 84, 206, H - 116);
    l.browserShown = l.studioPage && in.browserOpen && in.songOpen;

    // 2.
    if (l.studioPage)
    {
        // An open browser ends at x 234, so the studio area starts 12 pixels to its right.
        const int left = in.browserOpen ? 246 : 28, top = 84;
        int h = in.studioSplit;
        // Hiding the dock leaves it a strip 40 pixels high, and the saved split is not used for
        // this pass.
        if (in.dockHidden)
            h = H - 166;
        else if (in.dockWantsRoom && !in.userSized)
            h = std::min (h, 232);
        l.studioArea = box (left, top, W - 28 - left, h);
    }
    else
    {
        l.studioArea = box (28, 442, W - 56, H - 474);
    }
    const auto& s = l.studioArea;
    // On the studio page the dock fills what is left down to 32 pixels above the bottom edge:
    // height 760 with a split of 358 gives it 276. On other pages the height comes out negative
    // and box() makes it 0.
    l.dockArea = box (s.getX(), s.getY() + s.getHeight() + 10, s.getWidth(), H - s.getHeight() - s.getY() - 42);
    const auto& d = l.dockArea;

    // 3. The effects and export buttons are placed on every page: the header row reads them.
    l.effectsButton = box (s.getX() + 234, s.getY() + 9, 96, 30);
    l.exportButton = box (l.effectsButton.getRight() + 8, s.getY() + 9, 90, 30);
    if (l.studioPage)
    {
        l.studio = box (s.getX() + 2, s.getY() + 82, s.getWidth() - 4, s.getHeight() - 86);
        l.songView = box (l.studio.getX() + 302, s.getY() + 34, l.studio.getWidth() - 308, 50);
        // The 52 keeps the track editor at least 10 pixels high even when the dock is only a
        // strip.
        l.trackEditor = box (d.getX() + 18, d.getY() + 34, d.getWidth() - 36, std::max (d.getHeight(), 52) - 42);
        l.dockTabs = box (d.getRight() - 358, d.getY() + 8, 340, 24);
        l.dockTabsShown = !in.dockHidden && in.songOpen;
    }
    else
    {
        l.songView = box (s.getX() + 12, s.getY() + 46, s.getWidth() - 24, s.getHeight() - 104);
    }

    // 4.
    l.playButton = box (s.getX() + 18, s.getBottom() - 52, 40, 40);

    // 5.
    const int q = std::max (s.getWidth() - 92, 0) / 6;
    // At width 1120 the studio area is 1064 wide with no browser open, so q is 972 / 6 = 162: each
    // pill is 154 wide with 8 pixels to the next.
    for (int slot = 0; slot < 6; ++slot)
        l.pills[(size_t) slot] = box (s.getX() + 74 + slot * q, s.getBottom() - 50, q - 8, 36);
    const std::array<int, 3> dottedPills{ 0, 1, 3 };
    for (size_t i = 0; i < dottedPills.size(); ++i)
    {
        const auto& pill = l.pills[(size_t) dottedPills[i]];
        l.pillDots[i] = { pill.getRight() - 24, pill.getY() + 10 };
    }

    // 6.
    const int rowY = s.getY() + 12, right = s.getRight();
    l.aiLayerButton = box (s.getX() + 16, l.songView.getY() + 8, 282, 34);
    l.scaleBox = box (right - 110, rowY, 92, 26);
    l.keyBox = box (right - 246, rowY, 128, 26);
    l.afterButton = box (l.keyBox.getX() - 96, rowY, 72, 26);
    // The take buttons and this one lie over the same stretch of the row as the key and scale
    // boxes, so the two groups can't be shown together without overlapping.
    l.mixTakesButton = box (right - 122, rowY, 104, 26);
    l.takeButtons[2] = box (right - 208, rowY, 78, 26);
    l.takeButtons[1] = box (right - 294, rowY, 78, 26);
    l.takeButtons[0] = box (right - 380, rowY, 78, 26);
    // The master box takes the room between the export button and the after button, within 140 to
    // 236. At width 1120 on the studio page with the browser closed, 750 - 456 - 42 = 252 becomes
    // 236.
    const int c = std::clamp (l.afterButton.getX() - l.exportButton.getRight() - 42, 140, 236);
    l.masterBox = box (l.afterButton.getX() - 8 - c, rowY, c, 26);
    l.masterMeter = box (l.masterBox.getX() - 26, s.getY() + 8, 13, 34);
    const int labelX = l.exportButton.getRight() + 10;
    l.masterLabel = box (labelX, rowY, l.masterMeter.getX() - 8 - labelX, 26);

    // 7.
    if (l.studioPage)
    {
        // Replaces the place from step 4: on this page the button sits in the header row, left of
        // the effects button.
        l.playButton = box (s.getX() + 150, s.getY() + 6, 30, 30);
        l.recordButton = box (l.playButton.getRight() + 8, s.getY() + 6, 30, 30);
    }

    // 8.
    l.vocalTabs = box (28, 84, 420, 28);
    // With the voice on, the pages start 12 pixels under the tabs; otherwise they take the tabs'
    // place at the top.
    const int t = in.voiceOn ? 124 : 84;
    l.vocalPages = box (28, t, W - 56, H - 32 - t);
    l.grainsPage = box (28, 84, W - 56, H - 116);

    // 9.
    l.instrumentCard = box (28, 84, 500, 644);
    const auto& card = l.instrumentCard;
    // Everything in this card has fixed coordinates, so the editor's size doesn't move it.
    l.presetBrowser = box (50, 154, 456, 34);
    l.soundKeys = box (50, 202, 456, 190);
    l.loadSampleButton = box (50, 404, 124, 34);
    l.oneShotButton = box (182, 404, 156, 34);
    l.chopVocalButton = box (346, 404, 136, 34);
    const auto& chop = l.chopVocalButton;
    l.inMeter = box (chop.getRight() + 6, chop.getY() + 2, 9, chop.getHeight() - 4);
    l.keyStepper = box (50, 484, 145, 32);
    l.scaleStepper = box (205, 484, 145, 32);
    l.keyMode = box (360, 484, 146, 32);
    l.sampleView = box (50, 532, 456, 130);
    l.dragNotes = box (card.getRight() - 232, card.getBottom() - 54, 210, 36);

    // 10.
    if (in.page == Page::sound)
        l.playButton = box (card.getX() + 22, card.getBottom() - 58, 40, 40);

    // 11.
    const int columnWidth = W - 572;
    // The right-hand column starts at 544 and keeps a margin of 28 to the right edge, so it alone
    // takes up a change of width on this page.
    l.mixCard = box (544, 84, columnWidth, 158);
    l.textureCard = box (544, 258, columnWidth, 300);
    l.spaceCard = box (544, 574, columnWidth, 154);
    l.grainView = box (564, 308, W - 612, 92);
    // Whole-number division leaves a few pixels over at the right: at width 1120 the columns are
    // 174, 131 and 76 wide.
    const int third = std::max (W - 596, 0) / 3, quarter = std::max (W - 596, 0) / 4, seventh = std::max (W - 588, 0) / 7;
    const int mixY = l.mixCard.getY() + 40, textureY = l.textureCard.getY() + 160, spaceY = l.spaceCard.getY() + 40;
    const char* mixRow[] = { "pad", "drops", "bass" };
    for (int i = 0; i < 3; ++i)
        l.knobs[mixRow[i]] = box (556 + i * third, mixY, third, 112);
    l.knobs["texture"] = box (556, textureY, quarter, 132);
    l.knobs["sparkle"] = box (556 + quarter, textureY, quarter, 132);
    l.knobs["position"] = box (556 + 3 * quarter, textureY, quarter, 132);
    // The third place in the texture row; it starts 8 pixels higher and is 14 taller than its
    // neighbours.
    l.knobs["grain"] = box (556 + 2 * quarter, l.textureCard.getY() + 152, quarter, 146);
    const char* spaceRow[] = { "warmth", "echo", "space", "shimmer", "nostalgia", "atmos", "gain" };
    for (int i = 0; i < 7; ++i)
        l.knobs[spaceRow[i]] = box (552 + i * seventh, spaceY, seventh, 108);
    return l;
}

// A band 16 pixels high, from 3 above the area's bottom edge to 12 below it. It spans the 10 pixel
// gap and reaches slightly into the dock.
bool inSplitZone (const Rect& studioArea, int x, int y)
{
    return x >= studioArea.getX() && x < studioArea.getX() + std::max (studioArea.getWidth(), 0) && y >= studioArea.getBottom() - 3 &&
           y < studioArea.getBottom() + 13;
}

// With an editor 760 high, a height over 574 hides the dock, while the stored split stops at 524.
// Between the two the dock stays visible at its smallest, and a dock shown again after hiding has
// room. Dragging up stops at 200.
SplitDrag dragSplit (int heightAtStart, float dragDistance, int editorHeight)
{
    const int u = heightAtStart + juce::roundToInt (dragDistance);
    SplitDrag result;
    result.dockHidden = u > editorHeight - 186;
    result.studioSplit = u < 200 ? 200 : std::min (u, editorHeight - 236);
    return result;
}

Chip tempoChip (double hostBpm)
{
    // Written as a negated comparison so that a NaN tempo also lands here.
    if (!(hostBpm > 1.0))
        return { "NO DAW TEMPO", false };
    const bool whole = std::floor (hostBpm) == hostBpm;
    // A whole tempo prints without decimals, others with one: 120 gives "120 BPM", 120.5 gives
    // "120.5 BPM".
    return { (whole ? juce::String ((juce::int64) hostBpm) : juce::String (hostBpm, 1)) + " BPM", true };
}

Chip libraryChip (bool scanning, int libraryCount)
{
    if (scanning)
        return { "SCANNING LIBRARY", false };
    return { juce::String (libraryCount) + " SAMPLES", libraryCount > 0 };
}

juce::String undoChipText (const juce::String& undoLabel, bool songOpen)
{
    if (undoLabel.isEmpty() || !songOpen)
        return {};
    return "UNDO " + undoLabel.toUpperCase();
}

juce::Font chipFont()
{
    return sv::ui::mono (10.5f, false, 0.12f);
}

int statusChipWidth (const juce::String& text, int remaining)
{
    const int width = (int) std::ceil (chipFont().getStringWidthFloat (text)) + 30;
    // The outer max matters when the row is already overfull: a negative remainder gives width 0.
    return std::max (std::min (width, remaining), 0);
}

int undoChipWidth (const juce::String& text, int remaining)
{
    const int width = (int) std::ceil (chipFont().getStringWidthFloat (text)) + 26;
    return std::max (std::min ({ width, 260, remaining }), 0);
}

// A hidden dock wins over the master channel, which wins over the track. openTrack counts from 0,
// so 2 of 8 tracks reads "TRACK 3 OF 8".
juce::String dockCaption (bool dockHidden, bool masterShown, int openTrack, int trackCount)
{
    if (dockHidden)
        return "THE OPEN TRACK IS HIDDEN" + dot() + "CLICK A TRACK, OR DOUBLE-CLICK THE LINE ABOVE, TO SHOW IT";
    const juce::String what = masterShown ? juce::String ("MASTER CHANNEL: THE WHOLE SONG GOES THROUGH IT")
                                          : "TRACK " + juce::String (openTrack + 1) + " OF " + juce::String (trackCount);
    return what + dot() + "DRAG THE LINE ABOVE FOR MORE ROOM, DOUBLE-CLICK IT TO HIDE THIS";
}
} // namespace sv::ui::layout
