// The sculpt tool in a real window under Xvfb, on a dense sphere facing the camera: a stroke dragged
// across it raises the surface where it went and the window shows the change; Ctrl+Z then gives the
// mesh back bit for bit (positions, triangles, normals) and the window shows it as before; redo
// brings the stroke back bit for bit, and a stroke after an undo still sculpts the restored surface.
// Halfway through a stroke, at its end, after undo and after redo, the window drawn by partial render
// updates matches what a proxy built afresh draws, and nothing rebuilt the whole proxy. Strokes with
// and without dynamic remeshing. The pictures are kept in Screenshots/.

#include "ToolWindowTest.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/GameViewportClient.h"
#include "Components/DynamicMeshComponent.h"
#include "Generators/SphereGenerator.h"
#include "MeshScene/DynamicMeshSO.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "Tools/Sculpt/ZVDynamicMeshSculptTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
using UE::Geometry::FDynamicMesh3;

constexpr double Distance = 600.0;

/** Where two meshes differ in positions, triangles or overlay normals; empty when in nothing. */
std::string Difference(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    if (A.VertexCount() != B.VertexCount() || A.TriangleCount() != B.TriangleCount())
        return "counts";
    for (int32 V : A.VertexIndicesItr())
        if (!B.IsVertex(V) || A.GetVertex(V) != B.GetVertex(V))
            return "vertex " + std::to_string(V);
    const auto* NormalsA = A.Attributes()->PrimaryNormals();
    const auto* NormalsB = B.Attributes()->PrimaryNormals();
    for (int32 T : A.TriangleIndicesItr())
    {
        if (!B.IsTriangle(T) || A.GetTriangle(T) != B.GetTriangle(T))
            return "triangle " + std::to_string(T);
        for (int32 Corner = 0; Corner < 3; ++Corner)
            if (NormalsA->GetElementAtVertex(T, A.GetTriangle(T)[Corner]) != NormalsB->GetElementAtVertex(T, B.GetTriangle(T)[Corner]))
                return "normal at triangle " + std::to_string(T);
    }
    return "";
}

class FSculptWindowTest : public FToolWindowTest
{
protected:
    FSculptWindowTest() : FToolWindowTest("sculpt") {}

    FDynamicMesh3 MeshOf(UDynamicMeshSO* Object) const
    {
        FDynamicMesh3 Copy;
        Object->ProcessMesh([&](const FDynamicMesh3& Mesh) { Copy = Mesh; });
        return Copy;
    }
    /** Pixels around the sphere (not the panels, whose title bars follow the focus) that moved clearly. */
    size_t CountChanged(const std::vector<FColor>& Before, const std::vector<FColor>& After) const
    {
        size_t Count = 0;
        for (int32 Y = std::max(CaptureSize.Y / 2 - 250, 0); Y < std::min(CaptureSize.Y / 2 + 250, CaptureSize.Y); ++Y)
            for (int32 X = std::max(CaptureSize.X / 2 - 250, 0); X < std::min(CaptureSize.X / 2 + 250, CaptureSize.X); ++X)
            {
                const size_t Index = size_t(Y) * size_t(CaptureSize.X) + size_t(X);
                Count += std::abs(Before[Index].R - After[Index].R) + std::abs(Before[Index].G - After[Index].G) +
                                 std::abs(Before[Index].B - After[Index].B) > 30;
            }
        return Count;
    }
    void Send(EApplicationInputEventType Type, const char* Key, FVector2D Pixel, FApplicationModifierState Modifiers = {})
    {
        SendWindowInput(Type, Key, Pixel, Modifiers);
        App->RunFrames(2);
    }
};
} // namespace

TEST_F(FSculptWindowTest, AStrokeOnADenseSphereShowsAndCtrlZGivesTheMeshBackBitForBit)
{
    // About 180 000 triangles, radius 100, in front of the camera.
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = 100.0;
    Sphere.NumPhi = 300;
    Sphere.NumTheta = 300;
    const FDynamicMesh3 Dense(&Sphere.Generate());
    const FTransform Camera = Tools->ContextActor->GetCameraTransform();
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMesh(App->GetWorld(), Dense);
        Created->SetTransform(FTransform(Camera.GetLocation() + Camera.GetRotation().GetAxisX() * Distance));
    });
    ASSERT_NE(Object, nullptr);
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const FVector2D Centre(0.5 * Size.X, 0.5 * Size.Y);
    const FVector2D From = Centre - FVector2D(40, 0), To = Centre + FVector2D(40, 0);
    FApplicationModifierState Control;
    Control.bControl = true;

    for (const bool bRemesh : {false, true})
    {
        SCOPED_TRACE(bRemesh ? "remeshing" : "fixed topology");
        Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
        auto* Tool = Cast<UZVDynamicMeshSculptTool>(Tools->BeginToolByName("Sculpt"));
        ASSERT_NE(Tool, nullptr);
        Tool->SculptProperties->PrimaryBrushType = EDynamicMeshSculptBrushType::Offset;
        Tool->RemeshProperties->bEnableRemeshing = bRemesh;
        Tool->ExtendedSettings->RemeshTargetSize = 0;
        Tool->BrushProperties->BrushSize.AdaptiveSize = 0.1f;
        // The pointer rests where the stroke ends, so the brush stands in the same place in every picture.
        Send(EApplicationInputEventType::MouseMove, "", To);
        const FDynamicMesh3 Before = MeshOf(Object);
        const std::vector<FColor> BeforePixels = Capture(bRemesh ? "sculpt_remesh_before.png" : "sculpt_before.png");

        const auto DragStroke = [&](const std::function<void()>& MidStroke) {
            Send(EApplicationInputEventType::MouseMove, "", From);
            Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
            for (int32 Step = 1; Step <= 10; ++Step)
            {
                Send(EApplicationInputEventType::MouseMove, "", From + (To - From) * (Step / 10.0));
                if (Step == 5 && MidStroke)
                    MidStroke();
            }
            Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", To);
        };
        // Stamps, the stroke's end, undo and redo draw by updating the triangles and vertices they
        // changed: since the last check nothing rebuilt the whole proxy, and the window shows what a
        // proxy built afresh from the mesh shows (whose build the count then takes in).
        UDynamicMeshComponent* Component = Object->GetDynamicMeshComponent();
        int32 FullUpdates = Component->GetFullUpdateCount();
        const std::string Prefix = bRemesh ? "sculpt_remesh_" : "sculpt_";
        const auto ExpectDrawnAsBuilt = [&](const std::string& Step) {
            SCOPED_TRACE(Step);
            EXPECT_EQ(Component->GetFullUpdateCount(), FullUpdates) << "no full update";
            const std::vector<FColor> Updated = Capture((Prefix + Step + ".png").c_str());
            Component->MarkRenderStateDirty();
            App->RunFrames(2);
            EXPECT_LT(CountChanged(Updated, Capture((Prefix + Step + "_rebuilt.png").c_str())), 10u) << "updated as a fresh build draws";
            FullUpdates = Component->GetFullUpdateCount();
            return Updated;
        };
        DragStroke([&] { EXPECT_GT(CountChanged(BeforePixels, ExpectDrawnAsBuilt("midstroke")), 10u) << "the stroke so far is seen"; });
        const std::vector<FColor> Sculpted = ExpectDrawnAsBuilt("stroke");
        const FDynamicMesh3 After = MeshOf(Object);
        ASSERT_NE(Difference(After, Before), "") << "the stroke changed the mesh";
        if (bRemesh)
            EXPECT_NE(After.TriangleCount(), Before.TriangleCount());
        EXPECT_GT(CountChanged(BeforePixels, Sculpted), 100u) << "the raised band is seen";

        Send(EApplicationInputEventType::KeyDown, "Z", To, Control);
        Send(EApplicationInputEventType::KeyUp, "Z", To, Control);
        App->RunFrames(2);
        EXPECT_EQ(Difference(MeshOf(Object), Before), "") << "undo gives the mesh back bit for bit";
        EXPECT_LT(CountChanged(BeforePixels, ExpectDrawnAsBuilt("undone")), 10u) << "and the window shows it as before";

        // Redo brings the stroke back bit for bit; after undoing it again, the tool (which follows
        // what undo wrote rather than rebuilding its index) sculpts the surface undo restored.
        Tools->GetSceneHistory()->Redo();
        App->RunFrames(2);
        EXPECT_EQ(Difference(MeshOf(Object), After), "") << "redo gives the stroke back bit for bit";
        EXPECT_GT(CountChanged(BeforePixels, ExpectDrawnAsBuilt("redone")), 100u);
        Send(EApplicationInputEventType::KeyDown, "Z", To, Control);
        Send(EApplicationInputEventType::KeyUp, "Z", To, Control);
        App->RunFrames(2);
        ASSERT_EQ(Difference(MeshOf(Object), Before), "");
        DragStroke(nullptr);
        const FDynamicMesh3 Again = MeshOf(Object);
        EXPECT_NE(Difference(Again, Before), "") << "a stroke after undo still reaches the surface";
        EXPECT_TRUE(Again.CheckValidity(false));
        EXPECT_GT(CountChanged(BeforePixels, Capture(bRemesh ? "sculpt_remesh_again.png" : "sculpt_again.png")), 100u);
        Send(EApplicationInputEventType::KeyDown, "Z", To, Control);
        Send(EApplicationInputEventType::KeyUp, "Z", To, Control);
        App->RunFrames(2);
        EXPECT_EQ(Difference(MeshOf(Object), Before), "") << "and its undo gives the mesh back bit for bit";
        Tools->CancelOrCompleteActiveTool(false);
        App->RunFrames(2);
    }
}
