// The boolean tool: its settings, the operator it hands the preview, and the lines it draws (the
// openings the cut left and, for differences, the meshes taken away).

#include "BaseTools/CSGMeshesTool.h"

#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Operations/CSGMeshesOp.h"
#include "PrimitiveDrawInterface.h"
#include "UObject/Reflection.h"

IMPLEMENT_ENUM(ECSGOperation, "ModelingComponents", DifferenceAB, DifferenceBA, Intersect, Union)

BEGIN_OBJECT_CLASS(UCSGMeshesToolProperties, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Operation, CPF_Edit)
    OBJECT_PROPERTY(bShowNewBoundaries, CPF_Edit)
    OBJECT_PROPERTY(bShowSubtractedMesh, CPF_Edit)
    OBJECT_PROPERTY(bTryFixHoles, CPF_Edit)
    OBJECT_PROPERTY(bTryCollapseEdges, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UCSGMeshesTool, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(CSGProperties)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UCSGMeshesToolBuilder, "ModelingComponents")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

namespace
{
using UE::Geometry::EMeshBooleanOperation;

// Translates the tool's own enum into the one the mesh boolean understands. DifferenceAB has no
// case of its own and reaches the default, as would a value outside the enum, so the result is a
// valid operation for whatever the property holds.
EMeshBooleanOperation ToBooleanOperation(ECSGOperation Operation)
{
    switch (Operation)
    {
    case ECSGOperation::DifferenceBA: return EMeshBooleanOperation::DifferenceBA;
    case ECSGOperation::Intersect: return EMeshBooleanOperation::Intersect;
    case ECSGOperation::Union: return EMeshBooleanOperation::Union;
    default: return EMeshBooleanOperation::Difference;
    }
}

// Drawing every edge of a huge subtracted mesh each frame would stall the viewport; beyond this the
// subtracted meshes are not drawn.
constexpr size_t MaxSubtractedEdges = 60000;
} // namespace

UBaseCreateFromSelectedTool* UCSGMeshesToolBuilder::CreateNewTool(const FToolBuilderState& SceneState) const
{
    return NewObject<UCSGMeshesTool>(SceneState.ToolManager);
}

// Only the settings that change the boolean's result get a watcher that invalidates the preview.
// The two display flags need none, because Render reads them again on each call.
void UCSGMeshesTool::SetupProperties()
{
    CSGProperties = NewObject<UCSGMeshesToolProperties>(this);
    CSGProperties->RestoreProperties(this);
    AddToolPropertySource(CSGProperties.Get());
    const auto Invalidate = [this](bool) { InvalidatePreview(); };
    CSGProperties->WatchProperty<ECSGOperation>(CSGProperties->Operation, [this](ECSGOperation) { InvalidatePreview(); });
    CSGProperties->WatchProperty<bool>(CSGProperties->bTryFixHoles, Invalidate);
    CSGProperties->WatchProperty<bool>(CSGProperties->bTryCollapseEdges, Invalidate);
}

// Copies the current settings into a new operator, so a later edit in the panel does not reach one
// already handed out; the watchers invalidate the preview instead.
std::unique_ptr<FDynamicMeshOperator> UCSGMeshesTool::MakeNewOperator()
{
    auto Op = std::make_unique<FCSGMeshesOp>();
    Op->Meshes = OriginalMeshes;
    // Transforms keep the order of the meshes: entry i places mesh i, the same pairing Render
    // relies on.
    for (const FTransform& Transform : TargetTransforms)
        Op->Transforms.emplace_back(Transform);
    Op->ResultFrame = UE::Geometry::FTransformSRT3d(ResultTransform);
    Op->Operation = ToBooleanOperation(CSGProperties->Operation);
    Op->bTryFixHoles = CSGProperties->bTryFixHoles;
    Op->bCollapseEdges = CSGProperties->bTryCollapseEdges;
    Op->MaterialOffsets = InputMaterialOffsets;
    // Created on the first call and then given to each later operator as well. Shared ownership
    // keeps it alive for an operator that outlasts the tool's own pointer.
    if (!PlacedInputs)
        PlacedInputs = std::make_shared<FCSGPlacedInputs>();
    Op->PlacedInputs = PlacedInputs;
    return Op;
}

FText UCSGMeshesTool::GetActionName() const
{
    return NSLOCTEXT("UCSGMeshesTool", "CSGMeshesToolTransactionName", "Boolean Meshes");
}

// Rebuilds the list of opening lines from a finished operator. The list is emptied first, so a
// missing or failed result leaves no lines from the one before. The cast is unchecked and relies
// on the operator being of the type MakeNewOperator creates.
void UCSGMeshesTool::OnOperatorCompleted(const FDynamicMeshOperator* Operator)
{
    NewBoundaryLines.clear();
    const auto* Op = static_cast<const FCSGMeshesOp*>(Operator);
    const UE::Geometry::FDynamicMesh3* Mesh = Op ? Op->GetResultMesh() : nullptr;
    if (!Mesh || !Op->GetResultInfo().HasResult())
        return;
    for (int32 EdgeID : Op->OpenSeamEdges)
    {
        // An ID that no longer names an edge of the result is skipped, since its vertices could
        // not be looked up.
        if (!Mesh->IsEdge(EdgeID))
            continue;
        const UE::Geometry::FIndex2i Vertices = Mesh->GetEdgeV(EdgeID);
        // Each edge adds two points in the result mesh's local space; Render joins them in pairs
        // and applies ResultTransform.
        NewBoundaryLines.push_back(Mesh->GetVertex(Vertices.A));
        NewBoundaryLines.push_back(Mesh->GetVertex(Vertices.B));
    }
    if (Op->GetResultInfo().Result == EGeometryResultType::PartialResult)
    {
        const FText Why = Op->Message.empty() ? NSLOCTEXT("UCSGMeshesTool", "OpenEdges", "The boolean left openings along the cut.")
                                              : FText::FromString(Op->Message);
        GetToolManager()->DisplayMessage(
            FText::Format(NSLOCTEXT("UCSGMeshesTool", "BrokenResult", "{0} Accept is off; try Fix Holes."), Why),
            EToolMessageLevel::UserWarning);
    }
}

void UCSGMeshesTool::Render(IToolsContextRenderAPI* RenderAPI)
{
    FPrimitiveDrawInterface* PDI = RenderAPI ? RenderAPI->GetPrimitiveDrawInterface() : nullptr;
    if (!PDI)
        return;
    if (CSGProperties->bShowNewBoundaries)
    {
        const FLinearColor Red(0.95f, 0.05f, 0.05f, 1.0f);
        // Steps through the list by pairs: four points give the segments 0-1 and 2-3. Writing the
        // test as Index + 1 < size also copes with an empty list, where size - 1 would wrap round.
        for (size_t Index = 0; Index + 1 < NewBoundaryLines.size(); Index += 2)
            PDI->DrawLine(ResultTransform.TransformPosition(NewBoundaryLines[Index]),
                          ResultTransform.TransformPosition(NewBoundaryLines[Index + 1]), Red, 0, 2.0f, 0.0f, true);
    }
    const ECSGOperation Operation = CSGProperties->Operation;
    if (!CSGProperties->bShowSubtractedMesh || (Operation != ECSGOperation::DifferenceAB && Operation != ECSGOperation::DifferenceBA))
        return;
    // The edge limit applies to all subtracted meshes together, so they are drawn all or not at
    // all: two meshes of 35000 edges sum to 70000 and neither appears.
    size_t Edges = 0;
    for (size_t Index = 0; Index < OriginalMeshes.size(); ++Index)
    {
        // For DifferenceBA the first mesh is the one taken away; for DifferenceAB it is all but
        // the first. With three meshes and DifferenceAB, index 0 gives true == false and is kept,
        // while 1 and 2 give false == false and count as subtracted.
        const bool bSubtracted = (Index == 0) == (Operation == ECSGOperation::DifferenceBA);
        if (bSubtracted)
            Edges += size_t(OriginalMeshes[Index]->EdgeCount());
    }
    if (Edges > MaxSubtractedEdges)
        return;
    const FLinearColor Gray(0.5f, 0.5f, 0.5f, 1.0f);
    for (size_t Index = 0; Index < OriginalMeshes.size(); ++Index)
    {
        // The negation of the test above, so the meshes drawn are the ones that were counted.
        // Change both together.
        if ((Index == 0) != (Operation == ECSGOperation::DifferenceBA))
            continue;
        const UE::Geometry::FDynamicMesh3& Mesh = *OriginalMeshes[Index];
        // The inputs still sit in their own local spaces, so each is placed by its own transform
        // and not by ResultTransform.
        const FTransform& Transform = TargetTransforms[Index];
        for (int32 EdgeID : Mesh.EdgeIndicesItr())
        {
            const UE::Geometry::FIndex2i Vertices = Mesh.GetEdgeV(EdgeID);
            PDI->DrawLine(Transform.TransformPosition(Mesh.GetVertex(Vertices.A)),
                          Transform.TransformPosition(Mesh.GetVertex(Vertices.B)), Gray, 0, 0.5f, 0.0f, true);
        }
    }
}
