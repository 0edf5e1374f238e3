// Where the take sings each note it was sent: a note after a pause starts where the level rises,
// one before a pause ends where it falls away, and two sung without a gap meet at the level dip or
// pitch change nearest the middle between them.

#include "ui/pages/drawsing/DrawSingVoiced.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr double rate = 48000.0;
constexpr int hop = 240;        // a frame, 5 ms
constexpr int window = 480;     // the level's window around each frame
constexpr double gap = 14400.0; // 0.3 s between notes is a pause
// Searched to either side of a note's given start: 0.25 s, or 50 frames.
constexpr double onsetReach = 12000.0;
constexpr float onsetLevel = 0.08f;
constexpr double endBefore = 4800.0, endAfter = 33600.0, beforeNext = 2400.0;
constexpr float endLevel = 0.05f;
constexpr int stillQuiet = 8; // frames the level must stay down after an end
constexpr double shortestHeard = 1920.0;
constexpr double boundaryReach = 10560.0;
constexpr double pitchJump = 0.8; // semitones over three frames
constexpr double shortestNote = 1440.0;

/** RMS of both channels over 480 samples around each frame, the loudest 1. */
std::vector<float> alignmentLevels (const juce::AudioBuffer<float>& take)
{
    const int n = take.getNumSamples();
    const float* left = take.getReadPointer (0);
    const float* right = take.getReadPointer (std::min (1, take.getNumChannels() - 1));
    std::vector<float> lev;
    // Only whole hops get a frame, so a take shorter than 240 samples gives no levels and the
    // searches in align() find nothing to read.
    for (int k = 0; hop * (k + 1) <= n; ++k)
    {
        // The window starts 120 samples early, which centres it on the frame: frame 2 covers
        // samples 360 to 840.
        const int w = std::max (hop * k, hop / 2) - hop / 2;
        const int m = std::min (window, n - w);
        double l = 0.0, r = 0.0;
        for (int i = w; i < w + m; ++i)
        {
            l += (double) left[i] * left[i];
            r += (double) right[i] * right[i];
        }
        lev.push_back ((float) ((std::sqrt (l / m) + std::sqrt (r / m)) / 2.0));
    }
    // The floor keeps a silent take from dividing by zero.
    const float loudest = std::max (lev.empty() ? 0.0f : *std::max_element (lev.begin(), lev.end()), 1e-6f);
    for (auto& v : lev)
        v /= loudest;
    return lev;
}
} // namespace

void DrawSing::Voiced::align()
{
    if (takeAudio == nullptr || takeAudio->getNumChannels() < 1 || heardNotes.empty())
        return;
    const auto lev = alignmentLevels (*takeAudio);
    const int nLev = (int) lev.size();
    const double length = takeAudio->getNumSamples();
    const double perBeat = 60.0 / bpm * rate;

    std::vector<size_t> order (heardNotes.size());
    std::iota (order.begin(), order.end(), size_t{ 0 });
    // Only the indexes are sorted, so heardNotes keeps its own order and the results are written
    // back through order.
    std::stable_sort (order.begin(), order.end(), [this] (size_t a, size_t b) { return heardNotes[a].start < heardNotes[b].start; });
    const size_t count = order.size();
    std::vector<double> s (count), e (count);
    for (size_t q = 0; q < count; ++q)
    {
        const auto& note = heardNotes[order[q]];
        s[q] = note.start * perBeat;
        e[q] = (note.start + note.length) * perBeat;
    }
    // Searches and gap tests read the given times in s and e, while results go here; where no
    // onset is found the given start stands.
    auto newStart = s, newEnd = e;
    const auto levelAt = [&lev] (int frame) { return lev[(size_t) frame]; };

    for (size_t q = 0; q < count; ++q)
    {
        const bool last = q + 1 == count;
        // The same test as the previous note's gapAfter, so a boundary is either searched from
        // both sides or set once by the earlier note. Overlapping notes give a negative gap and
        // count as sung without a pause.
        const bool gapBefore = q == 0 || s[q] - e[q - 1] > gap;
        const bool gapAfter = last || s[q + 1] - e[q] > gap;

        if (gapBefore)
        {
            const int from = std::max (0, (int) ((s[q] - onsetReach) / hop));
            const int to = std::min (nLev - 1, (int) ((s[q] + onsetReach) / hop));
            for (int f = from; f <= to; ++f)
                if (levelAt (f) > onsetLevel)
                {
                    // One frame of lead keeps the attack: a first loud frame 210 starts the note
                    // at 209 * 240 = 50160 samples.
                    newStart[q] = std::max (0, f - 1) * (double) hop;
                    break;
                }
        }

        if (gapAfter)
        {
            const double limit = last ? length : s[q + 1] - beforeNext;
            const int w = std::max (0, (int) ((e[q] - endBefore) / hop));
            const int x = std::min (nLev - 1, (int) (std::min (e[q] + endAfter, limit) / hop));
            int y = w;
            if (w < x)
            {
                // Without a quiet frame the note runs to the far end of the search.
                y = x;
                // A frame ends the note if it and the one 8 frames (40 ms) later are both quiet,
                // so a single low frame is not enough; past the last level counts as quiet.
                for (int f = w; f < x; ++f)
                    if (levelAt (f) < endLevel && (f + stillQuiet >= nLev || levelAt (f + stillQuiet) < endLevel))
                    {
                        y = f;
                        break;
                    }
            }
            newEnd[q] = std::max ((double) hop * y, newStart[q] + shortestHeard);
        }
        else
        {
            // The boundary stays at the middle unless a dip or a pitch change is near it.
            const double middle = (e[q] + s[q + 1]) / 2.0;
            // Both neighbours keep 40 ms of their given span, and the outermost frames are left
            // out because the dip test reads f - 1 and f + 1. If lo passes hi, the middle stands.
            const int lo = std::max ({ (int) ((middle - boundaryReach) / hop), (int) ((s[q] + shortestHeard) / hop), 1 });
            const int hi = std::min ({ (int) ((middle + boundaryReach) / hop), (int) ((e[q + 1] - shortestHeard) / hop), nLev - 2 });
            int best = (int) (middle / hop);
            double bestCost = 1e9;
            for (int f = lo; f <= hi; ++f)
            {
                const double d = std::abs ((double) hop * f - middle) / boundaryReach;
                // Lower cost wins, and the earlier frame on a tie. A dip at level 0.1 halfway to
                // the reach costs 0.16 + 0.175 = 0.335; a frame that is no dip gets 1e9, which
                // can't beat the starting cost.
                double cost = levelAt (f - 1) >= levelAt (f) && levelAt (f) <= levelAt (f + 1) ? levelAt (f) * 1.6 + d * 0.35 : 1e9;
                // Both frames need a pitch above 0. A change right at the middle costs 0.45, so a
                // dip there wins only below a level of about 0.28.
                if (f >= 3 && f < (int) pitchFrames.size() && pitchFrames[(size_t) f] > 0.0 && pitchFrames[(size_t) f - 3] > 0.0 &&
                    std::abs (pitchFrames[(size_t) f] - pitchFrames[(size_t) f - 3]) >= pitchJump)
                    cost = std::min (cost, d * 0.35 + 0.45);
                if (cost < bestCost)
                {
                    bestCost = cost;
                    best = f;
                }
            }
            // The next pass sees no gap before its note and so leaves this start alone.
            newEnd[q] = newStart[q + 1] = (double) hop * best;
        }
    }

    // A note left with under 30 ms, or with its end before its start, keeps the time and length it
    // had.
    for (size_t q = 0; q < count; ++q)
        if (newEnd[q] - newStart[q] >= shortestNote)
        {
            auto& note = heardNotes[order[q]];
            note.start = newStart[q] / perBeat;
            note.length = (newEnd[q] - newStart[q]) / perBeat;
        }
}
