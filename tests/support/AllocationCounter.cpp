#include "support/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t allocations = 0;
thread_local int counting = 0;

void* allocate (std::size_t size)
{
    if (counting > 0)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    if (counting > 0)
        ++allocations;
    const auto alignment = std::max<std::size_t> (static_cast<std::size_t> (align), sizeof (void*));
    if (void* p = std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace svtest
{
ScopedAllocationCount::ScopedAllocationCount() : start (allocations)
{
    ++counting;
}
ScopedAllocationCount::~ScopedAllocationCount()
{
    --counting;
}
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
