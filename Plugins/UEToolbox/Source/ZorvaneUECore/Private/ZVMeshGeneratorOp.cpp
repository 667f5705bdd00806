/*
 * Runs GenerateMesh into a new result mesh and records success, failure or cancellation.
 */
#include "ZVMeshGeneratorOp.h"

#include "Util/ProgressCancel.h"

void FZVMeshGeneratorOp::CalculateResult(FProgressCancel* Progress)
{
    ResultMesh = std::make_unique<UE::Geometry::FDynamicMesh3>();
    const bool bGenerated = GenerateMesh(*ResultMesh, Progress);
    // Tested before bGenerated, so a cancel raised after generation finished still discards the
    // mesh.
    if (Progress && Progress->Cancelled())
    {
        *ResultMesh = UE::Geometry::FDynamicMesh3();
        SetResultInfo(FGeometryResult(EGeometryResultType::Cancelled));
        return;
    }
    SetResultInfo(FGeometryResult(bGenerated ? EGeometryResultType::Success : EGeometryResultType::Failure));
}
