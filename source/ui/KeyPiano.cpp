/*
 * Turns keyboard state into note starts and ends by comparing the keys down now with the held map
 * passed in. Nothing is stored here, so the caller must pass the returned map to the next
 * pianoStep, or held keys would start again.
 */
#include "ui/KeyPiano.h"

#include <algorithm>

namespace sv::ui::keys
{
int pianoNote (int index, int octave)
{
    return std::clamp (60 + index + 12 * octave, 0, 127);
}

std::optional<int> octaveAfter (int octave, juce::juce_wchar key)
{
    // Limiting before adding keeps the top octave in place: at 3, min (3, 2) + 1 is 3.
    if (key == 'x')
        return std::min (octave, highestOctave - 1) + 1;
    if (key == 'z')
        return std::max (octave, lowestOctave + 1) - 1;
    return std::nullopt;
}

PianoStep pianoStep (bool pianoPage, int octave, const HeldKeys& held, const KeyIsDown& isDown)
{
    PianoStep step;
    step.held = held;
    if (!pianoPage)
    {
        for (const auto& [key, note] : held)
            step.events.push_back ({ note, false });
        step.held.clear();
        return step;
    }

    for (int i = 0; i < pianoKeys; ++i)
    {
        const int key = pianoRow[i];
        const int upper = (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key);
        const bool down = isDown != nullptr && (isDown (key) || (upper != key && isDown (upper)));
        const auto found = step.held.find (key);
        if (down && found == step.held.end())
        {
            // Stored with the key, so its release ends this note even if the octave has shifted
            // meanwhile.
            const int note = pianoNote (i, octave);
            step.held.emplace (key, note);
            step.events.push_back ({ note, true });
        }
        else if (!down && found != step.held.end())
        {
            step.events.push_back ({ found->second, false });
            step.held.erase (found);
        }
    }
    return step;
}
} // namespace sv::ui::keys
