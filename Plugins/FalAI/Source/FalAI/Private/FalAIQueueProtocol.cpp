// The wire side of hosted requests: submit, poll once a second, read the result description and
// take the image inline or download it. Every request to the service carries the key and goes only
// to the configured endpoint's host over https; addresses the service names elsewhere end the
// request instead of receiving the key. Every HTTP request is bounded in time (the job's time-out,
// and a stall limit) and its reply in size; a failure of either reaches the user. Numbers in
// replies are read only within their range. Handlers hold the request weakly and do nothing once
// it has finished; a cancelled request ends as Cancelled at its next handler.

#include "FalAIAnswers.h"
#include "FalAIRequestState.h"
#include "FalAISubsystem.h"

#include "Async/Async.h"
#include "HAL/PlatformProcess.h"
#include "Http/HttpModule.h"

#include <nlohmann/json.hpp>

#include <algorithm>

// Drives one hosted image job from submission to its finished image as a chain of callbacks on a
// shared request state. SubmitRequest posts a body; its handler stores the returned addresses and
// starts a ticker that polls until the job completes; then the result description is fetched and
// its image decoded. Each handler first goes through Resume, and failures go through Fail to the
// owner's FinishRequest. The builders near the end only produce the JSON bodies and touch no
// request state.
DECLARE_LOG_CATEGORY_EXTERN(LogFalAI, Log, All);

namespace
{
using FStatePtr = std::shared_ptr<FFalAIRequestState>;
using FWeakState = std::weak_ptr<FFalAIRequestState>;
using json = nlohmann::ordered_json;

void Fail(FFalAIRequestState& State, const FString& Message, EFalAIRequestStatus Status = EFalAIRequestStatus::Failed)
{
    // Does nothing when the subsystem is gone, since there is nobody left to tell. Callers return
    // right after Fail and do not go on with the state.
    if (UFalAISubsystem* Owner = State.Owner.Get())
        Owner->FinishRequest(State.RequestId, false, FImage(), Status, Message);
}

bool IsSuccessful(const FHttpResponsePtr& Response, bool bConnected)
{
    // Response is tested before it is used, so after a true result callers may read it without
    // another null check.
    return bConnected && Response && Response->GetResponseCode() >= 200 && Response->GetResponseCode() <= 206;
}

/** Why an exchange of a job failed, for the user: a time-out or a reply too large, else Otherwise. */
FString FailureText(const FFalAIRequestState& State, const FHttpRequestPtr& Request, const char* Stage, const FString& Otherwise)
{
    // A missing request counts as no known failure and gives Otherwise. The time-out text reports
    // seconds since the job started, not the length of this one exchange.
    switch (Request ? Request->GetFailure() : EHttpFailure::None)
    {
    case EHttpFailure::TimedOut:
        return FString::Printf("%s timed out after %.0fs", Stage, FPlatformTime::Seconds() - State.StartTime);
    case EHttpFailure::ResponseTooLarge:
        return FString::Printf("%s reply too large", Stage);
    default:
        return Otherwise;
    }
}

/** Bounds the exchange: by the job's time-out at the latest, by the stall limit, and its reply by Limit. */
void BoundRequest(IHttpRequest& Request, const FFalAIRequestState& State, float StallSeconds, int64 Limit)
{
    // What remains of the job's total time, with a floor of one second: an exchange started with
    // 0.2 s left, or after the limit, still gets 1 s instead of zero or a negative time-out.
    const double Left = UFalAISubsystem::TimeoutSeconds - (FPlatformTime::Seconds() - State.StartTime);
    Request.SetTimeout(float(std::max(1.0, Left)));
    Request.SetActivityTimeout(StallSeconds);
    Request.SetMaxResponseBytes(Limit);
}

/** The live state of a handler, or null when it is gone, finished, or (after ending it as
    cancelled) was cancelled. */
FStatePtr Resume(const FWeakState& Weak)
{
    // The strong pointer keeps the state alive until the handler returns, even if its other
    // holders let go meanwhile.
    FStatePtr State = Weak.lock();
    // Tested before bCancelled, so a request that has already ended is not ended a second time as
    // cancelled.
    if (!State || State->bFinished)
        return nullptr;
    if (State->bCancelled)
    {
        Fail(*State, "cancelled by caller", EFalAIRequestStatus::Cancelled);
        return nullptr;
    }
    return State;
}

// Owner is used here without a check, so callers must make sure it is still there. URL must
// already have passed IsServiceAddress, because the key is attached to whatever address is given;
// OnSubmitResponse tests both addresses that get here.
FHttpRequestPtr NewServiceRequest(FFalAIRequestState& State, const FString& URL, const char* Verb, int64 Limit)
{
    FHttpRequestPtr Request = FHttpModule::Get().CreateRequest();
    Request->SetURL(URL);
    Request->SetVerb(Verb);
    BoundRequest(*Request, State, State.Owner->StallTimeoutSeconds, Limit);
    Request->SetHeader("Authorization", "Key " + State.Owner->GetAPIKey());
    Request->SetHeader("Accept", "application/json");
    // The state refers to the newest exchange only; each new request replaces the one before.
    State.HttpRequest = Request;
    return Request;
}

// Declared ahead because OnStatusResponse moves on to FetchResult, which is defined further down.
void FetchResult(const FStatePtr& State);
void PollStatus(const FStatePtr& State);

void OnStatusResponse(const FWeakState& Weak, const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnected)
{
    FStatePtr State = Resume(Weak);
    if (!State)
        return;
    if (IsSuccessful(Response, bConnected))
    {
        const FalAIAnswers::FStatusAnswer Reply = FalAIAnswers::ReadStatusReply(Response->GetContentAsString());
        switch (Reply.Stage)
        {
        case FalAIAnswers::EJobStage::Unreadable:
            return;  // asked again at the next tick
        case FalAIAnswers::EJobStage::Completed:
            // The ticker goes before the result is fetched, so it starts no more polls. With it
            // goes the elapsed-time check in PollStatus; from here on the limits set by
            // BoundRequest bound the job.
            if (State->bPolling)
                FTSTicker::GetCoreTicker().RemoveTicker(State->PollTicker);
            State->bPolling = false;
            return FetchResult(State);
        case FalAIAnswers::EJobStage::Failed:
            return Fail(*State, Reply.Error);
        case FalAIAnswers::EJobStage::InQueue:
        case FalAIAnswers::EJobStage::InProgress:
            // Queued and running jobs only produce a progress update; the ticker stays in place
            // and asks again.
            if (UFalAISubsystem* Owner = State->Owner.Get())
                Owner->BroadcastUpdate(*State,
                                       Reply.Stage == FalAIAnswers::EJobStage::InProgress ? EFalAIRequestStatus::InProgress
                                                                                         : EFalAIRequestStatus::InQueue,
                                       FString(), Reply.QueuePosition);
            return;
        }
        return;
    }
    // A client error (4xx) ends the job, as does a reply over the size limit, which asking again
    // would not cure. A 503 or a lost connection, where Code may be -1, leaves the request
    // running.
    const int32 Code = Response ? Response->GetResponseCode() : -1;
    if (Code >= 400 && Code <= 499)
        Fail(*State, FString::Printf("status HTTP %d", Code));
    else if (Request && Request->GetFailure() == EHttpFailure::ResponseTooLarge)
        Fail(*State, FailureText(*State, Request, "status", FString()));
    // Anything else is transient: the next tick asks again until the time-out.
}

void PollStatus(const FStatePtr& State)
{
    // While polling, this is where the job's overall time-out takes effect, also when earlier
    // polls went unanswered or failed in passing.
    const double Elapsed = FPlatformTime::Seconds() - State->StartTime;
    if (Elapsed > UFalAISubsystem::TimeoutSeconds)
        return Fail(*State, FString::Printf("request timed out after %.0fs", Elapsed));
    if (!State->Owner.Get())
        return;
    FHttpRequestPtr Request = NewServiceRequest(*State, State->StatusURL, "GET", UFalAISubsystem::MaxReplyBytes);
    // State holds the request and the request holds this lambda, so a strong pointer here would
    // close a cycle and keep all three alive.
    FWeakState Weak = State;
    Request->OnProcessRequestComplete().BindLambda([Weak](FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected) {
        OnStatusResponse(Weak, Sent, Response, bConnected);
    });
    Request->ProcessRequest();
}

void StartPolling(const FStatePtr& State)
{
    FWeakState Weak = State;
    // The ticker also holds the state weakly, and returning false takes it off the ticker.
    // bCancelled is not looked at here: the poll still goes out, and Resume ends the request when
    // the answer arrives.
    State->PollTicker = FTSTicker::GetCoreTicker().AddTicker("FalAIPoll", float(UFalAISubsystem::PollIntervalSeconds), [Weak](float) {
        FStatePtr Live = Weak.lock();
        if (!Live || Live->bFinished)
            return false;
        PollStatus(Live);
        return true;
    });
    // Set before the first poll, so that a Completed answer finds the ticker marked as running and
    // removes it.
    State->bPolling = true;
    // The first question is asked at once, without waiting for an interval to pass.
    PollStatus(State);
}

void OnImageResponse(const FWeakState& Weak, const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnected)
{
    FStatePtr State = Resume(Weak);
    if (!State)
        return;
    if (!IsSuccessful(Response, bConnected))
        return Fail(*State, FailureText(*State, Request, "image fetch",
                                        FString::Printf("image fetch HTTP %d", Response ? Response->GetResponseCode() : -1)));
    // The bytes are copied out of the response, so the worker thread depends on neither the
    // response nor the request.
    std::vector<uint8> Bytes = Response->GetContent();
    // Decoding may take long, so it runs off the game thread. The worker only carries the weak
    // pointer along and does not open it; the state and the owner are used again only in the inner
    // task on the game thread.
    AsyncTask(ENamedThreads::AnyThread, [Weak, Bytes = std::move(Bytes)]() {
        // Shared ownership lets the image pass from one task to the next without copying its
        // pixels.
        auto Image = std::make_shared<FImage>();
        const bool bDecoded = FalAIImages::DecodeImage(Bytes, *Image);
        AsyncTask(ENamedThreads::GameThread, [Weak, Image, bDecoded]() {
            FStatePtr Live = Weak.lock();
            UFalAISubsystem* Owner = Live ? Live->Owner.Get() : nullptr;
            // Checked anew, because the request may have finished or the subsystem gone away while
            // the image was being decoded.
            if (!Live || Live->bFinished || !Owner)
                return;
            if (bDecoded)
                Owner->FinishRequest(Live->RequestId, true, *Image, EFalAIRequestStatus::Completed, FString());
            else
                Owner->FinishRequest(Live->RequestId, false, FImage(), EFalAIRequestStatus::Failed, "result image decode failed");
        });
    });
}

// Unlike a downloaded image, this one is decoded directly within the handler of the result
// response, so the request is finished before that handler returns.
void TakeInlineImage(FFalAIRequestState& State, const FString& Address)
{
    std::vector<uint8> Bytes;
    FString Error;
    if (!FalAIAnswers::ReadDataAddress(Address, Bytes, Error))
        return Fail(State, Error);
    FImage Image;
    if (!FalAIImages::DecodeImage(Bytes, Image))
        return Fail(State, "data URI image bytes decode failed");
    State.Owner->FinishRequest(State.RequestId, true, Image, EFalAIRequestStatus::Completed, FString());
}

void FetchImage(const FStatePtr& State, const FString& URL)
{
    // The address comes from the service's reply, so it is checked before any connection is made.
    if (!State->Owner->IsFetchableImageAddress(URL))
        return Fail(*State, FString::Printf("refusing to fetch the result image from %s", URL.c_str()));
    // Built by hand instead of through NewServiceRequest, because an image may lie on another host
    // and the key must not go there. Time and size limits still apply, the size with its own
    // MaxImageBytes.
    FHttpRequestPtr Request = FHttpModule::Get().CreateRequest();
    Request->SetURL(URL);
    Request->SetVerb("GET");
    BoundRequest(*Request, *State, State->Owner->StallTimeoutSeconds, UFalAISubsystem::MaxImageBytes);
    State->HttpRequest = Request;
    FWeakState Weak = State;
    Request->OnProcessRequestComplete().BindLambda([Weak](FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected) {
        OnImageResponse(Weak, Sent, Response, bConnected);
    });
    Request->ProcessRequest();
}

void OnResultResponse(const FWeakState& Weak, const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnected)
{
    FStatePtr State = Resume(Weak);
    if (!State)
        return;
    if (!IsSuccessful(Response, bConnected))
        return Fail(*State, FailureText(*State, Request, "result",
                                        FString::Printf("result HTTP %d", Response ? Response->GetResponseCode() : -1)));
    const FalAIAnswers::FResultAnswer Reply = FalAIAnswers::ReadResultReply(Response->GetContentAsString());
    // Covers missing images and an empty address too, so ImageURL is not empty from here on.
    if (!Reply.Error.IsEmpty())
        return Fail(*State, Reply.Error);
    // Announced for both kinds of image, before the inline one is decoded or the other is
    // requested.
    State->Owner->BroadcastUpdate(*State, EFalAIRequestStatus::FetchingResult, FString(), -1);
    if (Reply.bInline)
        TakeInlineImage(*State, Reply.ImageURL);
    else
        FetchImage(State, Reply.ImageURL);
}

void FetchResult(const FStatePtr& State)
{
    // NewServiceRequest uses the owner without checking, so this has to come first.
    if (!State->Owner.Get())
        return;
    // This reply has a size limit of its own, since the description may hold a whole image as a
    // data address.
    FHttpRequestPtr Request = NewServiceRequest(*State, State->ResponseURL, "GET", UFalAISubsystem::MaxResultBytes);
    FWeakState Weak = State;
    Request->OnProcessRequestComplete().BindLambda([Weak](FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected) {
        OnResultResponse(Weak, Sent, Response, bConnected);
    });
    Request->ProcessRequest();
}

void OnSubmitResponse(const FWeakState& Weak, const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnected)
{
    FStatePtr State = Resume(Weak);
    if (!State)
        return;
    // The failure text includes a cleaned start of the body, as the service may explain there why
    // it refused the job. Without a response the code reads -1 and the body stays empty.
    if (!IsSuccessful(Response, bConnected))
        return Fail(*State, FailureText(*State, Request, "submit",
                                        FString::Printf("submit HTTP %d (connected=%d) body=%s",
                                                        Response ? Response->GetResponseCode() : -1, bConnected ? 1 : 0,
                                                        Response ? FalAIAnswers::ReplyExcerpt(Response->GetContentAsString()).c_str() : "")));
    const FalAIAnswers::FSubmitAnswer Reply = FalAIAnswers::ReadSubmitReply(Response->GetContentAsString());
    // Stored before the error check, so the state also knows the service's ID and cancel address
    // when the reply lacks one of the required addresses.
    State->ServiceRequestId = Reply.RequestId;
    State->StatusURL = Reply.StatusURL;
    State->ResponseURL = Reply.ResponseURL;
    State->CancelURL = Reply.CancelURL;
    if (!Reply.Error.IsEmpty())
        return Fail(*State, Reply.Error);
    UFalAISubsystem* Owner = State->Owner.Get();
    // The key goes with every status and result request: only to the service itself.
    if (!Owner->IsServiceAddress(State->StatusURL) || !Owner->IsServiceAddress(State->ResponseURL))
        return Fail(*State, "submit response names status or result addresses outside the service");
    UE_LOG(LogFalAI, Log, "request %d queued (fal id=%s)", State->RequestId, State->ServiceRequestId.c_str());
    // Listeners hear of the queued job before the first poll is sent; the position is not known
    // yet, hence -1.
    Owner->BroadcastUpdate(*State, EFalAIRequestStatus::InQueue, FString(), -1);
    StartPolling(State);
}

/** A float member as the wire writes it: the 64-bit value with 17 significant digits. */
json Number(double Value)
{
    // Seventeen significant digits bring back the same double when read again. The text is parsed
    // so that whole values become JSON integers: 42.0 is written as 42, and 0.8 held as a float as
    // 0.80000001192092896.
    return json::parse(FString::Printf("%.17g", Value));
}
} // namespace

namespace FalAIQueue
{
FString BuildEditBody(const FString& Prompt, const std::vector<FString>& ImageUrls, const FString& AspectRatio, int32 BatchCount,
                      int64 Seed)
{
    // The ordered JSON type keeps members in the order they are added here, so equal arguments
    // give equal text. Prompt must be valid UTF-8, since dump throws on other bytes.
    json Body;
    Body["prompt"] = Prompt;
    if (!ImageUrls.empty())
        Body["image_urls"] = ImageUrls;
    if (!AspectRatio.IsEmpty())
        Body["aspect_ratio"] = AspectRatio;
    // A count of 1 or less is left out, which leaves the number of images to the service.
    if (BatchCount > 1)
        Body["num_images"] = BatchCount;
    // A negative seed means none was chosen; 0 is a real seed and is sent.
    if (Seed >= 0)
        Body["seed"] = Number(double(Seed));
    return Body.dump(2);
}

FString BuildInpaintBody(const FFalAIRequestState& State, const FString& ImageUrl, const FString& MaskUrl)
{
    // Some settings are sent only for certain models: the negative prompt for this one and
    // BriaGenFill, and strength, guidance and step count for this one alone. For other models such
    // values in the state are silently left out.
    const bool bQwen = State.Model == EFalAIModel::QwenImageEditInpaint;
    json Body;
    Body["prompt"] = State.Prompt;
    Body["image_url"] = ImageUrl;
    Body["mask_url"] = MaskUrl;
    if (State.BatchCount > 1)
        Body["num_images"] = State.BatchCount;
    if (State.Seed >= 0)
        Body["seed"] = Number(double(State.Seed));
    if ((bQwen || State.Model == EFalAIModel::BriaGenFill) && !State.NegativePrompt.IsEmpty())
        Body["negative_prompt"] = State.NegativePrompt;
    // Zero is a valid strength and is sent, as it is for guidance below; only negative values mean
    // unset. The step count differs: there 0 also means unset.
    if (bQwen && State.Strength >= 0)
        Body["strength"] = Number(double(State.Strength));
    if (bQwen && State.GuidanceScale >= 0)
        Body["guidance_scale"] = Number(double(State.GuidanceScale));
    if (bQwen && State.NumInferenceSteps > 0)
        Body["num_inference_steps"] = State.NumInferenceSteps;
    return Body.dump(2);
}

void SubmitRequest(const std::shared_ptr<FFalAIRequestState>& State, const FString& Body)
{
    UFalAISubsystem* Owner = State->Owner.Get();
    // The state may have ended or lost its owner by the time the body is ready, for example while
    // images were being encoded.
    if (State->bFinished || !Owner)
        return;
    FString Endpoint = Owner->QueueEndpoint;
    // Trailing slashes are dropped because one is added below; an endpoint ending in "//" would
    // otherwise give three in a row.
    while (!Endpoint.IsEmpty() && Endpoint.back() == '/')
        Endpoint.pop_back();
    const FString URL = Endpoint + "/" + UFalAISubsystem::GetModelPath(State->Model);
    // Tested before a request is built, so the key is not attached to an address that fails the
    // check.
    if (!Owner->IsServiceAddress(URL))
        return Fail(*State, FString::Printf("the queue endpoint %s is not an https address", Endpoint.c_str()));
    FHttpRequestPtr Request = FHttpModule::Get().CreateRequest();
    Request->SetURL(URL);
    Request->SetVerb("POST");
    Request->SetHeader("Content-Type", "application/json");
    Request->SetHeader("Authorization", "Key " + Owner->GetAPIKey());
    Request->SetHeader("Accept", "application/json");
    Request->SetContentAsString(Body);
    BoundRequest(*Request, *State, Owner->StallTimeoutSeconds, UFalAISubsystem::MaxReplyBytes);
    State->HttpRequest = Request;
    FWeakState Weak = State;
    Request->OnProcessRequestComplete().BindLambda([Weak](FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected) {
        OnSubmitResponse(Weak, Sent, Response, bConnected);
    });
    // Sent last, once the headers, body, limits and handler are all in place.
    Request->ProcessRequest();
}

int32 ParseQueuePosition(const FString& StatusReply)
{
    // Gives -1 for text that is not a JSON object and for a position that is missing or not a
    // whole number: 3 and 3.0 give 3, the string "3" gives -1.
    return FalAIAnswers::ReadStatusReply(StatusReply).QueuePosition;
}
} // namespace FalAIQueue
