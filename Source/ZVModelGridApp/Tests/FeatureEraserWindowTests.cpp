// The "Feature Eraser" tool in a real window under Xvfb: a grey, UV-mapped sheet facing the camera
// with a disc of triangles selected; starting the tool erases the disc, fills it and paints the new
// island orange, which the viewport shows where the disc was, and accept keeps it on the object.

#include "ToolWindowTest.h"
#include "XvfbDisplay.h"
#include "Application/EngineApplication.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/GameViewportClient.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "Tools/FeatureEraser/QKFeatureEraserTool.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

namespace
{
constexpr int32 Cells = 12;
constexpr double Half = 60.0;
constexpr double Distance = 300.0;

/** A Cells x Cells sheet in the plane of Right and Up, u along Right over [0, 0.6], v along Up over
    [0, 0.9]; DiscOut receives the triangles within a quarter of the side of the centre. */
UE::Geometry::FDynamicMesh3 MakeSheet(const FVector& Right, const FVector& Up, std::vector<int32>& DiscOut)
{
    UE::Geometry::FDynamicMesh3 Mesh;
    Mesh.EnableAttributes();
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    for (int32 Y = 0; Y <= Cells; ++Y)
        for (int32 X = 0; X <= Cells; ++X)
        {
            const double S = double(X) / Cells, T = double(Y) / Cells;
            Mesh.AppendVertex(Right * ((S * 2 - 1) * Half) + Up * ((T * 2 - 1) * Half));
            const float UV[2] = {float(S * 0.6), float(T * 0.9)};
            UVs->AppendElement(UV);
        }
    for (int32 Y = 0; Y < Cells; ++Y)
        for (int32 X = 0; X < Cells; ++X)
        {
            const int32 V = Y * (Cells + 1) + X;
            const bool bDisc = std::hypot(X + 0.5 - Cells / 2.0, Y + 0.5 - Cells / 2.0) < Cells / 4.0;
            for (const UE::Geometry::FIndex3i& Tri : {UE::Geometry::FIndex3i(V, V + 1, V + Cells + 2),
                                                      UE::Geometry::FIndex3i(V, V + Cells + 2, V + Cells + 1)})
            {
                // Counter-clockwise in (Right, Up): the sheet faces the camera.
                const int32 Tid = Mesh.AppendTriangle(Tri);
                UVs->SetTriangle(Tid, Tri);
                if (bDisc)
                    DiscOut.push_back(Tid);
            }
        }
    return Mesh;
}

bool IsOrange(const FColor& C) { return C.R > 180 && C.G > 60 && C.G < 190 && C.B < 80; }
// Wireframe edges are drawn dark and blend into the faces beside them: neither is a face pixel.
bool IsFace(const FColor& C) { return std::max({C.R, C.G, C.B}) > 160; }

class FFeatureEraserWindowTest : public FToolWindowTest
{
protected:
    FFeatureEraserWindowTest() : FToolWindowTest("featureeraser") {}
    /** Pixels in a small box around the window's centre, where the disc is, that Keep accepts. */
    template <typename FKeep> size_t CountAtCentre(const std::vector<FColor>& Pixels, FKeep&& Keep) const
    {
        size_t Count = 0;
        for (int32 Y = CaptureSize.Y / 2 - 10; Y < CaptureSize.Y / 2 + 10; ++Y)
            for (int32 X = CaptureSize.X / 2 - 10; X < CaptureSize.X / 2 + 10; ++X)
                Count += Keep(Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)]) ? 1 : 0;
        return Count;
    }
    size_t CountOrangeAtCentre(const std::vector<FColor>& Pixels) const { return CountAtCentre(Pixels, IsOrange); }
    /** The box's pixels that show a face, not a wireframe edge: how many edges of the fill cross
        the box depends on where its vertices fall. */
    size_t CountFaceAtCentre(const std::vector<FColor>& Pixels) const { return CountAtCentre(Pixels, IsFace); }
};
} // namespace

TEST_F(FFeatureEraserWindowTest, TheErasedDiscShowsItsOrangeIslandWhileTheToolRunsAndAfterAccept)
{
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    const FQuat Q = Camera.GetRotation();
    std::vector<int32> Disc;
    const UE::Geometry::FDynamicMesh3 Sheet = MakeSheet(Q.GetAxisY(), Q.GetAxisZ(), Disc);
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMesh(App->GetWorld(), Sheet);
        Created->SetTransform(FTransform(Camera.GetLocation() + Q.GetAxisX() * Distance));
    });
    UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Object);
    UZVMaterial* Material = NewObject<UZVMaterial>(Set);
    Material->BaseColorImage = FImage(256, 256, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::memset(Material->BaseColorImage.RawData.data(), 160, Material->BaseColorImage.RawData.size());
    Set->Materials.push_back(Material);
    Object->SetMaterialSet(Set);
    Object->EnableElementSelection();
    Object->ModifyTriangleSelectionFromList(Disc, false);
    Scene->SetSelected(Object, false, true);
    App->RunFrames(2);
    const std::vector<FColor> Before = Capture("feature_eraser_before.png");
    EXPECT_EQ(CountOrangeAtCentre(Before), 0u);

    auto* Tool = Cast<UQKFeatureEraserTool>(Tools->BeginToolByName("Feature Eraser"));
    ASSERT_NE(Tool, nullptr);
    // The fill region builds on a worker: seconds on a loaded machine, a minute only when stuck.
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Tool->CanAccept() && std::chrono::steady_clock::now() < GiveUp)
        App->RunFrames(1);
    ASSERT_TRUE(Tool->CanAccept());
    const std::vector<FColor> Running = Capture("feature_eraser_running.png");
    EXPECT_GT(CountOrangeAtCentre(Running), CountFaceAtCentre(Running) * 3 / 4) << "the preview shows the orange island where the disc was";

    ASSERT_TRUE(Tools->AcceptActiveTool());
    App->RunFrames(3);
    const std::vector<FColor> Accepted = Capture("feature_eraser_accepted.png");
    EXPECT_GT(CountOrangeAtCentre(Accepted), CountFaceAtCentre(Accepted) * 3 / 4) << "the committed mesh and texture show on the object";
}
