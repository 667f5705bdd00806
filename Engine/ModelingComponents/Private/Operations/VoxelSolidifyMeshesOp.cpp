// Make solid of several meshes: their world-space copies appended into one source, then solidified.

#include "Operations/VoxelSolidifyMeshesOp.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "MeshTransforms.h"

using UE::Geometry::FDynamicMesh3;

// Solidifies in world space and then brings the solid back into ResultFrame, which is also the
// result's transform, so the two together place it where the inputs were.
void FVoxelSolidifyMeshesOp::CalculateResult(FProgressCancel* Progress)
{
    // Set before the first check, so failed and cancelled results carry the frame too.
    SetResultTransform(ResultFrame);
    // Transforms are matched to meshes by index, so the counts must agree.
    if (Meshes.empty() || Transforms.size() != Meshes.size())
    {
        Status = UE::Geometry::EVolumetricSolidifyStatus::EmptyInput;
        SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
        return;
    }
    FDynamicMesh3 Combined;
    for (size_t Index = 0; Index < Meshes.size(); ++Index)
    {
        // A copy, because the transform is applied in place and the input mesh must stay as it is.
        FDynamicMesh3 Part = *Meshes[Index];
        UE::Geometry::MeshTransforms::ApplyTransform(Part, Transforms[Index], true);
        UE::Geometry::FMeshIndexMappings Mappings;
        UE::Geometry::FDynamicMeshEditor(&Combined).AppendMesh(&Part, Mappings);
    }
    // Takes a pointer to Combined, which must stay alive until Generate returns.
    UE::Geometry::FVolumetricSolidify Solidify(&Combined);
    Solidify.Options = Options;
    Solidify.Progress = Progress;
    FDynamicMesh3 Solid;
    const UE::Geometry::FVolumetricSolidifyResult Result = Solidify.Generate(Solid);
    Status = Result.Status;
    if (!Result.IsOk())
    {
        const bool bCancelled = Result.Status == UE::Geometry::EVolumetricSolidifyStatus::Cancelled;
        SetResultInfo(FGeometryResult(bCancelled ? EGeometryResultType::Cancelled : EGeometryResultType::Failure));
        return;
    }
    UE::Geometry::MeshTransforms::ApplyTransformInverse(Solid, ResultFrame, true);
    *ResultMesh = std::move(Solid);
    SetResultInfo(FGeometryResult(EGeometryResultType::Success));
}
