#pragma once

// UDrawPolygonTool: draws a polygon on a plane with clicks and turns it into a new mesh object,
// extruded to a height (or left flat). Freehand polygons take one point per click and close when the
// first point is clicked again (or on accept with three points or more); the shapes (circle, square,
// rectangle, rounded rectangle, circle with a hole) take two clicks: the centre or first corner,
// then the size. Each finished polygon is one new object in one undo step, and the tool stays active
// for the next one.

#include "BaseBehaviors/MouseHoverBehavior.h"
#include "BaseBehaviors/SingleClickBehavior.h"
#include "BaseTools/AddPrimitiveTool.h"
#include "BehaviorTargetInterfaces.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"

#include <optional>
#include <vector>

enum class EDrawPolygonDrawMode : uint8
{
    Freehand = 0,
    Circle = 1,
    Square = 2,
    Rectangle = 3,
    RoundedRectangle = 4,
    HoleyCircle = 5,
};
DECLARE_ENUM(EDrawPolygonDrawMode);

enum class EDrawPolygonExtrudeMode : uint8
{
    /** A single-sided polygon facing the plane's normal. */
    Flat = 0,
    /** A closed solid ExtrudeHeight thick. */
    Fixed = 1,
};
DECLARE_ENUM(EDrawPolygonExtrudeMode);

class UDrawPolygonToolStandardProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UDrawPolygonToolStandardProperties, UInteractiveToolPropertySet)

    EDrawPolygonDrawMode PolygonDrawMode = EDrawPolygonDrawMode::Freehand;
    EDrawPolygonExtrudeMode ExtrudeMode = EDrawPolygonExtrudeMode::Fixed;
    /** Along the plane's normal; negative heights extrude below the plane. */
    float ExtrudeHeight = 100.0f;
    /** Segments of circles and of each rounded corner's quarter circle × 4. */
    int32 Steps = 16;
    /** Rounded rectangle: corner radius as a fraction of the shorter side's half; holey circle: hole radius
        as a fraction of the radius. Clamped to [0.01, 0.99]. */
    float FeatureSizeRatio = 0.25f;
};

class UDrawPolygonTool : public UInteractiveTool, public IHoverBehaviorTarget, public IClickBehaviorTarget
{
    OBJECT_BODY(UDrawPolygonTool, UInteractiveTool)

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Restores the settings from the property cache and creates the input behaviours. */
    void Setup() override;
    /** Accept finishes an open freehand polygon first; every shutdown saves the settings. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    void Render(IToolsContextRenderAPI* RenderAPI) override;

    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override { return true; }

    /** The plane polygons are drawn on (default: Z = 0, facing +Z). Drops a polygon in progress. */
    void SetDrawPlane(const FVector& Origin, const FVector& Normal);
    /** Adds a point (or finishes a shape) where the ray meets the plane; false when it misses the plane. */
    bool AddPointFromRay(const FInputDeviceRay& Ray);
    /** Points placed so far of the polygon in progress, in world space. */
    const std::vector<FVector>& GetPolygonPoints() const { return Points; }
    /** Builds the object of the polygon in progress and starts a new one; false (nothing created) when
        the polygon is degenerate. */
    bool EmitCurrentPolygon();

    /** The outline (and hole, for the holey circle) of the current shape in plane coordinates. */
    void BuildShapeLoops(std::vector<FVector2d>& Outer, std::vector<FVector2d>& Hole) const;
    /** The closed (or flat) mesh of the loops, in plane coordinates with the plane's normal as +Z. */
    static bool MakeExtrudedPolygonMesh(const std::vector<FVector2d>& Outer, const std::vector<FVector2d>& Hole,
                                        double Height, UE::Geometry::FDynamicMesh3& MeshOut);

    // IHoverBehaviorTarget
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override { OnUpdateHover(DevicePos); }
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override;
    void OnEndHover() override { HoverPoint.reset(); }
    // IClickBehaviorTarget
    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override { AddPointFromRay(ClickPos); }

    TObjectPtr<UDrawPolygonToolStandardProperties> PolygonProperties;
    TObjectPtr<UNewMeshMaterialProperties> MaterialProperties;

    /** Freehand: a click this close to the first point's screen position (pixels) closes the polygon. */
    static constexpr double ClosePixelDistance = 10.0;

protected:
    std::optional<FVector> IntersectPlane(const FRay& Ray) const;
    FVector2d ToPlane(const FVector& World) const;
    FVector FromPlane(const FVector2d& Plane) const;
    bool IsFreehand() const;
    /** The points a shape is made from: placed points, then the hover point while one is missing. */
    std::vector<FVector> ShapePoints() const;

    TWeakObjectPtr<UWorld> TargetWorld;
    FVector DrawPlaneOrigin = FVector(0, 0, 0);
    FQuat DrawPlaneOrientation = FQuat::Identity;
    std::vector<FVector> Points;
    std::optional<FVector2D> FirstScreenPoint;
    std::optional<FVector> HoverPoint;
};

class UDrawPolygonToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UDrawPolygonToolBuilder, UInteractiveToolBuilder)

    /** A world to create into is all the tool needs. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override { return SceneState.World != nullptr; }
    /** A new tool (tool manager as outer) with the state's world. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
};
