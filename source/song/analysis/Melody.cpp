// Monophonic transcription: the pitch track and its in-key targets, cut into runs of one target,
// split at new attacks and quantised to sixteenths.

#include "song/analysis/Melody.h"

#include "song/analysis/PitchTrack.h"
#include "song/analysis/Tune.h"

#include <cmath>

namespace sv::song::inline analysis::transcribe
{
namespace
{
    // Input with fewer samples than this gives no notes at all.
    constexpr int minSamples = 4096;
    constexpr double gapSeconds = 0.03;    // unvoiced gaps up to this long stay inside a note
    constexpr double minRunSeconds = 0.07; // shorter runs are blips
    constexpr double tailSeconds = 0.05;   // added to a note's end before it is quantised

    // Frames join a run only when their target equals the run's first one exactly. With gapMax 3,
    // the targets 60 60 0 60 0 0 0 0 62 give [0, 4) at 60 and [8, 9) at 62: the single gap is
    // bridged, the four-frame one is not.
    std::vector<Run> findRuns (const std::vector<double>& target, int gapMax)
    {
        std::vector<Run> runs;
        const int frames = (int) target.size();
        int i = 0;
        while (i < frames)
        {
            if (target[(size_t) i] <= 0.0)
            {
                ++i;
                continue;
            }
            const double note = target[(size_t) i];
            int last = i, zeros = 0;
            for (int j = i + 1; j < frames; ++j)
            {
                if (target[(size_t) j] <= 0.0)
                {
                    if (++zeros > gapMax)
                        break;
                }
                else if (target[(size_t) j] == note)
                {
                    // The gap count restarts here, so the limit applies to each gap and not to
                    // their sum.
                    last = j;
                    zeros = 0;
                }
                else
                {
                    break;
                }
            }
            runs.push_back ({ i, last + 1, (int) note });
            // The scan resumes after the last matching frame, not at j, so trailing unvoiced
            // frames stay out of the run and a different note that ended it starts the next.
            i = last + 1;
        }
        return runs;
    }

    // A blip that joins a note keeps the note's pitch, whatever its own was, and moves its end, so
    // further blips can chain on. With 8 ms frames (minRun 8, gapMax 3), a blip [20, 23) after [5,
    // 18) stretches that run to 23.
    std::vector<Run> dropBlips (const std::vector<Run>& runs, int minRun, int gapMax)
    {
        std::vector<Run> kept;
        for (const auto& r : runs)
        {
            if (r.end - r.first >= minRun)
                kept.push_back (r);
            else if (!kept.empty() && r.first - kept.back().end <= gapMax)
                kept.back().end = r.end; // a blip right after a note belongs to it
        }
        return kept;
    }

    // Finds repeated notes of one pitch, which the pitch track alone shows as a single run. env
    // needs a level for each frame the runs cover.
    std::vector<Run> splitAtAttacks (const std::vector<Run>& runs, const std::vector<double>& env, double peak, int minRun)
    {
        std::vector<Run> segments;
        for (const auto& r : runs)
        {
            int start = r.first;
            double low = env[(size_t) start];
            for (int l = r.first + 1; l < r.end; ++l)
            {
                low = std::min (low, env[(size_t) l]);
                const double e = env[(size_t) l];
                // An attack must rise over 2.2 times the lowest level since the segment began,
                // pass 8% of the peak and jump within one frame. From a low of 0.1 that takes more
                // than 0.22. The part before it keeps at least minRun frames, the part after it at
                // least three.
                if (l + 2 < r.end && l - start >= minRun && e > 2.2 * low && e > 0.08 * peak && env[(size_t) l - 1] < 0.75 * e)
                {
                    segments.push_back ({ start, l, r.note });
                    start = l;
                    low = e;
                }
            }
            segments.push_back ({ start, r.end, r.note });
        }
        return segments;
    }
    int gapFrames (double frameTime)
    {
        return (int) std::max (1.0, gapSeconds / frameTime);
    }
    int minRunFrames (double frameTime)
    {
        return (int) std::max (2.0, minRunSeconds / frameTime);
    }
} // namespace

std::vector<Run> runsOf (const std::vector<double>& targets, double frameTime)
{
    const int gapMax = gapFrames (frameTime);
    return dropBlips (findRuns (targets, gapMax), minRunFrames (frameTime), gapMax);
}

std::vector<Note> melodyOf (const float* samples, int n, double rate, const Options& options)
{
    // The negated comparisons also turn away NaN.
    if (samples == nullptr || n < minSamples || !(rate >= 1000.0) || !(options.bpm > 0.0))
        return {};

    // Frames last about 8 ms; below 8 kHz the floor of 64 samples makes them longer.
    const int hop = std::max (64, (int) std::round (0.008 * rate));
    const double frameTime = hop / rate;

    tune::Settings settings;
    settings.key = options.key;
    settings.scale = options.scale;
    const auto pitch = tune::track (std::vector<float> (samples, samples + n), rate, hop);
    const auto target = tune::targets (pitch, settings);

    // The RMS level of each hop, on the same frame index as the pitch track, so that runs can look
    // up their loudness directly.
    std::vector<double> env (pitch.size(), 0.0);
    double peak = 0.0;
    for (size_t i = 0; i < env.size(); ++i)
    {
        const int from = (int) i * hop, to = std::min (from + hop, n);
        double sum = 0.0;
        for (int s = from; s < to; ++s)
            sum += (double) samples[s] * samples[s];
        env[i] = std::sqrt (sum / std::max (1, to - from));
        peak = std::max (peak, env[i]);
    }
    // Silence ends here, which also keeps the velocity's division by peak valid.
    if (!(peak > 0.0))
        return {};

    const auto segments = splitAtAttacks (runsOf (target, frameTime), env, peak, minRunFrames (frameTime));

    const double sixteenthsPerSecond = options.bpm / 60.0 * 4.0;
    std::vector<Note> notes;
    for (const auto& seg : segments)
    {
        // Rounds to sixteenths, then converts to beats. At 120 bpm there are 8 sixteenths a
        // second, so 0.52 s becomes 4.16, then 4, then beat 1.
        const double start = std::round (seg.first * frameTime * sixteenthsPerSecond) / 4.0;
        // A note lasts at least one sixteenth, even when both ends round to the same place.
        const double end = std::max (std::round ((seg.end * frameTime + tailSeconds) * sixteenthsPerSecond) / 4.0, start + 0.25);
        const double length = end - start;

        if (!notes.empty() && notes.back().start >= start - 1e-6)
        {
            if (notes.back().length >= length)
                continue; // the same sixteenth: the longer one stays
            notes.pop_back();
        }
        // The added tail or the rounding can carry a note past the next start; cutting it here
        // keeps the line monophonic.
        if (!notes.empty())
            notes.back().length = std::min (notes.back().length, start - notes.back().start);

        double loudest = 0.0;
        for (int f = seg.first; f < seg.end; ++f)
            loudest = std::max (loudest, env[(size_t) f]);

        Note note;
        note.start = start;
        note.length = length;
        // Out-of-range notes move to the nearest limit rather than by octaves, so their pitch
        // class can change.
        note.pitch = std::max (options.lowest, std::min (seg.note, options.highest));
        // The square root lifts quiet notes: a quarter of the peak level gives 0.4 + 0.6 * 0.5 =
        // 0.7.
        note.velocity = (float) juce::jlimit (0.35, 1.0, 0.4 + 0.6 * std::sqrt (loudest / peak));
        notes.push_back (note);
    }
    return notes;
}
} // namespace sv::song::analysis::transcribe
