// FSimplifyWorkMesh: the flat arrays the simplifier collapses edges on, taken from a dynamic mesh and
// turned back into one. Vertices and triangles are renumbered densely; each triangle keeps the id it
// had in the source so that per-triangle values (groups, material ids, polygroup layers) are copied
// from there when the result is built. Each attribute overlay is held as element values (by source
// element id) and three element ids per triangle. Vertex-to-triangle lists live in one pool: a list
// that grows is rewritten at the pool's end, and dead triangles are skipped by readers.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Operations/Simplify/QuadricError.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
struct FSimplifyOverlay
{
    int32_t ElementSize = 0;
    bool bSeamsAreFeatures = false;
    bool bUnitValues = false; // normals: renormalised after interpolation
    std::vector<float> Values;  // ElementSize per source element id
    std::vector<int32_t> Corners; // 3 per work triangle, -1 when unset
};

struct FSimplifyWorkMesh
{
    std::vector<FVector3d> Positions;
    std::vector<int32_t> SourceVertex;

    std::vector<FIndex3i> Triangles; // a dead triangle has A = -1 (B and C are kept)
    std::vector<int32_t> SourceTriangle;
    std::vector<int32_t> Groups;    // per work triangle (empty when the options ignore groups)
    std::vector<int32_t> Materials; // per work triangle (empty when the options ignore materials)
    std::vector<FSimplifyOverlay> Overlays;

    struct FTriangleList
    {
        int32_t Start = 0, Count = 0;
    };
    std::vector<FTriangleList> Lists; // per vertex, into ListPool
    std::vector<int32_t> ListPool;

    int32_t LiveTriangles = 0;
    int32_t LiveVertices = 0;

    int32_t VertexCount() const { return int32_t(Positions.size()); }
    int32_t TriangleCount() const { return int32_t(Triangles.size()); }
    const int32_t* ListBegin(int32_t V) const { return ListPool.data() + Lists[size_t(V)].Start; }
    const int32_t* ListEnd(int32_t V) const { return ListPool.data() + Lists[size_t(V)].Start + Lists[size_t(V)].Count; }
    bool IsLive(int32_t T) const { return Triangles[size_t(T)].A >= 0; }
    void Kill(int32_t T) { Triangles[size_t(T)].A = -1; }
    int32_t CornerOf(int32_t Tri, int32_t V) const
    {
        const FIndex3i& T = Triangles[size_t(Tri)];
        return T.A == V ? 0 : (T.B == V ? 1 : 2);
    }
};

struct FQEMSimplificationOptions;

// Loads the referenced vertices and all triangles of Mesh; overlays keep their seams as features
// when the options say so. False when a position is not finite.
bool LoadSimplifyWorkMesh(const FDynamicMesh3& Mesh, const FQEMSimplificationOptions& Options, FSimplifyWorkMesh& Work);
// Builds the compact mesh of the live triangles, with Mesh's optional parts and attribute layers.
void BuildSimplifiedMesh(const FDynamicMesh3& Mesh, const FSimplifyWorkMesh& Work, FDynamicMesh3& ResultOut);
// The area-weighted planes of V's triangles plus the planes along its feature edges (FeatureCorner:
// per triangle corner, whether the edge leaving it is a feature), and the weight they add up to.
void ComputeVertexQuadric(const FSimplifyWorkMesh& Work, const std::vector<uint8_t>& FeatureCorner, double FeatureWeight, int32_t V,
                          FQuadricErrord& QuadricOut, double& WeightOut);
} // namespace UE::Geometry
