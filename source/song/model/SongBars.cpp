/*
 * Converts a loop's bar count into song bars by choosing the playback speed that brings its tempo
 * nearest the song's; songBars measures a file, then hands over to songBarsOf.
 */
#include "song/model/SongBars.h"

#include "song/files/LoopBars.h"

#include <cmath>

namespace sv::song::inline model
{
int songBarsOf (int loopBars, double loopTempo, double songTempo)
{
    if (!(loopTempo > 0.0) || loopBars <= 0)
        return 0;
    double ratio = 1.0;
    for (double r : { 0.5, 2.0 })
        if (std::abs (loopTempo * r - songTempo) < std::abs (loopTempo * ratio - songTempo))
            ratio = r;
    // A loop at 140 in a song at 75 gets ratio 0.5, so 4 bars become 2, while 5 become 2.5 and
    // give 0.
    const double length = loopBars * ratio;
    const double whole = std::round (length);
    return length >= 1.0 && std::abs (length - whole) <= 0.000001 ? (int) whole : 0;
}

int songBars (const juce::String& path, double loopTempo, double songTempo)
{
    if (!(loopTempo > 0.0) || path.isEmpty() || !juce::File::isAbsolutePath (path))
        return 0;
    return songBarsOf (loopBarsOfFile (juce::File (path), loopTempo), loopTempo, songTempo);
}
} // namespace sv::song::model
