#pragma once

// What a page asks of the processor's sound loaders: a file to read and prepare on a worker (a
// sample, a one-shot instrument or vocal chops), a voice take to save and chop, what came of them,
// and what the sampler and the live instrument's own sample play now. Plain values; any thread.

#include "song/library/VocalChopLoad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <optional>

namespace sv::ui
{
enum class SoundKind
{
    userSample,        // the live instrument's own sample ("Your Sample")
    samplerInstrument, // the sampler's velocity layers (a one-shot across the keyboard)
    vocalChops,        // the sampler's chops, one syllable on each key from C3
    grainsSound        // the grains page's sound
};

struct SoundRequest
{
    SoundKind kind = SoundKind::userSample;
    juce::File file;
    std::optional<sv::song::ChopKey> key; // vocal chops: the open song's key to tune to first
    bool samplerOffFirst = false;         // a user sample: the sampler goes off once the sample was read
    double tempo = 0.0;                   // a grains sound: its tempo when above 0 (else read from its name)
};

struct SoundLoaded
{
    SoundKind kind = SoundKind::userSample;
    bool loaded = false;
    int chops = 0; // vocal chops: how many were put on the keys
};

/** The calls of one requester, counted so only the newest publishes. */
using LoadCalls = std::shared_ptr<std::atomic<unsigned>>;

/** A stopped voice capture to save and chop: a copy of what was kept (so a capture started next
    can't overwrite it while a worker reads it), the samples recorded and their rate. */
struct VoiceTake
{
    std::shared_ptr<juce::AudioBuffer<float>> audio;
    int count = 0;
    double rate = 0.0;
};

/** What the sampler and the live instrument's own sample play, for the sound page's status line. */
struct InstrumentState
{
    bool samplerOn = false;
    juce::String samplerName, samplerInfo; // read only while the sampler is on
    bool sampleLoaded = false;
    juce::String sampleName, sampleInfo;
};
} // namespace sv::ui
