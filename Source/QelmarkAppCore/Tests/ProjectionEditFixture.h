#pragma once

// The headless application with the "AI Project Edit" tool registered, the textured square facing
// the camera (TexturePaintFixture.h: viewport pixel (360 + 80 u, 340 - 80 v) shows UV (u, v)) with a
// texture of four flat quadrants, and the local image service on its stand-in library, whose edit
// answers the captured image with red and blue inverted: red becomes blue, blue becomes red.

#include "TexturePaintFixture.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "HAL/PlatformDynamicLibrary.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "StableDiffusionCppModule.h"
#include "StableDiffusionCppSubsystem.h"
#include "Tools/ProjectionEdit/QKProjectionBasedTexEditTool.h"
#include "ZUVURoriduzSettings.h"

#include <chrono>
#include <fstream>
#include <thread>

class FProjectionEditFixture : public FTexturePaintFixture
{
protected:
    static constexpr int32 TextureSize = 64;
    inline static const FColor Red = FColor(255, 0, 0, 255);
    inline static const FColor Green = FColor(0, 255, 0, 255);
    inline static const FColor Blue = FColor(0, 0, 255, 255);
    inline static const FColor Yellow = FColor(255, 255, 0, 255);

    void SetUp() override
    {
        FTexturePaintFixture::SetUp();
        GetMutableDefault<UQKProjectionBasedTexEditToolSettings>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKProjectionBasedTexEditTool>(), "AI Project Edit",
                                                          NewObject<UQKProjectionBasedTexEditToolBuilder>(GetTransientPackage()));
        SavedServiceSettings = FZUVURoriduzSettings::Get();
        FZVToolMessages::Get().Clear();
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

    /** Restarts the image module on the stand-in library with the edit model's weight files in
        place, so no download is attempted; false when the stand-in did not load. */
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
        reinterpret_cast<void (*)()>(FPlatformDynamicLibrary::GetDllExport(FakeHandle, "fake_sd_reset"))();
        std::filesystem::create_directories(std::string(UMLWeightsDownloaderSubsystem::GetWeightsDirectory()));
        for (const FStableDiffusionWeightFile& Row : UStableDiffusionCppSubsystem::GetModelFiles(EStableDiffusionModel::FLUX2_Klein_4B))
            std::ofstream(std::string(UMLWeightsDownloaderSubsystem::GetWeightFilePath(Row.FileName)), std::ios::binary) << "weights";
        return true;
    }
    void SetFakeDelayMs(int Ms)
    {
        reinterpret_cast<void (*)(int)>(FPlatformDynamicLibrary::GetDllExport(FakeHandle, "fake_sd_set_delay_ms"))(Ms);
    }
    void SetFakeFails(bool bFail)
    {
        reinterpret_cast<void (*)(int)>(FPlatformDynamicLibrary::GetDllExport(FakeHandle, "fake_sd_set_return_null"))(bFail ? 1 : 0);
    }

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

    /** Red where u < 0.5 and v < 0.5, green right of it, blue above it, yellow diagonally. */
    static FColor QuadrantColor(int32 X, int32 Y)
    {
        const bool bRight = X >= TextureSize / 2, bTop = Y >= TextureSize / 2;
        return bTop ? (bRight ? Yellow : Blue) : (bRight ? Green : Red);
    }
    static FImage MakeQuadrants()
    {
        FImage Image(TextureSize, TextureSize, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        for (int32 Y = 0; Y < TextureSize; ++Y)
            for (int32 X = 0; X < TextureSize; ++X)
            {
                const FColor Color = QuadrantColor(X, Y);
                std::memcpy(&Image.RawData[(size_t(Y) * TextureSize + X) * 4], &Color, 4);
            }
        return Image;
    }
    /** The viewport pixel over UV (u, v) of the square. */
    static FVector2D PixelAtUV(double U, double V) { return FVector2D(360 + 80 * U, 340 - 80 * V); }
    /** The texel under UV (u, v). */
    static FIntPoint TexelAtUV(double U, double V) { return FIntPoint(int32(U * TextureSize), int32(V * TextureSize)); }

    /** The tool on the quadrant square after one frame, so a view has been drawn. */
    UQKProjectionBasedTexEditTool* StartTool(UDynamicMeshSO*& Object)
    {
        Object = AddTexturedSquare({MakeQuadrants()});
        auto* Tool = Start<UQKProjectionBasedTexEditTool>("AI Project Edit");
        Frame();
        return Tool;
    }
    /** Drags the rectangle From..To and captures it at Resolution. */
    void DragAndCapture(UQKProjectionBasedTexEditTool* Tool, FVector2D From, FVector2D To, int32 Resolution)
    {
        Drag("LeftMouseButton", From, To);
        Tool->Settings->CaptureResolution = Resolution;
        Tool->Capture();
    }
    /** Capture of the square with a margin, then a generated edit; false when the edit never came. */
    bool CaptureAndGenerate(UQKProjectionBasedTexEditTool* Tool)
    {
        DragAndCapture(Tool, FVector2D(350, 250), FVector2D(450, 350), 64);
        Tool->Generate();
        return FrameUntil([&] { return !Tool->IsGenerating(); }) && Tool->GetEditedImage().SizeX == 64;
    }
    /** A press, a drag in steps and a release: one brush stroke. */
    void Stroke(FVector2D From, FVector2D To, bool bErase = false)
    {
        if (bErase)
            KeyDown("LeftShift");
        Drag("LeftMouseButton", From, To, 8);
        if (bErase)
            KeyUp("LeftShift");
        Frame();
    }

    static bool HasMessage(const FString& Text)
    {
        for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
            if (Message.Text == Text)
                return true;
        return false;
    }
    static FColor Texel(const UQKProjectionBasedTexEditTool* Tool, FIntPoint At)
    {
        return Tool->GetTexturePixels()[size_t(At.Y) * TextureSize + size_t(At.X)];
    }
    static FColor ImagePixel(const FImage& Image, int32 X, int32 Y) { return PixelOf(Image, X, Y); }

    void* FakeHandle = nullptr;
    FZUVURoriduzSettings SavedServiceSettings;
};
