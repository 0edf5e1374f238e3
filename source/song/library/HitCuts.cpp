/*
 * Turns detected drum hits into what a kit is built from: a choice of hit, its audio and its note.
 * The peaks strongestPerSound gathers are the scale that hitToCut and hitNote measure hits
 * against, while the index from hitToCut goes to cutLength, whose result is the length for
 * fadedCut. Hits are expected in time order, since a cut ends where the next entry begins. No
 * state is kept between calls.
 */
#include "song/library/HitCuts.h"

#include "song/files/LoopAudio.h"

#include <algorithm>
#include <cmath>

namespace sv::song::inline library::hitcuts
{
namespace
{
    constexpr double fadeSeconds = 0.02;
    constexpr double fadeInSeconds = 0.001;
    constexpr double snapBeats = 0.08; // a hit this near a sixteenth sits on it
} // namespace

std::map<int, float> strongestPerSound (const std::vector<slice::Hit>& hits)
{
    std::map<int, float> strongest;
    for (const auto& hit : hits)
    {
        // A sound's first hit creates its entry at 0, so max can start from it.
        auto& s = strongest[hit.note];
        s = std::max (s, hit.peak);
    }
    return strongest;
}

size_t hitToCut (const std::vector<slice::Hit>& hits, int sound, float strongest, bool last)
{
    // Starts at the "none" answer, so test the result against hits.size() before indexing with it.
    size_t found = hits.size();
    for (size_t i = 0; i < hits.size(); ++i)
        if (hits[i].note == sound && hits[i].peak >= 0.999f * strongest)
        {
            found = i;
            if (!last)
                break;
        }
    return found;
}

int cutLength (const std::vector<slice::Hit>& hits, size_t index, int totalFrames, int longestFrames)
{
    const int start = hits[index].pos;
    // The next hit of any sound ends the cut; with hits at 1000 and 9000 and longestFrames 28800,
    // it runs 8000 frames.
    const int next = index + 1 < hits.size() ? hits[index + 1].pos : totalFrames;
    return std::max (0, std::min (next, start + longestFrames) - start);
}

juce::AudioBuffer<float> fadedCut (const juce::AudioBuffer<float>& audio, int start, int length, double rate)
{
    length = std::max (0, std::min (length, audio.getNumSamples() - start));
    juce::AudioBuffer<float> cut (2, length);
    // A mono source fills both channels from its only one.
    for (int c = 0; c < 2; ++c)
        cut.copyFrom (c, 0, audio, std::min (c, audio.getNumChannels() - 1), start, length);
    // a hit is cut a block before its onset, often mid-wave in the tail of the one before:
    // a millisecond's fade-in there starts the slice from silence without touching the attack
    const int fadeIn = std::min (length / 3, (int) (fadeInSeconds * rate));
    for (int j = 0; j < fadeIn; ++j)
        for (int c = 0; c < 2; ++c)
            cut.setSample (c, j, cut.getSample (c, j) * (float) j / (float) fadeIn);

    // A third of the length at most, so the two fades never overlap: at 48 kHz a long cut fades
    // over 960 frames, one of 64 frames over 21.
    const int fade = std::min (length / 3, (int) (fadeSeconds * rate));
    for (int j = 0; j < fade; ++j)
    {
        const float gain = 1.0f - (float) j / (float) fade;
        for (int c = 0; c < 2; ++c)
            cut.setSample (c, length - fade + j, cut.getSample (c, length - fade + j) * gain);
    }
    return cut;
}

Note hitNote (const slice::Hit& hit, double rate, double bpm, float strongest)
{
    double position = hit.pos / rate * bpm / 60.0;
    // At 48 kHz and 120 bpm a hit at frame 12480 lies at beat 0.52 and snaps to 0.5; one at 0.6 is
    // 0.1 from its nearest sixteenth and stays.
    const double sixteenth = roundHalfAway (position * 4.0) / 4.0;
    if (std::abs (position - sixteenth) < snapBeats)
        position = sixteenth;
    Note n;
    n.start = position;
    n.length = 0.25;
    n.pitch = hit.note;
    // The square root lifts quiet hits: a quarter of the strongest peak gives velocity 0.5. The
    // tiny floor avoids dividing by zero.
    n.velocity = juce::jlimit (0.2f, 1.0f, std::sqrt (hit.peak / std::max (strongest, 0.000001f)));
    n.slide = false;
    n.slice = -1;
    return n;
}
} // namespace sv::song::library::hitcuts
