// The draw-polygon tool, built by its builder (nothing registers it in the palette): a square drawn
// with four clicks and accepted becomes one closed, extruded object in one undo step; the shapes take
// two clicks; the script-facing draw mode drives the engine's.

#include "ToolsFrameworkFixture.h"

#include "MeshScene/SceneHistoryManager.h"
#include "Tools/DrawPolygon/ZVDrawPolygonTool.h"

namespace
{
using UE::Geometry::FDynamicMesh3;

// Sets up each test with the tool registered, a camera of known scale and the pointer in place.
// Begin then starts the tool in one draw mode, and NewestWorldMesh fetches what the tool made so
// it can be measured in world units.
class FDrawPolygonToolFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // The cache sits on the class default object, which outlives a single test. Left filled,
        // it could hand settings saved by an earlier test to the next tool, such as an extrude
        // height or a draw mode.
        GetMutableDefault<UDrawPolygonToolStandardProperties>()->CachedPropertiesMap.clear();
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVDrawPolygonTool>(), "Draw Polygon",
                                                          NewObject<UZVDrawPolygonToolBuilder>(GetTransientPackage()));
        // Looking straight down at the drawing plane Z = 0 from 500 units: 0.8 pixels per unit.
        Actor->SetCameraTransform(FTransform(FRotator(-90, 0, 0).Quaternion(), FVector(0, 0, 500)));
        // The pointer is placed only after the camera has its final pose, so its position belongs
        // to the downward view.
        Move(Center);
    }

    // Starts the tool and selects Mode as a user would, through the runtime property set. Returns
    // null if the tool did not start, so callers assert on the result before using it.
    UZVDrawPolygonTool* Begin(EDrawPolygonDrawMode Mode)
    {
        auto* Tool = Cast<UZVDrawPolygonTool>(Tools->BeginToolByName("Draw Polygon"));
        if (Tool)
        {
            // Only the integer selection is written here. The frame that follows gives the tool a
            // tick to carry it over to PolygonProperties->PolygonDrawMode, which the tests read
            // back.
            Tool->RuntimeProperties->SelectedPolygonType = int32(Mode);
            Frame();
        }
        return Tool;
    }
    /** The newest object's mesh in world space. */
    FDynamicMesh3 NewestWorldMesh() const
    {
        // The last entry is taken as the newest object, so this needs a scene with at least one
        // object and is called after the object count has been checked.
        auto* Object = Cast<UDynamicMeshSO>(Scene->GetAllObjects().back());
        FDynamicMesh3 Copy;
        // The mesh is copied inside the callback and only the copy is moved to world space, so the
        // object in the scene keeps its local coordinates.
        Object->ProcessMesh([&](const FDynamicMesh3& Mesh) { Copy = Mesh; });
        const FTransform Transform = Object->GetTransform();
        for (int32 VertexID : Copy.VertexIndicesItr())
            Copy.SetVertex(VertexID, Transform.TransformPosition(Copy.GetVertex(VertexID)));
        return Copy;
    }
};
} // namespace

TEST_F(FDrawPolygonToolFixture, FourClickedCornersAcceptedMakeOneClosedExtrudedObjectInOneStep)
{
    UZVDrawPolygonTool* Tool = Begin(EDrawPolygonDrawMode::Freehand);
    ASSERT_NE(Tool, nullptr);
    EXPECT_EQ(Tool->PolygonProperties->PolygonDrawMode, EDrawPolygonDrawMode::Freehand);
    EXPECT_EQ(Tool->MaterialProperties->Material.Get(), Scene->StandardMeshMaterial.Get());
    Tool->PolygonProperties->ExtrudeHeight = 40.0f;
    // Both counts are taken before the first click and compared as differences, so the test does
    // not depend on what the scene or the history already holds.
    const int32 Objects = Scene->GetNumObjects();
    const int32 Transactions = NumTransactions();
    // The corners are 160 pixels apart in each direction. At 0.8 pixels per unit that is 160 / 0.8
    // = 200 units, the width expected of the bounds below.
    for (const FVector2D Corner : {FVector2D(320, 220), FVector2D(480, 220), FVector2D(480, 380), FVector2D(320, 380)})
        Click(Corner);
    ASSERT_EQ(Tool->GetPolygonPoints().size(), 4u);
    EXPECT_EQ(Scene->GetNumObjects(), Objects) << "an open polygon is not an object yet";
    ASSERT_TRUE(Tools->AcceptActiveTool());

    ASSERT_EQ(Scene->GetNumObjects(), Objects + 1);
    EXPECT_EQ(NumTransactions(), Transactions + 1);
    const FDynamicMesh3 Mesh = NewestWorldMesh();
    EXPECT_TRUE(Mesh.IsClosed());
    // Two triangles for each of the two caps and two for each of the four sides: 4 + 8 = 12.
    EXPECT_EQ(Mesh.TriangleCount(), 12);
    const UE::Geometry::FAxisAlignedBox3d Bounds = Mesh.GetBounds();
    EXPECT_NEAR(Bounds.Min.Z, 0.0, 1e-6);
    EXPECT_NEAR(Bounds.Max.Z, 40.0, 1e-6);
    // The widths come from pixel positions cast through the camera and get a tolerance of one
    // unit. The heights come from the drawing plane and ExtrudeHeight, so they are held much
    // tighter.
    EXPECT_NEAR(Bounds.Max.X - Bounds.Min.X, 200.0, 1.0);
    EXPECT_NEAR(Bounds.Max.Y - Bounds.Min.Y, 200.0, 1.0);

    History()->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), Objects);
}

TEST_F(FDrawPolygonToolFixture, ClickingTheFirstCornerAgainClosesThePolygon)
{
    UZVDrawPolygonTool* Tool = Begin(EDrawPolygonDrawMode::Freehand);
    ASSERT_NE(Tool, nullptr);
    const int32 Objects = Scene->GetNumObjects();
    // The fourth click is 3 pixels right of and 2 below the first corner, so it must snap to that
    // corner instead of adding a fourth one. The object appears without any accept call.
    for (const FVector2D Corner : {FVector2D(320, 220), FVector2D(480, 220), FVector2D(400, 380), FVector2D(323, 222)})
        Click(Corner);
    EXPECT_EQ(Scene->GetNumObjects(), Objects + 1);
    EXPECT_TRUE(Tool->GetPolygonPoints().empty()) << "the next polygon starts afresh";
    EXPECT_TRUE(Tools->HaveActiveTool());
}

TEST_F(FDrawPolygonToolFixture, ACrossedOutlineCreatesNothing)
{
    UZVDrawPolygonTool* Tool = Begin(EDrawPolygonDrawMode::Freehand);
    ASSERT_NE(Tool, nullptr);
    const int32 Objects = Scene->GetNumObjects();
    const int32 Transactions = NumTransactions();
    // A bow tie: the third edge crosses the first.
    for (const FVector2D Corner : {FVector2D(320, 220), FVector2D(480, 380), FVector2D(480, 220), FVector2D(320, 380)})
        Click(Corner);
    // Edge one runs from (320, 220) to (480, 380) and edge three from (480, 220) to (320, 380), so
    // they meet at (400, 300). Calling the emit step directly exposes its refusal as a return
    // value; the counts from before the clicks show that no click created anything either.
    EXPECT_FALSE(Tool->EmitCurrentPolygon());
    EXPECT_EQ(Scene->GetNumObjects(), Objects);
    EXPECT_EQ(NumTransactions(), Transactions);
}

TEST_F(FDrawPolygonToolFixture, ShapesTakeTwoClicksAndComeOutClosed)
{
    struct FCase
    {
        EDrawPolygonDrawMode Mode;
        int32 EulerCharacteristic;  // 2 for a solid, 0 for the ring around a hole
    };
    for (const FCase& Case : {FCase{EDrawPolygonDrawMode::Circle, 2}, FCase{EDrawPolygonDrawMode::Square, 2},
                              FCase{EDrawPolygonDrawMode::Rectangle, 2}, FCase{EDrawPolygonDrawMode::RoundedRectangle, 2},
                              FCase{EDrawPolygonDrawMode::HoleyCircle, 0}})
    {
        SCOPED_TRACE(int32(Case.Mode));
        UZVDrawPolygonTool* Tool = Begin(Case.Mode);
        ASSERT_NE(Tool, nullptr);
        EXPECT_EQ(Tool->PolygonProperties->PolygonDrawMode, Case.Mode) << "the script-facing mode is mirrored";
        // Counted anew in each pass, so objects made by earlier shapes do not disturb the
        // comparison.
        const int32 Objects = Scene->GetNumObjects();
        Click(FVector2D(400, 300));
        EXPECT_EQ(Scene->GetNumObjects(), Objects);
        // The second click is 60 pixels across and 40 up from the first, or 75 by 50 units. It
        // both sizes the shape and finishes it, with no accept.
        Click(FVector2D(460, 260));
        ASSERT_EQ(Scene->GetNumObjects(), Objects + 1);
        const FDynamicMesh3 Mesh = NewestWorldMesh();
        EXPECT_TRUE(Mesh.IsClosed());
        // Vertices minus edges plus triangles tells a solid from a ring whatever the tessellation.
        // A square prism gives 8 - 18 + 12 = 2; a hole right through lowers the result to 0.
        EXPECT_EQ(Mesh.VertexCount() - Mesh.EdgeCount() + Mesh.TriangleCount(), Case.EulerCharacteristic);
        // Ends the tool so that the next pass begins a new one in its own mode.
        Tools->CancelOrCompleteActiveTool(false);
    }
}
