#pragma once

// Small pieces the audio callback's files share. Audio thread, none allocates.

#include "plugin/SkyvendaleProcessor.h"

#include <atomic>

namespace sv::plugin::block
{
/** The largest magnitude of n samples. */
float peakOf (const float* data, int n) noexcept;

/** Raises meter to value when that is larger (other threads take it by exchanging 0). */
void raiseTo (std::atomic<float>& meter, float value) noexcept;

/** A level in dB as a factor; -100 dB or less is silence. */
float gainOf (float db) noexcept;

/** A note-on velocity 0-1 as a MIDI data byte: never 0 (that would read as a note-off), at most 127. */
juce::uint8 velocityByte (float velocity) noexcept;

/** Appends the live instrument's notes as three-byte messages, channel, note and offset clamped
    into their ranges (offsets to 0..n-1). Allocates only when midi has too little room. */
void addMidiOut (const sv::MidiOut& notes, juce::MidiBuffer& midi, int n);
} // namespace sv::plugin::block
