// Orientation: within a triangle (v0, v1, v2) the segment runs from its entry edge, where the
// corners pass from the front to the back in winding order, to its exit edge, where they pass back.
// The neighbour across an exit edge sees that edge reversed, so it enters there: following exit
// edges walks a curve, and a walk that reaches a border edge has found an end of an open curve.

#include "Operations/Measure/MeshPlaneSection.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace UE::Geometry
{
namespace
{
constexpr int32_t BlockSize = 1 << 14;

struct FCrossing
{
    int32_t TriangleID;
    int32_t EntryEdge;
    int32_t ExitEdge;
};

struct FSectionContext
{
    const FDynamicMesh3& Mesh;
    const FFrame3d& Plane;
    std::vector<double> Distances;
    std::vector<FCrossing> Crossings;
    std::unordered_map<int32_t, int32_t> CrossingByEntryEdge; // edge -> index into Crossings
    std::vector<uint8_t> Used;
};

bool InFront(double Distance)
{
    return Distance > 0.0;
}

void ComputeDistances(FSectionContext& Context)
{
    const FDynamicMesh3& Mesh = Context.Mesh;
    const FVector3d Normal = Context.Plane.Z();
    const FVector3d Origin = Context.Plane.Origin;
    Context.Distances.resize(size_t(Mesh.MaxVertexID()));
    ParallelFor((Mesh.MaxVertexID() + BlockSize - 1) / BlockSize, [&](int32_t Block) {
        const int32_t End = std::min(Mesh.MaxVertexID(), (Block + 1) * BlockSize);
        for (int32_t VertexID = Block * BlockSize; VertexID < End; ++VertexID)
            Context.Distances[size_t(VertexID)] = Mesh.IsVertex(VertexID) ? (Mesh.GetVertex(VertexID) - Origin) | Normal : 0.0;
    });
}

void CollectCrossings(FSectionContext& Context)
{
    const FDynamicMesh3& Mesh = Context.Mesh;
    const int32_t NumBlocks = (Mesh.MaxTriangleID() + BlockSize - 1) / BlockSize;
    std::vector<std::vector<FCrossing>> PerBlock(static_cast<size_t>(NumBlocks));
    ParallelFor(NumBlocks, [&](int32_t Block) {
        const int32_t End = std::min(Mesh.MaxTriangleID(), (Block + 1) * BlockSize);
        for (int32_t TriangleID = Block * BlockSize; TriangleID < End; ++TriangleID)
        {
            if (!Mesh.IsTriangle(TriangleID))
                continue;
            const FIndex3i Triangle = Mesh.GetTriangle(TriangleID);
            bool Front[3];
            for (int32_t J = 0; J < 3; ++J)
                Front[J] = InFront(Context.Distances[size_t(Triangle[J])]);
            if (Front[0] == Front[1] && Front[1] == Front[2])
                continue;
            const FIndex3i Edges = Mesh.GetTriEdges(TriangleID);
            FCrossing Crossing{TriangleID, -1, -1};
            for (int32_t J = 0; J < 3; ++J)
            {
                if (Front[J] && !Front[(J + 1) % 3])
                    Crossing.EntryEdge = Edges[J];
                else if (!Front[J] && Front[(J + 1) % 3])
                    Crossing.ExitEdge = Edges[J];
            }
            PerBlock[size_t(Block)].push_back(Crossing);
        }
    });
    for (const std::vector<FCrossing>& Block : PerBlock)
        Context.Crossings.insert(Context.Crossings.end(), Block.begin(), Block.end());
    Context.CrossingByEntryEdge.reserve(Context.Crossings.size() * 2);
    for (int32_t Index = 0; Index < int32_t(Context.Crossings.size()); ++Index)
        Context.CrossingByEntryEdge.emplace(Context.Crossings[size_t(Index)].EntryEdge, Index);
    Context.Used.assign(Context.Crossings.size(), 0);
}

FVector3d CrossingPoint(const FSectionContext& Context, int32_t EdgeID)
{
    const FIndex2i Ends = Context.Mesh.GetEdgeV(EdgeID);
    const double DA = Context.Distances[size_t(Ends.A)];
    const double DB = Context.Distances[size_t(Ends.B)];
    const double Denominator = DA - DB;
    // The ends lie on different sides, so the denominator is non-zero unless both are at zero, which
    // InFront puts on the same side; the guard only protects against that reading changing.
    const double T = Denominator != 0.0 ? DA / Denominator : 0.0;
    return Context.Mesh.GetVertex(Ends.A) * (1.0 - T) + Context.Mesh.GetVertex(Ends.B) * T;
}

/** The crossing entered through the exit edge of Crossing, or -1 at a border. */
int32_t NextCrossing(const FSectionContext& Context, const FCrossing& Crossing)
{
    const auto Found = Context.CrossingByEntryEdge.find(Crossing.ExitEdge);
    return Found == Context.CrossingByEntryEdge.end() ? -1 : Found->second;
}

/** The crossing whose exit edge is Crossing's entry edge, or -1 at a border. */
int32_t PreviousCrossing(const FSectionContext& Context, const FCrossing& Crossing)
{
    const FIndex2i Triangles = Context.Mesh.GetEdgeT(Crossing.EntryEdge);
    const int32_t Other = Triangles.A == Crossing.TriangleID ? Triangles.B : Triangles.A;
    if (Other < 0)
        return -1;
    // The neighbour's exit edge is the shared edge; it is found through its own entry edge.
    for (int32_t J = 0; J < 3; ++J)
    {
        const auto Found = Context.CrossingByEntryEdge.find(Context.Mesh.GetTriEdges(Other)[J]);
        if (Found != Context.CrossingByEntryEdge.end() && Context.Crossings[size_t(Found->second)].TriangleID == Other)
            return Found->second;
    }
    return -1;
}

FMeshPlaneSectionCurve WalkCurve(FSectionContext& Context, int32_t Start)
{
    FMeshPlaneSectionCurve Curve;
    int32_t Current = Start;
    while (Current >= 0 && !Context.Used[size_t(Current)])
    {
        Context.Used[size_t(Current)] = 1;
        const FCrossing& Crossing = Context.Crossings[size_t(Current)];
        Curve.Points.push_back(CrossingPoint(Context, Crossing.EntryEdge));
        Curve.EdgeIDs.push_back(Crossing.EntryEdge);
        const int32_t Next = NextCrossing(Context, Crossing);
        if (Next < 0)
        {
            Curve.Points.push_back(CrossingPoint(Context, Crossing.ExitEdge));
            Curve.EdgeIDs.push_back(Crossing.ExitEdge);
        }
        Current = Next;
    }
    Curve.bClosed = Current == Start;
    return Curve;
}

void MeasureCurve(const FFrame3d& Plane, FMeshPlaneSectionCurve& Curve)
{
    const size_t Count = Curve.Points.size();
    const size_t NumSegments = Curve.bClosed ? Count : (Count > 0 ? Count - 1 : 0);
    double DoubleArea = 0.0;
    for (size_t Index = 0; Index < NumSegments; ++Index)
    {
        const FVector3d& A = Curve.Points[Index];
        const FVector3d& B = Curve.Points[(Index + 1) % Count];
        Curve.Length += (B - A).Length();
        const FVector2d UA = Plane.ToPlaneUV(A);
        const FVector2d UB = Plane.ToPlaneUV(B);
        DoubleArea += UA.X * UB.Y - UB.X * UA.Y;
    }
    Curve.SignedArea = Curve.bClosed ? 0.5 * DoubleArea : 0.0;
}
} // namespace

FMeshPlaneSection ComputeMeshPlaneSection(const FDynamicMesh3& Mesh, const FFrame3d& Plane)
{
    FSectionContext Context{Mesh, Plane, {}, {}, {}, {}};
    ComputeDistances(Context);
    CollectCrossings(Context);

    FMeshPlaneSection Section;
    // Open curves first, each from the crossing with nothing before it, so a walk covers it whole.
    for (int32_t Index = 0; Index < int32_t(Context.Crossings.size()); ++Index)
        if (!Context.Used[size_t(Index)] && PreviousCrossing(Context, Context.Crossings[size_t(Index)]) < 0)
            Section.Curves.push_back(WalkCurve(Context, Index));
    for (int32_t Index = 0; Index < int32_t(Context.Crossings.size()); ++Index)
        if (!Context.Used[size_t(Index)])
            Section.Curves.push_back(WalkCurve(Context, Index));

    double SignedTotal = 0.0;
    for (FMeshPlaneSectionCurve& Curve : Section.Curves)
    {
        MeasureCurve(Plane, Curve);
        Section.TotalLength += Curve.Length;
        SignedTotal += Curve.SignedArea;
    }
    Section.EnclosedArea = std::abs(SignedTotal);
    return Section;
}

} // namespace UE::Geometry
