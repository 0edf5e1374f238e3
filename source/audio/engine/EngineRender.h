#pragma once

#include "audio/engine/Engine.h"

#include <vector>

namespace sv
{
/** How to drive an engine offline, as a host would. */
struct EngineRenderSettings
{
    double sampleRate = 48000.0;
    double seconds = 4.0;
    int blockSize = 512;
    double hostBpm = 0.0; // above 0: the host tempo, with a position advancing from beat 0
    EngineParams params;
    Weather weather;
    int placeId = 7;
    HeldKeys heldKeys;
    std::vector<KeyEvent> keys; // times in samples from the start of the render
};

/** One MIDI event of a render, timed from its start. */
struct RenderedEvent
{
    long long sample = 0;
    MidiEvent event;
};

/** The harmony published when a new chord was struck. */
struct RenderedChord
{
    long long sample = 0;
    int keyRoot = 0;
    int mode = 0;
    int chordRoot = 0;
    int chordKind = 0;
    std::vector<int> notes;
};

struct EngineRender
{
    std::vector<float> left, right;
    std::vector<RenderedEvent> events;
    std::vector<RenderedChord> chords;
    std::vector<double> tempos; // the engine's tempo after each block
};

/** Prepares the engine and renders with playing set from sample 0. Any thread that owns the engine. */
EngineRender renderEngine (Engine& engine, const EngineRenderSettings& settings);
} // namespace sv
