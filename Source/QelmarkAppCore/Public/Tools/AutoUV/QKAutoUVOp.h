#pragma once

// The automatic UV pass and its background operator. QK::GenerateAutoUVs lays out UV layer 0 of a
// mesh with the patch-based generator, either over the whole mesh or only over the triangles that
// have no UVs yet (each connected group of them packed on its own, existing UVs untouched).
// FQKAutoUVOp runs it on its own copy of a source mesh; FQKAutoUVOpFactory makes one per computation
// from the tool's current settings.

#include "ModelingOperators.h"

#include <memory>

class UQKAutoUVTool;

class FQKAutoUVOp : public FDynamicMeshOperator
{
public:
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> SourceMesh;
    int32 TargetPatchCount = 100;
    double PatchNormalWeight = 1.0;
    int32 SmoothingSteps = 5;
    double SmoothingAlpha = 0.25;
    double MergingDistortionThreshold = 1.5;
    double MergingAngleThreshold = 45.0;
    bool bRegenerateUnsetOnly = false;

    /** Copies the source into the result and lays out its UVs; without a source the result stays empty. */
    void CalculateResult(FProgressCancel* Progress) override;
};

class FQKAutoUVOpFactory : public IDynamicMeshOperatorFactory
{
public:
    FQKAutoUVOpFactory(UQKAutoUVTool* InTool, std::shared_ptr<const UE::Geometry::FDynamicMesh3> InSource,
                       const UE::Geometry::FTransformSRT3d& InTransform)
        : Tool(InTool), SourceMesh(std::move(InSource)), ResultTransform(InTransform)
    {
    }
    std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override;

    UQKAutoUVTool* Tool;
    std::shared_ptr<const UE::Geometry::FDynamicMesh3> SourceMesh;
    /** The object's transform, so the preview stays where the object is. */
    UE::Geometry::FTransformSRT3d ResultTransform;
};

namespace QK
{
/** Lays out UV layer 0 of Mesh (compacting it and enabling attributes first when needed) with Op's
    settings; false when there is no UV layer 0 to write. On cancellation stops early (true). */
bool GenerateAutoUVs(const FQKAutoUVOp& Op, UE::Geometry::FDynamicMesh3& Mesh, FProgressCancel* Progress);
/** The unset-only layout; nothing changes when no triangle is unset or the mesh has no area. */
void GenerateAutoUVsForUnsetTriangles(const FQKAutoUVOp& Op, UE::Geometry::FDynamicMesh3& Mesh, FProgressCancel* Progress);
} // namespace QK
