#pragma once

// Launched tasks on oneTBB's workers. A task handle shares the task's state: it can be waited
// for and, for tasks with a result, read. Dropping every handle neither cancels nor waits for
// the task. Work that throws still completes its task: the exception is logged, and reading the
// result of such a task rethrows it, so no waiter is left hanging.

#include "CoreTypes.h"
#include "Templates/Function.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
/** Logs the exception that ended a task's work. */
void LogTaskFailure(const char* DebugName, const std::exception_ptr& Error);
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
    /** Waits for the task and returns its result; rethrows what the work threw. */
    const R& GetResult() const
    {
        Wait();
        if (Result->Error)
        {
            std::rethrow_exception(Result->Error);
        }
        return *Result->Value;
    }

private:
    struct FResult
    {
        std::optional<R> Value;
        std::exception_ptr Error;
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
    using R = std::invoke_result_t<std::decay_t<F>&>;
    auto State = std::make_shared<Private::FTaskState>();
    // Callers may pass a name that dies before the task runs: a failure report names a copy.
    std::string Name = DebugName ? DebugName : "";
    if constexpr (std::is_void_v<R>)
    {
        Private::Enqueue(
            [State, Name = std::move(Name), Body = std::decay_t<F>(std::forward<F>(Work))]() mutable {
                try
                {
                    Body();
                }
                catch (...)
                {
                    Private::LogTaskFailure(Name.c_str(), std::current_exception());
                }
                State->MarkCompleted();
            },
            Priority);
        return TTask<void>(State);
    }
    else
    {
        auto Result = std::make_shared<typename TTask<R>::FResult>();
        Private::Enqueue(
            [State, Result, Name = std::move(Name), Body = std::decay_t<F>(std::forward<F>(Work))]() mutable {
                try
                {
                    Result->Value.emplace(Body());
                }
                catch (...)
                {
                    Result->Error = std::current_exception();
                    Private::LogTaskFailure(Name.c_str(), Result->Error);
                }
                State->MarkCompleted();
            },
            Priority);
        return TTask<R>(State, Result);
    }
}
}
