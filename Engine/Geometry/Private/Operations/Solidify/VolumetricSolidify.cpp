// FVolumetricSolidify: the front door. Checks the input, sets up the grid, runs the stages (band,
// open borders, crossings, sampling, meshing, filtering, simplification) with a cancel poll between
// each, and swaps the result in only at the end.
#include "Operations/Solidify/VolumetricSolidify.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "Operations/Simplify/QEMSimplification.h"
#include "SolidifyBand.h"
#include "SolidifyComponentFilter.h"
#include "SolidifySampling.h"
#include "SolidifyVoxelMesher.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"

#include <cmath>
#include <optional>

namespace UE::Geometry
{
namespace
{
using namespace Solidify;

// The exits of Generate that fail come through here, so only Status and Message are set and the
// other result fields keep their defaults, even when the cell size was already worked out.
FVolumetricSolidifyResult Failure(EVolumetricSolidifyStatus Status, const char* Message)
{
    FVolumetricSolidifyResult Result;
    Result.Status = Status;
    Result.Message = Message;
    return Result;
}

bool HasFiniteVertices(const FDynamicMesh3& Mesh)
{
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        const FVector3d& P = Mesh.GetVertexRef(Vid);
        if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z)) return false;
    }
    return true;
}

// Returns null when the options are usable. Tests are written as !(x >= 0) or paired with isfinite
// so that NaN is refused too, since a plain x < 0 is false for it. A zero or negative CellSize is
// allowed as long as VoxelCount can supply the size instead.
const char* CheckOptions(const FVolumetricSolidifyOptions& O)
{
    if (!std::isfinite(O.WindingThreshold)) return "the winding threshold is not a number";
    if (!(O.CellSize > 0) && O.VoxelCount < 1) return "the voxel count must be at least 1";
    if (!std::isfinite(O.CellSize) || !std::isfinite(O.ExtendBounds) || O.ExtendBounds < 0) return "the cell size or bounds extension is out of range";
    if (O.bApplyThickenShells && !(O.ThickenShells >= 0 && std::isfinite(O.ThickenShells))) return "the shell thickness is out of range";
    if (!(O.CubeRootMinComponentVolume >= 0) || !std::isfinite(O.CubeRootMinComponentVolume)) return "the minimum part size is out of range";
    if (O.bAutoSimplify && !(O.SimplifyMaxErrorFactor > 0 && std::isfinite(O.SimplifyMaxErrorFactor))) return "the simplification tolerance is out of range";
    return nullptr;
}

// Reports the fraction before polling; without a progress object nothing can cancel.
bool IsCancelled(FProgressCancel* Progress, float Fraction)
{
    if (!Progress) return false;
    Progress->SetProgress(Fraction);
    return Progress->Cancelled();
}

// Triangles that lie in the outer margin of the grid: the caps that close the solid at the grid box.
void RemoveBoxCaps(const FSampleGrid& Grid, FDynamicMesh3& Mesh)
{
    // Sampling forces voxels below index 1 and above Dims - 2 to be outside, so a cap lies between
    // a margin voxel and its inner neighbour. With Dims = 67 that is index 0 to 1 on the low side
    // and 65 to 66 on the high side.
    const auto OnFace = [&](const FVector3d& P, int Axis, bool bHigh) {
        const double Index = (P[Axis] - Grid.Origin[Axis]) / Grid.CellSize;
        return bHigh ? Index >= Grid.Dims[Axis] - 2.0 : Index <= 1.0;
    };
    // Collected first, so the mesh does not change while its triangles are being walked.
    std::vector<int32_t> Caps;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        for (int Axis = 0; Axis < 3; ++Axis)
            for (bool bHigh : {false, true})
                if (OnFace(A, Axis, bHigh) && OnFace(B, Axis, bHigh) && OnFace(C, Axis, bHigh))
                {
                    // All three corners must lie on the same face. Setting Axis to 3 ends the
                    // outer loop as well, so a triangle in a corner of the box is listed once and
                    // not removed twice.
                    Caps.push_back(Tid);
                    Axis = 3;
                    break;
                }
    }
    for (int32_t Tid : Caps) Mesh.RemoveTriangle(Tid, true, false);
}

int32_t BuildMesh(const std::vector<FVector3d>& Points, const std::vector<FIndex3i>& Triangles, FDynamicMesh3& Out)
{
    // Out is new: the bulk append numbers the points 0.. in order, as appending them one by one would.
    Out.AppendVertices(Points);
    std::vector<int32_t> Results;
    Out.AppendTriangles(Triangles, {}, Results);
    int32_t Dropped = 0;
    // A negative entry is a triangle the mesh refused. Its points may then belong to no triangle,
    // hence the vertex cleanup that follows.
    for (int32_t R : Results) Dropped += R < 0;
    Out.RemoveUnusedVertices();
    return Dropped;
}

// Sums the signed tetrahedra between the origin and each triangle, which gives a volume only for a
// closed mesh. The triangle (1,0,0), (0,0,1), (0,1,0) adds +1/6; swapping two corners makes it
// -1/6.
double SignedVolume(const FDynamicMesh3& Mesh)
{
    double Volume = 0;
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        Volume += (A | (C ^ B)) / 6.0;
    }
    return Volume;
}
} // namespace

FVolumetricSolidifyResult FVolumetricSolidify::Generate(FDynamicMesh3& ResultMesh)
{
    if (!Source || Source->TriangleCount() == 0) return Failure(EVolumetricSolidifyStatus::EmptyInput, "the mesh has no triangles");
    if (const char* Problem = CheckOptions(Options)) return Failure(EVolumetricSolidifyStatus::InvalidInput, Problem);
    if (!HasFiniteVertices(*Source)) return Failure(EVolumetricSolidifyStatus::InvalidInput, "the mesh has a vertex with a non-finite coordinate");

    // The optionals own whatever trees are built here and must outlive the pointers into them,
    // which are used until sampling ends.
    std::optional<FDynamicMeshAABBTree3> OwnSpatial;
    const FDynamicMeshAABBTree3* SpatialTree = Spatial;
    if (!SpatialTree || !SpatialTree->IsValid()) SpatialTree = &OwnSpatial.emplace(Source);
    std::optional<FFastWindingTree> OwnWinding;
    const FFastWindingTree* WindingTree = Winding;
    // A supplied winding tree is reused only if it was built on the very spatial tree chosen
    // above; if that one was replaced, this one is too.
    if (!WindingTree || !WindingTree->IsValid() || WindingTree->GetTree() != SpatialTree) WindingTree = &OwnWinding.emplace(SpatialTree);
    if (IsCancelled(Progress, 0.1f)) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");

    const FAxisAlignedBox3d Box = SpatialTree->GetBoundingBox();
    const double Longest = std::max({Box.Max.X - Box.Min.X, Box.Max.Y - Box.Min.Y, Box.Max.Z - Box.Min.Z, 0.0});
    // An explicit size wins. Otherwise a longest side of 90 extended by 5 at each end and a count
    // of 50 give (90 + 10) / 50 = 2.
    const double CellSize = Options.CellSize > 0 ? Options.CellSize : (Longest + 2.0 * Options.ExtendBounds) / double(Options.VoxelCount);
    if (!(CellSize > 0) || !std::isfinite(CellSize)) return Failure(EVolumetricSolidifyStatus::InvalidInput, "the mesh and its bounds extension have no size");
    for (int A = 0; A < 3; ++A)
    {
        // Checked in double before the grid is set up, so a huge span cannot overflow an integer.
        // An extended side of 100 with cells of 2 needs 53. The negated test refuses NaN as well.
        const double Span = (Box.Max[A] - Box.Min[A] + 2.0 * Options.ExtendBounds) / CellSize + 3.0;
        if (!(Span <= double(Options.MaxVoxelsPerAxis))) return Failure(EVolumetricSolidifyStatus::GridTooLarge, "the voxel grid would be too large");
    }

    FSampleGrid Grid;
    InitializeGrid(Box, Options.ExtendBounds, CellSize, Grid);
    FSampleSettings Settings;
    Settings.WindingThreshold = Options.WindingThreshold;
    Settings.bThicken = Options.bApplyThickenShells && Options.ThickenShells > 0;
    Settings.Thickness = Settings.bThicken ? Options.ThickenShells : 0.0;
    // Wide enough that any two neighbouring voxels with a triangle (or the shell's outer side) between
    // them are both in the band.
    Settings.BandWidthCells = 1.0 + Settings.Thickness / CellSize;
    // Must precede MarkCrossingBlocks, which only considers block cells that hold no block yet.
    MarkBand(*Source, Settings.BandWidthCells, Grid);
    MarkOpenBorderBlocks(*Source, Grid);
    if (IsCancelled(Progress, 0.2f)) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");
    if (!MarkCrossingBlocks(*WindingTree, Settings, Grid, Progress)) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");
    if (IsCancelled(Progress, 0.3f)) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");
    const int64_t Evaluated = SampleBlocks(*WindingTree, Settings, Grid, Progress);
    if (Evaluated < 0 || IsCancelled(Progress, 0.6f)) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");

    std::vector<FVector3d> Points;
    std::vector<FIndex3i> Triangles;
    if (!MeshSampleGrid(Grid, Points, Triangles)) return Failure(EVolumetricSolidifyStatus::InvalidInput, "the voxel mesher failed");
    // BlockIndex still points at the dropped blocks, so FindVoxel results are useless from here
    // on; Origin, CellSize and Dims stay valid for RemoveBoxCaps.
    Grid.Blocks = {};
    if (IsCancelled(Progress, 0.75f)) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");

    FVolumetricSolidifyResult Result;
    Result.CellSize = CellSize;
    for (int A = 0; A < 3; ++A) Result.GridDims[A] = Grid.Dims[A];
    Result.EvaluatedVoxels = Evaluated;
    FDynamicMesh3 Out;
    Result.DroppedTriangles = BuildMesh(Points, Triangles, Out);
    // The component filter expects outward-facing parts, so the orientation is settled first.
    if (SignedVolume(Out) < 0) Out.ReverseOrientation(false);
    // The size option is a cube's edge: 2 keeps parts of volume 8 and up. This has to run before
    // the caps go, because the filter needs closed parts.
    Result.RemovedComponents = RemoveFilteredComponents(Out, Options.bRemoveInternalSurfaces, std::pow(Options.CubeRootMinComponentVolume, 3.0), 0.5 * CellSize);
    if (!Options.bSolidAtBoundaries) RemoveBoxCaps(Grid, Out);
    if (IsCancelled(Progress, 0.85f)) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");

    if (Options.bAutoSimplify && Out.TriangleCount() > 0)
    {
        FQEMSimplification Simplifier(&Out);
        Simplifier.Options.TargetType = ESimplifyTargetType::MaxError;
        Simplifier.Options.MaxError = Options.SimplifyMaxErrorFactor * CellSize;
        Simplifier.Progress = Progress;
        const FQEMSimplificationResult Simplified = Simplifier.Simplify();
        // Only a cancel ends the run; with another unsuccessful status the mesh is still used and
        // bSimplified stays false.
        if (Simplified.Status == ESimplifyStatus::Cancelled) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");
        Result.bSimplified = Simplified.IsOk();
    }
    // Filtering or cap removal can take everything, even when the mesher found a surface.
    if (Out.TriangleCount() == 0) return Failure(EVolumetricSolidifyStatus::EmptyResult, "nothing of the solid is left");
    if (!Out.IsCompact()) Out.CompactInPlace();
    Out.EnableAttributes();
    FMeshNormals::InitializeOverlayToPerVertexNormals(Out.Attributes()->PrimaryNormals(), false);
    // Last poll before ResultMesh is written, so a cancelled run leaves the caller's mesh as it
    // was.
    if (IsCancelled(Progress, 1.0f)) return Failure(EVolumetricSolidifyStatus::Cancelled, "cancelled");
    ResultMesh = std::move(Out);
    return Result;
}
} // namespace UE::Geometry
