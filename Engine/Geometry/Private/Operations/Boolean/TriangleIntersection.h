// IntersectSoupTriangles: where two triangles of the boolean soup meet, as named points and segments.
//
// All decisions (which side of a plane a corner lies on, where an edge pierces a triangle, whether a
// point lies on an edge or a corner) are made with the exact predicates; only positions are computed
// in doubles, and only later. A crossing gives one segment that both triangles must contain. Triangles
// in the same plane give the parts of each one's edges that lie inside the other, so that both get cut
// along the outline of their overlap; touching in a single point gives that point.
#pragma once

#include "Operations/Boolean/BooleanSoup.h"

#include <cstdint>

namespace UE::Geometry
{
struct FTriangleIntersection
{
    enum : uint8_t
    {
        IntoFirst = 1,
        IntoSecond = 2,
        IntoBoth = 3,
    };
    struct FSegment
    {
        FPointKey K0, K1;
        uint8_t Target;
    };
    static constexpr int32_t MaxSegments = 6;
    static constexpr int32_t MaxPoints = 24;
    FSegment Segments[MaxSegments];
    int32_t NumSegments = 0;
    // Every point found, segment ends included.
    FPointKey Points[MaxPoints];
    int32_t NumPoints = 0;
    bool bCoplanar = false;

    void AddPoint(FPointKey Key);
    void AddSegment(FPointKey K0, FPointKey K1, uint8_t Target);
};

// True when the triangles meet (touching included). Neither triangle may be degenerate.
bool IntersectSoupTriangles(const FSoupTriangle& A, const FSoupTriangle& B, const FBooleanSoup& Soup, FTriangleIntersection& Out);

// True when the corners are collinear (exactly).
bool IsDegenerateTriangle(const FVector3d& P0, const FVector3d& P1, const FVector3d& P2);
} // namespace UE::Geometry
