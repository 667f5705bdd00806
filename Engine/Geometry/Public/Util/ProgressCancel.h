#pragma once

// FProgressCancel: how a long computation learns that its result is no longer wanted and reports
// how far it has come. The owner sets the cancel function; the computation polls Cancelled()
// between steps. Cancel() makes every later Cancelled() answer true, whatever the function says.

#include "CoreTypes.h"

#include <atomic>
#include <functional>

class FProgressCancel
{
public:
    /** Asked by Cancelled(); return true to stop the computation. */
    std::function<bool()> CancelF;

    /** True once Cancel() was called or CancelF answers true. Safe from any thread. */
    bool Cancelled() const
    {
        if (bWasCancelled.load(std::memory_order_relaxed))
        {
            return true;
        }
        if (CancelF && CancelF())
        {
            bWasCancelled.store(true, std::memory_order_relaxed);
            return true;
        }
        return false;
    }
    /** Asks the computation to stop at its next poll. */
    void Cancel() { bWasCancelled.store(true, std::memory_order_relaxed); }

    /** Fraction done in [0, 1]; values outside are clamped. */
    void SetProgress(float Fraction)
    {
        Progress.store(Fraction < 0.0f ? 0.0f : (Fraction > 1.0f ? 1.0f : Fraction), std::memory_order_relaxed);
    }
    float GetProgress() const { return Progress.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<bool> bWasCancelled{false};
    std::atomic<float> Progress{0.0f};
};
