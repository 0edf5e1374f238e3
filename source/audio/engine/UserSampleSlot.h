#pragma once

#include "audio/engine/SourceSound.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace sv
{
/** Hands the user's loaded sample to the audio thread. The loader publishes a new sound at any
    time; the audio thread picks it up at its next block and reports which sounds its voices may
    still read; a retired sound is freed only once the audio thread can no longer reach it. */
class UserSampleSlot
{
public:
    /** Publishes a new sound (or null). Never blocks the audio thread. Any thread but the audio thread. */
    void publish (std::shared_ptr<const SourceSound> sound);

    /** Frees retired sounds that the audio thread can no longer reach. Any thread but the audio thread. */
    void collectGarbage();

    /** The newest published sound (it may not be in use yet). Any thread. */
    const SourceSound* latest() const noexcept { return newest.load (std::memory_order_acquire); }

    /** Audio side, once per block: the sound voices play from from now on. */
    const SourceSound* acquire() noexcept;

    /** Audio side: the sounds voices may still read (current and one older); nulls allowed. */
    void reportInUse (const SourceSound* current, const SourceSound* older) noexcept;

private:
    std::atomic<const SourceSound*> newest{ nullptr };
    std::atomic<const SourceSound*> inUse[2]{ nullptr, nullptr };
    std::atomic<unsigned long long> audioBlocks{ 0 };

    std::mutex ownersLock; // never taken by the audio thread
    std::shared_ptr<const SourceSound> owner;
    struct Retired
    {
        std::shared_ptr<const SourceSound> sound;
        unsigned long long retiredAtBlock;
    };
    std::vector<Retired> retired;

    void collectLocked();
};
} // namespace sv
