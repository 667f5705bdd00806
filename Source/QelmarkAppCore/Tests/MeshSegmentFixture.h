#pragma once

// The headless application with the "AI Select" tool on the selection tests' grid (see
// MeshSelectionFixture.h: pixels, grid points and triangle IDs map onto each other exactly), the
// segmentation service running on its stand-in SAM library, and a viewport that answers captures
// with a picture of the grid: dark background, grey grid, and the selection highlight in red on
// the selected triangles while the object shows its selection. The stand-in's masks are rectangles
// the tests choose: a box prompt gives the box, a text prompt the image's top-left quarter.

#include "MeshSelectionFixture.h"

#include "FakeControl.h"
#include "Sam3CppModels.h"
#include "Sam3CppModule.h"
#include "Sam3CppSubsystem.h"
#include "ZUVURoriduzSettings.h"

#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "HAL/FileManager.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "Modules/ModuleManager.h"
#include "RuntimeToolsFramework/ZVViewportCaptureProvider.h"
#include "Tools/Segmentation/QKMeshSegmentTool.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

/** Answers viewport captures after the next frame with the grid as the fixture's camera sees it. */
class UMeshSegmentTestViewportClient : public UGameViewportClient, public IZVViewportCaptureProvider
{
    OBJECT_BODY(UMeshSegmentTestViewportClient, UGameViewportClient)

public:
    void RequestViewportCapture(FZVViewportCaptureCallback Callback, const FIntRect& Rect) override
    {
        Pending.push_back({std::move(Callback), Rect});
    }
    /** Serves every request queued before this call. */
    void Serve()
    {
        std::vector<FRequest> Serving;
        Serving.swap(Pending);
        for (FRequest& Request : Serving)
        {
            FIntRect Rect = Request.Rect;
            if (Rect.Width() < 1 || Rect.Height() < 1)
                Rect = FIntRect(FIntPoint(0, 0), ViewportSize);
            std::vector<FColor> Pixels;
            Pixels.reserve(size_t(Rect.Width()) * size_t(Rect.Height()));
            for (int32 Y = Rect.Min.Y; Y < Rect.Max.Y; ++Y)
                for (int32 X = Rect.Min.X; X < Rect.Max.X; ++X)
                    Pixels.push_back(PixelColor(X, Y));
            ++Served;
            Request.Callback(std::move(Pixels), Rect, ViewportSize);
        }
    }
    /** The grid triangle that pixel (X, Y) shows, or -1. */
    static int32 TriangleAtPixel(int32 X, int32 Y)
    {
        const double GridY = (X + 0.5 - 400.0) / 0.8;
        const double GridZ = (300.0 - (Y + 0.5)) / 0.8;
        const double U = (GridY + 100.0) / 20.0, V = (GridZ + 100.0) / 20.0;
        if (U < 0 || V < 0 || U >= 10 || V >= 10)
            return -1;
        const int32 Column = int32(U), Row = int32(V);
        const bool bBelowDiagonal = U - Column >= V - Row;
        return 2 * (Row * 10 + Column) + (bBelowDiagonal ? 0 : 1);
    }

    UDynamicMeshSO* Object = nullptr;
    /** Off: the picture never shows the highlight, as when the selection faces away from the camera. */
    bool bShowHighlight = true;
    int32 Served = 0;

private:
    struct FRequest
    {
        FZVViewportCaptureCallback Callback;
        FIntRect Rect;
    };
    FColor PixelColor(int32 X, int32 Y) const
    {
        const int32 Triangle = TriangleAtPixel(X, Y);
        if (Triangle < 0 || !Object)
            return FColor(20, 20, 20, 255);
        if (bShowHighlight && Object->IsElementSelectionEnabled() && Object->IsTriangleSelected(Triangle))
            return FColor(220, 90, 40, 255);
        return FColor(120, 120, 120, 255);
    }
    std::vector<FRequest> Pending;
};

class FMeshSegmentFixture : public FMeshSelectionFixture
{
protected:
    void SetUp() override
    {
        // The test's own references keep the stand-ins, and their control blocks, across module restarts.
        GgmlHandle = dlopen(QELMARK_APP_FAKE_SAM3_GGML_DIR "/libggml.so", RTLD_NOW | RTLD_LOCAL);
        Sam3Handle = dlopen(QELMARK_APP_FAKE_SAM3_DIR "/libsam3.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(GgmlHandle, nullptr) << dlerror();
        ASSERT_NE(Sam3Handle, nullptr) << dlerror();
        Fake = reinterpret_cast<FFakeSam3Control* (*)()>(dlsym(Sam3Handle, "fake_sam3_control"))();
        ASSERT_NE(Fake, nullptr);
        *Fake = FFakeSam3Control();
        SavedSettings = FZUVURoriduzSettings::Get();
        PluginDir = std::filesystem::temp_directory_path() / ("qelmark_segment_plugin_" + std::to_string(::getpid()));
        std::filesystem::create_directories(PluginDir);
        FZUVURoriduzSettings::Get().PluginBaseDir = PluginDir.string();
        FZUVURoriduzSettings::Get().GgmlDirectory = QELMARK_APP_FAKE_SAM3_GGML_DIR;
        FZUVURoriduzSettings::Get().LibraryDirectories["Sam3Cpp"] = QELMARK_APP_FAKE_SAM3_DIR;

        FMeshSelectionFixture::SetUp();
        if (HasFatalFailure())
            return;
        const FSam3CppModule* Module = FSam3CppModule::GetLoaded();
        if (!Module || !Module->IsNativeLoaded())
        {
            FModuleManager::Get().UnloadModule("Sam3Cpp");
            FModuleManager::Get().LoadModule("Sam3Cpp");
            Module = FSam3CppModule::GetLoaded();
        }
        ASSERT_TRUE(Module && Module->IsNativeLoaded()) << "the stand-in SAM library loads";
        Service = USam3CppSubsystem::Get();
        ASSERT_NE(Service, nullptr);
        IFileManager::Get().MakeDirectory(UMLWeightsDownloaderSubsystem::GetWeightsDirectory().c_str(), true);
        for (ESam3Model Model : {ESam3Model::SAM2_1_HieraTiny, ESam3Model::SAM3_Visual, ESam3Model::SAM3_Full, ESam3Model::EdgeTAM})
            std::ofstream(UMLWeightsDownloaderSubsystem::GetWeightFilePath(GetSam3ModelFileName(Model)), std::ios::binary)
                << FakeSam3ModelMagic;

        GetMutableDefault<UQKMeshSegmentToolSettings>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UQKMeshSegmentTool>(), "AI Select",
                                                          NewObject<UQKMeshSegmentToolBuilder>(GetTransientPackage()));
        OriginalViewport = GEngine->GameViewport.Get();
        Capture = NewObject<UMeshSegmentTestViewportClient>(GetTransientPackage());
        Capture->AddToRoot();
        Capture->Object = Object;
        GEngine->GameViewport = Capture;
    }
    void TearDown() override
    {
        if (Tools && Tools->HaveActiveTool())
            Tools->CancelOrCompleteActiveTool(true);
        if (GEngine && OriginalViewport)
            GEngine->GameViewport = OriginalViewport;
        if (Capture)
            Capture->RemoveFromRoot();
        if (App)
            FMeshSelectionFixture::TearDown();
        FModuleManager::Get().UnloadModule("Sam3Cpp");
        FZUVURoriduzSettings::Get() = SavedSettings;
        std::error_code Ignored;
        std::filesystem::remove_all(PluginDir, Ignored);
        if (Sam3Handle)
            dlclose(Sam3Handle);
        if (GgmlHandle)
            dlclose(GgmlHandle);
    }

    /** The application frame, then the captures of the frame just drawn, then the tools' tick. */
    void Frame() override
    {
        if (Capture && OriginalViewport)
        {
            Capture->World = OriginalViewport->World;
            Capture->ViewportSize = OriginalViewport->ViewportSize.X > 0 ? OriginalViewport->ViewportSize : FIntPoint(800, 600);
        }
        App->TickFrame();
        if (Capture)
            Capture->Serve();
        Tools->Tick(1.0f / 60.0f);
    }

    /** Runs frames until Done or about ten seconds have passed. */
    template <typename F>
    bool PumpUntil(F&& Done)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    UQKMeshSegmentTool* BeginSegment(EQKMeshSegmentMode Mode)
    {
        auto* Tool = Cast<UQKMeshSegmentTool>(Tools->BeginToolByName("AI Select"));
        if (Tool)
        {
            Tool->Settings->MainMode = Mode;
            Frame();
            Frame();
        }
        return Tool;
    }
    /** A box dragged from one grid point to another (y, z). */
    void DragBox(double Y0, double Z0, double Y1, double Z1)
    {
        const FVector2D From = PixelAt(Y0, Z0) + FVector2D(0.5, 0.5);
        const FVector2D To = PixelAt(Y1, Z1) + FVector2D(0.5, 0.5);
        Drag("LeftMouseButton", From, To, 4);
    }
    /** Runs a one-shot request and waits for its answer; false when none came. */
    bool Segment(UQKMeshSegmentTool* Tool, void (UQKMeshSegmentTool::*Command)())
    {
        (Tool->*Command)();
        if (!Tool->bSegmentInFlight)
            return false;
        return PumpUntil([&] { return !Tool->bSegmentInFlight && !Tool->IsCapturePending(); });
    }
    /** The triangles of the cells in rows Row0..Row1 and columns Column0..Column1, sorted. */
    static std::vector<int32> CellBlock(int32 Row0, int32 Row1, int32 Column0, int32 Column1)
    {
        std::vector<int32> Triangles;
        for (int32 Row = Row0; Row <= Row1; ++Row)
            for (int32 Column = Column0; Column <= Column1; ++Column)
                for (int32 Triangle : CellTriangles(Row, Column))
                    Triangles.push_back(Triangle);
        return Sorted(Triangles);
    }

    void* GgmlHandle = nullptr;
    void* Sam3Handle = nullptr;
    FFakeSam3Control* Fake = nullptr;
    FZUVURoriduzSettings SavedSettings;
    std::filesystem::path PluginDir;
    USam3CppSubsystem* Service = nullptr;
    UGameViewportClient* OriginalViewport = nullptr;
    UMeshSegmentTestViewportClient* Capture = nullptr;
};
