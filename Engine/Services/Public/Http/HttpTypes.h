#pragma once

// The values an HTTP exchange hands around: the request status, the response (code, headers,
// body unless the body was streamed elsewhere) and the sink a streamed body goes into.

#include "CoreMinimal.h"

#include <memory>
#include <vector>

class IHttpRequest;
class IHttpResponse;
using FHttpRequestPtr = std::shared_ptr<IHttpRequest>;
using FHttpResponsePtr = std::shared_ptr<IHttpResponse>;

enum class EHttpRequestStatus : uint8
{
    NotStarted,
    Processing,
    Failed,
    Succeeded,
};

/** Why a request that ended not connected failed. */
enum class EHttpFailure : uint8
{
    None,
    /** No connection, a dropped one, a refused protocol or a body stream that stopped the transfer. */
    Connection,
    /** The whole-request or the activity time-out ran out. */
    TimedOut,
    /** The body held in memory would have grown past the request's limit. */
    ResponseTooLarge,
    Cancelled,
};

class IHttpResponse
{
public:
    virtual ~IHttpResponse() = default;
    virtual FString GetURL() const = 0;
    virtual int32 GetResponseCode() const = 0;
    /** The Content-Length header's value, or -1 when the server sent none. */
    virtual int64 GetContentLength() const = 0;
    /** The value of a header (name compared without case), empty when absent. */
    virtual FString GetHeader(const FString& Name) const = 0;
    /** The body as received, empty when it went to a body stream. */
    virtual const std::vector<uint8>& GetContent() const = 0;
    virtual FString GetContentAsString() const = 0;
};

/** Receives a response body piece by piece as it arrives, so that large bodies never sit in memory.
    Returning false aborts the transfer (the request then fails as not connected). */
class IHttpBodyStream
{
public:
    virtual ~IHttpBodyStream() = default;
    virtual bool Write(const uint8* Data, int64 Size) = 0;
};
