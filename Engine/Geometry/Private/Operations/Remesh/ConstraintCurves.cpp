// FConstraintCurveSet: segments bucketed in a sorted hash grid whose cell is the longest segment, so
// any segment within one cell of a point is found among the 27 cells around it; a point farther from
// its curve than that falls back to scanning the curve's own segments.
#include "Operations/Remesh/ConstraintCurves.h"

#include "Math/VectorUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace UE::Geometry
{
// Drops the segments and the tables Build derives from them. With CurveOffsets empty, NearestPoint
// hands back its query point unchanged until Build has run on new segments.
void FConstraintCurveSet::Reset()
{
    Segments.clear();
    Cells.clear();
    CurveSegments.clear();
    CurveOffsets.clear();
}

// Only stores the segment: neither the grid nor the curve lists know of it until Build runs. A
// negative id is dropped, since Build uses the id as an index.
void FConstraintCurveSet::AddSegment(int32_t CurveID, const FVector3d& A, const FVector3d& B)
{
    if (CurveID >= 0) Segments.push_back({A, B, CurveID});
}

// Floor rather than a plain cast keeps the cells equally wide across zero: with a cell size of 1,
// -0.5 goes to cell -1, not to cell 0.
int64_t FConstraintCurveSet::CellCoord(double Value) const { return int64_t(std::floor(Value / CellSize)); }

uint64_t FConstraintCurveSet::CellKey(int64_t X, int64_t Y, int64_t Z) const
{
    // 21 bits per axis; wrapping only merges far-apart cells, which costs a distance test, never a miss.
    const uint64_t Mask = (uint64_t(1) << 21) - 1;
    // The mask also folds negative coordinates into range, so -1 becomes 2097151 and cannot spill
    // into the next axis.
    return (uint64_t(X) & Mask) | ((uint64_t(Y) & Mask) << 21) | ((uint64_t(Z) & Mask) << 42);
}

void FConstraintCurveSet::Build()
{
    Cells.clear();
    CurveSegments.clear();
    CurveOffsets.clear();
    if (Segments.empty()) return;
    double MaxLength = 0;
    int32_t MaxCurve = 0;
    for (const FSegment& S : Segments)
    {
        MaxLength = std::max(MaxLength, Distance(S.A, S.B));
        MaxCurve = std::max(MaxCurve, S.CurveID);
    }
    // The fallback of 1 avoids dividing by zero in CellCoord when all segments are points.
    CellSize = MaxLength > 1e-12 ? MaxLength : 1.0;

    // Counts go one slot above their curve so that the running sum yields start offsets. Segments
    // on curves 0, 2 and 2 give 0,1,0,2 and then 0,1,1,3: curve 1 is the empty range 1 to 1.
    CurveOffsets.assign(size_t(MaxCurve) + 2, 0);
    for (const FSegment& S : Segments) ++CurveOffsets[size_t(S.CurveID) + 1];
    for (size_t I = 1; I < CurveOffsets.size(); ++I) CurveOffsets[I] += CurveOffsets[I - 1];
    CurveSegments.resize(Segments.size());
    // A copy of the starts serves as write cursors, leaving CurveOffsets intact.
    std::vector<int32_t> Fill(CurveOffsets.begin(), CurveOffsets.end() - 1);
    for (int32_t I = 0; I < int32_t(Segments.size()); ++I) CurveSegments[size_t(Fill[size_t(Segments[size_t(I)].CurveID)]++)] = I;

    for (int32_t I = 0; I < int32_t(Segments.size()); ++I)
    {
        const FSegment& S = Segments[size_t(I)];
        const FVector3d Lo = FVector3d::Min(S.A, S.B), Hi = FVector3d::Max(S.A, S.B);
        // Enters the segment in every cell of its bounding box, not just those it crosses, so one
        // segment may sit under several keys.
        for (int64_t X = CellCoord(Lo.X); X <= CellCoord(Hi.X); ++X)
            for (int64_t Y = CellCoord(Lo.Y); Y <= CellCoord(Hi.Y); ++Y)
                for (int64_t Z = CellCoord(Lo.Z); Z <= CellCoord(Hi.Z); ++Z) Cells.push_back({CellKey(X, Y, Z), I});
    }
    std::sort(Cells.begin(), Cells.end(), [](const FCellEntry& A, const FCellEntry& B) { return A.Key < B.Key; });
}

FVector3d FConstraintCurveSet::NearestOnSegment(const FSegment& S, const FVector3d& P)
{
    const FVector3d D = S.B - S.A;
    const double LenSqr = D.SizeSquared();
    // Clamping keeps the result between the end points; a segment of no length yields A.
    const double T = LenSqr > 0 ? std::clamp(((P - S.A) | D) / LenSqr, 0.0, 1.0) : 0.0;
    return S.A + D * T;
}

FVector3d FConstraintCurveSet::NearestPoint(int32_t CurveID, const FVector3d& P) const
{
    if (CurveID < 0 || size_t(CurveID) + 1 >= CurveOffsets.size() || CurveOffsets[size_t(CurveID)] == CurveOffsets[size_t(CurveID) + 1]) return P;
    double BestDistSqr = std::numeric_limits<double>::max();
    FVector3d Best = P;
    const auto Consider = [&](int32_t SegmentIndex) {
        const FSegment& S = Segments[size_t(SegmentIndex)];
        if (S.CurveID != CurveID) return;
        const FVector3d Q = NearestOnSegment(S, P);
        const double DistSqr = DistanceSquared(P, Q);
        if (DistSqr < BestDistSqr)
        {
            BestDistSqr = DistSqr;
            Best = Q;
        }
    };
    const int64_t CX = CellCoord(P.X), CY = CellCoord(P.Y), CZ = CellCoord(P.Z);
    for (int64_t X = CX - 1; X <= CX + 1; ++X)
        for (int64_t Y = CY - 1; Y <= CY + 1; ++Y)
            for (int64_t Z = CZ - 1; Z <= CZ + 1; ++Z)
            {
                const uint64_t Key = CellKey(X, Y, Z);
                auto It = std::lower_bound(Cells.begin(), Cells.end(), Key, [](const FCellEntry& E, uint64_t K) { return E.Key < K; });
                for (; It != Cells.end() && It->Key == Key; ++It) Consider(It->Segment);
            }
    // A hit within one cell is final, because anything nearer would also lie in the cells
    // searched. With cell size 2 and a best of 3, a segment 2.5 away may lie outside them, so the
    // whole curve is scanned. Finding nothing leaves the huge start value, which ends up there
    // too.
    if (BestDistSqr <= CellSize * CellSize) return Best;
    for (int32_t I = CurveOffsets[size_t(CurveID)]; I < CurveOffsets[size_t(CurveID) + 1]; ++I) Consider(CurveSegments[size_t(I)]);
    return Best;
}
} // namespace UE::Geometry
