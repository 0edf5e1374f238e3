/*
 * Turns the page's size and view into pixel positions and back, keeping nothing between calls.
 * canvasFor builds the Canvas first; beatX and rowTop take beats and pitches to pixels through it,
 * while pitchAt and zoomed go from pixels back to the song. noteRect is the shared base: noteAt
 * tests against it and handleSquares builds on it, so a press agrees with the geometry that gets
 * drawn. A Canvas holds copies of the size and view it was made with, so a resize, scroll or zoom
 * needs a new one. The remaining functions word the captions, labels and messages, or trace the
 * take's level and pitch frames into paths.
 */
#include "ui/pages/drawsing/DrawSingCanvas.h"

#include "song/analysis/Tune.h"
#include "ui/pages/drawsing/DrawSingRules.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::drawsing
{
namespace
{
    constexpr float areaLeft = 18.0f, areaTop = 16.0f;
    constexpr float rulerRoom = 40.0f; // between the roll's bottom and the area's: the action row
    constexpr float handleHalf = 5.5f, handleReach = 3.0f;
    constexpr int framesPerSecond = 200;
    constexpr double unvoicedBreak = 7.0; // semitones off the sung pitch that break the line
    // Frames between this and unvoicedBreak stay in the line but are drawn as sung, without the
    // lanes.
    constexpr double nearSung = 3.0;      // semitones within which the lanes reshape the line
    // With the frame itself this makes a window of up to 31 frames, 155 ms at 200 frames a second.
    constexpr int smoothFrames = 15;      // each side of a frame, for the slow part of the line

    /** Whether the note has any expression edit the pitch line shows. */
    bool reshaped (const Note& n)
    {
        // The small thresholds treat leftovers of a handle drag near zero as no edit. With the
        // lanes at zero the formula in sungShapes gives back the sung pitch, so a false here just
        // saves the averaging.
        return n.st > 0.0f || std::abs (n.fc) > 0.05f || std::abs (n.driftIn) > 0.005f || std::abs (n.driftOut) > 0.005f ||
               std::abs (n.va) > 0.005f || std::abs (n.fm) > 0.02f;
    }
} // namespace

float Canvas::beatX (double beat) const
{
    // On a grid 580 px wide showing 16 beats from 0, beat 4 lands at 62 + 145 = 207. Beats outside
    // the view give an x outside the grid; nothing is clamped here.
    return gridLeft + (float) ((beat - viewStart) / viewBeats) * gridWidth;
}

float Canvas::rowTop (int pitch) const
{
    return rollTop + (float) (topPitch - pitch) * rowHeight;
}

Canvas canvasFor (int width, int height, int topPitch, double viewStart, double viewBeats)
{
    Canvas c;
    // The sizes are held at 0 so a tiny page gives an empty frame instead of a negative one. A
    // page of 1000 by 700 gets areaRight 642, gridWidth 580, areaBottom 684 and rollHeight 684 -
    // 70 - 40 = 574, which makes rows of about 17.9 px.
    c.areaWidth = std::max (0.0f, (float) width - 376.0f);
    c.areaHeight = std::max (0.0f, (float) height - 32.0f);
    c.areaRight = areaLeft + c.areaWidth;
    c.areaBottom = areaTop + c.areaHeight;
    c.gridWidth = std::max (0.0f, c.areaRight - gridLeft);
    c.rollHeight = std::max (0.0f, std::max (0.0f, c.areaBottom - rollTop) - rulerRoom);
    c.rowHeight = c.rollHeight / (float) canvasRows;
    c.topPitch = topPitch;
    c.viewStart = viewStart;
    c.viewBeats = viewBeats;
    return c;
}

juce::Rectangle<float> noteRect (const Canvas& c, const Note& note)
{
    const float x = c.beatX (note.start);
    const float width = std::max (4.0f, c.beatX (note.start + note.length) - x);
    return { x, c.rowTop (note.pitch) + 1.0f, width, c.rowHeight - 2.0f };
}

juce::Rectangle<float> handleSquare (juce::Rectangle<float> r, int k)
{
    const float xs[] = { r.getX() + 4.0f, r.getX() + r.getWidth() * 0.5f, r.getX() + r.getWidth() - 4.0f };
    // k % 3 picks the column and k < 3 the row, so handles 0 and 3 share an x. The centres lie 7
    // px off the body, leaving 1.5 px between it and the square.
    const float x = xs[k % 3];
    const float y = k < 3 ? r.getY() - 7.0f : r.getY() + r.getHeight() + 7.0f;
    return { x - handleHalf, y - handleHalf, 2.0f * handleHalf, 2.0f * handleHalf };
}

HandleSquares handleSquares (const Canvas& c, const std::vector<Note>& notes, int selected, const std::vector<Note>& take)
{
    HandleSquares squares{};
    if (selected < 0 || selected >= (int) notes.size())
        return squares;
    const auto& note = notes[(size_t) selected];
    const auto r = noteRect (c, note);
    if (!stillAsSung (note, take) || r.getWidth() < minHandleNoteWidth)
        return squares;
    for (int k = 0; k < handleCount; ++k)
        squares[(size_t) k] = handleSquare (r, k);
    return squares;
}

int handleAt (const HandleSquares& squares, juce::Point<float> p)
{
    // Empty squares must be skipped before growing: an empty rectangle expanded by 3 px would
    // become a real target at the page's corner. On a note 24 px wide the centres are just 8 px
    // apart and the grown squares overlap, so the lower index wins.
    for (int k = 0; k < handleCount; ++k)
        if (const auto& s = squares[(size_t) k]; !s.isEmpty() && s.expanded (handleReach).contains (p))
            return k;
    return -1;
}

int noteAt (const Canvas& c, const std::vector<Note>& notes, juce::Point<float> p)
{
    // Runs backwards because later notes are painted over earlier ones. Growing sideways only
    // keeps a note from catching presses meant for the row above or below.
    for (int i = (int) notes.size() - 1; i >= 0; --i)
        if (noteRect (c, notes[(size_t) i]).expanded (2.0f, 0.0f).contains (p))
            return i;
    return -1;
}

int pitchAt (const Canvas& c, float y)
{
    if (c.rowHeight <= 0.0f)
        return c.topPitch;
    // With topPitch 79 and rows of 18 px, y 110 is 40 px into the roll, so row 2 and pitch 77. The
    // clamp lets a drag past the roll's edge stay on the top or bottom row.
    const int row = (int) std::floor ((y - rollTop) / c.rowHeight);
    return std::clamp (c.topPitch - row, c.topPitch - (canvasRows - 1), c.topPitch);
}

View zoomed (const Canvas& c, double factor, float anchor, double sectionBeats)
{
    if (c.gridWidth <= 0.0f)
        return { c.viewStart, c.viewBeats };
    const double oldStart = c.viewStart, oldSpan = c.viewBeats;
    const double span = std::clamp (oldSpan * factor, minViewBeats, maxViewBeats);
    const float at = anchor < 0.0f ? gridLeft + c.gridWidth * 0.5f : anchor;
    const double f = (double) (at - gridLeft) / (double) c.gridWidth;
    // Solves for the start that leaves the beat at fraction f in place. Halving a 16-beat view
    // from 0 around its middle gives 0 + 8 - 4 = 4, so beat 8 stays centred. The limits below and
    // the quarter-beat rounding may then shift it a little.
    double start = oldStart + oldSpan * f - f * span;
    start = start < 0.0 ? 0.0 : std::min (start, std::max (0.0, sectionBeats - span));
    return { std::round (start * 4.0) / 4.0, span };
}

juce::String rangeCaption (double viewStart, double viewBeats)
{
    const int first = (int) (viewStart / 4.0) + 1;
    // Rounding up counts a bar that is only partly visible: a view of 4 beats from beat 2 reads
    // "BARS 1 TO 2", while one from beat 4 reads "BAR 2".
    const int last = (int) std::ceil ((viewStart + viewBeats) / 4.0);
    if (first >= last)
        return "BAR " + juce::String (first);
    return "BARS " + juce::String (first) + " TO " + juce::String (last);
}

double gridStep (double viewBeats)
{
    return viewBeats <= 8.0 ? 0.25 : 1.0;
}

float gridLineAlpha (double beat)
{
    // The tolerance absorbs rounding error in a beat reached by repeated steps, so a line meant
    // for a whole beat isn't drawn as a faint one.
    const double whole = std::round (beat);
    if (std::abs (beat - whole) >= 0.001)
        return 0.03f;
    return std::fmod (std::abs (whole), 4.0) == 0.0 ? 0.16f : 0.07f;
}

float handleValue (const Note& n, int k)
{
    // The order must match handleSquare's layout and handleLabel's cases, or a drag would change
    // another value than the label names.
    switch (k)
    {
        case 0:
            return n.driftIn;
        case 1:
            return n.fc;
        case 2:
            return n.driftOut;
        case 3:
            return n.g;
        case 4:
            return n.va;
        case 5:
            return n.fm;
        default:
            return 0.0f;
    }
}

juce::String handleLabel (const Note& n, int k)
{
    // Negative zero compares equal to 0, so it is swapped for plain zero and never shows a minus
    // sign.
    const auto fixed = [] (float value, int decimals) { return juce::String (value == 0.0f ? 0.0f : value, decimals); };
    switch (k)
    {
        case 0:
            return "Pitch Drift (in) " + fixed (n.driftIn, 2);
        case 1:
            return "Fine Pitch " + juce::String ((int) std::nearbyint (n.fc)) + " cents"; // halves to even
        case 2:
            return "Pitch Drift (out) " + fixed (n.driftOut, 2);
        case 3:
            return "Gain " + fixed (n.g, 1) + " dB";
        case 4:
            // va is an offset from the vibrato as sung: 0 reads 100%, -1 reads 0% and 0.5 reads
            // 150%.
            return "Vibrato " + juce::String ((int) std::nearbyint ((n.va + 1.0f) * 100.0f)) + "%";
        case 5:
            return "Formant " + juce::String (n.fm > 0.0f ? "+" : "") + fixed (n.fm, 1);
        default:
            return {};
    }
}

juce::Rectangle<float> handleLabelBox (juce::Rectangle<float> square, int k, float textWidth, float areaRight)
{
    const float width = textWidth + 20.0f, height = 24.0f;
    // With a height of 24, a centre 18 px from the square's edge leaves a 6 px gap.
    const float middle = k < 3 ? square.getY() - 18.0f : square.getBottom() + 18.0f;
    float x = square.getCentreX() - width / 2.0f;
    x = x < 64.0f ? 64.0f : std::min (x, areaRight - width - 2.0f);
    return { x, middle - height / 2.0f, width, height };
}

bool isPicked (const std::vector<Note>& notes, int selected, const std::set<int>& picked, int index)
{
    if (index < 0 || index >= (int) notes.size())
        return false;
    // A current note outside the picked set overrides that set, so an edit then touches it alone.
    // With no valid current note the ids decide.
    if (selected >= 0 && selected < (int) notes.size() && picked.count (notes[(size_t) selected].id) == 0)
        return index == selected;
    return picked.count (notes[(size_t) index].id) > 0;
}

bool inScale (int pitch, int key, bool minor)
{
    const int root = minor ? key : key + 9; // a major key shares its relative minor's notes
    // Adding 12 before the second remainder keeps pitches below the root in 0..11. In C major (key
    // 0) the root is 9, so pitch 60 gives step 3, which is in the scale, and 61 gives step 4,
    // which isn't.
    const int step = ((pitch - root) % 12 + 12) % 12;
    const auto& steps = sv::song::tune::scaleSteps (1);
    return std::find (steps.begin(), steps.end(), step) != steps.end();
}

juce::String octaveLabel (int pitch)
{
    return pitch % 12 == 0 ? "C" + juce::String (pitch / 12 - 1) : juce::String();
}

bool blackKey (int pitch)
{
    switch ((pitch % 12 + 12) % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

juce::String messageText (const juce::String& status, const juce::String& autoAddStatus, bool helperUp, bool appleSilicon, bool windows)
{
    // With the helper down, the page's and the collector's lines are both held back in favour of
    // the reason.
    if (!helperUp)
    {
        if (appleSilicon)
            return "The voice helper isn't running: you can draw and hear notes; open Brakkensol Voice to have them sung.";
        return juce::String ("You can draw and hear notes, but not have them sung: ") +
               (windows ? "The voice helper is for Macs with Apple Silicon only (not Windows)."
                        : "The voice helper needs a Mac with Apple Silicon (M1 or later).");
    }
    return autoAddStatus.isNotEmpty() ? autoAddStatus : status;
}

bool messageIsWarning (const juce::String& text)
{
    // Matches on wording, so the sentences in messageText must keep "isn't running" or "Apple
    // Silicon" to be shown as warnings.
    return text.contains ("didn't work") || text.contains ("isn't running") || text.contains ("Apple Silicon");
}

SungShapes sungShapes (const Canvas& c, juce::Rectangle<float> r, const Note& n, const Note& t, double bpm,
                       const std::vector<float>& levels, const std::vector<double>& pitches)
{
    SungShapes shapes;
    const double secondsPerBeat = 60.0 / std::max (bpm, 40.0);
    // The frames are found from the take's own note, not the edited one, so a moved note still
    // shows its own sound. At 120 bpm a sung note from beat 4 to 6 covers frames 400 to 600.
    const int f0 = (int) (t.start * secondsPerBeat * framesPerSecond);
    const int f1 = (int) ((t.start + t.length) * secondsPerBeat * framesPerSecond);

    // The loudness outline, mirrored about the row's middle.
    const float half = (c.rowHeight - 2.0f) * 0.5f;
    const float middle = r.getY() + half;
    int m = (int) (r.getWidth() / 2.0f);
    if (m < 3)
        m = 2;
    const auto levelAt = [&] (int j)
    {
        if (levels.empty())
            return 0.0f;
        // Samples one level about every 2 px; the clamp repeats the last level where the take ends
        // before the note does.
        const int frame = f0 + j * (f1 - f0) / m;
        return levels[(size_t) std::clamp (frame, 0, (int) levels.size() - 1)];
    };
    const auto xAt = [&] (int j) { return r.getX() + (float) j * r.getWidth() / (float) m; };
    auto& outline = shapes.outline;
    outline.preallocateSpace (3 * (2 * m + 4));
    outline.startNewSubPath (r.getX(), middle);
    for (int j = 0; j <= m; ++j)
        outline.lineTo (xAt (j), middle - levelAt (j) * half * 0.9f);
    for (int j = m; j >= 0; --j)
        outline.lineTo (xAt (j), middle + levelAt (j) * half * 0.9f);
    outline.closeSubPath();

    if (pitches.empty() || t.length <= 0.0)
        return shapes;
    const int count = (int) pitches.size();
    const auto voicedNear = [&] (int k, double within)
    {
        if (k < 0 || k >= count)
            return false;
        const double q = pitches[(size_t) k];
        return q > 0.0 && std::abs (q - t.pitch) <= within;
    };
    const bool lanes = reshaped (n);
    const int frames = std::max (f1 - f0, 1);
    const float rowMiddle = c.rowTop (n.pitch) + c.rowHeight * 0.5f;
    auto& line = shapes.pitch;
    bool drawing = false;
    for (int k = f0; k <= f1; ++k)
    {
        // A silent or far-off frame lifts the pen, so the next good frame starts a new stretch
        // instead of a line across the gap.
        if (!voicedNear (k, unvoicedBreak))
        {
            drawing = false;
            continue;
        }
        const double q = pitches[(size_t) k];
        double e = q;
        if (lanes && std::abs (q - t.pitch) < nearSung)
        {
            double sum = 0.0;
            int used = 0;
            for (int j = std::max (f0, k - smoothFrames); j <= std::min (f1, k + smoothFrames); ++j)
                if (voicedNear (j, nearSung))
                {
                    sum += pitches[(size_t) j] - t.pitch;
                    ++used;
                }
            // avg is the slow drift around this frame, and what is left of the offset is the fast
            // movement such as vibrato.
            const double avg = used > 0 ? sum / used : 0.0;
            const double pos = (double) (k - f0) / frames;
            // The drift-in weight falls from 1 to 0 over the first half and drift-out rises from 0
            // to 1 over the second, so the two don't overlap.
            const double in = std::max (0.0, 1.0 - 2.0 * pos), out = std::max (0.0, 2.0 * pos - 1.0);
            // Vibrato scales the fast part, drift the slow part, and st pulls both towards the
            // sung note's pitch, reaching it at 1. A frame 0.5 above with avg 0.2 and va 1 becomes
            // 2 * 0.3 + 0.2 = 0.8 above, or 0.4 with st 0.5.
            e = t.pitch + (1.0 - n.st) * ((1.0 + n.va) * (q - t.pitch - avg) + (1.0 + n.driftIn * in + n.driftOut * out) * avg);
        }
        const float x = r.getX() + (float) (k - f0) * r.getWidth() / (float) frames;
        // The pitches cancel to e - t.pitch, so the line keeps its shape when the note changes
        // row. fc is in cents: 50 with e 0.25 above the sung pitch draws 0.75 of a row above the
        // middle.
        const float y = rowMiddle - (float) (n.fc * 0.01 + e + (n.pitch - t.pitch) - n.pitch) * c.rowHeight;
        if (drawing)
            line.lineTo (x, y);
        else
            line.startNewSubPath (x, y);
        drawing = true;
    }
    return shapes;
}
} // namespace sv::ui::drawsing
