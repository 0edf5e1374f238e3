#pragma once

// The offline master of a mixed-down song: the master bus (chain, gain and pan), the fitted master
// stage and the file it is written to. The processor mixes the song down and publishes the results;
// everything here works on buffers and may run on any thread but the audio thread.

#include "audio/chain/Master.h"
#include "song/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace sv::song::inline render
{
inline constexpr double offlineRate = 48000.0; // every offline render of the song
inline constexpr int masterMeasurements = 7;   // loudness measurements of one fit, at most

/** The master bus as the live output plays it. */
struct MasterBus
{
    VocalChain chain;
    float gainDb = 0.0f; // -100 or below is silence
    float pan = 0.0f;    // -1..1
    bool bypass = false;
};

/** Runs the master bus over a stereo buffer at 48 kHz in 512-sample blocks: the chain (and its
    limiter when switched on) when the chain is on and not bypassed, then the gain and pan. A
    neutral bus leaves the buffer untouched; a tempo of 0 or less runs the chain at 120. */
void runMasterBus (juce::AudioBuffer<float>& buffer, const MasterBus& bus, double tempoBpm);

/** One trial of a fit: the stage's output gain and the loudness it gave. */
struct MasterTrial
{
    float gainDb = 0.0f;
    float lufs = -70.0f;
};

/** The gains a fit tries: 0 first, then up to six corrections of the distance to the target while it
    is above 0.15 LU, clamped to +-24 dB. A first reading of -70 or below (nothing passes the gate)
    keeps 0 dB. loudnessAt measures one trial. */
std::vector<MasterTrial> fitGain (float targetLufs, const std::function<float (float gainDb)>& loudnessAt);

/** A master fitted to a preset. */
struct MasterFit
{
    float thresholdDb = -18.0f;
    std::vector<MasterTrial> trials;
    float gainDb = 0.0f;
    float lufs = -70.0f;
    float peakDb = -100.0f;          // sample peak of the last trial, dBFS
    juce::AudioBuffer<float> master; // the last trial's render, the stage's lookahead included
};

/** Fits a master stage for preset to mix (stereo, 48 kHz): the threshold from its short-term levels,
    then trials through a fresh stage each, measured by BS.1770. The last trial is the master. */
MasterFit fitMaster (const juce::AudioBuffer<float>& mix, const sv::MasterPreset& preset);

/** mix through a fresh stage prepared for preset with thresholdDb, at gainDb. */
juce::AudioBuffer<float> renderMasterStage (const juce::AudioBuffer<float>& mix, const sv::MasterPreset& preset, float thresholdDb,
                                            float gainDb);

/** The largest absolute sample over every channel in dBFS; -100 for silence or below. */
float peakDbOf (const juce::AudioBuffer<float>& buffer);

/** Writes the master as a 24-bit stereo 48 kHz WAV, leaving out the stage's lookahead at its start,
    through a temporary file: an old file is replaced only when the new one is complete. */
bool writeMaster (const juce::File& file, const juce::AudioBuffer<float>& master);

/** The samples the master stage delays its input by at 48 kHz (its limiter's lookahead). */
int masterLookahead();

/** The master's file name: the title made safe, " - master (", the preset name with " / " as " ", ").wav". */
juce::String masterFileName (const juce::String& title, const juce::String& presetName);

/** "Spotify: -14.0 LUFS, peak -1.2 dB". */
juce::String masterReport (const juce::String& presetName, float lufs, float peakDb);
} // namespace sv::song::render
