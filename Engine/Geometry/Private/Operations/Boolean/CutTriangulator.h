// FCutTriangulator: the constrained triangulation of one triangle that the boolean cuts.
//
// The triangle comes in its own 2D frame (corners 0, 1, 2 counter-clockwise) with the cut points that
// lie on each of its edges, the cut points inside it and the cut segments between them. Points on the
// edges are inserted by splitting those edges, so the new triangles meet the neighbours' new triangles
// exactly; inside points are located with exact orientation tests; the triangulation is made Delaunay
// and then every segment is recovered by edge flips. Segments that cross each other (where three
// surfaces meet) are split at their crossing first; such crossing points are returned as new points.
#pragma once

#include "Math/IndexTypes.h"
#include "Math/Vector2D.h"

#include <array>
#include <deque>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace UE::Geometry
{
struct FCutTriangleInput
{
    // Points 0, 1, 2 are the corners, counter-clockwise.
    std::vector<FVector2d> Points;
    // For edge K (corner K to corner K + 1): the points on it, in order from corner K.
    std::vector<int32_t> EdgePoints[3];
    std::vector<int32_t> InteriorPoints;
    std::vector<FIndex2i> Segments;
    // Inside points closer than this to another point are taken as that point.
    double MergeDistance = 0.0;
};

struct FCutTriangleOutput
{
    // Indices into the input points, then the new points (crossings), counter-clockwise.
    std::vector<FIndex3i> Triangles;
    std::vector<FIndex2i> SegmentEdges;
    std::vector<FVector2d> NewPoints;
    // For every input point, the point it was merged into (itself when kept).
    std::vector<int32_t> PointMap;
    bool bAllSegmentsRecovered = true;
};

class FCutTriangulator
{
public:
    // Fills Out; false when some segment could not be recovered (the triangulation is still valid).
    bool Triangulate(const FCutTriangleInput& In, FCutTriangleOutput& Out);

private:
    using FTri = std::array<int32_t, 3>;

    int32_t Resolve(int32_t P) const;
    void MergeCloseInteriorPoints(const FCutTriangleInput& In);
    void SplitSegmentsAtPoints(const FCutTriangleInput& In, double Tolerance);
    void SplitCrossingSegments();
    void InsertBoundaryPoints(const FCutTriangleInput& In);
    void InsertInteriorPoint(int32_t P);
    void MakeDelaunay();
    bool RecoverSegment(const FIndex2i& Segment);
    // The edges PQ crosses, in order, found by walking from P; false when the walk cannot tell.
    bool WalkCrossedEdges(int32_t P, int32_t Q, std::deque<FIndex2i>& Out) const;

    int32_t FindDirectedEdge(int32_t U, int32_t W, int32_t& EdgeIndex) const;
    void Rotate(int32_t T, int32_t EdgeIndex);
    void ReplaceNeighbour(int32_t T, int32_t Old, int32_t New);
    int32_t AddTriangle(const FTri& V, const FTri& N);
    void SplitBoundaryEdge(int32_t T, int32_t EdgeIndex, int32_t P);
    void SplitInteriorEdge(int32_t T, int32_t EdgeIndex, int32_t P);
    void SplitTriangle(int32_t T, int32_t P);
    void Flip(int32_t T, int32_t EdgeIndex);
    bool IsConstrained(int32_t A, int32_t B) const;
    bool CrossesProperly(int32_t P, int32_t Q, int32_t U, int32_t W) const;

    std::vector<FVector2d> Points;
    std::vector<int32_t> Map;
    std::vector<FTri> Tris;
    std::vector<FTri> Nbrs;
    std::vector<FIndex2i> Segments;
    std::unordered_set<uint64_t> SegmentSet;
    std::vector<FIndex2i> Constrained;
    double SnapDistance = 0.0;
};
} // namespace UE::Geometry
