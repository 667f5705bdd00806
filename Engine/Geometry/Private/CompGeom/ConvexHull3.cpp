// Quickhull: start from the widest tetrahedron, then repeatedly take the point farthest outside any
// face, remove the faces it sees and close the hole with a fan from the point to the horizon. Faces
// keep their neighbours across each edge, so the visible region is found by a walk and the fan is
// stitched without searching.
#include "CompGeom/ConvexHull3.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <queue>
#include <unordered_map>

namespace UE::Geometry
{
namespace
{
struct FHullFace
{
    // Indices into Points, wound so that the normal computed by MakeFace points out of the hull.
    int32 V[3] = {-1, -1, -1};
    // Nbr[i] lies across the edge V[i] -> V[(i + 1) % 3].
    int32 Nbr[3] = {-1, -1, -1};
    FVector3d Normal;
    // The plane holds the positions X with Normal.Dot(X) equal to Offset; a larger value lies
    // outside.
    double Offset = 0.0;
    // Points beyond this face by more than the tolerance. A point is listed by one live face at
    // most, even if several can see it.
    std::vector<int32> Outside;
    int32 Farthest = -1;
    double FarthestDistance = 0.0;
    // Equals FQuickhull::Stamp when the current AddPoint has found this face visible, so no marks
    // need clearing between calls.
    int32 VisitStamp = 0;
    // Dead faces stay in the array, because neighbours and queue entries refer to faces by index.
    bool bAlive = true;
};

// A snapshot of a face's farthest point. The queue cannot update entries in place, so Run compares
// each one with the face when it comes out and skips those that no longer match.
struct FQueued
{
    double Distance;
    int32 Face;
    int32 Point;
    bool operator<(const FQueued& Other) const { return Distance < Other.Distance; }
};

class FQuickhull
{
public:
    FQuickhull(std::span<const FVector3d> InPoints, int32 InMaxVertices) : Points(InPoints), MaxVertices(InMaxVertices) {}

    bool Run(std::vector<FIndex3i>& Out)
    {
        // The order matters: BuildSimplex measures against the tolerance that ComputeTolerance
        // sets. Fewer than four points cannot enclose a volume.
        if (Points.size() < 4 || !ComputeTolerance() || !BuildSimplex())
        {
            return false;
        }
        int32 Added = 4;
        while (!Queue.empty())
        {
            const FQueued Top = Queue.top();
            Queue.pop();
            const FHullFace& Face = Faces[size_t(Top.Face)];
            if (!Face.bAlive || Face.Farthest != Top.Point)
            {
                continue;  // stale: the face died or its farthest point changed
            }
            // Zero means no limit. Stopping here leaves a closed hull, but points still waiting in
            // the queue stay outside it.
            if (MaxVertices > 0 && Added >= MaxVertices)
            {
                break;
            }
            if (AddPoint(Top.Face, Top.Point))
            {
                ++Added;
            }
        }
        for (const FHullFace& Face : Faces)
        {
            if (Face.bAlive)
            {
                Out.emplace_back(Face.V[0], Face.V[1], Face.V[2]);
            }
        }
        return true;
    }

private:
    double Distance(const FHullFace& Face, int32 Point) const { return Face.Normal.Dot(Points[size_t(Point)]) - Face.Offset; }

    // Rejects infinite and NaN coordinates, which would spoil every later comparison. If the
    // largest absolute value on each axis is 1, the tolerance is 3 * DBL_EPSILON * 3 * 16, about
    // 3.2e-14.
    bool ComputeTolerance()
    {
        FVector3d MaxAbs(0, 0, 0);
        for (const FVector3d& P : Points)
        {
            if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z))
            {
                return false;
            }
            MaxAbs = FVector3d(std::max(MaxAbs.X, std::abs(P.X)), std::max(MaxAbs.Y, std::abs(P.Y)), std::max(MaxAbs.Z, std::abs(P.Z)));
        }
        // The rounding of a plane distance grows with the coordinates' magnitude.
        Tolerance = 3.0 * DBL_EPSILON * (MaxAbs.X + MaxAbs.Y + MaxAbs.Z) * 16.0;
        return true;
    }

    int32 MakeFace(int32 A, int32 B, int32 C)
    {
        // Growing the array may move all faces, so a reference to a face taken before a call to
        // MakeFace must not be used after it.
        FHullFace& Face = Faces.emplace_back();
        Face.V[0] = A;
        Face.V[1] = B;
        Face.V[2] = C;
        const FVector3d& PA = Points[size_t(A)];
        // The engine's winding: (C - A) x (B - A) points out.
        Face.Normal = ((Points[size_t(C)] - PA).Cross(Points[size_t(B)] - PA)).GetSafeNormal(0.0);
        Face.Offset = Face.Normal.Dot(PA);
        return int32(Faces.size()) - 1;
    }

    bool BuildSimplex()
    {
        // The widest pair among the extreme points of each axis.
        int32 Extremes[6] = {0, 0, 0, 0, 0, 0};
        // Slot 2 * Axis holds the lowest point on an axis and the slot after it the highest. The
        // strict comparisons keep the earliest index on a tie.
        for (int32 Index = 0; Index < int32(Points.size()); ++Index)
        {
            for (int32 Axis = 0; Axis < 3; ++Axis)
            {
                if (Points[size_t(Index)][Axis] < Points[size_t(Extremes[2 * Axis])][Axis])
                    Extremes[2 * Axis] = Index;
                if (Points[size_t(Index)][Axis] > Points[size_t(Extremes[2 * Axis + 1])][Axis])
                    Extremes[2 * Axis + 1] = Index;
            }
        }
        int32 I0 = 0, I1 = 0;
        // Starts below zero so that a pair is picked even when all the points coincide; the checks
        // that follow then reject the input.
        double Widest = -1.0;
        for (int32 A = 0; A < 6; ++A)
        {
            for (int32 B = A + 1; B < 6; ++B)
            {
                const double D = FVector3d::DistSquared(Points[size_t(Extremes[A])], Points[size_t(Extremes[B])]);
                if (D > Widest)
                {
                    Widest = D;
                    I0 = Extremes[A];
                    I1 = Extremes[B];
                }
            }
        }
        const FVector3d P0 = Points[size_t(I0)];
        const FVector3d Axis = (Points[size_t(I1)] - P0).GetSafeNormal(0.0);
        int32 I2 = -1;
        double FarFromLine = Tolerance;
        for (int32 Index = 0; Index < int32(Points.size()); ++Index)
        {
            const FVector3d Offset = Points[size_t(Index)] - P0;
            // Removing the part along the axis leaves the distance from the line: offset (3,4,0)
            // with axis (1,0,0) leaves (0,4,0), so 4.
            const double D = (Offset - Axis * Offset.Dot(Axis)).Size();
            if (D > FarFromLine)
            {
                FarFromLine = D;
                I2 = Index;
            }
        }
        // No point is farther from the line than the tolerance, so the input has no area.
        if (I2 < 0)
        {
            return false;
        }
        const FVector3d PlaneNormal = (Points[size_t(I1)] - P0).Cross(Points[size_t(I2)] - P0).GetSafeNormal(0.0);
        int32 I3 = -1;
        double FarFromPlane = Tolerance;
        for (int32 Index = 0; Index < int32(Points.size()); ++Index)
        {
            const double D = std::abs(PlaneNormal.Dot(Points[size_t(Index)] - P0));
            if (D > FarFromPlane)
            {
                FarFromPlane = D;
                I3 = Index;
            }
        }
        // All points lie in one plane within the tolerance, so there is no volume to enclose.
        if (I3 < 0)
        {
            return false;
        }
        const int32 Corners[4] = {I0, I1, I2, I3};
        const int32 FaceCorners[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
        // Opposite[F] is the corner that row F of FaceCorners leaves out: row 0 uses 0, 1, 2, so
        // its entry is 3.
        const int32 Opposite[4] = {3, 2, 1, 0};
        for (int32 F = 0; F < 4; ++F)
        {
            int32 A = Corners[FaceCorners[F][0]], B = Corners[FaceCorners[F][1]], C = Corners[FaceCorners[F][2]];
            const int32 Face = MakeFace(A, B, C);
            // The remaining corner must lie behind the face. If it is in front, the normal points
            // inwards, and the face is rebuilt with two corners swapped. Popping first keeps the
            // face at index F, which LinkSimplex relies on.
            if (Distance(Faces[size_t(Face)], Corners[Opposite[F]]) > 0.0)
            {
                Faces.pop_back();
                MakeFace(A, C, B);
            }
        }
        // Has to follow the flips, since turning a face over reverses its edges.
        LinkSimplex();
        std::vector<int32> Candidates;
        Candidates.reserve(Points.size());
        for (int32 Index = 0; Index < int32(Points.size()); ++Index)
        {
            if (Index != I0 && Index != I1 && Index != I2 && Index != I3)
            {
                Candidates.push_back(Index);
            }
        }
        AssignOutside(Candidates, 0, 4);
        return true;
    }

    void LinkSimplex()
    {
        std::unordered_map<int64, std::pair<int32, int32>> EdgeOwners;
        // Packs a directed edge with A in the upper half and B in the lower, so 1 to 2 and 2 to 1
        // get different keys. With consistent winding, the neighbour across an edge holds the same
        // edge in the opposite direction.
        auto Key = [](int32 A, int32 B) { return (int64(A) << 32) | int64(uint32(B)); };
        for (int32 F = 0; F < 4; ++F)
        {
            for (int32 E = 0; E < 3; ++E)
            {
                EdgeOwners[Key(Faces[size_t(F)].V[E], Faces[size_t(F)].V[(E + 1) % 3])] = {F, E};
            }
        }
        for (int32 F = 0; F < 4; ++F)
        {
            for (int32 E = 0; E < 3; ++E)
            {
                Faces[size_t(F)].Nbr[E] = EdgeOwners[Key(Faces[size_t(F)].V[(E + 1) % 3], Faces[size_t(F)].V[E])].first;
            }
        }
    }

    /** Gives each point to the first new face it is outside of, and queues the faces that got points. */
    void AssignOutside(const std::vector<int32>& Candidates, int32 FirstFace, int32 EndFace)
    {
        for (const int32 Point : Candidates)
        {
            for (int32 F = FirstFace; F < EndFace; ++F)
            {
                FHullFace& Face = Faces[size_t(F)];
                const double D = Distance(Face, Point);
                if (D > Tolerance)
                {
                    Face.Outside.push_back(Point);
                    if (D > Face.FarthestDistance)
                    {
                        Face.FarthestDistance = D;
                        Face.Farthest = Point;
                    }
                    // One face is enough: when it is removed, AddPoint hands its points on to the
                    // new faces. A point beyond none of the faces is not considered again.
                    break;
                }
            }
        }
        for (int32 F = FirstFace; F < EndFace; ++F)
        {
            if (Faces[size_t(F)].Farthest >= 0)
            {
                Queue.push({Faces[size_t(F)].FarthestDistance, F, Faces[size_t(F)].Farthest});
            }
        }
    }

    // An edge between a removed face and a surviving one. A to B follows the winding of Inner, the
    // visible face; Outer is the survivor. Inner is kept so that a failed fan can be undone.
    struct FHorizonEdge
    {
        int32 A, B, Outer, Inner;
    };

    /** Adds Eye, outside StartFace; false (Eye dropped) when rounding makes its horizon no simple loop. */
    bool AddPoint(int32 StartFace, int32 Eye)
    {
        ++Stamp;
        Visible.clear();
        Horizon.clear();
        Visible.push_back(StartFace);
        Faces[size_t(StartFace)].VisitStamp = Stamp;
        // Visible is both the result and the work list, and it grows during the loop. Indexing
        // stays valid when push_back moves the storage.
        for (size_t Next = 0; Next < Visible.size(); ++Next)
        {
            const int32 F = Visible[Next];
            for (int32 E = 0; E < 3; ++E)
            {
                const int32 N = Faces[size_t(F)].Nbr[E];
                if (Faces[size_t(N)].VisitStamp == Stamp)
                {
                    continue;
                }
                // A face that Eye sees almost edge-on, within the tolerance, counts as hidden and
                // stays.
                if (Distance(Faces[size_t(N)], Eye) > Tolerance)
                {
                    Faces[size_t(N)].VisitStamp = Stamp;
                    Visible.push_back(N);
                }
            }
        }
        // Needs a pass of its own, because a neighbour's stamp is final only once the walk has
        // ended.
        for (const int32 F : Visible)
        {
            for (int32 E = 0; E < 3; ++E)
            {
                const int32 N = Faces[size_t(F)].Nbr[E];
                if (Faces[size_t(N)].VisitStamp != Stamp)
                {
                    Horizon.push_back({Faces[size_t(F)].V[E], Faces[size_t(F)].V[(E + 1) % 3], N, F});
                }
            }
        }
        // A simple loop starts every edge at a different vertex.
        StartOf.clear();
        // StartOf is also what the stitching below uses to find the next edge. A repeated start
        // vertex is caught before any face or link has changed, so nothing has to be undone.
        for (size_t Index = 0; Index < Horizon.size(); ++Index)
        {
            if (!StartOf.emplace(Horizon[Index].A, int32(Index)).second)
            {
                DropPoint(StartFace, Eye);
                return false;
            }
        }
        // The fan face for Horizon[Index] is FirstNew + Index, which lets the stitching work out
        // face numbers.
        const int32 FirstNew = int32(Faces.size());
        for (const FHorizonEdge& Edge : Horizon)
        {
            // Keeps A to B in the removed face's direction, so the winding stays outward. Edge 0
            // borders the survivor, edge 1 runs from B to Eye and edge 2 from Eye to A.
            const int32 Face = MakeFace(Edge.A, Edge.B, Eye);
            Faces[size_t(Face)].Nbr[0] = Edge.Outer;
            FHullFace& Outer = Faces[size_t(Edge.Outer)];
            for (int32 E = 0; E < 3; ++E)
            {
                // The survivor holds the shared edge reversed, so B to A marks the link to
                // redirect.
                if (Outer.V[E] == Edge.B && Outer.V[(E + 1) % 3] == Edge.A)
                {
                    Outer.Nbr[E] = Face;
                }
            }
        }
        // The face whose edge starts at this one's B is its neighbour. For edges 5-7, 7-9 and 9-5,
        // fan face 0 gets face 1 across edge 1, and face 1 gets face 0 across edge 2.
        for (size_t Index = 0; Index < Horizon.size(); ++Index)
        {
            const auto Found = StartOf.find(Horizon[Index].B);
            if (Found == StartOf.end())
            {
                // The boundary does not close: undo the fan and skip the point.
                for (const FHorizonEdge& Edge : Horizon)
                {
                    // Points the survivor back at the visible face it bordered. Those faces are
                    // still alive at this stage, so the hull is then as it was before the call.
                    FHullFace& Outer = Faces[size_t(Edge.Outer)];
                    for (int32 E = 0; E < 3; ++E)
                    {
                        if (Outer.V[E] == Edge.B && Outer.V[(E + 1) % 3] == Edge.A)
                            Outer.Nbr[E] = Edge.Inner;
                    }
                }
                Faces.resize(size_t(FirstNew));
                DropPoint(StartFace, Eye);
                return false;
            }
            const int32 Face = FirstNew + int32(Index);
            const int32 NextFace = FirstNew + Found->second;
            Faces[size_t(Face)].Nbr[1] = NextFace;
            Faces[size_t(NextFace)].Nbr[2] = Face;
        }
        // From here the step cannot fail, so the visible faces can be retired and their points
        // collected.
        Orphans.clear();
        for (const int32 F : Visible)
        {
            FHullFace& Face = Faces[size_t(F)];
            Face.bAlive = false;
            for (const int32 Point : Face.Outside)
            {
                if (Point != Eye)
                    Orphans.push_back(Point);
            }
            // Swapping with an empty vector releases the memory, which clear would keep for a face
            // that is never used again.
            std::vector<int32>().swap(Face.Outside);
        }
        // Only the fan faces are offered the points; the surviving faces keep the lists they
        // already have.
        AssignOutside(Orphans, FirstNew, int32(Faces.size()));
        return true;
    }

    // Takes a point that could not be added off its face and queues the next farthest one. Run has
    // already popped the old entry, and each drop shortens the list, so the face cannot offer the
    // same point for ever.
    void DropPoint(int32 FaceIndex, int32 Point)
    {
        FHullFace& Face = Faces[size_t(FaceIndex)];
        std::erase(Face.Outside, Point);
        Face.Farthest = -1;
        Face.FarthestDistance = 0.0;
        for (const int32 Other : Face.Outside)
        {
            const double D = Distance(Face, Other);
            if (D > Face.FarthestDistance)
            {
                Face.FarthestDistance = D;
                Face.Farthest = Other;
            }
        }
        if (Face.Farthest >= 0)
        {
            Queue.push({Face.FarthestDistance, FaceIndex, Face.Farthest});
        }
    }

    // A view without ownership, so the caller's points must stay in place until Run returns.
    std::span<const FVector3d> Points;
    int32 MaxVertices = 0;
    double Tolerance = 0.0;
    std::vector<FHullFace> Faces;
    std::priority_queue<FQueued> Queue;
    int32 Stamp = 0;
    // This and the containers below are scratch space for AddPoint, held as members so that their
    // storage can be reused from one point to the next.
    std::vector<int32> Visible;
    std::vector<FHorizonEdge> Horizon;
    std::unordered_map<int32, int32> StartOf;
    std::vector<int32> Orphans;
};
} // namespace

// On success, Triangles holds indices into the caller's points; on failure it is left empty, with
// no result of an earlier call in it.
bool FConvexHull3d::Solve(std::span<const FVector3d> Points)
{
    Triangles.clear();
    // A positive limit below 4 is raised to 4, the corners of the starting tetrahedron, so 3
    // becomes 4. Zero or a negative value means no limit.
    FQuickhull Hull(Points, MaxVertices > 0 ? std::max(MaxVertices, 4) : 0);
    if (!Hull.Run(Triangles))
    {
        Triangles.clear();
        return false;
    }
    return true;
}
} // namespace UE::Geometry
