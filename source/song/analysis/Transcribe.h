#pragma once

// Transcription: mono audio becomes notes on the song's sixteenth grid. melodyOf follows a
// monophonic line (sung, hummed, played); notesOf reads polyphonic parts (chords, keys, pads, bass).
// Both are pure and may run on any thread, several at once.

#include "song/model/Song.h"

#include <vector>

namespace sv::song::inline analysis::transcribe
{
struct Options
{
    double bpm = 120.0; // 0 or less gives no notes
    int key = 0;        // pitch class of the key's root
    int scale = 0;      // auto-tune scale index; notesOf reads 0 as major, 1 as natural minor
    int lowest = 36;    // melodyOf clamps into lowest..highest; notesOf only considers that range
    int highest = 96;
    int maxNotes = 5;   // notesOf: the most notes picked in one sixteenth
};

/** The notes of a monophonic line, in time order and never overlapping: start and length in
    beats (beat 0 = the first sample), velocity 0.35 to 1. */
std::vector<Note> melodyOf (const float* samples, int n, double rate, const Options& options);

/** The notes of a polyphonic part, sorted by start, then by pitch. */
std::vector<Note> notesOf (const float* samples, int n, double rate, const Options& options);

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
