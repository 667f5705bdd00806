#pragma once

// FTSTicker: delegates called every frame, or every Delay seconds, until they return false or
// are removed. The application ticks the core ticker once per frame. Adding and removing is
// allowed from inside a ticker delegate: a removed delegate is not called again, an added one
// is first called on the next tick.

#include "Delegates/Delegate.h"

#include <memory>
#include <vector>

using FTickerDelegate = TDelegate<bool(float)>;

class FTSTicker
{
public:
    using FDelegateHandle = ::FDelegateHandle;

    /** The ticker the application ticks every frame. */
    static FTSTicker& GetCoreTicker();

    /** Delay 0 calls the delegate every tick; otherwise once each time Delay seconds have passed. */
    FDelegateHandle AddTicker(const FTickerDelegate& Delegate, float Delay = 0.0f);
    FDelegateHandle AddTicker(const char* DebugName, float Delay, std::function<bool(float)> Function);
    void RemoveTicker(FDelegateHandle Handle);
    static void RemoveTicker(FTSTicker& Ticker, FDelegateHandle Handle) { Ticker.RemoveTicker(Handle); }

    /** Calls the due delegates with the time since their previous call. */
    void Tick(float DeltaTime);
    int32 Num() const;

private:
    struct FElement
    {
        FTickerDelegate Delegate;
        FDelegateHandle Handle;
        double Delay = 0.0;
        double Elapsed = 0.0;
        bool bRemoved = false;
    };
    std::vector<std::shared_ptr<FElement>> Elements;
    int32 TickDepth = 0;
};
