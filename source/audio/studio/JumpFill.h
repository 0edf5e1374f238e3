#pragma once

// What a locate onto a position held nowhere plays while the read-ahead catches up. The buffering
// readers fetch 32,768 frames a stem, one stem at a time, before anything at the new position can be
// heard; the fill reads a short run of every stem from readers of its own, the first few milliseconds
// of all stems before the rest, so the block after the locate already has its frames.

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sv
{
class JumpFill
{
public:
    static constexpr int frames = 16384; // per stem from the locate on: the read-ahead has this long to catch up
    static constexpr int firstFrames = 2048;

    /** Room for slots stems, allocated here once: the audio thread never sees a buffer move. */
    explicit JumpFill (int slots);

    /** The stems' own readers (null for a slot without one), in slot order; what was filled is dropped.
        Loading thread; waits for a fill under way. */
    void setSources (std::vector<std::unique_ptr<juce::AudioFormatReader>> sources);

    /** Reads every stem from `from` on: first firstFrames of each, then the rest. Read-ahead thread. */
    void fill (std::int64_t from);

    /** Copies count frames of slot's stem from `from` into target's two channels when the fill holds
        them; false, with target cleared, when it does not. Audio thread: no lock, no allocation. */
    bool read (size_t slot, juce::AudioBuffer<float>& target, std::int64_t from, int count) const noexcept;

private:
    void readRun (size_t slot, std::int64_t from, int upTo);

    std::mutex sourcesLock; // the loading thread against the read-ahead thread; never the audio thread
    std::vector<std::unique_ptr<juce::AudioFormatReader>> sources;
    std::vector<juce::AudioBuffer<float>> buffers;
    std::unique_ptr<std::atomic<int>[]> held; // frames of each buffer filled from start
    std::atomic<std::int64_t> start{ -1 };
    std::atomic<std::uint32_t> sequence{ 0 }; // odd while start moves: a read that saw it change is void
};
} // namespace sv
