/*
 * Finds mesh edges across which colour, material id or overlay elements change. Each collector
 * hands its own test to CollectEdges, which runs it in parallel over the edge ids and then appends
 * the hits in ascending order. EdgesOut is not cleared first, so calls accumulate and may repeat
 * an edge. A mesh without the needed attributes adds nothing.
 */
#include "ZVMeshBorderEdges.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <cmath>

using namespace UE::Geometry;

namespace
{
template <typename PredicateType> void CollectEdges(const FDynamicMesh3& Mesh, PredicateType&& IsChosen, std::vector<int32_t>& EdgesOut)
{
    // One byte per edge id: std::vector<bool> packs neighbouring flags together, and parallel
    // writes to them would race.
    std::vector<uint8_t> Chosen(size_t(Mesh.MaxEdgeID()), 0);
    ParallelFor("CollectBorderEdges", Mesh.MaxEdgeID(), 1024, [&](int32_t E) {
        if (Mesh.IsEdge(E) && IsChosen(E)) Chosen[size_t(E)] = 1;
    });
    for (size_t E = 0; E < Chosen.size(); ++E)
    {
        if (Chosen[E]) EdgesOut.push_back(int32_t(E));
    }
}

bool ColorsDiffer(const FVector4f& A, const FVector4f& B, float Tolerance)
{
    // One channel beyond the tolerance is enough: with 0.1, a red change of 0.25 counts and 0.05
    // does not. Alpha is ignored.
    return std::abs(A.X - B.X) > Tolerance || std::abs(A.Y - B.Y) > Tolerance || std::abs(A.Z - B.Z) > Tolerance;
}
} // namespace

void CollectColorBorderEdges(const FDynamicMesh3& Mesh, float Tolerance, std::vector<int32_t>& EdgesOut)
{
    const FDynamicMeshColorOverlay* Colors = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryColors() : nullptr;
    if (!Colors) return;
    CollectEdges(
        Mesh,
        [&](int32_t E) {
            const FIndex2i T = Mesh.GetEdgeT(E);
            // An open edge has a negative T.B and so no second side to compare.
            if (T.B < 0 || !Colors->IsSetTriangle(T.A) || !Colors->IsSetTriangle(T.B)) return false;
            const FIndex2i V = Mesh.GetEdgeV(E);
            for (int32_t Vertex : {V.A, V.B})
            {
                // Looked up by vertex, since the two triangles may hold the shared vertex at
                // different corners.
                if (ColorsDiffer(Colors->GetElementAtVertex(T.A, Vertex), Colors->GetElementAtVertex(T.B, Vertex), Tolerance)) return true;
            }
            return false;
        },
        EdgesOut);
}

void CollectMaterialBorderEdges(const FDynamicMesh3& Mesh, std::vector<int32_t>& EdgesOut)
{
    const FDynamicMeshMaterialAttribute* Materials = Mesh.HasAttributes() ? Mesh.Attributes()->GetMaterialID() : nullptr;
    if (!Materials) return;
    CollectEdges(
        Mesh,
        [&](int32_t E) {
            const FIndex2i T = Mesh.GetEdgeT(E);
            return T.B >= 0 && Materials->GetValue(T.A) != Materials->GetValue(T.B);
        },
        EdgesOut);
}

void CollectSeamEdges(const FDynamicMesh3& Mesh, bool bUVSeams, bool bNormalSeams, bool bColorSeams, std::vector<int32_t>& EdgesOut)
{
    const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    if (!Attributes) return;
    CollectEdges(
        Mesh,
        [&](int32_t E) {
            // IsSeamEdge compares element ids, not values, so equal values in separate elements
            // still make a seam.
            if (bUVSeams)
            {
                for (int32_t L = 0; L < Attributes->NumUVLayers(); ++L)
                {
                    if (Attributes->GetUVLayer(L)->IsSeamEdge(E)) return true;
                }
            }
            if (bNormalSeams && Attributes->PrimaryNormals() && Attributes->PrimaryNormals()->IsSeamEdge(E)) return true;
            return bColorSeams && Attributes->PrimaryColors() && Attributes->PrimaryColors()->IsSeamEdge(E);
        },
        EdgesOut);
}
