// FPolygonWithHolesTriangulator: ear clipping of a plane polygon with holes. Holes are bridged into
// the outer loop first (rightmost hole point to a point of the polygon it sees), so the clipped polygon
// may visit a point twice; such repeats never block an ear, and a point repeated next to itself is
// skipped. Ears are only taken where the corner turns strictly the right way; only the very last
// triangle may be a sliver, when the outline ends in points that are straight up to rounding.
#pragma once

#include "Math/IndexTypes.h"
#include "Math/Vector2D.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FPolygonWithHolesTriangulator
{
public:
    /** Points holds the loops one after another; loop L is [LoopStarts[L], LoopStarts[L + 1]). Every loop
        but OuterLoop is a hole inside it; loops may come in either winding, and holes of fewer than three
        points are ignored. Appends triangles (point indices, wound as the outer loop was given) to
        TrianglesOut. Turns with |cross product| <= AreaEpsilon count as straight. False when the loop
        layout is invalid or the polygon cannot be clipped (touching or crossing loops); then TrianglesOut
        may hold part of a result. Keeps its working arrays for the next call; use one object per thread. */
    bool Triangulate(const std::vector<FVector2d>& InPoints, const std::vector<int32_t>& InLoopStarts, int32_t OuterLoop, double InAreaEpsilon,
                     std::vector<FIndex3i>& TrianglesOut);

private:
    double Cross(int32_t A, int32_t B, int32_t C) const;
    int32_t LoopBegin(int32_t Loop) const { return (*LoopStarts)[size_t(Loop)]; }
    int32_t LoopEnd(int32_t Loop) const { return (*LoopStarts)[size_t(Loop) + 1]; }
    double MaxX(int32_t Loop) const;
    bool SamePoint(int32_t A, int32_t B) const;
    bool IsValidLayout(int32_t OuterLoop) const;
    bool IsClockwise(int32_t Loop) const;
    bool Bridge(int32_t HoleLoop);
    bool IsEar(int32_t Node) const;
    bool ClipEars(std::vector<FIndex3i>& TrianglesOut);

    const std::vector<FVector2d>* Points = nullptr;
    const std::vector<int32_t>* LoopStarts = nullptr;
    double AreaEpsilon = 0;
    std::vector<int32_t> Holes, Polygon, Splice, Prev, Next;
};
} // namespace UE::Geometry
