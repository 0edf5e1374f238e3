#pragma once

// Whole-song buffers (tens of megabytes) are first touched page by page; on Linux each 4 kB page
// costs a fault, which on virtual machines adds up to a second or more per track buffer. Asking
// for huge pages before the first touch cuts that to a few hundred faults. Only advice: nothing
// changes where the kernel can't or won't.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

#if JUCE_LINUX
#include <sys/mman.h>
#endif

namespace sv
{
/** Advises huge pages for the whole 2 MB pages inside [data, data + bytes). Any thread. */
inline void adviseHugePages ([[maybe_unused]] void* data, [[maybe_unused]] size_t bytes) noexcept
{
#if JUCE_LINUX && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = 2u << 20;
    const auto begin = ((std::uintptr_t) data + huge - 1) & ~(huge - 1);
    const auto end = ((std::uintptr_t) data + bytes) & ~(huge - 1);
    if (data != nullptr && end > begin)
        madvise ((void*) begin, end - begin, MADV_HUGEPAGE);
#endif
}

/** The same for a buffer's samples (its channels lie in one block); call before the first clear. */
inline void adviseHugePages (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0)
        adviseHugePages (buffer.getWritePointer (0), (size_t) buffer.getNumChannels() * (size_t) buffer.getNumSamples() * sizeof (float));
}
} // namespace sv
