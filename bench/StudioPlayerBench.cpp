#include "audio/studio/StudioPlayer.h"

#include <benchmark/benchmark.h>

#include <thread>

// The stem player as the audio thread runs it: 16 stems, every track with tone, warmth, nostalgia,
// chorus, both sends and a full effect chain, pump and feel on, 48 kHz, 256-frame blocks.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

struct StemFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sv-bench-stems", "");
    juce::Array<juce::File> stems;

    explicit StemFolder (int seconds)
    {
        dir.createDirectory();
        juce::Random random (5);
        const int length = seconds * (int) rate;
        juce::AudioBuffer<float> audio (2, length);
        for (int i = 0; i < 16; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < length; ++j)
                    audio.setSample (ch, j, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
            auto file = dir.getChildFile (juce::String (i + 1).paddedLeft ('0', 2) + " track.wav");
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 24, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, length);
            stems.add (file);
        }
    }
    ~StemFolder() { dir.deleteRecursively(); }
};

void setEverythingOn (sv::StudioPlayer& player, bool chainsOn = true)
{
    sv::StudioPlayer::SongState state;
    for (int beat = 0; beat < 400; ++beat)
        state.kickBeats.push_back (beat);
    state.barMasks.assign (16, std::vector<std::uint8_t> (100, 1));
    state.leadVocal = true;
    player.publishSongState (state);
    std::array<sv::chain::Params, 16> chains;
    for (auto& p : chains)
        p.on = p.eqOn = p.compOn = p.satOn = p.deessOn = p.widthOn = p.delayOn = p.reverbOn = p.limitOn = chainsOn;
    player.setAllChainParams (chains);
    player.pump = 0.6f;
    player.feelBright = 0.4f;
    player.feelSparse = 0.3f;
    player.feelPunch = 0.5f;
    for (int i = 0; i < 16; ++i)
    {
        auto& m = player.mixes[(size_t) i];
        m.mixClass = i % 5;
        m.tone = i % 2 == 0 ? -0.3f : 0.3f;
        m.warmth = m.nostalgia = m.chorus = 0.5f;
        m.space = m.echo = 0.3f;
        m.pan = -0.5f + i / 15.0f;
    }
}
} // namespace

static void BM_StudioPlayerSixteenStems (benchmark::State& state)
{
    StemFolder folder (4);
    sv::StudioPlayer player;
    setEverythingOn (player, state.range (0) != 0);
    player.load (folder.stems, 5000);
    player.prepare (block, rate);
    std::vector<float> left (block), right (block);
    // The readers keep the 32,768-frame block holding the read position and six after it, and
    // drop the blocks before it: looping within the first block keeps the whole 4 s stem buffered,
    // so no block waits for the disk (a longer loop re-reads its start and times the waiting).
    constexpr int loopFrames = 32768 - block;
    int position = 0;
    for (auto _ : state)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        player.render (left.data(), right.data(), block, position, 1.0, rate, nullptr, nullptr, nullptr, nullptr, 120.0);
        position = (position + block) % loopFrames;
        benchmark::DoNotOptimize (left.data());
    }
    // Seconds of audio rendered per second of CPU, inverted: the fraction of one core real time needs.
    state.counters["realtimeFraction"] =
        benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Argument 1: every track's effect chain on with all modules; 0: chains off (the player's own share).
BENCHMARK (BM_StudioPlayerSixteenStems)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

// One track's colour stage alone with tone, warmth, nostalgia and chorus on, 256-frame blocks.
static void BM_TrackFxBlock (benchmark::State& state)
{
    sv::studio::TrackFx fx;
    fx.prepare (rate);
    juce::Random random (3);
    std::vector<float> sourceLeft (48000), sourceRight (48000), left (block), right (block);
    for (size_t i = 0; i < sourceLeft.size(); ++i)
    {
        sourceLeft[i] = 0.2f * (random.nextFloat() * 2.0f - 1.0f);
        sourceRight[i] = 0.2f * (random.nextFloat() * 2.0f - 1.0f);
    }
    size_t position = 0;
    for (auto _ : state)
    {
        std::copy_n (sourceLeft.begin() + (long) position, block, left.begin());
        std::copy_n (sourceRight.begin() + (long) position, block, right.begin());
        position = (position + block) % (sourceLeft.size() - block);
        fx.beginBlock (-0.3f, 0.5f, 0.5f, 0.5f);
        fx.processBlock (left.data(), right.data(), block);
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (BM_TrackFxBlock);

// The streaming side: 16 stems read from disk with a read timeout of 0 while blocks are rendered at
// twice real-time pace; underruns counts blocks that found frames not yet buffered (0 is the target).
static void BM_StudioStreamingKeepsUp (benchmark::State& state)
{
    StemFolder folder (12);
    for (auto _ : state)
    {
        sv::StudioPlayer player;
        setEverythingOn (player);
        player.load (folder.stems, 0);
        player.prepare (block, rate);
        std::vector<float> left (block), right (block);
        const auto blockTime = std::chrono::duration<double> (block / rate / 2.0);
        auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds (200); // time for the first blocks
        std::this_thread::sleep_until (due);
        for (int position = 0; position < 10 * 48000; position += block)
        {
            player.render (left.data(), right.data(), block, position, 1.0, rate, nullptr, nullptr, nullptr, nullptr, 120.0);
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            std::this_thread::sleep_until (due);
        }
        state.counters["underruns"] = player.underruns.load();
    }
}
BENCHMARK (BM_StudioStreamingKeepsUp)->Iterations (1)->Unit (benchmark::kMillisecond);
