/*
 * Retriangulates the flat areas of a mesh with fewer constraints inside them while keeping chosen
 * borders. Coincident edges are welded first, then flat regions bounded by protected edges become
 * triangle groups. Materials and mean colours are saved by group ID before the remesh and written
 * back by the same ID after it; normals are rebuilt last.
 */
#include "ZVSimplifyPlanarRegions.h"

#include "ZVMeshBorderEdges.h"
#include "ZVPlanarRegions.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "Operations/MergeCoincidentMeshEdges.h"
#include "Operations/PolygroupRemesh.h"

using namespace UE::Geometry;

namespace
{
// Returns one flag per edge ID. The flags hold only while edge IDs do, so they must be built after
// the weld and used before the remesh.
std::vector<uint8_t> ProtectedEdgeFlags(const FDynamicMesh3& Mesh, bool bUVSeams, bool bColorBorders, bool bMaterialBorders)
{
    std::vector<int32_t> Edges;
    if (bUVSeams) CollectSeamEdges(Mesh, true, false, false, Edges);
    if (bColorBorders) CollectColorBorderEdges(Mesh, 1e-4f, Edges);
    if (bMaterialBorders) CollectMaterialBorderEdges(Mesh, Edges);
    std::vector<uint8_t> Flags(size_t(Mesh.MaxEdgeID()), 0);
    for (int32_t E : Edges) Flags[size_t(E)] = 1;
    return Flags;
}

// Mean corner colour of every group's triangles, alpha 1; (0, 0, 0, 0) for a group without triangles.
std::vector<FVector4f> AverageGroupColors(const FDynamicMesh3& Mesh, const FDynamicMeshColorOverlay& Colors)
{
    std::vector<FVector4d> Sums(size_t(Mesh.MaxGroupID()), FVector4d(0, 0, 0, 0));
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        if (!Colors.IsSetTriangle(T)) continue;
        FVector4f A, B, C;
        Colors.GetTriElements(T, A, B, C);
        FVector4d& Sum = Sums[size_t(Mesh.GetTriangleGroup(T))];
        Sum.X += (double(A.X) + B.X + C.X) / 3.0;
        Sum.Y += (double(A.Y) + B.Y + C.Y) / 3.0;
        Sum.Z += (double(A.Z) + B.Z + C.Z) / 3.0;
        Sum.W += 1.0;
    }
    std::vector<FVector4f> Averages(Sums.size());
    for (size_t G = 0; G < Sums.size(); ++G)
    {
        // W counts the coloured triangles, so dividing it by itself gives alpha 1, and each
        // triangle weighs the same whatever its area. Two triangles with mean reds 0.2 and 0.6
        // give 0.8 / 2 = 0.4; an empty group divides by 1 to avoid 0 / 0.
        const double Count = Sums[G].W > 0 ? Sums[G].W : 1.0;
        Averages[G] = FVector4f(float(Sums[G].X / Count), float(Sums[G].Y / Count), float(Sums[G].Z / Count), float(Sums[G].W / Count));
    }
    return Averages;
}

// GroupColors is indexed by group ID and must cover every group present in the mesh.
void SetGroupColors(FDynamicMesh3& Mesh, FDynamicMeshColorOverlay& Colors, const std::vector<FVector4f>& GroupColors)
{
    Colors.ClearElements();
    // One element per (group, vertex): corners of a group share it, neighbouring groups do not.
    std::vector<std::pair<int64_t, int32_t>> Keyed;
    Keyed.reserve(size_t(Mesh.TriangleCount()) * 3);
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        // The group fills the upper 32 bits and the vertex the lower, so sorting brings equal
        // pairs together. The second value names the corner: corner 1 of triangle 7 is 22.
        for (int32_t J = 0; J < 3; ++J) Keyed.emplace_back((int64_t(Mesh.GetTriangleGroup(T)) << 32) | uint32_t(Tri[J]), T * 3 + J);
    }
    std::sort(Keyed.begin(), Keyed.end());
    std::vector<int32_t> CornerElement(size_t(Mesh.MaxTriangleID()) * 3, -1);
    for (size_t I = 0; I < Keyed.size(); ++I)
    {
        const int32_t Group = int32_t(Keyed[I].first >> 32);
        const bool bNew = I == 0 || Keyed[I].first != Keyed[I - 1].first;
        // Equal keys are adjacent after the sort, so copying the previous corner's element is
        // enough to share it.
        CornerElement[size_t(Keyed[I].second)] = bNew ? Colors.AppendElement(GroupColors[size_t(Group)]) : CornerElement[size_t(Keyed[I - 1].second)];
    }
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        Colors.SetTriangle(T, FIndex3i(CornerElement[size_t(T) * 3], CornerElement[size_t(T) * 3 + 1], CornerElement[size_t(T) * 3 + 2]));
    }
}
} // namespace

void SimplifyPlanarRegions(FDynamicMesh3& Mesh, double Tolerance, bool bKeepUVSeams, bool bKeepColorBorders, bool bKeepMaterialBorders,
                           double NormalAngleDeg)
{
    FMergeCoincidentMeshEdges Merge(&Mesh);
    // Tolerance steers only this weld: a value of 1 merges at 0.001 and searches within 0.002.
    Merge.MergeVertexTolerance = Tolerance * 0.001;
    Merge.MergeSearchTolerance = 2.0 * Merge.MergeVertexTolerance;
    Merge.Apply();

    const std::vector<uint8_t> Protected = ProtectedEdgeFlags(Mesh, bKeepUVSeams, bKeepColorBorders, bKeepMaterialBorders);
    // Drops earlier groups, so the regions below depend on flatness and protected edges alone.
    Mesh.DiscardTriangleGroups();
    Mesh.EnableTriangleGroups(0);
    FindPlanarComponents(
        Mesh, 2.0, [&](int32_t, int32_t, int32_t EdgeID) { return !Protected[size_t(EdgeID)]; },
        [&](const std::vector<int32_t>& Triangles) {
            const int32_t Group = Mesh.AllocateTriangleGroup();
            for (int32_t T : Triangles) Mesh.SetTriangleGroup(T, Group);
        });

    FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    FDynamicMeshMaterialAttribute* Materials = Attributes ? Attributes->GetMaterialID() : nullptr;
    FDynamicMeshColorOverlay* Colors = Attributes ? Attributes->PrimaryColors() : nullptr;
    std::vector<int32_t> GroupMaterial(size_t(Mesh.MaxGroupID()), -1);
    if (Materials)
    {
        for (int32_t T : Mesh.TriangleIndicesItr())
        {
            int32_t& Material = GroupMaterial[size_t(Mesh.GetTriangleGroup(T))];
            // The first non-negative material in triangle order stands for the whole group, which
            // matters when material borders are not protected.
            if (Material < 0) Material = Materials->GetValue(T);
        }
    }
    std::vector<FVector4f> GroupColors;
    if (Colors) GroupColors = AverageGroupColors(Mesh, *Colors);

    // Replaces the triangles, so the restoring steps below rely on the new ones carrying their
    // region's group ID.
    FPolygroupRemesh(&Mesh, 2.0).Compute();

    if (Materials)
    {
        // A group with no recorded material gets 0 instead of -1.
        for (int32_t T : Mesh.TriangleIndicesItr()) Materials->SetValue(T, std::max(GroupMaterial[size_t(Mesh.GetTriangleGroup(T))], 0));
    }
    if (Colors) SetGroupColors(Mesh, *Colors, GroupColors);

    Mesh.CompactInPlace();
    if (Attributes && Attributes->PrimaryNormals())
    {
        // Decides where normals split, by the opening angle; the next call then fills in their
        // values, weighted by area and corner angle.
        FMeshNormals::InitializeOverlayTopologyFromOpeningAngle(&Mesh, Attributes->PrimaryNormals(), NormalAngleDeg);
        FMeshNormals::QuickRecomputeOverlayNormals(Mesh, false, true, true);
    }
}
