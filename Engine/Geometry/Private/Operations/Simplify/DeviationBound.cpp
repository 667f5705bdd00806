// The simplifier's two-way distance check (see DeviationBound.h).
#include "DeviationBound.h"

#include "Distance/DistPoint3Triangle3.h"

namespace UE::Geometry
{
// Guards collapses with distance tests against the input surface and against the triangles that
// would remain. Every vertex starts as a list holding just itself; Allows tests a proposed
// collapse and Join records it once made, so later tests cover the absorbed vertices too.
FDeviationBound::FDeviationBound(const FDynamicMesh3& Source, const FSimplifyWorkMesh& Work, double InMaxError)
    : Tree(&Source), MaxErrorSquared(InMaxError * InMaxError), InputPositions(Work.Positions)
{
    const size_t NumV = Work.Positions.size();
    Head.resize(NumV);
    Tail.resize(NumV);
    Next.assign(NumV, -1);
    for (size_t V = 0; V < NumV; ++V) Head[V] = Tail[V] = int32_t(V);
}

// An empty fan gives false, so a collapse that leaves no triangles around the vertex is refused.
bool FDeviationBound::NearFan(const FVector3d& Q) const
{
    FVector3d Bary;
    for (size_t I = 0; I + 2 < Fan.size(); I += 3)
        if ((FDistPoint3Triangle3d::ClosestPoint(Q, Fan[I], Fan[I + 1], Fan[I + 2], Bary) - Q).SquaredLength() <= MaxErrorSquared) return true;
    return false;
}

bool FDeviationBound::Allows(const FSimplifyWorkMesh& Work, int32_t From, int32_t To, const FVector3d& Position, const std::vector<int32_t>& Survivors,
                             const int32_t Removed[2])
{
    double NearestSquared = 0;
    if (Tree.FindNearestTriangle(Position, NearestSquared) < 0 || NearestSquared > MaxErrorSquared) return false;
    Fan.clear();
    // Corners at the moved vertex take the new position, because the work mesh still holds the old
    // one.
    const auto AddTriangle = [&](int32_t T, int32_t Moved) {
        const FIndex3i& Tri = Work.Triangles[size_t(T)];
        for (int32_t J = 0; J < 3; ++J) Fan.push_back(Tri[J] == Moved ? Position : Work.Positions[size_t(Tri[J])]);
    };
    for (const int32_t* It = Work.ListBegin(To); It != Work.ListEnd(To); ++It)
        if (Work.IsLive(*It) && *It != Removed[0] && *It != Removed[1]) AddTriangle(*It, To);
    for (const int32_t T : Survivors) AddTriangle(T, From);
    for (const int32_t End : {From, To})
        for (int32_t Q = Head[size_t(End)]; Q >= 0; Q = Next[size_t(Q)])
            if (!NearFan(InputPositions[size_t(Q)])) return false;
    return true;
}

void FDeviationBound::Join(int32_t From, int32_t To)
{
    // To's last vertex is linked to From's first: lists 4 and 7, 9 become 4, 7, 9. Both lists must
    // be non-empty, which holds for vertices not yet joined away.
    Next[size_t(Tail[size_t(To)])] = Head[size_t(From)];
    Tail[size_t(To)] = Tail[size_t(From)];
    Head[size_t(From)] = Tail[size_t(From)] = -1;
}
} // namespace UE::Geometry
