#pragma once

// UAddPrimitiveTool: places a new primitive mesh object with the mouse. A preview of the shape
// follows the cursor (on the ground plane, on the scene surface under it, or fixed at the origin);
// each click creates a mesh object there through the tools context's object-creation interface,
// as one undo step, and the tool stays active for the next one. Subclasses say which shape
// settings they use and generate the shape's mesh.

#include "BaseBehaviors/MouseHoverBehavior.h"
#include "BaseBehaviors/SingleClickBehavior.h"
#include "BehaviorTargetInterfaces.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"

class UMaterialInterface;
class UPreviewMesh;

/** The shapes the tool family can make; each shape has its own tool subclass. */
enum class EMakeMeshShapeType : uint8
{
    Box = 0,
    Cylinder = 1,
    Cone = 2,
    Arrow = 3,
    Rectangle = 4,
    Disc = 5,
    Torus = 6,
    Sphere = 7,
    Stairs = 8,
    Capsule = 9,
};
DECLARE_ENUM(EMakeMeshShapeType);

enum class EMakeMeshPlacementType : uint8
{
    GroundPlane = 0,
    OnScene = 1,
    AtOrigin = 2,
};
DECLARE_ENUM(EMakeMeshPlacementType);

/** Where the shape's own origin sits: under it, in its middle, or on top. */
enum class EMakeMeshPivotLocation : uint8
{
    Base = 0,
    Centered = 1,
    Top = 2,
};
DECLARE_ENUM(EMakeMeshPivotLocation);

enum class EMakeMeshPolygroupMode : uint8
{
    PerShape = 0,
    PerFace = 1,
    PerQuad = 2,
};
DECLARE_ENUM(EMakeMeshPolygroupMode);

class UProceduralShapeToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UProceduralShapeToolProperties, UInteractiveToolPropertySet)

    EMakeMeshPolygroupMode PolygroupMode = EMakeMeshPolygroupMode::PerFace;
    EMakeMeshPlacementType TargetSurface = EMakeMeshPlacementType::OnScene;
    EMakeMeshPivotLocation PivotLocation = EMakeMeshPivotLocation::Base;
    /** On a scene surface, turn the shape's up axis to the surface normal. */
    bool bAlignToNormal = true;
};

class UProceduralBoxToolProperties : public UProceduralShapeToolProperties
{
    OBJECT_BODY(UProceduralBoxToolProperties, UProceduralShapeToolProperties)

    /** Size along X. */
    float Width = 100.0f;
    /** Size along Y. */
    float Depth = 100.0f;
    /** Size along Z. */
    float Height = 100.0f;
    int32 WidthSubdivisions = 1;
    int32 DepthSubdivisions = 1;
    int32 HeightSubdivisions = 1;
};

class UNewMeshMaterialProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UNewMeshMaterialProperties, UInteractiveToolPropertySet)

    /** The material of the preview and of the created object (the default surface when null). */
    TObjectPtr<UMaterialInterface> Material;
    bool bShowWireframe = false;
};

class UAddPrimitiveTool : public UInteractiveTool, public IHoverBehaviorTarget, public IClickBehaviorTarget
{
    OBJECT_BODY(UAddPrimitiveTool, UInteractiveTool)

    UAddPrimitiveTool() = default;
    /** ShapeSettingsClass (a UProceduralShapeToolProperties class) is the class of ShapeSettings,
        which Setup creates with the tool as outer (objects are not made while their outer is
        still being constructed). */
    explicit UAddPrimitiveTool(UClass* InShapeSettingsClass) : ShapeSettingsClass(InShapeSettingsClass) {}

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Restores the settings from the property cache, creates the preview and the input behaviours. */
    void Setup() override;
    /** Saves the settings to the property cache and removes the preview. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    /** Applies the material and wireframe options and regenerates the preview (either may be null). */
    void OnPropertyModified(UObject* PropertySet, FProperty* Property) override;

    /** The shape, centred at the origin and axis-aligned, before the pivot is applied. */
    virtual void GenerateMesh(UE::Geometry::FDynamicMesh3& OutMesh) const { OutMesh.Clear(); }

    /** Where a ray meets the scene's surfaces; without an answer the ground plane is used. */
    virtual bool HitTestScene(const FRay& WorldRay, FVector& OutPosition, FVector& OutNormal) const;

    /** Moves the preview to where the ray places the shape; false when it places nothing. */
    bool UpdatePreviewPosition(const FRay& WorldRay);
    /** Creates the object the preview shows, in an undo transaction; false when creation failed. */
    bool EmitNewObject();

    // IHoverBehaviorTarget
    FInputRayHit BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos) override;
    void OnBeginHover(const FInputDeviceRay& DevicePos) override;
    bool OnUpdateHover(const FInputDeviceRay& DevicePos) override;
    void OnEndHover() override {}
    // IClickBehaviorTarget
    FInputRayHit IsHitByClick(const FInputDeviceRay& ClickPos) override;
    void OnClicked(const FInputDeviceRay& ClickPos) override;

    TObjectPtr<UProceduralShapeToolProperties> ShapeSettings;
    TObjectPtr<UNewMeshMaterialProperties> MaterialProperties;
    TObjectPtr<UPreviewMesh> PreviewMesh;
    /** Base name of created objects. */
    FString AssetName = "GeneratedAsset";

protected:
    /** GenerateMesh moved so that the pivot setting holds. */
    UE::Geometry::FDynamicMesh3 GeneratePivotedMesh() const;
    void UpdatePreviewMesh();

    UClass* ShapeSettingsClass = nullptr;
    TWeakObjectPtr<UWorld> TargetWorld;
    FTransform PlacementTransform;
    bool bHavePlacement = false;
};

class UAddPrimitiveToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UAddPrimitiveToolBuilder, UInteractiveToolBuilder)

    /** A world to place into is all the tool needs. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override { return SceneState.World != nullptr; }
    /** Null: each shape's builder makes its own tool. */
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override
    {
        (void)SceneState;
        return nullptr;
    }

    EMakeMeshShapeType ShapeType = EMakeMeshShapeType::Box;
};
