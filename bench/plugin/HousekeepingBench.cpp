// The housekeeping tick: one tick with a song open and nothing new (target: well under 1 ms), and
// the hand-over of a new 16-track song: the whole tick, the copy of the job's song (all the job's
// lock is held for) and the stem player's song-state swap (the longest its lock is held).

#include "plugin/HeadlessHost.h"
#include "song/files/WavFileWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr int numTracks = 16;
constexpr double stemSeconds = 20.0;

// A temporary folder for the songs and stems, removed when the program ends.
struct BenchFolder
{
    juce::File folder = juce::File::createTempFile ("sv-housekeeping-bench");
    BenchFolder() { folder.createDirectory(); }
    ~BenchFolder() { folder.deleteRecursively(); }
};

juce::File benchFolder()
{
    static const BenchFolder kept;
    return kept.folder;
}

juce::File writeStem (const juce::File& folder, int track)
{
    const auto file = folder.getChildFile (juce::String (track + 1).paddedLeft ('0', 2) + " track.wav");
    if (file.existsAsFile())
        return file;
    folder.createDirectory();
    const int frames = (int) (stemSeconds * 48000.0);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        left[(size_t) i] = right[(size_t) i] = 0.1f * (float) std::sin (0.01 * (track + 1) * i);
    sv::song::WavFileWriter writer (file, 48000.0, 2, 24);
    const float* channels[] = { left.data(), right.data() };
    writer.write (channels, frames);
    writer.finish();
    return file;
}

// A 64-bar song of 16 tracks with notes in every bar, its stems shared by every folder.
struct BenchSong
{
    sv::song::Song song;
    std::vector<sv::song::TrackInfo> infos;
};

BenchSong makeSong()
{
    BenchSong s;
    s.song.bpm = 124.0;
    for (int i = 0; i < 8; ++i)
        s.song.sections.push_back ({ "section", i * 8, 8, i % 2 == 0 ? 0.5f : 0.9f });
    const auto stems = benchFolder().getChildFile ("stems");
    for (int t = 0; t < numTracks; ++t)
    {
        sv::song::Part part;
        part.name = t == 3 ? "Perc Loop" : t == 5 ? "Lead Vocal" : "Layer " + std::to_string (t);
        part.kind = t == 0 ? sv::song::PartKind::drums : sv::song::PartKind::chords;
        for (int beat = 0; beat < 64 * 4; ++beat)
            part.notes.push_back ({ (double) beat, 0.5, t == 0 && beat % 2 == 0 ? 36 : 60, 0.8f });
        s.song.parts.push_back (part);
        sv::song::TrackInfo info;
        info.name = part.name;
        info.family = 1 + t % 4;
        info.file = writeStem (stems, t).getFullPathName();
        s.infos.push_back (info);
    }
    return s;
}

void BM_HousekeepingIdleTick (benchmark::State& state)
{
    sv::plugin::HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    const auto s = makeSong();
    p.song.openSong (s.song, s.infos, benchFolder().getChildFile ("idle"));
    p.timerCallback(); // the hand-over itself
    for (auto _ : state)
        p.timerCallback();
    host.destroy();
}
BENCHMARK (BM_HousekeepingIdleTick)->Unit (benchmark::kMicrosecond);

void BM_HousekeepingNewSongHandOver (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    sv::plugin::HeadlessHost host;
    host.prepare (48000.0, 512);
    auto& p = host.processor();
    const auto s = makeSong();
    double copyMs = 0.0, swapMs = 0.0;
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Another folder every time: the full hand-over of a new song.
        p.song.openSong (s.song, s.infos, benchFolder().getChildFile ("song-" + juce::String (round++ % 2)));
        state.ResumeTiming();
        p.timerCallback();
        state.PauseTiming();

        auto start = Clock::now();
        const auto copy = p.song.openSongCopy();
        copyMs += std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        benchmark::DoNotOptimize (copy.parts.data());
        auto songState = p.player.songState();
        start = Clock::now();
        p.player.publishSongState (std::move (songState));
        swapMs += std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["jobLockMs"] = copyMs / (double) state.iterations();
    state.counters["playerSwapMs"] = swapMs / (double) state.iterations();
    host.destroy();
}
BENCHMARK (BM_HousekeepingNewSongHandOver)->Unit (benchmark::kMillisecond)->Iterations (20);
} // namespace
