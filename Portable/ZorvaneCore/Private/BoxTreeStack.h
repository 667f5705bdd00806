#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace ZV::Detail
{

// Traversal stack of the box-tree queries: 32 entries on the call stack, then heap blocks grown by
// 32 entries, so ordinary queries never allocate.
template <typename T>
class BoxTreeStack
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t InlineCapacity = 32;

    BoxTreeStack() = default;
    BoxTreeStack(const BoxTreeStack&) = delete;
    BoxTreeStack& operator=(const BoxTreeStack&) = delete;

    bool Empty() const { return m_size == 0; }

    void Push(const T& entry)
    {
        if (m_size == m_capacity)
            Grow();
        m_entries[m_size++] = entry;
    }

    // Removes and returns the entry on top; the stack must not be empty.
    T Pop() { return m_entries[--m_size]; }

private:
    void Grow()
    {
        const std::size_t capacity = m_capacity + InlineCapacity;
        std::unique_ptr<T[]> block(new T[capacity]);
        std::memcpy(static_cast<void*>(block.get()), m_entries, m_size * sizeof(T));
        m_heap = std::move(block);
        m_entries = m_heap.get();
        m_capacity = capacity;
    }

    T m_inline[InlineCapacity];
    std::unique_ptr<T[]> m_heap;
    T* m_entries = m_inline;
    std::size_t m_size = 0;
    std::size_t m_capacity = InlineCapacity;
};

} // namespace ZV::Detail
