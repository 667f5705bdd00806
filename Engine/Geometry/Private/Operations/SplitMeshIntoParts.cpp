// Mesh splitting on the connected-components search and sub-mesh extraction.
#include "Operations/SplitMeshIntoParts.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicSubmesh3.h"
#include "Selections/MeshConnectedComponents.h"

#include <unordered_map>

namespace UE::Geometry
{
std::vector<std::vector<int32_t>> FindMeshParts(const FDynamicMesh3& Mesh, EMeshPartConnection Connection)
{
    FMeshConnectedComponents Components(&Mesh);
    // The predicate stops growth across a group border: two triangles sharing an edge but in
    // groups 1 and 2 end up in different parts.
    if (Connection == EMeshPartConnection::SharedEdgeAndGroup)
        Components.FindConnectedTriangles(
            [&Mesh](int32_t A, int32_t B) { return Mesh.GetTriangleGroup(A) == Mesh.GetTriangleGroup(B); });
    else
        Components.FindConnectedTriangles();
    std::vector<std::vector<int32_t>> Parts;
    Parts.reserve(Components.Components.size());
    // Moving the lists out is fine because Components is local and not read again.
    for (FMeshConnectedComponents::FComponent& Component : Components.Components)
        Parts.push_back(std::move(Component.Indices));
    return Parts;
}

std::vector<FDynamicMesh3> ExtractMeshParts(const FDynamicMesh3& Mesh, const std::vector<std::vector<int32_t>>& Parts)
{
    // Sized up front so each worker writes only its own slot; mesh i belongs to Parts[i].
    std::vector<FDynamicMesh3> Meshes(Parts.size());
    ParallelFor(int32_t(Parts.size()), [&](int32_t Index) { Meshes[size_t(Index)] = ExtractSubmesh(Mesh, Parts[size_t(Index)]); });
    return Meshes;
}

// Connectivity plays no role here. Parts are numbered by first appearance: IDs 7, 3, 7 on
// triangles 0, 1, 2 give {0, 2} and {1}.
std::vector<FDynamicMesh3> SplitMeshByTriangleID(const FDynamicMesh3& Mesh, const std::function<int32_t(int32_t)>& TriangleID)
{
    std::unordered_map<int32_t, size_t> PartOfID;
    std::vector<std::vector<int32_t>> Parts;
    for (int32_t Triangle : Mesh.TriangleIndicesItr())
    {
        // Parts.size() is the index a new ID would get; for a known ID emplace keeps the stored
        // one.
        const auto [Found, bNew] = PartOfID.emplace(TriangleID(Triangle), Parts.size());
        if (bNew)
            Parts.emplace_back();
        Parts[Found->second].push_back(Triangle);
    }
    return ExtractMeshParts(Mesh, Parts);
}
} // namespace UE::Geometry
