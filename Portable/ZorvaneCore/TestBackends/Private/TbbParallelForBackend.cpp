#include "ZorvaneTestBackends/ParallelBackends.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

namespace ZV::Testing
{
namespace
{
class TbbTaskState final : public IParallelTaskState
{
public:
    // A task group must be waited on before it goes away.
    ~TbbTaskState() override { Group->wait(); }
    // Held by pointer: the group's own destructor may throw, which a state destructor must not.
    std::unique_ptr<tbb::task_group> Group = std::make_unique<tbb::task_group>();
};

class TbbParallelForBackend final : public IParallelForBackend
{
public:
    void ParallelFor(std::int32_t count, const ParallelForBody& body, ParallelForOptions options) override
    {
        if (count <= 0)
            return;
        if (options.IsSingleThreaded() || count == 1)
        {
            for (std::int32_t i = 0; i < count; ++i)
                body(i);
            return;
        }
        const auto runRange = [&body](const tbb::blocked_range<std::int32_t>& range) {
            for (std::int32_t i = range.begin(); i != range.end(); ++i)
                body(i);
        };
        // Uneven items are split down to single items so idle threads can take them.
        if (options.IsUnbalanced())
            tbb::parallel_for(tbb::blocked_range<std::int32_t>(0, count, 1), runRange, tbb::simple_partitioner());
        else
            tbb::parallel_for(tbb::blocked_range<std::int32_t>(0, count), runRange);
    }

    ParallelTaskHandle LaunchTask(std::string_view, std::function<void()>&& work) override
    {
        auto state = std::make_shared<TbbTaskState>();
        state->Group->run(std::move(work));
        return state;
    }

    void WaitForTask(const ParallelTaskHandle& handle) override
    {
        if (auto* state = dynamic_cast<TbbTaskState*>(handle.get()))
            state->Group->wait();
    }
};
} // namespace

std::unique_ptr<IParallelForBackend> MakeTbbBackend() { return std::make_unique<TbbParallelForBackend>(); }

void UseTbbBackend() { RegisterParallelForBackend(MakeTbbBackend(), 0); }

} // namespace ZV::Testing
