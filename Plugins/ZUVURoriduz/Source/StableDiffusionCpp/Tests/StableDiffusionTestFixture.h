#pragma once

// The fixture of the image-service tests: an engine with its subsystems in a fresh per-user data
// folder (the weights folder lives there), the StableDiffusionCpp module started on the stand-in
// library the tests build, the stand-in's steering exports, a pump for the game thread's tasks and
// the HTTP module, and a capture of log lines.

#include "StableDiffusionAbi.h"
#include "StableDiffusionCppModule.h"
#include "StableDiffusionCppSubsystem.h"
#include "ZUVURoriduzSettings.h"

#include "Async/Async.h"
#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformDynamicLibrary.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"
#include "Http/HttpModule.h"
#include "Logging/Log.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>

/** Every log line, from any thread. */
class FSdLogCapture : public FOutputDevice
{
public:
    FSdLogCapture() { FLogging::AddOutputDevice(this); }
    ~FSdLogCapture() override { FLogging::RemoveOutputDevice(this); }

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
    /** Lines of the category that are exactly Text. */
    int32 CountExact(const FString& Category, const FString& Text) const
    {
        std::lock_guard Lock(Mutex);
        int32 Found = 0;
        for (const auto& [LineCategory, Message] : Lines)
            Found += LineCategory == Category && Message == Text;
        return Found;
    }

private:
    mutable std::mutex Mutex;
    std::vector<std::pair<FString, FString>> Lines;
};

/** What one completion delivered. */
struct FImageResult
{
    int32 Calls = 0;
    bool bSuccess = false;
    FImage Image;
    bool bOnGameThread = false;
    int32 Order = -1;
};

/** The stand-in library's steering and inspection exports. */
struct FFakeLibrary
{
    void* Handle = nullptr;
    void (*Reset)() = nullptr;
    void (*SetResultChannels)(int) = nullptr;
    void (*SetReturnNull)(int) = nullptr;
    void (*SetDelayMs)(int) = nullptr;
    int (*ContextsCreated)() = nullptr;
    int (*ContextsFreed)() = nullptr;
    sd_ctx_params_t (*LastContextParams)() = nullptr;
    const char* (*LastModelPath)() = nullptr;
    const char* (*LastDiffusionPath)() = nullptr;
    sd_img_gen_params_t (*LastGenerationParams)() = nullptr;

    bool Bind(const FString& Path)
    {
        Handle = FPlatformDynamicLibrary::GetDllHandle(Path);
        if (!Handle)
            return false;
        return Get(Reset, "fake_sd_reset") && Get(SetResultChannels, "fake_sd_set_result_channels") &&
               Get(SetReturnNull, "fake_sd_set_return_null") && Get(SetDelayMs, "fake_sd_set_delay_ms") &&
               Get(ContextsCreated, "fake_sd_contexts_created") && Get(ContextsFreed, "fake_sd_contexts_freed") &&
               Get(LastContextParams, "fake_sd_last_ctx_params") && Get(LastModelPath, "fake_sd_last_model_path") &&
               Get(LastDiffusionPath, "fake_sd_last_diffusion_path") && Get(LastGenerationParams, "fake_sd_last_gen_params");
    }
    template <typename T>
    bool Get(T& Slot, const char* Name)
    {
        Slot = reinterpret_cast<T>(FPlatformDynamicLibrary::GetDllExport(Handle, Name));
        return Slot != nullptr;
    }
};

class StableDiffusionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/qelmark-sd-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        DataHome = Template;
        setenv("XDG_DATA_HOME", Template, 1);
        Settings = FZUVURoriduzSettings::Get();
        Engine = NewObject<UEngine>();
        Engine->AddToRoot();
        GEngine = Engine;
        Engine->InitializeSubsystems();
        Service = UStableDiffusionCppSubsystem::Get();
        ASSERT_NE(Service, nullptr);
        IFileManager::Get().MakeDirectory(UMLWeightsDownloaderSubsystem::GetWeightsDirectory().c_str(), true);
    }
    void TearDown() override
    {
        Engine->DeinitializeSubsystems();
        GEngine = nullptr;
        Engine->RemoveFromRoot();
        Engine->MarkAsGarbage();
        Pump([] { return false; }, 0.05);
        FModuleManager::Get().UnloadModule("StableDiffusionCpp");
        if (Fake.Handle)
            FPlatformDynamicLibrary::FreeDllHandle(Fake.Handle);
        FZUVURoriduzSettings::Get() = Settings;
        FStableDiffusionModelSettings::Get() = FStableDiffusionModelSettings();
        FStableDiffusionGpuMemory::DedicatedVideoMemoryBytes() = -1;
        IFileManager::Get().DeleteDirectory(DataHome.c_str(), false, true);
    }

    static FString FakeDir() { return QELMARK_FAKE_SD_LIBRARY_DIR; }

    /** Starts the module on the stand-in library; false when it did not load. */
    bool StartOnFakeLibrary()
    {
        FZUVURoriduzSettings& Current = FZUVURoriduzSettings::Get();
        Current.PluginBaseDir = DataHome;
        Current.GgmlDirectory = FakeDir();
        Current.LibraryDirectories["StableDiffusionCpp"] = FakeDir();
        FModuleManager::Get().LoadModule("StableDiffusionCpp");
        const FStableDiffusionCppModule* Module = FStableDiffusionCppModule::GetLoaded();
        if (!Module || !Module->IsNativeLoaded() || !Fake.Bind(FPaths::Combine(FakeDir(), "libstable-diffusion.so")))
            return false;
        Fake.Reset();
        return true;
    }

    /** Writes every weight file of the model; Content lets a test make the main file unloadable. */
    static void WriteWeights(EStableDiffusionModel Model, const char* Content = "weights")
    {
        for (const FStableDiffusionWeightFile& Row : UStableDiffusionCppSubsystem::GetModelFiles(Model))
            std::ofstream(UMLWeightsDownloaderSubsystem::GetWeightFilePath(Row.FileName), std::ios::binary) << Content;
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

    /** A completion that records into Result. */
    static FStableDiffusionCompletion Record(FImageResult& Result, int32* Sequence = nullptr)
    {
        return [&Result, Sequence](bool bSuccess, const FImage& Image) {
            ++Result.Calls;
            Result.bSuccess = bSuccess;
            Result.Image = Image;
            Result.bOnGameThread = IsInGameThread();
            if (Sequence)
                Result.Order = (*Sequence)++;
        };
    }

    static FStableDiffusionRequest RequestFor(EStableDiffusionModel Model, int32 Width = 64, int32 Height = 32)
    {
        FStableDiffusionRequest Request;
        Request.Model = Model;
        Request.Width = Width;
        Request.Height = Height;
        Request.Seed = 7;
        return Request;
    }

    /** An 8-bit BGRA image whose pixel (x, y) is (B, G, R) = (x, y, 200). */
    static FImage Pattern(int32 Width, int32 Height)
    {
        FImage Image(Width, Height, ERawImageFormat::BGRA8);
        for (int32 Y = 0; Y < Height; ++Y)
            for (int32 X = 0; X < Width; ++X)
            {
                uint8* Pixel = &Image.RawData[(size_t(Y) * Width + X) * 4];
                Pixel[0] = uint8(X);
                Pixel[1] = uint8(Y);
                Pixel[2] = 200;
                Pixel[3] = 255;
            }
        return Image;
    }

    /** The B, G, R, A bytes of pixel (x, y). */
    static std::array<uint8, 4> PixelAt(const FImage& Image, int32 X, int32 Y)
    {
        const uint8* P = &Image.RawData[(size_t(Y) * Image.SizeX + X) * 4];
        return {P[0], P[1], P[2], P[3]};
    }

    FString DataHome;
    FZUVURoriduzSettings Settings;
    UEngine* Engine = nullptr;
    UStableDiffusionCppSubsystem* Service = nullptr;
    FFakeLibrary Fake;
    FSdLogCapture Log;
};

#define START_ON_FAKE_LIBRARY() ASSERT_TRUE(StartOnFakeLibrary()) << "the stand-in library did not load from " << FakeDir()
