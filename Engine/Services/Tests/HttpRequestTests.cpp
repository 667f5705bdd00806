// HTTP over libcurl against a local server: bodies in memory and streamed, status codes, progress,
// truncated bodies, memory limits, cancellation, time-outs, and refusal of anything but http and
// https.

#include "Http/HttpModule.h"
#include "LocalHttpServer.h"

#include <gtest/gtest.h>

namespace
{
// Filled in by the callbacks that Get binds; they hold a reference to it, so an instance has to
// stay in scope until its request has completed.
struct FOutcome
{
    bool bDone = false;
    bool bConnected = false;
    int32 Code = 0;
    FString Body;
    int32 ProgressCalls = 0;
};

// Builds the request but doesn't start it, so a test can still add a header, stream, limit or
// time-out before calling ProcessRequest. Completion copies the response into Outcome, and tests
// pump until bDone turns true.
FHttpRequestPtr Get(const std::string& URL, FOutcome& Outcome)
{
    FHttpRequestPtr Request = FHttpModule::Get().CreateRequest();
    Request->SetURL(URL);
    Request->OnRequestProgress64().BindLambda([&Outcome](FHttpRequestPtr, uint64, uint64) { ++Outcome.ProgressCalls; });
    Request->OnProcessRequestComplete().BindLambda([&Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
        Outcome.bDone = true;
        Outcome.bConnected = bConnected;
        // -1 marks a completion without any response, which differs from the 0 of an outcome that
        // was never filled in.
        Outcome.Code = Response ? Response->GetResponseCode() : -1;
        Outcome.Body = Response ? Response->GetContentAsString() : FString();
    });
    return Request;
}

// Appends a chunk before answering, so a chunk it refuses still counts in Received.
class CountingStream : public IHttpBodyStream
{
public:
    bool Write(const uint8* Data, int64 Size) override
    {
        Received.append(reinterpret_cast<const char*>(Data), size_t(Size));
        return !bRefuse;
    }
    std::string Received;
    bool bRefuse = false;
};

TEST(HttpRequest, BodiesArriveInMemoryOrStreamedWithTheirStatus)
{
    FLocalHttpServer Server;
    struct FCase
    {
        std::string Path;
        bool bConnected;
        int32 Code;
        size_t Size;
    };
    // The last case promises 8000 bytes and delivers 4000: the status and the partial body are
    // kept, but the request counts as failed.
    const FCase Cases[] = {
        {"/file/100000", true, 200, 100000},
        {"/missing", true, 404, 0},
        {"/nocontent", true, 204, 0},
        {"/chunked/10000", true, 200, 10000},
        {"/short/8000", false, 200, 4000},
    };
    for (const FCase& Case : Cases)
    {
        FOutcome Outcome;
        FHttpRequestPtr Request = Get(Server.URL(Case.Path), Outcome);
        ASSERT_TRUE(Request->ProcessRequest());
        ASSERT_TRUE(PumpHttpUntil([&] { return Outcome.bDone; })) << Case.Path;
        EXPECT_EQ(Outcome.bConnected, Case.bConnected) << Case.Path;
        EXPECT_EQ(Outcome.Code, Case.Code) << Case.Path;
        EXPECT_EQ(Outcome.Body.size(), Case.Size) << Case.Path;
        // Only complete 200 bodies are compared byte for byte; the others are judged by size
        // alone.
        if (Case.Code == 200 && Case.bConnected)
            EXPECT_EQ(Outcome.Body, FLocalHttpServer::Pattern(Case.Size)) << Case.Path;
    }

    // Streamed: nothing stays in the response, the stream sees every byte, progress was reported.
    FOutcome Outcome;
    auto Stream = std::make_shared<CountingStream>();
    FHttpRequestPtr Request = Get(Server.URL("/file/3000000"), Outcome);
    Request->SetResponseBodyReceiveStream(Stream);
    Request->ProcessRequest();
    ASSERT_TRUE(PumpHttpUntil([&] { return Outcome.bDone; }));
    EXPECT_TRUE(Outcome.Body.empty());
    EXPECT_EQ(Stream->Received, FLocalHttpServer::Pattern(3000000));
    EXPECT_GT(Outcome.ProgressCalls, 0);
    // The length is still known although the body went to the stream and the response holds none
    // of it.
    EXPECT_EQ(Request->GetResponse()->GetContentLength(), 3000000);
}

TEST(HttpRequest, RangesCancelsAndTimeOutsEndTheRequestOnce)
{
    FLocalHttpServer Server;
    FOutcome Ranged;
    FHttpRequestPtr Request = Get(Server.URL("/file/1000"), Ranged);
    // An open-ended range: from offset 600 to the end of 1000 bytes leaves 400, offsets 600 to
    // 999.
    Request->SetHeader("Range", "bytes=600-");
    Request->ProcessRequest();
    ASSERT_TRUE(PumpHttpUntil([&] { return Ranged.bDone; }));
    EXPECT_EQ(Ranged.Code, 206);
    EXPECT_EQ(Ranged.Body, FLocalHttpServer::Pattern(1000).substr(600));
    EXPECT_EQ(Request->GetResponse()->GetHeader("content-range"), "bytes 600-999/1000");

    int32 Completions = 0;
    FOutcome Cancelled;
    FHttpRequestPtr Stalled = Get(Server.URL("/stall"), Cancelled);
    // Counts calls, because a flag such as bDone can't tell one completion from two.
    Stalled->OnProcessRequestComplete().BindLambda([&](FHttpRequestPtr, FHttpResponsePtr, bool bConnected) {
        ++Completions;
        Cancelled.bDone = true;
        Cancelled.bConnected = bConnected;
    });
    Stalled->ProcessRequest();
    // The condition is never true, so this pumps for the full 0.2 seconds and the request is under
    // way when it is cancelled.
    PumpHttpUntil([] { return false; }, 0.2);
    Stalled->CancelRequest();
    // Cancelling twice must still lead to a single completion.
    Stalled->CancelRequest();
    EXPECT_FALSE(Cancelled.bDone) << "completion comes from the tick, not from inside CancelRequest";
    ASSERT_TRUE(PumpHttpUntil([&] { return Cancelled.bDone; }));
    // Pumps on after the first completion, so that a second one would have time to show up in the
    // count.
    PumpHttpUntil([] { return false; }, 0.1);
    EXPECT_EQ(Completions, 1);
    EXPECT_FALSE(Cancelled.bConnected);

    FOutcome TimedOut;
    FHttpRequestPtr Slow = Get(Server.URL("/stall"), TimedOut);
    Slow->SetTimeout(0.3f);
    Slow->ProcessRequest();
    // The wait is far longer than the 0.3 second time-out, so a slow machine doesn't fail the
    // test.
    ASSERT_TRUE(PumpHttpUntil([&] { return TimedOut.bDone; }, 5.0));
    EXPECT_FALSE(TimedOut.bConnected);
    EXPECT_EQ(Slow->GetFailure(), EHttpFailure::TimedOut);
    EXPECT_EQ(Stalled->GetFailure(), EHttpFailure::Cancelled);
    // Comes after both stalled requests have ended, so neither result depends on it.
    Server.Release();
}

TEST(HttpRequest, ABodyKeptInMemoryNeverGrowsPastItsLimit)
{
    FLocalHttpServer Server;
    struct FCase
    {
        std::string Path;
        int64 Limit;  // 0: the default
        bool bConnected;
    };
    // A body of exactly the limit passes, so the limit is inclusive. The chunked case has no
    // declared length to refuse up front, and the last one exceeds the default limit by 1 MiB.
    const FCase Cases[] = {
        {"/file/1000", 1000, true},
        {"/file/100000", 1000, false},
        {"/chunked/100000", 1000, false},
        {"/stream/" + std::to_string(IHttpRequest::DefaultMaxResponseBytes + (1 << 20)), 0, false},
    };
    for (const FCase& Case : Cases)
    {
        FOutcome Outcome;
        FHttpRequestPtr Request = Get(Server.URL(Case.Path), Outcome);
        // With a limit of 0 the setter isn't called, which leaves the default in force.
        if (Case.Limit > 0)
            Request->SetMaxResponseBytes(Case.Limit);
        ASSERT_TRUE(Request->ProcessRequest());
        ASSERT_TRUE(PumpHttpUntil([&] { return Outcome.bDone; }, 30)) << Case.Path;
        EXPECT_EQ(Outcome.bConnected, Case.bConnected) << Case.Path;
        // Holds for failed requests too: part of a body may remain, but no more than the limit.
        EXPECT_LE(int64(Outcome.Body.size()), Case.Limit > 0 ? Case.Limit : IHttpRequest::DefaultMaxResponseBytes) << Case.Path;
        EXPECT_EQ(Request->GetFailure(), Case.bConnected ? EHttpFailure::None : EHttpFailure::ResponseTooLarge) << Case.Path;
    }
}

TEST(HttpRequest, OnlyHttpAndHttpsAreSpokenAndAStreamMayAbort)
{
    FLocalHttpServer Server;
    for (const char* URL : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"})
    {
        FOutcome Outcome;
        FHttpRequestPtr Request = Get(URL, Outcome);
        // Refusal may show up in two ways: ProcessRequest returns false, or the request starts and
        // completes as failed. Only the second has a completion to wait for.
        if (Request->ProcessRequest())
            ASSERT_TRUE(PumpHttpUntil([&] { return Outcome.bDone; })) << URL;
        EXPECT_FALSE(Outcome.bConnected) << URL;
        EXPECT_TRUE(Outcome.Body.empty()) << URL;
    }

    FOutcome Aborted;
    auto Refusing = std::make_shared<CountingStream>();
    Refusing->bRefuse = true;
    FHttpRequestPtr Request = Get(Server.URL("/file/500000"), Aborted);
    Request->SetResponseBodyReceiveStream(Refusing);
    Request->ProcessRequest();
    ASSERT_TRUE(PumpHttpUntil([&] { return Aborted.bDone; }));
    EXPECT_FALSE(Aborted.bConnected);
    // The stream refuses its first chunk, so the transfer has to stop well before all 500000 bytes
    // have been handed over.
    EXPECT_LT(Refusing->Received.size(), 500000u);
}
} // namespace
