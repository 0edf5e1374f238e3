/*
 * Works out the panel's figures and texts from the values passed in, keeping nothing but a
 * constant table of note names. The key rules build on each other: clickedMask counts with
 * tunable, which asks inKey. Times become frames by dividing by frameSeconds, in readingAt for the
 * meter and in graphWindow for the graph. A reading then decides which ticks are lit.
 */
#include "ui/pages/vocals/TunePanelRules.h"

#include "song/analysis/Tune.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::autotune
{
// A 1920 x 1080 panel gives a 1040 x 720 card at (440, 180); one 600 px wide gives a 560 px card
// with 20 px on each side.
Card cardOf (int w, int h)
{
    Card c;
    c.width = std::min (w - 40, 1040);
    c.height = std::min (h - 40, 720);
    c.left = w / 2 - c.width / 2;
    c.top = h / 2 - c.height / 2;
    return c;
}

const juce::StringArray& noteNames()
{
    static const juce::StringArray names{ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

juce::String noteLabel (int note)
{
    return noteNames()[((note % 12) + 12) % 12] + juce::String (note / 12 - 1);
}

namespace
{
    int percent (double value)
    {
        return juce::roundToInt (value * 100.0);
    }
} // namespace

juce::String speedText (double v)
{
    // Tested from the top down with strict limits, so 0.97 itself still reads "fast 97" and 0.35
    // reads "slow 35".
    if (v > 0.97)
        return "instant";
    const juce::String n (percent (v));
    if (v > 0.7)
        return "fast " + n;
    if (v > 0.35)
        return "medium " + n;
    return "slow " + n;
}

juce::String humanizeText (double v)
{
    return v < 0.02 ? juce::String ("off") : juce::String (percent (v)) + " %";
}

juce::String amountText (double v)
{
    return juce::String (percent (v)) + " %";
}

bool inKey (int pc, int key, int scale)
{
    const auto& steps = sv::song::tune::scaleSteps (scale);
    // Semitones above the key note, brought into 0 to 11: pitch class 0 in key 9 gives -9, then 3.
    const int step = (((pc - key) % 12) + 12) % 12;
    return std::find (steps.begin(), steps.end(), step) != steps.end();
}

bool tunable (int pc, int key, int scale, int mask)
{
    return inKey (pc, key, scale) && (mask & (1 << pc)) == 0;
}

int clickedMask (int pc, int key, int scale, int mask)
{
    if (pc < 0 || pc > 11 || !inKey (pc, key, scale))
        return mask;
    // The flip is tried on a copy and judged by what it leaves: from three notes one may go, from
    // two none.
    const int flipped = mask ^ (1 << pc);
    int left = 0;
    for (int k = 0; k < 12; ++k)
        left += tunable (k, key, scale, flipped) ? 1 : 0;
    // Nothing to tune to, or a single note, is never a choice.
    return left < 2 ? mask : flipped;
}

int stripKeyAt (const Card& card, int x, int y)
{
    const auto s = card.strip();
    if (x < s.getX() || x >= s.getRight() || y < s.getY() || y >= s.getBottom())
        return -1;
    const int kw = card.keyWidth();
    // The division drops a remainder: 944 px gives keys of 78 px, and the clamp lets the last 8 px
    // count as key 11.
    return kw > 0 ? std::clamp ((x - s.getX()) / kw, 0, 11) : -1;
}

NoteWindow noteWindow (const std::vector<double>& sung, NoteWindow was)
{
    std::vector<double> voiced;
    voiced.reserve (sung.size());
    for (const double p : sung)
        if (p > 0.0)
            voiced.push_back (p);
    if (voiced.empty())
        return was;
    // Two partial sorts find the 5 % and 95 % points without sorting a long take.
    const size_t n = voiced.size(), i = n / 20;
    std::nth_element (voiced.begin(), voiced.begin() + (std::ptrdiff_t) i, voiced.end());
    const int a = (int) std::floor (voiced[i]);
    // This runs over the whole range again, as the first partial sort only fixed the place of its
    // own element.
    std::nth_element (voiced.begin(), voiced.begin() + (std::ptrdiff_t) (n - 1 - i), voiced.end());
    const int b = (int) std::ceil (voiced[n - 1 - i]);
    if (b - a <= 7)
    {
        // A narrow range gets six notes on each side of its middle: 55 to 60 becomes 51 to 63.
        const int m = (a + b) / 2;
        return { m - 6, m + 6 };
    }
    return { a - 2, b + 2 };
}

bool commitDue (bool dirty, juce::uint32 now, juce::uint32 lastChange, bool dialHeld)
{
    // Unsigned subtraction gives the elapsed time across the wrap: from 0xffffff00 to 0x300 it is
    // 1024 ms.
    return dirty && !dialHeld && now - lastChange > quietMs;
}

Reading readingAt (const std::vector<double>& sung, const std::vector<double>& targets, const std::vector<float>& correction,
                   double seconds, bool playing)
{
    Reading r;
    if (!playing || seconds < 0.0)
        return r;
    const auto f = (size_t) (seconds / frameSeconds);
    if (f >= sung.size() || f >= targets.size() || f >= correction.size() || sung[f] <= 0.0 || targets[f] <= 0.0)
        return r;
    r.live = true;
    // Sung 69.3 against 69 is +30 cents; a correction of -0.2 leaves +10.
    r.sungCents = (sung[f] - targets[f]) * 100.0;
    r.tunedCents = (double) correction[f] * 100.0 + r.sungCents;
    r.target = (int) targets[f];
    return r;
}

float meterAngle (double cents)
{
    // 100 cents is three quarters of pi, so 50 cents turns 67.5 degrees; readings beyond the scale
    // stop at its end.
    return (float) (std::clamp (cents, -100.0, 100.0) / 100.0 * 0.75 * juce::MathConstants<double>::pi);
}

bool tickLit (int cents, const Reading& reading)
{
    if (!reading.live)
        return false;
    // A hair of slack: 59.7 sung against 60 reads -29.99999... cents, and its -30 tick still lights.
    constexpr double slack = 1e-6;
    const double v = cents, sung = reading.sungCents;
    return sung >= 0.0 ? v >= 0.0 && v <= sung + slack : v <= 0.0 && v >= sung - slack;
}

GraphWindow graphWindow (double seconds, int frames)
{
    GraphWindow w;
    w.start = std::max (0.0, seconds - playheadLead);
    // At 1 s the start is held at 0 and the frames are 0 to 1600, or fewer for a short take. Past
    // the take's end, end equals first and nothing is drawn.
    w.first = std::max (0, (int) (w.start / frameSeconds));
    w.end = std::max (w.first, std::min ((int) ((w.start + graphSeconds) / frameSeconds), frames));
    return w;
}

float rowHeight (int graphHeight, NoteWindow window)
{
    return (float) graphHeight / (float) std::max (window.hi - window.lo + 1, 1);
}
} // namespace sv::ui::autotune
