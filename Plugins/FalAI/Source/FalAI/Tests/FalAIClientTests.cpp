// The hosted image-generation client against a fake queue service on a local server: the whole
// road from request to decoded image, the stages reported, the request bodies, refusals, failures
// the service reports, stalled and oversized exchanges, numbers out of range, and where the key
// and the image requests may go.

#include "FalAIRequestState.h"
#include "FalAISubsystem.h"

#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "Engine/Engine.h"
#include "Http/HttpModule.h"
#include "ImageWrapper/IImageWrapperModule.h"
#include "LocalHttpServer.h"
#include "Logging/Log.h"
#include "Misc/Base64.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace
{
FImage MakeImage(int32 W, int32 H)
{
    FImage Image;
    Image.Init(W, H, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (size_t i = 0; i < Image.RawData.size(); ++i)
        Image.RawData[i] = uint8(i * 7);
    return Image;
}

std::string PngBytes(const FImage& Image)
{
    IImageWrapperModule& Wrappers = FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
    auto Png = Wrappers.CreateImageWrapper(EImageFormat::PNG);
    Png->SetRaw(Image.RawData.data(), int64(Image.RawData.size()), Image.SizeX, Image.SizeY, ERGBFormat::BGRA, 8);
    const std::vector<uint8> Bytes = Png->GetCompressed(100);
    return std::string(Bytes.begin(), Bytes.end());
}

class FCapturedLog : public FOutputDevice
{
public:
    FCapturedLog() { FLogging::AddOutputDevice(this); }
    ~FCapturedLog() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type, const FName&) override { Text += Message; }
    std::string Text;
};

/** A queue service that accepts one job, reports it queued, running, then done, with a result
    that the test chooses. */
class FFakeQueueService
{
public:
    FFakeQueueService()
    {
        httplib::Server& S = Server;
        S.Post(R"(/fal-ai/(.*))", [this](const httplib::Request& Req, httplib::Response& Res) {
            while (bStallSubmit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::lock_guard<std::mutex> Lock(Mutex);
            SubmitBody = Req.body;
            SubmitAuth = Req.get_header_value("Authorization");
            Res.status = SubmitStatus;
            Res.set_content(SubmitReply.empty() ? R"({"request_id":"r1","status_url":")" + Base() + R"(/requests/r1/status","response_url":")" +
                                                      Base() + R"(/requests/r1"})"
                                                : SubmitReply,
                            "application/json");
        });
        S.Get("/requests/r1/status", [this](const httplib::Request&, httplib::Response& Res) {
            std::lock_guard<std::mutex> Lock(Mutex);
            const size_t Step = std::min(StatusCalls++, Statuses.size() - 1);
            Res.status = StatusCodes.empty() ? 200 : StatusCodes[std::min(Step, StatusCodes.size() - 1)];
            Res.set_content(Statuses[Step], "application/json");
        });
        S.Get("/requests/r1", [this](const httplib::Request&, httplib::Response& Res) {
            std::lock_guard<std::mutex> Lock(Mutex);
            Res.set_content(ResultReply, "application/json");
        });
        S.Get("/image.png", [this](const httplib::Request& Req, httplib::Response& Res) {
            std::lock_guard<std::mutex> Lock(Mutex);
            ImageAuth = Req.get_header_value("Authorization");
            bImageFetched = true;
            Res.set_content(ImagePng, "image/png");
        });
        // One request per connection, each given a second to arrive (see LocalHttpServer.h).
        S.set_keep_alive_max_count(1);
        S.set_keep_alive_timeout(1);
        Port = S.bind_to_any_port("127.0.0.1");
        Thread = std::thread([this] { Server.listen_after_bind(); });
        while (!Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FFakeQueueService()
    {
        bStallSubmit = false;
        Server.stop();
        Thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port); }

    std::mutex Mutex;
    std::string SubmitBody, SubmitAuth, ImageAuth, SubmitReply, ResultReply, ImagePng;
    std::vector<std::string> Statuses = {R"({"status":"IN_QUEUE","queue_position":2})", R"({"status":"in_progress"})",
                                         R"({"status":"COMPLETED"})"};
    std::vector<int> StatusCodes;
    int SubmitStatus = 200;
    size_t StatusCalls = 0;
    bool bImageFetched = false;
    /** Holds the submit's answer back until cleared. */
    std::atomic<bool> bStallSubmit{false};

private:
    httplib::Server Server;
    int Port = 0;
    std::thread Thread;
};

class FalAIClient : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine = NewObject<UEngine>();
        Engine->AddToRoot();
        GEngine = Engine;
        Engine->InitializeSubsystems();
        Client = UFalAISubsystem::Get();
        ASSERT_NE(Client, nullptr);
        Client->QueueEndpoint = Service.Base();
        Client->bAllowLoopbackEndpoints = true;
        Client->SetAPIKey("secret-key-123");
        Client->OnRequestUpdate.AddLambda([this](const FFalAIRequestUpdate& U) { Updates.push_back(U); });
        Service.ImagePng = PngBytes(Result);
    }
    void TearDown() override
    {
        Engine->DeinitializeSubsystems();
        GEngine = nullptr;
        Engine->RemoveFromRoot();
        Engine->MarkAsGarbage();
    }

    /** Runs frames (HTTP, tickers, game-thread tasks) until the completion came, at most 15 s. */
    bool RunUntilDone()
    {
        auto Last = std::chrono::steady_clock::now();
        const auto Deadline = Last + std::chrono::seconds(15);
        while (!Done && std::chrono::steady_clock::now() < Deadline)
        {
            FHttpModule::Get().WaitForActivity(5);
            const auto Now = std::chrono::steady_clock::now();
            FTSTicker::GetCoreTicker().Tick(std::chrono::duration<float>(Now - Last).count());
            Last = Now;
            FGameThreadTasks::ProcessPending();
        }
        return Done.has_value();
    }
    FFalAICompletion Completion()
    {
        return [this](bool bSuccess, const FImage& Image) {
            Done = bSuccess;
            Received = Image;
        };
    }
    std::vector<EFalAIRequestStatus> Stages() const
    {
        std::vector<EFalAIRequestStatus> Out;
        for (const auto& U : Updates)
            if (Out.empty() || Out.back() != U.Status)
                Out.push_back(U.Status);
        return Out;
    }

    FFakeQueueService Service;
    UEngine* Engine = nullptr;
    UFalAISubsystem* Client = nullptr;
    std::vector<FFalAIRequestUpdate> Updates;
    std::optional<bool> Done;
    FImage Received;
    FImage Result = MakeImage(8, 6);
};

TEST_F(FalAIClient, AnEditRunsFromSubmitToTheInlineImage)
{
    // A JPEG media type with PNG bytes: the format comes from the bytes.
    Service.ResultReply = R"({"images":[{"url":"data:image/jpeg;base64,)" + FBase64::Encode(
                              reinterpret_cast<const uint8*>(Service.ImagePng.data()), Service.ImagePng.size()) + R"("}]})";
    FCapturedLog Log;
    FFalAIRequest Request;
    Request.Width = 1920;
    Request.Height = 1080;
    const int32 Id = Client->RequestImgEdit("make it blue", MakeImage(4, 4), Request, Completion());
    EXPECT_EQ(Id, 1);
    ASSERT_TRUE(RunUntilDone());
    ASSERT_TRUE(*Done);
    EXPECT_EQ(Received.SizeX, 8);
    EXPECT_EQ(Received.RawData, Result.RawData);
    const std::vector<EFalAIRequestStatus> Expected = {EFalAIRequestStatus::Submitting, EFalAIRequestStatus::InQueue,
                                                       EFalAIRequestStatus::InProgress, EFalAIRequestStatus::FetchingResult,
                                                       EFalAIRequestStatus::Completed};
    EXPECT_EQ(Stages(), Expected);

    const nlohmann::json Body = nlohmann::json::parse(Service.SubmitBody);
    EXPECT_EQ(Body["prompt"], "make it blue");
    EXPECT_EQ(Body["aspect_ratio"], "16:9");
    EXPECT_EQ(Body["image_urls"].size(), 1u);
    EXPECT_EQ(Body["image_urls"][0].get<std::string>().rfind("data:image/png;base64,", 0), 0u);
    EXPECT_FALSE(Body.contains("num_images"));
    EXPECT_FALSE(Body.contains("seed"));
    EXPECT_EQ(Service.SubmitAuth, "Key secret-key-123");
    EXPECT_EQ(Log.Text.find("secret-key-123"), std::string::npos) << "the key is never logged";
}

TEST_F(FalAIClient, ADownloadedResultIsFetchedWithoutTheKey)
{
    Service.ResultReply = R"({"images":[{"url":")" + Service.Base() + R"(/image.png"}]})";
    FFalAIInpaintRequest Request;
    Request.Model = EFalAIModel::FluxProFill;
    Request.NegativePrompt = "no cats";
    Request.Seed = 42;
    Request.BatchCount = 4;
    Client->RequestInpaint("fill", MakeImage(4, 4), MakeImage(4, 4), Request, Completion());
    ASSERT_TRUE(RunUntilDone());
    ASSERT_TRUE(*Done);
    EXPECT_TRUE(Service.bImageFetched);
    EXPECT_TRUE(Service.ImageAuth.empty());
    const nlohmann::json Body = nlohmann::json::parse(Service.SubmitBody);
    EXPECT_FALSE(Body.contains("negative_prompt")) << "this model takes none";
    EXPECT_EQ(Body["seed"], 42);
    EXPECT_EQ(Body["num_images"], 4);
}

TEST_F(FalAIClient, TheServiceCannotSteerTheKeyOrTheImageFetchElsewhere)
{
    struct FCase
    {
        std::string SubmitReply, ResultReply, Message;
    };
    const FCase Cases[] = {
        {R"({"request_id":"r1","status_url":"http://203.0.113.9/status","response_url":")" + Service.Base() + R"(/requests/r1"})", "",
         "submit response names status or result addresses outside the service"},
        {R"({"request_id":"r1","response_url":"x"})", "", "submit response missing status_url / response_url"},
        {"", R"({"images":[{"url":"http://203.0.113.9/a.png"}]})", "refusing to fetch the result image from http://203.0.113.9/a.png"},
        {"", R"({"images":[{"url":"file:///etc/passwd"}]})", "refusing to fetch the result image from file:///etc/passwd"},
        {"", R"({"images":[]})", "result JSON has no images[]"},
        {"", R"({"images":[{"url":"data:image/png;base64,@@@@"}]})", "data URI base64 decode failed"},
    };
    for (const FCase& Case : Cases)
    {
        Service.SubmitReply = Case.SubmitReply;
        Service.ResultReply = Case.ResultReply;
        Service.StatusCalls = 0;
        Updates.clear();
        Done.reset();
        Client->RequestImgEdit("p", MakeImage(2, 2), FFalAIRequest(), Completion());
        ASSERT_TRUE(RunUntilDone()) << Case.Message;
        EXPECT_FALSE(*Done) << Case.Message;
        EXPECT_EQ(Updates.back().Status, EFalAIRequestStatus::Failed);
        EXPECT_EQ(Updates.back().Message, Case.Message);
    }
}

TEST_F(FalAIClient, ServiceFailuresAndRefusedRequests)
{
    struct FCase
    {
        std::vector<std::string> Statuses;
        std::vector<int> Codes;
        std::string Message;
    };
    const FCase Cases[] = {
        {{R"({"status":"FAILED"})"}, {}, "FAILED"},
        {{R"({"status":"ERROR","error":"out of credits"})"}, {}, "out of credits"},
        {{"{}"}, {404}, "status HTTP 404"},
    };
    for (const FCase& Case : Cases)
    {
        Service.Statuses = Case.Statuses;
        Service.StatusCodes = Case.Codes;
        Service.StatusCalls = 0;
        Updates.clear();
        Done.reset();
        Client->RequestImgEdit("p", MakeImage(2, 2), FFalAIRequest(), Completion());
        ASSERT_TRUE(RunUntilDone()) << Case.Message;
        EXPECT_EQ(Updates.back().Message, Case.Message);
    }

    // A 503 is transient: polling goes on and the job completes.
    Service.Statuses = {"{}", R"({"status":"COMPLETED"})"};
    Service.StatusCodes = {503, 200};
    Service.StatusCalls = 0;
    Service.ResultReply = R"({"images":[{"url":")" + Service.Base() + R"(/image.png"}]})";
    Done.reset();
    Client->RequestImgEdit("p", MakeImage(2, 2), FFalAIRequest(), Completion());
    ASSERT_TRUE(RunUntilDone());
    EXPECT_TRUE(*Done);

    // Refused at once, reported after the call returns.
    FFalAIRequest Unsupported;
    Unsupported.Model = EFalAIModel::BriaGenFill;
    Done.reset();
    EXPECT_EQ(Client->RequestImgEdit("p", MakeImage(2, 2), Unsupported, Completion()), 0);
    EXPECT_FALSE(Done.has_value());
    FGameThreadTasks::ProcessPending();
    EXPECT_EQ(Done, std::optional<bool>(false));
    Client->SetAPIKey("");
    Done.reset();
    EXPECT_EQ(Client->RequestImgEdit("p", MakeImage(2, 2), FFalAIRequest(), Completion()), 0);
    FGameThreadTasks::ProcessPending();
    EXPECT_EQ(Done, std::optional<bool>(false));
}

TEST_F(FalAIClient, ASubmitReplyThatNamesNoJobIsQuotedBrieflyAndReadably)
{
    // Up to the reply limit of a page, with bytes no text holds.
    std::string Page = "<html>\r\n\t<body>Bad   Gateway\x01\x7f\xff\xc3(</body>";
    Page.resize((1 << 20) - 64, 'x');
    struct FCase
    {
        int Status;
        std::string Body;
        std::string Message;
    };
    const FCase Cases[] = {
        {200, Page, "submit response was not valid JSON: <html> <body>Bad Gateway ??(</body>xxx"},
        {502, Page, "submit HTTP 502 (connected=1) body=<html> <body>Bad Gateway ??(</body>xxx"},
        {200, "Dienst \xc3\xbc" "berlastet,\n bitte sp\xc3\xa4ter \xe2\x80\xa6", "submit response was not valid JSON: Dienst \xc3\xbc" "berlastet, bitte sp\xc3\xa4ter \xe2\x80\xa6"},
        {503, "", "submit HTTP 503 (connected=1) body="},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Message);
        Service.SubmitStatus = Case.Status;
        Service.SubmitReply = Case.Body.empty() ? " " : Case.Body;
        Updates.clear();
        Done.reset();
        Client->RequestImgEdit("p", MakeImage(2, 2), FFalAIRequest(), Completion());
        ASSERT_TRUE(RunUntilDone());
        EXPECT_FALSE(*Done);
        const FString& Message = Updates.back().Message;
        EXPECT_EQ(Updates.back().Status, EFalAIRequestStatus::Failed);
        EXPECT_EQ(Message.substr(0, Case.Message.size()), Case.Message);
        EXPECT_LT(Message.size(), 300u) << "a line, not the page";
        if (Case.Body.size() > 1000)
            EXPECT_NE(Message.find("... (" + std::to_string(Case.Body.size()) + " bytes)"), FString::npos) << Message;
        else
            EXPECT_EQ(Message, Case.Message);
    }
}

TEST_F(FalAIClient, StalledAndOversizedExchangesFailTheJob)
{
    Client->StallTimeoutSeconds = 1.0f;
    Service.bStallSubmit = true;
    Client->RequestImgEdit("p", MakeImage(2, 2), FFalAIRequest(), Completion());
    ASSERT_TRUE(RunUntilDone()) << "a submit that never answers ends";
    EXPECT_FALSE(*Done);
    EXPECT_EQ(Updates.back().Status, EFalAIRequestStatus::Failed);
    EXPECT_EQ(Updates.back().Message.rfind("submit timed out after", 0), 0u) << Updates.back().Message;
    Service.bStallSubmit = false;

    // A status reply is a few bytes of JSON: one of megabytes is not kept.
    Service.Statuses = {R"({"status":"COMPLETED","padding":")" + std::string(2 << 20, 'x') + R"("})"};
    Service.StatusCalls = 0;
    Updates.clear();
    Done.reset();
    Client->RequestImgEdit("p", MakeImage(2, 2), FFalAIRequest(), Completion());
    ASSERT_TRUE(RunUntilDone());
    EXPECT_FALSE(*Done);
    EXPECT_EQ(Updates.back().Message, "status reply too large");
}

TEST(FalAIRequests, QueuePositionsAreReadOnlyWithinRange)
{
    const std::pair<const char*, int32> Cases[] = {
        {R"({"queue_position":2})", 2},
        {R"({"queue_position":2.0})", 2},
        {R"({"queue_position":2147483647})", 2147483647},
        {R"({"queue_position":2147483648})", -1},
        {R"({"queue_position":1e300})", -1},
        {R"({"queue_position":-3})", -1},
        {R"({"queue_position":2.5})", -1},
        {R"({"queue_position":"2"})", -1},
        {R"({"status":"IN_QUEUE"})", -1},
        {"[]", -1},
    };
    for (const auto& [Reply, Expected] : Cases)
        EXPECT_EQ(FalAIQueue::ParseQueuePosition(Reply), Expected) << Reply;
}

TEST(FalAIRequests, AspectRatiosAndBodies)
{
    const std::vector<FString> Ratios = UFalAISubsystem::GetModelInfo(EFalAIModel::NanoBanana2Edit).AspectRatios;
    EXPECT_EQ(UFalAISubsystem::ChooseAspectRatio(1920, 1080, Ratios, "1:1"), "16:9");
    EXPECT_EQ(UFalAISubsystem::ChooseAspectRatio(4000, 1000, Ratios, "1:1"), "4:1");
    EXPECT_EQ(UFalAISubsystem::ChooseAspectRatio(0, 1000, Ratios, "1:1"), "1:1");
    EXPECT_EQ(UFalAISubsystem::ChooseAspectRatio(100, 100, {"bad", "3:0", "2:1"}, "1:1"), "2:1");

    FFalAIRequestState State;
    State.Model = EFalAIModel::QwenImageEditInpaint;
    State.Prompt = "p";
    State.Strength = 0.8f;
    State.NumInferenceSteps = 0;
    State.NegativePrompt = "n";
    const nlohmann::json Qwen = nlohmann::json::parse(FalAIQueue::BuildInpaintBody(State, "a", "b"));
    EXPECT_DOUBLE_EQ(Qwen["strength"].get<double>(), double(0.8f));
    EXPECT_EQ(Qwen["negative_prompt"], "n");
    EXPECT_FALSE(Qwen.contains("num_inference_steps"));
    EXPECT_FALSE(Qwen.contains("guidance_scale"));
}
} // namespace
