// FMeshConstraintsUtil: edges are classified in parallel; the vertex rules and the chain walk then run
// over the constrained edges only (sorted by vertex), so a small region costs little on a large mesh.
#include "Operations/Remesh/MeshConstraintsUtil.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Math/VectorUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace UE::Geometry
{
namespace
{
// Separate bits, since an interior edge can be of several kinds at once: group and sharp together
// make 10. ConstrainEdges compares the whole mask to decide whether a curve carries on through a
// vertex.
enum EConstraintKind : uint32_t
{
    KindBoundary = 1,
    KindGroup = 2,
    KindSeam = 4,
    KindSharp = 8,
};

// CurveID is -1 until the chain walk labels the edge, and stays -1 for edges that don't slide.
struct FConstrainedEdge
{
    int32_t EdgeID;
    uint32_t Kinds;
    EEdgeRefineFlags Flags;
    bool bSliding;
    int32_t CurveID;
};

// One end of a constrained edge, for grouping the edges around each vertex.
struct FVertexEnd
{
    int32_t VertexID;
    int32_t EdgeIndex; // into the constrained edge list
};

double CosDeg(double Degrees) { return std::cos(Degrees * std::numbers::pi / 180.0); }
} // namespace

// Called from several threads at once by ConstrainEdges, so it only reads. A kind whose option is
// NoConstraint gets no bit, hence a nonzero result yields real flags in FlagsForKinds.
uint32_t FMeshConstraintsUtil::ClassifyEdge(const FDynamicMesh3& Mesh, const FRemeshConstraintOptions& Options, int32_t EdgeID, double SharpDotThreshold)
{
    const FIndex2i Tris = Mesh.GetEdgeT(EdgeID);
    // A boundary edge has no second triangle, so it must leave before the tests that read both
    // sides.
    if (Tris.B < 0) return Options.MeshBoundary != EEdgeRefineFlags::NoConstraint ? KindBoundary : 0;
    uint32_t Kinds = 0;
    if (Options.GroupBoundary != EEdgeRefineFlags::NoConstraint && Mesh.HasTriangleGroups() &&
        Mesh.GetTriangleGroup(Tris.A) != Mesh.GetTriangleGroup(Tris.B))
    {
        Kinds |= KindGroup;
    }
    if (Options.Seams != EEdgeRefineFlags::NoConstraint && Mesh.HasAttributes() && Mesh.Attributes()->IsSeamEdge(EdgeID)) Kinds |= KindSeam;
    // A smaller dot product means a larger angle between the normals. With a 30 degree limit the
    // threshold is about 0.866, and faces whose normals are 45 degrees apart give about 0.707,
    // which counts as sharp.
    if (Options.bPreserveSharpEdges && Options.SharpEdges != EEdgeRefineFlags::NoConstraint &&
        (Mesh.GetTriNormal(Tris.A) | Mesh.GetTriNormal(Tris.B)) < SharpDotThreshold)
    {
        Kinds |= KindSharp;
    }
    return Kinds;
}

// Joins the flags of the edge's kinds, so the strictest wins: if one kind forbids collapse, the
// edge does not slide even where another would let it.
EEdgeRefineFlags FMeshConstraintsUtil::FlagsForKinds(const FRemeshConstraintOptions& Options, uint32_t Kinds)
{
    EEdgeRefineFlags Flags = EEdgeRefineFlags::NoConstraint;
    if (Kinds & KindBoundary) Flags = Flags | Options.MeshBoundary;
    if (Kinds & KindGroup) Flags = Flags | Options.GroupBoundary;
    if (Kinds & KindSeam) Flags = Flags | Options.Seams;
    if (Kinds & KindSharp) Flags = Flags | Options.SharpEdges;
    // Any constrained edge keeps its diagonal: flipping it would move the border it stands for.
    if (Flags != EEdgeRefineFlags::NoConstraint) Flags = Flags | EEdgeRefineFlags::NoFlip;
    return Flags;
}

void FMeshConstraintsUtil::ConstrainMesh(const FDynamicMesh3& Mesh, const FRemeshConstraintOptions& Options, FMeshConstraints& Constraints,
                                         FConstraintCurveSet& Curves)
{
    Constraints.Clear();
    Curves.Reset();
    std::vector<int32_t> EdgeIDs;
    EdgeIDs.reserve(size_t(Mesh.EdgeCount()));
    for (int32_t EdgeID : Mesh.EdgeIndicesItr()) EdgeIDs.push_back(EdgeID);
    ConstrainEdges(Mesh, Options, EdgeIDs, Constraints, Curves, 0);
    // Has to come last, because ConstrainEdges only adds segments and the curves can't be queried
    // before they are built.
    Curves.Build();
}

// Adds to what Constraints and Curves already hold and leaves Curves.Build to the caller. Only the
// listed edges are seen, so where a curve runs out of the list its last vertex has one sliding
// edge and is pinned. Returns the first unused curve id, which is FirstCurveID itself when nothing
// is constrained.
int32_t FMeshConstraintsUtil::ConstrainEdges(const FDynamicMesh3& Mesh, const FRemeshConstraintOptions& Options, const std::vector<int32_t>& EdgeIDs,
                                             FMeshConstraints& Constraints, FConstraintCurveSet& Curves, int32_t FirstCurveID)
{
    const double SharpDot = CosDeg(Options.SharpEdgeAngleDeg);
    std::vector<uint32_t> Kinds(EdgeIDs.size(), 0);
    // Each index writes its own presized slot, so no lock is needed, and the serial loop below
    // keeps the order of EdgeIDs.
    ParallelFor("ClassifyConstraintEdges", int32_t(EdgeIDs.size()), 4096,
                [&](int32_t I) { Kinds[size_t(I)] = ClassifyEdge(Mesh, Options, EdgeIDs[size_t(I)], SharpDot); });

    std::vector<FConstrainedEdge> Constrained;
    for (size_t I = 0; I < EdgeIDs.size(); ++I)
    {
        if (Kinds[I] == 0) continue;
        const EEdgeRefineFlags Flags = FlagsForKinds(Options, Kinds[I]);
        // An edge that may collapse can let its vertices move along it, so it becomes part of a
        // curve.
        const bool bSliding = !HasRefineFlag(Flags, EEdgeRefineFlags::NoCollapse);
        Constrained.push_back({EdgeIDs[I], Kinds[I], Flags, bSliding, -1});
    }
    if (Constrained.empty()) return FirstCurveID;

    std::vector<FVertexEnd> Ends;
    Ends.reserve(Constrained.size() * 2);
    for (int32_t I = 0; I < int32_t(Constrained.size()); ++I)
    {
        const FIndex2i V = Mesh.GetEdgeV(Constrained[size_t(I)].EdgeID);
        Ends.push_back({V.A, I});
        Ends.push_back({V.B, I});
    }
    // The tie-break on edge index fixes the order around a vertex, which std::sort alone would
    // leave open for equal vertex ids.
    std::sort(Ends.begin(), Ends.end(), [](const FVertexEnd& A, const FVertexEnd& B) {
        return A.VertexID != B.VertexID ? A.VertexID < B.VertexID : A.EdgeIndex < B.EdgeIndex;
    });

    // Per distinct vertex: pinned, or sliding between exactly two sliding edges of the same kinds.
    struct FVertexRun
    {
        int32_t VertexID;
        bool bPinned;
        int32_t SlideEdges[2];
    };
    std::vector<FVertexRun> Runs;
    const double CornerDot = CosDeg(Options.CornerAngleDeg);
    for (size_t Begin = 0; Begin < Ends.size();)
    {
        size_t End = Begin;
        while (End < Ends.size() && Ends[End].VertexID == Ends[Begin].VertexID) ++End;
        FVertexRun Run{Ends[Begin].VertexID, false, {-1, -1}};
        int32_t SlideCount = 0;
        for (size_t K = Begin; K < End; ++K)
        {
            const FConstrainedEdge& E = Constrained[size_t(Ends[K].EdgeIndex)];
            // Counts every sliding edge but stores just the first two, so a junction of three
            // reaches a count of 3 without writing past SlideEdges.
            if (!E.bSliding) Run.bPinned = true;
            else if (SlideCount++ < 2) Run.SlideEdges[SlideCount - 1] = Ends[K].EdgeIndex;
        }
        // Pins chain ends, junctions and changes of kind. The count is tested first because with
        // fewer than two sliding edges an entry is still -1 and can't be used as an index.
        if (SlideCount != 2 || Constrained[size_t(Run.SlideEdges[0])].Kinds != Constrained[size_t(Run.SlideEdges[1])].Kinds) Run.bPinned = true;
        if (!Run.bPinned)
        {
            const FVector3d P = Mesh.GetVertex(Run.VertexID);
            const auto Other = [&](int32_t EdgeIndex) {
                const FIndex2i V = Mesh.GetEdgeV(Constrained[size_t(EdgeIndex)].EdgeID);
                return Mesh.GetVertex(V.A == Run.VertexID ? V.B : V.A);
            };
            // Both directions follow the path through the vertex, so a straight run gives 1 and a
            // right-angle turn gives 0. With a corner angle of 45 degrees the limit is about
            // 0.707, and the right angle is pinned.
            const FVector3d In = Normalized(P - Other(Run.SlideEdges[0])), Out = Normalized(Other(Run.SlideEdges[1]) - P);
            if ((In | Out) < CornerDot) Run.bPinned = true;
        }
        Runs.push_back(Run);
        Begin = End;
    }
    // Valid only for end points of constrained edges, as the result is dereferenced unchecked.
    // Runs is in vertex order because it was built from the sorted Ends.
    const auto FindRun = [&](int32_t VertexID) -> const FVertexRun& {
        return *std::lower_bound(Runs.begin(), Runs.end(), VertexID, [](const FVertexRun& R, int32_t V) { return R.VertexID < V; });
    };

    // Label the chains of sliding edges: a chain continues through every vertex that is not pinned.
    int32_t NextCurve = FirstCurveID;
    std::vector<int32_t> Stack;
    for (int32_t Start = 0; Start < int32_t(Constrained.size()); ++Start)
    {
        if (!Constrained[size_t(Start)].bSliding || Constrained[size_t(Start)].CurveID >= 0) continue;
        const int32_t Curve = NextCurve++;
        // Labelled before being pushed, here and below, so an edge enters the stack once and a
        // closed loop comes to an end.
        Constrained[size_t(Start)].CurveID = Curve;
        Stack.assign(1, Start);
        while (!Stack.empty())
        {
            const int32_t EdgeIndex = Stack.back();
            Stack.pop_back();
            const FIndex2i V = Mesh.GetEdgeV(Constrained[size_t(EdgeIndex)].EdgeID);
            // Follows both ends, so the walk may start in the middle of a chain.
            for (int32_t VertexID : {V.A, V.B})
            {
                const FVertexRun& Run = FindRun(VertexID);
                if (Run.bPinned) continue;
                for (int32_t Next : Run.SlideEdges)
                {
                    // Also skips the edge just popped, which is one of the vertex's own two.
                    if (Constrained[size_t(Next)].CurveID >= 0) continue;
                    Constrained[size_t(Next)].CurveID = Curve;
                    Stack.push_back(Next);
                }
            }
        }
    }

    for (const FConstrainedEdge& E : Constrained)
    {
        Constraints.SetEdgeConstraint(E.EdgeID, FEdgeConstraint{E.Flags, E.CurveID});
        const FIndex2i V = Mesh.GetEdgeV(E.EdgeID);
        if (E.CurveID >= 0) Curves.AddSegment(E.CurveID, Mesh.GetVertex(V.A), Mesh.GetVertex(V.B));
    }
    for (const FVertexRun& Run : Runs)
    {
        // Starts from the stored constraint so that a vertex fixed by an earlier call stays fixed.
        FVertexConstraint VC = Constraints.GetVertexConstraint(Run.VertexID);
        // The walk passes through an unpinned vertex, so its two edges share one id and either
        // will do.
        const int32_t Curve = Run.bPinned ? -1 : Constrained[size_t(Run.SlideEdges[0])].CurveID;
        // A vertex can't slide along two curves: one already on curve 3 that now falls on curve 5
        // is fixed instead.
        if (Run.bPinned || (VC.CurveID >= 0 && VC.CurveID != Curve)) VC.bFixed = VC.bCannotDelete = true;
        else if (!VC.bFixed) VC.CurveID = Curve;
        Constraints.SetVertexConstraint(Run.VertexID, VC);
    }
    return NextCurve;
}
} // namespace UE::Geometry
