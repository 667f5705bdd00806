#pragma once

// URemeshMeshTool: isotropic remeshing of one selected mesh to a triangle count or an edge length,
// with smoothing, the allowed edits and how open boundaries and group borders are constrained. The
// preview is computed in the background and shows the edges of the result; accept replaces the
// target's mesh (one undo step), cancel leaves it as it was.

#include "InteractiveToolBuilder.h"
#include "ModelingOperators.h"
#include "MultiSelectionTool.h"
#include "Engine/World.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>

class UMeshElementsVisualizer;
class UMeshOpPreviewWithBackgroundCompute;

/** How open boundaries are kept; the values are edge refine flags (flip 1, split 2, collapse 4 refused). */
enum class EMeshBoundaryConstraint : uint8
{
    Free = 1,
    Refine = 5,
    Fixed = 7,
};
DECLARE_ENUM(EMeshBoundaryConstraint);

/** How group borders are kept, with the same values; Ignore treats the mesh as one group. */
enum class EGroupBoundaryConstraint : uint8
{
    Ignore = 0,
    Free = 1,
    Refine = 5,
    Fixed = 7,
};
DECLARE_ENUM(EGroupBoundaryConstraint);

/** Fast revisits only edges near earlier edits each pass; FullPass sweeps the whole mesh. */
enum class ERemeshType : uint8
{
    Fast = 0,
    FullPass = 1,
};
DECLARE_ENUM(ERemeshType);

enum class ERemeshSmoothingType : uint8
{
    Uniform = 0,
    Cotangent = 1,
    MeanValue = 2,
};
DECLARE_ENUM(ERemeshSmoothingType);

/** The remesh settings any remeshing tool shares. */
class URemeshProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(URemeshProperties, UInteractiveToolPropertySet)

    /** How far each vertex moves towards its neighbours' centre per pass, in [0, 1]. */
    float SmoothingStrength = 0.25f;
    bool bFlips = true;
    bool bSplits = true;
    bool bCollapses = true;
    /** Snap moved vertices back onto the input surface. */
    bool bReproject = true;
    /** Snap vertices sliding along boundaries and borders back onto their original curves. */
    bool bReprojectConstraints = false;
    bool bPreventNormalFlips = true;
    bool bPreventTinyTriangles = true;
    EMeshBoundaryConstraint MeshBoundaryConstraint = EMeshBoundaryConstraint::Free;
    EGroupBoundaryConstraint GroupBoundaryConstraint = EGroupBoundaryConstraint::Free;
    /** Keep edges where the surface folds sharply. */
    bool bPreserveSharpEdges = true;
};

class URemeshMeshToolProperties : public URemeshProperties
{
    OBJECT_BODY(URemeshMeshToolProperties, URemeshProperties)

    /** The wanted triangle count, unless bUseTargetEdgeLength. */
    int32 TargetTriangleCount = 5000;
    ERemeshSmoothingType SmoothingType = ERemeshSmoothingType::MeanValue;
    /** Drop UVs, normals and colours first, so their seams constrain nothing. */
    bool bDiscardAttributes = false;
    ERemeshType RemeshType = ERemeshType::Fast;
    /** Passes of a FullPass remesh. */
    int32 RemeshIterations = 20;
    /** Most passes of a Fast remesh. */
    int32 MaxRemeshIterations = 20;
    bool bUseTargetEdgeLength = false;
    float TargetEdgeLength = 5.0f;
};

class URemeshMeshTool : public UMultiSelectionTool
{
    OBJECT_BODY(URemeshMeshTool, UMultiSelectionTool)

    void SetWorld(UWorld* World) { TargetWorld = World; }
    UWorld* GetWorld() const override { return TargetWorld.Get(); }

    /** Copies the target's mesh and records its area, creates the settings, the preview (showing the
        input until the first result) and its edge display, hides the target and starts the remesh. */
    void Setup() override;
    /** Accept commits a valid, non-empty result; any shutdown shows the target again. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    void OnTick(float DeltaTime) override;

    bool HasCancel() const override { return true; }
    bool HasAccept() const override { return true; }
    bool CanAccept() const override;

    void InvalidatePreview();
    /** The mesh the remesh starts from (the target's, as it was at Setup). */
    const UE::Geometry::FDynamicMesh3& GetOriginalMesh() const { return *OriginalMesh; }
    /** The input's surface area, recorded at Setup. */
    double GetInitialMeshArea() const { return InitialMeshArea; }

    TObjectPtr<URemeshMeshToolProperties> BasicProperties;
    TObjectPtr<UMeshOpPreviewWithBackgroundCompute> Preview;
    TObjectPtr<UMeshElementsVisualizer> MeshElementsDisplay;

    void BeginDestroy() override;

protected:
    class FRemeshOperatorFactory : public IDynamicMeshOperatorFactory
    {
    public:
        explicit FRemeshOperatorFactory(URemeshMeshTool* InTool) : Tool(InTool) {}
        std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override;

    private:
        URemeshMeshTool* Tool;
    };

    void OnRemeshCompleted(const FDynamicMeshOperator* Operator);

    TWeakObjectPtr<UWorld> TargetWorld;
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> OriginalMesh;
    FTransform TargetTransform = FTransform::Identity;
    double InitialMeshArea = 0.0;
    std::unique_ptr<FRemeshOperatorFactory> Factory;
};

class URemeshMeshToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(URemeshMeshToolBuilder, UInteractiveToolBuilder)

    /** Exactly one selected object can be read and committed as a dynamic mesh. */
    bool CanBuildTool(const FToolBuilderState& SceneState) const override;
    UInteractiveTool* BuildTool(const FToolBuilderState& SceneState) const override;
    virtual URemeshMeshTool* CreateNewTool(const FToolBuilderState& SceneState) const;

    static const FToolTargetTypeRequirements& GetTargetRequirements();
};
