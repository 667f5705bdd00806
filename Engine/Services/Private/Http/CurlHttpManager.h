#pragma once

// The libcurl multi handle behind FHttpModule: running requests, the per-frame pump and the
// deferred delivery of cancelled requests.

#include "Http/HttpTypes.h"

#include <curl/curl.h>

#include <memory>
#include <unordered_map>
#include <vector>

class FCurlHttpRequest;

class FCurlHttpManager
{
public:
    FCurlHttpManager();
    ~FCurlHttpManager();

    /** Adds a configured request to the transfers; false when curl refuses it. */
    bool Start(const std::shared_ptr<FCurlHttpRequest>& Request);
    /** Takes a request out of the transfers; its completion is delivered at the next tick. */
    void Cancel(FCurlHttpRequest& Request);
    void Tick();
    void WaitForActivity(int32 Milliseconds);
    int32 NumRunning() const { return int32(Running.size() + Cancelled.size()); }

private:
    CURLM* Multi = nullptr;
    std::unordered_map<CURL*, std::shared_ptr<FCurlHttpRequest>> Running;
    std::vector<std::shared_ptr<FCurlHttpRequest>> Cancelled;
};
