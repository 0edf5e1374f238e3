#pragma once

// The auto-tune panel's rules as pure functions: its card and the areas inside, the dials' texts, the
// pitch graph's note window, which notes of the key may be taken out, when a change goes to the song,
// and what the tuning meter and the graph show at the song's playhead.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace sv::ui::autotune
{
/** The centred card and what lies on it, from the panel's size. */
struct Card
{
    int left = 0, top = 0, width = 0, height = 0;

    int right() const noexcept { return left + width; }
    int bottom() const noexcept { return top + height; }
    float centreX() const noexcept { return (float) left + 0.5f * (float) width; }
    float meterY() const noexcept { return (float) top + 270.0f; }
    bool contains (juce::Point<int> at) const noexcept { return at.x >= left && at.y >= top && at.x < right() && at.y < bottom(); }
    /** The keyboard strip: one octave from C at the left. */
    juce::Rectangle<int> strip() const noexcept { return { left + 28, top + height - 112, width - 56, 86 }; }
    int keyWidth() const noexcept { return (width - 56) / 12; }
    /** The pitch graph; its plot starts 34 px in, after the note labels. */
    juce::Rectangle<int> graph() const noexcept { return { left + 28, top + 410, width - 56, height - 538 }; }
};

Card cardOf (int panelWidth, int panelHeight);

/** The note names by pitch class, C first. */
const juce::StringArray& noteNames();
/** "C4" for note 60: the name and octave p / 12 - 1. */
juce::String noteLabel (int note);

/** The dials' value texts. The retune-speed dial shows 1 - speed. */
juce::String speedText (double value);
juce::String humanizeText (double value);
juce::String amountText (double value);

/** Whether pitch class pc is in key and scale. */
bool inKey (int pc, int key, int scale);
/** In the key and not taken out by mask. */
bool tunable (int pc, int key, int scale, int mask);
/** The mask after a click on pc: its bit flipped when pc is in the key and at least two tunable
    notes remain, else mask unchanged. */
int clickedMask (int pc, int key, int scale, int mask);
/** The strip's pitch class under x, or -1 outside the strip at (x, y). */
int stripKeyAt (const Card& card, int x, int y);

/** The graph's lowest and highest note. */
struct NoteWindow
{
    int lo = 52, hi = 72;
    bool operator== (const NoteWindow&) const = default;
};
/** The window around the voiced 5 % to 95 % of sung, centred on 13 notes when it spans 11 or fewer;
    was when nothing is voiced. */
NoteWindow noteWindow (const std::vector<double>& sung, NoteWindow was);

inline constexpr juce::uint32 quietMs = 600; // a change waits this long with no dial held

/** Whether a pending change goes to the song now; the counter's wrap does not stall it. */
bool commitDue (bool dirty, juce::uint32 now, juce::uint32 lastChange, bool dialHeld);

inline constexpr double frameSeconds = 0.005; // the pitch track's 200 frames a second

/** The meter at the playhead: live while the song plays over a voiced frame with a target. */
struct Reading
{
    bool live = false;
    double sungCents = 0.0, tunedCents = 0.0;
    int target = 0; // the frame's target note while live
};
Reading readingAt (const std::vector<double>& sung, const std::vector<double>& targets, const std::vector<float>& correction,
                   double seconds, bool playing);

/** A reading in cents on the meter: clockwise from straight up, +-100 cents at +-135 degrees. */
float meterAngle (double cents);
/** Whether the meter's tick at cents is lit: between 0 and the sung cents of a live reading. */
bool tickLit (int cents, const Reading& reading);

/** The graph's 8 s window at the playhead: its start in seconds and the frames drawn, [first, end). */
struct GraphWindow
{
    double start = 0.0;
    int first = 0, end = 0;
};
inline constexpr double graphSeconds = 8.0, playheadLead = 2.8;
GraphWindow graphWindow (double seconds, int frames);

/** A note row's height in a graph graphHeight high over the window; rows under 8 px go unlabelled. */
float rowHeight (int graphHeight, NoteWindow window);
inline bool rowsLabelled (float height)
{
    return height >= 8.0f;
}
} // namespace sv::ui::autotune
