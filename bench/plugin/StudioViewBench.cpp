// The studio's rows, rebuilt by every mouse event and paint: 16 tracks in 4 groups, one of them folded.

#include "ui/pages/studio/StudioViewRules.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_StudioRowsOfSixteenTracksInFourGroups (benchmark::State& state)
{
    std::vector<juce::String> groups;
    for (int t = 0; t < 16; ++t)
        groups.push_back (t % 5 == 4 ? juce::String() : "group " + juce::String (t % 4));
    const std::set<juce::String> folded = { "group 2" };
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::ui::studio::buildRows (groups, folded));
}
BENCHMARK (BM_StudioRowsOfSixteenTracksInFourGroups)->Unit (benchmark::kMicrosecond);
} // namespace
