#pragma once

#include <array>
#include <atomic>

namespace sv
{
/** What a flash on screen stands for. */
enum class FlashKind
{
    chordNote,
    dropOrKey,
    bass,
    thunder
};

/** A note the engine shows on screen. */
struct Flash
{
    int note = 0;
    float velocity = 0.0f;
    FlashKind kind = FlashKind::chordNote;
};

/** Wait-free single-producer single-consumer ring of 256 slots (one always kept free).
    A push when the queue is full is dropped. */
class FlashQueue
{
public:
    /** Audio thread (the engine's owner). */
    void push (const Flash& f) noexcept
    {
        const auto w = write.load (std::memory_order_relaxed);
        const auto next = (w + 1) % size;
        if (next == read.load (std::memory_order_acquire))
            return;
        slots[w] = f;
        write.store (next, std::memory_order_release);
    }

    /** Consumer thread (the editor's timer). False when empty. */
    bool pop (Flash& f) noexcept
    {
        const auto r = read.load (std::memory_order_relaxed);
        if (r == write.load (std::memory_order_acquire))
            return false;
        f = slots[r];
        read.store ((r + 1) % size, std::memory_order_release);
        return true;
    }

private:
    static constexpr int size = 256;
    std::array<Flash, size> slots{};
    std::atomic<int> write{ 0 }, read{ 0 };
};
} // namespace sv
