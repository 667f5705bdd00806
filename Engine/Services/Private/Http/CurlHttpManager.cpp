// The libcurl multi pump; see CurlHttpManager.h.

#include "CurlHttpManager.h"

#include "CurlHttpRequest.h"

// Drives all transfers on one curl multi handle from Tick. Start places a request in Running,
// which shares ownership until the transfer ends or Cancel moves it to Cancelled. Tick finishes
// cancelled requests first, then lets curl work, and runs delegates only after curl has returned.
CURLcode EnsureCurlGlobalInit();

FCurlHttpManager::FCurlHttpManager()
{
    EnsureCurlGlobalInit();
    Multi = curl_multi_init();
}

FCurlHttpManager::~FCurlHttpManager()
{
    // Easy handles must leave the multi handle before clearing Running can destroy the requests
    // that own them.
    for (auto& [Handle, Request] : Running)
        curl_multi_remove_handle(Multi, Handle);
    Running.clear();
    curl_multi_cleanup(Multi);
}

bool FCurlHttpManager::Start(const std::shared_ptr<FCurlHttpRequest>& Request)
{
    if (!Multi || curl_multi_add_handle(Multi, Request->GetHandle()) != CURLM_OK)
        return false;
    Running[Request->GetHandle()] = Request;
    return true;
}

void FCurlHttpManager::Cancel(FCurlHttpRequest& Request)
{
    const auto Found = Running.find(Request.GetHandle());
    if (Found == Running.end())
        return;
    curl_multi_remove_handle(Multi, Found->first);
    Cancelled.push_back(Found->second);
    Running.erase(Found);
}

void FCurlHttpManager::Tick()
{
    // Delegates may start or cancel requests, so each delivery works on taken-out lists.
    std::vector<std::shared_ptr<FCurlHttpRequest>> Finished;
    // A cancel made by a delegate during this loop lands in the emptied list and waits for the
    // next tick.
    Finished.swap(Cancelled);
    for (const auto& Request : Finished)
        Request->Finish(CURLE_ABORTED_BY_CALLBACK);

    if (Running.empty())
        return;
    int StillRunning = 0;
    curl_multi_perform(Multi, &StillRunning);

    std::vector<std::pair<std::shared_ptr<FCurlHttpRequest>, CURLcode>> Done;
    int Queued = 0;
    while (CURLMsg* Message = curl_multi_info_read(Multi, &Queued))
    {
        if (Message->msg != CURLMSG_DONE)
            continue;
        const auto Found = Running.find(Message->easy_handle);
        if (Found == Running.end())
            continue;
        // Request and result are copied out first, because removing the handle invalidates
        // Message.
        Done.emplace_back(Found->second, Message->data.result);
        curl_multi_remove_handle(Multi, Found->first);
        Running.erase(Found);
    }

    std::vector<std::shared_ptr<FCurlHttpRequest>> Active;
    Active.reserve(Running.size());
    for (const auto& [Handle, Request] : Running)
        Active.push_back(Request);
    // Finished requests are no longer in Running; Finish delivers their last progress.
    for (const auto& Request : Active)
        Request->DeliverProgress();
    for (const auto& [Request, Result] : Done)
        Request->Finish(Result);
}

void FCurlHttpManager::WaitForActivity(int32 Milliseconds)
{
    // Cancelled requests are ready for delivery, so waiting would only delay them.
    if (Running.empty() || !Cancelled.empty())
        return;
    int Events = 0;
    curl_multi_poll(Multi, nullptr, 0, Milliseconds, &Events);
}
