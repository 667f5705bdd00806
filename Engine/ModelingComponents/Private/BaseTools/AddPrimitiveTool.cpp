/*
 * Shows a generated shape under the cursor and creates a mesh object from it at each click that
 * finds a place. Pointer rays go through UpdatePreviewPosition, which stores PlacementTransform
 * and moves the preview; setting changes go through OnPropertyModified, which refreshes material,
 * wireframe and mesh. The two paths are independent, so moving the cursor does not regenerate the
 * mesh. EmitNewObject joins them, combining the stored placement with a freshly generated mesh.
 */
#include "BaseTools/AddPrimitiveTool.h"

#include "InteractiveToolManager.h"
#include "MeshTransforms.h"
#include "ModelingObjectsCreationAPI.h"
#include "PreviewMesh.h"
#include "ToolSetupUtil.h"
#include "UObject/Reflection.h"

IMPLEMENT_ENUM(EMakeMeshShapeType, "ModelingComponents", Box, Cylinder, Cone, Arrow, Rectangle, Disc, Torus, Sphere,
               Stairs, Capsule)
IMPLEMENT_ENUM(EMakeMeshPlacementType, "ModelingComponents", GroundPlane, OnScene, AtOrigin)
IMPLEMENT_ENUM(EMakeMeshPivotLocation, "ModelingComponents", Base, Centered, Top)
IMPLEMENT_ENUM(EMakeMeshPolygroupMode, "ModelingComponents", PerShape, PerFace, PerQuad)

BEGIN_OBJECT_CLASS(UProceduralShapeToolProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(PolygroupMode, CPF_Edit)
    OBJECT_PROPERTY(TargetSurface, CPF_Edit)
    OBJECT_PROPERTY(PivotLocation, CPF_Edit)
    OBJECT_PROPERTY(bAlignToNormal, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UProceduralBoxToolProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Width, CPF_Edit)
    OBJECT_PROPERTY(Depth, CPF_Edit)
    OBJECT_PROPERTY(Height, CPF_Edit)
    OBJECT_PROPERTY(WidthSubdivisions, CPF_Edit)
    OBJECT_PROPERTY(DepthSubdivisions, CPF_Edit)
    OBJECT_PROPERTY(HeightSubdivisions, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UNewMeshMaterialProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Material, CPF_Edit)
    OBJECT_PROPERTY(bShowWireframe, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UAddPrimitiveTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(ShapeSettings)
    OBJECT_PROPERTY(MaterialProperties)
    OBJECT_PROPERTY(PreviewMesh)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UAddPrimitiveToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

void UAddPrimitiveTool::Setup()
{
    UInteractiveTool::Setup();
    // Settings assigned before Setup are kept. Otherwise they are created from ShapeSettingsClass,
    // or from the base settings class if that is null.
    if (!ShapeSettings)
    {
        UClass* SettingsClass = ShapeSettingsClass ? ShapeSettingsClass : UProceduralShapeToolProperties::StaticClass();
        ShapeSettings = NewObject<UProceduralShapeToolProperties>(this, SettingsClass);
    }
    AddToolPropertySource(ShapeSettings.Get());
    // Restored here because TargetSurface is read further down to decide whether the shape can be
    // shown straight away.
    ShapeSettings->RestoreProperties(this);
    MaterialProperties = NewObject<UNewMeshMaterialProperties>(this);
    AddToolPropertySource(MaterialProperties.Get());
    MaterialProperties->RestoreProperties(this);

    PreviewMesh = NewObject<UPreviewMesh>(this);
    PreviewMesh->CreateInWorld(GetWorld(), FTransform::Identity);
    ToolSetupUtil::ApplyRenderingConfigurationToPreview(PreviewMesh.Get());
    // Nothing is shown until the cursor has placed the shape, except at the fixed origin.
    PreviewMesh->SetVisible(false);
    // The ray is a mere filler: at the origin the shape is placed without looking at it.
    if (ShapeSettings->TargetSurface == EMakeMeshPlacementType::AtOrigin)
        UpdatePreviewPosition(FRay(FVector(0, 0, 0), FVector(0, 0, -1)));

    UMouseHoverBehavior* Hover = NewObject<UMouseHoverBehavior>(this);
    Hover->Initialize(this);
    AddInputBehavior(Hover);
    USingleClickInputBehavior* Click = NewObject<USingleClickInputBehavior>(this);
    Click->Initialize(this);
    AddInputBehavior(Click);

    // Builds the first preview mesh and applies the restored material and wireframe settings. It
    // has to come after the preview is created, or it would return without doing anything.
    OnPropertyModified(nullptr, nullptr);
}

// The shutdown type makes no difference, because objects are created at each click and not on
// accept. What is left is saving the settings and removing the preview.
void UAddPrimitiveTool::Shutdown(EToolShutdownType ShutdownType)
{
    (void)ShutdownType;
    if (ShapeSettings)
        ShapeSettings->SaveProperties(this);
    if (MaterialProperties)
        MaterialProperties->SaveProperties(this);
    if (PreviewMesh)
    {
        // Disconnects before the reference is dropped; the null pointer then makes later refresh
        // calls return early.
        PreviewMesh->Disconnect();
        PreviewMesh = nullptr;
    }
}

// Ignores which property changed and refreshes everything, so Setup can call it with nulls.
void UAddPrimitiveTool::OnPropertyModified(UObject* PropertySet, FProperty* Property)
{
    (void)PropertySet;
    (void)Property;
    if (!PreviewMesh)
        return;
    UMaterialInterface* Material = MaterialProperties ? MaterialProperties->Material.Get() : nullptr;
    PreviewMesh->SetMaterial(Material ? Material : ToolSetupUtil::GetDefaultMaterial());
    PreviewMesh->EnableWireframe(MaterialProperties && MaterialProperties->bShowWireframe);
    UpdatePreviewMesh();
}

// Reports no hit and leaves the outputs untouched. With this implementation, on-scene placement
// falls through to the ground plane.
bool UAddPrimitiveTool::HitTestScene(const FRay& WorldRay, FVector& OutPosition, FVector& OutNormal) const
{
    (void)WorldRay;
    (void)OutPosition;
    (void)OutNormal;
    return false;
}

// Moves the generated mesh along Z so that the chosen pivot height lies at Z = 0; X and Y stay as
// generated. For a mesh from Z = 0 to 100 the shift is 0 for Base, -50 for Centered and -100 for
// Top.
FDynamicMesh3 UAddPrimitiveTool::GeneratePivotedMesh() const
{
    FDynamicMesh3 Mesh;
    GenerateMesh(Mesh);
    // An empty mesh has no usable bounds to take a shift from, so it is returned as it is.
    if (Mesh.TriangleCount() == 0 || !ShapeSettings)
        return Mesh;
    const UE::Geometry::FAxisAlignedBox3d Bounds = Mesh.GetBounds(true);
    double Shift = -Bounds.Center().Z;
    if (ShapeSettings->PivotLocation == EMakeMeshPivotLocation::Base)
        Shift = -Bounds.Min.Z;
    else if (ShapeSettings->PivotLocation == EMakeMeshPivotLocation::Top)
        Shift = -Bounds.Max.Z;
    UE::Geometry::MeshTransforms::Translate(Mesh, FVector3d(0, 0, Shift));
    return Mesh;
}

void UAddPrimitiveTool::UpdatePreviewMesh()
{
    if (PreviewMesh)
        PreviewMesh->UpdatePreview(GeneratePivotedMesh());
}

// Returns false when the ray finds no place. The earlier placement and the preview are then left
// as they were, and bHavePlacement stays true if it was already set.
bool UAddPrimitiveTool::UpdatePreviewPosition(const FRay& WorldRay)
{
    if (!ShapeSettings)
        return false;
    FVector Position(0, 0, 0);
    FVector Up(0, 0, 1);
    bool bPlaced = ShapeSettings->TargetSurface == EMakeMeshPlacementType::AtOrigin;
    if (!bPlaced && ShapeSettings->TargetSurface == EMakeMeshPlacementType::OnScene)
    {
        FVector HitNormal;
        bPlaced = HitTestScene(WorldRay, Position, HitNormal);
        // A zero normal has no direction to align to, so the shape stays upright in that case.
        if (bPlaced && ShapeSettings->bAlignToNormal && HitNormal.SizeSquared() > 0.0)
            Up = HitNormal.GetSafeNormal();
    }
    // Off the scene, and in ground mode, the shape stands on the plane Z = 0 where the ray meets it.
    if (!bPlaced && std::abs(WorldRay.Direction.Z) > 1e-8)
    {
        // Solves Origin.Z + t * Direction.Z = 0. From height 200 with Direction.Z = -0.5, t is
        // 400. The test above keeps nearly level rays from dividing by almost zero.
        const double RayParameter = -WorldRay.Origin.Z / WorldRay.Direction.Z;
        // A negative t puts the plane behind the viewer, for example when looking up from above
        // the ground.
        if (RayParameter > 0.0)
        {
            Position = WorldRay.PointAt(RayParameter);
            bPlaced = true;
        }
    }
    if (!bPlaced)
        return false;
    // Turns the shape's Z axis onto Up by the shortest rotation, which is no rotation at all when
    // Up is still (0,0,1).
    PlacementTransform = FTransform(FQuat::FindBetweenNormals(FVector(0, 0, 1), Up), Position);
    bHavePlacement = true;
    if (PreviewMesh)
    {
        PreviewMesh->SetTransform(PlacementTransform);
        PreviewMesh->SetVisible(true);
    }
    return true;
}

// Needs an earlier successful UpdatePreviewPosition and returns false without one.
bool UAddPrimitiveTool::EmitNewObject()
{
    if (!bHavePlacement)
        return false;
    FCreateMeshObjectParams Params;
    Params.TargetWorld = GetWorld();
    Params.Transform = PlacementTransform;
    Params.BaseName = AssetName;
    UMaterialInterface* Material = MaterialProperties ? MaterialProperties->Material.Get() : nullptr;
    Params.Materials.push_back(Material ? Material : ToolSetupUtil::GetDefaultMaterial());
    // Uses the same function as the preview, so the created mesh has the pivot the user saw.
    Params.SetMesh(GeneratePivotedMesh());

    UInteractiveToolManager* Manager = GetToolManager();
    Manager->BeginUndoTransaction(NSLOCTEXT("UAddPrimitiveTool", "AddPrimitiveToolTransactionName", "Add Primitive Mesh"));
    const FCreateMeshObjectResult Result = UE::Modeling::CreateMeshObject(Manager, std::move(Params));
    // Closes the transaction before the result is looked at, so a failed creation does not leave
    // it open.
    Manager->EndUndoTransaction();
    return Result.IsOK();
}

FInputRayHit UAddPrimitiveTool::BeginHoverSequenceHitTest(const FInputDeviceRay& PressPos)
{
    (void)PressPos;
    // The preview follows the cursor anywhere in the view, behind everything else's hits.
    return FInputRayHit(std::numeric_limits<float>::max());
}

void UAddPrimitiveTool::OnBeginHover(const FInputDeviceRay& DevicePos)
{
    UpdatePreviewPosition(DevicePos.WorldRay);
}

// Returns true even when no place was found; the preview then waits at its last position.
bool UAddPrimitiveTool::OnUpdateHover(const FInputDeviceRay& DevicePos)
{
    UpdatePreviewPosition(DevicePos.WorldRay);
    return true;
}

FInputRayHit UAddPrimitiveTool::IsHitByClick(const FInputDeviceRay& ClickPos)
{
    (void)ClickPos;
    // Any click is accepted, at the farthest possible depth, so that nearer hits win over it.
    return FInputRayHit(std::numeric_limits<float>::max());
}

void UAddPrimitiveTool::OnClicked(const FInputDeviceRay& ClickPos)
{
    // Places the shape again from the click's own ray, so the object lands where the click was
    // even without a hover before it. A click that finds no place creates nothing, although an
    // older placement may exist.
    if (UpdatePreviewPosition(ClickPos.WorldRay))
        EmitNewObject();
}
