// Background removal end to end with runtimes the test registers: the weights check, the model's
// creation on the preferred runtime, the image codec (planes, clamping, stretching both ways), the
// failures a user can meet, a retry once a broken weight file was replaced, and shut-down; stand-in
// runtimes for what the real one cannot be made to do on demand, and one run on ONNX Runtime itself.

#include "NNE/NNERuntime.h"
#include "NNE/NNERuntimeORTCpu.h"
#include "OnnxTestModel.h"
#include "ONNXProcessingCppSubsystem.h"

#include "Async/Async.h"
#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Http/HttpModule.h"
#include "Logging/Log.h"
#include "Misc/Paths.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "Modules/ModuleManager.h"
#include "HAL/Runnable.h"
#include "LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{
// Collects log lines for as long as it lives. The lock is needed because the worker thread can log
// while the test thread counts.
class FLogLines : public FOutputDevice
{
public:
    FLogLines() { FLogging::AddOutputDevice(this); }
    ~FLogLines() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type, const FName& Category) override
    {
        std::lock_guard Lock(Mutex);
        Lines.push_back(Category.ToString() + ": " + Message);
    }
    // Counts the lines that contain the text, not its occurrences; the category is part of each
    // line and can be searched for too.
    int32 Count(const FString& Text) const
    {
        std::lock_guard Lock(Mutex);
        int32 Found = 0;
        for (const FString& Line : Lines)
            Found += Line.find(Text) != FString::npos;
        return Found;
    }

private:
    mutable std::mutex Mutex;
    std::vector<FString> Lines;
};

/** The model's answer: foreground = 1.5 x red - 0.25, read from the red plane, so that dark reds
    fall below 0 and bright ones above 1. */
class FFakeInstance : public INNEModelInstanceRunSync
{
public:
    // Both arguments are kept as references to the runtime's members, so a test can change them
    // after the model was created. The runtime must therefore outlive its instances.
    explicit FFakeInstance(std::atomic<bool>& InFailRun, std::atomic<int32>& InDelayMs) : bFailRun(InFailRun), DelayMs(InDelayMs) {}
    bool SetInputTensorShapes(const std::vector<FNNETensorShape>& Shapes) override
    {
        // Only one input of exactly this shape is taken, which holds the worker to the batch,
        // channel, height, width layout.
        return Shapes == std::vector<FNNETensorShape>{{1, 3, 1024, 1024}};
    }
    bool RunSync(const std::vector<FNNETensorBindingCPU>& Inputs, const std::vector<FNNETensorBindingCPU>& Outputs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs.load()));
        // The sizes are in bytes: 3 planes x 1024 x 1024 x 4 = 12582912 for the input and one
        // plane, 4194304, for the output.
        if (bFailRun || Inputs.size() != 1 || Outputs.size() != 1 || Inputs[0].SizeInBytes != 12582912 || Outputs[0].SizeInBytes != 4194304)
            return false;
        // Red is the first plane, so it starts at the beginning of the input. Adding 0.5 undoes
        // the codec's offset: a red byte of 102 arrives as -0.1, becomes 0.4 and gives a mask of
        // 0.35.
        const float* Red = static_cast<const float*>(Inputs[0].Data);
        float* Mask = static_cast<float*>(Outputs[0].Data);
        for (int32 I = 0; I < 1024 * 1024; ++I)
            Mask[I] = 1.5f * (Red[I] + 0.5f) - 0.25f;
        return true;
    }

private:
    std::atomic<bool>& bFailRun;
    std::atomic<int32>& DelayMs;
};

// A runtime that takes any data starting with "onnx", so a test decides with a few bytes of text
// whether a weight file counts as a model or as broken.
class FFakeRuntime : public INNERuntime
{
public:
    FFakeRuntime(FString InName, ENNERuntimeKind InKind) : Name(std::move(InName)), Kind(InKind) {}
    FString GetRuntimeName() const override { return Name; }
    ENNERuntimeKind GetKind() const override { return Kind; }
    bool CanCreateModel(const std::vector<uint8>& Data) const override
    {
        // The size is checked first, since shorter data has no four bytes to compare.
        return Data.size() >= 4 && std::string(Data.begin(), Data.begin() + 4) == "onnx";
    }
    std::shared_ptr<INNEModelInstanceRunSync> CreateModelInstance(const std::vector<uint8>&) override
    {
        ++Created;
        return std::make_shared<FFakeInstance>(bFailRun, DelayMs);
    }

    FString Name;
    ENNERuntimeKind Kind;
    // Counts the created instances, which shows both reuse of the model and which runtime was
    // chosen.
    int32 Created = 0;
    // This and the delay are atomic because the test sets them while the worker may be reading
    // them inside RunSync.
    std::atomic<bool> bFailRun{false};
    std::atomic<int32> DelayMs{0};
};

// What a completion delivered. The calls are counted rather than flagged, so that a second call of
// the same completion shows.
struct FRemoval
{
    int32 Calls = 0;
    bool bSuccess = false;
    FImage Image;
    bool bOnGameThread = false;
};

// An image of one colour stays that colour when stretched, so the expected bytes do not depend on
// how the resize filters.
FImage Uniform(int32 Width, int32 Height, uint8 B, uint8 G, uint8 R)
{
    FImage Image(Width, Height, ERawImageFormat::BGRA8);
    for (int64 I = 0; I < Image.GetNumPixels(); ++I)
    {
        Image.RawData[I * 4 + 0] = B;
        Image.RawData[I * 4 + 1] = G;
        Image.RawData[I * 4 + 2] = R;
        Image.RawData[I * 4 + 3] = 255;
    }
    return Image;
}
} // namespace

// Gives each test its own data directory, engine and CPU runtime, so that no weight file or loaded
// model carries over from one test to the next.
class BackgroundRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char Template[] = "/tmp/qelmark-rmbg-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        DataHome = Template;
        // Set before the subsystems start and before the weights directory is asked for, so that
        // both see the temporary directory.
        setenv("XDG_DATA_HOME", Template, 1);
        Engine = NewObject<UEngine>();
        // Rooting keeps the engine from being garbage collected during the test; TearDown takes
        // the root away again.
        Engine->AddToRoot();
        GEngine = Engine;
        Engine->InitializeSubsystems();
        Service = UONNXProcessingCppSubsystem::Get();
        ASSERT_NE(Service, nullptr);
        IFileManager::Get().MakeDirectory(UMLWeightsDownloaderSubsystem::GetWeightsDirectory().c_str(), true);
        FNNERuntimeRegistry::Register(Cpu);
    }
    // The subsystems shut down first, while GEngine and the runtimes are still in place; the
    // directory goes last, once nothing should be using it.
    void TearDown() override
    {
        Engine->DeinitializeSubsystems();
        GEngine = nullptr;
        Engine->RemoveFromRoot();
        Engine->MarkAsGarbage();
        // The condition never holds, so this simply runs leftover game-thread tasks for 50 ms.
        Pump([] { return false; }, 0.05);
        // Registry and settings are shared by the whole process, so whatever a test put there has
        // to be taken out before the next one.
        FNNERuntimeRegistry::Unregister("NNERuntimeORTCpu");
        FNNERuntimeRegistry::Unregister("NNERuntimeORTDml");
        FONNXProcessingSettings::Get() = FONNXProcessingSettings();
        IFileManager::Get().DeleteDirectory(DataHome.c_str(), false, true);
    }

    // Size 0 means up to the terminating zero, which suits text; binary content needs its real
    // size. The stream is a temporary, so the file is closed when the statement ends, before a
    // request can read it.
    static void WriteWeights(const char* Content, size_t Size = 0)
    {
        std::ofstream(UMLWeightsDownloaderSubsystem::GetWeightFilePath(UONNXProcessingCppSubsystem::WeightFileName), std::ios::binary)
            .write(Content, std::streamsize(Size ? Size : std::strlen(Content)));
    }
    // Plays the game thread's loop until Done holds or the time is up, and returns false in the
    // second case. Model creation and completions need the game thread, so a test that merely
    // slept would wait for them in vain.
    template <typename F>
    static bool Pump(F&& Done, double Seconds = 20.0)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            FGameThreadTasks::ProcessPending();
            FHttpModule::Get().Tick();
            FPlatformProcess::Sleep(0.001f);
        }
        return true;
    }
    /** Runs one removal to its end. */
    FRemoval Remove(const FImage& Input)
    {
        FRemoval Result;
        Service->RequestRemoveBackground(Input, Record(Result));
        // Even a failure known at once, such as an empty image, has to arrive later through the
        // pumped tasks.
        EXPECT_EQ(Result.Calls, 0) << "never from inside the request";
        EXPECT_TRUE(Pump([&] { return Result.Calls > 0; }));
        return Result;
    }
    // The completion keeps a reference, so the record must stay at its address until the call has
    // come.
    static FRemoveBackgroundCompletion Record(FRemoval& Result)
    {
        return [&Result](bool bSuccess, FImage Image) {
            ++Result.Calls;
            Result.bSuccess = bSuccess;
            Result.Image = std::move(Image);
            Result.bOnGameThread = IsInGameThread();
        };
    }

    FString DataHome;
    UEngine* Engine = nullptr;
    UONNXProcessingCppSubsystem* Service = nullptr;
    // It carries the real CPU runtime's name, which the expected log lines contain and by which
    // TearDown removes it.
    std::shared_ptr<FFakeRuntime> Cpu = std::make_shared<FFakeRuntime>("NNERuntimeORTCpu", ENNERuntimeKind::Cpu);
    // As a member it listens before SetUp runs and until after TearDown, so start and shut-down
    // messages are caught too.
    FLogLines Log;
};

TEST_F(BackgroundRemoval, CutsOutWithTheMaskAsAlphaAtTheInputsSize)
{
    WriteWeights("onnx model");
    struct FCase
    {
        const char* Name;
        int32 Width, Height;
        uint8 Red;
        uint8 Alpha;
    };
    // Blue and green stay at 200 and 50, as the fake model reads red alone. Red 255 gives 1.25 and
    // red 10 about -0.19, so these two cases reach the clamp from both sides.
    const std::vector<FCase> Cases = {
        {"mid red, non-square", 40, 10, 102, 89}, // 1.5 x 0.4 - 0.25 = 0.35 -> 89.25
        {"bright red clamps to 1", 7, 300, 255, 255},
        {"dark red clamps to 0", 1, 1, 10, 0},
        {"large", 2048, 1536, 170, 191}, // 1.5 x 0.6667 - 0.25 = 0.75 -> 191.25
    };
    for (const FCase& Case : Cases)
    {
        const FRemoval Result = Remove(Uniform(Case.Width, Case.Height, 200, 50, Case.Red));
        ASSERT_TRUE(Result.bSuccess) << Case.Name;
        EXPECT_TRUE(Result.bOnGameThread);
        ASSERT_EQ(Result.Image.SizeX, Case.Width) << Case.Name;
        ASSERT_EQ(Result.Image.SizeY, Case.Height) << Case.Name;
        EXPECT_EQ(Result.Image.Format, ERawImageFormat::BGRA8);
        EXPECT_EQ(Result.Image.GammaSpace, EGammaSpace::sRGB);
        // Checks the first, middle and last pixel, so a wrong stride or size shows; for the 1 x 1
        // image all three are pixel 0.
        for (int64 I : {int64(0), Result.Image.GetNumPixels() / 2, Result.Image.GetNumPixels() - 1})
        {
            const uint8* Pixel = &Result.Image.RawData[I * 4];
            EXPECT_EQ(Pixel[0], 200);
            EXPECT_EQ(Pixel[1], 50);
            EXPECT_EQ(Pixel[2], Case.Red);
            // One step of tolerance leaves room for rounding in the resize.
            EXPECT_NEAR(Pixel[3], Case.Alpha, 1) << Case.Name;
        }
    }
    EXPECT_EQ(Cpu->Created, 1) << "the model is created once and reused";
    EXPECT_EQ(Log.Count("RMBG-1.4 loaded on runtime 'NNERuntimeORTCpu'"), 1);
    EXPECT_EQ(Log.Count("RMBG inference done in"), int32(Cases.size()));
    EXPECT_EQ(Log.Count("(runtime=NNERuntimeORTCpu, input=40x10)"), 1);
}

TEST_F(BackgroundRemoval, PrefersTheGpuRuntimeWhenItTakesTheModel)
{
    WriteWeights("onnx model");
    auto Gpu = std::make_shared<FFakeRuntime>("NNERuntimeORTDml", ENNERuntimeKind::Gpu);
    // Both runtimes take the same file and the CPU one was registered first, so a choice by order
    // of registration would fail here.
    FNNERuntimeRegistry::Register(Gpu);
    EXPECT_TRUE(Remove(Uniform(4, 4, 0, 0, 255)).bSuccess);
    EXPECT_EQ(Gpu->Created, 1);
    EXPECT_EQ(Cpu->Created, 0);
    EXPECT_EQ(Log.Count("RMBG-1.4 loaded on runtime 'NNERuntimeORTDml'"), 1);
}

TEST_F(BackgroundRemoval, FailuresAreReportedAndABrokenModelIsRetriedOnlyOnceItsFileChanges)
{
    EXPECT_FALSE(Remove(FImage()).bSuccess);
    EXPECT_EQ(Log.Count("RemoveBackground: empty input image"), 1);
    // The refused request must not stay behind in the count of pending jobs.
    EXPECT_FALSE(Service->GetPendingJobCount());

    // No file and no reachable hub: each job tries the download again.
    FLocalHttpServer Server;
    FONNXProcessingSettings::Get().ModelHubBaseAddress = Server.URL("/missing?");
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 0)).bSuccess);
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 0)).bSuccess);
    EXPECT_EQ(Log.Count("RMBG weights download failed"), 2);
    // One request for each job shows that a failed download is not remembered, unlike a model that
    // could not be created.
    EXPECT_EQ(Server.RangeHeaders().size(), 2u);

    // A corrupt file fails once with a message, then silently while the file stays the same.
    WriteWeights("garbage");
    // The file now exists, so no download is needed and the failure comes from creating the model.
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 0)).bSuccess);
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 0)).bSuccess);
    EXPECT_EQ(Log.Count("failed to create NNE instance for RMBG"), 1);

    // A replaced file is tried again and loads.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The pause gives the file a later time, and its size changes as well, from 7 to 17 bytes; the
    // worker's file stamp holds both.
    WriteWeights("onnx model, fixed");
    EXPECT_TRUE(Remove(Uniform(4, 4, 0, 0, 255)).bSuccess);

    // The model is already loaded, so this reaches the existing instance through its reference and
    // makes the run fail, not the creation.
    Cpu->bFailRun = true;
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 255)).bSuccess);
    EXPECT_EQ(Log.Count("RunSync failed (runtime=NNERuntimeORTCpu)"), 1);
}

TEST_F(BackgroundRemoval, WithoutARuntimeNothingIsDownloadedAndTheReasonIsGiven)
{
    FLocalHttpServer Server;
    FONNXProcessingSettings::Get().ModelHubBaseAddress = Server.URL("/missing?");
    // Removes the runtime that SetUp registered, which leaves none.
    FNNERuntimeRegistry::Unregister("NNERuntimeORTCpu");
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 0)).bSuccess);
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 0)).bSuccess);
    EXPECT_TRUE(Server.RangeHeaders().empty()) << "no weights fetched for a model that cannot run";
    EXPECT_EQ(Log.Count("Background removal needs ONNX Runtime (NNERuntimeORTCpu), which is not installed"), 2);
    // The request is turned down before a worker thread is started for it.
    EXPECT_FALSE(Service->HasWorker());
}

TEST_F(BackgroundRemoval, RunsOnTheRealOnnxRuntimeAndRetriesABrokenModelOnlyOnceItChanges)
{
    // The library is optional on a developer's machine, so its absence skips the test and does not
    // fail it.
    if (!FPaths::FileExists(QELMARK_ONNXRUNTIME_LIBRARY))
        GTEST_SKIP() << "ONNX Runtime is not installed (scripts/setup.sh installs it)";
    FString Error;
    std::shared_ptr<FNNERuntimeORTCpu> Runtime = FNNERuntimeORTCpu::Load(QELMARK_ONNXRUNTIME_LIBRARY, Error);
    ASSERT_NE(Runtime, nullptr) << Error;
    FNNERuntimeRegistry::Register(Runtime);

    WriteWeights("not a model");
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 0)).bSuccess);
    EXPECT_FALSE(Remove(Uniform(4, 4, 0, 0, 0)).bSuccess);
    // The fake runtime never prints this text, so it also shows that the real one was asked.
    EXPECT_EQ(Log.Count("Failed to load model because protobuf parsing failed"), 1) << "the runtime's own message, once";
    EXPECT_EQ(Log.Count("failed to create NNE instance for RMBG"), 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<uint8_t> Model = OnnxTestModel::ChannelMeanSigmoid({1, 3, 1024, 1024}, {1, 1, 1024, 1024});
    // The model may contain zero bytes, so its size is passed along. The temporary string lives
    // until the statement ends, which keeps the pointer valid during the write.
    WriteWeights(std::string(Model.begin(), Model.end()).c_str(), Model.size());
    // The mask is the sigmoid of the mean of the planes (byte / 255 - 0.5).
    struct FCase
    {
        uint8 B, G, R;
        uint8 Alpha;
    };
    // White has a mean of 0.5, and sigmoid 0.6225 x 255 gives 159; black has -0.5, which gives 96;
    // pure red has (0.5 - 0.5 - 0.5) / 3 = -0.167, which gives 117.
    for (const FCase& Case : {FCase{255, 255, 255, 159}, FCase{0, 0, 0, 96}, FCase{0, 0, 255, 117}})
    {
        const FRemoval Result = Remove(Uniform(64, 32, Case.B, Case.G, Case.R));
        ASSERT_TRUE(Result.bSuccess);
        ASSERT_EQ(Result.Image.SizeX, 64);
        for (int64 I : {int64(0), Result.Image.GetNumPixels() - 1})
        {
            EXPECT_EQ(Result.Image.RawData[I * 4 + 2], Case.R);
            EXPECT_NEAR(Result.Image.RawData[I * 4 + 3], Case.Alpha, 1);
        }
    }
    EXPECT_EQ(Log.Count("RMBG-1.4 loaded on runtime 'NNERuntimeORTCpu'"), 1);
}

TEST_F(BackgroundRemoval, ShutDownAnswersRunningAndQueuedRequestsOnce)
{
    WriteWeights("onnx model");
    // With 300 ms for a run, the first job should still be running when the service shuts down 50
    // ms after creation, with the other two queued behind it.
    Cpu->DelayMs = 300;
    // Sized up front and never grown, because the completions hold references to the elements.
    std::vector<FRemoval> Results(3);
    for (FRemoval& Result : Results)
        Service->RequestRemoveBackground(Uniform(8, 8, 0, 0, 255), Record(Result));
    // Pumping is required here, as the worker waits for the game thread to create the model.
    ASSERT_TRUE(Pump([&] { return Cpu->Created > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Service->Deinitialize();
    EXPECT_FALSE(Service->HasWorker());
    // Delivers the completions posted during shut-down and leaves time for a wrong second call to
    // show.
    Pump([] { return false; }, 0.2);
    for (const FRemoval& Result : Results)
    {
        EXPECT_EQ(Result.Calls, 1);
        // This holds for the running job too, although the fake model itself would have succeeded.
        EXPECT_FALSE(Result.bSuccess);
        EXPECT_TRUE(Result.Image.RawData.empty());
        EXPECT_TRUE(Result.bOnGameThread);
    }
}

TEST_F(BackgroundRemoval, ModuleStartIsLogged)
{
    FModuleManager::Get().LoadModule("ONNXProcessingCpp");
    EXPECT_EQ(Log.Count("LogONNXProcessingCpp: ONNXProcessingCpp module loaded"), 1);
    // Unloads the module again so that it does not stay loaded for later tests.
    FModuleManager::Get().UnloadModule("ONNXProcessingCpp");
}
