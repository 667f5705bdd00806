#pragma once

// UCSGMeshesTool: the boolean of two or more selected meshes. The first mesh is combined with each
// further one in turn (difference, intersection or union) in world space, in the background, and
// the preview shows the result; accept writes it as the output settings say (a new object by
// default). Edges the boolean leaves open along the cut can be closed ("try to fix holes"). A result
// that is not the closed solid closed inputs promise is shown with its openings and a message, and
// cannot be accepted.

#include "BaseTools/BaseCreateFromSelectedTool.h"

/** The operation numbers are those callers store and pass on unchanged. */
enum class ECSGOperation : uint8
{
    /** The first mesh minus the others. */
    DifferenceAB = 0,
    /** The others minus the first mesh. */
    DifferenceBA = 1,
    Intersect = 2,
    Union = 3,
};
DECLARE_ENUM(ECSGOperation);

class UCSGMeshesToolProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UCSGMeshesToolProperties, UInteractiveToolPropertySet)

    ECSGOperation Operation = ECSGOperation::DifferenceAB;
    /** Draw the edges the boolean left open. */
    bool bShowNewBoundaries = true;
    /** Draw the meshes that a difference takes away, as lines. */
    bool bShowSubtractedMesh = true;
    /** Close the openings left along the cut. */
    bool bTryFixHoles = false;
    /** Remove the extra vertices the cut leaves along straight seams between flat faces. */
    bool bTryCollapseEdges = true;
};

class UCSGMeshesTool : public UBaseCreateFromSelectedTool
{
    OBJECT_BODY(UCSGMeshesTool, UBaseCreateFromSelectedTool)

    void Render(IToolsContextRenderAPI* RenderAPI) override;

    TObjectPtr<UCSGMeshesToolProperties> CSGProperties;

    /** The open edges of the shown result, in the result's space (pairs of end points). */
    const std::vector<FVector3d>& GetNewBoundaryLines() const { return NewBoundaryLines; }

protected:
    void SetupProperties() override;
    std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override;
    FString GetCreatedAssetName() const override { return "Boolean"; }
    FText GetActionName() const override;
    void OnOperatorCompleted(const FDynamicMeshOperator* Operator) override;
    /** B's faces keep B's materials: the result uses every input's material slots. */
    bool CombinesInputMaterials() const override { return true; }

    std::vector<FVector3d> NewBoundaryLines;
    /** The inputs in the result's space, shared by this tool's operators. */
    std::shared_ptr<struct FCSGPlacedInputs> PlacedInputs;
};

class UCSGMeshesToolBuilder : public UBaseCreateFromSelectedToolBuilder
{
    OBJECT_BODY(UCSGMeshesToolBuilder, UBaseCreateFromSelectedToolBuilder)

    UBaseCreateFromSelectedTool* CreateNewTool(const FToolBuilderState& SceneState) const override;
    int32 MinimumTargets() const override { return 2; }
};
