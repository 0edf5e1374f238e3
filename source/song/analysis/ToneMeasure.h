#pragma once

// The tone of a buffer (octave-band balance, rolloff, air, loudness, crest) and the feel of a
// sample (its tone plus how sustained and how busy it is). Pure functions, any thread.

#include "song/model/Song.h"

namespace sv::song::inline analysis
{
/** A sample's tone with how sustained and how busy it is. */
struct Feel
{
    bool valid = false;     // the envelope analysis succeeded
    Tone tone;              // kept even when valid is false
    float sustain = 0.5f;   // share of 20 ms frames louder than half the 90th-percentile frame
    float onsetRate = 0.5f; // onsets per second / 8, clamped to 0..1

    bool operator== (const Feel&) const = default;
};

/** The tone of a mono buffer; the defaults with valid false for fewer than 8192 samples, a rate
    <= 0 or silence. Looks at no more than 120 frames, so long buffers cost one extra pass. Any thread. */
Tone measureTone (const float* samples, int count, double sampleRate);

/** The tone of the buffer plus its sustain and onset rate. Any thread. */
Feel measureFeel (const float* samples, int count, double sampleRate);
} // namespace sv::song::analysis
