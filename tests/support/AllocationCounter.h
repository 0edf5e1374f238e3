#pragma once

// Counts heap allocations made by the current thread while a ScopedAllocationCount is alive, so a
// test can prove that an audio-thread `process` never allocates.

#include <cstddef>

namespace svtest
{
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    /** Allocations on this thread since construction. */
    std::size_t count() const noexcept;

private:
    std::size_t start;
};
} // namespace svtest
