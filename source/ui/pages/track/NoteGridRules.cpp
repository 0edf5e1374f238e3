/*
 * Works out the piano roll's geometry, key steps, drag limits and sounding times from the
 * arguments alone; what it keeps between calls is constant tables. A view's size goes through
 * layout(), and the resulting Layout turns pitches and beats into pixels for the hit tests and
 * back again for the pointer. Drag functions take the values a gesture started from and return
 * clamped results, leaving it to the caller to store them. Selections and sort orders are handed
 * out as indices into the caller's note list, so they hold only until that list changes.
 */
#include "ui/pages/track/NoteGridRules.h"

#include "base/NoteNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace sv::ui::notes
{
namespace
{
    // Indexed by semitones above the key's root. Neither table has two neighbouring false entries,
    // even across the wrap from 11 to 0, and toKey and keyStep rely on that to reach the key in
    // one semitone.
    constexpr std::array<bool, 12> majorSteps{ true, false, true, false, true, true, false, true, false, true, false, true };
    constexpr std::array<bool, 12> minorSteps{ true, false, true, true, false, true, false, true, true, false, true, false };

    bool inPitchRange (int p)
    {
        return p >= 0 && p <= 127;
    }
} // namespace

//==================================================================================================
// Rows and hits.

float rowHeight (float noteHeight)
{
    // Aims at 15 rows: 180 px gives 12 px rows, while 300 px would give 20 and is held at 16, so
    // 18 whole rows fit.
    return std::clamp (noteHeight / 15.0f, 8.0f, 16.0f);
}

int wholeRows (float noteHeight)
{
    // The floor of 4 also covers an area with no height or a negative one, so callers always get a
    // usable row count.
    return std::max ((int) std::floor (noteHeight / rowHeight (noteHeight)), 4);
}

Layout layout (int w, int h, grid::View view, int lowestPitch)
{
    Layout l;
    l.width = w - 76;
    // Together with noteTop this leaves 22 px under the note area. centredLowest subtracts the
    // same 124, so the two must change together.
    l.height = (float) (h - 124);
    l.row = rowHeight (l.height);
    l.rows = wholeRows (l.height);
    l.lowestPitch = lowestPitch;
    l.view = view;
    return l;
}

int Layout::pitchAt (float y) const
{
    // Rounding down, not towards zero, keeps rows below the area distinct: with 12 px rows, 1 px
    // under the bottom gives lowestPitch - 1.
    return (int) std::floor (((float) noteTop + height - y) / row) + lowestPitch;
}

float Layout::xOf (double beat) const
{
    return grid::xOf (beat, keysRight, width, view);
}

double Layout::beatAt (float x) const
{
    return grid::beatAt (x, keysRight, width, view);
}

NoteHit noteAt (const Notes& notes, const Layout& at, juce::Point<float> point)
{
    // Runs backwards so that the later of two overlapping notes wins. The test comes before the
    // decrement, so an empty list ends at once without the unsigned index wrapping.
    for (size_t i = notes.size(); i-- > 0;)
    {
        const auto& n = notes[i];
        const float top = at.rowTop (n.pitch);
        if (point.y < top || point.y >= top + at.row)
            continue;
        // Very short notes count as 4 px wide so they can still be hit, and the hit reaches 2 px
        // past the end.
        const float s = at.xOf (n.start), e = std::max (at.xOf (n.start + n.length), s + 4.0f);
        if (point.x < s || point.x > e + 2.0f)
            continue;
        // The end zone is the last 35% of the note, at most 8 px: 3.5 px of a 10 px note, 8 px of
        // a 40 px one. The rest stays free for grabbing the body.
        return { (int) i, point.x >= e - std::min ((e - s) * 0.35f, 8.0f) };
    }
    return {};
}

std::vector<size_t> lassoed (const Notes& notes, const Layout& at, juce::Point<float> a, juce::Point<float> b)
{
    // The corners are sorted because a lasso can be pulled in any direction.
    const auto box =
        juce::Rectangle<float>::leftTopRightBottom (std::min (a.x, b.x), std::min (a.y, b.y), std::max (a.x, b.x), std::max (a.y, b.y));
    std::vector<size_t> picked;
    // A box without width or height picks nothing, so a perfectly straight drag selects no notes.
    if (box.isEmpty())
        return picked;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const float s = at.xOf (n.start);
        // Uses the same 4 px minimum width as noteAt, but not its extra 2 px past the end.
        const juce::Rectangle<float> r (s, at.rowTop (n.pitch), std::max (at.xOf (n.start + n.length) - s, 4.0f), at.row);
        if (r.intersects (box))
            picked.push_back (i);
    }
    return picked;
}

//==================================================================================================
// The key.

bool inScale (int pitch, int songKey, bool minor)
{
    // The remainder keeps the sign of a negative difference, hence the second one: pitch 0 in key
    // 11 gives -11, then 1.
    const int step = (((pitch - songKey) % 12) + 12) % 12;
    return (minor ? minorSteps : majorSteps)[(size_t) step];
}

int toKey (int pitch, int songKey, bool minor)
{
    if (inScale (pitch, songKey, minor))
        return pitch;
    if (inPitchRange (pitch + 1) && inScale (pitch + 1, songKey, minor))
        return pitch + 1;
    // Within 0..127 only 127 gets here, because the semitone above any other pitch outside the key
    // is in it.
    return std::clamp (pitch - 1, 0, 127);
}

int keyStep (int pitch, int direction, int songKey, bool minor)
{
    // In C major 61 becomes 62 on an upward move and 60 on a downward one.
    if (inScale (pitch, songKey, minor))
        return pitch;
    if (inPitchRange (pitch + direction) && inScale (pitch + direction, songKey, minor))
        return pitch + direction;
    // No scale has two neighbouring semitones outside it, so one back is in the key; at 0 or 127 the
    // pitch stays put rather than leave the MIDI range.
    return inPitchRange (pitch - direction) ? pitch - direction : pitch;
}

int outsideKey (const Notes& notes, int songKey, bool minor)
{
    return (int) std::count_if (notes.begin(), notes.end(), [&] (const auto& n) { return !inScale (n.pitch, songKey, minor); });
}

//==================================================================================================
// Drags.

double snappedOffset (double beats, int stepsPerBeat)
{
    const int spb = std::max (1, stepsPerBeat);
    // With 4 steps per beat, 0.375 becomes 0.5 and -0.375 becomes -0.5. An offset that is not
    // finite counts as no move.
    return std::isfinite (beats) ? std::round (beats * spb) / spb : 0.0;
}

double addedStart (double beat, int stepsPerBeat)
{
    const int spb = std::max (1, stepsPerBeat);
    // The small addend keeps a beat that rounding left just under a grid line on that line:
    // 0.7499999999 at 4 steps per beat gives 0.75, not 0.5.
    return std::floor (beat * spb + 1e-9) / spb;
}

double addedLength (double start, double newLength, double songBeats, int stepsPerBeat)
{
    const double step = 1.0 / std::max (1, stepsPerBeat);
    // The one-step minimum is applied last and so beats the song's end: start 15.9 in 16 beats
    // with quarter-beat steps gives 0.25, not 0.1.
    return std::max (std::min (songBeats - start, newLength), step);
}

double movedStart (double from, double offset, double songBeats, int stepsPerBeat)
{
    const double step = 1.0 / std::max (1, stepsPerBeat);
    // The start itself is not snapped, so a note off the grid keeps its distance from it. The
    // inner max keeps the clamp's bounds in order when the song is shorter than one step.
    return std::clamp (from + offset, 0.0, std::max (0.0, songBeats - step));
}

int movedPitch (int from, int rows, bool inKey, int songKey, bool minor)
{
    // Without this a purely sideways drag would push a note outside the key into it.
    if (rows == 0)
        return from;
    const int p = std::clamp (from + rows, 0, 127);
    return inKey ? keyStep (p, rows > 0 ? 1 : -1, songKey, minor) : p;
}

double stretchedLength (double length, double start, double songBeats, int stepsPerBeat)
{
    const double half = 0.5 / std::max (1, stepsPerBeat);
    // As in addedLength the minimum wins over the song's end, but here it is half a step.
    return std::max (half, std::min (length, songBeats - start));
}

RowScroll scrollRows (RowScroll from, float dy, bool smooth, int rows)
{
    double rest = from.rest + (double) dy * (smooth ? 5.0 : 6.0);
    // Truncating towards zero leaves a remainder with the scroll's own sign. A smooth dy of 0.25
    // gives 1.25: one row now, 0.25 kept for the next event.
    const double whole = std::trunc (rest);
    rest -= whole;
    return { clampLowest (from.lowestPitch + (int) whole, rows), rest };
}

int clampLowest (int lowestPitch, int rows)
{
    return std::clamp (lowestPitch, 0, std::max (0, 127 - rows));
}

int centredLowest (const Notes& notes, bool is808, int h)
{
    int middle = is808 ? 36 : 60;
    if (!notes.empty())
    {
        const auto [low, high] =
            std::minmax_element (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a.pitch < b.pitch; });
        // Halfway between the lowest and highest pitch, not an average: 60 and 72 give 66, and
        // with 15 rows the window starts at 59.
        middle = (low->pitch + high->pitch) / 2;
    }
    const int rows = wholeRows ((float) (h - 124));
    return clampLowest (middle - rows / 2, rows);
}

//==================================================================================================
// The piano and hearing.

int pianoKey (juce::juce_wchar key)
{
    static constexpr const char* keys = "awsedftgyhujkolp;";
    // The position is also the number of semitones above the octave's C, so the string's order
    // matters. Upper-case letters match nothing.
    for (int i = 0; keys[i] != 0; ++i)
        if ((juce::juce_wchar) keys[i] == key)
            return i;
    return -1;
}

int startOctave (bool is808)
{
    return is808 ? 2 : 4;
}

int steppedOctave (int octave, int direction, bool is808)
{
    // A first step up on a part that is not an 808 therefore gives octave 5.
    const int from = octave < 0 ? startOctave (is808) : octave;
    return std::clamp (from + direction, 0, 7);
}

int pianoPitch (int index, int octave)
{
    // Index 0 in octave 4 gives 60. A -1 from pianoKey must be filtered out beforehand, as it
    // would give 59 here.
    return std::clamp (index + 12 * octave + 12, 0, 127);
}

double hearSeconds (double beats, double songBpm)
{
    // The 40 bpm floor also keeps a zero or negative tempo out of the division. Half a beat at 120
    // bpm lasts 0.25 s.
    const double bpm = std::isfinite (songBpm) ? std::max (songBpm, 40.0) : 40.0;
    const double seconds = beats * 60.0 / bpm;
    return std::isfinite (seconds) ? std::clamp (seconds, 0.12, 1.2) : 0.12;
}

//==================================================================================================
// Texts, opening and committing.

const juce::String& noteText (int pitch)
{
    // Built once on the first call, so the returned references stay valid and painting makes no
    // new strings. Pitches outside 0..127 share one empty string.
    static const auto names = []
    {
        std::array<juce::String, 128> all;
        for (int p = 0; p < 128; ++p)
            all[(size_t) p] = juce::String (sv::base::noteNameOf (p)) + juce::String (p / 12 - 2);
        return all;
    }();
    static const juce::String none;
    return inPitchRange (pitch) ? names[(size_t) pitch] : none;
}

Hint hint (int outside)
{
    if (outside > 0)
        return { juce::String (outside) + (outside == 1 ? " NOTE IS" : " NOTES ARE") +
                     " OUTSIDE THE KEY (ORANGE): DRAG THEM UP OR DOWN TO FIX",
                 true };
    return { "CLICK: ADD   |   DRAG: MOVE   |   DRAG ITS END: LONGER   |   DOUBLE-CLICK OR DELETE: ERASE   |   OPTION-CLICK: SLIDE   |   "
             "SHIFT-DRAG: PICK SEVERAL   |   KEYS A-K: PLAY, Z / X: OCTAVE",
             false };
}

bool opensInRoll (const sv::song::job::PartView& view)
{
    if (!view.valid)
        return false;
    // A MIDI part opens even without notes, whatever its kind or name.
    if (view.midi)
        return true;
    const bool melodic = view.kind == sv::song::PartKind::lead || view.kind == sv::song::PartKind::bass;
    return melodic && !view.notes.empty() && !view.name.startsWith ("vocal (") && !view.name.startsWith ("layer (");
}

Notes committed (Notes notes)
{
    for (auto& n : notes)
    {
        // Raising a negative start does not shorten the note: start -0.5 with length 1 becomes 0
        // with length 1, so its end moves too.
        n.start = std::max (n.start, 0.0);
        n.length = std::max (n.length, minCommitLength);
    }
    return notes;
}

void sortByStart (const Notes& notes, std::vector<size_t>& order)
{
    // Sorting indices leaves the list untouched, so selections held as indices stay right.
    order.resize (notes.size());
    std::iota (order.begin(), order.end(), size_t (0));
    // A start that is not a number sorts first, so the order stays strict; equal starts keep their
    // list order without the buffer a stable sort would take.
    const auto key = [&] (size_t i) { return std::isnan (notes[i].start) ? -std::numeric_limits<double>::infinity() : notes[i].start; };
    std::sort (order.begin(), order.end(),
               [&] (size_t a, size_t b)
               {
                   const double ka = key (a), kb = key (b);
                   return ka < kb || (ka == kb && a < b);
               });
}
} // namespace sv::ui::notes
