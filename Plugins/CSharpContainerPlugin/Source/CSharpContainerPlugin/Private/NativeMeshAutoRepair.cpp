// The native automatic repair: a pipeline of the geometry library's repair steps on a working copy,
// swapped in only when the repair leaves something.

#include "NativeMeshAutoRepair.h"

#include "AlignCoincidentOpenEdges.h"
#include "GeometryBuffersConversion.h"
#include "Operations/Repair/CloseHoles.h"
#include "Operations/Repair/OrientConsistently.h"
#include "Operations/Repair/RemoveDegenerateTriangles.h"
#include "Operations/Repair/RemoveHiddenGeometry.h"
#include "Operations/Repair/WeldCoincidentEdges.h"

#include <cmath>
#include <vector>

using namespace UE::Geometry;

namespace
{
constexpr int32 MaxErosionIterations = 100;

bool AreOptionsValid(const FAutoRepairOptionsRecord& Options)
{
    const auto IsLength = [](double Value) { return std::isfinite(Value) && Value >= 0.0; };
    return IsLength(Options.RepairTolerance) && IsLength(Options.MinEdgeLength) && Options.RemoveMode >= 0 &&
           Options.RemoveMode <= 2 && Options.ErosionIterations >= 0 && Options.ErosionIterations <= MaxErosionIterations;
}

// One clean-up pass; the number of elements it changed, or -1 when a step refused the mesh.
int32 CleanUpPass(FDynamicMesh3& Mesh, const FAutoRepairOptionsRecord& Options)
{
    FRemoveDegenerateTrianglesOptions Degenerate;
    Degenerate.MinEdgeLength = Options.MinEdgeLength;
    // Stacked copies are removed before welding, which leaves ambiguous stacks of open edges alone.
    const FRemoveDegenerateTrianglesResult Removed = RemoveDegenerateTriangles(Mesh, Degenerate);
    FWeldCoincidentEdgesOptions Weld;
    // The record is packed for the managed side: its doubles sit off their alignment, so read by value.
    const double RepairTolerance = Options.RepairTolerance;
    Weld.Tolerance = std::max(RepairTolerance, 1e-12);
    const int32 Aligned = AlignCoincidentOpenEdges(Mesh, Weld.Tolerance);
    const FMeshRepairResult Welded = WeldCoincidentEdges(Mesh, Weld);
    const FCloseHolesResult Filled = CloseHoles(Mesh);
    if (!Removed.IsOk() || !Welded.IsOk() || !Filled.IsOk())
        return -1;
    return Removed.ChangedCount + Aligned + Welded.ChangedCount + Filled.ChangedCount;
}

bool HasFinitePositions(const FDynamicMesh3& Mesh)
{
    for (int32 VertexID : Mesh.VertexIndicesItr())
    {
        const FVector3d Position = Mesh.GetVertex(VertexID);
        if (!std::isfinite(Position.X) || !std::isfinite(Position.Y) || !std::isfinite(Position.Z))
            return false;
    }
    return true;
}

int32 CountOpenEdges(const FDynamicMesh3& Mesh)
{
    int32 Open = 0;
    for (int32 EdgeID : Mesh.EdgeIndicesItr())
        Open += Mesh.IsBoundaryEdge(EdgeID) ? 1 : 0;
    return Open;
}

bool RemoveHidden(FDynamicMesh3& Mesh, int32 RemoveMode)
{
    if (RemoveMode == 0)
        return true;
    FRemoveHiddenGeometryOptions Hidden;
    Hidden.Mode = RemoveMode == 1 ? EHiddenGeometryMode::Interior : EHiddenGeometryMode::Occluded;
    const int32 OpenBefore = CountOpenEdges(Mesh);
    if (!RemoveHiddenGeometry(Mesh, Hidden).IsOk())
        return false;
    // Shells that pass through each other (a spout into its body) lose their hidden ends triangle by
    // triangle, which leaves them open where they meet: the repair does not hand back holes it made.
    return CountOpenEdges(Mesh) <= OpenBefore || CloseHoles(Mesh).IsOk();
}
} // namespace

ENativeAutoRepairStatus NativeAutoRepairMesh(FDynamicMesh3& Mesh, const FAutoRepairOptionsRecord& Options)
{
    if (!AreOptionsValid(Options))
        return ENativeAutoRepairStatus::InvalidOptions;
    if (Mesh.TriangleCount() == 0)
        return ENativeAutoRepairStatus::EmptyResult;
    if (!HasFinitePositions(Mesh))
        return ENativeAutoRepairStatus::InvalidInput;
    FDynamicMesh3 Work(Mesh);
    const int32 Passes = std::max(Options.ErosionIterations, 1);
    for (int32 Pass = 0; Pass < Passes; ++Pass)
    {
        const int32 Changed = CleanUpPass(Work, Options);
        if (Changed < 0)
            return ENativeAutoRepairStatus::InvalidInput;
        if (Changed == 0)
            break;
    }
    if (!OrientConsistently(Work).IsOk() || !RemoveHidden(Work, Options.RemoveMode))
        return ENativeAutoRepairStatus::InvalidInput;
    if (Work.TriangleCount() == 0)
        return ENativeAutoRepairStatus::EmptyResult;
    if (!Work.IsCompact())
        Work.CompactInPlace();
    Mesh = std::move(Work);
    return ENativeAutoRepairStatus::Ok;
}

void NativeAutoRepairMeshEntry(const FGeometryBlobSpan* Input, FAutoRepairResultCallback Callback, void* Context,
                               const FAutoRepairOptionsRecord* Options, int32* Status)
{
    const auto Report = [Status](ENativeAutoRepairStatus Value) {
        if (Status)
            *Status = int32(Value);
    };
    if (!Options)
        return Report(ENativeAutoRepairStatus::InvalidOptions);
    FDynamicMesh3 Mesh;
    if (!Input || Input->Size < 0 || (Input->Size > 0 && !Input->Data) ||
        !GeometryBuffersToMesh(Input->Data, Input->Size, Mesh))
        return Report(ENativeAutoRepairStatus::InvalidInput);
    const ENativeAutoRepairStatus Result = NativeAutoRepairMesh(Mesh, *Options);
    if (Result != ENativeAutoRepairStatus::Ok)
        return Report(Result);
    // The managed repair hands meshes back wound the other way; callers undo that.
    Mesh.ReverseOrientation(true);
    std::vector<uint8> Bytes;
    bool bCompacted = false;
    if (!MeshToGeometryBuffers(Mesh, Bytes, bCompacted))
        return Report(ENativeAutoRepairStatus::InvalidInput);
    Report(ENativeAutoRepairStatus::Ok);
    if (Callback)
    {
        const FGeometryBlobSpan ResultSpan{Bytes.data(), int64(Bytes.size())};
        Callback(&ResultSpan, Context);
    }
}
