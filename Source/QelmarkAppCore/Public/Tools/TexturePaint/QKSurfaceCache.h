#pragma once

// The surface cache of a texture-painting tool: every texel of the working texture that some
// triangle covers in UV space, with its point on the mesh, its triangle and its UV island, and a
// query for the texels strictly inside a ball around a surface point. The paint surface bundles a
// cache with one linear colour per cached texel and a dirty-tile mask of the texture.
//
// Texels are found by rasterising the UV triangles (plus a two-texel border around the charts, so
// brushes reach across chart edges). The cache groups its texels by triangle and finds the triangles
// near a point through a box tree over the mesh, so a ball query touches only the texels of the
// triangles that reach the ball. Build runs its passes in parallel and may run on a worker; the
// cache is read-only afterwards, and the mesh it was built from must outlive it unchanged.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "ZorvaneCore/ImageTileMask.h"
#include "ZorvaneCore/TexelTriangleMap.h"
#include "ZorvaneCore/UnsafeVector.h"
#include "ZorvaneCore/Vector4.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

/** One covered texel: X, Y (pixel index Y x width + X), Position (mesh local space), TriangleID.
    The texel's UV island is FQKSurfaceCache::GetIslandID. */
using FQKSurfaceTexel = ZV::TexelSample;

/** Build results; 0 is success. */
namespace EQKSurfaceCacheError
{
/** No attribute set, no such UV layer, or a UV layer without elements. */
constexpr int32 MissingUVs = -2;
/** The UV layer has free element indices. */
constexpr int32 UVLayerNotCompact = -3;
/** The mesh has free vertex, triangle or edge indices. */
constexpr int32 MeshNotCompact = -4;
} // namespace EQKSurfaceCacheError

class FQKSurfaceCache
{
public:
    using FDynamicMesh3 = UE::Geometry::FDynamicMesh3;

    /** Fills an empty cache for a Width x Height texture over UV layer UVLayer of Mesh; with
        MaterialFilter >= 0 (and a material-ID attribute) only triangles of that material count.
        Returns 0 or an EQKSurfaceCacheError code (the cache then stays empty). SharedTree, when
        given, is a box tree over Mesh that outlives the cache (a preview's, built anyway for ray
        casts); without one the cache builds its own. */
    int32 Build(const FDynamicMesh3& Mesh, int32 Width, int32 Height, int32 UVLayer, int32 MaterialFilter,
                const UE::Geometry::FDynamicMeshAABBTree3* SharedTree = nullptr);

    /** Calls Callback for every texel strictly closer than Radius to Center (mesh local space), after
        the search; OutTexels receives their indices (emptied first, capacity kept). */
    void ForEachTexelInBall(const FVector3d& Center, double Radius,
                            const std::function<void(int32 TexelIndex, const FQKSurfaceTexel&)>& Callback,
                            std::vector<int32>& OutTexels) const;
    /** The same without a callback, into the accumulator's list type. */
    void FindTexelsInBall(const FVector3d& Center, double Radius, ZV::unsafe_vector<int32>& OutTexels) const;

    int32 NumTexels() const { return int32(Texels.size()); }
    /** The indices of the texels of triangle TriangleID, ascending; empty for an ID the cache does
        not know. Valid while the cache lives. */
    std::span<const int32> GetTriangleTexels(int32 TriangleID) const;
    int32 GetIslandID(const FQKSurfaceTexel& Texel) const;

    ZV::unsafe_vector<FQKSurfaceTexel> Texels;
    ZV::AxisBox3d Bounds;
    const FDynamicMesh3* Mesh = nullptr;
    /** UV island of each triangle ID, numbered from 1; 0 for triangles outside every island. */
    std::vector<int32> TriangleIslandIDs;

private:
    void GroupTexelsByTriangle(int32 TriangleCount);
    void BuildIslands(const FDynamicMesh3& SourceMesh, int32 UVLayer, const std::vector<int32>& UVTriangles);

    /** Texel indices grouped by triangle: those of triangle t are
        TexelsOfTriangles[TriangleTexelStart[t] .. TriangleTexelStart[t + 1]). */
    std::vector<int32> TriangleTexelStart;
    std::vector<int32> TexelsOfTriangles;
    const UE::Geometry::FDynamicMeshAABBTree3* Tree = nullptr;
    std::unique_ptr<UE::Geometry::FDynamicMeshAABBTree3> OwnTree;
    mutable std::vector<int32> QueryTriangles;
};

class FQKPaintSurface
{
public:
    /** Releases the three parts (each freed when no other holder remains). */
    void Reset();

    std::shared_ptr<FQKSurfaceCache> SurfaceCache;
    std::shared_ptr<ZV::unsafe_vector<ZV::Vector4f>> TexelColors;
    std::shared_ptr<ZV::ImageTileMask> DirtyTiles;
};

namespace QK
{
/** Builds all three parts of Surface for a Width x Height texture whose BGRA8 pixels are Pixels
    (sRGB-encoded when bSRGB); returns 0 or a negative build error (Surface then empty). */
int32 InitializePaintSurface(FQKPaintSurface& Surface, const UE::Geometry::FDynamicMesh3& Mesh, int32 Width,
                             int32 Height, const std::vector<FColor>& Pixels, bool bSRGB, int32 MaterialFilter,
                             int32 UVLayer = 0, int32 TileSize = 64);
} // namespace QK
