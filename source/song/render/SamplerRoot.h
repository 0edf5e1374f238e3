#pragma once

// The pitch a sample sounds at, from its audio and the note its file name gives.

#include <juce_audio_basics/juce_audio_basics.h>

namespace sv::song::inline render
{
/** The pitch the sample sounds at, as a MIDI note with fraction: a clean, tonal reading of the
    audio (refined against the note named in the file name when they agree), else the named note
    (octaves counted with C3 = 60, or nearest `defaultRoot`), else `defaultRoot`. */
double sampleRoot (const juce::String& path, const juce::AudioBuffer<float>& sample, double sampleRate, double defaultRoot);
} // namespace sv::song::render
