// Small geometric predicates and checks the repair steps share.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Util/ProgressCancel.h"

#include <cmath>

namespace UE::Geometry::Repair
{
/** True when every vertex coordinate is finite. */
inline bool HasFiniteVertices(const FDynamicMesh3& Mesh)
{
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        const FVector3d& P = Mesh.GetVertexRef(Vid);
        if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z)) return false;
    }
    return true;
}

/** The triangle's share of the enclosed volume (positive for the mesh's outward winding). */
inline double TriangleSignedVolume(const FDynamicMesh3& Mesh, int32_t Tid)
{
    FVector3d A, B, C;
    Mesh.GetTriVertices(Tid, A, B, C);
    return (A | (C ^ B)) / 6.0;
}

/** Length of the triangle's longest edge, and the index (0..2) of that edge (corner i to i + 1). */
inline double LongestEdge(const FDynamicMesh3& Mesh, int32_t Tid, int32_t& EdgeIndexOut)
{
    double Longest = -1;
    for (int32_t I = 0; I < 3; ++I)
    {
        const double L = (Mesh.GetTriVertex(Tid, I) - Mesh.GetTriVertex(Tid, (I + 1) % 3)).Length();
        if (L > Longest)
        {
            Longest = L;
            EdgeIndexOut = I;
        }
    }
    return Longest;
}

inline bool IsCancelled(FProgressCancel* Progress) { return Progress && Progress->Cancelled(); }
} // namespace UE::Geometry::Repair
