#pragma once

// Monophonic transcription: a sung, hummed or played line as notes on the song's sixteenth grid.

#include "song/analysis/Transcribe.h"

#include <vector>

namespace sv::song::inline analysis::transcribe
{
/** The notes of a monophonic line, in time order and never overlapping: start and length in
    beats (beat 0 = the first sample), velocity 0.35 to 1. */
std::vector<Note> melodyOf (const float* samples, int n, double rate, const Options& options);

/** Inside melodyOf: a stretch of frames [first, end) that keeps one target note. */
struct Run
{
    int first = 0;
    int end = 0;
    int note = 0;
};

/** The runs melodyOf keeps from per-frame targets (0 = unvoiced) of frames `frameTime` seconds
    apart: unvoiced gaps up to 30 ms stay inside a run, runs under 70 ms are dropped (or join the
    run they follow closely). */
std::vector<Run> runsOf (const std::vector<double>& targets, double frameTime);
} // namespace sv::song::analysis::transcribe
