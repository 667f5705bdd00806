// Surface cache build (validation, UV layout, texel map, UV islands, texels grouped by triangle,
// the triangle tree) and its ball query; the paint surface that bundles it with texel colours and
// the dirty-tile mask.

#include "Tools/TexturePaint/QKSurfaceCache.h"

#include "Async/ParallelFor.h"
#include "Tasks/Task.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Tools/TexturePaint/QKTexelColor.h"
#include "QKSurfaceTexelRaster.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <numeric>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshUVOverlay;

namespace
{
// Union-find over triangle IDs with path halving.
int32 FindRoot(std::vector<int32>& Parent, int32 Index)
{
    // A root is its own parent. Links made in BuildIslands point from a larger ID to a smaller
    // one, so the walk always descends and ends.
    while (Parent[size_t(Index)] != Index)
    {
        // Each step makes the entry skip one level. With Parent[5] = 3, Parent[3] = 1 and
        // Parent[1] = 1, a lookup of 5 sets Parent[5] to 1 and returns 1.
        Parent[size_t(Index)] = Parent[size_t(Parent[size_t(Index)])];
        Index = Parent[size_t(Index)];
    }
    return Index;
}

// Above this many candidate triangles a ball query splits its texel tests over the workers; below it
// the hand-off costs more than the tests.
constexpr int32 ParallelQueryTriangles = 2048;
} // namespace

// Returns 0 on success or one of the error codes before any texel work starts. The cache keeps
// plain pointers to SourceMesh and to a tree taken from SharedTree, so both must outlive its
// queries. SharedTree must be built over SourceMesh, because the triangle IDs it returns index
// this cache's tables.
int32 FQKSurfaceCache::Build(const FDynamicMesh3& SourceMesh, int32 Width, int32 Height, int32 UVLayer,
                             int32 MaterialFilter, const UE::Geometry::FDynamicMeshAABBTree3* SharedTree)
{
    Mesh = &SourceMesh;
    const UE::Geometry::FDynamicMeshAttributeSet* Attributes = SourceMesh.Attributes();
    const FDynamicMeshUVOverlay* UVs = Attributes ? Attributes->GetUVLayer(UVLayer) : nullptr;
    if (!UVs || UVs->ElementCount() == 0)
        return EQKSurfaceCacheError::MissingUVs;
    // Equal counts mean the element IDs have no gaps, so the loop below may read every ID from 0
    // up without a validity check.
    if (UVs->MaxElementID() != UVs->ElementCount())
        return EQKSurfaceCacheError::UVLayerNotCompact;
    // The same holds for the mesh: the loops over triangles and edges run up to the maximum ID and
    // never ask whether an ID is in use.
    if (!SourceMesh.IsCompact())
        return EQKSurfaceCacheError::MeshNotCompact;

    const int32 NumElements = UVs->MaxElementID();
    const int32 NumTriangles = SourceMesh.MaxTriangleID();
    std::vector<double> UVPositions(size_t(NumElements) * 2);
    ParallelFor(NumElements, [&](int32 Element) {
        const FVector2f UV = UVs->GetElement(Element);
        UVPositions[size_t(Element) * 2] = UV.X;
        UVPositions[size_t(Element) * 2 + 1] = UV.Y;
    });
    const auto* MaterialIDs = Attributes->GetMaterialID();
    // Entries start at -1 and stay so for triangles without UVs or outside the material filter.
    // The raster and island passes both read the first of the three slots as the test for
    // coverage.
    std::vector<int32> UVTriangles(size_t(NumTriangles) * 3, -1);
    ParallelFor(NumTriangles, [&](int32 Triangle) {
        if (!UVs->IsSetTriangle(Triangle))
            return;
        // A negative filter accepts every material, and a mesh without material IDs ignores the
        // filter.
        if (MaterialFilter >= 0 && MaterialIDs && MaterialIDs->GetValue(Triangle) != MaterialFilter)
            return;
        const UE::Geometry::FIndex3i Elements = UVs->GetTriangle(Triangle);
        UVTriangles[size_t(Triangle) * 3] = Elements.A;
        UVTriangles[size_t(Triangle) * 3 + 1] = Elements.B;
        UVTriangles[size_t(Triangle) * 3 + 2] = Elements.C;
    });

    // The islands need only the UV triangles, so their serial pass runs beside the parallel ones.
    UE::Tasks::TTask<void> Islands =
        UE::Tasks::Launch("QKSurfaceCacheIslands", [&] { BuildIslands(SourceMesh, UVLayer, UVTriangles); });
    // Fills Texels, which the grouping on the next line reads, so these two keep their order. The
    // island task touches neither: it writes only TriangleIslandIDs.
    QK::RasterizeSurfaceTexels(SourceMesh, UVPositions, UVTriangles, Width, Height, Texels, Bounds);
    GroupTexelsByTriangle(NumTriangles);
    // The task holds references to the local UVTriangles, so it has to finish before this function
    // returns.
    Islands.Wait();
    if (SharedTree && SharedTree->IsValid())
        Tree = SharedTree;
    else
    {
        OwnTree = std::make_unique<UE::Geometry::FDynamicMeshAABBTree3>(&SourceMesh, true);
        Tree = OwnTree.get();
    }
    return 0;
}

// Joins covered triangles across every edge that is not a UV seam, then numbers the resulting
// groups. It runs on a task thread during the raster pass, so it must only read the mesh and
// UVTriangles.
void FQKSurfaceCache::BuildIslands(const FDynamicMesh3& SourceMesh, int32 UVLayer, const std::vector<int32>& UVTriangles)
{
    const FDynamicMeshUVOverlay* UVs = SourceMesh.Attributes()->GetUVLayer(UVLayer);
    const int32 NumTriangles = SourceMesh.MaxTriangleID();
    std::vector<int32> Parent(static_cast<size_t>(NumTriangles));
    std::iota(Parent.begin(), Parent.end(), 0);
    auto IsCovered = [&](int32 Triangle) { return UVTriangles[size_t(Triangle) * 3] >= 0; };
    for (int32 Edge = 0; Edge < SourceMesh.MaxEdgeID(); ++Edge)
    {
        const UE::Geometry::FIndex2i Pair = SourceMesh.GetEdgeT(Edge);
        // A negative second triangle marks a boundary edge, which has nothing to join. An edge
        // with an uncovered side is skipped too, so a material filter can split an island.
        if (Pair.B < 0 || !IsCovered(Pair.A) || !IsCovered(Pair.B) || UVs->IsSeamEdge(Edge))
            continue;
        const int32 RootA = FindRoot(Parent, Pair.A);
        const int32 RootB = FindRoot(Parent, Pair.B);
        // The smaller root always becomes the parent, which keeps each root the lowest ID of its
        // group. The numbering below depends on that.
        if (RootA != RootB)
            Parent[size_t(std::max(RootA, RootB))] = std::min(RootA, RootB);
    }
    // Roots are the smallest triangle of their island, so islands are numbered in triangle order.
    TriangleIslandIDs.assign(size_t(NumTriangles), 0);
    // Numbers start at 1, since 0 stands for a triangle that is not covered.
    int32 NextIsland = 1;
    for (int32 Triangle = 0; Triangle < NumTriangles; ++Triangle)
    {
        if (!IsCovered(Triangle))
            continue;
        const int32 Root = FindRoot(Parent, Triangle);
        // Ascending order guarantees that a root has its number before its other members ask for
        // it. With groups {0, 2} and {1, 3} the IDs come out as 1, 2, 1, 2.
        TriangleIslandIDs[size_t(Triangle)] = Root == Triangle ? NextIsland++ : TriangleIslandIDs[size_t(Root)];
    }
}

// A counting sort of texel indices by triangle: count, turn counts into start offsets, fill, then
// sort each run. The texels of triangle T end up between TriangleTexelStart[T] and
// TriangleTexelStart[T + 1].
void FQKSurfaceCache::GroupTexelsByTriangle(int32 TriangleCount)
{
    const size_t NumTriangles = size_t(TriangleCount);
    const int32 NumSamples = int32(Texels.size());
    TriangleTexelStart.assign(NumTriangles + 1, 0);
    ParallelFor("ParallelFor Task", NumSamples, 4096, [&](int32 Index) {
        // Counts go one slot past their triangle so that the running sum yields starts. Counts 2,
        // 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5, which leaves triangle 1 with an
        // empty run.
        std::atomic_ref<int32>(TriangleTexelStart[size_t(Texels[size_t(Index)].TriangleID) + 1]).fetch_add(1, std::memory_order_relaxed);
    });
    std::partial_sum(TriangleTexelStart.begin(), TriangleTexelStart.end(), TriangleTexelStart.begin());
    TexelsOfTriangles.resize(Texels.size());
    // A separate copy of the starts serves as write cursors, because the fill advances them while
    // TriangleTexelStart must stay intact.
    std::vector<int32> Next(TriangleTexelStart.begin(), TriangleTexelStart.end() - 1);
    ParallelFor("ParallelFor Task", NumSamples, 4096, [&](int32 Index) {
        // The atomic increment hands each texel its own slot, so the plain write below cannot
        // collide. Relaxed order is enough, as nothing reads the slots until the loop has joined.
        const int32 Slot = std::atomic_ref<int32>(Next[size_t(Texels[size_t(Index)].TriangleID)]).fetch_add(1, std::memory_order_relaxed);
        TexelsOfTriangles[size_t(Slot)] = Index;
    });
    // Texel order within a triangle follows the texel indices, whatever order the fill ran in.
    ParallelFor("ParallelFor Task", int32(NumTriangles), 4096, [&](int32 Triangle) {
        std::sort(TexelsOfTriangles.begin() + TriangleTexelStart[size_t(Triangle)],
                  TexelsOfTriangles.begin() + TriangleTexelStart[size_t(Triangle) + 1]);
    });
}

int32 FQKSurfaceCache::GetIslandID(const FQKSurfaceTexel& Texel) const
{
    // A negative ID turns into a huge unsigned value and fails the range test, so it gives 0 like
    // an uncovered triangle.
    return size_t(Texel.TriangleID) < TriangleIslandIDs.size() ? TriangleIslandIDs[size_t(Texel.TriangleID)] : 0;
}

std::span<const int32> FQKSurfaceCache::GetTriangleTexels(int32 TriangleID) const
{
    // The + 1 keeps the end offset readable as well. Before a build the table is empty and every
    // ID yields an empty span.
    if (TriangleID < 0 || size_t(TriangleID) + 1 >= TriangleTexelStart.size())
        return {};
    const int32 Start = TriangleTexelStart[size_t(TriangleID)];
    // The span views the cache's own storage, so it must not be kept across another Build.
    return {TexelsOfTriangles.data() + Start, size_t(TriangleTexelStart[size_t(TriangleID) + 1] - Start)};
}

// Collects the indices of texels strictly inside the ball, grouped by triangle in the order the
// tree reports them, not sorted by index. QueryTriangles is scratch storage kept by the cache, so
// queries on one cache must not overlap.
void FQKSurfaceCache::FindTexelsInBall(const FVector3d& Center, double Radius, ZV::unsafe_vector<int32>& OutTexels) const
{
    OutTexels.clear();
    if (!Tree || Radius <= 0.0 || Texels.empty())
        return;
    QueryTriangles.clear();
    const FVector3d Extent(Radius, Radius, Radius);
    // The box only narrows the candidates; it also reaches triangles outside the ball, which
    // TestTriangle sorts out.
    Tree->FindTrianglesInBox(UE::Geometry::FAxisAlignedBox3d(Center - Extent, Center + Extent), QueryTriangles);
    const double RadiusSquared = Radius * Radius;
    // Texels lie on their triangle, so a triangle whose corners are all inside the ball (with a
    // margin for the rounding of texel positions) gives all its texels untested; a ball that
    // holds most of the mesh then costs little more than copying the lists.
    const double Margin = 1e-9 * (std::abs(Center.X) + std::abs(Center.Y) + std::abs(Center.Z) + Radius);
    // If the margin swallows the radius, the inner ball is empty: no squared length is below 0, so
    // every triangle goes through the per-texel test. For a centre of (100, 0, 0) and radius 10
    // the margin is about 1.1e-7.
    const double InnerSquared = Radius > Margin ? (Radius - Margin) * (Radius - Margin) : 0.0;
    auto IsTriangleInside = [&](int32 Triangle) {
        const UE::Geometry::FIndex3i Corners = Mesh->GetTriangle(Triangle);
        // A ball is convex, so three corners inside it put the whole triangle inside.
        for (const int32 Vertex : {Corners.A, Corners.B, Corners.C})
            if ((Mesh->GetVertex(Vertex) - Center).SquaredLength() >= InnerSquared)
                return false;
        return true;
    };
    // Emit receives each accepted index, which lets the serial and the batched path share one
    // test.
    auto TestTriangle = [&](int32 Triangle, auto&& Emit) {
        if (IsTriangleInside(Triangle))
        {
            for (int32 Slot = TriangleTexelStart[size_t(Triangle)]; Slot < TriangleTexelStart[size_t(Triangle) + 1]; ++Slot)
                Emit(TexelsOfTriangles[size_t(Slot)]);
            return;
        }
        for (int32 Slot = TriangleTexelStart[size_t(Triangle)]; Slot < TriangleTexelStart[size_t(Triangle) + 1]; ++Slot)
        {
            const int32 Index = TexelsOfTriangles[size_t(Slot)];
            const ZV::Vector3d& P = Texels[size_t(Index)].Position;
            const double DX = P.x - Center.X, DY = P.y - Center.Y, DZ = P.z - Center.Z;
            if (DX * DX + DY * DY + DZ * DZ < RadiusSquared)
                Emit(Index);
        }
    };
    const int32 NumCandidates = int32(QueryTriangles.size());
    if (NumCandidates < ParallelQueryTriangles)
    {
        for (int32 Triangle : QueryTriangles)
            TestTriangle(Triangle, [&](int32 Index) { OutTexels.push_back(Index); });
        return;
    }
    // Each batch collects into its own list; the lists are joined in batch order afterwards.
    constexpr int32 BatchSize = 512;
    // Rounds up so the remainder gets a batch: 2049 candidates make 5 batches, the last holding a
    // single triangle.
    const int32 NumBatches = (NumCandidates + BatchSize - 1) / BatchSize;
    std::vector<std::vector<int32>> Found(static_cast<size_t>(NumBatches));
    ParallelFor("ParallelFor Task", NumBatches, 1, [&](int32 Batch) {
        std::vector<int32>& Local = Found[size_t(Batch)];
        Local.reserve(256);
        const int32 End = std::min(NumCandidates, (Batch + 1) * BatchSize);
        for (int32 Slot = Batch * BatchSize; Slot < End; ++Slot)
            TestTriangle(QueryTriangles[size_t(Slot)], [&](int32 Index) { Local.push_back(Index); });
    });
    // Joining in batch order gives the same sequence as the serial path, whatever order the
    // workers finished in.
    for (const std::vector<int32>& Local : Found)
        for (int32 Index : Local)
            OutTexels.push_back(Index);
}

void FQKSurfaceCache::ForEachTexelInBall(const FVector3d& Center, double Radius,
                                         const std::function<void(int32, const FQKSurfaceTexel&)>& Callback,
                                         std::vector<int32>& OutTexels) const
{
    ZV::unsafe_vector<int32> Found;
    FindTexelsInBall(Center, Radius, Found);
    // The list is complete before the first callback runs. The loop below walks it, so the
    // callback must not change OutTexels. An empty callback just leaves the list filled.
    OutTexels.assign(Found.begin(), Found.end());
    if (Callback)
        for (int32 Index : OutTexels)
            Callback(Index, Texels[size_t(Index)]);
}

void FQKPaintSurface::Reset()
{
    SurfaceCache.reset();
    TexelColors.reset();
    DirtyTiles.reset();
}

namespace QK
{
// Builds the cache and one linear colour per texel, where TexelColors[i] belongs to
// Cache.Texels[i]. The cache keeps a pointer to Mesh, so the mesh must stay alive as long as the
// surface is queried.
int32 InitializePaintSurface(FQKPaintSurface& Surface, const FDynamicMesh3& Mesh, int32 Width, int32 Height,
                             const std::vector<FColor>& Pixels, bool bSRGB, int32 MaterialFilter, int32 UVLayer,
                             int32 TileSize)
{
    Surface.Reset();
    Surface.DirtyTiles = std::make_shared<ZV::ImageTileMask>();
    Surface.DirtyTiles->Initialize(Width, Height, TileSize, 0);
    Surface.SurfaceCache = std::make_shared<FQKSurfaceCache>();
    const int32 Result = Surface.SurfaceCache->Build(Mesh, Width, Height, UVLayer, MaterialFilter);
    if (Result < 0)
    {
        // A failed build drops the tile mask and cache again, so callers find either a whole
        // surface or null members.
        Surface.Reset();
        return Result;
    }
    const FQKSurfaceCache& Cache = *Surface.SurfaceCache;
    Surface.TexelColors = std::make_shared<ZV::unsafe_vector<ZV::Vector4f>>();
    Surface.TexelColors->resize(Cache.Texels.size());
    ZV::unsafe_vector<ZV::Vector4f>& Colors = *Surface.TexelColors;
    ParallelFor(Cache.NumTexels(), [&](int32 Index) {
        const FQKSurfaceTexel& Texel = Cache.Texels[size_t(Index)];
        // Row-major pixel index: at width 4, texel (1, 2) reads pixel 9. A pixel array that is too
        // short gives the default vector for the texels past its end.
        const size_t Pixel = size_t(Texel.Y) * size_t(Width) + size_t(Texel.X);
        Colors[size_t(Index)] = Pixel < Pixels.size() ? TexelToLinearVector(Pixels[Pixel], bSRGB) : ZV::Vector4f{};
    });
    return 0;
}
} // namespace QK
