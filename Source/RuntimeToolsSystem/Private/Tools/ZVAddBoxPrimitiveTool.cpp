/*
 * Creates boxes from the procedural box settings and finds where a ray meets the scene.
 * GenerateMesh turns the current settings into a grid box mesh, and a settings change is reported
 * through NotifySettingsModified, which passes it on to the base tool. Setup has to run the base
 * Setup first, since it configures the preview mesh and copies that mesh's material.
 */
#include "Tools/ZVAddBoxPrimitiveTool.h"

#include "FrameworkUI/ZVPreviewMeshSetup.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "InteractiveToolManager.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "PreviewMesh.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVAddBoxPrimitiveTool, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UZVAddBoxPrimitiveToolBuilder, "RuntimeToolsSystem")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

UZVAddBoxPrimitiveTool::UZVAddBoxPrimitiveTool() : UAddPrimitiveTool(UProceduralBoxToolProperties::StaticClass())
{
    AssetName = "Box";
    SetToolDisplayName(NSLOCTEXT("UZVAddBoxPrimitiveTool", "BoxToolName", "Create Box"));
}

void UZVAddBoxPrimitiveTool::Setup()
{
    UAddPrimitiveTool::Setup();
    ConfigurePreviewMeshComponent(PreviewMesh.Get(), true, true, false);
    // Read after the preview is configured, so the material settings start from what the preview
    // mesh then has in slot 0.
    if (PreviewMesh && MaterialProperties)
        MaterialProperties->Material = PreviewMesh->GetMaterial(0);
}

void UZVAddBoxPrimitiveTool::GenerateMesh(UE::Geometry::FDynamicMesh3& OutMesh) const
{
    const auto* Box = Cast<UProceduralBoxToolProperties>(ShapeSettings.Get());
    // Without box settings the output is emptied, so the caller does not keep an earlier shape.
    if (!Box)
    {
        OutMesh.Clear();
        return;
    }
    // The box takes half extents around the origin: Depth 100, Width 50 and Height 20 give 50, 25
    // and 10. Vertex counts are one more than the subdivisions: 3 gives 4, and 0 is raised to 1
    // and gives 2.
    UE::Geometry::FGridBoxMeshGenerator Generator;
    Generator.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0),
                                                 FVector3d(Box->Depth / 2.0, Box->Width / 2.0, Box->Height / 2.0));
    // At least one quad per side: the generator needs two vertices along every edge.
    Generator.EdgeVertices = UE::Geometry::FIndex3i(std::max(Box->DepthSubdivisions, 1) + 1,
                                                    std::max(Box->WidthSubdivisions, 1) + 1,
                                                    std::max(Box->HeightSubdivisions, 1) + 1);
    Generator.bPolygroupPerQuad = Box->PolygroupMode == EMakeMeshPolygroupMode::PerQuad;
    OutMesh.Copy(&Generator.Generate());
    if (Box->PolygroupMode == EMakeMeshPolygroupMode::PerShape && OutMesh.HasTriangleGroups())
    {
        // The generator groups by face at least; one group for the whole box is the single mode.
        for (int32 TriangleID : OutMesh.TriangleIndicesItr())
            OutMesh.SetTriangleGroup(TriangleID, 0);
    }
}

// Both outputs are written only on a hit; on false they keep the caller's values.
bool UZVAddBoxPrimitiveTool::HitTestScene(const FRay& WorldRay, FVector& OutPosition, FVector& OutNormal) const
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    FZVHitResult Hit;
    if (!Scene || !Scene->FindNearestHitObject(WorldRay, Hit) || !Hit.bIsHit)
        return false;
    OutPosition = Hit.HitPoint;
    OutNormal = Hit.HitNormal;
    return true;
}

void UZVAddBoxPrimitiveTool::ResetSettingsToDefaults()
{
    // The reset changes the values in place, so the notification has to come after it.
    if (auto* Box = Cast<UProceduralBoxToolProperties>(ShapeSettings.Get()))
        ZV::ResetPropertySetToDefaults(Box);
    NotifySettingsModified();
}

void UZVAddBoxPrimitiveTool::NotifySettingsModified()
{
    // Both arguments are null because no single property is named; panel widgets and the reset
    // share this one path.
    OnPropertyModified(nullptr, nullptr);
}

UInteractiveTool* UZVAddBoxPrimitiveToolBuilder::BuildTool(const FToolBuilderState& SceneState) const
{
    UZVAddBoxPrimitiveTool* Tool = NewObject<UZVAddBoxPrimitiveTool>(SceneState.ToolManager);
    Tool->SetWorld(SceneState.World);
    return Tool;
}
