/*
 * Runs a job's operator on a background task whose lambda shares ownership of the job. bFinished
 * is set even if cancellation came before the operator started.
 */
#include "BackgroundMeshOpJob.h"

#include "Tasks/Task.h"

void FBackgroundMeshOpJob::Launch(const std::shared_ptr<FBackgroundMeshOpJob>& Job)
{
    Job->StartTime = std::chrono::steady_clock::now();
    UE::Tasks::Launch(
        "BackgroundMeshOp",
        [Job]() {
            if (!Job->Progress.Cancelled())
            {
                Job->Operator->CalculateResult(&Job->Progress);
            }
            Job->bFinished.store(true, std::memory_order_release);
        },
        UE::Tasks::ETaskPriority::BackgroundNormal);
}
