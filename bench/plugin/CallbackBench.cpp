// The audio callback at 48 kHz in 256-sample blocks while the song plays: 16 stems streamed from
// disk (every frame read, none late), every track chain and the master chain on, a master preset.
// The MIDI cases add a 256-event MIDI block every block routed to the sound page's sampler (32
// voices with their octave layers, the sample effects) and drum pads sounding. The transport cases
// add a song-synced preview and a 2000-note guide melody to the song, with the track editor's
// audition loop on the built-in transport or with the song following FL Studio's looping transport.
// Reported as the audio thread's CPU time (thread clock) per second of audio, mean and worst block;
// target: under 10 % of one core.

#include "audio/engine/SoundBank.h"
#include "plugin/HeadlessHost.h"
#include "song/files/WavFileWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

juce::Array<juce::File> writeStems (const juce::File& folder, int count, double seconds)
{
    folder.createDirectory();
    juce::Array<juce::File> files;
    const int frames = (int) (seconds * 48000.0);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    juce::Random random (7);
    for (int t = 0; t < count; ++t)
    {
        for (int i = 0; i < frames; ++i)
        {
            left[(size_t) i] = 0.1f * (float) std::sin (0.01 * (t + 1) * i) + 0.02f * (random.nextFloat() - 0.5f);
            right[(size_t) i] = 0.9f * left[(size_t) i];
        }
        const auto file = folder.getChildFile (juce::String (t + 1).paddedLeft ('0', 2) + " stem.wav");
        sv::song::WavFileWriter writer (file, 48000.0, 2, 24);
        const float* channels[] = { left.data(), right.data() };
        writer.write (channels, frames);
        writer.finish();
        files.add (file);
    }
    return files;
}

// The sampler holding a three-second tone, bright enough for octave layers, and a drum kit.
void setUpSamplerAndPads (SkyvendaleProcessor& p)
{
    const int frames = 3 * 48000;
    auto tone = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            tone->setSample (c, i, 0.3f * (float) std::sin (0.03 * i));
    sv::Sampler::Layer layer;
    layer.sample = tone;
    p.sounds.startSampler ({ layer }, "tone", {}, {});
    p.parameters.getParameter ("sparkle")->setValueNotifyingHost (1.0f);

    auto hit = std::make_shared<juce::AudioBuffer<float>> (2, 24000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (hit->getWritePointer (c), 0.1f, 24000);
    p.pads.drums().setSamples ({ { 36, hit }, { 38, hit }, { 42, hit } });
}

// 256 events in a 256-sample block: notes across four octaves, and offs for keys above them (an
// off in the block of its own note-on would end that voice before it sounds).
juce::MidiBuffer busyMidi()
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 256; ++i)
        midi.addEvent (i % 4 == 3 ? juce::MidiMessage::noteOff (1, 90 + i % 12)
                                  : juce::MidiMessage::noteOn (1, 36 + (i * 7) % 48, (juce::uint8) 100),
                       i);
    return midi;
}

enum class Extras
{
    none,
    auditionLoop, // the built-in transport with the previews and the audition loop
    followHost,   // following FL Studio's transport, which loops four bars, with the previews
    guideOnly     // the built-in transport with the guide melody alone, for its share
};

// A 20-second song-synced preview, a guide note every 10 ms (2000 over the song) and, for the
// audition loop, a drum pattern of eighth notes on the loop's track.
void setUpTransportExtras (sv::plugin::HeadlessHost& host, Extras extras)
{
    auto& p = host.processor();
    if (extras != Extras::guideOnly)
    {
        auto preview = std::make_shared<juce::AudioBuffer<float>> (2, 20 * 48000);
        for (int i = 0; i < preview->getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                preview->setSample (c, i, 0.1f * (float) std::sin (0.02 * i));
        p.previews.playWithSong (preview, 0);
    }
    std::vector<SkyvendaleProcessor::GuideNote> guide;
    for (int i = 0; i < 2000; ++i)
        guide.push_back ({ i * 0.01, i * 0.01 + 0.008, 48 + (i * 5) % 24 });
    p.previews.setGuide (std::move (guide));
    p.previews.setGuideOn (true);

    if (extras == Extras::auditionLoop)
    {
        auto hit = std::make_shared<juce::AudioBuffer<float>> (2, 12000);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (hit->getWritePointer (c), 0.05f, 12000);
        p.pads.drums().setSamples ({ { 36, hit }, { 38, hit } });
        std::vector<LiveDrums::Hit> pattern;
        for (int k = 0; k < 8; ++k)
            pattern.push_back ({ k * 0.5, k % 2 == 0 ? 36 : 38, 0.9f, 0.0 });
        p.pads.drums().setPattern (pattern, 0.0, 4.0);

        p.player.liveTrack = 3;
        p.songTransport.auditionLoop (3, 0.0, 16.0);
    }
    if (extras == Extras::followHost)
    {
        p.songTransport.followFlStudio();
        host.playHead.playing = true;
        host.playHead.bpm = 100.0; // the stems resampled, 20.8 s of song in the run
        host.playHead.ppq = 0.0;
    }
}

// Every track's chain and mix effects (the chain's default modules, or every module).
void setUpTrackChains (SkyvendaleProcessor& p, bool everyModule, bool trackChains)
{
    std::array<sv::chain::Params, sv::StudioPlayer::numSlots> chains;
    for (int i = 0; i < sv::StudioPlayer::numSlots; ++i)
    {
        auto& c = chains[(size_t) i];
        c.on = trackChains; // with the chain's default modules
        if (everyModule)
            c.eqOn = c.compOn = c.satOn = c.deessOn = c.widthOn = c.delayOn = c.reverbOn = c.limitOn = true;
        auto& mix = p.player.mixes[(size_t) i];
        mix.fromLibrary = i % 2 == 0;
        mix.space = 0.3f;
        mix.echo = 0.2f;
        mix.warmth = 0.3f;
        mix.chorus = 0.2f;
        mix.nostalgia = 0.2f;
        mix.tone = 0.2f;
        mix.chainOn = true;
    }
    p.player.setAllChainParams (chains);
}

// The master chain with its limiter and a master preset on.
void setUpMaster (SkyvendaleProcessor& p, bool everyModule)
{
    {
        auto master = p.mastering.chain();
        master.on = true;
        master.limitOn = true;
        if (everyModule)
            master.mods = { true, true, true, true, true, true, true };
        p.mastering.setChain (master);
    }
    p.mastering.setPreset (1);
    p.mastering.setOn (true);
}

void runSong (benchmark::State& state, bool everyModule, bool trackChains = true, bool withMidi = false, bool withSong = true,
              Extras extras = Extras::none)
{
    // The weather client asks a closed local port: the benchmark never reaches the network.
    setenv ("SV_WEATHER_SEARCH_BASE", "http://127.0.0.1:9", 1);
    setenv ("SV_WEATHER_BASE", "http://127.0.0.1:9", 1);
    const auto folder = juce::File::createTempFile ("sv-callback-bench");
    constexpr int block = 256;
    constexpr double rate = 48000.0;
    {
        sv::plugin::HeadlessHost host;
        host.prepare (rate, block);
        sv::sources::waitForLibrary();
        auto& p = host.processor();
        p.player.load (writeStems (folder, 16, 21.0), 5000); // reads wait for their frames, as svtool play's do
        setUpTrackChains (p, everyModule, trackChains);
        setUpMaster (p, everyModule);
        p.pads.setSoundPageShown (true);
        p.parameters.getParameter ("play")->setValueNotifyingHost (1.0f); // the engine's own playing is on
        p.songTransport.setTempo (96.0);
        p.songTransport.setLength (withSong ? p.player.getLengthFrames() : 0);
        if (withSong && extras != Extras::followHost)
            p.songTransport.playFrom (0.0);
        else
            p.songTransport.stopHere();
        if (withMidi)
            setUpSamplerAndPads (p);
        if (extras != Extras::none)
            setUpTransportExtras (host, extras);
        const auto midiIn = withMidi ? busyMidi() : juce::MidiBuffer();

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (16384);
        int activeVoices = 0;
        double total = 0.0, worst = 0.0;
        std::int64_t blocks = 0;
        for (auto _ : state)
        {
            if (extras == Extras::followHost)
            {
                host.playHead.advance (block, rate);
                if (host.playHead.ppq >= 16.0)
                    host.playHead.ppq -= 16.0;
            }
            else if (withSong && !p.songTransport.isPlaying())
            {
                p.songTransport.playFrom (0.0);
            }
            buffer.clear();
            midi.clear();
            if (withMidi)
            {
                midi.addEvents (midiIn, 0, -1, 0);
                if (blocks % 16 == 0)
                    p.pads.drums().audition (36 + (int) (blocks / 16) % 3 * 3, 0.8f, 0.0);
            }
            const double start = threadSeconds();
            p.processBlock (buffer, midi);
            const double used = threadSeconds() - start;
            total += used;
            worst = std::max (worst, used);
            ++blocks;
        }
        const double blockSeconds = block / rate;
        state.counters["cpuPercentMean"] = blocks > 0 ? 100.0 * total / (blocks * blockSeconds) : 0.0;
        state.counters["cpuPercentWorstBlock"] = 100.0 * worst / blockSeconds;
        state.counters["underruns"] = p.player.underruns.load();
        state.counters["usPerBlockMean"] = blocks > 0 ? 1e6 * total / blocks : 0.0;
        if (withMidi)
        {
            for (const auto& v : p.sounds.samplerVoices())
                activeVoices += v.active ? 1 : 0;
            state.counters["samplerVoices"] = activeVoices;
        }
    }
    folder.deleteRecursively();
}
// Every module of every chain on, the worst case the rack allows.
void BM_CallbackSongBlockEveryModule (benchmark::State& state)
{
    runSong (state, true);
}

void BM_CallbackSongBlock (benchmark::State& state)
{
    runSong (state, false);
}
// The same without the track chains: what the stem player's chains take of the figures above.
void BM_CallbackSongBlockNoTrackChains (benchmark::State& state)
{
    runSong (state, false, false);
}
// The song case with the busy MIDI block, the sampler's 32 voices and the pads on top.
void BM_CallbackSongBlockMidiSampler (benchmark::State& state)
{
    runSong (state, false, true, true);
}
// The MIDI, sampler and pads alone, with no song open.
void BM_CallbackMidiSamplerBlock (benchmark::State& state)
{
    runSong (state, false, true, true, false);
}
// The song case with a song-synced preview, the guide melody and the audition loop.
void BM_CallbackSongBlockAuditionLoop (benchmark::State& state)
{
    runSong (state, false, true, false, true, Extras::auditionLoop);
}
// The song case following FL Studio's looping transport, with the preview and the guide melody.
void BM_CallbackSongBlockFollowingHost (benchmark::State& state)
{
    runSong (state, false, true, false, true, Extras::followHost);
}
// The song case with the 2000-note guide melody alone.
void BM_CallbackSongBlockGuide (benchmark::State& state)
{
    runSong (state, false, true, false, true, Extras::guideOnly);
}
// A DAW's offline bounce: non-real-time on, the 16 stems loaded as the song's hand-over loads them
// (real-time reads never wait), the master preset on, and 60 s of song pulled in 256-sample blocks as
// fast as the processor makes them. xRealTime is seconds of song per second of wall clock (target: at
// least 20 on 2 cores); underruns must stay 0, every block waiting for its stem frames.
void runBounce (benchmark::State& state, bool trackChains)
{
    setenv ("SV_WEATHER_SEARCH_BASE", "http://127.0.0.1:9", 1);
    setenv ("SV_WEATHER_BASE", "http://127.0.0.1:9", 1);
    const auto folder = juce::File::createTempFile ("sv-bounce-bench");
    constexpr int block = 256;
    constexpr double rate = 48000.0, seconds = 60.0;
    const auto stems = writeStems (folder, 16, seconds + 1.0);
    for (auto _ : state)
    {
        sv::plugin::HeadlessHost host;
        host.prepare (rate, block);
        sv::sources::waitForLibrary();
        auto& p = host.processor();
        p.setNonRealtime (true);
        p.player.load (stems, 0);
        if (trackChains)
            setUpTrackChains (p, false, true);
        setUpMaster (p, false);
        p.songTransport.setTempo (96.0);
        p.songTransport.setLength (p.player.getLengthFrames());
        p.songTransport.playFrom (0.0);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto blocks = (int) (seconds * rate / block);
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            midi.clear();
            p.processBlock (buffer, midi);
        }
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (wall);
        state.counters["xRealTime"] = seconds / wall;
        state.counters["underruns"] = p.player.underruns.load();
    }
    folder.deleteRecursively();
}

// The track chains as a written song leaves them (off, no effects).
void BM_CallbackOfflineBounce (benchmark::State& state)
{
    runBounce (state, false);
}
// Every track's chain and mix effects on, as in the callback cases above.
void BM_CallbackOfflineBounceTrackChains (benchmark::State& state)
{
    runBounce (state, true);
}

BENCHMARK (BM_CallbackSongBlockAuditionLoop)->Unit (benchmark::kMicrosecond)->Iterations (3750);
BENCHMARK (BM_CallbackSongBlockFollowingHost)->Unit (benchmark::kMicrosecond)->Iterations (3750);
BENCHMARK (BM_CallbackSongBlockGuide)->Unit (benchmark::kMicrosecond)->Iterations (3750);
BENCHMARK (BM_CallbackMidiSamplerBlock)->Unit (benchmark::kMicrosecond)->Iterations (3750);
BENCHMARK (BM_CallbackSongBlockMidiSampler)->Unit (benchmark::kMicrosecond)->Iterations (3750);
BENCHMARK (BM_CallbackSongBlockNoTrackChains)->Unit (benchmark::kMicrosecond)->Iterations (3750);
BENCHMARK (BM_CallbackSongBlockEveryModule)->Unit (benchmark::kMicrosecond)->Iterations (3750);
BENCHMARK (BM_CallbackSongBlock)->Unit (benchmark::kMicrosecond)->Iterations (3750); // 20 s of audio
BENCHMARK (BM_CallbackOfflineBounce)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (2);
BENCHMARK (BM_CallbackOfflineBounceTrackChains)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);
} // namespace
