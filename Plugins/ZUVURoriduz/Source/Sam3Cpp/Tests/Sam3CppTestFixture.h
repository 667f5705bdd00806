#pragma once

// The fixture of the segmentation tests: an engine with its subsystems in a fresh per-user data
// folder (the weights folder lives there), the Sam3Cpp module started through its real loader on the
// fake ggml and SAM libraries the tests build, their control blocks, a pump for the game thread's
// tasks and the HTTP module, a capture of log lines, and completions that record what they got.

#include "FakeControl.h"
#include "Sam3CppModels.h"
#include "Sam3CppModule.h"
#include "Sam3CppSubsystem.h"
#include "ZUVURoriduzSettings.h"

#include "Async/Async.h"
#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"
#include "Http/HttpModule.h"
#include "Logging/Log.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>

/** Every log line, from any thread. */
class FSam3LogCapture : public FOutputDevice
{
public:
    FSam3LogCapture() { FLogging::AddOutputDevice(this); }
    ~FSam3LogCapture() override { FLogging::RemoveOutputDevice(this); }

    void Serialize(const char* Message, ELogVerbosity::Type, const FName& Category) override
    {
        std::lock_guard Lock(Mutex);
        Lines.push_back({Category.ToString(), Message});
    }
    /** Lines of the category containing Text. */
    int32 Count(const FString& Category, const FString& Text) const
    {
        std::lock_guard Lock(Mutex);
        int32 Found = 0;
        for (const auto& [LineCategory, Message] : Lines)
            Found += LineCategory == Category && Message.find(Text) != FString::npos;
        return Found;
    }

private:
    mutable std::mutex Mutex;
    std::vector<std::pair<FString, FString>> Lines;
};

/** What one completion delivered. */
struct FSegmentOutcome
{
    int32 Calls = 0;
    bool bSuccess = false;
    int32 InstanceId = -2;
    FSam3SegmentResult Result;
    bool bOnGameThread = false;
    int32 Order = -1;
};

class Sam3CppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/qelmark-sam3-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        DataHome = Template;
        setenv("XDG_DATA_HOME", Template, 1);
        // The test's own references keep the fakes, and their control blocks, across module restarts.
        GgmlHandle = dlopen(QELMARK_FAKE_GGML_DIR "/libggml.so", RTLD_NOW | RTLD_LOCAL);
        Sam3Handle = dlopen(QELMARK_FAKE_SAM3_DIR "/libsam3.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(GgmlHandle, nullptr) << dlerror();
        ASSERT_NE(Sam3Handle, nullptr) << dlerror();
        Ggml = reinterpret_cast<FFakeGgmlControl* (*)()>(dlsym(GgmlHandle, "fake_ggml_control"))();
        Fake = reinterpret_cast<FFakeSam3Control* (*)()>(dlsym(Sam3Handle, "fake_sam3_control"))();
        *Ggml = FFakeGgmlControl();
        *Fake = FFakeSam3Control();

        Settings = FZUVURoriduzSettings::Get();
        FZUVURoriduzSettings& Current = FZUVURoriduzSettings::Get();
        Current.PluginBaseDir = DataHome;
        Current.GgmlDirectory = QELMARK_FAKE_GGML_DIR;
        Current.LibraryDirectories["Sam3Cpp"] = QELMARK_FAKE_SAM3_DIR;

        Engine = NewObject<UEngine>();
        Engine->AddToRoot();
        GEngine = Engine;
        Engine->InitializeSubsystems();
        Service = USam3CppSubsystem::Get();
        ASSERT_NE(Service, nullptr);
        IFileManager::Get().MakeDirectory(UMLWeightsDownloaderSubsystem::GetWeightsDirectory().c_str(), true);
    }
    void TearDown() override
    {
        if (Engine)
        {
            Engine->DeinitializeSubsystems();
            GEngine = nullptr;
            Engine->RemoveFromRoot();
            Engine->MarkAsGarbage();
        }
        Pump([] { return false; }, 0.05);
        FModuleManager::Get().UnloadModule("Sam3Cpp");
        FZUVURoriduzSettings::Get() = Settings;
        FSam3CppModelSettings::Get() = FSam3CppModelSettings();
        IFileManager::Get().DeleteDirectory(DataHome.c_str(), false, true);
        if (Sam3Handle)
            dlclose(Sam3Handle);
        if (GgmlHandle)
            dlclose(GgmlHandle);
    }

    /** Starts the module on the fakes; false when the library did not load. */
    static bool StartModule()
    {
        FModuleManager::Get().LoadModule("Sam3Cpp");
        const FSam3CppModule* Module = FSam3CppModule::GetLoaded();
        return Module && Module->IsNativeLoaded();
    }

    static FString WeightPath(ESam3Model Model) { return UMLWeightsDownloaderSubsystem::GetWeightFilePath(GetSam3ModelFileName(Model)); }

    /** Writes a weight file the fake accepts (or, with Content, any file). */
    static void WriteWeights(ESam3Model Model, const std::string& Content = FakeSam3ModelMagic)
    {
        std::ofstream(WeightPath(Model), std::ios::binary | std::ios::trunc) << Content;
    }

    /** A BGRA image whose first pixel is (R, G, B) = (30, 20, 10). */
    static FImage TestImage(int32 Width = 64, int32 Height = 48)
    {
        FImage Image(Width, Height, ERawImageFormat::BGRA8);
        for (int64 Pixel = 0; Pixel < Image.GetNumPixels(); ++Pixel)
        {
            uint8* Bytes = &Image.RawData[size_t(Pixel) * 4];
            Bytes[0] = 10;
            Bytes[1] = 20;
            Bytes[2] = 30;
            Bytes[3] = 255;
        }
        return Image;
    }

    /** Runs the game thread's tasks and the HTTP module until Done or the time is up. */
    template <typename F>
    static bool Pump(F&& Done, double Seconds = 300.0)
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
    static bool PumpUntilCalled(const FSegmentOutcome& Outcome)
    {
        return Pump([&] { return Outcome.Calls > 0; });
    }

    static FSam3SegmentCompletion Record(FSegmentOutcome& Outcome, int32* Sequence = nullptr)
    {
        return [&Outcome, Sequence](bool bSuccess, const FSam3SegmentResult& Result) {
            ++Outcome.Calls;
            Outcome.bSuccess = bSuccess;
            Outcome.Result = Result;
            Outcome.bOnGameThread = IsInGameThread();
            if (Sequence)
                Outcome.Order = (*Sequence)++;
        };
    }
    static FSam3BeginSessionCompletion RecordBegin(FSegmentOutcome& Outcome)
    {
        return [&Outcome](bool bSuccess, int32 InstanceId, const FSam3SegmentResult& Result) {
            ++Outcome.Calls;
            Outcome.bSuccess = bSuccess;
            Outcome.InstanceId = InstanceId;
            Outcome.Result = Result;
            Outcome.bOnGameThread = IsInGameThread();
        };
    }

    /** Pixels set in the mask. */
    static int32 CountInside(const FSam3Mask& Mask)
    {
        int32 Inside = 0;
        for (uint8 Byte : Mask.Data)
            Inside += Byte != 0;
        return Inside;
    }

    FString DataHome;
    FZUVURoriduzSettings Settings;
    UEngine* Engine = nullptr;
    USam3CppSubsystem* Service = nullptr;
    void* GgmlHandle = nullptr;
    void* Sam3Handle = nullptr;
    FFakeGgmlControl* Ggml = nullptr;
    FFakeSam3Control* Fake = nullptr;
    FSam3LogCapture Log;
};
