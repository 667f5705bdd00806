#pragma once

// An HTTP request over one libcurl easy handle. Only http and https are spoken, also across
// redirects, so a server cannot steer a request to a local file or another protocol. The body
// goes to the response or to the caller's stream as it arrives, the former never past the
// request's limit; headers are parsed as they come, so the response (code, length) exists before
// the body is complete.

#include "Http/IHttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <map>

class FCurlHttpManager;

class FCurlHttpResponse final : public IHttpResponse
{
public:
    FString GetURL() const override { return URL; }
    int32 GetResponseCode() const override { return ResponseCode; }
    int64 GetContentLength() const override { return ContentLength; }
    FString GetHeader(const FString& Name) const override;
    const std::vector<uint8>& GetContent() const override { return Content; }
    FString GetContentAsString() const override { return FString(reinterpret_cast<const char*>(Content.data()), Content.size()); }

    FString URL;
    int32 ResponseCode = 0;
    int64 ContentLength = -1;
    std::map<FString, FString> Headers;  // names in lower case
    std::vector<uint8> Content;
};

class FCurlHttpRequest final : public IHttpRequest
{
public:
    explicit FCurlHttpRequest(FCurlHttpManager& InManager) : Manager(InManager) {}
    ~FCurlHttpRequest() override;

    void SetURL(const FString& InURL) override { URL = InURL; }
    FString GetURL() const override { return URL; }
    void SetVerb(const FString& InVerb) override { Verb = InVerb; }
    void SetHeader(const FString& Name, const FString& Value) override { RequestHeaders[Name] = Value; }
    void SetContent(std::vector<uint8> InContent) override { Body = std::move(InContent); }
    void SetContentAsString(const FString& Content) override { Body.assign(Content.begin(), Content.end()); }
    void SetTimeout(float Seconds) override { TimeoutSeconds = Seconds; }
    void SetActivityTimeout(float Seconds) override { ActivityTimeoutSeconds = Seconds; }
    void SetMaxResponseBytes(int64 Bytes) override { MaxResponseBytes = std::max<int64>(Bytes, 0); }
    void SetResponseBodyReceiveStream(std::shared_ptr<IHttpBodyStream> Stream) override { BodyStream = std::move(Stream); }
    FProgress& OnRequestProgress64() override { return ProgressDelegate; }
    FComplete& OnProcessRequestComplete() override { return CompleteDelegate; }
    bool ProcessRequest() override;
    void CancelRequest() override;
    EHttpRequestStatus GetStatus() const override { return Status; }
    EHttpFailure GetFailure() const override { return Failure; }
    FHttpResponsePtr GetResponse() const override { return bHeadersSeen ? Response : nullptr; }

    // The manager's side.
    CURL* GetHandle() const { return Handle; }
    bool IsCancelled() const { return bCancelled; }
    /** Calls the progress delegate when bytes moved since the last call. */
    void DeliverProgress();
    /** Ends the request: status, final response fields, the completion delegate. */
    void Finish(CURLcode Result);

private:
    static size_t OnBody(char* Data, size_t Size, size_t Count, void* User);
    static size_t OnHeaderLine(char* Data, size_t Size, size_t Count, void* User);
    static int OnTransferInfo(void* User, curl_off_t DownTotal, curl_off_t DownNow, curl_off_t UpTotal, curl_off_t UpNow);
    bool ConfigureHandle();

    FCurlHttpManager& Manager;
    FString URL, Verb = "GET";
    std::map<FString, FString> RequestHeaders;
    std::vector<uint8> Body;
    float TimeoutSeconds = 0.0f, ActivityTimeoutSeconds = 0.0f;
    int64 MaxResponseBytes = DefaultMaxResponseBytes;
    std::shared_ptr<IHttpBodyStream> BodyStream;
    FProgress ProgressDelegate;
    FComplete CompleteDelegate;

    CURL* Handle = nullptr;
    curl_slist* HeaderList = nullptr;
    std::shared_ptr<FCurlHttpResponse> Response = std::make_shared<FCurlHttpResponse>();
    EHttpRequestStatus Status = EHttpRequestStatus::NotStarted;
    EHttpFailure Failure = EHttpFailure::None;
    bool bTooLarge = false;
    bool bHeadersSeen = false;
    bool bCancelled = false;
    uint64 BytesSent = 0, BytesReceived = 0, DeliveredSent = 0, DeliveredReceived = 0;
};
