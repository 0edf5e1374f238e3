/*
 * Times five composing calls: choosing a song target, generating a full song, parsing a prompt,
 * writing a hook, and writing a lyric melody with its score. Fixed inputs are built before the
 * timed loop, so their cost stays out of the result. Where a call takes a seed, the loop raises it
 * on each pass, so the time covers many seeds instead of one repeated case. The target and song
 * benchmarks run with a default profile (arg 0) and with a filled one (arg 1).
 */
#include "song/compose/Generate.h"
#include "song/compose/HookWriter.h"
#include "song/compose/LyricMelody.h"
#include "song/compose/PromptParser.h"
#include "song/compose/SongTarget.h"

#include <benchmark/benchmark.h>

namespace
{
// Eight sections of 16 bars, 128 in all, with the same eight chord roots in each; no analysis runs
// here, so `valid` and `hasPattern` are set by hand.
sv::song::Profile reference()
{
    sv::song::Profile p;
    p.valid = true;
    p.bpm = 96.0;
    p.busy = 0.55f;
    p.hasPattern = true;
    p.kickPattern[0] = 1.0f;
    p.snarePattern[4] = 1.0f;
    p.hatPattern[2] = 0.8f;
    const char* labels[] = { "intro", "verse", "chorus", "verse", "chorus", "bridge", "chorus", "outro" };
    for (auto* label : labels)
    {
        sv::song::RefSection s;
        s.name = label;
        s.bars = 16;
        s.energy = 0.5f;
        s.chordRoots = { 0, 5, 7, 9, 0, 5, 7, 9 };
        p.sections.push_back (s);
    }
    return p;
}
} // namespace

static void BM_ChooseTarget (benchmark::State& state)
{
    const auto profile = state.range (0) != 0 ? reference() : sv::song::Profile{};
    sv::Weather weather;
    sv::song::Options options;
    for (auto _ : state)
    {
        ++options.seed;
        benchmark::DoNotOptimize (sv::song::chooseTarget (profile, weather, options));
    }
}
BENCHMARK (BM_ChooseTarget)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

static void BM_GenerateFullSong (benchmark::State& state)
{
    const auto profile = state.range (0) != 0 ? reference() : sv::song::Profile{};
    sv::Weather weather;
    sv::song::Options options;
    options.style = sv::song::trap; // the busiest drums
    for (auto _ : state)
    {
        ++options.seed;
        benchmark::DoNotOptimize (sv::song::generate (profile, weather, options));
    }
}
BENCHMARK (BM_GenerateFullSong)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

static void BM_ParsePrompt (benchmark::State& state)
{
    const juce::String text ("describe it: dark trap 140 in f minor with piano + flute, airy and warm");
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::parsePrompt (text));
}
BENCHMARK (BM_ParsePrompt)->Unit (benchmark::kMicrosecond);

static void BM_WriteHook (benchmark::State& state)
{
    sv::song::Options options;
    const auto song = sv::song::generate ({}, {}, options);
    std::vector<sv::song::chords::Chord> chords;
    // Steps of 5 modulo 12 visit all twelve values before repeating (0, 5, 10, 3, ...), and the
    // last two values lay the chords end to end: bar 3 gets 3, starts at 12.0 and lasts 4.0.
    for (int bar = 0; bar < 120; ++bar)
        chords.push_back ({ true, (bar * 5) % 12, bar % 2 == 1, false, false, 10, 0, 4.0 * bar, 4.0 });
    std::uint32_t seed = 0;
    juce::String where;
    for (auto _ : state)
        benchmark::DoNotOptimize (sv::song::hook::write (song, chords, ++seed, where));
}
BENCHMARK (BM_WriteHook)->Unit (benchmark::kMicrosecond);

static void BM_LyricMelody (benchmark::State& state)
{
    const auto lines =
        sv::song::lyricmelody::sungLines ("walking down the river\nunder city lights\nnothing left to say\nonly you tonight");
    std::uint32_t seed = 0;
    for (auto _ : state)
    {
        auto melody = sv::song::lyricmelody::write (lines, 8, 9, true, false, {}, 0.0, ++seed);
        // Scoring is timed together with the writing, since each pass scores the melody it has
        // just made.
        benchmark::DoNotOptimize (sv::song::lyricmelody::toScore (melody, 92.0));
    }
}
BENCHMARK (BM_LyricMelody)->Unit (benchmark::kMicrosecond);
