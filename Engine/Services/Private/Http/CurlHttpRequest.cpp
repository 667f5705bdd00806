// The libcurl request; see CurlHttpRequest.h. Callbacks from curl only record what arrived; the
// delegates run afterwards from the manager's tick, never from inside curl.

#include "CurlHttpRequest.h"

#include "CurlHttpManager.h"

#include <algorithm>
#include <cctype>

namespace
{
// Turns one request's settings into a curl easy handle, collects what the server sends and reports
// it through delegates. ProcessRequest configures a new handle and passes it to the manager; while
// curl runs, the static callbacks store body, headers and byte counts in the request. The
// manager's tick then calls DeliverProgress, and Finish once at the end, which sets the final
// status and failure reason. The callbacks and both delivery methods share the Response, the byte
// counters and the flags, which ConfigureHandle resets for each run.
FString Lower(FString Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return Text;
}

// Also strips the CR LF that ends a raw header line. The unsigned char casts matter because
// isspace is undefined for negative values.
FString Trimmed(std::string_view Text)
{
    while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front())))
        Text.remove_prefix(1);
    while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back())))
        Text.remove_suffix(1);
    return FString(Text);
}
} // namespace

FString FCurlHttpResponse::GetHeader(const FString& Name) const
{
    // Names are stored in lower case, so the lookup ignores case. A header that is absent and one
    // with an empty value both give an empty string.
    const auto Found = Headers.find(Lower(Name));
    return Found == Headers.end() ? FString() : Found->second;
}

FCurlHttpRequest::~FCurlHttpRequest()
{
    // The handle goes first, because curl keeps a pointer to the header list rather than a copy.
    if (Handle)
        curl_easy_cleanup(Handle);
    if (HeaderList)
        curl_slist_free_all(HeaderList);
}

// False means the request did not start and no completion will follow. A finished request may be
// run again, but not one still in progress. The object must be owned by a shared_ptr, since the
// manager takes a share of it.
bool FCurlHttpRequest::ProcessRequest()
{
    if (Status == EHttpRequestStatus::Processing || URL.IsEmpty())
        return false;
    if (!ConfigureHandle())
        return false;
    Status = EHttpRequestStatus::Processing;
    if (!Manager.Start(std::static_pointer_cast<FCurlHttpRequest>(shared_from_this())))
    {
        Status = EHttpRequestStatus::Failed;
        return false;
    }
    return true;
}

bool FCurlHttpRequest::ConfigureHandle()
{
    if (Handle)
        curl_easy_cleanup(Handle);
    // A new handle carries no options over from an earlier run, such as the verb or the no-body
    // flag.
    Handle = curl_easy_init();
    if (!Handle)
        return false;
    // A new object instead of a cleared one, so a response already handed to a delegate does not
    // change when the request is run again.
    Response = std::make_shared<FCurlHttpResponse>();
    Response->URL = URL;
    bHeadersSeen = false;
    bCancelled = false;
    bTooLarge = false;
    Failure = EHttpFailure::None;
    BytesSent = BytesReceived = DeliveredSent = DeliveredReceived = 0;

    curl_easy_setopt(Handle, CURLOPT_URL, URL.c_str());
    curl_easy_setopt(Handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Applies to redirects as well, so a server cannot lead the transfer to another scheme such as
    // file.
    curl_easy_setopt(Handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(Handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(Handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
    // Large receive buffers: fewer, bigger writes into the body stream for weight-sized files.
    curl_easy_setopt(Handle, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(Handle, CURLOPT_PRIVATE, this);
    curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, &FCurlHttpRequest::OnBody);
    curl_easy_setopt(Handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(Handle, CURLOPT_HEADERFUNCTION, &FCurlHttpRequest::OnHeaderLine);
    curl_easy_setopt(Handle, CURLOPT_HEADERDATA, this);
    // Curl leaves the progress callback off by default; without this OnTransferInfo would not run.
    curl_easy_setopt(Handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(Handle, CURLOPT_XFERINFOFUNCTION, &FCurlHttpRequest::OnTransferInfo);
    curl_easy_setopt(Handle, CURLOPT_XFERINFODATA, this);
    if (TimeoutSeconds > 0)
        curl_easy_setopt(Handle, CURLOPT_TIMEOUT_MS, long(TimeoutSeconds * 1000));
    if (ActivityTimeoutSeconds > 0)
    {
        // Aborts when the rate stays below one byte per second for the given time. That time is in
        // whole seconds and zero would switch the check off, hence the minimum: 0.4 becomes 1 and
        // 2.7 becomes 2. The connect timeout keeps milliseconds, so 0.4 is 400 there.
        curl_easy_setopt(Handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(Handle, CURLOPT_LOW_SPEED_TIME, long(std::max(1.0f, ActivityTimeoutSeconds)));
        curl_easy_setopt(Handle, CURLOPT_CONNECTTIMEOUT_MS, long(ActivityTimeoutSeconds * 1000));
    }

    const FString UpperVerb = [&] {
        FString V = Verb;
        std::transform(V.begin(), V.end(), V.begin(), [](unsigned char C) { return char(std::toupper(C)); });
        return V;
    }();
    // HEAD needs the no-body option; as a mere custom verb, curl would wait for a body that does
    // not come.
    if (UpperVerb == "GET")
        curl_easy_setopt(Handle, CURLOPT_HTTPGET, 1L);
    else if (UpperVerb == "HEAD")
        curl_easy_setopt(Handle, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(Handle, CURLOPT_CUSTOMREQUEST, UpperVerb.c_str());
    // POST and PUT set an explicit size even when the body is empty. The size also lets the body
    // contain zero bytes. Curl does not copy the data, so Body must stay unchanged until the
    // transfer ends.
    if (!Body.empty() || UpperVerb == "POST" || UpperVerb == "PUT")
    {
        curl_easy_setopt(Handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Body.size()));
        curl_easy_setopt(Handle, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(Body.data()));
    }

    // The old list can be freed here because the handle that pointed to it is already gone.
    if (HeaderList)
        curl_slist_free_all(HeaderList);
    HeaderList = nullptr;
    for (const auto& [Name, Value] : RequestHeaders)
        HeaderList = curl_slist_append(HeaderList, (Name + ": " + Value).c_str());
    if (HeaderList)
        curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, HeaderList);
    return true;
}

// Completion is not delivered from here but from the manager's next tick. Repeated calls and calls
// outside a running transfer do nothing.
void FCurlHttpRequest::CancelRequest()
{
    if (Status != EHttpRequestStatus::Processing || bCancelled)
        return;
    bCancelled = true;
    Manager.Cancel(*this);
}

// Curl treats a return value other than the number of bytes offered as a write error.
// MaxResponseBytes limits only the body kept in memory, not one sent to BodyStream.
size_t FCurlHttpRequest::OnBody(char* Data, size_t Size, size_t Count, void* User)
{
    auto* Request = static_cast<FCurlHttpRequest*>(User);
    const size_t Bytes = Size * Count;
    if (Request->BodyStream)
    {
        if (!Request->BodyStream->Write(reinterpret_cast<const uint8*>(Data), int64(Bytes)))
            return 0;  // aborts the transfer
    }
    else
    {
        std::vector<uint8>& Content = Request->Response->Content;
        // Compares with the space left, so no sum can overflow. With a limit of 1000 and 900
        // stored, a chunk of 100 is accepted and one of 101 is refused.
        if (int64(Bytes) > Request->MaxResponseBytes - int64(Content.size()))
        {
            Request->bTooLarge = true;
            return 0;  // aborts the transfer
        }
        Content.insert(Content.end(), Data, Data + Bytes);
    }
    return Bytes;
}

// Curl passes one header line per call without a terminating zero, so the length has to come from
// Bytes.
size_t FCurlHttpRequest::OnHeaderLine(char* Data, size_t Size, size_t Count, void* User)
{
    auto* Request = static_cast<FCurlHttpRequest*>(User);
    const size_t Bytes = Size * Count;
    const std::string_view Line(Data, Bytes);
    FCurlHttpResponse& Response = *Request->Response;
    if (Line.rfind("HTTP/", 0) == 0)
    {
        // A new status line (after a redirect or a 100 Continue) starts a new set of headers.
        Response.Headers.clear();
        Response.ContentLength = -1;
        const size_t Space = Line.find(' ');
        // In "HTTP/1.1 404 Not Found" the space is at index 8, and the three characters from index
        // 9 give 404.
        Response.ResponseCode = Space == std::string_view::npos ? 0 : std::atoi(FString(Line.substr(Space + 1, 3)).c_str());
        Request->bHeadersSeen = true;
        return Bytes;
    }
    const size_t Colon = Line.find(':');
    // The blank line that ends the headers has no colon and is skipped. Splitting at the first
    // colon keeps later ones in the value.
    if (Colon != std::string_view::npos)
    {
        const FString Name = Lower(Trimmed(Line.substr(0, Colon)));
        const FString Value = Trimmed(Line.substr(Colon + 1));
        // A repeated header keeps only its last value.
        Response.Headers[Name] = Value;
        if (Name == "content-length")
        {
            char* End = nullptr;
            const long long Length = std::strtoll(Value.c_str(), &End, 10);
            // Trailing characters make the length unknown: "12abc" gives -1.
            Response.ContentLength = (End && *End == '\0' && Length >= 0) ? int64(Length) : -1;
        }
    }
    return Bytes;
}

// Runs inside curl, so it only records the counts for DeliverProgress. A nonzero return makes curl
// abort the transfer.
int FCurlHttpRequest::OnTransferInfo(void* User, curl_off_t, curl_off_t DownNow, curl_off_t, curl_off_t UpNow)
{
    auto* Request = static_cast<FCurlHttpRequest*>(User);
    Request->BytesReceived = uint64(std::max<curl_off_t>(DownNow, 0));
    Request->BytesSent = uint64(std::max<curl_off_t>(UpNow, 0));
    return Request->bCancelled ? 1 : 0;
}

void FCurlHttpRequest::DeliverProgress()
{
    if (BytesReceived == DeliveredReceived && BytesSent == DeliveredSent)
        return;
    // Recorded before the delegate runs, so the same counts are not reported twice.
    DeliveredReceived = BytesReceived;
    DeliveredSent = BytesSent;
    ProgressDelegate.ExecuteIfBound(shared_from_this(), BytesSent, BytesReceived);
}

void FCurlHttpRequest::Finish(CURLcode Result)
{
    // Success means the transfer completed, not that the server agreed: a 404 still ends as
    // Succeeded, with the code in the response.
    const bool bConnected = !bCancelled && Result == CURLE_OK;
    if (Handle)
    {
        curl_off_t Length = -1;
        // Curl reports -1 for an unknown length, and then the value parsed from the headers stays.
        if (curl_easy_getinfo(Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Length) == CURLE_OK && Length >= 0)
            Response->ContentLength = int64(Length);
        char* EffectiveURL = nullptr;
        if (curl_easy_getinfo(Handle, CURLINFO_EFFECTIVE_URL, &EffectiveURL) == CURLE_OK && EffectiveURL)
            Response->URL = EffectiveURL;
    }
    Status = bConnected ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed;
    // The order matters: a cancelled or oversized transfer also ends with a curl error, so the
    // flags are checked before the general Connection case.
    if (bCancelled)
        Failure = EHttpFailure::Cancelled;
    else if (bTooLarge)
        Failure = EHttpFailure::ResponseTooLarge;
    else if (Result == CURLE_OPERATION_TIMEDOUT)
        Failure = EHttpFailure::TimedOut;
    else if (!bConnected)
        Failure = EHttpFailure::Connection;
    DeliverProgress();
    // Null when no status line arrived. A transfer that broke off after the headers still hands
    // over what was received, with bConnected false.
    const FHttpResponsePtr Delivered = bHeadersSeen ? FHttpResponsePtr(Response) : nullptr;
    CompleteDelegate.ExecuteIfBound(shared_from_this(), Delivered, bConnected);
}
