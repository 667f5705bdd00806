/*
 * Computes normals per vertex, per triangle or per overlay element, and builds the overlay
 * topology that decides which corners share a normal. The Compute methods fill one Normals array
 * indexed by id, each replacing what the last one left, so a Copy method must follow the Compute
 * of the matching kind. The Quick helpers run such a pair in order. The Initialize methods clear
 * the overlay, append elements and then set the triangles; those working from an opening angle or
 * from groups finish by computing the element normals from the new topology.
 */
#include "DynamicMesh/MeshNormals.h"

#include "Math/VectorUtil.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <functional>
#include <numeric>

namespace UE::Geometry
{
namespace
{
// Calls Func once for each id from 0 to Count - 1, gaps included, so Func has to test whether the
// id is live. From 20000 ids up the calls run concurrently and in no fixed order: Func may write
// only to its own id's slot.
template <typename FuncType> void ParallelIDs(int32_t Count, FuncType&& Func)
{
    if (Count < 20000)
    {
        for (int32_t I = 0; I < Count; ++I) Func(I);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, Count, 2048), [&](const tbb::blocked_range<int32_t>& R) {
        for (int32_t I = R.begin(); I < R.end(); ++I) Func(I);
    });
}

// The weighted face normal contribution of a triangle at one of its corners.
FVector3d CornerContribution(const FDynamicMesh3& Mesh, int32_t TriangleID, int32_t VertexID, bool bWeightByArea, bool bWeightByAngle)
{
    const FIndex3i T = Mesh.GetTriangle(TriangleID);
    FVector3d A, B, C;
    Mesh.GetTriVertices(TriangleID, A, B, C);
    double Area;
    const FVector3d N = VectorUtil::NormalArea(A, B, C, Area);
    double Weight = bWeightByArea ? Area : 1.0;
    // The angle keeps the result independent of how a flat face is cut. At a unit square's corner
    // on the diagonal, two triangles give 0.5 * pi/4 each, pi/4 together; a corner off it gets 0.5
    // * pi/2, also pi/4. By area alone they would weigh 1 and 0.5.
    if (bWeightByAngle) Weight *= Mesh.GetTriInternalAngleR(TriangleID, T.IndexOf(VertexID));
    return N * Weight;
}
} // namespace

// Sums over all triangles around the vertex, ignoring overlay seams. VertexID is not checked here;
// ComputeVertexNormals tests it before calling.
FVector3d FMeshNormals::ComputeVertexNormal(const FDynamicMesh3& Mesh, int32_t VertexID, bool bWeightByArea, bool bWeightByAngle)
{
    FVector3d Sum = FVector3d::Zero();
    Mesh.EnumerateVertexTriangles(VertexID, [&](int32_t Tid) { Sum += CornerContribution(Mesh, Tid, VertexID, bWeightByArea, bWeightByAngle); });
    return Normalized(Sum);
}

// The one-element counterpart of ComputeOverlayNormals, with both weights always on. An element
// without a live parent vertex gives the zero vector.
FVector3d FMeshNormals::ComputeOverlayNormal(const FDynamicMesh3& Mesh, const FDynamicMeshNormalOverlay* NormalOverlay, int32_t ElementID)
{
    const int32_t Parent = NormalOverlay->GetParentVertex(ElementID);
    FVector3d Sum = FVector3d::Zero();
    if (Parent < 0 || !Mesh.IsVertex(Parent)) return Sum;
    Mesh.EnumerateVertexTriangles(Parent, [&](int32_t Tid) {
        // Triangles that use another element at this vertex lie across a seam and must not bend
        // this normal.
        if (NormalOverlay->GetElementIDAtVertex(Tid, Parent) == ElementID) Sum += CornerContribution(Mesh, Tid, Parent, true, true);
    });
    return Normalized(Sum);
}

void FMeshNormals::ComputeVertexNormals(bool bWeightByArea, bool bWeightByAngle)
{
    // Sized by the largest id rather than the number of vertices, so an id indexes it directly and
    // free ids stay zero. It is sized before the loop because the parallel calls write into it and
    // it must not move.
    Normals.assign(size_t(Mesh->MaxVertexID()), FVector3d::Zero());
    ParallelIDs(Mesh->MaxVertexID(), [&](int32_t Vid) {
        if (Mesh->IsVertex(Vid)) Normals[size_t(Vid)] = ComputeVertexNormal(*Mesh, Vid, bWeightByArea, bWeightByAngle);
    });
}

void FMeshNormals::ComputeTriangleNormals()
{
    Normals.assign(size_t(Mesh->MaxTriangleID()), FVector3d::Zero());
    ParallelIDs(Mesh->MaxTriangleID(), [&](int32_t Tid) {
        if (Mesh->IsTriangle(Tid)) Normals[size_t(Tid)] = Mesh->GetTriNormal(Tid);
    });
}

void FMeshNormals::ComputeOverlayNormals(const FDynamicMeshNormalOverlay* NormalOverlay, bool bWeightByArea, bool bWeightByAngle)
{
    Normals.assign(size_t(NormalOverlay->MaxElementID()), FVector3d::Zero());
    ParallelIDs(NormalOverlay->MaxElementID(), [&](int32_t ElementID) {
        if (!NormalOverlay->IsElement(ElementID)) return;
        const int32_t Parent = NormalOverlay->GetParentVertex(ElementID);
        // Such an element keeps its zero entry, which CopyToOverlay then writes to the overlay
        // like any other.
        if (Parent < 0 || !Mesh->IsVertex(Parent)) return;
        FVector3d Sum = FVector3d::Zero();
        Mesh->EnumerateVertexTriangles(Parent, [&](int32_t Tid) {
            if (NormalOverlay->GetElementIDAtVertex(Tid, Parent) == ElementID) Sum += CornerContribution(*Mesh, Tid, Parent, bWeightByArea, bWeightByAngle);
        });
        Normals[size_t(ElementID)] = Normalized(Sum);
    });
}

void FMeshNormals::CopyToVertexNormals(FDynamicMesh3* TargetMesh, bool bInvert) const
{
    TargetMesh->EnableVertexNormals(FVector3f(0, 0, 1));
    const double Sign = bInvert ? -1.0 : 1.0;
    for (int32_t Vid : TargetMesh->VertexIndicesItr())
    {
        // TargetMesh may have more vertex ids than the mesh the normals came from; the ids beyond
        // the array are passed over.
        if (size_t(Vid) < Normals.size()) TargetMesh->SetVertexNormal(Vid, FVector3f(Normals[size_t(Vid)] * Sign));
    }
}

void FMeshNormals::CopyToOverlay(FDynamicMeshNormalOverlay* NormalOverlay, bool bInvert) const
{
    const double Sign = bInvert ? -1.0 : 1.0;
    for (int32_t ElementID : NormalOverlay->ElementIndicesItr())
    {
        if (size_t(ElementID) < Normals.size()) NormalOverlay->SetElement(ElementID, FVector3f(Normals[size_t(ElementID)] * Sign));
    }
}

void FMeshNormals::QuickComputeVertexNormals(FDynamicMesh3& Mesh, bool bInvert)
{
    FMeshNormals Computer(&Mesh);
    Computer.ComputeVertexNormals();
    Computer.CopyToVertexNormals(&Mesh, bInvert);
}

// Changes element values only: the triangles keep their elements, so seams stay where they are.
// Returns false, with nothing changed, when the mesh has no primary normal layer to write to.
bool FMeshNormals::QuickRecomputeOverlayNormals(FDynamicMesh3& Mesh, bool bInvert, bool bWeightByArea, bool bWeightByAngle)
{
    if (!Mesh.HasAttributes() || !Mesh.Attributes()->PrimaryNormals()) return false;
    FDynamicMeshNormalOverlay* Overlay = Mesh.Attributes()->PrimaryNormals();
    FMeshNormals Computer(&Mesh);
    Computer.ComputeOverlayNormals(Overlay, bWeightByArea, bWeightByAngle);
    Computer.CopyToOverlay(Overlay, bInvert);
    return true;
}

void FMeshNormals::InitializeOverlayToPerVertexNormals(FDynamicMeshNormalOverlay* NormalOverlay, bool bUseMeshVertexNormalsIfAvailable)
{
    const FDynamicMesh3& Mesh = *NormalOverlay->GetParentMesh();
    std::vector<FVector3d> VertexNormals;
    const bool bFromMesh = bUseMeshVertexNormalsIfAvailable && Mesh.HasVertexNormals();
    if (!bFromMesh)
    {
        FMeshNormals Computer(&Mesh);
        Computer.ComputeVertexNormals();
        VertexNormals = std::move(Computer.Normals);
    }
    NormalOverlay->ClearElements();
    // Vertex ids can have gaps while elements are appended one after another, so the two ids need
    // not agree: with live vertices 0, 2 and 3, the last one gets the third element appended.
    std::vector<int32_t> VertexToElement(size_t(Mesh.MaxVertexID()), -1);
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        const FVector3f N = bFromMesh ? Mesh.GetVertexNormal(Vid) : FVector3f(VertexNormals[size_t(Vid)]);
        VertexToElement[size_t(Vid)] = NormalOverlay->AppendElement(N);
    }
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(Tid);
        NormalOverlay->SetTriangle(Tid, FIndex3i(VertexToElement[size_t(T.A)], VertexToElement[size_t(T.B)], VertexToElement[size_t(T.C)]));
    }
}

void FMeshNormals::InitializeOverlayToPerTriangleNormals(FDynamicMeshNormalOverlay* NormalOverlay)
{
    const FDynamicMesh3& Mesh = *NormalOverlay->GetParentMesh();
    NormalOverlay->ClearElements();
    for (int32_t Tid : Mesh.TriangleIndicesItr())
    {
        const FVector3f N(Mesh.GetTriNormal(Tid));
        // One element cannot serve all three corners, since an element belongs to a single parent
        // vertex; two triangles therefore make six elements. The order in which the arguments are
        // evaluated does not matter, as all three hold the same N.
        const FIndex3i Elements(NormalOverlay->AppendElement(N), NormalOverlay->AppendElement(N), NormalOverlay->AppendElement(N));
        NormalOverlay->SetTriangle(Tid, Elements);
    }
}

void FMeshNormals::InitializeMeshToPerTriangleNormals(FDynamicMesh3* Mesh)
{
    Mesh->EnableAttributes();
    // A layer is added only when there is none, so existing normal layers are kept and just the
    // primary one is rebuilt.
    if (Mesh->Attributes()->NumNormalLayers() == 0) Mesh->Attributes()->SetNumNormalLayers(1);
    InitializeOverlayToPerTriangleNormals(Mesh->Attributes()->PrimaryNormals());
}

namespace
{
// Gives each vertex one element per set of its triangles joined (around the vertex) by edges that
// CanShare accepts, then computes the element normals.
void InitializeOverlayTopology(const FDynamicMesh3& Mesh, FDynamicMeshNormalOverlay* Overlay, const std::function<bool(int32_t, int32_t)>& CanShare)
{
    Overlay->ClearElements();
    // The loop below finds corners vertex by vertex, but SetTriangle takes all three at once, so
    // they are gathered here until every vertex has been visited.
    std::vector<FIndex3i> Corners(size_t(Mesh.MaxTriangleID()), FIndex3i::Invalid());
    std::vector<int32_t> Fan, Parent;
    for (int32_t Vid : Mesh.VertexIndicesItr())
    {
        Mesh.GetVtxTriangles(Vid, Fan);
        Parent.resize(Fan.size());
        // A union-find over positions in Fan, not triangle ids. Each triangle starts as its own
        // set, and iota overwrites whatever the previous vertex left in the reused array.
        std::iota(Parent.begin(), Parent.end(), 0);
        const std::function<int32_t(int32_t)> Find = [&](int32_t I) { return Parent[size_t(I)] == I ? I : (Parent[size_t(I)] = Find(Parent[size_t(I)])); };
        Mesh.EnumerateVertexEdges(Vid, [&](int32_t Eid) {
            const FIndex2i Tris = Mesh.GetEdgeT(Eid);
            // A boundary edge has no second triangle to join. Triangles that touch only at the
            // vertex, with no chain of accepted edges between them, stay in separate sets. With
            // four triangles around a vertex and only edges 0-1 and 2-3 accepted, Parent goes from
            // {0,1,2,3} to {1,1,3,3}: two roots, two elements.
            if (Tris.B < 0 || !CanShare(Tris.A, Tris.B)) return;
            const auto IA = std::find(Fan.begin(), Fan.end(), Tris.A) - Fan.begin(), IB = std::find(Fan.begin(), Fan.end(), Tris.B) - Fan.begin();
            Parent[size_t(Find(int32_t(IA)))] = Find(int32_t(IB));
        });
        std::vector<int32_t> RootElement(Fan.size(), -1);
        for (size_t I = 0; I < Fan.size(); ++I)
        {
            const int32_t Root = Find(int32_t(I));
            // The first triangle to reach a root appends the element and the rest of its set reuse
            // it. The value is a placeholder until the normals are copied at the end.
            if (RootElement[size_t(Root)] < 0) RootElement[size_t(Root)] = Overlay->AppendElement(FVector3f(0, 0, 1));
            const int32_t Tid = Fan[I];
            Corners[size_t(Tid)][Mesh.GetTriangle(Tid).IndexOf(Vid)] = RootElement[size_t(Root)];
        }
    }
    for (int32_t Tid : Mesh.TriangleIndicesItr()) Overlay->SetTriangle(Tid, Corners[size_t(Tid)]);
    // Has to come after the triangles are set, as the sums read each element's parent vertex and
    // the elements at the corners.
    FMeshNormals Computer(&Mesh);
    Computer.ComputeOverlayNormals(Overlay);
    Computer.CopyToOverlay(Overlay);
}
} // namespace

void FMeshNormals::InitializeOverlayTopologyFromOpeningAngle(const FDynamicMesh3* Mesh, FDynamicMeshNormalOverlay* NormalOverlay, double AngleThresholdDeg)
{
    FMeshNormals TriangleNormals(Mesh);
    TriangleNormals.ComputeTriangleNormals();
    const double CosThreshold = std::cos(FMath::DegreesToRadians(AngleThresholdDeg));
    InitializeOverlayTopology(*Mesh, NormalOverlay, [&](int32_t A, int32_t B) {
        // The cosine falls as the angle grows, so >= means at most the threshold. At 30 degrees
        // CosThreshold is about 0.866: faces 20 degrees apart (0.94) share, faces 40 apart (0.77)
        // split. The test is per edge, so a run of 20 degree steps can still join faces whose own
        // normals differ by more than 30.
        return (TriangleNormals[A] | TriangleNormals[B]) >= CosThreshold;
    });
}

void FMeshNormals::InitializeMeshToAngleThresholdNormals(FDynamicMesh3* Mesh, double AngleThresholdDeg)
{
    Mesh->EnableAttributes();
    if (Mesh->Attributes()->NumNormalLayers() == 0) Mesh->Attributes()->SetNumNormalLayers(1);
    InitializeOverlayTopologyFromOpeningAngle(Mesh, Mesh->Attributes()->PrimaryNormals(), AngleThresholdDeg);
}

// Seams follow the borders between groups, whatever the angle there. A vertex gets at least one
// element per group around it, and more where one group's triangles meet there without a joining
// edge.
void FMeshNormals::InitializeOverlayTopologyFromFaceGroups(const FDynamicMesh3* Mesh, FDynamicMeshNormalOverlay* NormalOverlay)
{
    InitializeOverlayTopology(*Mesh, NormalOverlay, [Mesh](int32_t A, int32_t B) { return Mesh->GetTriangleGroup(A) == Mesh->GetTriangleGroup(B); });
}
} // namespace UE::Geometry
