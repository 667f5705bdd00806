#pragma once

// The real application window under Xvfb for the texture-edit tools' window tests: the application
// started as it starts its tools (game mode, OpenGL renderer, palette rows) with its user folders in
// a temporary folder, no grid drawn, input sent through the window hooks as the platform sends it,
// and a white, UV-mapped square facing the camera carrying one base-colour texture. Captures are
// also written to Screenshots/ for a person to look at.

#include "WindowTestSupport.h"
#include "XvfbDisplay.h"

#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/GameViewportClient.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "ToolsFrameworkDemoGameModeBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace TexturedSquareWindow
{
/** Half the square's side and its distance in front of the camera, in world units. */
inline constexpr double Half = 60.0;
inline constexpr double Distance = 300.0;

/** A square in the plane spanned by Right and Up with u along Right and v along Up. */
inline UE::Geometry::FDynamicMesh3 MakeSquare(const FVector& Right, const FVector& Up)
{
    UE::Geometry::FDynamicMesh3 Mesh;
    const double Signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& S : Signs)
        Mesh.AppendVertex(Right * (S[0] * Half) + Up * (S[1] * Half));
    Mesh.AppendTriangle(0, 1, 2);
    Mesh.AppendTriangle(0, 2, 3);
    Mesh.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    UVs->ClearElements();
    for (const auto& S : Signs)
    {
        const float UV[2] = {float(0.5 + 0.5 * S[0]), float(0.5 + 0.5 * S[1])};
        UVs->AppendElement(UV);
    }
    UVs->SetTriangle(0, UE::Geometry::FIndex3i(0, 1, 2));
    UVs->SetTriangle(1, UE::Geometry::FIndex3i(0, 2, 3));
    return Mesh;
}

inline bool IsReddish(const FColor& C) { return C.R > C.G + 80 && C.R > C.B + 80; }

class FTexturedSquareWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Display.Start())
            GTEST_SKIP() << "No Xvfb binary or display";
        Folders = std::make_unique<FWindowTestUserFolders>("texedit_window");
        std::unique_ptr<FGlfwApplicationPlatform> Platform = FGlfwApplicationPlatform::Create(FWindowSettings());
        ASSERT_TRUE(Platform) << "no window on the X server";
        FApplicationSettings Settings;
        Settings.GameModeClass = AToolsFrameworkDemoGameModeBase::StaticClass();
        App = std::make_unique<FEngineApplication>(Settings, std::make_unique<FOpenGLRenderer>(), std::move(Platform));
        ASSERT_TRUE(App->Startup());
        App->RunFrames(10);
        Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
        Scene = UZVSceneSubsystem::GetInstance();
        Renderer = FOpenGLRenderer::Get();
        ASSERT_TRUE(Tools && Scene && Tools->ContextActor && Renderer);
        UZVSceneSettings::SetShowGrid(false);
        Renderer->GetGridSettings().bVisible = false;
    }
    void TearDown() override
    {
        if (App)
        {
            if (Tools && Tools->HaveActiveTool())
                Tools->CancelOrCompleteActiveTool(true);
            App->Shutdown();
        }
        Folders.reset();
    }
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel)
    {
        SendWindowInput(Type, Key, Pixel);
        App->RunFrames(2);
    }
    std::vector<FColor> Capture(const char* Name) { return CaptureWindowPixels(*App, Name, CaptureSize); }
    /** Reddish pixels in a box of 30 x 30 pixels around (CentreX, CentreY). */
    size_t CountReddish(const std::vector<FColor>& Pixels, int32 CentreX, int32 CentreY) const
    {
        size_t Count = 0;
        for (int32 Y = CentreY - 15; Y < CentreY + 15; ++Y)
            for (int32 X = CentreX - 15; X < CentreX + 15; ++X)
                if (X >= 0 && Y >= 0 && X < CaptureSize.X && Y < CaptureSize.Y)
                    Count += IsReddish(Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)]) ? 1 : 0;
        return Count;
    }

    /** The white square facing the camera at Distance, selected, with one TextureSize² base colour. */
    UDynamicMeshSO* AddWhiteSquare(int32 TextureSize)
    {
        const FTransform Camera = Tools->ContextActor->GetCameraTransform();
        const FQuat Q = Camera.GetRotation();
        const UE::Geometry::FDynamicMesh3 Square = MakeSquare(Q.GetAxisY(), Q.GetAxisZ());
        UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Square);
            Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
        });
        UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
        UZVMaterial* Material = NewObject<UZVMaterial>(Set);
        Material->BaseColorImage = FImage(TextureSize, TextureSize, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        std::memset(Material->BaseColorImage.RawData.data(), 255, Material->BaseColorImage.RawData.size());
        Set->Materials.push_back(Material);
        Object->SetMaterialSet(Set);
        Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
        return Object;
    }

    FXvfbDisplay Display;
    std::unique_ptr<FWindowTestUserFolders> Folders;
    std::unique_ptr<FEngineApplication> App;
    URuntimeToolsFrameworkSubsystem* Tools = nullptr;
    UZVSceneSubsystem* Scene = nullptr;
    FOpenGLRenderer* Renderer = nullptr;
    FIntPoint CaptureSize = FIntPoint(0, 0);
};
} // namespace TexturedSquareWindow
