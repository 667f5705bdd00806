// The "Fill Holes" tool end to end on a box with a hole in its top and one in its bottom: a click
// on the top hole's border selects it, and accept closes exactly that hole in one undo step, with
// fill triangles that carry no UVs; every fill type closes both holes after "Select All"; the
// statistics count the holes; cancel commits nothing; the panel shows the smooth options only for
// the smooth fill and resets both option sets.

#include "ModelingToolFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshBoundaryLoops.h"
#include "Tools/HoleFill/ZVHoleFillTool.h"
#include "Tools/HoleFill/ZVHoleFillToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/Checkbox.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "ZorvaneUI/TextWidgets.h"

namespace
{
// The box reaches from -50 to 50 on each axis, so the top hole lies at Z = 50 and the bottom one
// at Z = -50. The sign of a hole's height is enough to tell the two apart.
constexpr double HalfSize = 50.0;

// Gives each test a selected box object with two holes, ready for the tool to begin on. The base
// SetUp must run first because it provides the Tools and the scene used here.
class FHoleFillToolFixture : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        FModelingToolFixture::SetUp();
        // Property sets save their values on the class default object, which outlives a single
        // test. Clearing both maps keeps a fill type or smooth option saved by one test from being
        // restored in the next.
        for (UInteractiveToolPropertySet* Defaults : std::initializer_list<UInteractiveToolPropertySet*>{
                 GetMutableDefault<UHoleFillToolProperties>(), GetMutableDefault<USmoothHoleFillProperties>()})
            Defaults->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVHoleFillTool>(), "Fill Holes",
                                                          NewObject<UZVHoleFillToolBuilder>(GetTransientPackage()));
        Holed = MakeBox(FVector3d(HalfSize, HalfSize, HalfSize));
        CutHoleAround(Holed, FVector3d(0, 0, HalfSize));
        CutHoleAround(Holed, FVector3d(0, 0, -HalfSize));
        // Every count in the tests starts from two holes, so a bad cut stops the test here.
        ASSERT_EQ(HolesOf(Holed).size(), 2u);
        Object = AddObject(Holed);
        Select({Object});
    }

    /** Removes the triangles around the vertex at Centre, leaving a hole in the face. */
    static void CutHoleAround(FDynamicMesh3& Mesh, const FVector3d& Centre)
    {
        // Finds the vertex by position, within 1e-6, so the face must have a vertex at its centre.
        // Without one the loop runs out and the helper fails the test.
        for (int32 VertexID : Mesh.VertexIndicesItr())
            if ((Mesh.GetVertex(VertexID) - Centre).Length() < 1e-6)
            {
                // The ring is copied out before the first removal, since removing triangles
                // changes the very connectivity that is being read.
                std::vector<int32_t> Ring;
                Mesh.GetVtxTriangles(VertexID, Ring);
                for (int32_t TriangleID : Ring)
                    Mesh.RemoveTriangle(TriangleID);
                // Leaving at once matters: the mesh was changed inside the loop over its vertices,
                // so the iteration must not go on.
                return;
            }
        FAIL() << "no vertex at the hole's centre";
    }
    /** The height of each hole of Mesh (every hole here lies in the top or the bottom face). */
    static std::vector<double> HolesOf(const FDynamicMesh3& Mesh)
    {
        UE::Geometry::FMeshBoundaryLoops Loops(&Mesh, true);
        std::vector<double> Heights;
        // One vertex per loop gives the height of the whole hole because each hole lies in a flat,
        // horizontal face.
        for (const UE::Geometry::FEdgeLoop& Loop : Loops.Loops)
            Heights.push_back(Mesh.GetVertex(Loop.Vertices.front()).Z);
        return Heights;
    }

    // Gives null when no tool of this type was started, so callers assert on the result before
    // using it.
    UZVHoleFillTool* Begin() { return Cast<UZVHoleFillTool>(Tools->BeginToolByName("Fill Holes")); }

    /** A click straight down onto a triangle along the top hole's border, as the viewport sends it. */
    void ClickTopHoleBorder(UZVHoleFillTool* Tool)
    {
        const FDynamicMesh3& Mesh = *Tool->GetInputMesh();
        for (int32 EdgeID : Mesh.EdgeIndicesItr())
        {
            // Only a boundary edge borders a hole. It has a single triangle, held in slot A, which
            // is the one aimed at below.
            if (!Mesh.IsBoundaryEdge(EdgeID))
                continue;
            const FVector3d Centroid = Mesh.GetTriCentroid(Mesh.GetEdgeT(EdgeID).A);
            // Triangles beside the bottom hole have their centroid at Z = -50, below the limit of
            // just under 50, and are skipped. Those beside the top hole lie flat in the face at Z
            // = 50 and pass.
            if (Centroid.Z < HalfSize - 1e-6)
                continue;
            // The ray starts 100 above the centroid, at Z = 150, and points down, so it meets the
            // top face before the rest of the box.
            const FInputDeviceRay Click(FRay(Centroid + FVector3d(0, 0, 100), FVector3d(0, 0, -1)));
            // A failed assertion here leaves only this helper, not the test that called it. The
            // callers therefore check the selection or the preview themselves.
            ASSERT_TRUE(Tool->IsHitByClick(Click).bHit);
            Tool->OnClicked(Click);
            return;
        }
        FAIL() << "no border of the top hole";
    }

    static std::string Text(const FText& Value) { return std::string(Value.ToString()); }

    // Stays as it was cut, so the tests can compare the committed mesh with its triangle count.
    FDynamicMesh3 Holed;
    UDynamicMeshSO* Object = nullptr;
};
} // namespace

TEST_F(FHoleFillToolFixture, AClickedHoleIsFilledInOneUndoStepWithoutUVs)
{
    UZVHoleFillTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // The source object is hidden while the tool runs and must be visible again after accept.
    EXPECT_FALSE(Object->GetMeshComponent()->IsVisible());
    ClickTopHoleBorder(Tool);
    ASSERT_EQ(Tool->GetSelectedHoles().size(), 1u);
    // The fill counts are read only after the preview has finished. With one of two holes selected
    // they must come to 1 filled, 0 failed and 1 remaining.
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    EXPECT_EQ(Text(Tool->Statistics->InitialHoles), "2");
    EXPECT_EQ(Text(Tool->Statistics->SelectedHoles), "1");
    EXPECT_EQ(Text(Tool->Statistics->SuccessfulFills), "1");
    EXPECT_EQ(Text(Tool->Statistics->FailedFills), "0");
    EXPECT_EQ(Text(Tool->Statistics->RemainingHoles), "1");
    // Taken just before accept, so that only transactions made by the accept itself are counted.
    const int32 Transactions = NumTransactions();
    ASSERT_TRUE(Tools->AcceptActiveTool());

    const FDynamicMesh3 Filled = MeshOf(Object);
    const std::vector<double> Remaining = HolesOf(Filled);
    ASSERT_EQ(Remaining.size(), 1u);
    // The hole that is left is at Z = -50, which proves that the clicked top hole was closed and
    // not the other one.
    EXPECT_NEAR(Remaining[0], -HalfSize, 1e-6);
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
    // The input's triangles keep their UVs; only the fill's are unset.
    ASSERT_TRUE(Filled.HasAttributes());
    const UE::Geometry::FDynamicMeshUVOverlay& UVs = *Filled.Attributes()->PrimaryUV();
    int32 WithUVs = 0, WithoutUVs = 0;
    // The conditional picks one of the two counters, and that counter is raised by one for the
    // triangle.
    for (int32 TriangleID : Filled.TriangleIndicesItr())
        (UVs.IsSetTriangle(TriangleID) ? WithUVs : WithoutUVs) += 1;
    EXPECT_EQ(WithUVs, Holed.TriangleCount());
    EXPECT_EQ(WithoutUVs, Filled.TriangleCount() - Holed.TriangleCount());
    EXPECT_GT(WithoutUVs, 0);

    // Exactly one transaction was added, so a single undo must bring back both the old triangle
    // count and the two holes.
    ASSERT_EQ(NumTransactions(), Transactions + 1);
    History()->Undo();
    EXPECT_EQ(MeshOf(Object).TriangleCount(), Holed.TriangleCount());
    EXPECT_EQ(HolesOf(MeshOf(Object)).size(), 2u);
}

TEST_F(FHoleFillToolFixture, EveryFillTypeClosesEverySelectedHole)
{
    const EHoleFillOpFillType Types[] = {EHoleFillOpFillType::TriangleFan, EHoleFillOpFillType::PolygonEarClipping,
                                         EHoleFillOpFillType::Planar, EHoleFillOpFillType::Minimal,
                                         EHoleFillOpFillType::Smooth};
    for (EHoleFillOpFillType Type : Types)
    {
        // Names the fill type in a failure message, since all types share the same assertions.
        SCOPED_TRACE(int(Type));
        UZVHoleFillTool* Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Tool->Properties->FillType = Type;
        Tool->RequestAction(EHoleFillToolActions::SelectAll);
        // A frame runs between the request and the check, giving the tool a tick in which to carry
        // it out.
        Frame();
        ASSERT_EQ(Tool->GetSelectedHoles().size(), 2u);
        ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
        EXPECT_EQ(Text(Tool->Statistics->SuccessfulFills), "2");
        EXPECT_EQ(Text(Tool->Statistics->RemainingHoles), "0");
        ASSERT_TRUE(Tools->AcceptActiveTool());
        // A closed mesh has no boundary edges at all, a check that does not depend on the tool's
        // own statistics.
        EXPECT_TRUE(MeshOf(Object).IsClosed());
        // Restores both holes for the next fill type, which would otherwise begin on a closed box.
        History()->Undo();
        ASSERT_EQ(HolesOf(MeshOf(Object)).size(), 2u);
    }
}

TEST_F(FHoleFillToolFixture, ClearingOrCancellingCommitsNothing)
{
    UZVHoleFillTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    Tool->RequestAction(EHoleFillToolActions::SelectAll);
    Frame();
    // Both holes are selected first, so the clear has something to undo: the selected count
    // returns to 0 and the remaining count to 2.
    Tool->RequestAction(EHoleFillToolActions::ClearSelection);
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    EXPECT_EQ(Text(Tool->Statistics->SelectedHoles), "0");
    EXPECT_EQ(Text(Tool->Statistics->RemainingHoles), "2");
    const int32 Transactions = NumTransactions();
    // The return value is left unchecked. What counts is that accepting with an empty selection
    // adds no transaction.
    Tools->AcceptActiveTool();
    EXPECT_EQ(NumTransactions(), Transactions);

    Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    // This time a finished fill is waiting when the tool is cancelled. The earlier transaction
    // count still serves as the baseline because the empty accept added nothing.
    ClickTopHoleBorder(Tool);
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));
    Tools->CancelOrCompleteActiveTool(true);
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_EQ(HolesOf(MeshOf(Object)).size(), 2u);
    EXPECT_TRUE(Object->GetMeshComponent()->IsVisible());
}

TEST_F(FHoleFillToolFixture, PanelShowsSmoothOptionsForSmoothFillAndResets)
{
    UZVHoleFillTool* Tool = Begin();
    ASSERT_NE(Tool, nullptr);
    UZVToolSettingsPanel* Settings = OpenSettings(Tool);
    ZV::ControlPanel& Panel = *Settings->Panel;
    auto Constrain = FindWidget<ZV::Checkbox>(Panel, "Constrain To Hole");
    auto RemeshWidth = FindWidget<ZV::IntSlider>(Panel, "Remesh Width");
    auto Smoothness = FindWidget<ZV::RealSlider>(Panel, "Smoothness");
    // The widgets are looked up by label, and the checks below dereference them, so a renamed
    // label stops the test here.
    ASSERT_TRUE(Constrain && RemeshWidth && Smoothness);
    ASSERT_TRUE(FindWidget<ZV::TextView>(Panel, "Remaining"));

    // No frame runs between setting a property and asking for visibility, so the widgets must
    // follow the property at once.
    Tool->Properties->FillType = EHoleFillOpFillType::Minimal;
    EXPECT_FALSE(Constrain->IsVisible());
    EXPECT_FALSE(Smoothness->IsVisible());
    Tool->Properties->FillType = EHoleFillOpFillType::Smooth;
    EXPECT_TRUE(Constrain->IsVisible());
    EXPECT_TRUE(Smoothness->IsVisible());
    EXPECT_FALSE(RemeshWidth->IsVisible());
    // The remesh width depends on two conditions: the smooth fill, and a fill that is not
    // constrained to the hole. It was hidden above because the constraint starts switched on.
    Tool->SmoothHoleFillProperties->bConstrainToHoleInterior = false;
    EXPECT_TRUE(RemeshWidth->IsVisible());

    auto SelectAll = FindWidget<ZV::ActionButton>(Panel, "Select All");
    ASSERT_TRUE(SelectAll);
    SelectAll->Execute();
    Frame();
    EXPECT_EQ(Tool->GetSelectedHoles().size(), 2u);
    ASSERT_TRUE(WaitForFinishedPreview(Tool->Preview.Get()));

    // By now three values differ from their defaults: the fill type is Smooth, the constraint is
    // off and the density is 4. The reset must return them to Minimal, on and 1, which covers both
    // property sets.
    Tool->SmoothHoleFillProperties->FillDensityScalar = 4.0;
    ResetFromMenu(Panel);
    EXPECT_EQ(Tool->Properties->FillType, EHoleFillOpFillType::Minimal);
    EXPECT_TRUE(Tool->SmoothHoleFillProperties->bConstrainToHoleInterior);
    EXPECT_EQ(Tool->SmoothHoleFillProperties->FillDensityScalar, 1.0);
    // The reset concerns options only, so the count of the input's holes must survive it.
    EXPECT_EQ(Text(Tool->Statistics->InitialHoles), "2");
    Tools->CancelOrCompleteActiveTool(true);
}
