// The song job's DAW hand-off files for a 16-track song of three minutes at 120 BPM (90 bars):
// the song MIDI file split into reading the loops' chords from the stems and building the bytes,
// a repeat the stamp answers, and the files written for markers (the cue WAV at 48 kHz is about
// 17 MB).

#include "BenchFolder.h"

#include "song/analysis/SongChords.h"
#include "song/files/StemFile.h"
#include "song/job/SongJob.h"
#include "song/model/HandoffMidi.h"
#include "song/model/MarkerFiles.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace sv::song;

constexpr double benchRate = 48000.0;
constexpr int songBarCount = 90;

/** The song and its stems on disk, made once for every benchmark of this file. */
struct HandoffSong
{
    TempFolder temp;
    Song song;
    std::vector<TrackInfo> infos;

    HandoffSong()
    {
        song.title = "Handoff";
        song.bpm = 120.0;
        const char* names[] = { "intro", "verse", "chorus", "verse", "chorus", "bridge", "chorus", "outro" };
        for (int s = 0, bar = 0; s < 8; ++s)
        {
            const int bars = s == 7 ? songBarCount - bar : 12;
            song.sections.push_back ({ names[s], bar, bars, 0.5f });
            bar += bars;
        }
        const PartKind kinds[] = { PartKind::drums,       PartKind::drums,       PartKind::bass,        PartKind::chords,
                                   PartKind::pad,         PartKind::lead,        PartKind::lead,        PartKind::sparkle,
                                   PartKind::libraryLoop, PartKind::libraryLoop, PartKind::drums,       PartKind::lead,
                                   PartKind::chords,      PartKind::bass,        PartKind::transitions, PartKind::lead };
        const int samples = (int) (songBarCount * 2.0 * benchRate);
        juce::AudioBuffer<float> audio (2, samples);
        for (int t = 0; t < 16; ++t)
        {
            Part part;
            part.kind = kinds[t];
            part.name = "track " + std::to_string (t);
            // A sixteenth-note line over the whole song.
            for (int i = 0; i < songBarCount * 16; ++i)
                part.notes.push_back ({ i * 0.25, 0.2, 36 + (i * 7 + t) % 48, 0.4f + 0.5f * (float) ((i + t) % 5) / 4.0f });
            song.parts.push_back (part);

            // A chord tone per bar, moving through C, A minor, F and G.
            const int roots[] = { 60, 57, 53, 55 };
            for (int i = 0; i < samples; ++i)
            {
                const int bar = i / (int) (2.0 * benchRate);
                const double f = 440.0 * std::pow (2.0, (roots[bar % 4] + 4 * (t % 3) - 69) / 12.0);
                const float v = 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * i / benchRate);
                audio.setSample (0, i, v);
                audio.setSample (1, i, v);
            }
            const auto stem = temp.folder.getChildFile ("stems").getChildFile (juce::String (t + 1).paddedLeft ('0', 2) + ".wav");
            writeStem (stem, audio, benchRate);
            TrackInfo info;
            info.name = part.name;
            info.file = stem.getFullPathName();
            infos.push_back (info);
        }
    }
};

HandoffSong& handoffSong()
{
    static HandoffSong made;
    return made;
}

void BM_HandoffLoopChords (benchmark::State& state)
{
    auto& s = handoffSong();
    for (auto _ : state)
        benchmark::DoNotOptimize (songChords (s.song, s.infos));
}
BENCHMARK (BM_HandoffLoopChords)->Unit (benchmark::kMillisecond);

void BM_HandoffSongMidiBuild (benchmark::State& state)
{
    auto& s = handoffSong();
    const auto chordList = songChords (s.song, s.infos);
    for (auto _ : state)
        benchmark::DoNotOptimize (handoffSongMidi (s.song, chordList));
    state.counters["bytes"] = (double) handoffSongMidi (s.song, chordList).getSize();
}
BENCHMARK (BM_HandoffSongMidiBuild)->Unit (benchmark::kMillisecond);

/** A job with the song open in its folder. */
struct OpenHandoffJob
{
    SongJob job;
    OpenHandoffJob() { job.openSong (handoffSong().song, handoffSong().infos, handoffSong().temp.folder); }
};

void BM_HandoffAllMidiFirst (benchmark::State& state)
{
    OpenHandoffJob open;
    for (auto _ : state)
    {
        state.PauseTiming();
        open.job.publish (handoffSong().song, handoffSong().infos); // a new version: the file is remade
        state.ResumeTiming();
        benchmark::DoNotOptimize (open.job.allMidi());
    }
}
BENCHMARK (BM_HandoffAllMidiFirst)->Unit (benchmark::kMillisecond);

void BM_HandoffAllMidiStamped (benchmark::State& state)
{
    OpenHandoffJob open;
    open.job.allMidi();
    for (auto _ : state)
        benchmark::DoNotOptimize (open.job.allMidi());
}
BENCHMARK (BM_HandoffAllMidiStamped)->Unit (benchmark::kMicrosecond);

void BM_HandoffMarkerFiles (benchmark::State& state)
{
    OpenHandoffJob open;
    for (auto _ : state)
    {
        state.PauseTiming();
        open.job.publish (handoffSong().song, handoffSong().infos);
        state.ResumeTiming();
        benchmark::DoNotOptimize (open.job.locatorsMidi());
        benchmark::DoNotOptimize (open.job.flpMarkers());
    }
}
BENCHMARK (BM_HandoffMarkerFiles)->Unit (benchmark::kMicrosecond);

void BM_HandoffCueWav48k (benchmark::State& state)
{
    OpenHandoffJob open;
    juce::File file;
    for (auto _ : state)
    {
        state.PauseTiming();
        open.job.publish (handoffSong().song, handoffSong().infos);
        state.ResumeTiming();
        file = open.job.cueWav (benchRate);
    }
    state.counters["MB"] = (double) file.getSize() / 1.0e6;
}
BENCHMARK (BM_HandoffCueWav48k)->Unit (benchmark::kMillisecond);
} // namespace
