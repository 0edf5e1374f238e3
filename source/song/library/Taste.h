#pragma once

// The user's likes and dislikes: per sample, per pack, per track, and the summed tone bands of the
// rated samples, kept in "taste.json". Guarded by a lock of its own (the taste lock), so the
// loop choice and the pages read it without the job lock.

#include "song/analysis/ToneMeasure.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sv::song::inline library
{
class Taste
{
public:
    static constexpr float packLimit = 6.0f;

    /** Votes about a sample: (value 0..1, weight). */
    using Vote = std::function<void (double, double)>;

    /** Rates a track: a repeat of the same rating takes it back. samples are the track's rated
        samples; packOf and bandsOf give a sample's pack (empty when none) and sound profile.
        Returns the track's new rating. Any thread. */
    int rate (const juce::String& trackKey, const juce::StringArray& samples, int value,
              const std::function<juce::String (const juce::String&)>& packOf,
              const std::function<std::optional<std::array<float, 10>> (const juce::String&)>& bandsOf);

    /** The track's rating, 0 when unrated. Any thread. */
    int trackRating (const juce::String& trackKey) const;
    int sampleRating (const juce::String& path) const;
    float packScore (const juce::String& pack) const;

    /** The taste votes about a sample, as the loop choice weighs them. feel may be null. Any thread. */
    void votes (const juce::String& path, const juce::String& pack, const Feel* feel, const Vote& add) const;

    /** Reads a taste file into this record (what fails to parse stays as it was). Any thread. */
    void load (const juce::File& file);

    /** Writes the whole record, multi-line, atomically. Any thread. */
    bool save (const juce::File& file) const;

    juce::var toJson() const;

    /** A copy of the track ratings. Any thread. */
    std::map<juce::String, int> trackRatings() const;

    static juce::File fileIn (const juce::File& appFolder) { return appFolder.getChildFile ("taste.json"); }

    struct Sums
    {
        std::array<float, 10> likedBands{}, dislikedBands{};
        float likedCount = 0, dislikedCount = 0;
    };
    Sums sums() const;

private:
    mutable juce::CriticalSection lock;
    std::map<juce::String, int> samples;
    std::map<juce::String, float> packs;
    std::map<juce::String, int> tracks;
    Sums bands;
};

/** Pearson correlation of two runs of n values (0 when either is flat). Any thread. */
float pearson (const float* a, const float* b, int n);
} // namespace sv::song::library
