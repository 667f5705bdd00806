#pragma once

// One HTTP exchange. Configure it, bind its delegates, then ProcessRequest; the HTTP module runs
// the transfer and calls the delegates on the game thread, from its per-frame tick: progress while
// bytes move, completion once (success, failure or cancellation). Requests are shared objects;
// the module keeps a running request alive until its completion has been delivered. A body kept
// in memory never grows past the request's limit: past it, the transfer stops and fails.

#include "Delegates/Delegate.h"
#include "Http/HttpTypes.h"

class IHttpRequest : public std::enable_shared_from_this<IHttpRequest>
{
public:
    using FProgress = TDelegate<void(FHttpRequestPtr Request, uint64 BytesSent, uint64 BytesReceived)>;
    using FComplete = TDelegate<void(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully)>;

    virtual ~IHttpRequest() = default;

    virtual void SetURL(const FString& URL) = 0;
    virtual FString GetURL() const = 0;
    virtual void SetVerb(const FString& Verb) = 0;
    virtual void SetHeader(const FString& Name, const FString& Value) = 0;
    virtual void SetContent(std::vector<uint8> Content) = 0;
    virtual void SetContentAsString(const FString& Content) = 0;
    /** Whole-request limit in seconds; 0 for none. */
    virtual void SetTimeout(float Seconds) = 0;
    /** Fails the request when no byte moves for this many seconds; 0 for none. */
    virtual void SetActivityTimeout(float Seconds) = 0;
    /** The most body bytes kept in memory (DefaultMaxResponseBytes unless set); a longer body
        fails the request as ResponseTooLarge. Does not apply to a body stream. */
    virtual void SetMaxResponseBytes(int64 Bytes) = 0;
    static constexpr int64 DefaultMaxResponseBytes = int64(64) << 20;
    /** Sends the response body to Stream instead of keeping it. */
    virtual void SetResponseBodyReceiveStream(std::shared_ptr<IHttpBodyStream> Stream) = 0;

    virtual FProgress& OnRequestProgress64() = 0;
    virtual FComplete& OnProcessRequestComplete() = 0;

    /** Starts the transfer; false (and no delegate call) when the request cannot start. */
    virtual bool ProcessRequest() = 0;
    /** Stops a running transfer; its completion then reports not connected. */
    virtual void CancelRequest() = 0;
    virtual EHttpRequestStatus GetStatus() const = 0;
    /** Why the request failed; None while it runs or when it succeeded. */
    virtual EHttpFailure GetFailure() const = 0;
    /** The response once its headers have arrived, else null. */
    virtual FHttpResponsePtr GetResponse() const = 0;
};
