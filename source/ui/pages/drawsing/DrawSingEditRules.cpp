/*
 * Works out what mouse, wheel and key gestures do to the notes, using only the values passed in
 * and no page state of its own. Mouse positions become beats in beatAt, snapStep picks the grid
 * from the zoom, and the functions for drawing, stretching, moving, copying and splitting build on
 * those two. Results mostly come back as values for the caller to apply. The exceptions write
 * through their references: the id counter, the wheel remainder, the undo stacks and the note
 * given to setLane.
 */
#include "ui/pages/drawsing/DrawSingEditRules.h"

#include "song/compose/LyricMelody.h"
#include "ui/pages/drawsing/DrawSingNotes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sv::ui::drawsing
{
namespace
{
    constexpr double inside = 1e-6;   // beats a marker must lie inside a note to cut it
    constexpr double fineShare = 0.2; // a Shift drag's share of the change per pixel
    // Rows scrolled per unit of wheel delta, for smooth and for notched wheels.
    constexpr float smoothWheel = 20.0f, notchedWheel = 8.0f;
} // namespace

// Up to and including 8 beats in view the grid is an eighth of a beat, beyond that a quarter.
// Drawn notes and the snapped marker use twice this step.
double snapStep (double viewBeats)
{
    return viewBeats <= 8.0 ? 0.125 : 0.25;
}

double snapped (double value, double step)
{
    return std::round (value / step) * step; // std::round takes halves away from zero
}

// The result is not limited to the view or the section: an x left of the grid gives a beat before
// viewStart, possibly below 0. With 8 beats from beat 4 across 400 pixels, 100 pixels in is beat
// 6. A canvas without width gives viewStart, avoiding a division by zero.
double beatAt (const Canvas& c, float x)
{
    const double width = std::max (0.0f, c.gridWidth);
    if (width <= 0.0)
        return c.viewStart;
    return c.viewStart + (double) (x - gridLeft) / width * c.viewBeats;
}

Note drawnNote (double beat, int pitch, const juce::String& word, int id, double step)
{
    Note n;
    // Rounds down, so the note starts at or before the mouse: with step 0.25, beat 1.7 gives 1.5.
    // The length is then four steps, 1 beat.
    n.start = std::floor (beat / (2.0 * step)) * 2.0 * step;
    n.length = std::max (4.0 * step, 0.25);
    n.pitch = pitch;
    n.word = word;
    n.id = id;
    return n;
}

double stretchedLength (double beat, double start, double step)
{
    // Never shorter than one step, even with the mouse left of the start. From start 2 to beat 3.4
    // with step 0.25, the 1.4 beats snap to 1.5.
    return std::clamp (snapped (beat - start, step), step, maxNoteLength);
}

Move clampedMove (const std::vector<MoveOrigin>& origins, double dBeat, int dPitch, double step, double sectionBeats)
{
    if (origins.empty())
        return {};
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    double s0 = std::numeric_limits<double>::max(), e1 = std::numeric_limits<double>::lowest();
    for (const auto& o : origins)
    {
        lo = std::min (lo, o.pitch);
        hi = std::max (hi, o.pitch);
        s0 = std::min (s0, o.start);
        e1 = std::max (e1, o.start + o.length);
    }
    Move m;
    // The outermost notes limit the whole group. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow, when the group spans more than the
    // range.
    m.dp = std::clamp (dPitch, lowestPitch - lo, std::max (lowestPitch - lo, highestPitch - hi));
    // The distance is snapped, not the position, so notes off the grid stay off it by the same
    // amount. Notes from 1 to 3 in a section of 4 can move by -1 to 1: a drag of 1.4 snaps to 1.5
    // and is held at 1.
    m.dt = std::clamp (snapped (dBeat, step), -s0, std::max (sectionBeats - e1, -s0));
    return m;
}

std::set<int> selectionOf (const std::vector<Note>& notes, int selected, const std::set<int>& picked)
{
    std::set<int> ids;
    for (int i = 0; i < (int) notes.size(); ++i)
        if (isPicked (notes, selected, picked, i))
            ids.insert (notes[(size_t) i].id);
    return ids;
}

// The corners may come in any order. A band without width or height catches nothing, and merely
// touching an edge does not count. The note's height is taken as the row less 2 pixels, not from
// the rectangle.
bool bandCatches (juce::Point<float> from, juce::Point<float> to, juce::Rectangle<float> rect, float rowHeight)
{
    const float left = std::min (from.x, to.x), right = std::max (from.x, to.x);
    const float top = std::min (from.y, to.y), bottom = std::max (from.y, to.y);
    if (right - left <= 0.0f || bottom - top <= 0.0f || rowHeight - 2.0f <= 0.0f)
        return false;
    return left < rect.getRight() && right > rect.getX() && top < rect.getY() + rowHeight - 2.0f && bottom > rect.getY();
}

double duplicateShift (double first, double last, double step)
{
    // Rounds the span up to whole steps so the copies clear the originals and keep their place on
    // the grid: 1 to 2.3 with step 0.25 is 5.2 steps, so 6, a shift of 1.5. Subtracting inside
    // stops a rounding error from adding a step.
    return std::max (std::ceil ((last - first) / step - inside) * step, step);
}

std::vector<Note> duplicatesOf (const std::vector<Note>& notes, const std::set<int>& selection, double step, double sectionBeats,
                                int& nextId)
{
    double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
    for (const auto& n : notes)
        if (selection.count (n.id) > 0)
        {
            first = std::min (first, n.start);
            last = std::max (last, n.start + n.length);
        }
    std::vector<Note> copies;
    // With nothing selected the two extremes keep their starting values, and first is the larger.
    if (first > last)
        return copies;
    const double shift = duplicateShift (first, last, step);
    // A copy that would start at or past the section's end is left out, and one that crosses it is
    // shortened. A note at 5 of length 2 in a section of 8 is copied to 7 with length 1.
    for (const auto& n : notes)
        if (selection.count (n.id) > 0 && sectionBeats > n.start + shift)
        {
            auto copy = n;
            copy.start = n.start + shift;
            copy.length = std::min (n.length, sectionBeats - copy.start);
            copy.id = nextId++;
            copies.push_back (std::move (copy));
        }
    return copies;
}

// The note under the mouse comes first, then the current note if it holds the marker, then the
// first note that does, and last the middle of the current note. Index is filled in even when the
// cut is too close to an edge, so the caller must check problem before cutting.
Cut splitCut (const std::vector<Note>& notes, int selected, int underMouse, double mouseBeat, double markerBeat)
{
    const auto valid = [&] (int i) { return i >= 0 && i < (int) notes.size(); };
    const auto holdsMarker = [&] (int i)
    {
        const auto& n = notes[(size_t) i];
        return n.start + inside < markerBeat && markerBeat < n.start + n.length - inside;
    };
    Cut cut;
    if (valid (underMouse))
    {
        cut.index = underMouse;
        cut.offset = mouseBeat - notes[(size_t) underMouse].start;
    }
    else if (valid (selected) && holdsMarker (selected))
    {
        cut.index = selected;
        cut.offset = markerBeat - notes[(size_t) selected].start;
    }
    else
    {
        for (int i = 0; i < (int) notes.size() && cut.index < 0; ++i)
            if (holdsMarker (i))
            {
                cut.index = i;
                cut.offset = markerBeat - notes[(size_t) i].start;
            }
        if (cut.index < 0 && valid (selected))
        {
            cut.index = selected;
            cut.offset = notes[(size_t) selected].length / 2.0;
        }
    }
    if (cut.index < 0)
        cut.problem = "Pick a note, or put the marker inside one, then press split (E)";
    else if (cut.offset < minLength || notes[(size_t) cut.index].length - cut.offset < minLength)
        cut.problem = "Too close to the note's edge to split there";
    return cut;
}

// Leaves the first part alone; the caller shortens it. A note at 2 of length 1.5 cut at 0.5 gives
// a part at 2.5 of length 1. It keeps the word and the other values but is marked as a slur, with
// v and sl reset.
Note secondPart (const Note& note, double offset, int id)
{
    auto part = note;
    part.start = note.start + offset;
    part.length = note.length - offset;
    part.slur = true;
    part.v = 0.0f;
    part.sl = false;
    part.id = id;
    return part;
}

Lane lane (int k)
{
    // Each row is lowest, highest and change per pixel. The rows must stay in the order of the
    // fields in setLane, as the same k indexes both.
    static constexpr Lane lanes[handleCount] = {
        { -maxDrift, maxDrift, 0.01f }, { -maxFinePitch, maxFinePitch, 0.5f },          { -maxDrift, maxDrift, 0.01f },
        { minGain, maxGain, 0.1f },     { -maxVibratoAmount, maxVibratoAmount, 0.01f }, { -maxFormant, maxFormant, 0.05f },
    };
    return lanes[std::clamp (k, 0, handleCount - 1)];
}

LaneValues laneValues (const Note& note)
{
    LaneValues values{};
    for (int k = 0; k < handleCount; ++k)
        values[(size_t) k] = handleValue (note, k);
    return values;
}

void setLane (Note& note, int k, float value)
{
    // An index outside the lanes is ignored. The value is written as given; the limits are applied
    // in laneDragged.
    float* const fields[handleCount] = { &note.driftIn, &note.fc, &note.driftOut, &note.g, &note.va, &note.fm };
    if (k >= 0 && k < handleCount)
        *fields[k] = value;
}

float laneDragged (int k, float origin, float dy, bool fine)
{
    const auto l = lane (k);
    // In lane 3, 30 pixels up add 3, or 0.6 with Shift, before the lane's limits apply.
    const float perPixel = l.perPixel * (fine ? (float) fineShare : 1.0f);
    return std::clamp (origin + perPixel * dy, l.lowest, l.highest);
}

double markerFor (double beat, bool snap, double step, double sectionBeats)
{
    // Snaps to twice the step: with step 0.25, beat 1.3 becomes 1.5.
    const double b = snap ? snapped (beat, 2.0 * step) : beat;
    if (b < 0.0)
        return 0.0;
    return b > sectionBeats ? sectionBeats : b;
}

int wheelRows (float& accum, float deltaY, bool smooth)
{
    // The fraction is carried over so small movements add up. Two notched deltas of 0.2 add 1.6
    // each: the first gives 1 row and keeps 0.6, the second reaches 2.2 and gives 2 rows.
    accum += deltaY * (smooth ? smoothWheel : notchedWheel);
    const int n = (int) accum; // toward zero
    accum -= (float) n;
    return n;
}

double scrolledStart (double viewStart, double viewBeats, double d, double sectionBeats)
{
    // A delta of 1 scrolls half a view towards the start. If the whole section fits in the view, 0
    // is the only start allowed.
    return std::clamp (viewStart - 0.5 * d * viewBeats, 0.0, std::max (0.0, sectionBeats - viewBeats));
}

void pushUndoPoint (std::vector<std::vector<Note>>& undo, std::vector<std::vector<Note>>& redo, std::vector<Note> point)
{
    undo.push_back (std::move (point));
    // Beyond undoLimit the oldest points go first. Redo is cleared because its states followed
    // from notes that have now been changed another way.
    if (undo.size() > undoLimit)
        undo.erase (undo.begin(), undo.begin() + (std::ptrdiff_t) (undo.size() - undoLimit));
    redo.clear();
}

juce::StringArray wordsOf (const juce::String& lyrics)
{
    juce::StringArray words;
    for (const auto& line : sv::song::lyricmelody::sungLines (lyrics))
    {
        juce::StringArray pieces;
        pieces.addTokens (line, " \t", "");
        // Runs of spaces or tabs produce empty tokens, which would otherwise count as words and
        // push later notes off theirs.
        for (const auto& piece : pieces)
            if (piece.trim().isNotEmpty())
                words.add (piece);
    }
    return words;
}

juce::String nextWordOf (const juce::StringArray& words, int noteCount)
{
    return noteCount >= 0 && noteCount < words.size() ? words[noteCount] : juce::String ("la");
}

KeyAction keyAction (const juce::KeyPress& key, bool hasSelection)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Delete and Escape act only without modifiers, so a combination with either is left for
    // others to handle.
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) && plain)
        return hasSelection ? KeyAction::deleteSelection : KeyAction::none;
    if (code == juce::KeyPress::escapeKey)
        return plain && hasSelection ? KeyAction::dropPick : KeyAction::none;

    // Key codes for letters can arrive in upper case, so both the code and the typed character are
    // lowered before comparing.
    const auto letter = [] (int c) { return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) c); };
    if (mods.isCommandDown())
    {
        switch (letter (code))
        {
            case 'd':
                return KeyAction::duplicate;
            case 'a':
                return KeyAction::pickAll;
            case 'z':
                return mods.isShiftDown() ? KeyAction::redo : KeyAction::undo;
            default:
                break;
        }
    }
    // The typed character, or the key's own letter where a modifier leaves none.
    auto typed = letter ((int) key.getTextCharacter());
    if (typed < 'a' || typed > 'z')
        typed = letter (code);
    switch (typed)
    {
        case 'e':
            return KeyAction::split;
        case 'h':
            return KeyAction::hold;
        case 's':
            return KeyAction::slide;
        case 't':
            return KeyAction::straighten;
        case 'v':
            return KeyAction::vibrato;
        default:
            return KeyAction::none;
    }
}
} // namespace sv::ui::drawsing
