// The sculpt tool in a real window under Xvfb, on a dense sphere facing the camera: a stroke dragged
// across it raises the surface where it went and the window shows the change; Ctrl+Z then gives the
// mesh back bit for bit (positions, triangles, normals) and the window shows it as before; redo
// brings the stroke back bit for bit, and a stroke after an undo still sculpts the restored surface.
// Halfway through a stroke, at its end, after undo and after redo, the window drawn by partial render
// updates matches what a proxy built afresh draws, and nothing rebuilt the whole proxy. Strokes with
// and without dynamic remeshing. And whatever the user does while a stroke holds the mouse, at both
// start sizes of the window, the stroke is neither lost nor split. The pictures are kept in Screenshots/.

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
#include <ostream>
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
    /** Key down and up at Pixel (with Ctrl when bControl), all handed in before the next frame runs. */
    void QueueKeyPress(const char* Key, FVector2D Pixel, bool bControl)
    {
        FApplicationModifierState Modifiers;
        Modifiers.bControl = bControl;
        SendWindowInput(EApplicationInputEventType::KeyDown, Key, Pixel, Modifiers);
        SendWindowInput(EApplicationInputEventType::KeyUp, Key, Pixel, Modifiers);
    }
    /** About 180 000 triangles, radius 100, in front of the camera. */
    UDynamicMeshSO* AddDenseSphere()
    {
        UE::Geometry::FSphereGenerator Sphere;
        Sphere.Radius = 100.0;
        Sphere.NumPhi = 300;
        Sphere.NumTheta = 300;
        const FDynamicMesh3 Dense(&Sphere.Generate());
        const FTransform Camera = Tools->ContextActor->GetCameraTransform();
        return Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Dense);
            Created->SetTransform(FTransform(Camera.GetLocation() + Camera.GetRotation().GetAxisX() * Distance));
        });
    }
    /** Selects Object and starts the sculpt tool on it with a small offset brush; null when it did not start. */
    UZVDynamicMeshSculptTool* BeginSculpt(UDynamicMeshSO* Object, bool bRemesh)
    {
        Scene->SetSelected(Object, false, true);
        App->RunFrames(2);
        auto* Tool = Cast<UZVDynamicMeshSculptTool>(Tools->BeginToolByName("Sculpt"));
        if (Tool)
        {
            Tool->SculptProperties->PrimaryBrushType = EDynamicMeshSculptBrushType::Offset;
            Tool->RemeshProperties->bEnableRemeshing = bRemesh;
            Tool->ExtendedSettings->RemeshTargetSize = 0;
            Tool->BrushProperties->BrushSize.AdaptiveSize = 0.1f;
        }
        return Tool;
    }
    /** Presses at From, drags to To in ten steps (MidStroke, when set, runs after the fifth) and
        releases at Release. */
    void DragStroke(FVector2D From, FVector2D To, const std::function<void()>& MidStroke, FVector2D Release)
    {
        Send(EApplicationInputEventType::MouseMove, "", From);
        Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
        for (int32 Step = 1; Step <= 10; ++Step)
        {
            Send(EApplicationInputEventType::MouseMove, "", From + (To - From) * (Step / 10.0));
            if (Step == 5 && MidStroke)
                MidStroke();
        }
        if (Release != To)
            Send(EApplicationInputEventType::MouseMove, "", Release);
        Send(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", Release);
    }
    /** The window now (kept as Screenshots/Name.png), and in OutStale how many pixels it differs by
        from what a proxy built afresh from the mesh draws. */
    std::vector<FColor> CaptureAgainstFreshBuild(UDynamicMeshComponent* Component, const std::string& Name, size_t& OutStale)
    {
        const std::vector<FColor> Drawn = Capture((Name + ".png").c_str());
        Component->MarkRenderStateDirty();
        App->RunFrames(2);
        OutStale = CountChanged(Drawn, Capture((Name + "_rebuilt.png").c_str()));
        return Drawn;
    }
};
} // namespace

TEST_F(FSculptWindowTest, AStrokeOnADenseSphereShowsAndCtrlZGivesTheMeshBackBitForBit)
{
    UDynamicMeshSO* Object = AddDenseSphere();
    ASSERT_NE(Object, nullptr);
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const FVector2D Centre(0.5 * Size.X, 0.5 * Size.Y);
    const FVector2D From = Centre - FVector2D(40, 0), To = Centre + FVector2D(40, 0);
    FApplicationModifierState Control;
    Control.bControl = true;

    for (const bool bRemesh : {false, true})
    {
        SCOPED_TRACE(bRemesh ? "remeshing" : "fixed topology");
        ASSERT_NE(BeginSculpt(Object, bRemesh), nullptr);
        // The pointer rests where the stroke ends, so the brush stands in the same place in every picture.
        Send(EApplicationInputEventType::MouseMove, "", To);
        const FDynamicMesh3 Before = MeshOf(Object);
        const std::vector<FColor> BeforePixels = Capture(bRemesh ? "sculpt_remesh_before.png" : "sculpt_before.png");

        // Stamps, the stroke's end, undo and redo draw by updating the triangles and vertices they
        // changed: since the last check nothing rebuilt the whole proxy, and the window shows what a
        // proxy built afresh from the mesh shows (whose build the count then takes in).
        UDynamicMeshComponent* Component = Object->GetDynamicMeshComponent();
        int32 FullUpdates = Component->GetFullUpdateCount();
        const std::string Prefix = bRemesh ? "sculpt_remesh_" : "sculpt_";
        const auto ExpectDrawnAsBuilt = [&](const std::string& Step) {
            SCOPED_TRACE(Step);
            EXPECT_EQ(Component->GetFullUpdateCount(), FullUpdates) << "no full update";
            size_t Stale = 0;
            const std::vector<FColor> Updated = CaptureAgainstFreshBuild(Component, Prefix + Step, Stale);
            EXPECT_LT(Stale, 10u) << "updated as a fresh build draws";
            FullUpdates = Component->GetFullUpdateCount();
            return Updated;
        };
        DragStroke(From, To, [&] { EXPECT_GT(CountChanged(BeforePixels, ExpectDrawnAsBuilt("midstroke")), 10u) << "the stroke so far is seen"; }, To);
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
        DragStroke(From, To, nullptr, To);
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

namespace
{
/** What the user does while the second of two strokes holds the mouse, and what must come of it. */
enum class EMidStrokeAction
{
    Undo,
    UndoTwice,
    Escape,
    UndoThenEscape,
    Accept,
    OtherTool,
    ReleaseOutside,
    UndoRedoAtRelease,
};

struct FMidStrokeCase
{
    const char* Name;
    EMidStrokeAction Action;
};

/** A start size of the window, and whether the strokes remesh. */
struct FMidStrokeSetting
{
    FIntPoint WindowSize;
    bool bRemesh = false;
};

void PrintTo(const FMidStrokeSetting& Setting, std::ostream* Out)
{
    *Out << Setting.WindowSize.X << "x" << Setting.WindowSize.Y << (Setting.bRemesh ? ", remeshing" : "");
}

class FSculptMidStrokeWindowTest : public FSculptWindowTest, public ::testing::WithParamInterface<FMidStrokeSetting>
{
};
} // namespace

// Whatever the user does while a stroke holds the mouse, the stroke ends first, recorded whole as one
// undoable change, and nothing of it is lost or half-applied: Ctrl+Z undoes it (twice, the stroke
// before it too); Escape, or another tool started (which cancels this one), gives back the mesh as it
// was before the tool, and undoing that cancel gives every stroke back; an undo asked for before
// the Escape runs first; Enter keeps every stroke; a release outside the viewport ends the stroke. Undo and redo taken in the very frame of
// the release, with and without remeshing, return the mesh bit for bit, and the window always shows
// what a proxy built afresh draws. At both start sizes of the window.
TEST_P(FSculptMidStrokeWindowTest, WhatTheUserDoesWhileAStrokeIsHeldNeitherLosesNorSplitsTheStroke)
{
    const bool bRemesh = GetParam().bRemesh;
    ASSERT_EQ(ResizeWindow(GetParam().WindowSize), GetParam().WindowSize);
    UDynamicMeshSO* Object = AddDenseSphere();
    ASSERT_NE(Object, nullptr);
    UDynamicMeshComponent* Component = Object->GetDynamicMeshComponent();
    const FIntPoint Size = App->GetViewportClient()->GetViewportSizeXY();
    const FVector2D Centre(0.5 * Size.X, 0.5 * Size.Y);
    const FVector2D FirstFrom = Centre - FVector2D(40, 25), FirstTo = Centre + FVector2D(40, -25);
    const FVector2D From = Centre - FVector2D(40, -25), To = Centre + FVector2D(40, 25);
    const FMidStrokeCase Cases[] = {
        {"undo", EMidStrokeAction::Undo},
        {"undo_twice", EMidStrokeAction::UndoTwice},
        {"escape", EMidStrokeAction::Escape},
        {"undo_then_escape", EMidStrokeAction::UndoThenEscape},
        {"accept", EMidStrokeAction::Accept},
        {"other_tool", EMidStrokeAction::OtherTool},
        {"release_outside", EMidStrokeAction::ReleaseOutside},
        {"undo_redo_at_release", EMidStrokeAction::UndoRedoAtRelease},
    };
    for (const FMidStrokeCase& Case : Cases)
    {
        const std::string Name = std::string("sculpt_held_") + std::to_string(Size.X) + "_" + (bRemesh ? "remesh_" : "") + Case.Name;
        SCOPED_TRACE(Name);
        UZVDynamicMeshSculptTool* Tool = BeginSculpt(Object, bRemesh);
        ASSERT_NE(Tool, nullptr);
        const FDynamicMesh3 Before = MeshOf(Object);
        DragStroke(FirstFrom, FirstTo, nullptr, FirstTo);
        const FDynamicMesh3 AfterFirst = MeshOf(Object);
        ASSERT_NE(Difference(AfterFirst, Before), "");

        const std::function<void()> MidStroke = [&] {
            switch (Case.Action)
            {
            case EMidStrokeAction::Undo: QueueKeyPress("Z", Centre, true); break;
            case EMidStrokeAction::UndoTwice:
                QueueKeyPress("Z", Centre, true);
                QueueKeyPress("Z", Centre, true);
                break;
            case EMidStrokeAction::Escape: QueueKeyPress("Escape", Centre, false); break;
            case EMidStrokeAction::UndoThenEscape:
                QueueKeyPress("Z", Centre, true);
                App->RunFrames(2);
                QueueKeyPress("Escape", Centre, false);
                break;
            case EMidStrokeAction::Accept: QueueKeyPress("Enter", Centre, false); break;
            case EMidStrokeAction::OtherTool: EXPECT_NE(Tools->BeginToolByName("Plane Cut"), nullptr); break;
            default: break;
            }
            App->RunFrames(2);
        };
        const bool bOutside = Case.Action == EMidStrokeAction::ReleaseOutside;
        if (Case.Action != EMidStrokeAction::UndoRedoAtRelease)
        {
            DragStroke(From, To, MidStroke, bOutside ? FVector2D(Size.X + 40.0, Centre.Y) : To);
        }
        else
        {
            // The release and two undos come in one frame, then one redo, then another.
            Send(EApplicationInputEventType::MouseMove, "", From);
            Send(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton", From);
            Send(EApplicationInputEventType::MouseMove, "", To);
            SendWindowInput(EApplicationInputEventType::MouseButtonUp, "LeftMouseButton", To);
            QueueKeyPress("Z", To, true);
            QueueKeyPress("Z", To, true);
            App->RunFrames(2);
            EXPECT_EQ(Difference(MeshOf(Object), Before), "") << "two undos at the release take both strokes back";
            QueueKeyPress("Y", To, true);
            App->RunFrames(2);
            EXPECT_EQ(Difference(MeshOf(Object), AfterFirst), "") << "redo gives the first stroke back";
            QueueKeyPress("Y", To, true);
            App->RunFrames(2);
            EXPECT_NE(Difference(MeshOf(Object), AfterFirst), "") << "and redo again the second";
        }
        App->RunFrames(2);
        EXPECT_FALSE(Tool->IsInStroke());
        const bool bToolEnds = Case.Action == EMidStrokeAction::Escape || Case.Action == EMidStrokeAction::UndoThenEscape ||
                               Case.Action == EMidStrokeAction::Accept || Case.Action == EMidStrokeAction::OtherTool;
        EXPECT_EQ(Tools->GetActiveTool() == Tool, !bToolEnds) << "the sculpt tool runs on unless it was ended";
        if (Tools->HaveActiveTool() && Tools->GetActiveTool() != Tool)
            Tools->CancelOrCompleteActiveTool(true);
        App->RunFrames(2);

        const FDynamicMesh3 Result = MeshOf(Object);
        EXPECT_TRUE(Result.CheckValidity(false));
        size_t Stale = 0;
        CaptureAgainstFreshBuild(Component, Name, Stale);
        EXPECT_LT(Stale, 10u) << "the window shows the mesh as it is";
        switch (Case.Action)
        {
        case EMidStrokeAction::Undo: EXPECT_EQ(Difference(Result, AfterFirst), "") << "the held stroke, whole, is undone"; break;
        case EMidStrokeAction::UndoTwice: EXPECT_EQ(Difference(Result, Before), "") << "both strokes are undone"; break;
        case EMidStrokeAction::Escape:
        case EMidStrokeAction::OtherTool:
            EXPECT_EQ(Difference(Result, Before), "") << "cancel gives back the mesh the tool began with";
            // Undoing the cancel brings both strokes back, and the next undo the held one alone.
            QueueKeyPress("Z", Centre, true);
            App->RunFrames(2);
            EXPECT_NE(Difference(MeshOf(Object), AfterFirst), "");
            QueueKeyPress("Z", Centre, true);
            App->RunFrames(2);
            EXPECT_EQ(Difference(MeshOf(Object), AfterFirst), "") << "the cancel's undo gave back the held stroke whole";
            break;
        case EMidStrokeAction::UndoThenEscape:
            // The undo asked for first takes the held stroke back; the cancel then reverts the first.
            EXPECT_EQ(Difference(Result, Before), "") << "cancel gives back the mesh the tool began with";
            QueueKeyPress("Z", Centre, true);
            App->RunFrames(2);
            EXPECT_EQ(Difference(MeshOf(Object), AfterFirst), "") << "the cancel held the first stroke alone";
            break;
        default:
            // Kept, and undone as one change.
            EXPECT_NE(Difference(Result, AfterFirst), "") << "the held stroke is kept";
            QueueKeyPress("Z", Centre, true);
            App->RunFrames(2);
            EXPECT_EQ(Difference(MeshOf(Object), AfterFirst), "") << "one undo takes the held stroke back whole";
            break;
        }
        if (Tools->HaveActiveTool())
            Tools->CancelOrCompleteActiveTool(true);
        App->RunFrames(2);
    }
}

INSTANTIATE_TEST_SUITE_P(StartSizes, FSculptMidStrokeWindowTest,
                         ::testing::Values(FMidStrokeSetting{FIntPoint(1024, 768), false}, FMidStrokeSetting{FIntPoint(1024, 768), true},
                                           FMidStrokeSetting{FIntPoint(1280, 720), false}, FMidStrokeSetting{FIntPoint(1280, 720), true}),
                         [](const ::testing::TestParamInfo<FMidStrokeSetting>& Info) {
                             return std::to_string(Info.param.WindowSize.X) + "x" + std::to_string(Info.param.WindowSize.Y) +
                                    (Info.param.bRemesh ? "Remeshing" : "FixedTopology");
                         });
