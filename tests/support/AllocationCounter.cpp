/*
 * Counts the heap calls that a stretch of code makes on its own thread. While a
 * ScopedAllocationCount is alive, noteHeapCall() adds to a per-thread total, reached either from
 * sanitizer hooks or from the malloc family defined here, and count() gives the growth since
 * construction. The replaced operator new and delete go through that same family and count nothing
 * themselves, so an allocation isn't counted twice.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Every way onto the heap is counted, not only operator new: JUCE's heap blocks call malloc,
// realloc, calloc and free themselves. Freeing counts too, as it may take the allocator's lock.
// Under a sanitizer its own allocator replaces malloc, so its hooks count; elsewhere the C
// library's allocator is wrapped here.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SV_COUNT_BY_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SV_COUNT_BY_HOOKS 1
#endif
#endif

namespace
{
// Per thread, so other threads neither disturb a count nor race with it. Plain zero-initialised
// integers need no constructor, which matters because malloc itself reads them.
thread_local std::size_t allocations = 0;
// A depth rather than a flag, so scopes can nest.
thread_local int counting = 0;

inline void noteHeapCall() noexcept
{
    if (counting > 0)
        ++allocations;
}

void* allocate (std::size_t size)
{
    // malloc (0) may return null, which would look like a failure here, so one byte is requested
    // instead.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    const auto alignment = std::max<std::size_t> (static_cast<std::size_t> (align), sizeof (void*));
    // The size is rounded up to a multiple of the alignment, as C11 asked of aligned_alloc: 100
    // bytes at 64 become 163 / 64 * 64 = 128.
    if (void* p = std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

#ifdef SV_COUNT_BY_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, std::size_t) noexcept
{
    noteHeapCall();
}

void onFree (const volatile void* p) noexcept
{
    if (p != nullptr)
        noteHeapCall();
}

// Exists for its initialiser, which installs the hooks during start-up.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (&onMalloc, &onFree);
} // namespace
#else
extern "C"
{
    // The allocator's own entry points in glibc. The wrappers have to call these, since calling
    // malloc from within malloc would never end.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteHeapCall();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size)
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t size)
    {
        noteHeapCall();
        return __libc_realloc (p, size);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }
    void free (void* p)
    {
        // Freeing null does no work and isn't counted; onFree() follows the same rule, so both
        // builds agree.
        if (p != nullptr)
            noteHeapCall();
        __libc_free (p);
    }
}
#endif

namespace svtest
{
// The total is never reset. Each scope remembers where it started, so an outer scope also includes
// the calls made during an inner one.
ScopedAllocationCount::ScopedAllocationCount() : start (allocations)
{
    ++counting;
}
ScopedAllocationCount::~ScopedAllocationCount()
{
    --counting;
}
// Must be called on the thread that created the object, because start was taken from that thread's
// total.
std::size_t ScopedAllocationCount::count() const noexcept
{
    return allocations - start;
}
} // namespace svtest

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
// The nothrow form reports failure as null, so the bad_alloc from allocate() must not leave this
// function.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t align)
{
    return allocateAligned (size, align);
}
void* operator new[] (std::size_t size, std::align_val_t align)
{
    return allocateAligned (size, align);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
// Memory from aligned_alloc is released with plain free, so the aligned forms need no separate
// path.
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
