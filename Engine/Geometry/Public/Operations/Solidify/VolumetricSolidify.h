// FVolumetricSolidify: replaces a mesh, however open or tangled, by the closed surface of the solid
// its fast winding number encloses ("Make Solid").
//
// The solid is { p : winding(p) > WindingThreshold }, optionally joined with a shell of the given
// thickness around every triangle. It is sampled on a sparse voxel grid. In a narrow band around the
// triangles each voxel gets its distance to the input, and the band splits into parts that no triangle
// separates; the winding number is read at a few voxels of each part. Every voxel gets its own winding
// number only near open borders and in blocks where the field crosses the threshold away from the
// triangles (the caps over holes, found from a coarse lattice); everything else takes its side from
// a flood of the band's signs. The grid is meshed back to triangles (quads split along their shorter
// diagonal) facing outward, then filtered (enclosed parts, small parts) and optionally simplified to
// a geometric tolerance.
//
// The result is built aside and handed out only on success; the input is never touched.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Util/ProgressCancel.h"

#include <cstdint>

namespace UE::Geometry
{
class FDynamicMeshAABBTree3;
class FFastWindingTree;

enum class EVolumetricSolidifyStatus : uint8_t
{
    Ok,
    EmptyInput,   // the input has no triangles
    InvalidInput, // a non-finite coordinate, or options out of range (see the result's message)
    GridTooLarge, // the grid would exceed MaxVoxelsPerAxis on some axis
    Cancelled,
    EmptyResult   // nothing of the solid is left (everything below the threshold or filtered away)
};

struct FVolumetricSolidifyOptions
{
    /** Inside is where the winding number is above this (larger = less inside around holes). */
    double WindingThreshold = 0.5;
    /** Voxels along the longest side of the grid box (the mesh bounds grown by ExtendBounds). */
    int32_t VoxelCount = 64;
    /** When > 0, the voxel size, and VoxelCount is not used. */
    double CellSize = 0.0;
    /** The grid box is the mesh's bounds grown by this on every side. */
    double ExtendBounds = 1.0;
    /** Close the solid where it meets the grid box; otherwise the surface stays open there. */
    bool bSolidAtBoundaries = true;
    /** Add a shell of thickness ThickenShells around every triangle, so open sheets become plates. */
    bool bApplyThickenShells = false;
    double ThickenShells = 5.0;
    /** Drop output parts enclosed by other output parts (and the inner walls of cavities). */
    bool bRemoveInternalSurfaces = true;
    /** Drop output parts whose volume is below the cube of this. */
    double CubeRootMinComponentVolume = 0.0;
    /** Simplify the output to a tolerance of SimplifyMaxErrorFactor voxels. */
    bool bAutoSimplify = false;
    double SimplifyMaxErrorFactor = 1.0;
    /** Refuses grids larger than this along any axis (memory and time stay bounded). */
    int32_t MaxVoxelsPerAxis = 2048;
};

struct FVolumetricSolidifyResult
{
    EVolumetricSolidifyStatus Status = EVolumetricSolidifyStatus::Ok;
    const char* Message = "";
    double CellSize = 0.0;
    int32_t GridDims[3] = {0, 0, 0};
    /** Voxels where the winding number was evaluated. */
    int64_t EvaluatedVoxels = 0;
    /** Output parts removed by the enclosed-part and small-part filters. */
    int32_t RemovedComponents = 0;
    /** Mesher faces the mesh could not take without breaking its edge manifoldness (normally 0). */
    int32_t DroppedTriangles = 0;
    bool bSimplified = false;
    bool IsOk() const { return Status == EVolumetricSolidifyStatus::Ok; }
};

class FVolumetricSolidify
{
public:
    /** Source must outlive Generate. Spatial and Winding, when given, must be built on Source and are
        used instead of building new ones. */
    explicit FVolumetricSolidify(const FDynamicMesh3* InSource, const FDynamicMeshAABBTree3* InSpatial = nullptr,
                                 const FFastWindingTree* InWinding = nullptr)
        : Source(InSource), Spatial(InSpatial), Winding(InWinding)
    {
    }

    FVolumetricSolidifyOptions Options;
    /** Polled between stages; progress goes from 0 to 1. Optional. */
    FProgressCancel* Progress = nullptr;

    /** Builds the solid's surface; on success ResultMesh is replaced by it (attributes enabled, per-vertex
        normals in the primary normal layer), otherwise ResultMesh is left as it was. */
    FVolumetricSolidifyResult Generate(FDynamicMesh3& ResultMesh);

private:
    const FDynamicMesh3* Source;
    const FDynamicMeshAABBTree3* Spatial;
    const FFastWindingTree* Winding;
};
} // namespace UE::Geometry
