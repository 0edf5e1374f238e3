#pragma once

#include <array>
#include <atomic>

namespace sv::plugin
{
/** A fixed ring of Size slots for one writer thread and one reader thread, neither of which waits.
    One slot stays free to tell full from empty, so it holds at most Size - 1 entries. */
template <typename T, int Size> class SpscRing
{
    static_assert (Size >= 2, "a ring needs two slots");

public:
    static constexpr int capacity = Size;

    /** Adds one entry; false (and nothing stored) when the ring is full. Writer thread. */
    bool push (const T& value) noexcept
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int next = (w + 1) % Size;
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        entries[(size_t) w] = value;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    /** Takes the oldest entry; false when the ring is empty. Reader thread. */
    bool pop (T& value) noexcept
    {
        const int r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return false;
        value = entries[(size_t) r];
        readIndex.store ((r + 1) % Size, std::memory_order_release);
        return true;
    }

    /** Drops every waiting entry. Reader thread. */
    void clear() noexcept { readIndex.store (writeIndex.load (std::memory_order_acquire), std::memory_order_release); }

    /** Entries waiting; exact only on the reader's or writer's own thread. */
    int size() const noexcept
    {
        const int n = writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire);
        return n < 0 ? n + Size : n;
    }

private:
    std::atomic<int> readIndex{ 0 };
    std::atomic<int> writeIndex{ 0 };
    std::array<T, (size_t) Size> entries{};
};
} // namespace sv::plugin
