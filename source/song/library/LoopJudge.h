#pragma once

// Judging library loops for a song: how many bars a loop lasts, how far it must be tuned, how well
// it suits the song, and the chords of its bars. Measurements are made once per file and kept in
// the features cache. Job thread only (the taste record has its own lock).

#include "song/library/Library.h"
#include "song/library/SampleFeatures.h"
#include "song/library/Taste.h"
#include "song/model/Profile.h"
#include "song/model/Target.h"

#include <unordered_map>

namespace sv::song::inline library
{
class LoopJudge
{
public:
    /** library is the job's full library; lookups by path take its first entry of that path. */
    LoopJudge (SampleFeatures& features, const Library& library, const Taste& taste);

    /** The file's length in bars at bpm: 1, 2, 4, 8 or 16 within 1.5 percent, else 0. */
    static int loopBars (const juce::String& path, double bpm);

    /** The shift (-5..+6) that brings the loop to key/minor; 99 when its key can't be known. */
    int tuneFor (const juce::String& path, int key, bool minor);

    /** How well the sample suits the song, 0..1. */
    float soundsLike (const juce::String& path, const Profile& profile, const Wish& wish);

    /** The taste votes about a sample. */
    void addTaste (const juce::String& path, const Feel* feel, const Taste::Vote& add) const;

    /** The 12-bin chroma of each bar of a loop; empty when it can't be read. */
    const std::vector<Chroma>& chordsOf (const juce::String& path);

    /** Measures a file's key and feel unless the cache already holds it. */
    const Heard& features (const juce::String& path);

    const LibraryEntry* entryFor (const juce::String& path) const;

    static constexpr double keySeconds = 20.0;
    static constexpr double chromaSeconds = 90.0;

private:
    SampleFeatures& cache;
    const Library& library;
    const Taste& taste;
    std::unordered_map<std::string, size_t> byPath; // first entry of each path
};

/** Up to maxSeconds of a file summed (not averaged) into one channel; empty when it can't be read. */
std::vector<float> readMono (const juce::String& path, double maxSeconds, double& sampleRate);
} // namespace sv::song::library
