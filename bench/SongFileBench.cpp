/*
 * Measures turning a song into JSON text and back, first as a round trip and then each direction
 * alone. The song is built before the timing starts, and passes through a juce::var on its way to
 * the text and again on its way back.
 */
#include "base/JsonText.h"
#include "song/model/SongFile.h"

#include <benchmark/benchmark.h>

namespace
{
/** 16 tracks, 20,000 notes: a long, busy song. */
sv::song::Song makeBusySong()
{
    sv::song::Song song;
    song.bpm = 92.0;
    for (int s = 0; s < 8; ++s)
        song.sections.push_back ({ "section", s * 8, 8, 0.5f });
    song.parts.resize (16);
    for (int t = 0; t < 16; ++t)
    {
        auto& p = song.parts[(size_t) t];
        p.name = "track " + std::to_string (t);
        p.kind = t == 0 ? sv::song::PartKind::drums : sv::song::PartKind::lead;
        // Varies every field so the text isn't uniform. For i = 45 on track 1 the pitch is 36 +
        // 316 % 40 = 72, the velocity 0.5 + 0.18 = 0.68, the flag true and the last value 45 % 8 =
        // 5; where i isn't a multiple of 5 that value is -1.
        for (int i = 0; i < 1250; ++i)
            p.notes.push_back (
                { i * 0.25, 0.25, 36 + (i * 7 + t) % 40, 0.5f + 0.004f * (float) (i % 100), i % 9 == 0, i % 5 == 0 ? i % 8 : -1 });
        // Sixteen spans of 256, one every 4,096, so none touches the next.
        for (int b = 0; b < 64; b += 4)
            p.silent.add (b * 1024 + 256, b * 1024 + 512);
        p.vocal.on = t % 4 == 0;
    }
    return song;
}

void BM_SongFileSaveAndLoad (benchmark::State& state)
{
    auto song = makeBusySong();
    for (auto _ : state)
    {
        auto text = juce::JSON::toString (sv::song::file::songToVar (song));
        juce::var parsed;
        sv::parseJson (text, parsed);
        sv::song::Song back;
        benchmark::DoNotOptimize (sv::song::file::songFromVar (parsed, back));
    }
}
BENCHMARK (BM_SongFileSaveAndLoad)->Unit (benchmark::kMillisecond);

void BM_SongFileSave (benchmark::State& state)
{
    auto song = makeBusySong();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::JSON::toString (sv::song::file::songToVar (song)));
}
BENCHMARK (BM_SongFileSave)->Unit (benchmark::kMillisecond);

void BM_SongFileLoad (benchmark::State& state)
{
    // The text is made once outside the loop, which leaves only parsing and rebuilding in the
    // measured time. The bytes counter gives the size that time belongs to.
    auto text = juce::JSON::toString (sv::song::file::songToVar (makeBusySong()));
    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
    for (auto _ : state)
    {
        juce::var parsed;
        sv::parseJson (text, parsed);
        sv::song::Song back;
        benchmark::DoNotOptimize (sv::song::file::songFromVar (parsed, back));
    }
}
BENCHMARK (BM_SongFileLoad)->Unit (benchmark::kMillisecond);
} // namespace
