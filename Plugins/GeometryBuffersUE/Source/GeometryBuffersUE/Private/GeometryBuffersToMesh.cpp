#include "GeometryBuffersConversion.h"

#include "GeometryBuffers.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <cstring>

using namespace UE::Geometry;

namespace
{
constexpr uint64 MaxMeshElements = uint64(INT32_MAX);

template <typename T>
T ReadAt(const void* Base, uint64 Index)
{
    T Value;
    std::memcpy(&Value, static_cast<const uint8*>(Base) + Index * sizeof(T), sizeof(T));
    return Value;
}

bool IsApplied(const FGeometryBufferSection& Section)
{
    return Section.GetIndexMode() == EGeometryBufferIndexMode::CornerIds || Section.GetIndexMode() == EGeometryBufferIndexMode::PerVertex;
}

// A section whose values would be read must hold all its elements at its slot's size, and a per-vertex
// section one element for every vertex.
bool IsReadableSection(const FGeometryBufferSection& Section, uint32 Components, uint64 NumVertices)
{
    if (!IsApplied(Section) || Section.GetElementCount() == 0)
    {
        return true;
    }
    // An element count whose values wrapped past 2^32 in the layout holds fewer values than elements.
    if (Section.GetComponentCount() != Components || uint64(Section.GetElementCount()) * Components != Section.GetLayoutValueCount())
    {
        return false;
    }
    return Section.GetIndexMode() != EGeometryBufferIndexMode::PerVertex || Section.GetElementCount() >= NumVertices;
}

bool IsReadableForMesh(const FGeometryBuffers& Buffers)
{
    if (Buffers.NumVertices > MaxMeshElements || Buffers.NumTriangles > MaxMeshElements ||
        !IsReadableSection(Buffers.Colors, 4, Buffers.NumVertices))
    {
        return false;
    }
    for (uint64 Index = 0; Index < Buffers.NumNormalSections; ++Index)
    {
        if (!IsReadableSection(Buffers.Normals[Index], 3, Buffers.NumVertices))
        {
            return false;
        }
    }
    for (uint64 Index = 0; Index < Buffers.NumUVSections; ++Index)
    {
        if (!IsReadableSection(Buffers.UVs[Index], 2, Buffers.NumVertices))
        {
            return false;
        }
    }
    return true;
}

template <typename OverlayType, int K>
void ReadSectionIntoOverlay(const FGeometryBufferSection& Section, const FDynamicMesh3& Mesh, const std::vector<int32>& TriangleIDs,
                            OverlayType& Overlay)
{
    Overlay.ClearElements();
    const bool bPerVertex = Section.GetIndexMode() == EGeometryBufferIndexMode::PerVertex;
    if (!IsApplied(Section))
    {
        return;
    }
    const uint64 ElementCount = bPerVertex ? uint64(Mesh.MaxVertexID()) : Section.GetElementCount();
    Overlay.AppendElements(Section.Values, int32(ElementCount));
    std::vector<FIndex3i> Corners(TriangleIDs.size());
    if (bPerVertex)
    {
        for (size_t BlobTriangle = 0; BlobTriangle < TriangleIDs.size(); ++BlobTriangle)
        {
            Corners[BlobTriangle] = TriangleIDs[BlobTriangle] >= 0 ? Mesh.GetTriangle(TriangleIDs[BlobTriangle]) : FIndex3i::Invalid();
        }
    }
    else
    {
        static_assert(sizeof(FIndex3i) == 3 * sizeof(int32));
        std::memcpy(Corners.data(), Section.Ids, Corners.size() * sizeof(FIndex3i));
    }
    Overlay.SetTriangles(TriangleIDs, Corners);  // refused ids leave the triangle unset
}

// Mesh triangle id of each blob triangle, -1 where the mesh refused it.
std::vector<int32> AppendGeometry(const FGeometryBuffers& Buffers, FDynamicMesh3& Mesh)
{
    Mesh.ReserveVertices(int32(Buffers.NumVertices));
    for (uint64 Vertex = 0; Vertex < Buffers.NumVertices; ++Vertex)
    {
        Mesh.AppendVertex(FVector3d(ReadAt<double>(Buffers.Positions, Vertex * 3), ReadAt<double>(Buffers.Positions, Vertex * 3 + 1),
                                    ReadAt<double>(Buffers.Positions, Vertex * 3 + 2)));
    }
    // One bulk append: the same ids and refusals as appending one by one, built in parallel.
    std::vector<FIndex3i> Triangles(size_t(Buffers.NumTriangles));
    for (uint64 Triangle = 0; Triangle < Buffers.NumTriangles; ++Triangle)
    {
        Triangles[size_t(Triangle)] = FIndex3i(ReadAt<int32>(Buffers.Triangles, Triangle * 3),
                                               ReadAt<int32>(Buffers.Triangles, Triangle * 3 + 1),
                                               ReadAt<int32>(Buffers.Triangles, Triangle * 3 + 2));
    }
    std::vector<int32> TriangleIDs;
    Mesh.AppendTriangles(Triangles, {}, TriangleIDs);
    for (int32& TriangleID : TriangleIDs)
    {
        TriangleID = TriangleID >= 0 ? TriangleID : -1;
    }
    return TriangleIDs;
}

void ApplyTriangleValues(const FGeometryBuffers& Buffers, const std::vector<int32>& TriangleIDs, FDynamicMesh3& Mesh)
{
    if (Buffers.NumLayers >= 1)
    {
        Mesh.EnableTriangleGroups(0);
        for (size_t Triangle = 0; Triangle < TriangleIDs.size(); ++Triangle)
        {
            const int32 Group = ReadAt<int32>(Buffers.Layers, Triangle);
            if (TriangleIDs[Triangle] >= 0)
            {
                Mesh.SetTriangleGroup(TriangleIDs[Triangle], Group);
                Mesh.SetGroupIDCounterAtLeast(Group == INT32_MAX ? Group : Group + 1);
            }
        }
    }
    if (Buffers.MaterialIDs)
    {
        Mesh.EnableAttributes();
        Mesh.Attributes()->EnableMaterialID();
        FDynamicMeshMaterialAttribute* MaterialIDs = Mesh.Attributes()->GetMaterialID();
        for (size_t Triangle = 0; Triangle < TriangleIDs.size(); ++Triangle)
        {
            if (TriangleIDs[Triangle] >= 0)
            {
                MaterialIDs->SetValue(TriangleIDs[Triangle], ReadAt<int32>(Buffers.MaterialIDs, Triangle));
            }
        }
    }
}

void ApplySections(const FGeometryBuffers& Buffers, const std::vector<int32>& TriangleIDs, FDynamicMesh3& Mesh)
{
    if (Buffers.Colors.GetElementCount() != 0)
    {
        Mesh.EnableAttributes();
        Mesh.Attributes()->EnablePrimaryColors();
        ReadSectionIntoOverlay<FDynamicMeshColorOverlay, 4>(Buffers.Colors, Mesh, TriangleIDs, *Mesh.Attributes()->PrimaryColors());
    }
    if (Buffers.NumNormalSections > 0)
    {
        Mesh.EnableAttributes();
        Mesh.Attributes()->SetNumNormalLayers(int32(Buffers.NumNormalSections));
        for (uint64 Index = 0; Index < Buffers.NumNormalSections; ++Index)
        {
            ReadSectionIntoOverlay<FDynamicMeshNormalOverlay, 3>(Buffers.Normals[Index], Mesh, TriangleIDs,
                                                                 *Mesh.Attributes()->GetNormalLayer(int32(Index)));
        }
    }
    if (Buffers.NumUVSections > 0)
    {
        Mesh.EnableAttributes();
        Mesh.Attributes()->SetNumUVLayers(int32(Buffers.NumUVSections));
        for (uint64 Index = 0; Index < Buffers.NumUVSections; ++Index)
        {
            ReadSectionIntoOverlay<FDynamicMeshUVOverlay, 2>(Buffers.UVs[Index], Mesh, TriangleIDs, *Mesh.Attributes()->GetUVLayer(int32(Index)));
        }
    }
}
}

bool GeometryBuffersToMesh(const uint8* Data, int64 Size, FDynamicMesh3& Mesh)
{
    FGeometryBuffers Buffers;
    if (!UnpackGeometryBuffers(Data, Size, Buffers) || !IsReadableForMesh(Buffers))
    {
        return false;
    }
    Mesh.Clear();
    const std::vector<int32> TriangleIDs = AppendGeometry(Buffers, Mesh);
    ApplyTriangleValues(Buffers, TriangleIDs, Mesh);
    ApplySections(Buffers, TriangleIDs, Mesh);
    return Mesh.VertexCount() > 0;
}
