// The audio callback, one block in a fixed order. The live instrument, the stems and their sends go
// through the master chain, the master volume and the output stage only while the song plays; the
// grains synth, the sampler and the pads are added after them in every block. Nothing here
// allocates, waits or writes a file: shared data is atomic, try-locked, or crosses in a ring. Only
// an offline render (the host's bounce) may wait, bounded, for the built-in sounds and the stems.

#include "plugin/ProcessorBlockParts.h"

#include "audio/engine/DemoTap.h"
#include "audio/engine/SoundBank.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int offlineBankWaitMs = 30000; // the bank takes a few seconds on a loaded machine
} // namespace

namespace sv::plugin::block
{
float peakOf (const float* data, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (data[i]));
    return peak;
}

void raiseTo (std::atomic<float>& meter, float value) noexcept
{
    float seen = meter.load();
    while (value > seen && !meter.compare_exchange_weak (seen, value))
    {
    }
}

float gainOf (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

juce::uint8 velocityByte (float velocity) noexcept
{
    const float scaled = velocity < 0.01f ? 1.27f : std::min (velocity, 1.0f) * 127.0f;
    return (juce::uint8) juce::jlimit (0, 127, (int) std::nearbyint (scaled)); // ties to even
}

void addMidiOut (const sv::MidiOut& notes, juce::MidiBuffer& midi, int n)
{
    for (int i = 0; i < notes.count && i < sv::MidiOut::capacity; ++i)
    {
        const auto& e = notes.events[i];
        const auto status = (juce::uint8) ((e.on ? 0x90 : 0x80) | juce::jlimit (0, 15, e.channel - 1));
        const juce::uint8 bytes[3] = { status, (juce::uint8) (e.note & 0x7F), e.on ? velocityByte (e.velocity) : (juce::uint8) 0 };
        midi.addEvent (bytes, 3, juce::jlimit (0, std::max (n - 1, 0), e.time));
    }
}
} // namespace sv::plugin::block

using namespace sv::plugin::block;

void SkyvendaleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals; // restored when the block returns
    const int n = buffer.getNumSamples();

    automation.processAudio();

    // The microphone: its level, the take's copy and the voice capture.
    const int inputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    if (inputs > 0 && n > 0)
        takes.captureInput (buffer, inputs, n);

    buffer.clear();
    routeMidi (midi, n);
    midi.clear();
    midiOut.count = 0;
    // Nothing plays before prepareToPlay, nor for a block longer than the buffers it sized.
    if (n <= 0 || buffer.getNumChannels() < 1 || n > (int) scratch[0].size() || n > (int) scratch[1].size())
        return;

    takeWeather();
    auto transport = readHost (n);
    const auto playback = decidePlayback (transport);
    giveEngineKeys (transport);

    // A one-channel output gets both sides: the block is built in two scratch lines summed at the end.
    const bool oneChannel = buffer.getNumChannels() < 2;
    float* left = oneChannel ? scratch[0].data() : buffer.getWritePointer (0);
    float* right = oneChannel ? scratch[1].data() : buffer.getWritePointer (1);
    runLiveEngine (left, right, n, transport);
    handOff.keepRecentNotes (midiOut);

    const bool auditionLoopPlayed = playback != Playback::none && playSong (left, right, n, playback, transport);

    sounds.grainSynth().process (left, right, n, grainsTransport (playback, transport));
    runSampler (left, right, n, transport);
    previews.addNotePreviewOrTone (left, right, n, preparedRate());
    runPads (left, right, n, transport, auditionLoopPlayed);

    mastering.meterOutput (left, right, n);
    player.meterScale = gainOf (mastering.playbackMakeupDb());

    if (auto* tap = sv::demo::tapIfBuilt(); tap != nullptr && tap->on.load())
        tap->write (left, right, n);

    if (oneChannel)
    {
        float* out = buffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            out[i] = left[i] + right[i];
    }

    addMidiOut (midiOut, midi, n);
}

void SkyvendaleProcessor::takeWeather() noexcept
{
    auto now = getManualWeather();
    if (own (0) > 0.5f) // "live"
        sky.readLiveWeather (now);
    engine.weather = now;

    const int seed = sky.placeSeed();
    if (seed != engine.placeId)
    {
        engine.autoPeriod = -1; // the automatic sound is chosen again for the new place
        engine.placeId = seed;
    }
}

void SkyvendaleProcessor::runLiveEngine (float* left, float* right, int n, const sv::TransportInfo& transport) noexcept
{
    sv::EngineParams params;
    params.key = juce::roundToInt (own (19)) - 1;
    params.scale = juce::roundToInt (own (20)) - 1;
    params.sound = sv::soundForChoice (juce::roundToInt (own (21)));
    params.grain = own (25);
    params.texture = own (26);
    params.sparkle = own (27);
    params.position = own (28);
    params.warmth = own (29);
    params.echo = own (30);
    params.space = own (31);
    params.shimmer = own (32);
    params.atmos = own (33);
    params.pad = own (22);
    params.drops = own (23);
    params.bass = own (24);
    params.gain = own (34);
    params.nostalgia = own (35);
    const float start = own (36), end = own (37);
    params.smpStart = std::min (start, end - 0.02f);
    params.smpEnd = std::max (end, start + 0.02f);
    params.smpTune = own (38);

    static const sv::HeldKeys noKeys;
    const bool chordMode = own (9) > 0.5f; // "keymode"
    if (isNonRealtime() && sv::sources::readyLibrary() == nullptr)
        sv::sources::waitForLibrary (offlineBankWaitMs); // a bounce just after loading still has its sounds
    engine.process (left, right, n, params, transport, chordMode ? pads.heldKeys() : noKeys, midiOut);
}

void SkyvendaleProcessor::runPads (float* left, float* right, int n, const sv::TransportInfo& transport, bool auditionLoopPlayed) noexcept
{
    const double rate = preparedRate();
    auto& padLeft = blockBuffers[4];
    auto& padRight = blockBuffers[5];
    const bool padBuffers = (int) padLeft.size() >= n && (int) padRight.size() >= n;
    const sv::grains::Transport synthTransport{ songTransport.isRolling(), 0.0, transport.bpm > 0.0 ? transport.bpm : 120.0 };

    // The audition loop, when it plays, takes this stage's place; it joins with the auditions.
    const int take = takes.midiTrack();
    const int track = take >= 0 ? take : pads.padTrack();
    if (auditionLoopPlayed)
    {
        // The pads and their auditions sounded in the song stage.
    }
    else if (track < 0 || track >= sv::StudioPlayer::numSlots || !padBuffers)
    {
        pads.drums().process (left, right, n, rate, false, 0.0, 0.0, 1.0f);
        if (sounds.trackSynthLoaded())
            sounds.trackSynth().process (left, right, n, synthTransport);
    }
    else
    {
        std::fill_n (padLeft.data(), n, 0.0f);
        std::fill_n (padRight.data(), n, 0.0f);
        pads.drums().process (padLeft.data(), padRight.data(), n, rate, false, 0.0, 0.0, 1.0f);
        if (sounds.trackSynthPlays (track))
            sounds.trackSynth().process (padLeft.data(), padRight.data(), n, synthTransport);

        const auto& mix = player.mixes[(size_t) track];
        const float g = mix.mute.load() ? 0.0f : gainOf (mix.gain.load());
        const float p = mix.pan.load();
        const float gl = g * std::min (1.0f, 1.0f - p), gr = g * std::min (1.0f, 1.0f + p);
        float peakL = 0.0f, peakR = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float l = padLeft[(size_t) i] * gl, r = padRight[(size_t) i] * gr;
            left[i] += l;
            right[i] += r;
            peakL = std::max (peakL, std::abs (l));
            peakR = std::max (peakR, std::abs (r));
        }
        const float scale = player.meterScale.load();
        raiseTo (player.peakLeft[(size_t) track], peakL * scale);
        raiseTo (player.peakRight[(size_t) track], peakR * scale);
    }

    const int chop = pads.chopTrack();
    if (chop >= 0)
    {
        const float g = gainOf (player.mixes[(size_t) std::min (chop, sv::StudioPlayer::numSlots - 1)].gain.load());
        if (padBuffers)
        {
            std::fill_n (padLeft.data(), n, 0.0f);
            std::fill_n (padRight.data(), n, 0.0f);
            pads.chops().process (padLeft.data(), padRight.data(), n, rate, false, 0.0, 0.0, 1.0f);
            for (int i = 0; i < n; ++i)
            {
                left[i] += padLeft[(size_t) i] * g;
                right[i] += padRight[(size_t) i] * g;
            }
        }
        else
        {
            pads.chops().process (left, right, n, rate, false, 0.0, 0.0, g);
        }
    }
}
