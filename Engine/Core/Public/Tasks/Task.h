#pragma once

// Launched tasks on oneTBB's workers. A task handle shares the task's state: it can be waited
// for and, for tasks with a result, read. Dropping every handle neither cancels nor waits for
// the task.

#include "CoreTypes.h"
#include "Templates/Function.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace UE::Tasks
{
enum class ETaskPriority : uint8
{
    High,
    Normal,
    BackgroundHigh,
    BackgroundNormal,
    BackgroundLow,
};

namespace Private
{
struct FTaskState
{
    std::mutex Mutex;
    std::condition_variable Done;
    bool bCompleted = false;

    void MarkCompleted();
    void Wait();
};

/** Queues the work on the worker threads. */
void Enqueue(TUniqueFunction<void()> Work, ETaskPriority Priority);
}

template <typename R>
class TTask;

/** Runs Work on a worker thread; the debug name (may be null) is for profilers. */
template <typename F>
auto Launch(const char* DebugName, F&& Work, ETaskPriority Priority = ETaskPriority::Normal);

class FTask
{
public:
    FTask() = default;

    /** True once the task ran (an empty handle counts as completed). */
    bool IsCompleted() const;
    /** Waits without time-out; returns at once for an empty or finished task. */
    void Wait() const;
    bool IsValid() const { return State != nullptr; }

protected:
    explicit FTask(std::shared_ptr<Private::FTaskState> InState) : State(std::move(InState)) {}
    std::shared_ptr<Private::FTaskState> State;
};

template <typename R>
class TTask final : public FTask
{
public:
    TTask() = default;
    /** Waits for the task and returns its result. */
    const R& GetResult() const
    {
        Wait();
        return *Result->Value;
    }

private:
    struct FResult
    {
        std::optional<R> Value;
    };
    template <typename F>
    friend auto Launch(const char* DebugName, F&& Work, ETaskPriority Priority);

    TTask(std::shared_ptr<Private::FTaskState> InState, std::shared_ptr<FResult> InResult)
        : FTask(std::move(InState)), Result(std::move(InResult))
    {
    }
    std::shared_ptr<FResult> Result;
};

template <>
class TTask<void> : public FTask
{
public:
    TTask() = default;

private:
    template <typename F>
    friend auto Launch(const char* DebugName, F&& Work, ETaskPriority Priority);
    explicit TTask(std::shared_ptr<Private::FTaskState> InState) : FTask(std::move(InState)) {}
};

template <typename F>
auto Launch(const char* DebugName, F&& Work, ETaskPriority Priority)
{
    (void)DebugName;
    using R = std::invoke_result_t<std::decay_t<F>&>;
    auto State = std::make_shared<Private::FTaskState>();
    if constexpr (std::is_void_v<R>)
    {
        Private::Enqueue(
            [State, Body = std::decay_t<F>(std::forward<F>(Work))]() mutable {
                Body();
                State->MarkCompleted();
            },
            Priority);
        return TTask<void>(State);
    }
    else
    {
        auto Result = std::make_shared<typename TTask<R>::FResult>();
        Private::Enqueue(
            [State, Result, Body = std::decay_t<F>(std::forward<F>(Work))]() mutable {
                Result->Value.emplace(Body());
                State->MarkCompleted();
            },
            Priority);
        return TTask<R>(State, Result);
    }
}
}
