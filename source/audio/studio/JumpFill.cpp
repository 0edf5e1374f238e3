/*
 * Holds a short run of every stem from a jump position in memory, so that playback can go on there
 * at once. fill publishes the new start and then reads each stem in two rounds through readRun,
 * raising its held count as frames arrive. read takes no lock: it checks sequence before and after
 * copying and discards the copy if the start moved meanwhile. setSources and fill exclude each
 * other through sourcesLock, and the buffers keep their size from construction on.
 */
#include "audio/studio/JumpFill.h"

#include <algorithm>

namespace sv
{
JumpFill::JumpFill (int slots) : held (std::make_unique<std::atomic<int>[]> ((size_t) std::max (slots, 0)))
{
    buffers.resize ((size_t) std::max (slots, 0));
    for (auto& b : buffers)
    {
        b.setSize (2, frames);
        b.clear();
    }
    for (size_t i = 0; i < buffers.size(); ++i)
        held[i].store (0);
}

void JumpFill::setSources (std::vector<std::unique_ptr<juce::AudioFormatReader>> fresh)
{
    {
        const std::lock_guard<std::mutex> hold (sourcesLock);
        sequence.fetch_add (1, std::memory_order_acq_rel);
        start.store (-1, std::memory_order_relaxed);
        for (size_t i = 0; i < buffers.size(); ++i)
            held[i].store (0, std::memory_order_relaxed);
        sequence.fetch_add (1, std::memory_order_release);
        std::swap (sources, fresh);
    }
    // the old readers close here, outside the lock
}

void JumpFill::readRun (size_t slot, std::int64_t from, int upTo)
{
    auto* source = slot < sources.size() ? sources[slot].get() : nullptr;
    const int have = held[slot].load (std::memory_order_relaxed);
    if (source == nullptr || from >= source->lengthInSamples || have >= upTo)
        return;
    // Near the end of a stem the run is cut to what is left of it.
    const int want = (int) std::min<std::int64_t> (upTo, source->lengthInSamples - from);
    // Only the missing part is read, in the second round frames 2048 to 16383. If that fails the
    // count stays put and the first round remains playable.
    if (want <= have || !source->read (&buffers[slot], have, want - have, from + have, true, true))
        return;
    // Stored with release after the samples are written; the acquire load in read then guarantees
    // that the counted frames are visible.
    held[slot].store (want, std::memory_order_release);
}

void JumpFill::fill (std::int64_t from)
{
    const std::lock_guard<std::mutex> hold (sourcesLock);
    if (sources.empty() || from < 0)
        return;
    // Makes the sequence odd before the counts and the start change, so a read that overlaps the
    // change is refused or thrown away.
    sequence.fetch_add (1, std::memory_order_acq_rel);
    std::atomic_thread_fence (std::memory_order_release);
    for (size_t i = 0; i < buffers.size(); ++i)
        held[i].store (0, std::memory_order_relaxed);
    start.store (from, std::memory_order_relaxed);
    sequence.fetch_add (1, std::memory_order_release);

    // frames beyond a stem's held count are never read, so they are written while the audio thread plays
    const size_t count = std::min (sources.size(), buffers.size());
    for (const int upTo : { firstFrames, frames })
        for (size_t i = 0; i < count; ++i)
            readRun (i, from, upTo);
}

bool JumpFill::read (size_t slot, juce::AudioBuffer<float>& target, std::int64_t from, int count) const noexcept
{
    if (slot >= buffers.size() || count <= 0 || target.getNumChannels() < 2)
        return false;
    const auto before = sequence.load (std::memory_order_acquire);
    const auto first = start.load (std::memory_order_relaxed);
    const int have = held[slot].load (std::memory_order_acquire);
    if ((before & 1u) != 0 || first < 0 || from < first || from + count > first + have)
        return false;

    const auto offset = (int) (from - first);
    target.copyFrom (0, 0, buffers[slot], 0, offset, count);
    target.copyFrom (1, 0, buffers[slot], 1, offset, count);
    // Keeps the copies above from being ordered after the second look at sequence, which would let
    // a mixed block pass as valid.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (sequence.load (std::memory_order_relaxed) == before)
        return true;
    target.clear (0, count);
    return false;
}
} // namespace sv
