#pragma once

// FBackgroundMeshOpJob: one operator running on a worker. The job owns everything the worker
// touches (the operator and its progress object), so an owner may walk away from a running job:
// dropping the last reference on either side frees it, and no one ever waits for the worker.

#include "ModelingOperators.h"

#include <atomic>
#include <chrono>
#include <memory>

struct FBackgroundMeshOpJob
{
    std::unique_ptr<FDynamicMeshOperator> Operator;
    FProgressCancel Progress;
    /** Set by the worker, with release order, once the operator has returned. */
    std::atomic<bool> bFinished{false};
    /** The invalidation this job computes; a newer invalidation makes it stale. */
    uint64 Generation = 0;
    std::chrono::steady_clock::time_point StartTime;

    bool IsFinished() const { return bFinished.load(std::memory_order_acquire); }

    /** Launches Job's operator on a worker thread. */
    static void Launch(const std::shared_ptr<FBackgroundMeshOpJob>& Job);
};
