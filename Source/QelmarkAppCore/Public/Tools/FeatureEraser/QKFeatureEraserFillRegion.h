#pragma once

// The geometry of the feature eraser, free of any tool state: from a mesh and the triangles to
// erase, the edited mesh (selection deleted, the holes it opened filled smoothly, the seam normals
// recomputed), the fill triangles flattened by an exponential map into one new UV island, scaled to
// the texel density of the surrounding UVs and placed beside them inside [0, 1], and the island's
// texels painted orange in a copy of the texture. Nothing here touches the scene; the caller's mesh is
// copied, never changed. Game thread or any one thread at a time.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshOverlay.h"
#include "Image/Image.h"
#include "Math/Frame3.h"

#include <memory>
#include <vector>

namespace QK::FeatureEraser
{
/** The hole-fill and island options, as the tool's settings give them. */
struct FFillRegionOptions
{
    float FillSmoothness = 0.2f;
    float FillDensity = 1.0f;
    int32 NormalSmoothingRounds = 5;
    float UVDensityScale = 1.0f;
    float IslandMargin = 0.02f;
};

/** A UV rectangle; empty (min above max) until a point is added. */
struct FUVBounds
{
    FVector2d Min = FVector2d(1e30, 1e30);
    FVector2d Max = FVector2d(-1e30, -1e30);
    bool IsValid() const { return Min.X <= Max.X && Min.Y <= Max.Y; }
    void Contain(const FVector2d& P);
};

struct FFillRegionResult
{
    /** The edited copy of the source mesh; always set by BuildFillRegion. */
    std::shared_ptr<UE::Geometry::FDynamicMesh3> Mesh;
    /** Triangles the hole fill added, ascending. */
    std::vector<int32> FillTriangles;
    /** The flattening gave every fill triangle UVs. */
    bool bFlattened = false;
    FUVBounds ExistingBounds;
    FUVBounds PlacedBounds;
    /** Seed frame of the flattening. */
    UE::Geometry::FFrame3d IslandFrame;
};

/** One-line contract: half the length of the cross product of the triangle's edges from its first
    vertex; 0 for an id that names no triangle. */
double TriangleArea3D(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID);

/** Clears the UVs of Triangles in UVLayer and gives them new elements from an exponential map of
    their sub-mesh, seeded at the vertex farthest (over edges) from its longest boundary loop, with
    the seed frame's first axis along world X (world Y when the normal is within ~18 degrees of X).
    NewElementsOut receives the new element ids, SeedFrameOut the frame. False when the layer is
    missing, the list is empty, no seed is found, or some triangle was not reached (a disconnected
    region); UVs already set stay set. */
bool FlattenRegionToIsland(UE::Geometry::FDynamicMesh3& Mesh, UE::Geometry::FDynamicMeshUVOverlay* UVLayer,
                           const std::vector<int32>& Triangles, int32 NormalSmoothingRounds, double SmoothingWeight,
                           UE::Geometry::FFrame3d& SeedFrameOut, std::vector<int32>& NewElementsOut);

/** The whole rebuild: deletes EraseTriangles from a copy of Source, fills the boundary loops the
    deletion opened, flattens and places the island for a texture of TextureWidth x TextureHeight.
    With an empty erase list the result is a plain copy. */
FFillRegionResult BuildFillRegion(const UE::Geometry::FDynamicMesh3& Source, const std::vector<int32>& EraseTriangles,
                                  const FFillRegionOptions& Options, int32 TextureWidth, int32 TextureHeight);

/** A BGRA8 sRGB copy of Texture (a white Width x Height image when Texture is empty) with the texels
    of IslandTriangles' UVs in Mesh, grown by 6 texels except onto texels of the other triangles' UVs,
    painted orange (255, 128, 0, 255). */
FImage PaintIslandOrange(const FImage& Texture, int32 Width, int32 Height, const UE::Geometry::FDynamicMesh3& Mesh,
                         const std::vector<int32>& IslandTriangles);

/** The erase list moved by one ring: grown by the one-ring of its triangles, or shrunk by the ring
    at its border (the mesh boundary counts as border); then fins, loners and one-triangle holes are
    cleaned up until a pass changes nothing (at most 26 passes). Ids that name no triangle are
    dropped. Ascending. */
std::vector<int32> ChangeSelectionByOneRing(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Triangles,
                                            bool bGrow);
} // namespace QK::FeatureEraser
