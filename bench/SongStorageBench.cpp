// The storage panel's measurement: one plan over 200 song folders of 40 files each (30 stems, half of
// them old versions, a mix, the song and plan files and a few printed copies).

#include "BenchFolder.h"

#include "song/job/SongStorage.h"

#include <benchmark/benchmark.h>

namespace
{
void makeSongs (const juce::File& songs)
{
    for (int s = 0; s < 200; ++s)
    {
        const auto folder = songs.getChildFile ("song " + juce::String (s));
        juce::StringArray named;
        for (int t = 0; t < 30; ++t)
        {
            const auto name = juce::String (t / 2).paddedLeft ('0', 2) + " track" + (t % 2 == 0 ? ".wav" : " (edit 1).wav");
            folder.getChildFile ("stems").getChildFile (name).create();
            if (t % 2 == 0)
                named.add ("stems/" + name);
        }
        for (int p = 0; p < 7; ++p)
            folder.getChildFile ("printed").getChildFile (juce::String (p) + " print.wav").create();
        folder.getChildFile ("mix.wav").create();
        folder.getChildFile ("song.json").replaceWithText ("{\"stems\": " + juce::JSON::toString (juce::var (named)) + "}");
        folder.getChildFile ("plan.json").replaceWithText ("{\"title\": \"song\"}");
    }
}

void BM_StoragePlan (benchmark::State& state)
{
    TempFolder temp;
    const auto songs = temp.folder.getChildFile ("Songs");
    makeSongs (songs);
    size_t removable = 0;
    for (auto _ : state)
    {
        const auto plan = sv::song::songStorage::plan (songs, {}, {});
        removable = plan.removable.size();
        benchmark::DoNotOptimize (removable);
    }
    state.counters["removable"] = (double) removable;
}
BENCHMARK (BM_StoragePlan)->Unit (benchmark::kMillisecond);
} // namespace
