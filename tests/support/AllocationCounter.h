#pragma once

// Counts heap calls (allocations and frees) made by the current thread while a ScopedAllocationCount
// is alive, so a test can prove that an audio-thread `process` never allocates or frees.

#include <cstddef>

namespace svtest
{
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    /** Heap calls (allocations and frees) on this thread since construction. */
    std::size_t count() const noexcept;

private:
    std::size_t start;
};
} // namespace svtest
