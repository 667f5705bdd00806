#pragma once

#include "ZorvaneCore/BufferAllocator.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace ZV
{

// Fixed-length buffer: its length is exactly count(), with no spare capacity. Changing the length
// replaces the block and never keeps old contents. Access is unchecked.
// Elements of trivially destructible types start uninitialised; others are default-constructed.
template <typename T>
class dynamic_buffer
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned element types are not supported");

public:
    using value_type = T;
    using size_type = std::size_t;

    dynamic_buffer() noexcept = default;
    // The allocator is not owned and must outlive the buffer; null selects the global allocation functions.
    explicit dynamic_buffer(IBufferAllocator* allocator) noexcept : m_allocator(allocator) {}
    dynamic_buffer(const dynamic_buffer& other) : m_allocator(other.m_allocator) { copy_elements(other); }
    dynamic_buffer(dynamic_buffer&& other) noexcept { steal(other); }
    ~dynamic_buffer() { clear(); }

    dynamic_buffer& operator=(const dynamic_buffer& other)
    {
        if (this != &other)
            copy_elements(other);
        return *this;
    }
    dynamic_buffer& operator=(dynamic_buffer&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            steal(other);
        }
        return *this;
    }

    size_type count() const noexcept { return m_count; }
    size_type size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    IBufferAllocator* allocator() const noexcept { return m_allocator; }
    T& operator[](size_type index) noexcept { return m_data[index]; }
    const T& operator[](size_type index) const noexcept { return m_data[index]; }
    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_count; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_count; }

    // For n != count(): replaces the block by one of exactly n fresh elements (none for n = 0).
    // Old contents are never kept, even when growing.
    void resize(size_type n)
    {
        if (n == m_count)
            return;
        clear();
        if (n == 0)
            return;
        T* block = static_cast<T*>(Detail::AllocateBlock(m_allocator, Detail::CheckedByteCount(n, sizeof(T))));
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (size_type i = 0; i < n; ++i)
                ::new (static_cast<void*>(block + i)) T();
        }
        m_data = block;
        m_count = n;
    }

    // Releases the block; count() becomes 0.
    void clear()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (size_type i = 0; i < m_count; ++i)
                m_data[i].~T();
        }
        Detail::FreeBlock(m_allocator, m_data);
        m_data = nullptr;
        m_count = 0;
    }

private:
    void copy_elements(const dynamic_buffer& other)
    {
        resize(other.m_count);
        for (size_type i = 0; i < other.m_count; ++i)
        {
            if constexpr (std::is_trivially_destructible_v<T>)
                ::new (static_cast<void*>(m_data + i)) T(other.m_data[i]);
            else
                m_data[i] = other.m_data[i];
        }
    }

    void steal(dynamic_buffer& other) noexcept
    {
        m_data = std::exchange(other.m_data, nullptr);
        m_count = std::exchange(other.m_count, 0);
        m_allocator = other.m_allocator;
    }

    T* m_data = nullptr;
    size_type m_count = 0;
    IBufferAllocator* m_allocator = nullptr;
};

} // namespace ZV
