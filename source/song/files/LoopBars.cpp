/*
 * Turns the length in a file's header and a tempo into bars, and snaps them to a nearby whole
 * count.
 */
#include "song/files/LoopBars.h"

#include "base/AudioIn.h"

#include <cmath>

namespace sv::song::inline files
{
bool fitsWholeBars (double bars, int* wholeBars)
{
    for (int n : { 1, 2, 4, 8, 16 })
        if (std::abs (bars - n) / n < 0.015)
        {
            if (wholeBars != nullptr)
                *wholeBars = n;
            return true;
        }
    return false;
}

int loopBarsOfFile (const juce::File& file, double bpm)
{
    if (!(bpm > 0) || !std::isfinite (bpm))
        return 0;
    const auto header = audioin::info (file);
    if (!header.readable || header.frames <= 0)
        return 0;
    int bars = 0;
    // A 4/4 bar lasts 240 / bpm seconds, so 8 s at 120 bpm is 4 bars; without a fit, bars stays 0.
    fitsWholeBars (header.seconds() * bpm / 240.0, &bars);
    return bars;
}
} // namespace sv::song::files
