/*
 * Caps boundary loops that touch a flagged vertex, and finds the boundary edges that touch one.
 * Loops are gathered once, before any triangle is added; each is then closed and its attributes
 * are written last, when its triangles exist. The seam flags are shared state: a fan flags its new
 * centre, so a later edge search also sees gaps left around it.
 */
#include "Operations/Boolean/SeamHoleFill.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "MeshBoundaryLoops.h"

namespace UE::Geometry
{
namespace
{
// An id past the end of the flags counts as off the seam.
bool IsSeam(const std::vector<uint8_t>& bSeamVertex, int32_t V) { return size_t(V) < bSeamVertex.size() && bSeamVertex[size_t(V)]; }

void SetFillAttributes(FDynamicMesh3& Mesh, const std::vector<int32_t>& Fill, const FVector3f& Normal, int32_t Material)
{
    FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    if (!Attributes) return;
    for (int32_t Tid : Fill)
    {
        for (int32_t L = 0; L < Attributes->NumUVLayers(); ++L)
        {
            FDynamicMeshUVOverlay* UV = Attributes->GetUVLayer(L);
            // Each corner gets its own new element, so the fill shares none with the triangles
            // around it.
            UV->SetTriangle(Tid, FIndex3i(UV->AppendElement(FVector2f(0, 0)), UV->AppendElement(FVector2f(0, 0)), UV->AppendElement(FVector2f(0, 0))));
        }
        for (int32_t L = 0; L < Attributes->NumNormalLayers(); ++L)
        {
            FDynamicMeshNormalOverlay* N = Attributes->GetNormalLayer(L);
            const FVector3f Value = L == 0 ? Normal : FVector3f(0, 0, 0);
            N->SetTriangle(Tid, FIndex3i(N->AppendElement(Value), N->AppendElement(Value), N->AppendElement(Value)));
        }
        if (FDynamicMeshColorOverlay* Colors = Attributes->PrimaryColors())
        {
            const FVector4f White(1, 1, 1, 1);
            Colors->SetTriangle(Tid, FIndex3i(Colors->AppendElement(White), Colors->AppendElement(White), Colors->AppendElement(White)));
        }
        if (FDynamicMeshMaterialAttribute* Materials = Attributes->GetMaterialID()) Materials->SetValue(Tid, Material);
    }
}

bool FillLoop(FDynamicMesh3& Mesh, const std::vector<int32_t>& Loop, int32_t Group, std::vector<uint8_t>& bSeamVertex)
{
    const size_t N = Loop.size();
    // A boundary edge has its one triangle in slot A, which supplies the material; 0 is the
    // fallback.
    const int32_t Border = Mesh.FindEdge(Loop[0], Loop[1]);
    const int32_t Material = Border >= 0 && Mesh.HasAttributes() && Mesh.Attributes()->GetMaterialID()
                                 ? Mesh.Attributes()->GetMaterialID()->GetValue(Mesh.GetEdgeT(Border).A)
                                 : 0;
    std::vector<int32_t> Fill;
    auto Append = [&](int32_t A, int32_t B, int32_t C) {
        const int32_t Tid = Mesh.AppendTriangle(A, B, C, Group);
        if (Tid >= 0) Fill.push_back(Tid);
        return Tid >= 0;
    };
    bool bAll = true;
    // Loop edges are taken backwards, to oppose the direction in which the bordering triangle runs
    // them.
    if (N == 3) bAll = Append(Loop[1], Loop[0], Loop[2]);
    else
    {
        FVector3d Centre(0, 0, 0);
        for (int32_t V : Loop) Centre += Mesh.GetVertex(V);
        const int32_t C = Mesh.AppendVertex(Centre / double(N));
        if (bSeamVertex.size() <= size_t(C)) bSeamVertex.resize(size_t(C) + 1, 0);
        bSeamVertex[size_t(C)] = 1;
        // Append stands before bAll so that a refused triangle does not stop the rest. Four loop
        // vertices give four triangles, the last joining vertices 3 and 0.
        for (size_t I = 0; I < N; ++I) bAll = Append(Loop[(I + 1) % N], Loop[I], C) && bAll;
    }
    FVector3d Normal(0, 0, 0);
    // Weighting by area keeps sliver triangles from swaying the shared normal.
    for (int32_t Tid : Fill) Normal += Mesh.GetTriNormal(Tid) * Mesh.GetTriArea(Tid);
    SetFillAttributes(Mesh, Fill, FVector3f(Normal.GetSafeNormal()), Material);
    return bAll;
}
} // namespace

int32_t FillSeamHoles(FDynamicMesh3& Mesh, std::vector<uint8_t>& bSeamVertex)
{
    FMeshBoundaryLoops Loops(&Mesh, true);
    int32_t Filled = 0;
    // One group serves all loops of this call.
    const int32_t Group = Mesh.HasTriangleGroups() ? Mesh.AllocateTriangleGroup() : 0;
    for (const FEdgeLoop& Loop : Loops.Loops)
    {
        bool bOnSeam = false;
        for (int32_t V : Loop.Vertices) bOnSeam = bOnSeam || IsSeam(bSeamVertex, V);
        if (!bOnSeam || Loop.Vertices.size() < 3) continue;
        // A loop with a refused triangle adds 0, though its accepted triangles stay in the mesh.
        Filled += FillLoop(Mesh, Loop.Vertices, Group, bSeamVertex);
    }
    return Filled;
}

std::vector<int32_t> FindSeamBoundaryEdges(const FDynamicMesh3& Mesh, const std::vector<uint8_t>& bSeamVertex)
{
    std::vector<int32_t> Edges;
    for (int32_t E : Mesh.BoundaryEdgeIndicesItr())
    {
        const FIndex2i V = Mesh.GetEdgeV(E);
        // One flagged end is enough, matching the loop test in FillSeamHoles.
        if (IsSeam(bSeamVertex, V.A) || IsSeam(bSeamVertex, V.B)) Edges.push_back(E);
    }
    return Edges;
}
} // namespace UE::Geometry
