// FDeviationBound: the check that holds a simplification to its error limit as a distance, both ways.
// The quadric cost ranks collapses by the mean squared distance to the planes a vertex stands for,
// which lets a vertex drift far from a small part of them (a thin fin, a bumper, a wheel arch) while
// the mean stays low. So a collapse is only made when the moved vertex stays within the limit of the
// input surface, and every input vertex that the two ends have taken in so far stays within the limit
// of the triangles that replace them. Each work vertex keeps the input vertices it stands for as a
// list threaded through one array, so a collapse joins two lists in constant time.
#pragma once

#include "SimplifyWorkMesh.h"
#include "Spatial/DynamicMeshAABBTree3.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
class FDeviationBound
{
public:
    // Source is the mesh the work mesh was loaded from; both must stay unchanged while this lives.
    FDeviationBound(const FDynamicMesh3& Source, const FSimplifyWorkMesh& Work, double InMaxError);

    // True when moving To to Position and giving it the triangles of From in Survivors keeps the
    // surface within the limit (see above). To's own live triangles are read from the work mesh;
    // Removed are the two triangles along the edge.
    bool Allows(const FSimplifyWorkMesh& Work, int32_t From, int32_t To, const FVector3d& Position, const std::vector<int32_t>& Survivors,
                const int32_t Removed[2]);
    // After the collapse: To stands for From's input vertices as well.
    void Join(int32_t From, int32_t To);

private:
    bool NearFan(const FVector3d& Q) const;

    FDynamicMeshAABBTree3 Tree;
    double MaxErrorSquared;
    std::vector<FVector3d> InputPositions;
    std::vector<int32_t> Head, Tail, Next; // per work vertex: its list; per input vertex: the next one
    // The replacing fan of the collapse being checked, as corner positions.
    std::vector<FVector3d> Fan;
};
} // namespace UE::Geometry
