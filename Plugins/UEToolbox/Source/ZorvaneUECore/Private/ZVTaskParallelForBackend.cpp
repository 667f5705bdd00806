#include "ZVTaskParallelForBackend.h"

#include "Async/ParallelFor.h"
#include "Containers/String.h"
#include "Tasks/Task.h"

namespace
{
// A launched engine task as the library's handle sees it.
class FZVEngineTaskState final : public ZV::IParallelTaskState
{
public:
    explicit FZVEngineTaskState(UE::Tasks::FTask InTask) : Task(std::move(InTask)) {}

    void Wait() const { Task.Wait(); }

private:
    UE::Tasks::FTask Task;
    // The engine's handle carries a second field that is always -1; kept for the same layout.
    [[maybe_unused]] int32 Reserved = -1;
};

EParallelForFlags ToEngineFlags(ZV::ParallelForOptions Options)
{
    EParallelForFlags Flags = EParallelForFlags::None;
    if (Options.IsSingleThreaded())
    {
        Flags = Flags | EParallelForFlags::ForceSingleThread;
    }
    if (Options.IsUnbalanced())
    {
        Flags = Flags | EParallelForFlags::Unbalanced;
    }
    return Flags;
}
}

void FZVTaskParallelForBackend::ParallelFor(int32_t Count, const ZV::ParallelForBody& Body, ZV::ParallelForOptions Options)
{
    if (Count <= 0)
    {
        return;
    }
    ::ParallelFor("ParallelFor Task", Count, 1, [&Body](int32 Index) { Body(Index); }, ToEngineFlags(Options));
}

ZV::ParallelTaskHandle FZVTaskParallelForBackend::LaunchTask(std::string_view Name, std::function<void()>&& Work)
{
    const FString DebugName(Name);
    UE::Tasks::FTask Task = UE::Tasks::Launch(DebugName.IsEmpty() ? nullptr : *DebugName, std::move(Work),
                                              UE::Tasks::ETaskPriority::Normal);
    return std::make_shared<FZVEngineTaskState>(std::move(Task));
}

void FZVTaskParallelForBackend::WaitForTask(const ZV::ParallelTaskHandle& Handle)
{
    // The extra reference keeps the task's state alive while this thread waits on it.
    const ZV::ParallelTaskHandle Keep = Handle;
    if (const auto* State = dynamic_cast<const FZVEngineTaskState*>(Keep.get()))
    {
        State->Wait();
    }
}
