/*
 * Holds the drum grid's decisions as functions on plain values: the rows, the step a beat falls
 * in, what a click or a played hit does to the notes, how the feel moves them and what gain the
 * kit gets. Positions are in beats, and a step is 1 / stepsPerBeat of one. setCell and takenHit
 * produce notes without swing; swing, lateness and accents come in only in feelHits, which leaves
 * the notes untouched.
 */
#include "ui/pages/track/DrumGridRules.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>

namespace sv::ui::drums
{
namespace
{
    constexpr double stepSlack = 0.000000001; // a beat a rounding error short of a step is that step
    constexpr double tailGap = 0.0001;        // a hit pushed late still sounds before the loop wraps
    // These get a row even when pattern and kit are empty.
    constexpr int alwaysRows[] = { 36, 38, 39, 42, 46 };
    constexpr int knownKit[] = { 36, 38, 39, 42, 46, 45, 37, 70, 49 };

    int knownIndex (int note)
    {
        const auto& known = knownRows();
        for (size_t i = 0; i < known.size(); ++i)
            if (known[i].note == note)
                return (int) i;
        return -1;
    }

    bool isHat (int note)
    {
        return note == 42 || note == 46 || note == 70;
    }
} // namespace

const std::vector<KnownRow>& knownRows()
{
    // buildRows keeps this order from top to bottom. The letters have to match keyNote, which maps
    // the same keys to notes on its own.
    static const std::vector<KnownRow> rows = {
        { 49, "CRASH", 'Q' }, { 46, "OPEN HAT", 'S' }, { 42, "HAT", 'A' }, { 39, "CLAP", 'C' }, { 38, "SNARE", 'X' },
        { 45, "TOM", 'W' },   { 70, "PERC", 'D' },     { 37, "RIM", 'E' }, { 36, "KICK", 'Z' },
    };
    return rows;
}

juce::String rowLabel (int note)
{
    const int i = knownIndex (note);
    return i >= 0 ? juce::String (knownRows()[(size_t) i].label) : "NOTE " + juce::String (note);
}

char rowKey (int note)
{
    const int i = knownIndex (note);
    return i >= 0 ? knownRows()[(size_t) i].key : 0;
}

std::vector<int> buildRows (const Notes& notes, const std::map<int, juce::String>& kit)
{
    // As a set, a note found in both pattern and kit makes one row, and the last loop meets the
    // notes in ascending order.
    std::set<int> used (std::begin (alwaysRows), std::end (alwaysRows));
    for (const auto& n : notes)
        used.insert (n.pitch);
    for (const auto& [note, path] : kit)
        used.insert (note);

    // With notes 50 and 60 beside the fixed five, the rows are 60, 50, 46, 42, 39, 38, 36.
    std::vector<int> rows;
    for (const auto& known : knownRows())
        if (used.count (known.note) > 0)
            rows.push_back (known.note);
    // Ascending, each put in front: the highest other note ends up on top.
    for (int note : used)
        if (knownIndex (note) < 0)
            rows.insert (rows.begin(), note);
    return rows;
}

bool addRow (std::vector<int>& rows, int note)
{
    // A note that has its row leaves the order alone.
    if (std::find (rows.begin(), rows.end(), note) != rows.end())
        return false;
    rows.push_back (note);
    std::sort (rows.begin(), rows.end(), std::greater<int>());
    return true;
}

int stepAt (double beat, int stepsPerBeat)
{
    // At 4 steps a beat, 0.7499999999999 becomes 2.9999999999996, and the slack lifts it to step
    // 3. floor puts beats before 0 into negative steps, where a cast would give step 0.
    return (int) std::floor (beat * stepsPerBeat + stepSlack);
}

std::vector<size_t> hitsIn (const Notes& notes, int note, int step, int stepsPerBeat)
{
    // Only a note's start counts, not how long it sounds. At 4 steps a beat, step 5 runs from 1.25
    // to 1.5. The indices come out ascending, which the erasing in setCell relies on.
    const grid::Range cell{ (double) step / stepsPerBeat, (double) (step + 1) / stepsPerBeat };
    std::vector<size_t> found;
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].pitch == note && grid::startsIn (notes[i].start, cell))
            found.push_back (i);
    return found;
}

bool setCell (Notes& notes, int note, int step, int stepsPerBeat, bool on)
{
    const auto found = hitsIn (notes, note, step, stepsPerBeat);
    if (on)
    {
        if (!found.empty())
            return false;
        // At most a sixteenth: 2 steps a beat still give 0.25, while 8 give 0.125.
        const double length = std::min (1.0 / stepsPerBeat, 0.25);
        notes.push_back ({ (double) step / stepsPerBeat, length, note, newHitVelocity, false, -1 });
        return true;
    }
    // From the highest index down, so the others keep their order and indices.
    for (auto i = found.rbegin(); i != found.rend(); ++i)
        notes.erase (notes.begin() + (std::ptrdiff_t) *i);
    return !found.empty();
}

std::optional<sv::song::Note> takenHit (const Notes& notes, int note, float velocity, double p, grid::Range loop, int stepsPerBeat)
{
    if (!std::isfinite (p) || stepsPerBeat <= 0 || !(loop.b > loop.a))
        return std::nullopt;
    const double step = 1.0 / stepsPerBeat;
    const double length = std::max (loop.b - loop.a, step);
    // Snaps to a step, then wraps into the loop. The first fmod can be negative, hence the added
    // length and the second. With a loop from 4 to 8 and steps of 0.25, p = 9.1 snaps to 9 and
    // lands on 5, and p = 3 gives -1, then 3, and lands on 7.
    const double q = std::round (p / step) * step;
    const double r = std::fmod (std::fmod (q - loop.a, length) + length, length);
    double t = loop.a + r;
    // Catches what rounding, or a loop that is no whole number of steps long, leaves within half a
    // step of the end: that hit belongs to the start of the next round.
    if (t >= loop.b - step / 2.0)
        t = loop.a;
    // A step that already has this note keeps it, velocity included, and the new hit is dropped.
    for (const auto& n : notes)
        if (n.pitch == note && std::abs (n.start - t) <= step / 2.0)
            return std::nullopt;
    // Very soft hits are raised to 0.2; the negated test sends a velocity that is not a number
    // there too.
    const float v = !(velocity >= 0.2f) ? 0.2f : std::min (1.0f, velocity);
    return sv::song::Note{ t, std::min (step, 0.25), note, v, false, -1 };
}

std::vector<LiveDrums::Hit> feelHits (const Notes& notes, grid::Range range, const sv::song::Groove& feel, double songBpm)
{
    const double tempo = std::isfinite (songBpm) ? std::max (songBpm, 40.0) : 40.0;
    const bool apply = feel.valid && feel.amount > 0.0f;
    // amount may go beyond 1 and then exaggerates swing, lateness and accents; g stops at 1, so
    // the small variations in time and level grow no further.
    const double amount = feel.amount, g = std::min (amount, 1.0);
    // Never below range.a, since std::clamp needs its bounds in order.
    const double last = std::max (range.a, range.b - tailGap);

    std::vector<LiveDrums::Hit> hits;
    hits.reserve (notes.size());
    for (const auto& n : notes)
    {
        if (!grid::startsIn (n.start, range))
            continue;
        double s = n.start;
        double v = n.velocity;
        double t = s;
        if (apply)
        {
            const double f = std::round (s * 4.0);
            // Worked out from the pitch and the nearest sixteenth instead of drawn at random, so a
            // hit gets the same variation each time the loop is built.
            const auto h = (std::uint32_t) ((std::int64_t) n.pitch * 7919 + (std::int64_t) std::trunc (f * 131.0));
            const double offsetMs = g * feel.humanizeMs * ((h % 1000) / 999.0 * 2.0 - 1.0);
            // Swing and accents are for hits near a sixteenth. One at a third of a beat lies at
            // 1.333, which is 0.333 off, and gets only the small time offset.
            if (std::abs (s * 4.0 - f) <= 0.2)
            {
                const int k = (int) f;
                // The second % 16 keeps the index into accent within 0 to 15 for a negative k.
                const int inBar = ((k % 16) + 16) % 16;
                // Odd sixteenths take swing16, the eighths between beats swing8. With swing16 =
                // 0.2 and amount 1, a hit at 0.25 moves to (1 + 0.2) / 4 = 0.3.
                double late = (k % 2 != 0) ? feel.swing16 : (inBar % 4 == 2 ? feel.swing8 : 0.0);
                if ((n.pitch == 38 || n.pitch == 39) && inBar % 4 == 0)
                    late += feel.snareLate;
                if (n.pitch == 36 && inBar % 4 == 0)
                    late += feel.kickLate;
                s = (f + amount * late) / 4.0;
                if (isHat (n.pitch))
                {
                    // A level of 1 leaves the hit as loud as it was. At amount 1, a level of 0.4
                    // gives 1 - 0.35 * 0.6 = 0.79, and 0 or less gives 0.65.
                    const double level = feel.accent[(size_t) inBar];
                    v *= 1.0 - 0.35 * amount * (level < 0.0 ? 1.0 : 1.0 - std::min (1.0, level));
                }
                v *= 1.0 + 0.06 * g * (((h / 1024) % 1000) / 999.0 * 2.0 - 1.0);
                v = std::clamp (v, 0.05, 1.0);
            }
            // Milliseconds to beats: 10 ms at 120 BPM is 0.02.
            t = s + offsetMs / 1000.0 * tempo / 60.0;
        }
        if (!std::isfinite (t))
            t = n.start;
        hits.push_back ({ std::clamp (t, range.a, last), n.pitch, (float) v, 0.0 });
    }
    return hits;
}

juce::String feelText (float amount)
{
    if (!(amount > 0.01f))
        return "feel: straight";
    return "feel " + juce::String (juce::roundToInt (amount * 100.0f)) + "%";
}

juce::String feelTooltip (const sv::song::Groove& feel)
{
    auto text = "the drums' feel, from your reference (or the style): swing " + juce::String (juce::roundToInt (feel.swing16 * 100.0f)) +
                "% on 16ths, " + juce::String (juce::roundToInt (feel.swing8 * 100.0f)) + "% on 8ths";
    if (feel.snareLate > 0.0f)
        text << ", the snare a little late";
    return text + ". click: straight, half, as heard, more";
}

juce::String feelTooltipBefore()
{
    return "the drums' feel: swing and timing taken from your reference (or the style). Click: straight, half, as heard, more";
}

float nextFeelAmount (float amount)
{
    constexpr float steps[][2] = { { 0.0f, 0.5f }, { 0.5f, 1.0f }, { 1.0f, 1.5f }, { 1.5f, 0.0f } };
    // An amount that is none of the four stops, such as 0.8, matches nothing and goes to 0.5.
    for (const auto& s : steps)
        if (std::abs (amount - s[0]) <= 0.01f)
            return s[1];
    return 0.5f;
}

int keyNote (juce::juce_wchar key)
{
    switch (key)
    {
        case 'z':
            return 36;
        case 'x':
            return 38;
        case 'c':
            return 39;
        case 'a':
            return 42;
        case 's':
            return 46;
        case 'd':
            return 70;
        case 'q':
            return 49;
        case 'w':
            return 45;
        case 'e':
            return 37;
        default:
            return -1;
    }
}

std::vector<int> kitNotes (const sv::song::Part& part, const std::map<int, juce::String>& songSamples)
{
    std::set<int> notes;
    for (const auto& n : part.notes)
        notes.insert (n.pitch);
    // A part with its own kit gets just its pattern's and kit's notes; without one, the song's
    // samples and the nine known notes join in.
    if (!part.kit.empty())
    {
        for (const auto& [note, path] : part.kit)
            notes.insert (note);
    }
    else
    {
        for (const auto& [note, path] : songSamples)
            notes.insert (note);
        notes.insert (std::begin (knownKit), std::end (knownKit));
    }
    return { notes.begin(), notes.end() };
}

double expectedLevel (const Notes& notes, const std::map<int, float>& peaks)
{
    std::map<int, float> loudest;
    for (const auto& n : notes)
        loudest[n.pitch] = std::max (loudest[n.pitch], n.velocity);
    double level = 0.0;
    // The loudest single voice sets the level, there is no sum: 0.8 * 0.9 = 0.72 wins over 0.5 *
    // 1. Notes without a peak are passed over, so the result can be 0, for which kitGain has its
    // fixed 0.6.
    for (const auto& [note, velocity] : loudest)
        if (auto peak = peaks.find (note); peak != peaks.end())
            level = std::max (level, (double) peak->second * velocity);
    return level;
}

float kitGain (double expected, double stemPeak)
{
    constexpr double silent = 0.0001;
    if (!(expected > silent) || !(stemPeak > silent) || !std::isfinite (expected) || !std::isfinite (stemPeak))
        return 0.6f;
    // A stem peak of 0.36 against an expected 0.72 gives 0.5; the bounds hold back extreme ratios.
    return (float) std::clamp (stemPeak / expected, 0.05, 8.0);
}
} // namespace sv::ui::drums
