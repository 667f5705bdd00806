#include "Operations/Boolean/MeshSelfUnion.h"

#include "Operations/Boolean/BooleanPipeline.h"

namespace UE::Geometry
{
FMeshSelfUnion::FMeshSelfUnion(FDynamicMesh3* InMesh) : Mesh(InMesh) {}

FMeshBooleanResult FMeshSelfUnion::Compute()
{
    if (!Mesh)
    {
        FMeshBooleanResult Result;
        Result.Message = "The self-union needs a mesh.";
        return Result;
    }
    FBooleanPipelineSettings Settings;
    Settings.RelativeSnapTolerance = Options.SnapTolerance;
    Settings.bTryFixHoles = Options.bTryFixHoles;
    const double Threshold = Options.WindingThreshold;
    // Keep the surface where the inside (behind) meets the outside (in front); faces buried in other
    // shells, or with the inside on both sides, go.
    Settings.PieceRule = [Threshold](int32_t, double Front, double Back) {
        return Back > Threshold && !(Front > Threshold) ? EPieceUse::Keep : EPieceUse::Drop;
    };
    FDynamicMesh3 Result;
    FMeshBooleanResult Report = RunBooleanPipeline(*Mesh, nullptr, Settings, Progress, Result);
    if (Report.Succeeded()) *Mesh = std::move(Result);
    return Report;
}
} // namespace UE::Geometry
