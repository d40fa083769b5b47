#pragma once
// An allocator for the segmentations' big working arrays (edge words, the forest, thresholds), which
// are read in random order: blocks of 8 MB and more are aligned to 2 MB and marked for transparent
// huge pages (sxAdviseLargePages), so that a random walk over them costs far fewer page-table misses
// and first touches. Smaller blocks come from the ordinary allocator. Where huge pages are off, the
// mark does nothing.
#include "imagecore/pixels/SxLargePages.h"
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

template <typename T>
struct LargeBlockAllocator
{
    using value_type = T;
    static constexpr size_t hugePage = (size_t) 2 << 20;
    static constexpr size_t largeBlock = (size_t) 8 << 20;

    LargeBlockAllocator() noexcept = default;
    template <typename U>
    LargeBlockAllocator (const LargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate (size_t count)
    {
        if (count > (size_t) -1 / sizeof (T))
            throw std::bad_alloc();
        const size_t bytes = count * sizeof (T);
        if (bytes < largeBlock)
            return std::allocator<T>().allocate (count);
        const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        void* block = std::aligned_alloc (hugePage, rounded);
        if (block == nullptr)
            throw std::bad_alloc();
        sxAdviseLargePages (block, rounded);
        return static_cast<T*> (block);
    }

    void deallocate (T* block, size_t count) noexcept
    {
        if (count * sizeof (T) < largeBlock)
            std::allocator<T>().deallocate (block, count);
        else
            std::free (block);
    }

    template <typename U>
    bool operator== (const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!= (const LargeBlockAllocator<U>&) const noexcept
    {
        return false;
    }
};

template <typename T>
using LargeBlockVector = std::vector<T, LargeBlockAllocator<T>>;
