#include "Operations/Boolean/BooleanSoundness.h"

#include "Async/ParallelFor.h"

#include <atomic>

namespace UE::Geometry
{
bool SurfacesCross(const std::vector<FSoupIntersection>& Intersections)
{
    // An edge named with a triangle is a piercing of that triangle's inside: the intersection test
    // names it so only when the edge's ends lie strictly on the two sides of the triangle's plane.
    for (const FSoupIntersection& Hit : Intersections)
        for (int32_t P = 0; P < Hit.Found.NumPoints; ++P)
        {
            const ESimplexKind A = SimplexKind(KeyFirst(Hit.Found.Points[P])), B = SimplexKind(KeySecond(Hit.Found.Points[P]));
            if ((A == ESimplexKind::Edge && B == ESimplexKind::Triangle) || (A == ESimplexKind::Triangle && B == ESimplexKind::Edge)) return true;
        }
    return false;
}

int32_t CountSeamBowties(const FDynamicMesh3& Mesh, const std::vector<uint8_t>& bSeamVertex)
{
    std::atomic<int32_t> Count{0};
    ParallelFor("BooleanSeamBowties", int32_t(bSeamVertex.size()), 4096, [&](int32_t V) {
        if (bSeamVertex[size_t(V)] && Mesh.IsVertex(V) && Mesh.IsBowtieVertex(V)) Count.fetch_add(1, std::memory_order_relaxed);
    });
    return Count.load();
}
} // namespace UE::Geometry
