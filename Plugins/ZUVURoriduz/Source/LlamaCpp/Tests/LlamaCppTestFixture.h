#pragma once

// The fixture of the text-generation tests: an engine with its subsystems in a fresh per-user data
// folder (the weights folder lives there), the LlamaCpp module started on the prebuilt library when
// it is installed, a pump for the game thread's tasks and the HTTP module, and a capture of log lines.

#include "LlamaCppModels.h"
#include "LlamaCppModule.h"
#include "LlamaCppSubsystem.h"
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

#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>

/** Every log line, from any thread. */
class FLogCapture : public FOutputDevice
{
public:
    FLogCapture() { FLogging::AddOutputDevice(this); }
    ~FLogCapture() override { FLogging::RemoveOutputDevice(this); }

    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        std::lock_guard Lock(Mutex);
        Lines.push_back({Category.ToString(), Message, Verbosity});
    }
    /** Lines of the category containing Text. */
    int32 Count(const FString& Category, const FString& Text) const
    {
        std::lock_guard Lock(Mutex);
        int32 Found = 0;
        for (const FLine& Line : Lines)
            Found += Line.Category == Category && Line.Message.find(Text) != FString::npos;
        return Found;
    }

private:
    struct FLine
    {
        FString Category, Message;
        ELogVerbosity::Type Verbosity;
    };
    mutable std::mutex Mutex;
    std::vector<FLine> Lines;
};

/** What one completion delivered. */
struct FGenerationResult
{
    int32 Calls = 0;
    bool bSuccess = false;
    FString Text;
    bool bOnGameThread = false;
    int32 Order = -1;
};

class LlamaCppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/qelmark-llama-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        DataHome = Template;
        setenv("XDG_DATA_HOME", Template, 1);
        Settings = FZUVURoriduzSettings::Get();
        Engine = NewObject<UEngine>();
        Engine->AddToRoot();
        GEngine = Engine;
        Engine->InitializeSubsystems();
        Service = ULlamaCppSubsystem::Get();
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
        FModuleManager::Get().UnloadModule("LlamaCpp");
        FZUVURoriduzSettings::Get() = Settings;
        FLlamaCppModelSettings::Get() = FLlamaCppModelSettings();
        IFileManager::Get().DeleteDirectory(DataHome.c_str(), false, true);
    }

    static FString LibraryDir() { return QELMARK_LLAMA_LIBRARY_DIR; }
    static bool HasRealLibrary() { return FPaths::DirectoryExists(LibraryDir()); }

    /** Starts the module on the prebuilt library; false when it did not load. */
    bool StartOnRealLibrary()
    {
        FZUVURoriduzSettings& Current = FZUVURoriduzSettings::Get();
        Current.PluginBaseDir = DataHome;
        Current.GgmlDirectory = LibraryDir();
        Current.LibraryDirectories["LlamaCpp"] = LibraryDir();
        FModuleManager::Get().LoadModule("LlamaCpp");
        const FLlamaCppModule* Module = FLlamaCppModule::GetLoaded();
        return Module && Module->IsNativeLoaded();
    }

    static FString ModelPath()
    {
        return UMLWeightsDownloaderSubsystem::GetWeightFilePath(FindLlamaCppModelFile(ELlamaCppModel::Qwen3_4B_Instruct_2507_Q4_K_M)->FileName);
    }

    /** Runs the game thread's tasks and the HTTP module until Done or the time is up. The default
        is no measure of speed, only a bound for a wait that would otherwise hang the suite. */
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

    /** A record that outlives the test's body: a completion still on its way when an assertion
        ends the body early lands here, in TearDown, instead of in a dead stack frame. */
    FGenerationResult& NewResult()
    {
        return Results.emplace_back();
    }

    /** A completion that records into Result. */
    static FLlamaCppCompletion Record(FGenerationResult& Result, int32* Sequence = nullptr)
    {
        return [&Result, Sequence](bool bSuccess, const FString& Text) {
            ++Result.Calls;
            Result.bSuccess = bSuccess;
            Result.Text = Text;
            Result.bOnGameThread = IsInGameThread();
            if (Sequence)
                Result.Order = (*Sequence)++;
        };
    }

    FString DataHome;
    FZUVURoriduzSettings Settings;
    UEngine* Engine = nullptr;
    ULlamaCppSubsystem* Service = nullptr;
    FLogCapture Log;
    std::deque<FGenerationResult> Results;
};

#define SKIP_WITHOUT_REAL_LIBRARY()                                                                        \
    if (!HasRealLibrary())                                                                                 \
        GTEST_SKIP() << "the prebuilt llama.cpp is not installed (" << LibraryDir()                        \
                     << "); scripts/setup.sh installs it with npm";                                        \
    ASSERT_TRUE(StartOnRealLibrary()) << "the prebuilt llama.cpp did not load"
