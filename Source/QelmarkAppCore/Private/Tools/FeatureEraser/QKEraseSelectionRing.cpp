// Growing and shrinking the erase list by one ring, with the border clean-up that keeps the hole it
// opens simple: a triangle held by one edge (a fin) or by none (a loner) leaves, and an unselected
// triangle whose three neighbours are selected (a one-triangle hole) joins. Each pass judges every
// triangle against the selection as it stood when the pass began.

#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"

#include "Selections/MeshFaceSelection.h"

#include <algorithm>

namespace QK::FeatureEraser
{
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

namespace
{
constexpr int32 MaxCleanupPasses = 26;

int32 SelectedNeighbours(const FDynamicMesh3& Mesh, const std::vector<uint8>& Flags, int32 Tid)
{
    const FIndex3i Nbrs = Mesh.GetTriNeighbourTris(Tid);
    int32 Count = 0;
    for (int32 Side = 0; Side < 3; ++Side)
        Count += Nbrs[Side] >= 0 && Flags[size_t(Nbrs[Side])] != 0;
    return Count;
}

/** One clean-up pass; true when it changed the flags. */
bool CleanupPass(const FDynamicMesh3& Mesh, std::vector<uint8>& Flags)
{
    std::vector<int32> Leave, Join;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        const int32 Count = SelectedNeighbours(Mesh, Flags, Tid);
        if (Flags[size_t(Tid)] && Count <= 1)
            Leave.push_back(Tid);
        else if (!Flags[size_t(Tid)] && Count == 3)
            Join.push_back(Tid);
    }
    for (int32 Tid : Leave)
        Flags[size_t(Tid)] = 0;
    for (int32 Tid : Join)
        Flags[size_t(Tid)] = 1;
    return !Leave.empty() || !Join.empty();
}
} // namespace

std::vector<int32> ChangeSelectionByOneRing(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles, bool bGrow)
{
    UE::Geometry::FMeshFaceSelection Selection(&Mesh);
    Selection.Select(Triangles);
    if (bGrow)
        Selection.ExpandToOneRing();
    else
        Selection.ContractBorderByOneRing();

    std::vector<uint8> Flags(size_t(Mesh.MaxTriangleID()), 0);
    for (int32 Tid : Selection.AsArray())
        Flags[size_t(Tid)] = 1;
    for (int32 Pass = 0; Pass < MaxCleanupPasses && CleanupPass(Mesh, Flags); ++Pass)
    {
    }
    std::vector<int32> Out;
    for (int32 Tid : Mesh.TriangleIndicesItr())
        if (Flags[size_t(Tid)])
            Out.push_back(Tid);
    return Out;
}
} // namespace QK::FeatureEraser
