#pragma once

// The portable library's parallel backend on the engine's task system. It holds no state, so every
// call is independent and no lock is needed.

#include "ZorvaneCore/ParallelFor.h"

class FZVTaskParallelForBackend : public ZV::IParallelForBackend
{
public:
    /** Runs the engine's ParallelFor ("ParallelFor Task", minimum batch 1) over [0, Count): byte 0 of
        Options forces the calling thread in index order, byte 1 marks unbalanced items. The backend id
        in Options is not looked at. Returns when every item is done; a count of 0 or less runs nothing. */
    void ParallelFor(int32_t Count, const ZV::ParallelForBody& Body, ZV::ParallelForOptions Options) override;

    /** Launches Work on an engine worker at normal priority under the debug name Name (none when Name is
        empty). The handle keeps the engine task's state alive; dropping it neither cancels nor waits. */
    ZV::ParallelTaskHandle LaunchTask(std::string_view Name, std::function<void()>&& Work) override;

    /** Waits without time-out for the task of Handle; an empty or finished handle returns at once. */
    void WaitForTask(const ZV::ParallelTaskHandle& Handle) override;
};
