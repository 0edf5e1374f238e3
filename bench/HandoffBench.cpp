// The files handed to a DAW: the helper install (script three times, device once) and the
// recent-notes MIDI file from a full list of 20000 entries.

#include "BenchFolder.h"

#include "song/files/RecentNotesFile.h"
#include "song/work/SongHelperFiles.h"

#include <benchmark/benchmark.h>

namespace
{
void installSongHelper (benchmark::State& state)
{
    TempFolder temp;
    for (auto _ : state)
        benchmark::DoNotOptimize (
            sv::song::installSongHelperFiles (temp.folder.getChildFile ("app"), temp.folder.getChildFile ("documents")));
}
BENCHMARK (installSongHelper)->Unit (benchmark::kMillisecond);

void exportRecentNotes (benchmark::State& state)
{
    TempFolder temp;
    // 10000 notes a sixteenth apart: the window keeps the last 8 bars of them.
    std::vector<sv::song::RecentNote> notes;
    notes.reserve (20000);
    for (int i = 0; i < 10000; ++i)
    {
        const double beat = i * 0.25;
        notes.push_back ({ beat, 1 + i % 3, 48 + i % 24, 0.7f, true });
        notes.push_back ({ beat + 0.2, 1 + i % 3, 48 + i % 24, 0.0f, false });
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::writeRecentNotes (notes, "Tokyo", 9, 4, temp.folder));
}
BENCHMARK (exportRecentNotes)->Unit (benchmark::kMillisecond);
} // namespace
