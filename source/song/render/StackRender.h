#pragma once

// A whole vocal stack from a vocal file: every voice of the kind sung over the vocal's sung region,
// summed in table order, choirs finished with their EQ, level and soft clip, and written beside
// the vocal's song as a stereo 24-bit WAV of the vocal's length.

#include "song/render/VocalStack.h"

#include <juce_core/juce_core.h>

namespace sv::song::inline render::stack
{
struct StackResult
{
    bool ok = false;
    juce::File file;         // what was written (a free sibling of the target when it was taken)
    Region region;           // the sung region, samples
    int voiceCount = 0;      // voices sung
    int length = 0;          // samples, the vocal's length
    double sampleRate = 0.0; // the vocal's
    float peak = 0.0f;       // largest sample written
};

/** The voices of kind over audio, placed where audio sings; a stereo buffer of its length. threads:
    how many voices may render at once (each holding one buffer). Throws std::bad_alloc when a voice
    could not be rendered. Any thread. */
juce::AudioBuffer<float> renderStack (const juce::AudioBuffer<float>& audio, double rate, int kind, const tune::Settings& tuning,
                                      int threads, Region* region = nullptr);

/** Reads vocal, renders kind's stack and writes it to target (a taken name gets a free sibling;
    written beside it and moved into place). Not ok for an unreadable or empty vocal, a file that
    can't be written, or any failure on the way (memory included); a vocal that never passes
    0.0001 gives a silent file. Worker thread. */
StackResult makeStackFile (const juce::File& vocal, const juce::File& target, int kind, const tune::Settings& tuning, int threads);

/** How many voices a stack renders at once here: the machine's cores, at most 4. */
int stackThreads();
} // namespace sv::song::render::stack
