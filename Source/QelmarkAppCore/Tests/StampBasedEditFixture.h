#pragma once

// The headless application with the "AI Stamp Edit" tool registered, a textured square facing the
// camera (see TexturePaintFixture.h for its pixel and texel mapping) whose texture is a colour ramp,
// and the local image service started on its stand-in library, whose edit answers the reference
// image with red and blue inverted. Tests steer the stand-in through its exports.

#include "TexturePaintFixture.h"

#include "HAL/PlatformDynamicLibrary.h"
#include "Logging/Log.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "StableDiffusionCppModule.h"
#include "StableDiffusionCppSubsystem.h"
#include "Tools/StampEdit/QKStampBasedEditTool.h"
#include "ZUVURoriduzSettings.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

/** Log lines of one category, from any thread. */
class FStampEditLogCapture : public FOutputDevice
{
public:
    FStampEditLogCapture() { FLogging::AddOutputDevice(this); }
    ~FStampEditLogCapture() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type, const FName& Category) override
    {
        std::lock_guard Lock(Mutex);
        Lines.push_back({Category.ToString(), Message});
    }
    int32 Count(const FString& Category, const FString& Text) const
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

class FStampBasedEditFixture : public FTexturePaintFixture
{
protected:
    static constexpr int32 TextureSize = 512;

    void SetUp() override
    {
        FTexturePaintFixture::SetUp();
        GetMutableDefault<UQKStampBasedEditToolSettings>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKStampBasedEditTool>(), "AI Stamp Edit",
                                                          NewObject<UQKStampBasedEditToolBuilder>(GetTransientPackage()));
        SavedServiceSettings = FZUVURoriduzSettings::Get();
    }
    void TearDown() override
    {
        if (Tools && Tools->HaveActiveTool())
            Tools->CancelOrCompleteActiveTool(true);
        FTexturePaintFixture::TearDown();
        FModuleManager::Get().UnloadModule("StableDiffusionCpp");
        if (FakeHandle)
            FPlatformDynamicLibrary::FreeDllHandle(FakeHandle);
        FZUVURoriduzSettings::Get() = SavedServiceSettings;
    }

    /** Restarts the image module on the stand-in library and writes the edit model's weight files,
        so no download is ever attempted; false when the stand-in did not load. */
    bool StartImageService()
    {
        FModuleManager::Get().UnloadModule("StableDiffusionCpp");
        FZUVURoriduzSettings& Current = FZUVURoriduzSettings::Get();
        std::filesystem::create_directories(TempDir / "plugin");
        Current.PluginBaseDir = FString((TempDir / "plugin").string());
        Current.GgmlDirectory = QELMARK_APP_FAKE_SD_LIBRARY_DIR;
        Current.LibraryDirectories["StableDiffusionCpp"] = QELMARK_APP_FAKE_SD_LIBRARY_DIR;
        FModuleManager::Get().LoadModule("StableDiffusionCpp");
        const FStableDiffusionCppModule* Module = FStableDiffusionCppModule::GetLoaded();
        if (!Module || !Module->IsNativeLoaded())
            return false;
        FakeHandle = FPlatformDynamicLibrary::GetDllHandle(FPaths::Combine(QELMARK_APP_FAKE_SD_LIBRARY_DIR, "libstable-diffusion.so"));
        if (!FakeHandle)
            return false;
        FakeCall<void (*)()>("fake_sd_reset")();
        std::filesystem::create_directories(std::string(UMLWeightsDownloaderSubsystem::GetWeightsDirectory()));
        for (const FStableDiffusionWeightFile& Row : UStableDiffusionCppSubsystem::GetModelFiles(EStableDiffusionModel::FLUX2_Klein_4B))
            std::ofstream(std::string(UMLWeightsDownloaderSubsystem::GetWeightFilePath(Row.FileName)), std::ios::binary) << "weights";
        return true;
    }
    template <typename F>
    F FakeCall(const char* Name)
    {
        return reinterpret_cast<F>(FPlatformDynamicLibrary::GetDllExport(FakeHandle, Name));
    }
    void SetFakeDelayMs(int Ms) { FakeCall<void (*)(int)>("fake_sd_set_delay_ms")(Ms); }
    void SetFakeFails(bool bFail) { FakeCall<void (*)(int)>("fake_sd_set_return_null")(bFail ? 1 : 0); }

    /** Frames until Done or a few seconds passed. */
    template <typename F>
    bool FrameUntil(F&& Done)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Frame();
        }
        return true;
    }

    /** Press at From, move in four steps to To and once more there (the drag target sees each
        position a frame late), release. */
    void DragOnSquare(FVector2D From, FVector2D To)
    {
        Press("LeftMouseButton", From);
        for (int32 Step = 1; Step <= 4; ++Step)
            Move(From + (To - From) * (Step / 4.0));
        Move(To);
        Release("LeftMouseButton", To);
        Frame();
    }

    /** The ramp texel (x, y): red x / 2, green y / 2, blue 100. */
    static FColor RampColor(int32 X, int32 Y) { return FColor(uint8(X / 2), uint8(Y / 2), 100, 255); }
    static FImage MakeRamp()
    {
        FImage Image(TextureSize, TextureSize, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        for (int32 Y = 0; Y < TextureSize; ++Y)
            for (int32 X = 0; X < TextureSize; ++X)
            {
                const FColor Color = RampColor(X, Y);
                std::memcpy(&Image.RawData[(size_t(Y) * TextureSize + X) * 4], &Color, 4);
            }
        return Image;
    }

    /** The tool on the ramp square, with a stamp of radius 0.4 x 100 placed at the square's centre
        by a drag (which leaves the rotation at the drag's angle, here reset to 0). */
    UQKStampBasedEditTool* StartWithPlacedStamp(UDynamicMeshSO*& Object)
    {
        Object = AddTexturedSquare({MakeRamp()});
        auto* Tool = Start<UQKStampBasedEditTool>("AI Stamp Edit");
        if (!Tool)
            return nullptr;
        Frame();
        DragOnSquare(PixelAt(0, 0), PixelAt(0, 30));
        Tool->Settings->StampRadius = 0.4f;
        Tool->Settings->StampRotation = 0.0f;
        Frame();
        return Tool;
    }

    static FColor ImagePixel(const FImage& Image, int32 X, int32 Y) { return PixelOf(Image, X, Y); }
    FColor Texel(const UQKStampBasedEditTool* Tool, int32 X, int32 Y) const
    {
        return Tool->GetTexturePixels()[size_t(Y) * TextureSize + size_t(X)];
    }

    void* FakeHandle = nullptr;
    FZUVURoriduzSettings SavedServiceSettings;
    FStampEditLogCapture Log;
};
