#pragma once

// Transcription: mono audio becomes notes on the song's sixteenth grid. melodyOf (Melody.h) follows
// a monophonic line (sung, hummed, played); notesOf (PolyNotes.h) reads polyphonic parts (chords,
// keys, pads, bass). Both take these options, are pure and may run on any thread, several at once.

#include "song/model/Song.h"

namespace sv::song::inline analysis::transcribe
{
/** What both transcriptions are told about the song. */
struct Options
{
    double bpm = 120.0; // 0 or less gives no notes
    int key = 0;        // pitch class of the key's root
    int scale = 0;      // auto-tune scale index; notesOf reads 0 as major, 1 as natural minor
    int lowest = 36;    // melodyOf clamps into lowest..highest; notesOf only considers that range
    int highest = 96;
    int maxNotes = 5; // notesOf: the most notes picked in one sixteenth
};
} // namespace sv::song::analysis::transcribe
