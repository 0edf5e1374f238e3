#include "audio/engine/UserSampleSlot.h"

namespace sv
{
void UserSampleSlot::publish (std::shared_ptr<const SourceSound> sound)
{
    std::lock_guard<std::mutex> guard (ownersLock);
    if (owner != nullptr)
        retired.push_back ({ owner, audioBlocks.load (std::memory_order_acquire) });
    owner = std::move (sound);
    newest.store (owner.get(), std::memory_order_release);
    collectLocked();
}

void UserSampleSlot::collectGarbage()
{
    std::lock_guard<std::mutex> guard (ownersLock);
    collectLocked();
}

void UserSampleSlot::collectLocked()
{
    // Two acquisitions after the retirement mean at least one began after it, so inUse is current.
    const auto blocks = audioBlocks.load (std::memory_order_acquire);
    const auto* a = inUse[0].load (std::memory_order_acquire);
    const auto* b = inUse[1].load (std::memory_order_acquire);
    std::erase_if (retired, [&] (const Retired& r) { return r.sound.get() != a && r.sound.get() != b && blocks >= r.retiredAtBlock + 2; });
}

const SourceSound* UserSampleSlot::acquire() noexcept
{
    return newest.load (std::memory_order_acquire);
}

void UserSampleSlot::reportInUse (const SourceSound* current, const SourceSound* older) noexcept
{
    // Older first: a sound moving from current to older is never seen in neither slot, as the
    // collector reads current first.
    inUse[1].store (older, std::memory_order_release);
    inUse[0].store (current, std::memory_order_release);
    audioBlocks.fetch_add (1, std::memory_order_acq_rel);
}
} // namespace sv
