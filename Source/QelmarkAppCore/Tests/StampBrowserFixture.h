#pragma once

// The stamp browser's headless fixture: the application as the game mode starts it, with the local
// image service on its stand-in library (an image whose red runs along x, green along y, blue the
// seed's low byte), a stand-in background-removal runtime (foreground = the red channel, or a failure
// on demand), a text generator that keeps its requests for the test to answer, the weight files the
// services look for, and a pump that runs frames until a condition holds.

#include "AppDialogsFixture.h"

#include "NNE/NNERuntime.h"
#include "ONNXProcessingCppSubsystem.h"
#include "StableDiffusionCppSubsystem.h"
#include "StampBrowser/QKStampBrowser.h"
#include "StampBrowser/QKStampBrowserView.h"
#include "ZUVURoriduzSettings.h"

#include "Async/Async.h"
#include "Engine/Texture2D.h"
#include "HAL/PlatformDynamicLibrary.h"
#include "HAL/PlatformProcess.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "Misc/Paths.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>

/** RMBG stand-in: the foreground is the input's red plane (stored as red / 255 - 0.5). */
class FStampMatteInstance : public INNEModelInstanceRunSync
{
public:
    explicit FStampMatteInstance(std::atomic<bool>& bInFail) : bFail(bInFail) {}
    bool SetInputTensorShapes(const std::vector<FNNETensorShape>&) override { return true; }
    bool RunSync(const std::vector<FNNETensorBindingCPU>& Inputs, const std::vector<FNNETensorBindingCPU>& Outputs) override
    {
        if (bFail || Inputs.size() != 1 || Outputs.size() != 1)
            return false;
        const float* Red = static_cast<const float*>(Inputs[0].Data);
        float* Mask = static_cast<float*>(Outputs[0].Data);
        for (size_t I = 0; I < Outputs[0].SizeInBytes / sizeof(float); ++I)
            Mask[I] = Red[I] + 0.5f;
        return true;
    }

private:
    std::atomic<bool>& bFail;
};

class FStampMatteRuntime : public INNERuntime
{
public:
    FString GetRuntimeName() const override { return "NNERuntimeORTCpu"; }
    ENNERuntimeKind GetKind() const override { return ENNERuntimeKind::Cpu; }
    bool CanCreateModel(const std::vector<uint8>&) const override { return true; }
    std::shared_ptr<INNEModelInstanceRunSync> CreateModelInstance(const std::vector<uint8>&) override
    {
        return std::make_shared<FStampMatteInstance>(bFail);
    }
    std::atomic<bool> bFail{false};
};

/** The text generator's requests, answered when the test says so. */
struct FRecordedTextGenerator
{
    struct FPending
    {
        FQKStampTextRequest Request;
        FQKStampTextCompletion OnComplete;
    };
    std::vector<FPending> Requests;

    FQKStampTextGenerator Bind()
    {
        FQKStampTextGenerator Generator;
        Generator.RequestGenerateText = [this](const FQKStampTextRequest& Request, FQKStampTextCompletion&& OnComplete) {
            Requests.push_back({Request, std::move(OnComplete)});
        };
        return Generator;
    }
    void Answer(size_t Index, bool bSuccess, const FString& Text) { Requests.at(Index).OnComplete(bSuccess, Text); }
};

class FStampBrowserFixture : public FAppDialogsFixture
{
protected:
    void SetUp() override
    {
        SavedSettings = FZUVURoriduzSettings::Get();
        FZUVURoriduzSettings& Settings = FZUVURoriduzSettings::Get();
        Settings.PluginBaseDir = QELMARK_APP_FAKE_SD_LIBRARY_DIR;
        Settings.GgmlDirectory = QELMARK_APP_FAKE_SD_LIBRARY_DIR;
        Settings.LibraryDirectories["StableDiffusionCpp"] = QELMARK_APP_FAKE_SD_LIBRARY_DIR;
        UQKStampBrowser::SetTextGenerator(TextGenerator.Bind());
        FAppDialogsFixture::SetUp();
        if (HasFatalFailure())
            return;
        Browser = AppSubsystem->GetStampBrowser();
        ASSERT_NE(Browser, nullptr);
        View = Browser->GetView();
        ASSERT_NE(View, nullptr);

        FakeLibrary = FPlatformDynamicLibrary::GetDllHandle(FPaths::Combine(QELMARK_APP_FAKE_SD_LIBRARY_DIR, "libstable-diffusion.so"));
        ASSERT_NE(FakeLibrary, nullptr);
        SetReturnNull = reinterpret_cast<void (*)(int)>(FPlatformDynamicLibrary::GetDllExport(FakeLibrary, "fake_sd_set_return_null"));
        ASSERT_NE(SetReturnNull, nullptr);

        const FString Weights = UMLWeightsDownloaderSubsystem::GetWeightsDirectory();
        std::filesystem::create_directories(Weights.c_str());
        for (const FStableDiffusionWeightFile& Row : UStableDiffusionCppSubsystem::GetModelFiles(EStableDiffusionModel(Browser->VibeModel)))
            std::ofstream(UMLWeightsDownloaderSubsystem::GetWeightFilePath(Row.FileName).c_str(), std::ios::binary) << "weights";
        std::ofstream(UMLWeightsDownloaderSubsystem::GetWeightFilePath(UONNXProcessingCppSubsystem::WeightFileName).c_str(),
                      std::ios::binary)
            << "onnx";
        MatteRuntime = std::make_shared<FStampMatteRuntime>();
        FNNERuntimeRegistry::Register(MatteRuntime);
    }
    void TearDown() override
    {
        FNNERuntimeRegistry::Unregister("NNERuntimeORTCpu");
        FAppDialogsFixture::TearDown();
        if (FakeLibrary)
            FPlatformDynamicLibrary::FreeDllHandle(FakeLibrary);
        UQKStampBrowser::SetTextGenerator({});
        FZUVURoriduzSettings::Get() = SavedSettings;
    }

    /** Runs frames until Done or the time is up. */
    template <typename F>
    bool Pump(F&& Done, double Seconds = 30.0)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            App->TickFrame();
            FGameThreadTasks::ProcessPending();
            FPlatformProcess::Sleep(0.001f);
        }
        return true;
    }
    /** Generates from Prompt through the "Generate" button and waits for the result. */
    bool GenerateAndWait(const FString& Prompt)
    {
        View->SetPrompt(Prompt);
        View->PressGenerate();
        return Pump([&] { return !Browser->bGenerating; });
    }
    FColor GeneratedPixel(int32 X, int32 Y) const { return Browser->GeneratedPixels.at(size_t(Y) * Browser->GeneratedWidth + X); }
    static FString StampsFolder() { return QK::GetStampsFolderPath(); }
    static FString StampFile(const FString& Name) { return FPaths::Combine(StampsFolder(), Name); }
    static std::string ReadFile(const FString& Path)
    {
        std::ifstream File(Path.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }
    /** A Width x Height image of one colour, as the generator would hand it over. */
    static FImage Solid(int32 Width, int32 Height, FColor Color)
    {
        FImage Image(Width, Height, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        for (int64 I = 0; I < Image.GetNumPixels(); ++I)
            std::memcpy(&Image.RawData[size_t(I) * 4], &Color, 4);
        return Image;
    }

    FZUVURoriduzSettings SavedSettings;
    FRecordedTextGenerator TextGenerator;
    UQKStampBrowser* Browser = nullptr;
    std::shared_ptr<QK::FStampBrowserView> View;
    void* FakeLibrary = nullptr;
    void (*SetReturnNull)(int) = nullptr;
    std::shared_ptr<FStampMatteRuntime> MatteRuntime;
};
