/*
 * Computes the page's geometry and the small decisions behind its controls from plain values.
 * layout cuts rectangles off a toolbar strip, an action row and a right-hand column, so the order
 * of the cuts is the order on screen. The section functions go through sectionAt, which turns a
 * bad index or a closed song into null, and their callers into defaults. The view functions return
 * new positions, whereas the flip functions change the note list in place and tools reads the same
 * fields back as button states.
 */
#include "ui/pages/drawsing/DrawSingRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::drawsing
{
namespace
{
    // The toolbar from the right edge leftwards: each tool's width and the gap left of it.
    struct Piece
    {
        Layout::Tool tool;
        int width, gapAfter;
    };
    // Order is priority: space is handed out from the right, so straighten shrinks first. All
    // pieces and gaps take 722 pixels, which a page 1098 wide provides.
    constexpr Piece toolbarFromRight[] = {
        { Layout::next, 34, 6 },    { Layout::back, 34, 10 },    { Layout::zoomIn, 30, 4 },     { Layout::zoomOut, 30, 10 },
        { Layout::octUp, 56, 6 },   { Layout::octDown, 56, 14 }, { Layout::split, 60, 6 },      { Layout::slide, 80, 6 },
        { Layout::vibrato, 80, 6 }, { Layout::hold, 92, 6 },     { Layout::straighten, 96, 0 },
    };

    // The action row from the left at full scale, each followed by a gap of 8; play takes the rest.
    constexpr int actionWidths[] = { 150, 128, 120, 70, 60, 60 };
    constexpr int actionGap = 8;
    // 588 for the widths, 48 for six gaps and 32 for play; it must follow any change to
    // actionWidths.
    constexpr int actionRowNeeds = 668; // the six, their gaps and the play button's 32 beside its text
    constexpr int minPlayText = 68;

    constexpr int beatsPerBar = 4;
} // namespace

Layout layout (int width, int height, float playTextWidth)
{
    Layout l;
    // The 376 taken off covers the left margin of 18 and the right-hand column with the space
    // around it.
    l.area = { 18, 16, std::max (0, width - 376), std::max (0, height - 32) };

    // The toolbar overlays the top of the canvas area and the action row its bottom; area itself
    // isn't reduced.
    auto toolbar = l.area.withHeight (std::clamp (height - 32, 0, 28));
    for (const auto& piece : toolbarFromRight)
    {
        l.tools[(size_t) piece.tool] = toolbar.removeFromRight (piece.width);
        toolbar.removeFromRight (piece.gapAfter);
    }

    const int text = std::max (minPlayText, (int) std::ceil (playTextWidth));
    // Never enlarges. A page 1000 wide has an area of 624, so with text at 68 the scale is 624 /
    // 736, about 0.85: the 150 button becomes 127 and play 85.
    const double scale = std::min (1.0, l.area.getWidth() / (double) (text + actionRowNeeds));
    const auto scaled = [scale] (int n) { return juce::roundToInt (n * scale); };
    auto row = l.area.withTop (l.area.getBottom() - std::clamp (height - 32, 0, 32));
    for (int i = 0; i < Layout::play; ++i)
    {
        l.actions[(size_t) i] = row.removeFromLeft (scaled (actionWidths[i]));
        row.removeFromLeft (scaled (actionGap));
    }
    // Cut from the right, so play ends flush with the canvas and rounding differences fall into
    // the gap before it.
    l.actions[Layout::play] = row.removeFromRight (scaled (text + 32));

    auto column = juce::Rectangle<int> (width - 306, 18, 286, std::max (0, height - 36));
    column.removeFromTop (30); // the caption over the voice and the section
    l.voiceChip = column.removeFromTop (58);
    column.removeFromTop (10);
    l.sectionBox = column.removeFromTop (36);
    column.removeFromTop (26);
    l.wordsLabelY = column.getY() - 20;
    const int left = column.getHeight();
    // 250 is kept for what follows: 180 for the controls and their gaps, then 10 of space and 60
    // of status. The box grows from 90 at a remaining height of 340 to 190 at 440, without a jump.
    l.lyricsBox = column.removeFromTop (left < 340 ? 90 : std::min (left - 250, 190));
    column.removeFromTop (26);
    l.toolsLabelY = column.getY() - 20;
    l.singAsDraw = column.removeFromTop (30);
    l.guideTone = column.removeFromTop (30);
    l.consent = column.removeFromTop (40);
    column.removeFromTop (10);
    l.sing = column.removeFromTop (44);
    l.statusArea = { column.getX(), l.sing.getBottom() + 10, 286, std::max (0, column.getHeight() - 10) };
    return l;
}

juce::String sectionItem (const sv::song::Section& section)
{
    // Decoded before the first character is split off, so a multi-byte letter stays whole.
    // "chorus" from startBar 8 with 8 bars reads "Chorus   (bars 9 to 16)".
    const auto name = juce::String::fromUTF8 (section.name.data(), (int) section.name.size());
    return name.substring (0, 1).toUpperCase() + name.substring (1) + "   (bars " + juce::String (section.startBar + 1) + " to " +
           juce::String (section.startBar + section.bars) + ")";
}

int defaultSection (const std::vector<sv::song::Section>& sections)
{
    // Starts at 1, so a later chorus beats an opening one: chorus, verse, chorus gives 2.
    for (size_t i = 1; i < sections.size(); ++i)
        if (juce::String::fromUTF8 (sections[i].name.data(), (int) sections[i].name.size()).startsWithIgnoreCase ("chorus"))
            return (int) i;
    return sections.empty() ? -1 : 0;
}

int keptSection (int previous, int count, int fallback)
{
    if (count <= 0)
        return -1;
    // fallback is returned unchecked, so it must suit the rebuilt list.
    return previous >= 0 && previous < count ? previous : fallback;
}

const sv::song::Section* sectionAt (const sv::song::job::Status& status, int index)
{
    const auto& sections = status.song.sections;
    // The pointer leads into status, so it must not outlive status or a change to its sections.
    return status.songOpen && index >= 0 && index < (int) sections.size() ? &sections[(size_t) index] : nullptr;
}

double sectionBeats (const sv::song::job::Status& status, int index)
{
    const auto* section = sectionAt (status, index);
    return section != nullptr ? section->bars * (double) beatsPerBar : defaultSectionBeats;
}

double sectionStartSeconds (const sv::song::job::Status& status, int index)
{
    const auto* section = sectionAt (status, index);
    // Bar 8 at 120 bpm starts at 16 s. The tempo test avoids dividing by zero.
    return section != nullptr && status.song.bpm > 0.0 ? section->startBar * 240.0 / status.song.bpm : 0.0;
}

double playStartSeconds (const sv::song::job::Status& status, int index, double markerBeat)
{
    // With that section and a marker at beat 2 this gives 17 s. A negative marker may reach back
    // before the section.
    const double start = sectionStartSeconds (status, index) + markerBeat * 60.0 / std::max (status.song.bpm, 40.0);
    return std::max (0.0, start);
}

int octaveUp (int topPitch)
{
    // Near the limits a step is shorter than an octave, so up and down don't always cancel: 80
    // goes up to 88, then down to 76.
    return std::min (topPitch + 12, highestTopPitch);
}

int octaveDown (int topPitch)
{
    return std::max (topPitch - 12, lowestTopPitch);
}

double viewBack (double viewStart, double viewBeats)
{
    return std::max (0.0, viewStart - viewBeats);
}

double viewNext (double viewStart, double viewBeats, double sectionBeats)
{
    // Stops where the last full view begins: from 8 with 16 visible of 32 beats it goes to 16, not
    // 24. A section shorter than the view gives 0.
    return std::min (viewStart + viewBeats, std::max (0.0, sectionBeats - viewBeats));
}

ViewButtons viewButtons (double viewStart, double viewBeats, double sectionBeats)
{
    // Four separate comparisons in ViewButtons' field order; the < and > in the middle are not
    // template brackets.
    return { viewStart > 0.0, viewStart + viewBeats<sectionBeats, viewBeats> minViewBeats, viewBeats < maxViewBeats };
}

Tools tools (const std::vector<Note>& notes, int selected)
{
    Tools t;
    // Set before the selection test, because split needs only some note, not a current one.
    t.splitEnabled = !notes.empty();
    if (selected < 0 || selected >= (int) notes.size())
        return t;
    const auto& note = notes[(size_t) selected];
    t.enabled = true;
    t.hold = note.slur;
    t.vibrato = note.v > 0.0f;
    t.slide = note.sl;
    t.straighten = note.st > 0.0f;
    return t;
}

void flipHold (std::vector<Note>& notes, int index)
{
    if (index < 0 || index >= (int) notes.size())
        return;
    auto& note = notes[(size_t) index];
    note.slur = !note.slur;
    // Switching hold off leaves the word the note had taken over.
    if (!note.slur)
        return;
    // Skips held notes, so a whole run of them shares the word of the note that began it.
    for (int i = index - 1; i >= 0; --i)
        if (!notes[(size_t) i].slur)
        {
            note.word = notes[(size_t) i].word;
            return;
        }
}

void flipVibrato (std::vector<Note>& notes, int index)
{
    // Any depth counts as on, so a partial one isn't restored: 0.4 goes to 0, then to 1.
    if (index >= 0 && index < (int) notes.size())
        notes[(size_t) index].v = notes[(size_t) index].v > 0.0f ? 0.0f : 1.0f;
}

void flipSlide (std::vector<Note>& notes, int index)
{
    if (index >= 0 && index < (int) notes.size())
        notes[(size_t) index].sl = !notes[(size_t) index].sl;
}
} // namespace sv::ui::drawsing
