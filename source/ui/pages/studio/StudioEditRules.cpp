/*
 * Works out what the studio's drags, zooms and keys should do, as plain values, without touching
 * the song or the view. A clip drag asks landClip for its new ticks on each move, and at the end
 * releaseClip turns the last landing into a list of JobCalls for the caller to run in order. A
 * moved MIDI clip becomes a rewriteMidi call, whose new notes come from moveNotes. The window,
 * pan, gain, loop and key rules stand on their own. No state is kept between calls, except the
 * remainder takeWhole leaves in its caller's variable.
 */
#include "ui/pages/studio/StudioEditRules.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sv::ui::studio
{
namespace
{
    constexpr int barTicks = 1024;
    // A double, so dividing ticks by it keeps the part beat: 640 ticks are 2.5 beats.
    constexpr double beatTicks = 256.0;
    constexpr double noteSlack = 0.000001; // beats: a note on a clip's end belongs to the next clip

    JobCall silenceCall (int track, int from, int to, bool on)
    {
        JobCall call;
        call.kind = JobCall::silence;
        call.track = track;
        call.ranges = { { from, to } };
        call.flag = on;
        return call;
    }

    JobCall splitCall (int track, int tick, bool on)
    {
        JobCall call;
        call.kind = JobCall::setSplit;
        call.track = track;
        call.a = tick;
        call.flag = on;
        return call;
    }

    // Rounds down below zero too, where integer division would round towards it: -1 by 1024 gives
    // -1, not 0.
    int floorDiv (int value, int by)
    {
        return (int) std::floor ((double) value / by);
    }

    int ceilDiv (int value, int by)
    {
        return (int) std::ceil ((double) value / by);
    }

    // Shortening silences the part cut off; lengthening lifts silence and, where the file has no
    // sound left, repeats the clip's own bars. Either way the split point moves along with the
    // edge.
    void releaseRightEdge (const ReleaseInput& in, ClipRelease& out)
    {
        const int t = in.track, first = in.first, end = in.end, grown = in.landing.newEnd;
        if (grown == end)
            return;
        if (grown < end)
        {
            out.calls.push_back (silenceCall (t, grown, end, true));
        }
        else
        {
            // If the new stretch was silenced, lifting that is taken as enough and no bars are
            // copied over it.
            const bool heldSilence = in.silent != nullptr && in.silent->any (end, grown);
            out.calls.push_back (silenceCall (t, end, grown, false));
            // Un-silencing only brings back what the file holds; past its sound the clip repeats.
            if (!heldSilence && in.envelope != nullptr && envelopeSilent (*in.envelope, end, grown, in.bpm))
            {
                // Whole bars are copied: o to e is the gap to fill and w the clip's first bar. A
                // clip of ticks 0 to 4096 drawn to 5632 gives e 6, o 4, w 0, so 4 bars from bar 0
                // fill 2 bars from bar 4.
                const int e = ceilDiv (grown, barTicks), o = ceilDiv (end, barTicks), w = floorDiv (first, barTicks);
                if (o < e)
                {
                    JobCall copy;
                    copy.kind = JobCall::copyBars;
                    copy.track = t;
                    copy.a = w;
                    // At least one bar, even for a clip that lies within a single bar.
                    copy.b = std::max (w + 1, floorDiv (end, barTicks)) - w;
                    copy.c = o;
                    copy.d = e - o;
                    out.calls.push_back (copy);
                }
                // The copy ran to the bar line, so what lies past the new edge is silenced: ticks
                // 5632 to 6144 in the example above.
                if (grown < e * barTicks)
                    out.calls.push_back (silenceCall (t, grown, e * barTicks, true));
            }
        }
        out.calls.push_back (splitCall (t, end, false));
        out.calls.push_back (splitCall (t, grown, true));
        out.picked = { t, first, grown };
    }

    // Silences or brings back the stretch between the old and new start. Unlike the right edge, it
    // never copies bars.
    void releaseLeftEdge (const ReleaseInput& in, ClipRelease& out)
    {
        const int t = in.track, first = in.first, moved = in.landing.newStart;
        if (moved == first)
            return;
        if (first < moved)
            out.calls.push_back (silenceCall (t, first, moved, true));
        else
            out.calls.push_back (silenceCall (t, moved, first, false));
        out.calls.push_back (splitCall (t, first, false));
        out.calls.push_back (splitCall (t, moved, true));
        out.picked = { t, moved, in.end };
    }
} // namespace

// An edge drag moves one side, keeps the other and leaves the clip at least 1 tick long. A body
// drag keeps the length and also fills newPos, the start before rounding.
ClipLanding landClip (ClipEdge edge, int first, int end, int edgeTick, double barUnderMouse, int grabTicks, bool snap, int grid,
                      int songTicks)
{
    ClipLanding landing;
    if (edge == ClipEdge::right)
    {
        landing.newStart = first;
        landing.newEnd = edgeTick > first ? std::min (songTicks, edgeTick) : first + 1;
        return landing;
    }
    if (edge == ClipEdge::left)
    {
        landing.newStart = std::min (end - 1, edgeTick);
        landing.newEnd = end;
        return landing;
    }
    const int length = end - first;
    double p = barUnderMouse * barTicks - grabTicks;
    if (snap && grid > 0)
        p = first + grid * std::round ((p - first) / grid);
    // Keeps the whole clip inside the song; one longer than the song lands at 0.
    landing.newPos = std::clamp (p, 0.0, (double) std::max (0, songTicks - length));
    landing.newStart = (int) std::round (landing.newPos);
    landing.newEnd = landing.newStart + length;
    return landing;
}

// Each kind prints just the fields it uses, as in "silence 1 [4096,5632) off" or "setSplit 2 4096
// on".
juce::String JobCall::text() const
{
    const auto onOff = [] (bool on) { return juce::String (on ? "on" : "off"); };
    switch (kind)
    {
        case silence:
        {
            juce::String spans;
            for (const auto& [from, to] : ranges)
                spans << "[" << from << "," << to << ")";
            return "silence " + juce::String (track) + " " + spans + " " + onOff (flag);
        }
        case copyBars:
            return "copyBars " + juce::String (track) + " " + juce::String (a) + " " + juce::String (b) + " " + juce::String (c) + " " +
                   juce::String (d);
        case setSplit:
            return "setSplit " + juce::String (track) + " " + juce::String (a) + " " + onOff (flag);
        case moveClip:
            return "moveClip " + juce::String (track) + " " + juce::String (a) + " " + juce::String (b) + " " + juce::String (position, 2) +
                   (flag ? " copy" : "");
        case rewriteMidi:
            return "rewriteMidi " + juce::String (track) + " " + juce::String (a) + " " + juce::String (b) + " " +
                   juce::String (position, 2) + (flag ? " copy" : "");
    }
    return {};
}

ClipRelease releaseClip (const ReleaseInput& in)
{
    ClipRelease out;
    const auto& landing = in.landing;
    // No calls for a drag without a landing (start -1) or one with no length.
    if (in.track < 0 || landing.newStart < 0 || landing.newStart >= landing.newEnd)
        return out;
    if (in.edge == ClipEdge::body)
    {
        // A body brought back to its start changes nothing, even with copy held.
        if (std::abs (landing.newPos - in.first) <= 0.000001)
            return out;
        JobCall call;
        call.kind = in.midi ? JobCall::rewriteMidi : JobCall::moveClip;
        call.track = in.track;
        call.a = in.first;
        call.b = in.end;
        // The call gets the unrounded place, while the pick below needs whole ticks.
        call.position = landing.newPos;
        call.flag = in.copy;
        out.calls.push_back (call);
        out.picked = { in.track, landing.newStart, landing.newEnd };
        return out;
    }
    if (in.midi) // a MIDI clip's edges are its notes'
        return out;
    if (in.edge == ClipEdge::right)
        releaseRightEdge (in, out);
    else
        releaseLeftEdge (in, out);
    return out;
}

// Whether the loudest point between the ticks stays below 5% of the loudest in the file. A stretch
// past the end has no points and counts as silent, but an envelope that is empty or zero
// throughout gives false.
bool envelopeSilent (const sv::song::analysis::WaveEnvelope& envelope, int from, int to, double bpm)
{
    const auto& points = envelope.peak;
    if (points.empty())
        return false;
    const double secondsPerTick = 240.0 / std::max (bpm, 40.0) / barTicks;
    // Envelope points per tick. At 120 bpm and 48000 Hz a bar is 96000 samples; in a file of
    // 960000 samples with 1000 points that makes 100 points a bar.
    const double scale =
        secondsPerTick * envelope.sampleRate / (double) std::max<std::int64_t> (1, envelope.length) * (double) points.size();
    const auto index = [scale] (int tick) { return (std::int64_t) std::floor (tick * scale); };
    const auto count = (std::int64_t) points.size();
    const auto p = std::max<std::int64_t> (0, index (from)), q = std::min (count, index (to));
    const float loudest = *std::max_element (points.begin(), points.end());
    float there = 0.0f;
    for (auto i = p; i < q; ++i)
        there = std::max (there, points[(size_t) i]);
    return there < 0.05f * loudest;
}

// Takes the notes that start within the clip; one held over from before it stays where it is.
// Lengths are kept, and a note that would start before beat 0 is dropped.
std::vector<sv::song::Note> moveNotes (const std::vector<sv::song::Note>& notes, int first, int end, double newPos, bool copy)
{
    const double from = first / beatTicks - noteSlack, to = end / beatTicks - noteSlack;
    const double shift = (newPos - first) / beatTicks;
    const auto inside = [] (double start, double lo, double hi) { return start >= lo && start < hi; };

    std::vector<sv::song::Note> kept, moved;
    kept.reserve (notes.size());
    for (const auto& note : notes)
    {
        if (!inside (note.start, from, to))
        {
            kept.push_back (note);
            continue;
        }
        if (copy)
            kept.push_back (note);
        auto shifted = note;
        shifted.start += shift;
        if (shifted.start >= 0.0)
            moved.push_back (shifted);
    }
    // The destination takes the moved notes; a note already there at a moved note's start and pitch
    // would sound twice, so it goes too.
    std::vector<sv::song::Note> result;
    result.reserve (kept.size() + moved.size());
    // Every kept note starting in the destination goes, whatever its pitch. That includes
    // originals when a copy overlaps its source: beats 0 to 8 copied 4 beats on replace the
    // originals from 4 to 8.
    for (const auto& note : kept)
        if (!inside (note.start, from + shift, to + shift))
            result.push_back (note);
    result.insert (result.end(), moved.begin(), moved.end());
    // Notes with the same start keep their order, the kept ones before the moved ones.
    std::stable_sort (result.begin(), result.end(), [] (const auto& x, const auto& y) { return x.start < y.start; });
    return result;
}

//==================================================================================================

namespace
{
    BarWindow clampedWindow (double start, double bars, int songBars)
    {
        const double n = songBars;
        BarWindow window;
        // 0 stands for the whole song, so the window still shows all of it if the song grows.
        window.visibleBars = bars >= n - 0.000001 ? 0.0 : bars;
        window.firstBar = std::clamp (start, 0.0, std::max (0.0, n - bars));
        return window;
    }
} // namespace

// Zooms about the middle of the window, down to 2 bars or the whole of a shorter song. With 16
// bars shown from bar 8 of 64, a factor of 0.625 shows 10 bars from bar 11.
BarWindow zoomWindow (double first, double shown, int songBars, double factor)
{
    const double n = std::max (songBars, 1);
    const double bars = std::max (std::min (n, 2.0), std::min (n, factor * shown));
    const double f = std::clamp (first, 0.0, std::max (0.0, n - shown));
    return clampedWindow (f + shown / 2.0 - bars / 2.0, bars, (int) n);
}

BarWindow pinchWindow (double first, double shown, int songBars, double scale, double mouseBar)
{
    const double n = std::max (songBars, 1);
    // Written as "not above 0" so that a NaN scale also leaves the window as it is.
    if (!(scale > 0.0) || shown <= 0.0)
        return { first, shown >= n - 0.000001 ? 0.0 : shown };
    const double bars = std::clamp (shown / scale, std::min (n, 2.0), n);
    // Keeps the bar under the mouse in place. With 16 bars from bar 8, the mouse at 12 and scale
    // 2, 8 bars from bar 10 remain, and 12 is still a quarter of the way in.
    return clampedWindow (mouseBar - (mouseBar - first) / shown * bars, bars, (int) n);
}

BarWindow sectionWindow (const sv::song::Section& section)
{
    return { (double) section.startBar, (double) std::max (2, section.bars) };
}

float panDrag (float panAtDown, float dx, float dy, bool fine)
{
    // Moving right or up raises the pan. From the centre 150 px reach the side, or 600 px when
    // fine; 30 px right and 15 px up give 0.3. Within 0.02 of the middle it settles on the centre.
    const float perUnit = fine ? 600.0f : 150.0f;
    const float pan = panAtDown + (std::round (dx) - std::round (dy)) / perUnit;
    return std::abs (pan) < 0.02f ? 0.0f : std::clamp (pan, -1.0f, 1.0f);
}

float groupGain (float gainAtDown, float dx)
{
    // 54 px cover the 36 dB from -30 to 6, so 27 px change the gain by 18 dB.
    return std::clamp (gainAtDown + std::round (dx) / 54.0f * 36.0f, -30.0f, 6.0f);
}

std::pair<int, int> loopBars (double h, double anchor, int songBars)
{
    const double bar = std::clamp (h, 0.0, (double) songBars);
    const int first = (int) std::floor (std::min (bar, anchor));
    // The anchor's bar stays in the loop whichever way the drag goes. With anchor 4 in a song of
    // 16 bars, 6.3 gives bars 4 to 7 and 2.5 gives 2 to 5. The result is at least one bar long.
    const int end = std::max (first + 1, std::min (songBars, (int) std::ceil (std::max (bar, anchor + 1.0))));
    return { first, end };
}

double samplesPerBar (double bpm)
{
    // Four beats at 48000 samples a second; 0 without a tempo.
    return bpm > 0.0 ? 240.0 / bpm * 48000.0 : 0.0;
}

int scrollBarRow (float y, int rowCount, int shown, int laneHeight)
{
    const int all = rowCount + 1;
    const double span = std::max (1.0, (double) shown * laneHeight - 2.0);
    // Puts the pressed row in the middle of the view. With 20 rows, 8 shown and lanes of 42 px, a
    // press at y 364 gives 17, which the clamp brings down to 13 so the view stays full.
    const auto row = (int) std::round (all * (y - 30.0) / span - shown / 2.0);
    return std::clamp (row, 0, std::max (0, all - shown));
}

// Adds up small steps and hands out whole ones, keeping the rest: three steps of 0.4 from 0 give
// 0, 0 and 1, with 0.2 left. trunc makes it work the same way for negative steps.
int takeWhole (double& pending, double step)
{
    pending += step;
    const double whole = std::trunc (pending);
    pending -= whole;
    return (int) whole;
}

//==================================================================================================

juce::String cutLabel (int tick)
{
    auto text = "Cut here, at bar " + juce::String (tick / barTicks + 1);
    // Bars and beats are counted from 1: tick 5504 is bar 6 beat 2.50. On a bar line the beat is
    // left out.
    if (tick % barTicks != 0)
        text << " beat " << juce::String ((tick % barTicks) / beatTicks + 1.0, 2);
    return text + "   (cmd+E)";
}

juce::String freeGroupName (const std::vector<juce::String>& groups)
{
    // The lowest free number is taken, so gaps are filled: beside "Group 1" and "Group 3" it gives
    // "Group 2".
    for (int c = 1;; ++c)
    {
        const auto name = "Group " + juce::String (c);
        if (std::find (groups.begin(), groups.end(), name) == groups.end())
            return name;
    }
}

std::vector<std::pair<int, std::vector<std::pair<int, int>>>> pickedRanges (const std::set<std::tuple<int, int, int>>& picked,
                                                                            int trackCount)
{
    std::map<int, std::vector<std::pair<int, int>>> byTrack;
    for (const auto& [track, first, end] : picked) // the set is ordered by track, then ticks
        if (track >= 0 && track < trackCount)
            byTrack[track].push_back ({ first, end });
    return { byTrack.begin(), byTrack.end() };
}

// Maps a key to an action under the current picks. Clips come before tracks, so delete removes
// picked clips first and a track only when no clip is picked.
KeyAction keyAction (const juce::KeyPress& key, bool clipsPicked, bool tracksPicked, bool barWindow)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool plain = !mods.isAnyModifierKeyDown();
    const bool cmd = mods.isCommandDown();
    // Needs cmd (ctrl off macOS) and accepts the key code in either case. Shift isn't ruled out,
    // which lets G tell group from ungroup.
    const auto letter = [&] (char c) { return cmd && (code == c || code == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) c)); };

    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) && plain)
        return clipsPicked ? KeyAction::deletePicked : tracksPicked ? KeyAction::removeTrack : KeyAction::none;
    if (letter ('D'))
        return KeyAction::duplicateTrack;
    if (letter ('E'))
        return clipsPicked ? KeyAction::cutClip : KeyAction::none;
    if (letter ('G'))
        return mods.isShiftDown() ? KeyAction::ungroup : KeyAction::group;
    if (letter ('R'))
        return KeyAction::renameTrack;
    if (code == juce::KeyPress::escapeKey && plain)
        return clipsPicked || tracksPicked ? KeyAction::clearPicks : KeyAction::none;
    // Zoom goes by the character typed, not the key, so it doesn't depend on where a keyboard
    // layout puts plus and minus.
    const auto typed = key.getTextCharacter();
    if (typed == '-' && barWindow)
        return KeyAction::zoomOut;
    if ((typed == '+' || typed == '=') && barWindow)
        return KeyAction::zoomIn;
    return KeyAction::none;
}
} // namespace sv::ui::studio
