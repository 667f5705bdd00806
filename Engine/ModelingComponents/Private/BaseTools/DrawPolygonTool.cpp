/*
 * Lets the user click out a shape on a plane and turns it into a new mesh object. Rays are
 * intersected with the draw plane and kept as world points, which BuildShapeLoops converts into an
 * outline and an optional hole in plane coordinates. EmitCurrentPolygon passes those loops to
 * MakeExtrudedPolygonMesh, recentres the mesh and creates the object inside one undo transaction.
 * Points and FirstScreenPoint describe the shape in progress and are cleared together whenever it
 * ends, the draw mode changes or the plane moves. Setup has to run first, as it creates the
 * property objects that later steps read.
 */
#include "BaseTools/DrawPolygonTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "InteractiveToolManager.h"
#include "Materials/MaterialInterface.h"
#include "ModelingObjectsCreationAPI.h"
#include "Polygon/PolygonWithHolesTriangulator.h"
#include "ToolSetupUtil.h"
#include "UObject/Reflection.h"

#include <cmath>
#include <numbers>

IMPLEMENT_ENUM(EDrawPolygonDrawMode, "ModelingComponents", Freehand, Circle, Square, Rectangle, RoundedRectangle,
               HoleyCircle)
IMPLEMENT_ENUM(EDrawPolygonExtrudeMode, "ModelingComponents", Flat, Fixed)

BEGIN_OBJECT_CLASS(UDrawPolygonToolStandardProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(PolygonDrawMode, CPF_Edit)
    OBJECT_PROPERTY(ExtrudeMode, CPF_Edit)
    OBJECT_PROPERTY(ExtrudeHeight, CPF_Edit)
    OBJECT_PROPERTY(Steps, CPF_Edit)
    OBJECT_PROPERTY(FeatureSizeRatio, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UDrawPolygonTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(PolygonProperties)
    OBJECT_PROPERTY(MaterialProperties)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UDrawPolygonToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

namespace
{
// Shoelace formula: positive for a counter-clockwise loop, negative for a clockwise one, zero for
// an empty one. The unit square (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2 and so
// returns 1.
double SignedArea(const std::vector<FVector2d>& Loop)
{
    double Area = 0.0;
    for (size_t I = 0; I < Loop.size(); ++I)
    {
        const FVector2d& A = Loop[I];
        // The modulo joins the last point back to the first, so loops are stored without repeating
        // their start.
        const FVector2d& B = Loop[(I + 1) % Loop.size()];
        Area += A.X * B.Y - B.X * A.Y;
    }
    return Area * 0.5;
}

// Appends Steps points beginning at From and leaves out the end angle. A full turn therefore has
// no duplicate point where it closes: four steps give 0, 90, 180 and 270 degrees. A negative Sweep
// runs clockwise.
void AppendArc(std::vector<FVector2d>& Loop, const FVector2d& Center, double Radius, double From, double Sweep, int32 Steps)
{
    for (int32 Step = 0; Step < Steps; ++Step)
    {
        const double Angle = From + Sweep * double(Step) / double(Steps);
        Loop.push_back(Center + FVector2d(std::cos(Angle), std::sin(Angle)) * Radius);
    }
}
} // namespace

// ---- Builder -----------------------------------------------------------------------------------------

UInteractiveTool* UDrawPolygonToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UDrawPolygonTool* Tool = NewObject<UDrawPolygonTool>(SceneState.ToolManager);
    Tool->SetWorld(SceneState.World);
    return Tool;
}

// ---- Tool --------------------------------------------------------------------------------------------

void UDrawPolygonTool::Setup()
{
    UInteractiveTool::Setup();
    PolygonProperties = NewObject<UDrawPolygonToolStandardProperties>(this);
    PolygonProperties->RestoreProperties(this);
    AddToolPropertySource(PolygonProperties.Get());
    MaterialProperties = NewObject<UNewMeshMaterialProperties>(this);
    MaterialProperties->RestoreProperties(this);
    AddToolPropertySource(MaterialProperties.Get());
    // Switching the shape starts over: the points placed so far belong to the old one.
    PolygonProperties->WatchProperty<EDrawPolygonDrawMode>(PolygonProperties->PolygonDrawMode, [this](EDrawPolygonDrawMode) {
        Points.clear();
        FirstScreenPoint.reset();
    });

    UMouseHoverBehavior* Hover = NewObject<UMouseHoverBehavior>(this);
    Hover->Initialize(this);
    AddInputBehavior(Hover);
    USingleClickInputBehavior* Click = NewObject<USingleClickInputBehavior>(this);
    Click->Initialize(this);
    AddInputBehavior(Click);
}

// Accepting finishes an open freehand polygon if it has the three points an area needs. The other
// shapes are emitted by their second click, so a lone first point is dropped here. The settings
// are saved however the tool ends.
void UDrawPolygonTool::Shutdown(EToolShutdownType ShutdownType)
{
    if (ShutdownType == EToolShutdownType::Accept && IsFreehand() && Points.size() >= 3)
        EmitCurrentPolygon();
    PolygonProperties->SaveProperties(this);
    MaterialProperties->SaveProperties(this);
}

// A normal too short to normalise leaves the old plane and the points on it untouched. Otherwise
// the points placed so far are dropped, because they lie on the old plane.
void UDrawPolygonTool::SetDrawPlane(const FVector& Origin, const FVector& Normal)
{
    const FVector Unit = Normal.GetSafeNormal();
    if (Unit.SizeSquared() == 0.0)
        return;
    DrawPlaneOrigin = Origin;
    // The rotation takes +Z onto the plane's normal; its rotated X and Y axes become the axes of
    // the plane coordinates used by ToPlane and FromPlane.
    DrawPlaneOrientation = FQuat::FindBetweenNormals(FVector(0, 0, 1), Unit);
    Points.clear();
    FirstScreenPoint.reset();
}

// Solves for the distance along the ray at which it meets the plane. From (0,0,10) looking along
// (0,0,-1) at a plane through the origin facing +Z, Facing is -1 and T is -10 / -1 = 10. The
// result is empty if the ray misses.
std::optional<FVector> UDrawPolygonTool::IntersectPlane(const FRay& Ray) const
{
    const FVector Normal = DrawPlaneOrientation.GetAxisZ();
    const double Facing = Ray.Direction.Dot(Normal);
    // A ray almost parallel to the plane would divide by nearly zero and put the point absurdly
    // far away.
    if (std::abs(Facing) < 1e-8)
        return std::nullopt;
    const double T = (DrawPlaneOrigin - Ray.Origin).Dot(Normal) / Facing;
    // Here the plane lies behind the ray's origin or runs through it.
    if (T <= 0.0)
        return std::nullopt;
    return Ray.PointAt(T);
}

// Inverse of FromPlane for points on the plane. The local Z is dropped, being zero there apart
// from rounding.
FVector2d UDrawPolygonTool::ToPlane(const FVector& World) const
{
    const FVector Local = DrawPlaneOrientation.UnrotateVector(World - DrawPlaneOrigin);
    return FVector2d(Local.X, Local.Y);
}

FVector UDrawPolygonTool::FromPlane(const FVector2d& Plane) const
{
    return DrawPlaneOrigin + DrawPlaneOrientation.RotateVector(FVector(Plane.X, Plane.Y, 0));
}

bool UDrawPolygonTool::IsFreehand() const
{
    return PolygonProperties && PolygonProperties->PolygonDrawMode == EDrawPolygonDrawMode::Freehand;
}

// Handles one click and returns false only if the ray misses the plane. A click that completes a
// shape returns true even when no object could be created from it.
bool UDrawPolygonTool::AddPointFromRay(const FInputDeviceRay& Ray)
{
    const std::optional<FVector> Hit = IntersectPlane(Ray.WorldRay);
    if (!Hit)
        return false;
    if (!IsFreehand())
    {
        // The first click anchors the shape and the second completes it. EmitCurrentPolygon clears
        // Points, so the click after that anchors a new shape.
        Points.push_back(*Hit);
        if (Points.size() >= 2)
            EmitCurrentPolygon();
        return true;
    }
    // Closeness to the first point is measured on screen, so the tolerance does not change with
    // zoom. The closing click adds no point of its own, as the loop joins up by itself.
    const bool bClosesPolygon = Points.size() >= 3 && Ray.bHas2D && FirstScreenPoint &&
                                (Ray.ScreenPosition - *FirstScreenPoint).Size() <= ClosePixelDistance;
    if (bClosesPolygon)
    {
        EmitCurrentPolygon();
        return true;
    }
    // Remembered for the closing test above. If the first click carries no screen position,
    // clicking cannot close the polygon and only accepting the tool finishes it.
    if (Points.empty() && Ray.bHas2D)
        FirstScreenPoint = Ray.ScreenPosition;
    Points.push_back(*Hit);
    return true;
}

// While only the first point is placed, the hover point stands in for the second, which lets
// Render preview the shape. With two points placed the hover is ignored, so the emitted shape
// depends on the clicks alone.
std::vector<FVector> UDrawPolygonTool::ShapePoints() const
{
    std::vector<FVector> Result = Points;
    if (Result.size() == 1 && HoverPoint)
        Result.push_back(*HoverPoint);
    return Result;
}

// Fills the loops in plane coordinates for both the preview and the final mesh. Outside freehand
// mode both stay empty until there are two points to work from. Their winding is not guaranteed;
// MakeExtrudedPolygonMesh sorts that out.
void UDrawPolygonTool::BuildShapeLoops(std::vector<FVector2d>& Outer, std::vector<FVector2d>& Hole) const
{
    Outer.clear();
    Hole.clear();
    const std::vector<FVector> Placed = IsFreehand() ? Points : ShapePoints();
    if (IsFreehand())
    {
        for (const FVector& Point : Placed)
            Outer.push_back(ToPlane(Point));
        return;
    }
    if (Placed.size() < 2)
        return;
    const FVector2d First = ToPlane(Placed[0]);
    const FVector2d Second = ToPlane(Placed[1]);
    // Fewer than three steps could not enclose an area.
    const int32 Steps = std::max(PolygonProperties->Steps, 3);
    // Kept strictly between 0 and 1, so that a hole neither vanishes nor touches the outline.
    const double Ratio = std::clamp(double(PolygonProperties->FeatureSizeRatio), 0.01, 0.99);
    const double Radius = (Second - First).Size();
    constexpr double Pi = std::numbers::pi;
    switch (PolygonProperties->PolygonDrawMode)
    {
    case EDrawPolygonDrawMode::Circle:
        AppendArc(Outer, First, Radius, 0.0, 2.0 * Pi, Steps);
        break;
    case EDrawPolygonDrawMode::HoleyCircle:
        AppendArc(Outer, First, Radius, 0.0, 2.0 * Pi, Steps);
        // The negative sweep winds the hole clockwise, against the outline. Its radius is a share
        // of the outer one: 10 with a ratio of 0.3 gives 3.
        AppendArc(Hole, First, Radius * Ratio, 0.0, -2.0 * Pi, Steps);
        break;
    case EDrawPolygonDrawMode::Square:
    {
        // The second click gives a corner: the square stays axis-aligned in the plane.
        const double Half = std::max(std::abs(Second.X - First.X), std::abs(Second.Y - First.Y));
        // The larger offset sets the half side and the first click is the centre. Clicks at (0,0)
        // and (3,1) give Half = 3 and a square from -3 to 3 on both axes.
        Outer = {First + FVector2d(-Half, -Half), First + FVector2d(Half, -Half), First + FVector2d(Half, Half),
                 First + FVector2d(-Half, Half)};
        break;
    }
    case EDrawPolygonDrawMode::Rectangle:
        // The clicks are opposite corners, so the winding depends on the direction in which they
        // were placed.
        Outer = {First, FVector2d(Second.X, First.Y), Second, FVector2d(First.X, Second.Y)};
        break;
    case EDrawPolygonDrawMode::RoundedRectangle:
    {
        // Sorting the corners first makes the arcs below come out the same whichever corner was
        // clicked first.
        const FVector2d Min(std::min(First.X, Second.X), std::min(First.Y, Second.Y));
        const FVector2d Max(std::max(First.X, Second.X), std::max(First.Y, Second.Y));
        // The ratio is taken of half the shorter side, so opposite corners cannot overlap. A 10 by
        // 4 rectangle with ratio 0.5 gets a radius of 0.5 * 0.5 * 4 = 1.
        const double Corner = Ratio * 0.5 * std::min(Max.X - Min.X, Max.Y - Min.Y);
        // The step count is shared among four corners: 16 gives 4 each. The minimum of 1 keeps a
        // point per corner when Steps is 3 and the integer division yields 0.
        const int32 CornerSteps = std::max(Steps / 4, 1);
        // The arcs go counter-clockwise from the corner at maximum X and minimum Y, so their
        // points join into one outline in the order they are appended.
        AppendArc(Outer, FVector2d(Max.X - Corner, Min.Y + Corner), Corner, -0.5 * Pi, 0.5 * Pi, CornerSteps);
        AppendArc(Outer, FVector2d(Max.X - Corner, Max.Y - Corner), Corner, 0.0, 0.5 * Pi, CornerSteps);
        AppendArc(Outer, FVector2d(Min.X + Corner, Max.Y - Corner), Corner, 0.5 * Pi, 0.5 * Pi, CornerSteps);
        AppendArc(Outer, FVector2d(Min.X + Corner, Min.Y + Corner), Corner, Pi, 0.5 * Pi, CornerSteps);
        break;
    }
    case EDrawPolygonDrawMode::Freehand:
        break;
    }
}

// Builds a flat cap for a zero height or a closed prism otherwise. MeshOut is untouched if the
// outline or the triangulation is rejected, but may be half built if a triangle is refused later,
// so use it only after a true return.
bool UDrawPolygonTool::MakeExtrudedPolygonMesh(const std::vector<FVector2d>& InOuter, const std::vector<FVector2d>& InHole,
                                               double Height, FDynamicMesh3& MeshOut)
{
    std::vector<FVector2d> Outer = InOuter;
    // A hole of fewer than three points encloses nothing and is treated as no hole.
    std::vector<FVector2d> Hole = InHole.size() >= 3 ? InHole : std::vector<FVector2d>();
    // The area is signed, so a figure of eight whose two lobes cancel out is turned away here as
    // well.
    if (Outer.size() < 3 || std::abs(SignedArea(Outer)) < 1e-12)
        return false;
    // Outline counter-clockwise and hole clockwise: caps then face +Z and the walls face out.
    if (SignedArea(Outer) < 0.0)
        std::reverse(Outer.begin(), Outer.end());
    if (!Hole.empty() && SignedArea(Hole) > 0.0)
        std::reverse(Hole.begin(), Hole.end());

    std::vector<FVector2d> AllPoints = Outer;
    AllPoints.insert(AllPoints.end(), Hole.begin(), Hole.end());
    // Holds the start of each loop plus the end of the last one. An outline and a hole of 16
    // points each give 0, 16, 32; without a hole it is 0, 16.
    std::vector<int32_t> LoopStarts = {0, int32_t(Outer.size())};
    if (!Hole.empty())
        LoopStarts.push_back(int32_t(AllPoints.size()));
    std::vector<FIndex3i> CapTriangles;
    UE::Geometry::FPolygonWithHolesTriangulator Triangulator;
    if (!Triangulator.Triangulate(AllPoints, LoopStarts, 0, 1e-12, CapTriangles) || CapTriangles.empty())
        return false;

    MeshOut = FDynamicMesh3();
    MeshOut.EnableTriangleGroups();
    const bool bSolid = std::abs(Height) > 1e-9;
    // The drawing plane stays at Z = 0 and the solid grows from it either way: a height of -5
    // gives Bottom = -5 and Top = 0. The upper cap is thus the one facing +Z for both signs.
    const double Bottom = std::min(0.0, Height);
    const double Top = bSolid ? std::max(0.0, Height) : 0.0;
    const int32_t Count = int32_t(AllPoints.size());
    for (const FVector2d& Point : AllPoints)
        MeshOut.AppendVertex(FVector3d(Point.X, Point.Y, Top));
    const int32_t TopGroup = MeshOut.AllocateTriangleGroup();
    for (const FIndex3i& Tri : CapTriangles)
        if (MeshOut.AppendTriangle(Tri, TopGroup) < 0)
            return false;
    if (bSolid)
    {
        for (const FVector2d& Point : AllPoints)
            MeshOut.AppendVertex(FVector3d(Point.X, Point.Y, Bottom));
        const int32_t BottomGroup = MeshOut.AllocateTriangleGroup();
        // Swapping B and C reverses the winding, so the lower cap faces down.
        for (const FIndex3i& Tri : CapTriangles)
            if (MeshOut.AppendTriangle(FIndex3i(Tri.A + Count, Tri.C + Count, Tri.B + Count), BottomGroup) < 0)
                return false;
        for (size_t Loop = 0; Loop + 1 < LoopStarts.size(); ++Loop)
        {
            const int32_t Begin = LoopStarts[Loop], End = LoopStarts[Loop + 1];
            for (int32_t I = Begin; I < End; ++I)
            {
                // The last point wraps to the start of its own loop, not into the next one. With
                // loop starts 0, 4, 8, I = 3 pairs with 0 and I = 7 pairs with 4.
                const int32_t J = I + 1 < End ? I + 1 : Begin;
                const int32_t Side = MeshOut.AllocateTriangleGroup();
                if (MeshOut.AppendTriangle(I + Count, J + Count, J, Side) < 0 ||
                    MeshOut.AppendTriangle(I + Count, J, I, Side) < 0)
                    return false;
            }
        }
    }
    MeshOut.EnableAttributes();
    // Normals per triangle keep the edges between caps and walls hard. This needs the attributes
    // enabled just above and the triangles already in place.
    UE::Geometry::FMeshNormals::InitializeOverlayToPerTriangleNormals(MeshOut.Attributes()->PrimaryNormals());
    return true;
}

bool UDrawPolygonTool::EmitCurrentPolygon()
{
    std::vector<FVector2d> Outer, Hole;
    // The loops have to be read before Points is cleared. Clearing happens even if creation fails
    // below, so the next click starts afresh.
    BuildShapeLoops(Outer, Hole);
    Points.clear();
    FirstScreenPoint.reset();
    // A flat polygon is simply an extrusion of height zero, whatever ExtrudeHeight says.
    const bool bFlat = PolygonProperties->ExtrudeMode == EDrawPolygonExtrudeMode::Flat;
    FDynamicMesh3 Mesh;
    if (!MakeExtrudedPolygonMesh(Outer, Hole, bFlat ? 0.0 : double(PolygonProperties->ExtrudeHeight), Mesh))
    {
        GetToolManager()->DisplayMessage(NSLOCTEXT("UDrawPolygonTool", "InvalidPolygon",
                                                   "The polygon crosses itself or has no area; nothing was created."),
                                         EToolMessageLevel::UserWarning);
        return false;
    }
    // The object's origin sits at the outline's centre on the plane, which is where users expect its pivot.
    FVector2d Centre(0, 0);
    for (const FVector2d& Point : Outer)
        Centre += Point;
    // The mean of the outline's points, not the centroid of its area. Outer holds at least three
    // points once the mesh was built, so the divisor is not zero.
    Centre = Centre / double(Outer.size());
    for (int32 VertexID : Mesh.VertexIndicesItr())
    {
        const FVector3d Position = Mesh.GetVertex(VertexID);
        // The shift is undone by the transform below, so the shape stays where it was drawn: with
        // Centre (4,2), a vertex at (5,3) is stored as (1,1). Z is left alone, which keeps the
        // pivot on the drawing plane.
        Mesh.SetVertex(VertexID, FVector3d(Position.X - Centre.X, Position.Y - Centre.Y, Position.Z));
    }

    FCreateMeshObjectParams Params;
    Params.TargetWorld = GetWorld();
    Params.Transform = FTransform(DrawPlaneOrientation, FromPlane(Centre));
    Params.BaseName = "Polygon";
    UMaterialInterface* Material = MaterialProperties ? MaterialProperties->Material.Get() : nullptr;
    Params.Materials.push_back(Material ? Material : ToolSetupUtil::GetDefaultMaterial());
    // Mesh is moved from here and must not be read afterwards.
    Params.SetMesh(std::move(Mesh));
    UInteractiveToolManager* Manager = GetToolManager();
    Manager->BeginUndoTransaction(NSLOCTEXT("UDrawPolygonTool", "CreatePolygon", "Create Polygon"));
    const FCreateMeshObjectResult Result = UE::Modeling::CreateMeshObject(Manager, std::move(Params));
    // Closed before the result is looked at, so a failed creation does not leave the transaction
    // open.
    Manager->EndUndoTransaction();
    return Result.IsOK();
}

// Freehand shows the open line through the placed points and on to the cursor. Other shapes show
// their closed outline, built by the same BuildShapeLoops that emits them, so the preview matches
// the result.
void UDrawPolygonTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    FPrimitiveDrawInterface* PDI = RenderAPI ? RenderAPI->GetPrimitiveDrawInterface() : nullptr;
    if (!PDI)
        return;
    const FLinearColor Color(0.1f, 0.8f, 0.9f, 1.0f);
    std::vector<FVector> Line;
    if (IsFreehand())
    {
        Line = Points;
        if (HoverPoint && !Line.empty())
            Line.push_back(*HoverPoint);
    }
    else
    {
        std::vector<FVector2d> Outer, Hole;
        BuildShapeLoops(Outer, Hole);
        for (const FVector2d& Point : Outer)
            Line.push_back(FromPlane(Point));
        // Repeats the first point at the end, since the loops are stored open and the drawing
        // below joins neighbours only.
        if (!Line.empty())
            Line.push_back(Line.front());
    }
    for (size_t I = 1; I < Line.size(); ++I)
        PDI->DrawLine(Line[I - 1], Line[I], Color, 0, 2.0f, 0.0f, true);
}

FInputRayHit UDrawPolygonTool::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos)
{
    (void)PressPos;
    return FInputRayHit(std::numeric_limits<float>::max());
}

bool UDrawPolygonTool::OnUpdateHover(const FInputDeviceRay& DevicePos)
{
    // A ray that misses the plane empties HoverPoint, and the preview segment to the cursor
    // disappears with it.
    HoverPoint = IntersectPlane(DevicePos.WorldRay);
    return true;
}

FInputRayHit UDrawPolygonTool::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    // Clicks anywhere belong to the drawing, behind everything else's hits; the plane may be missed.
    if (!IntersectPlane(ClickPos.WorldRay))
        return FInputRayHit();
    return FInputRayHit(std::numeric_limits<float>::max());
}
