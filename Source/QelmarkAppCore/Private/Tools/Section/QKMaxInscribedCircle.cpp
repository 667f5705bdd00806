// The Voronoi diagram of the outline segments is built on integer coordinates: the outline is
// scaled so its larger extent spans a tenth of the signed 32-bit range on each side of its centre,
// which keeps Boost.Polygon's construction exact and far from overflow. The diagram's vertices
// inside the outline and clear of it are the candidates. They are not also filtered by their edges
// being finite and primary: an outline whose sides are split into several segments puts its widest
// spot where edges between a segment and its own end meet, and such an edge through a split point
// runs on to infinity outside, so the centre of a square with split sides would be lost. Vertices
// outside fail the inside test and those at the outline's corners have no clearance.

#include "Tools/Section/QKSectionCurves.h"

#include <boost/polygon/voronoi.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

namespace
{
struct FIntPoint2
{
    int32 X = 0;
    int32 Y = 0;
};
struct FIntSegment2
{
    FIntPoint2 Low;
    FIntPoint2 High;
};
} // namespace

namespace boost::polygon
{
template <> struct geometry_concept<FIntPoint2>
{
    using type = point_concept;
};
template <> struct point_traits<FIntPoint2>
{
    using coordinate_type = int32;
    static coordinate_type get(const FIntPoint2& Point, orientation_2d Orientation)
    {
        return Orientation == HORIZONTAL ? Point.X : Point.Y;
    }
};
template <> struct geometry_concept<FIntSegment2>
{
    using type = segment_concept;
};
template <> struct segment_traits<FIntSegment2>
{
    using coordinate_type = int32;
    using point_type = FIntPoint2;
    static point_type get(const FIntSegment2& Segment, direction_1d Direction)
    {
        return Direction.to_int() ? Segment.High : Segment.Low;
    }
};
} // namespace boost::polygon

namespace QK
{
namespace
{
constexpr double IntegerHalfRange = 214748364.7; // (2^31 - 1) / 10

bool InsideOutlines(const std::vector<ZV::Segment2d>& Segments, const ZV::Vector2d& Point)
{
    double Winding = 0.0;
    for (const ZV::Segment2d& Segment : Segments)
    {
        const ZV::Vector2d S = Segment.Center - Segment.Direction * Segment.Extent - Point;
        const ZV::Vector2d E = Segment.Center + Segment.Direction * Segment.Extent - Point;
        Winding += std::atan2(S.x * E.y - S.y * E.x, ZV::Dot(S, E));
    }
    return std::abs(Winding / (2.0 * std::numbers::pi)) > 0.9;
}

double Clearance(const std::vector<ZV::Segment2d>& Segments, const ZV::Vector2d& Point)
{
    double Nearest = std::numeric_limits<double>::max();
    for (const ZV::Segment2d& Segment : Segments)
    {
        const double T = std::clamp(ZV::Dot(Point - Segment.Center, Segment.Direction), -Segment.Extent, Segment.Extent);
        Nearest = std::min(Nearest, (Point - (Segment.Center + Segment.Direction * T)).Length());
    }
    return Nearest;
}
} // namespace

FQKCircle2 ComputeMaxInscribedCircle(const std::vector<ZV::Segment2d>& Segments, std::vector<FQKCircle2>* Candidates)
{
    if (Segments.size() < 3)
        return FQKCircle2{};
    ZV::Vector2d Min{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    ZV::Vector2d Max{-Min.x, -Min.y};
    for (const ZV::Segment2d& Segment : Segments)
        for (const double Side : {-1.0, 1.0})
        {
            const ZV::Vector2d End = Segment.Center + Segment.Direction * (Side * Segment.Extent);
            Min = {std::min(Min.x, End.x), std::min(Min.y, End.y)};
            Max = {std::max(Max.x, End.x), std::max(Max.y, End.y)};
        }
    const double Extent = std::max(std::max(0.0, Max.x - Min.x), std::max(0.0, Max.y - Min.y));
    // Outlines that collapse to a point (or hold non-finite numbers) have no scale to build on.
    if (!(Extent > 0.0) || !std::isfinite(Extent))
        return FQKCircle2{};
    const double Scale = IntegerHalfRange / Extent;
    const ZV::Vector2d Centre = (Min + Max) * 0.5;
    const auto ToInteger = [&](const ZV::Vector2d& Point) {
        return FIntPoint2{int32(std::trunc((Point.x - Centre.x) * Scale)), int32(std::trunc((Point.y - Centre.y) * Scale))};
    };
    std::vector<FIntSegment2> IntegerSegments;
    IntegerSegments.reserve(Segments.size());
    for (const ZV::Segment2d& Segment : Segments)
    {
        const FIntSegment2 Converted{ToInteger(Segment.Center - Segment.Direction * Segment.Extent),
                                     ToInteger(Segment.Center + Segment.Direction * Segment.Extent)};
        // The diagram refuses zero-length input segments; such an edge bounds nothing anyway.
        if (Converted.Low.X != Converted.High.X || Converted.Low.Y != Converted.High.Y)
            IntegerSegments.push_back(Converted);
    }
    // Vertices on the outline come back a few integer steps off it after the truncations.
    const double MinClearance = 16.0 / (IntegerHalfRange / Extent);
    boost::polygon::voronoi_diagram<double> Diagram;
    boost::polygon::construct_voronoi(IntegerSegments.begin(), IntegerSegments.end(), &Diagram);

    FQKCircle2 Best{{0.0, 0.0}, 0.0};
    std::set<std::pair<int64, int64>> SeenVertices;
    for (const auto& Vertex : Diagram.vertices())
    {
        const std::pair<int64, int64> Key{int64(std::trunc(Vertex.x())), int64(std::trunc(Vertex.y()))};
        if (!SeenVertices.insert(Key).second)
            continue;
        const ZV::Vector2d Point{double(Key.first) / Scale + Centre.x, double(Key.second) / Scale + Centre.y};
        if (!InsideOutlines(Segments, Point))
            continue;
        const FQKCircle2 Circle{Point, Clearance(Segments, Point)};
        if (Circle.Radius <= MinClearance)
            continue;
        if (Candidates)
            Candidates->push_back(Circle);
        if (Circle.Radius > Best.Radius)
            Best = Circle;
    }
    return Best;
}
} // namespace QK
