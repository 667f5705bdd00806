// FConstraintCurveSet: the polylines that sliding constrained vertices are projected back onto.
//
// Each curve is the chain of original constrained edges (a run of boundary, group border, seam or
// sharp edges between two pinned vertices, or a closed loop). The segments are copied when the set is
// built, so the curves stay where the input had them however the mesh changes afterwards. Nearest-point
// queries go through a hash grid of segment cells and are safe from several threads at once.
#pragma once

#include "Math/Vector.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FConstraintCurveSet
{
public:
    void Reset();
    void AddSegment(int32_t CurveID, const FVector3d& A, const FVector3d& B);
    // Builds the lookup grid; call after the last AddSegment and before any query.
    void Build();

    bool IsEmpty() const { return Segments.empty(); }
    int32_t SegmentCount() const { return int32_t(Segments.size()); }
    // The point of curve CurveID nearest to P; P itself when the curve has no segments.
    FVector3d NearestPoint(int32_t CurveID, const FVector3d& P) const;

private:
    struct FSegment
    {
        FVector3d A, B;
        int32_t CurveID;
    };
    struct FCellEntry
    {
        uint64_t Key;
        int32_t Segment;
    };
    uint64_t CellKey(int64_t X, int64_t Y, int64_t Z) const;
    int64_t CellCoord(double Value) const;
    static FVector3d NearestOnSegment(const FSegment& S, const FVector3d& P);

    std::vector<FSegment> Segments;
    std::vector<FCellEntry> Cells;       // sorted by key
    std::vector<int32_t> CurveSegments;  // segment indices grouped by curve
    std::vector<int32_t> CurveOffsets;   // CurveSegments range of curve c: [Offsets[c], Offsets[c + 1])
    double CellSize = 1.0;
};
} // namespace UE::Geometry
