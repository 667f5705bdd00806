#pragma once

#include "ZorvaneCore/BufferAllocator.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace ZV
{

// Growable array for hot geometry code: appends never construct elements one by one, cleared
// vectors keep their block, and element access is unchecked (indices are the caller's duty).
//
// Element types that own storage (a non-trivial destructor) are handled so that their storage is
// reused: every slot up to the capacity holds a constructed element, `clear` only resets the size,
// and destruction destroys all capacity slots. Other element types live in raw storage and new
// elements start uninitialised.
//
// Growth on append: when size + n >= capacity, the new capacity is (size + n) * 2 while size + n <= 16
// and (size + n) * 3 / 2 above, so an append always leaves at least one free slot.
template <typename T>
class unsafe_vector
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned element types are not supported");

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    unsafe_vector() noexcept = default;
    // The allocator is not owned and must outlive the vector; null selects the global allocation functions.
    explicit unsafe_vector(IBufferAllocator* allocator) noexcept : m_allocator(allocator) {}
    unsafe_vector(const unsafe_vector& other) : m_allocator(other.m_allocator) { copy_from(other); }
    unsafe_vector(unsafe_vector&& other) noexcept { steal(other); }
    ~unsafe_vector() { free_memory(); }

    unsafe_vector& operator=(const unsafe_vector& other)
    {
        if (this != &other)
            copy_from(other);
        return *this;
    }
    unsafe_vector& operator=(unsafe_vector&& other) noexcept
    {
        if (this != &other)
        {
            free_memory();
            steal(other);
        }
        return *this;
    }

    size_type size() const noexcept { return m_size; }
    size_type capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    IBufferAllocator* allocator() const noexcept { return m_allocator; }

    T& operator[](size_type index) noexcept { return m_data[index]; }
    const T& operator[](size_type index) const noexcept { return m_data[index]; }
    T& back() noexcept { return m_data[m_size - 1]; }
    const T& back() const noexcept { return m_data[m_size - 1]; }
    iterator begin() noexcept { return m_data; }
    iterator end() noexcept { return m_data + m_size; }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator end() const noexcept { return m_data + m_size; }

    // Stores `value` at index size() (growing by the append rule) and returns that index.
    size_type push_back(const T& value)
    {
        if (m_size + 1 >= m_capacity)
        {
            T keep(value); // `value` may live in the block that growth replaces
            grow_for(m_size + 1);
            return store_at_end(std::move(keep));
        }
        return store_at_end(value);
    }
    size_type push_back(T&& value)
    {
        if (m_size + 1 >= m_capacity)
        {
            T keep(std::move(value));
            grow_for(m_size + 1);
            return store_at_end(std::move(keep));
        }
        return store_at_end(std::move(value));
    }

    // Appends `n` elements left for the caller to fill and returns the index of the first.
    // n = 0 returns size() and changes nothing.
    size_type append_n(size_type n)
    {
        const size_type first = m_size;
        if (n == 0)
            return first;
        if (first + n < first)
            std::abort();
        if (first + n >= m_capacity)
            grow_for(first + n);
        m_size = first + n;
        return first;
    }

    // Ensures room for `n` elements; a larger block holds exactly `n`.
    void reserve(size_type n)
    {
        if (m_capacity < n)
            reallocate(n);
    }
    void reserve_additional(size_type n) { reserve(m_size + n); }

    // Sets the size to `n`. Growing past the capacity allocates exactly `n`; shrinking keeps the block
    // unless `free_on_shrink`, which moves the first `n` elements into a block of exactly `n`.
    // New elements are left for the caller to fill.
    void resize(size_type n, bool free_on_shrink = false)
    {
        if (n == m_size)
            return;
        if (n == 0)
            return clear(free_on_shrink);
        if (n > m_capacity || (n < m_size && free_on_shrink))
            reallocate(n);
        m_size = n;
    }

    // Sets the size to 0; releases the block too when `free_memory` is set.
    void clear(bool free_memory = false)
    {
        if (free_memory)
            this->free_memory();
        else
            m_size = 0;
    }

    // Releases the block: size and capacity become 0.
    void free_memory()
    {
        destroy_slots(m_data, m_capacity);
        Detail::FreeBlock(m_allocator, m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // Resizes to `n` and sets every element to `value`.
    void assign(size_type n, const T& value)
    {
        const T keep(value);
        resize(n);
        for (size_type i = 0; i < n; ++i)
            write_slot(i, keep);
    }

    // Resizes to other.size() and copies its elements.
    void copy_from(const unsafe_vector& other)
    {
        if (this == &other)
            return;
        resize(other.m_size);
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (other.m_size != 0)
                std::memcpy(static_cast<void*>(m_data), other.m_data, other.m_size * sizeof(T));
        }
        else
        {
            for (size_type i = 0; i < other.m_size; ++i)
                write_slot(i, other.m_data[i]);
        }
    }

    // Resizes to `n` and sets element i to f(i), in ascending order of i.
    template <typename Function>
    void initialize_from_function(size_type n, Function&& f)
    {
        resize(n);
        for (size_type i = 0; i < n; ++i)
            write_slot(i, f(i));
    }

private:
    // Slots of owning element types are constructed up to the capacity, so their blocks are reused.
    static constexpr bool kConstructedSlots = !std::is_trivially_destructible_v<T>;

    template <typename Value>
    void write_slot(size_type index, Value&& value)
    {
        if constexpr (kConstructedSlots)
            m_data[index] = std::forward<Value>(value);
        else
            ::new (static_cast<void*>(m_data + index)) T(std::forward<Value>(value));
    }

    template <typename Value>
    size_type store_at_end(Value&& value)
    {
        const size_type index = m_size;
        write_slot(index, std::forward<Value>(value));
        m_size = index + 1;
        return index;
    }

    void grow_for(size_type required)
    {
        const size_type grown = required > 16 ? required / 2 * 3 + (required % 2) * 3 / 2 : required * 2;
        if (grown <= required)
            std::abort(); // arithmetic overflow: no block can hold this many elements
        reallocate(grown);
    }

    // Moves the elements into a block of exactly `newCapacity` slots and releases the old block.
    void reallocate(size_type newCapacity)
    {
        T* block = static_cast<T*>(Detail::AllocateBlock(m_allocator, Detail::CheckedByteCount(newCapacity, sizeof(T))));
        // Owning types carry every constructed slot across so cleared slots keep their storage.
        const size_type keptSlots = kConstructedSlots ? (m_capacity < newCapacity ? m_capacity : newCapacity)
                                                      : (m_size < newCapacity ? m_size : newCapacity);
        relocate(m_data, block, keptSlots);
        if constexpr (kConstructedSlots)
        {
            destroy_slots(m_data + keptSlots, m_capacity - keptSlots);
            for (size_type i = keptSlots; i < newCapacity; ++i)
                ::new (static_cast<void*>(block + i)) T();
        }
        Detail::FreeBlock(m_allocator, m_data);
        m_data = block;
        m_capacity = newCapacity;
    }

    // Trivially copyable elements move as bytes; others (which may point into themselves) are
    // move-constructed, so relocation is sound for every element type.
    static void relocate(T* from, T* to, size_type count)
    {
        if (count == 0)
            return;
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            std::memcpy(static_cast<void*>(to), from, count * sizeof(T));
        }
        else
        {
            for (size_type i = 0; i < count; ++i)
            {
                ::new (static_cast<void*>(to + i)) T(std::move(from[i]));
                from[i].~T();
            }
        }
    }

    static void destroy_slots(T* first, size_type count)
    {
        if constexpr (kConstructedSlots)
        {
            for (size_type i = 0; i < count; ++i)
                first[i].~T();
        }
    }

    void steal(unsafe_vector& other) noexcept
    {
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_allocator = other.m_allocator;
    }

    T* m_data = nullptr;
    size_type m_size = 0;
    size_type m_capacity = 0;
    IBufferAllocator* m_allocator = nullptr;
};

} // namespace ZV
