// Local text generation on the real llama.cpp build with a tiny model the tests write: the whole
// road from module start to the completion (weights check, model load, chat template, tokenizer,
// prompt decode, sampling, end of generation), request order, the token limit, shut-down in the
// middle of a generation and of a weights download, and the failures a user can run into.

#include "LlamaCppTestFixture.h"
#include "LocalHttpServer.h"
#include "TinyLlamaModel.h"

#include <fstream>
#include <functional>

namespace
{
/** The assistant opening ends with a newline; from there the chain spells three words and ends. */
FTinyLlamaModel EndingModel()
{
    // Each pair names a token and the one that follows it. The template's last character is a
    // newline, whose byte token is <0x0A>, so generation starts at Alpha.
    return {{{"<0x0A>", "Alpha"}, {"Alpha", "Beta"}, {"Beta", "Gamma"}, {"Gamma", "</s>"}}, FTinyLlamaModel::ChatMarkerTemplate()};
}

/** Never reaches an end token. */
FTinyLlamaModel EndlessModel()
{
    // Beta leads back to Alpha, so the chain has to be ended from outside, by a limit or a stop.
    return {{{"<0x0A>", "Alpha"}, {"Alpha", "Beta"}, {"Beta", "Alpha"}}, FTinyLlamaModel::ChatMarkerTemplate()};
}

// Temperature 0 takes the best-scored token at each step, which makes the text follow the model's
// chain without chance.
FLlamaCppRequest Greedy()
{
    FLlamaCppRequest Options;
    Options.Temperature = 0.0f;
    return Options;
}
} // namespace

// Queues all cases before the game thread gets to run, then checks the texts, the order of the
// answers and that each came once.
TEST_F(LlamaCppTest, GeneratesThroughTheChatTemplateUntilTheEndToken)
{
    SKIP_WITHOUT_REAL_LIBRARY();
    EXPECT_EQ(Log.Count("LogLlamaCpp", "ggml backends=1)"), 1) << "the CPU back end, and only it, is registered";
    ASSERT_TRUE(EndingModel().Write(ModelPath()));

    struct FCase
    {
        const char* Name;
        FLlamaCppRequest Options;
        FString Expected;
    };
    // The random seed does not change the text: a successor scores about 8 and each other token 0,
    // so the others have about 0.0003 of its probability, far below the min-p limit of 0.05.
    FLlamaCppRequest Sampled; // the defaults: top-k, min-p, top-p, temperature, random seed
    FLlamaCppRequest Limited = Greedy();
    Limited.MaxTokens = 2;
    FLlamaCppRequest WithSystem = Greedy();
    WithSystem.SystemPrompt = "Answer in one word.";
    // Without top-k, min-p still has to remove the other tokens, even at temperature 1.
    FLlamaCppRequest Seeded;
    Seeded.Seed = 42;
    Seeded.Temperature = 1.0f;
    Seeded.TopK = 0;
    // A size of 0 stands for the default of 4096, so the request must work like the greedy one.
    FLlamaCppRequest SmallContext = Greedy();
    SmallContext.ContextSize = 0;
    const std::vector<FCase> Cases = {
        {"greedy", Greedy(), "AlphaBetaGamma"},
        {"sampled", Sampled, "AlphaBetaGamma"},
        {"token limit", Limited, "AlphaBeta"},
        {"system prompt", WithSystem, "AlphaBetaGamma"},
        {"seeded, no top-k", Seeded, "AlphaBetaGamma"},
        {"default context size", SmallContext, "AlphaBetaGamma"},
    };

    // Adds 1 for a Completed report and 0 for the others. The model file is already in place, so
    // the report comes from checking it.
    int32 DownloadReports = 0;
    Service->OnWeightsDownloadProgress.AddLambda([&](const FMLWeightsDownloadResult& Report) {
        DownloadReports += Report.Status == EMLWeightsDownloadStatus::Completed;
    });
    EXPECT_FALSE(Service->HasWorker()) << "the worker starts on first use";
    // Results is a deque because the completions hold references to its elements, and those stay
    // valid when it grows at the end.
    for (size_t I = 0; I < Cases.size(); ++I)
        NewResult();
    // The completions share this counter and each takes its next number, so Order equals the
    // request's index only if they run in request order.
    int32 Sequence = 0;
    for (size_t I = 0; I < Cases.size(); ++I)
    {
        FLlamaCppCompletion Completion = Record(Results[I], &Sequence);
        Service->RequestGenerateText("Name three letters.", Cases[I].Options, std::move(Completion));
        EXPECT_FALSE(Completion) << "the completion is moved in";
    }
    EXPECT_TRUE(Service->HasWorker());
    // Completions run as game-thread tasks, which only Pump processes here. The counts therefore
    // hold however fast the worker is.
    EXPECT_EQ(Service->GetPendingJobCount(), int32(Cases.size())) << "nothing finishes before the game thread runs";
    EXPECT_EQ(Results[0].Calls, 0) << "a request never answers from inside the call";

    // Waiting for the last request is enough, since the answers come in request order.
    ASSERT_TRUE(Pump([&] { return Results.back().Calls > 0; }));
    for (size_t I = 0; I < Cases.size(); ++I)
    {
        SCOPED_TRACE(Cases[I].Name);
        EXPECT_EQ(Results[I].Calls, 1);
        EXPECT_TRUE(Results[I].bSuccess);
        EXPECT_EQ(Results[I].Text, Cases[I].Expected);
        EXPECT_TRUE(Results[I].bOnGameThread);
        EXPECT_EQ(Results[I].Order, int32(I)) << "completions arrive in request order";
    }
    EXPECT_EQ(Service->GetPendingJobCount(), 0);
    EXPECT_GE(DownloadReports, 1) << "the weights check is re-broadcast";
    // AlphaBetaGamma has 5 + 4 + 5 = 14 characters. Five of the six cases produce it; the one
    // limited to two tokens gives AlphaBeta with 9.
    EXPECT_EQ(Log.Count("LogLlamaCppSubsystem", "Generated response (14 chars, model=0)"), 5);
}

// The prompt brings its own newline at the end, because no template adds the one that starts the
// chain.
TEST_F(LlamaCppTest, ModelWithoutChatTemplateGetsTheRawPrompt)
{
    SKIP_WITHOUT_REAL_LIBRARY();
    FTinyLlamaModel Model = EndingModel();
    // With an empty template, Write leaves the template's key out of the file altogether.
    Model.ChatTemplate.clear();
    ASSERT_TRUE(Model.Write(ModelPath()));

    FGenerationResult& Result = NewResult();
    Service->RequestGenerateText("hello\n", Greedy(), Record(Result));
    ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
    EXPECT_TRUE(Result.bSuccess);
    EXPECT_EQ(Result.Text, "AlphaBetaGamma");
    EXPECT_EQ(Log.Count("LogLlamaCppSubsystem", "Model has no chat template; falling back to raw user prompt"), 1);
}

// Stops the service with one request generating and another still queued; both must be answered
// with a failure, once and without the partial text.
TEST_F(LlamaCppTest, ShutDownStopsAGenerationAndAnswersEveryRequestOnce)
{
    SKIP_WITHOUT_REAL_LIBRARY();
    ASSERT_TRUE(EndlessModel().Write(ModelPath()));
    FLlamaCppRequest Long = Greedy();
    // About a billion tokens, so the token limit does not end the generation before the stop does.
    Long.MaxTokens = 1 << 30;
    Long.ContextSize = 32768;

    // The service can go first, or the module with the library the generation is calling into.
    const std::vector<std::pair<const char*, std::function<void()>>> Owners = {
        {"service shut-down", [this] { Service->Deinitialize(); }},
        {"module unload", [] { FModuleManager::Get().UnloadModule("LlamaCpp"); }},
    };
    // The second round sends its requests to a service that has already been shut down once, so it
    // also shows that a later request starts a new worker.
    for (const auto& [Name, Leave] : Owners)
    {
        SCOPED_TRACE(Name);
        ASSERT_TRUE(StartOnRealLibrary());
        // The log still holds the lines of the previous round, so the wait below looks for a new
        // line rather than for the first.
        const int32 ContextsBefore = Log.Count("LogGgml", "sched_reserve: graph:");
        FGenerationResult& Running = NewResult();
        FGenerationResult& Queued = NewResult();
        Service->RequestGenerateText("Go on.", Long, Record(Running));
        Service->RequestGenerateText("And again.", Long, Record(Queued));
        // The first job is past its weights check and its model load once its context is made.
        ASSERT_TRUE(Pump([&] { return Log.Count("LogGgml", "sched_reserve: graph:") > ContextsBefore; }));
        ASSERT_EQ(Running.Calls, 0) << "the endless generation ended by itself";

        const auto Start = std::chrono::steady_clock::now();
        // Returns only when the worker has ended. For the module this order is vital, as the
        // library must not go while a generation is still calling into it.
        Leave();
        // Not a measure of speed: a worker that missed the stop would run for ever.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), 60.0)
            << "the worker stops between tokens";
        EXPECT_FALSE(Service->HasWorker());
        EXPECT_EQ(Running.Calls + Queued.Calls, 0) << "answers come later, on the game thread";
        // The answers were queued as game-thread tasks during the stop, so they arrive only now.
        ASSERT_TRUE(Pump([&] { return Running.Calls > 0 && Queued.Calls > 0; }));
        // One more pass lets a wrongly repeated answer land before the calls are counted.
        FGameThreadTasks::ProcessPending();
        for (const FGenerationResult* Result : {&Running, &Queued})
        {
            EXPECT_EQ(Result->Calls, 1);
            EXPECT_FALSE(Result->bSuccess);
            EXPECT_TRUE(Result->Text.empty());
            EXPECT_TRUE(Result->bOnGameThread);
        }
        EXPECT_EQ(Log.Count("LogLlamaCppSubsystem", "Generated response"), 0) << "a stopped generation is no answer";
    }
}

// The same prompt goes to a context of 4096, which holds its 2000 tokens and the template's few,
// and to one of 1024, which cannot.
TEST_F(LlamaCppTest, LongPromptsAreDecodedInBatchesAndTooLongOnesAreRefused)
{
    SKIP_WITHOUT_REAL_LIBRARY();
    ASSERT_TRUE(EndingModel().Write(ModelPath()));
    const FString Prompt(std::string(2000, 'x')); // one byte token each: four batches of the context's 512
    FLlamaCppRequest Fits = Greedy();
    FLlamaCppRequest TooSmall = Greedy();
    TooSmall.ContextSize = 1024;

    FGenerationResult& Long = NewResult();
    FGenerationResult& Refused = NewResult();
    Service->RequestGenerateText(Prompt, Fits, Record(Long));
    Service->RequestGenerateText(Prompt, TooSmall, Record(Refused));
    ASSERT_TRUE(Pump([&] { return Refused.Calls > 0; }));
    EXPECT_TRUE(Long.bSuccess);
    EXPECT_EQ(Long.Text, "AlphaBetaGamma");
    EXPECT_FALSE(Refused.bSuccess);
    // Exactly one refusal in the log shows that the long prompt was not turned away in the larger
    // context.
    EXPECT_EQ(Log.Count("LogLlamaCppSubsystem", "prompt too long for the context"), 1);
}

// Two requests with the same model and context size must lead to a single load attempt; the second
// fails on the remembered result.
TEST_F(LlamaCppTest, UnreadableModelFailsWithoutRetryingTheSameLoad)
{
    SKIP_WITHOUT_REAL_LIBRARY();
    std::ofstream(ModelPath(), std::ios::binary) << "GGUF\x03\0\0\0 this is not a model";

    FGenerationResult& First = NewResult();
    FGenerationResult& Second = NewResult();
    Service->RequestGenerateText("hi", Greedy(), Record(First));
    Service->RequestGenerateText("hi", Greedy(), Record(Second));
    ASSERT_TRUE(Pump([&] { return Second.Calls > 0; }));
    EXPECT_FALSE(First.bSuccess);
    EXPECT_FALSE(Second.bSuccess);
    EXPECT_EQ(Log.Count("LogLlamaCppSubsystem", "llama_model_load_from_file failed for " + ModelPath()), 1);

    // Another context size is a new attempt.
    FLlamaCppRequest Other = Greedy();
    // Differs from the 4096 of the first two requests, which is what allows another load.
    Other.ContextSize = 2048;
    FGenerationResult& Third = NewResult();
    Service->RequestGenerateText("hi", Other, Record(Third));
    ASSERT_TRUE(Pump([&] { return Third.Calls > 0; }));
    // Counted over the whole test: one attempt for the first two requests and one for this context
    // size.
    EXPECT_EQ(Log.Count("LogLlamaCppSubsystem", "llama_model_load_from_file failed"), 2);
}

// No model file is written here, so each request has to go to the server.
TEST_F(LlamaCppTest, WeightsThatCannotBeFetchedFailEachRequestAndAreTriedAgain)
{
    SKIP_WITHOUT_REAL_LIBRARY();
    FLocalHttpServer Server;
    FLlamaCppModelSettings::Get().ModelHubBaseAddress = Server.URL("/missing?");

    FGenerationResult& First = NewResult();
    Service->RequestGenerateText("hi", Greedy(), Record(First));
    ASSERT_TRUE(Pump([&] { return First.Calls > 0; }));
    // Sent only after the first has failed, so it cannot join a download that is still running.
    FGenerationResult& Second = NewResult();
    Service->RequestGenerateText("hi", Greedy(), Record(Second));
    ASSERT_TRUE(Pump([&] { return Second.Calls > 0; }));
    EXPECT_FALSE(First.bSuccess);
    EXPECT_FALSE(Second.bSuccess);
    EXPECT_EQ(Log.Count("LogLlamaCppSubsystem", "weights download failed for model 0"), 2);
    // Counted where the download starts: a busy machine may drop a connection before the server
    // sees the request, which fails the attempt just the same.
    EXPECT_EQ(Log.Count("LogMLWeightsDownloader", "downloading http"), 2) << "a failed download is not remembered";
}

// Here the worker is blocked in the download rather than generating, so the stop has to end that
// wait too.
TEST_F(LlamaCppTest, ShutDownReleasesAWorkerWaitingForWeights)
{
    SKIP_WITHOUT_REAL_LIBRARY();
    FLocalHttpServer Server;
    FLlamaCppModelSettings::Get().ModelHubBaseAddress = Server.URL("/stall?");

    FGenerationResult& Result = NewResult();
    Service->RequestGenerateText("hi", Greedy(), Record(Result));
    // Once the server has seen the request, the download is known to be under way.
    ASSERT_TRUE(Pump([&] { return !Server.RangeHeaders().empty(); }));
    const auto Start = std::chrono::steady_clock::now();
    Service->Deinitialize();
    // Not a measure of speed: the stalled server never answers by itself.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), 60.0);
    // Comes after the shut-down on purpose: released earlier, the server's answer could end the
    // wait and the stop would prove nothing.
    Server.Release();
    ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
    FGameThreadTasks::ProcessPending();
    EXPECT_EQ(Result.Calls, 1);
    EXPECT_FALSE(Result.bSuccess);
}

// Needs no installed library, so it runs on every machine. The failure must arrive through the
// completion as usual, not by leaving the request unanswered.
TEST_F(LlamaCppTest, WithoutTheLibraryEveryRequestFails)
{
    FZUVURoriduzSettings::Get().PluginBaseDir = DataHome + "/no-such-plugin";
    FModuleManager::Get().LoadModule("LlamaCpp");
    EXPECT_EQ(Log.Count("LogLlamaCpp", "ZUVURoriduz plugin not found"), 1);

    FGenerationResult& Result = NewResult();
    Service->RequestGenerateText("hi", FLlamaCppRequest(), Record(Result));
    ASSERT_TRUE(Pump([&] { return Result.Calls > 0; }));
    EXPECT_FALSE(Result.bSuccess);
    EXPECT_TRUE(Result.Text.empty());
    EXPECT_EQ(Log.Count("LogLlamaCppSubsystem", "Native library not loaded"), 1);
}
