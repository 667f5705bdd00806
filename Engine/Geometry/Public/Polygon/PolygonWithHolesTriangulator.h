// FPolygonWithHolesTriangulator: ear clipping of a plane polygon with holes. Holes are bridged into
// the outer loop first (rightmost hole point to a point of the polygon it sees), so the clipped polygon
// may visit a point twice; such repeats never block an ear. Ears are only taken where the corner turns
// strictly the right way, so no triangle comes out degenerate.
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
    /** Points holds the loops one after another; loop L is [LoopStarts[L], LoopStarts[L + 1]). OuterLoop
        runs counter-clockwise and every other loop is a clockwise hole inside it. Appends triangles
        (point indices, counter-clockwise) to TrianglesOut. Turns with |cross product| <= AreaEpsilon
        count as straight. False when the polygon cannot be clipped (touching or crossing loops); then
        TrianglesOut may hold part of a result. Keeps its working arrays for the next call. */
    bool Triangulate(const std::vector<FVector2d>& InPoints, const std::vector<int32_t>& InLoopStarts, int32_t OuterLoop, double InAreaEpsilon,
                     std::vector<FIndex3i>& TrianglesOut);

private:
    double Cross(int32_t A, int32_t B, int32_t C) const;
    int32_t LoopBegin(int32_t Loop) const { return (*LoopStarts)[size_t(Loop)]; }
    int32_t LoopEnd(int32_t Loop) const { return (*LoopStarts)[size_t(Loop) + 1]; }
    double MaxX(int32_t Loop) const;
    bool SamePoint(int32_t A, int32_t B) const;
    bool Bridge(int32_t HoleLoop);
    bool IsEar(int32_t Node) const;
    bool ClipEars(std::vector<FIndex3i>& TrianglesOut);

    const std::vector<FVector2d>* Points = nullptr;
    const std::vector<int32_t>* LoopStarts = nullptr;
    double AreaEpsilon = 0;
    std::vector<int32_t> Holes, Polygon, Splice, Prev, Next;
};
} // namespace UE::Geometry
