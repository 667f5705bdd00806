#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace ZV
{

template <typename Signature>
class FunctionRef;

// Non-owning reference to a callable: a call function taking the context first, then the context.
// It must not outlive the callable it refers to; pass it down a call, never store it.
template <typename Result, typename... Args>
class FunctionRef<Result(Args...)>
{
public:
    template <typename Callable,
              typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef> &&
                                          std::is_invocable_r_v<Result, Callable&, Args...>>>
    FunctionRef(Callable&& callable) noexcept
        : m_call(&CallThrough<std::remove_reference_t<Callable>>)
        , m_context(const_cast<void*>(static_cast<const void*>(std::addressof(callable))))
    {
    }

    Result operator()(Args... args) const { return m_call(m_context, std::forward<Args>(args)...); }

private:
    template <typename Callable>
    static Result CallThrough(void* context, Args... args)
    {
        return static_cast<Result>((*static_cast<Callable*>(context))(std::forward<Args>(args)...));
    }

    Result (*m_call)(void*, Args...);
    void* m_context;
};

} // namespace ZV
