// TDefaultInitAllocator: a std::allocator whose value-initialisation is default-initialisation, so
// that resizing a vector of trivial values leaves the new values unset instead of zeroing them. For
// pools whose slots are always written before they are read, where a large resize would otherwise
// be a serial fill ahead of a parallel one.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace UE::Geometry
{
template <typename T> class TDefaultInitAllocator : public std::allocator<T>
{
public:
    template <typename U> struct rebind
    {
        using other = TDefaultInitAllocator<U>;
    };

    using std::allocator<T>::allocator;

    template <typename U> void construct(U* Where) noexcept(std::is_nothrow_default_constructible_v<U>) { ::new (static_cast<void*>(Where)) U; }
    template <typename U, typename... ArgTypes> void construct(U* Where, ArgTypes&&... Args)
    {
        ::new (static_cast<void*>(Where)) U(std::forward<ArgTypes>(Args)...);
    }
};
} // namespace UE::Geometry
