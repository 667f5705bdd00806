#include "ZorvaneTestBackends/ParallelBackends.h"

namespace ZV::Testing
{
namespace
{
class FinishedTaskState final : public IParallelTaskState
{
};

class SerialParallelForBackend final : public IParallelForBackend
{
public:
    void ParallelFor(std::int32_t count, const ParallelForBody& body, ParallelForOptions) override
    {
        for (std::int32_t i = 0; i < count; ++i)
            body(i);
    }

    // The work runs to completion before the handle is returned, so waiting has nothing to do.
    ParallelTaskHandle LaunchTask(std::string_view, std::function<void()>&& work) override
    {
        if (work)
            work();
        return std::make_shared<FinishedTaskState>();
    }

    void WaitForTask(const ParallelTaskHandle&) override {}
};
} // namespace

std::unique_ptr<IParallelForBackend> MakeSerialBackend() { return std::make_unique<SerialParallelForBackend>(); }

void UseSerialBackend() { RegisterParallelForBackend(MakeSerialBackend(), 0); }

} // namespace ZV::Testing
