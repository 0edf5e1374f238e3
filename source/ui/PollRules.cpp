/*
 * Composes the now-playing line from a display state, with its own tempo rounding so that halves
 * go to the even neighbour.
 */
#include "ui/PollRules.h"

#include "audio/engine/EngineTypes.h"
#include "base/NoteNames.h"

#include <algorithm>
#include <cmath>

namespace sv::ui::poll
{
long long roundHalfEven (double value)
{
    // Infinity and NaN have no integer value, and casting them would be undefined.
    if (!std::isfinite (value))
        return 0;
    const double down = std::floor (value);
    const double rest = value - down;
    auto result = (long long) down;
    // 72.5 stays 72 because 72 is even, while 73.5 becomes 74. Flooring makes negatives work too:
    // -2.5 gives -3 and rest 0.5, then -2.
    if (rest > 0.5 || (rest == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}

juce::String nowPlayingLine (const Shown& shown)
{
    const auto& profile = sv::profileFor (std::clamp (shown.sound, 0, 17));
    const auto& scale = sv::getScale (shown.mode);
    juce::String chord;
    // A negative kind is tested first, so chordRoot is not read for held keys.
    if (shown.chordKind < 0) // held keys
        chord = "your chord";
    else
        chord = sv::noteName (shown.chordRoot) + (shown.chordKind == sv::chordkind::minor       ? "m"
                                                  : shown.chordKind == sv::chordkind::suspended ? "sus2"
                                                                                                : "");
    const juce::String dot (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    return juce::String (profile.name).toUpperCase() + dot + sv::noteName (shown.keyRoot) + " " + juce::String (scale.name).toUpperCase() +
           dot + chord.toUpperCase() + dot + juce::String (roundHalfEven (shown.bpm)) + " BPM";
}
} // namespace sv::ui::poll
