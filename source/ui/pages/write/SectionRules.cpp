/*
 * Works out what the section strip shows and how it responds, without holding state: the caller
 * keeps the shape, the picks and the times. shapeOf copies the song's sections into a Shape that
 * insertAfter, duplicate and remove edit in place. songBlocks turns that Shape into blocks with
 * first bars, and areaOf, barX and blockBounds give their geometry; dragTarget, blockAt and
 * pressAt take the resulting rectangles. commitsNow, sendEnded and reloads decide when an edited
 * shape is sent, when the wait ends and when the song is read again.
 */
#include "ui/pages/write/SectionRules.h"

#include "base/NoteNames.h"
#include "ui/pages/write/SongPanelRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::sections
{
namespace
{
    bool valid (const Shape& shape, int index)
    {
        return index >= 0 && index < (int) shape.size();
    }

    juce::String dots()
    {
        return juce::String ("  ") + juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) + "  ";
    }
} // namespace

// Only the end is trimmed: "verse 2" gives "verse", while digits inside a name stay. A name of
// digits alone becomes empty.
juce::String kindOf (const juce::String& sectionName)
{
    return sectionName.trimCharactersAtEnd ("0123456789 ");
}

// Each item remembers its source section's index, so it still finds its energy after being moved
// or copied. The name is stored without its number, which shownName works out from the order.
Shape shapeOf (const std::vector<sv::song::Section>& sections)
{
    Shape shape;
    shape.reserve (sections.size());
    for (int i = 0; i < (int) sections.size(); ++i)
        shape.push_back ({ i, sections[(size_t) i].bars, kindOf (sections[(size_t) i].name).toStdString() });
    return shape;
}

juce::String shownName (const Shape& shape, int index)
{
    if (!valid (shape, index))
        return {};
    const auto& name = shape[(size_t) index].name;
    if (name == "intro" || name == "outro")
        return name;
    // Numbers follow the present order and appear only when a kind occurs more than once: verse,
    // chorus, verse show as "verse 1", "chorus", "verse 2".
    int count = 0, number = 0;
    for (int i = 0; i < (int) shape.size(); ++i)
        if (shape[(size_t) i].name == name)
        {
            ++count;
            if (i <= index)
                ++number;
        }
    return count > 1 ? juce::String (name) + " " + juce::String (number) : juce::String (name);
}

bool reloads (const sv::song::job::Status& status, int seenChange, bool edited)
{
    // While edits wait to be sent a new version is not read in, as it would overwrite them.
    return status.songOpen && status.songVersion != seenChange && !edited;
}

bool commitsNow (bool edited, bool rebuilding, int dragMode, juce::uint32 now, juce::uint32 lastEditMs)
{
    // Unsigned: the counter wraps after about 49 days and the difference stays right across it. A
    // difference past half the range is a clock read before the edit, not a long pause.
    const auto gone = (juce::uint32) (now - lastEditMs);
    // A drag under way or an unfinished send holds the commit back. Across the wrap, an edit at
    // 0xffffff00 and a now of 0x00000100 give 512 ms.
    return edited && !rebuilding && dragMode == 0 && gone > commitPauseMs && gone < 0x80000000u;
}

// Catches a send that finished without a new song version, the case reloads does not see. The
// status must have been read after the send, or its lack of pending edits could date from before
// it: a status 5 ms too early wraps to a huge difference and is refused.
bool sendEnded (bool rebuilding, const sv::song::job::Status& status, int seenChange, juce::uint32 statusAt, juce::uint32 sentAt)
{
    const auto after = (juce::uint32) (statusAt - sentAt);
    return rebuilding && !status.editsPending && status.songVersion == seenChange && after > 0 && after < 0x80000000u;
}

Buttons buttons (bool songOpen, bool inStudio, bool edited, int selected, int pickedCount, int entries)
{
    Buttons b;
    b.shown = songOpen && !inStudio;
    b.undoShown = b.shown && edited;
    b.duplicateOn = selected >= 0;
    // More than one entry is needed because remove keeps the last section.
    b.removeOn = (selected >= 0 || pickedCount > 0) && entries > 1;
    return b;
}

juce::String removeText (int pickedCount)
{
    return pickedCount < 2 ? juce::String ("remove") : "remove " + juce::String (pickedCount);
}

//==================================================================================================

int dragTarget (const std::vector<juce::Rectangle<float>>& blocks, int dragIndex, float mouseX)
{
    // Moves by one place at most per call, and only once the mouse passes the neighbour's centre:
    // with the next block from 100 to 200, past 150. A longer drag takes repeated calls with the
    // blocks laid out anew.
    const int count = (int) blocks.size();
    if (dragIndex < 0 || dragIndex >= count)
        return dragIndex;
    if (dragIndex + 1 < count && mouseX > blocks[(size_t) dragIndex + 1].getCentreX())
        return dragIndex + 1;
    if (dragIndex > 0 && mouseX < blocks[(size_t) dragIndex - 1].getCentreX())
        return dragIndex - 1;
    return dragIndex;
}

int lengthened (int barsAtDown, float dragPixels, float pxPerBar)
{
    const double bars = pxPerBar > 0.0f ? (double) dragPixels / (double) pxPerBar : 0.0;
    // Limited before the conversion to int, which could not hold a huge value; infinity and NaN
    // count as no change. At 20 pixels per bar, dragging a 4-bar section by -50 is -2.5 bars,
    // rounded to -3, which leaves 1.
    const double step = std::isfinite (bars) ? std::round (std::clamp (bars, -1000.0, 1000.0)) : 0.0; // halves away from zero
    return std::clamp (barsAtDown + (int) step, 1, maxBars);
}

// One entry per kind, in order of first appearance but pointing at its latest section: verse 1,
// chorus, verse 2 give verse with section 2 and chorus with section 1.
std::vector<AddKind> addKinds (const std::vector<sv::song::Section>& sections)
{
    std::vector<AddKind> kinds;
    for (int i = 0; i < (int) sections.size(); ++i)
    {
        const auto kind = kindOf (sections[(size_t) i].name);
        auto found = std::find_if (kinds.begin(), kinds.end(), [&] (const AddKind& k) { return k.name == kind; });
        if (found != kinds.end())
            found->section = i;
        else
            kinds.push_back ({ kind, i });
    }
    const auto named = [&] (const char* name)
    { return std::find_if (kinds.begin(), kinds.end(), [&] (const AddKind& k) { return k.name == name; }); };
    // A song with a chorus but no drop is offered a drop too, built from the chorus's section. The
    // new entry copies that index before push_back can move the storage chorus points into.
    if (const auto chorus = named ("chorus"); chorus != kinds.end() && named ("drop") == kinds.end())
        kinds.push_back ({ "drop", chorus->section });
    return kinds;
}

juce::String addMenuHeader (const Shape& shape, int selected)
{
    return selected < 0 ? juce::String ("add at the end") : "add after " + shownName (shape, selected);
}

// A negative selection appends, and one past the end is held to the end. The result is the new
// item's index, ready to be the next selection.
int insertAfter (Shape& shape, int selected, sv::song::arrange::Item item)
{
    const int at = selected < 0 ? (int) shape.size() : std::min (selected + 1, (int) shape.size());
    shape.insert (shape.begin() + at, std::move (item));
    return at;
}

int duplicate (Shape& shape, int selected)
{
    if (!valid (shape, selected))
        return -1;
    // Copied out first, because insert shifts or reallocates the items. The copy keeps its
    // sectionIndex, so both refer to the same source section.
    auto copy = shape[(size_t) selected];
    shape.insert (shape.begin() + selected + 1, std::move (copy));
    return selected + 1;
}

// Picks take precedence, and selected counts only when nothing is picked. Returns the index to
// select next, or -1 when nothing was removed: picks 1 and 3 out of five leave three items and
// select 1.
int remove (Shape& shape, const std::set<int>& picked, int selected)
{
    std::set<int> gone = picked;
    if (gone.empty() && selected >= 0)
        gone.insert (selected);
    bool removed = false;
    // From the highest index down, so each erase leaves the remaining indices right. The size test
    // keeps one item: with all of three picked, 2 and 1 go and 0 stays.
    for (auto i = gone.rbegin(); i != gone.rend(); ++i)
        if (valid (shape, *i) && shape.size() >= 2)
        {
            shape.erase (shape.begin() + *i);
            removed = true;
        }
    if (!removed)
        return -1;
    return std::min ((int) shape.size() - 1, *gone.begin());
}

int togglePick (std::set<int>& picked, int block)
{
    // erase returns how many it removed, so 0 means the block was not picked yet and is added.
    if (!picked.erase (block))
        picked.insert (block);
    return picked.empty() ? -1 : block;
}

//==================================================================================================

int blockAt (const std::vector<juce::Rectangle<float>>& blocks, float x, float y)
{
    // There is no lower limit on y, so a point beneath a block still hits it. On an edge shared by
    // two blocks the earlier one wins.
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const auto& r = blocks[(size_t) i];
        if (x >= r.getX() && x <= r.getRight() && y >= r.getY())
            return i;
    }
    return -1;
}

// For each block in turn the order is pick, resize band (mode 2), inside (mode 1), and the first
// match ends the search. The band reaches past the right edge, so a press just inside the next
// block resizes the one before it.
Press pressAt (const std::vector<juce::Rectangle<float>>& blocks, float x, float y, bool pickModifier)
{
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const auto& r = blocks[(size_t) i];
        if (y < r.getY())
            continue;
        const bool within = x >= r.getX() && x <= r.getRight();
        if (pickModifier && within)
            return { i, 0, true };
        if (std::abs (x - r.getRight()) < resizeBand)
            return { i, 2, false };
        if (within)
            return { i, 1, false };
    }
    return {};
}

// The same band test as in pressAt; the two must change together to agree on where an edge can be
// gripped.
bool onResizeBand (const std::vector<juce::Rectangle<float>>& blocks, float x, float y)
{
    return std::any_of (blocks.begin(), blocks.end(),
                        [&] (const juce::Rectangle<float>& r) { return std::abs (x - r.getRight()) < resizeBand && y >= r.getY(); });
}

//==================================================================================================

Area areaOf (float width, float height, bool inStudio)
{
    Area a;
    a.width = std::max (width - 16.0f, 0.0f);
    const float inner = std::max (height - 8.0f, 0.0f);
    a.header = std::min (inner, 22.0f);
    if (inStudio)
    {
        a.top = 8.0f + a.header;
        a.height = inner - 4.0f - a.header;
    }
    else
    {
        // Outside the studio the blocks are at most 96 high and sit at the bottom, any spare
        // height going above them. A height of 148 gives free 110, height 96 and top 48, ending 4
        // above the bottom; in the studio the blocks fill from 30 to that same 144.
        const float free = std::max (inner - a.header - 8.0f, 0.0f);
        a.height = std::min (free, 96.0f);
        a.top = 12.0f + a.header + (free - a.height);
    }
    return a;
}

float barX (double bar, const Area& area, int totalBars, const ArrView* window)
{
    // At least one bar, so an empty song does not divide by zero. Without a window, bar 8 of 32
    // lies a quarter of the way along.
    const int bars = std::max (totalBars, 1);
    if (window != nullptr)
        return window->xOf (bar, area.left, area.width, bars);
    return area.left + (float) (bar * area.width / bars);
}

juce::Rectangle<float> blockBounds (float left, float right, const Area& area, bool windowed)
{
    // Taken off both sides, so neighbours stand 2 pixels apart in a windowed view and 4 otherwise.
    const float inset = windowed ? 1.0f : 2.0f;
    return { left + inset, area.top, right - left - 2.0f * inset, area.height };
}

float blockHeight (const Area& area, float energy, bool inStudio)
{
    // Energy 0 still gives 40 % of the height, 0.5 gives 70 % and 1 all of it, so a quiet section
    // stays visible.
    return inStudio ? area.height : area.height * (0.4f + 0.6f * std::clamp (energy, 0.0f, 1.0f));
}

//==================================================================================================

std::vector<Block> songBlocks (const Shape& shape, const std::vector<sv::song::Section>& sections)
{
    std::vector<Block> blocks;
    blocks.reserve (shape.size());
    int first = 0;
    for (int i = 0; i < (int) shape.size(); ++i)
    {
        const auto& item = shape[(size_t) i];
        float energy = 0.5f;
        // The index is held within the list because the shape may have been taken from a song with
        // more sections than this one.
        if (!sections.empty())
            energy = sections[(size_t) std::clamp (item.sectionIndex, 0, (int) sections.size() - 1)].energy;
        blocks.push_back ({ shownName (shape, i), first, item.bars, energy });
        // Starts are a running sum: lengths 4, 8 and 8 begin at bars 0, 4 and 12.
        first += item.bars;
    }
    return blocks;
}

std::vector<Block> referenceBlocks (const std::vector<sv::song::RefSection>& sections)
{
    // Energies are shown relative to the loudest section. The floor keeps a silent reference from
    // dividing by zero.
    float loudest = 0.01f;
    for (const auto& s : sections)
        loudest = std::max (loudest, s.energy);
    std::vector<Block> blocks;
    blocks.reserve (sections.size());
    for (const auto& s : sections)
        blocks.push_back ({ s.name, s.startBar, s.bars, s.energy / loudest });
    return blocks;
}

int totalBars (const std::vector<Block>& blocks)
{
    int total = 0;
    // The furthest end, not the sum of lengths, since reference blocks bring their own start bars
    // and need not follow on from each other.
    for (const auto& b : blocks)
        total = std::max (total, b.firstBar + b.bars);
    return total;
}

juce::String songHeader (const sv::song::Song& song, int totalBars, bool edited, bool rebuilding)
{
    const double bpm = std::isfinite (song.bpm) ? song.bpm : 0.0;
    // Four beats to a bar: 32 bars at 120 BPM last 64 seconds. The floor of 40 applies to this
    // length only; the header prints the song's own tempo.
    const double seconds = totalBars * 4.0 * 60.0 / std::max (bpm, 40.0);
    auto text = song.title + dots() + juce::String (juce::roundToInt (bpm)) + " BPM" + dots() + sv::noteNameOf (song.key) +
                (song.minor ? " MINOR" : " MAJOR") + dots() + sv::ui::write::timeText (seconds) + dots() + juce::String (totalBars) +
                " BARS" + dots();
    // Edited comes before rebuilding, so changes made during a rebuild are announced first.
    if (edited)
        return text + "NEW SHAPE: MAKING IT IN A MOMENT";
    if (rebuilding)
        return text + "REBUILDING...";
    return text + "RIGHT-CLICK A SECTION TO CHANGE IT";
}

bool jobBusy (const sv::song::job::Status& status)
{
    return status.stage == sv::song::job::analysing || status.stage == sv::song::job::writing || status.stage == sv::song::job::rendering;
}

juce::String headerShown (const sv::song::job::Status& status, const juce::String& text)
{
    // While the job works, its own message takes the place of the song's header.
    return (jobBusy (status) ? status.message : text).toUpperCase();
}

bool headerDrawn (bool inStudio, bool busy, bool edited, bool rebuilding)
{
    return !inStudio || busy || edited || rebuilding;
}

juce::Colour blockColour (const juce::String& name, const sv::ui::Theme& theme)
{
    juce::Colour c (0xff3a3a40);
    // Matched by how the name starts, so numbered names such as "chorus 2" take their kind's
    // colour. Unlisted kinds keep the grey.
    if (name.startsWith ("chorus") || name.startsWith ("drop"))
        c = theme.accent;
    else if (name.startsWith ("verse"))
        c = theme.accent.withSaturation (0.35f).withBrightness (0.55f);
    else if (name.startsWith ("bridge"))
        c = theme.accentLight.withAlpha ((juce::uint8) 140);
    // Scales the alpha each branch left instead of setting one, so the bridge stays fainter than
    // the rest: 140 becomes 126.
    return c.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (c.getAlpha() * 0.9f)));
}

juce::String blockLabel (const juce::String& name, int bars, bool songOpen, bool inStudio)
{
    const auto upper = name.toUpperCase();
    if (!songOpen)
        return upper;
    return inStudio ? upper + "  " + juce::String (bars) : upper + "\n" + juce::String (bars) + " BARS";
}

double playheadBar (double position, double bpm)
{
    // position counts samples at 48000 per second and 240 / bpm is a 4/4 bar in seconds: 480000
    // samples at 120 BPM are 10 seconds, or bar 5. The tempo floor matches songHeader's.
    return position / 48000.0 / (240.0 / std::max (bpm, 40.0));
}
} // namespace sv::ui::sections
