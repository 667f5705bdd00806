#include "Operations/Boolean/MeshBoolean.h"

#include "Operations/Boolean/BooleanPipeline.h"

namespace UE::Geometry
{
namespace
{
// The region the result encloses, from "inside the first" and "inside the second".
bool InResult(EMeshBooleanOperation Op, bool bInFirst, bool bInSecond)
{
    switch (Op)
    {
    case EMeshBooleanOperation::Union: return bInFirst || bInSecond;
    case EMeshBooleanOperation::Difference: return bInFirst && !bInSecond;
    case EMeshBooleanOperation::DifferenceBA: return bInSecond && !bInFirst;
    default: return bInFirst && bInSecond;
    }
}

EPieceUse TrimRule(EMeshBooleanOperation Op, int32_t Side, bool bFront, bool bBack)
{
    if (Side != 0) return EPieceUse::Drop;
    const bool bInside = bFront && bBack;
    const bool bOnSurface = bFront != bBack;
    if (Op == EMeshBooleanOperation::TrimInside) return bInside ? EPieceUse::Drop : EPieceUse::Keep;
    return bInside || (bOnSurface && bBack) ? EPieceUse::Keep : EPieceUse::Drop;
}

// A piece of one mesh sits between that mesh's inside (behind it) and outside (in front): it bounds the
// result where the result differs on its two sides. A piece lying on the other mesh's surface (its
// two sides disagree about the other mesh) would be kept by both meshes: the first mesh's copy stays.
EPieceUse BooleanRule(EMeshBooleanOperation Op, int32_t Side, double Front, double Back, double Threshold)
{
    const bool bFront = Front > Threshold, bBack = Back > Threshold;
    if (Op == EMeshBooleanOperation::TrimInside || Op == EMeshBooleanOperation::TrimOutside) return TrimRule(Op, Side, bFront, bBack);
    if (Side == 1 && bFront != bBack) return EPieceUse::Drop;
    const bool bResultFront = Side == 0 ? InResult(Op, false, bFront) : InResult(Op, bFront, false);
    const bool bResultBack = Side == 0 ? InResult(Op, true, bBack) : InResult(Op, bBack, true);
    if (bResultBack && !bResultFront) return EPieceUse::Keep;
    if (bResultFront && !bResultBack) return EPieceUse::KeepFlipped;
    return EPieceUse::Drop;
}
} // namespace

FMeshBoolean::FMeshBoolean(const FDynamicMesh3* InFirst, const FDynamicMesh3* InSecond, FDynamicMesh3* InOutput, EMeshBooleanOperation Operation)
    : First(InFirst), Second(InSecond), Output(InOutput)
{
    Options.Operation = Operation;
}

FMeshBooleanResult FMeshBoolean::Compute()
{
    if (!First || !Second || !Output)
    {
        FMeshBooleanResult Result;
        Result.Message = "The boolean needs two input meshes and an output mesh.";
        return Result;
    }
    FBooleanPipelineSettings Settings;
    Settings.RelativeSnapTolerance = Options.SnapTolerance;
    Settings.bTryFixHoles = Options.bTryFixHoles;
    Settings.bCollapseSeamVertices = Options.bCollapseSeamVertices;
    Settings.Assembly.bOffsetSecondGroups = Options.bOffsetSecondGroups;
    Settings.Assembly.SecondMaterialMap = Options.SecondMaterialMap;
    const EMeshBooleanOperation Op = Options.Operation;
    Settings.bClosedInputsGiveASolid = Op != EMeshBooleanOperation::TrimInside && Op != EMeshBooleanOperation::TrimOutside;
    const double Threshold = Options.WindingThreshold;
    Settings.PieceRule = [Op, Threshold](int32_t Side, double Front, double Back) { return BooleanRule(Op, Side, Front, Back, Threshold); };
    // The pipeline builds the result aside, so Output may alias an input.
    FDynamicMesh3 Result;
    FMeshBooleanResult Report = RunBooleanPipeline(*First, Second, Settings, Progress, Result);
    if (Report.Succeeded() || (Report.Status == EMeshBooleanStatus::Broken && Options.bWriteBrokenResult)) *Output = std::move(Result);
    return Report;
}
} // namespace UE::Geometry
