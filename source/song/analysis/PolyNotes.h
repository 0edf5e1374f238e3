#pragma once

// Polyphonic transcription: chords, keys, pads or a bass part as notes on the song's sixteenth grid.

#include "song/analysis/Transcribe.h"

#include <vector>

namespace sv::song::inline analysis::transcribe
{
/** The notes of a polyphonic part, sorted by start, then by pitch. */
std::vector<Note> notesOf (const float* samples, int n, double rate, const Options& options);
} // namespace sv::song::analysis::transcribe
