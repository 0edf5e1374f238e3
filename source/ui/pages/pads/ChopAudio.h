#pragma once

// The chop pads' audio: a vocal read at 48 kHz for the panel (its first two minutes, both channels),
// the pads' sounds cut from it with short fades so no pad clicks, and a chop's pitch. Any thread.

#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace sv::ui::pads
{
inline constexpr double longestVocal = 120.0; // seconds of a vocal the panel holds

/** The file's first longestVocal seconds, stereo (a mono file on both), resampled to 48 kHz; no
    samples when it can't be read or has no rate. Blocks: a worker thread. */
juce::AudioBuffer<float> readVocal (const juce::File& file);

/** Chop's sound cut from audio (48 kHz): faded in over at most 144 samples and out over at most 960;
    null for a chop of 31 samples or fewer. */
std::shared_ptr<juce::AudioBuffer<float>> cutPad (const juce::AudioBuffer<float>& audio, const sv::song::ChopSlice& chop);

/** The sounds of the first 16 chops, keyed by pad; chops without sound are left out. */
std::map<int, std::shared_ptr<juce::AudioBuffer<float>>> cutPads (const juce::AudioBuffer<float>& audio,
                                                                  const std::vector<sv::song::ChopSlice>& chops);

/** The pitch (MIDI note) of count samples of audio from first, 0 when it is too short, too unsure or
    unvoiced to name. */
double chopPitch (const juce::AudioBuffer<float>& audio, int first, int count);
} // namespace sv::ui::pads
