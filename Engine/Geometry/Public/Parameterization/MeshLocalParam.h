// FMeshLocalParam: a local 2D parameterisation of a mesh around a seed, the discrete exponential map.
// From the seed the map spreads over the surface by increasing distance and gives every reached
// vertex a (u, v) in the seed frame's X and Y axes, in mesh units: on a plane it is the frame's own
// coordinates, on a developable surface (a cylinder) an unrolling without stretch, on a curved one the
// geodesic polar map's usual distortion. Only the region around the seed is visited, so a bounded map
// on a large mesh costs what the region costs.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshOverlay.h"
#include "Math/Frame3.h"

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace UE::Geometry
{
enum class ELocalParamTypes : uint8_t
{
    /** Every vertex of the region projected onto the seed frame's plane. */
    PlanarProjection = 1,
    /** Each vertex takes its parameter from its nearest reached neighbour only. */
    ExponentialMap = 2,
    /** Each vertex averages the estimates of all its reached neighbours: smoother; the default. */
    ExponentialMapUpwindAvg = 3,
};

class FMeshLocalParam
{
public:
    /** One seed vertex with its parameter and its distance from the seed point. */
    struct FSeedVertex
    {
        int32_t VertexID = -1;
        FVector2d UV;
        double Distance = 0;
    };

    explicit FMeshLocalParam(const FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    ELocalParamTypes ParamMode = ELocalParamTypes::ExponentialMapUpwindAvg;
    /** Optional vertex normals indexed by vertex id (unit); when null the area- and angle-weighted
        normals of the mesh are used. */
    const std::vector<FVector3d>* VertexNormals = nullptr;
    /** Rounds of normal smoothing over the region before the map spreads, each moving a normal by
        NormalSmoothingAlpha towards its neighbours' mean; smooths the map over noisy surfaces. */
    int32_t NormalSmoothingRounds = 0;
    double NormalSmoothingAlpha = 0.25;
    /** 0..1: how far each normal is pulled towards the seed frame's normal (after smoothing); 1 makes
        the map a projection of path lengths onto the seed plane. */
    double FrameNormalBlendWeight = 0;

    /** Seeds the three vertices of SeedTriangleID with their coordinates in SeedFrame's plane (distance =
        the parameter's length) and spreads up to MaxDistance. False when the triangle is invalid. */
    bool ComputeFromTriangle(const FFrame3d& SeedFrame, int32_t SeedTriangleID,
                             double MaxDistance = std::numeric_limits<double>::infinity());
    /** Seeds one vertex with its coordinates in SeedFrame's plane. False when the vertex is invalid. */
    bool ComputeFromVertex(const FFrame3d& SeedFrame, int32_t SeedVertexID,
                           double MaxDistance = std::numeric_limits<double>::infinity());
    /** Seeds the given vertices with the given parameters and distances; invalid vertices are skipped.
        False when no seed is valid. */
    bool ComputeFromSeeds(const FFrame3d& SeedFrame, const std::vector<FSeedVertex>& Seeds,
                          double MaxDistance = std::numeric_limits<double>::infinity());

    bool HasUV(int32_t VertexID) const { return LocalOf(VertexID) >= 0; }
    /** The vertex's (u, v), or (0, 0) when it was not reached. */
    FVector2d GetUV(int32_t VertexID) const;
    /** Distance from the seed over the surface, the length of the vertex's parameter (shifted by the
        seeds' own distance minus parameter length, normally zero), or -1 when not reached. */
    double GetDistance(int32_t VertexID) const;
    /** The reached vertices by increasing distance. */
    const std::vector<int32_t>& GetReachedVertices() const { return Reached; }
    double GetMaxReachedDistance() const { return MaxReached; }
    const FFrame3d& GetSeedFrame() const { return Frame; }

    /** Writes the map into a UV overlay of the same mesh: one new element per reached vertex holding
        (u, v) / Dimensions, and every triangle whose three vertices were reached set to them (other
        triangles untouched). Returns the number of triangles set. */
    int32_t CopyToUVOverlay(FDynamicMeshUVOverlay& UVOverlay, const FVector2d& Dimensions = FVector2d(1, 1)) const;

private:
    int32_t LocalOf(int32_t VertexID) const
    {
        const auto Found = LocalIndex.find(VertexID);
        return Found == LocalIndex.end() ? -1 : Found->second;
    }

    /** The map spread over the mesh directly, for the modes that need no region in advance. */
    void SpreadOnMesh(const FFrame3d& SeedFrame, const std::vector<FSeedVertex>& Seeds, double MaxDistance);

    const FDynamicMesh3* Mesh;
    FFrame3d Frame;
    std::unordered_map<int32_t, int32_t> LocalIndex; // reached vertex id -> index into the arrays below
    std::vector<int32_t> Reached;
    std::vector<FVector2d> UVs;
    std::vector<double> Distances;
    double MaxReached = 0;
};
} // namespace UE::Geometry
