#pragma once

// FHttpModule: makes HTTP requests and runs them. Transfers run without blocking inside Tick,
// which the core ticker calls once per frame on the game thread; progress and completion are
// delivered there, so callers never see another thread. Loops that only wait on the network (tests,
// a modal download) may call WaitForActivity between ticks to sleep until a socket has data.

#include "Http/IHttpRequest.h"

#include <memory>

class FCurlHttpManager;

class FHttpModule
{
public:
    static FHttpModule& Get();

    FHttpRequestPtr CreateRequest();
    /** Moves bytes of every running request and delivers finished ones. Game thread. */
    void Tick();
    /** Sleeps until a running transfer has socket activity, or at most Milliseconds. */
    void WaitForActivity(int32 Milliseconds);
    /** Number of requests started and not yet delivered. */
    int32 NumRunningRequests() const;

private:
    FHttpModule();
    ~FHttpModule();
    std::unique_ptr<FCurlHttpManager> Manager;
};
