/*
 * Keeps short element lists inside the object and moves longer ones to the heap. A single pointer
 * selects the storage in use, so element access and iteration need no branch. Size changes and
 * copies go through resize, which picks the storage from the new count, while a move hands over a
 * heap block or copies the inline elements. No spare room is kept on the heap, so pointers and
 * iterators must be fetched again after a resize.
 */
#pragma once

#include "ZorvaneCore/BufferAllocator.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ZV
{

// List of trivially copyable elements with inline room for 8, for short per-face lists.
// Access is unchecked.
template <typename T>
class small_vector
{
    // Elements are moved with memcpy and memmove and their blocks are released without running
    // destructors, which suits trivially copyable types alone.
    static_assert(std::is_trivially_copyable_v<T>, "small_vector holds trivially copyable elements");

public:
    static constexpr std::uint32_t InlineCount = 8;

    small_vector() noexcept = default;
    small_vector(const small_vector& other) { copy_from(other); }
    small_vector(small_vector&& other) noexcept { take(other); }
    ~small_vector() { Detail::FreeBlock(nullptr, m_heap); }

    small_vector& operator=(const small_vector& other)
    {
        if (this != &other)
            copy_from(other);
        return *this;
    }
    small_vector& operator=(small_vector&& other) noexcept
    {
        if (this != &other)
        {
            // The old block must go first: take overwrites m_heap without freeing it, and its
            // inline branch relies on m_elements already pointing at m_inline.
            Detail::FreeBlock(nullptr, m_heap);
            m_heap = nullptr;
            m_elements = m_inline;
            m_count = 0;
            m_heapCapacity = 0;
            take(other);
        }
        return *this;
    }

    std::uint32_t size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }
    T* data() noexcept { return m_elements; }
    const T* data() const noexcept { return m_elements; }
    T& operator[](std::uint32_t index) noexcept { return m_elements[index]; }
    const T& operator[](std::uint32_t index) const noexcept { return m_elements[index]; }
    T* begin() noexcept { return m_elements; }
    T* end() noexcept { return m_elements + m_count; }
    const T* begin() const noexcept { return m_elements; }
    const T* end() const noexcept { return m_elements + m_count; }

    // Sets the count, keeping the first min(old, n) elements; new elements are uninitialised.
    // Below 8 the inline array serves; 8 or more moves into a fresh heap block of exactly n.
    void resize(std::uint32_t n)
    {
        if (n == m_count)
            return;
        const std::uint32_t kept = n < m_count ? n : m_count;
        T* previousHeap = m_heap;
        T* target = m_inline;
        if (n >= InlineCount)
            target = static_cast<T*>(Detail::AllocateBlock(nullptr, Detail::CheckedByteCount(n, sizeof(T))));
        // Going from 10 to 5 elements copies 5 back inline; going from 3 to 6 stays inline, so
        // nothing moves.
        if (target != m_elements && kept != 0)
            std::memmove(static_cast<void*>(target), m_elements, kept * sizeof(T));
        // Freed after the copy, because the kept elements may still be in this block.
        if (previousHeap != target)
            Detail::FreeBlock(nullptr, previousHeap);
        m_heap = target == m_inline ? nullptr : target;
        m_heapCapacity = m_heap ? n : 0;
        m_elements = target;
        m_count = n;
    }

private:
    void copy_from(const small_vector& other)
    {
        // Equal counts make resize return at once, so the present storage is overwritten in place.
        resize(other.m_count);
        if (other.m_count != 0)
            std::memcpy(static_cast<void*>(m_elements), other.m_elements, other.m_count * sizeof(T));
    }

    // Takes the other's heap block, or copies its inline elements; the other is left empty.
    void take(small_vector& other) noexcept
    {
        if (other.m_heap)
        {
            m_heap = other.m_heap;
            m_elements = m_heap;
            m_heapCapacity = other.m_heapCapacity;
        }
        else if (other.m_count != 0)
        {
            std::memcpy(static_cast<void*>(m_inline), other.m_inline, other.m_count * sizeof(T));
        }
        m_count = other.m_count;
        other.m_heap = nullptr;
        other.m_elements = other.m_inline;
        other.m_count = 0;
        other.m_heapCapacity = 0;
    }

    T m_inline[InlineCount];
    T* m_heap = nullptr;
    // May point into this same object, so a bytewise copy of the list would refer to the source's
    // inline array.
    T* m_elements = m_inline;
    std::uint32_t m_count = 0;
    std::uint32_t m_heapCapacity = 0;
};

} // namespace ZV
