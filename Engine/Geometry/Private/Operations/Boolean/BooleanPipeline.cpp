/*
 * Turns one or two meshes into a judged boolean result, with local containers carrying the data
 * from stage to stage: intersections feed the cut, the cut feeds the pieces, and the chosen pieces
 * feed a new mesh. Bad input and cancellation leave through early returns, all of them ahead of
 * the single write to the output. The assembly's per-vertex seam flags then steer the repairs and
 * the soundness checks. Those checks must follow the repairs, because they report on the mesh that
 * is handed over.
 */
#include "Operations/Boolean/BooleanPipeline.h"

#include "Operations/Boolean/BooleanSoundness.h"
#include "Operations/Boolean/MeshCutter.h"
#include "Operations/Boolean/MeshIntersections.h"
#include "Operations/Boolean/PieceClassifier.h"
#include "Operations/Boolean/SeamHoleFill.h"
#include "Operations/CollapseSeamVertices.h"
#include "Util/ToleranceScale.h"
#include "Util/ProgressCancel.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry
{
namespace
{
// Ids run up to MaxVertexID and may include unused slots, so a non-finite value left in a slot
// that is no vertex does not reject the mesh.
bool HasOnlyFiniteVertices(const FDynamicMesh3& Mesh)
{
    const std::vector<FVector3d>& Positions = Mesh.GetVerticesBuffer();
    for (int32_t V = 0; V < Mesh.MaxVertexID(); ++V)
    {
        const FVector3d& P = Positions[size_t(V)];
        if (Mesh.IsVertex(V) && !(std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z))) return false;
    }
    return true;
}

// The counts and edge lists keep their defaults here, so only Status and Message carry meaning
// after a failure.
FMeshBooleanResult Failure(EMeshBooleanStatus Status, const char* Message)
{
    FMeshBooleanResult Result;
    Result.Status = Status;
    Result.Message = Message;
    return Result;
}

// A null Progress means the run cannot be cancelled.
bool IsCancelled(FProgressCancel* Progress) { return Progress && Progress->Cancelled(); }

// The vertices the cut made on the seam are the candidates (the inputs' own vertices stay).
int32_t CollapseStraightSeam(FDynamicMesh3& Mesh, const FBooleanAssemblyStats& Stats)
{
    // The two flag arrays are indexed by vertex id and their sizes are not assumed equal: a vertex
    // beyond the end of bSeamVertex counts as off the seam and is no candidate.
    std::vector<uint8_t> bCandidate(Stats.bCutVertex.size(), 0);
    for (size_t V = 0; V < bCandidate.size(); ++V) bCandidate[V] = Stats.bCutVertex[V] && V < Stats.bSeamVertex.size() && Stats.bSeamVertex[V];
    return CollapseSeamVertices(Mesh, bCandidate);
}

// Closed inputs promise a closed manifold result: say what broke it, first problem first. Triangles
// refused for non-manifold edges matter through the openings they leave (a hole fill may close them).
void JudgeClosedResult(const FDynamicMesh3& Mesh, bool bSurfacesCross, FMeshBooleanResult& Result)
{
    // The tests form one else-if chain, so a single problem is reported even when several exist.
    // The empty-mesh test comes last and needs bSurfacesCross, since closed inputs that do not
    // cross may rightly leave nothing.
    std::string Problem;
    if (Result.NumFailedCuts > 0) Problem = std::to_string(Result.NumFailedCuts) + " cut triangles missed part of the curve";
    else if (!Result.SeamBoundaryEdges.empty()) Problem = std::to_string(Result.SeamBoundaryEdges.size()) + " open edges along the cut";
    else if (Result.NumBowtieVertices > 0) Problem = std::to_string(Result.NumBowtieVertices) + " vertices on the cut join separate fans";
    else if (Mesh.TriangleCount() == 0 && bSurfacesCross) Problem = "nothing is left although the surfaces cross";
    if (Problem.empty()) return;
    Result.Status = EMeshBooleanStatus::Broken;
    Result.Message = "Not a closed solid: " + Problem + ".";
}

// What the snap is measured against: the tolerance scale of both inputs together.
double InputSize(const FDynamicMesh3& First, const FDynamicMesh3* Second)
{
    // The box is the union of both inputs, so a small mesh cut by a large one is snapped at the
    // scale of the pair.
    FAxisAlignedBox3d Box = First.GetBounds(true);
    if (Second) Box.Contain(Second->GetBounds(true));
    return ToleranceScaleOf(Box);
}
} // namespace

FMeshBooleanResult RunBooleanPipeline(const FDynamicMesh3& First, const FDynamicMesh3* Second, const FBooleanPipelineSettings& Settings,
                                      FProgressCancel* Progress, FDynamicMesh3& Output)
{
    if (!HasOnlyFiniteVertices(First) || (Second && !HasOnlyFiniteVertices(*Second)))
        return Failure(EMeshBooleanStatus::InvalidInput, "An input mesh has a vertex with a non-finite coordinate.");
    // A simplex keeps its id in the low 30 bits, below its kind. Holding the summed triangle and
    // edge ids under 2^29 (536,870,912) stays clear of the kind bits, and adding in 64 bits keeps
    // the sum itself from overflowing.
    const int32_t Limit = 1 << 29;
    if (int64_t(First.MaxTriangleID()) + (Second ? Second->MaxTriangleID() : 0) >= Limit ||
        int64_t(First.MaxEdgeID()) + (Second ? Second->MaxEdgeID() : 0) >= Limit)
        return Failure(EMeshBooleanStatus::InvalidInput, "The input meshes are too large for a boolean.");

    // The soup stores pointers to the inputs and copies nothing, so both meshes must stay alive
    // and unchanged until assembly is done.
    const FBooleanSoup Soup(&First, Second);
    if (Progress) Progress->SetProgress(0.1f);
    if (IsCancelled(Progress)) return Failure(EMeshBooleanStatus::Cancelled, "Cancelled.");

    std::vector<FSoupIntersection> Intersections;
    if (!FindSoupIntersections(Soup, Intersections, Progress)) return Failure(EMeshBooleanStatus::Cancelled, "Cancelled.");
    // This has to be read before the intersections are cleared below; the answer is needed only at
    // the very end, by the judgement.
    const bool bSurfacesCross = SurfacesCross(Intersections);
    if (Progress) Progress->SetProgress(0.3f);

    FSoupCut Cut;
    // The setting is a fraction and Snap is a length: 1e-9 with an input scale of 100 gives 1e-7.
    const double Snap = Settings.RelativeSnapTolerance * InputSize(First, Second);
    if (!BuildSoupCut(Soup, Intersections, Snap, Cut, Progress)) return Failure(EMeshBooleanStatus::Cancelled, "Cancelled.");
    Intersections.clear();
    if (Progress) Progress->SetProgress(0.5f);

    FSoupPieces Pieces;
    BuildSoupPieces(Soup, Cut, Pieces);
    ClassifySoupPieces(Soup, Cut, Pieces);
    if (IsCancelled(Progress)) return Failure(EMeshBooleanStatus::Cancelled, "Cancelled.");
    // Duplicate pieces are dropped without consulting the rule, so coinciding pieces are not kept
    // twice. For the others PieceRule must be set, as calling an empty std::function throws.
    std::vector<EPieceUse> Use(size_t(Pieces.NumPieces));
    for (int32_t P = 0; P < Pieces.NumPieces; ++P)
        Use[size_t(P)] = Pieces.bDuplicate[size_t(P)]
                             ? EPieceUse::Drop
                             : Settings.PieceRule(Pieces.PieceSide[size_t(P)], Pieces.WindingFront[size_t(P)], Pieces.WindingBack[size_t(P)]);
    if (Progress) Progress->SetProgress(0.7f);

    FDynamicMesh3 Mesh;
    FBooleanAssemblyStats Stats;
    AssembleBooleanResult(Soup, Cut, Pieces, Use, Settings.Assembly, Mesh, Stats);
    if (IsCancelled(Progress)) return Failure(EMeshBooleanStatus::Cancelled, "Cancelled.");

    FMeshBooleanResult Result;
    Result.NumFailedCuts = Cut.NumFailedTriangles;
    Result.NumRefusedTriangles = Stats.NumRefusedTriangles;
    // Filling and collapsing both change the mesh, so the open edges and bowties are gathered only
    // afterwards. An opening that was filled is then no longer counted as a hole.
    if (Settings.bTryFixHoles) Result.NumFilledHoles = FillSeamHoles(Mesh, Stats.bSeamVertex);
    if (Settings.bCollapseSeamVertices) Result.NumCollapsedVertices = CollapseStraightSeam(Mesh, Stats);
    Result.SeamBoundaryEdges = FindSeamBoundaryEdges(Mesh, Stats.bSeamVertex);
    Result.NumBowtieVertices = CountSeamBowties(Mesh, Stats.bSeamVertex);
    Result.bInputsClosed = First.IsClosed() && (!Second || Second->IsClosed());
    // This first verdict looks at open seam edges alone. For closed inputs the judgement below may
    // replace both status and message: 3 open edges and no failed cuts first give
    // SucceededWithHoles, then Broken.
    Result.Status = Result.SeamBoundaryEdges.empty() ? EMeshBooleanStatus::Succeeded : EMeshBooleanStatus::SucceededWithHoles;
    if (Result.Status == EMeshBooleanStatus::SucceededWithHoles)
        Result.Message = std::to_string(Result.SeamBoundaryEdges.size()) + " edges along the cut are left open.";
    if (Result.bInputsClosed && Settings.bClosedInputsGiveASolid) JudgeClosedResult(Mesh, bSurfacesCross, Result);
    // A Broken result is still moved out, so the caller must look at Status before using the mesh.
    Output = std::move(Mesh);
    if (Progress) Progress->SetProgress(1.0f);
    return Result;
}
} // namespace UE::Geometry
