/*
 * Turns a dynamic mesh into blob bytes in two stages. A compact mesh is first described as counts
 * and pointers in an FGeometryBuffers, and the packer then copies everything out in one pass.
 * Positions and triangles are pointed at where the mesh stores them, while groups, material ids
 * and overlay data are gathered into temporary arrays. The mesh and those arrays must therefore
 * stay alive and unresized until packing returns.
 */
#include "GeometryBuffersConversion.h"

#include "GeometryBuffers.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <cstring>

using namespace UE::Geometry;

namespace
{
// The arrays one section points at while the blob is packed.
struct FSectionArrays
{
    std::vector<float> Values;
    std::vector<int32> Ids;
};

// Every element id below the overlay's largest, in id order (freed ids keep whatever values they
// hold), and the three element ids of every triangle (-1 for unset triangles).
template <typename OverlayType, int K>
void BuildCornerSection(const FDynamicMesh3& Mesh, const OverlayType& Overlay, uint8 Kind, FSectionArrays& Arrays,
                        FGeometryBufferSection& OutSection)
{
    const int32 ElementCount = Overlay.MaxElementID();
    Arrays.Values.resize(size_t(ElementCount) * K);
    if (ElementCount > 0)
    {
        std::memcpy(Arrays.Values.data(), Overlay.GetElementData(0), Arrays.Values.size() * sizeof(float));
    }
    // Sized and walked by triangle count, not by largest id, so the mesh must be compact: with a
    // freed id in between, the last triangles would be missed.
    Arrays.Ids.resize(size_t(Mesh.TriangleCount()) * 3);
    for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
    {
        const FIndex3i Elements = Overlay.GetTriangle(TriangleID);
        std::memcpy(&Arrays.Ids[size_t(TriangleID) * 3], &Elements, sizeof(FIndex3i));
    }
    // For normals (kind 2, three components, mode 5) the upper 32 bits become 0x02000503 and the
    // lower 32 hold the element count.
    OutSection.Descriptor = FGeometryBufferSection::MakeDescriptor(Kind, K, EGeometryBufferIndexMode::CornerIds, uint32(ElementCount));
    OutSection.Values = Arrays.Values.data();
    OutSection.Ids = Arrays.Ids.data();
}

// Owns what the mesh cannot offer as one plain array; the FGeometryBuffers filled alongside only
// borrows from it.
struct FPackedMeshArrays
{
    std::vector<int32> Groups;
    std::vector<int32> MaterialIDs;
    FSectionArrays Colors;
    FSectionArrays Normals;
    FSectionArrays UVs[FGeometryBuffers::MaxUVSections];
};

void DescribeGeometry(const FDynamicMesh3& Mesh, FPackedMeshArrays& Arrays, FGeometryBuffers& Out)
{
    // The packer reads these buffers as bare f64 and i32 runs, so padding in either type would
    // shift every value after the first.
    static_assert(sizeof(FVector3d) == 3 * sizeof(double) && sizeof(FIndex3i) == 3 * sizeof(int32));
    Out.NumVertices = uint64(Mesh.VertexCount());
    Out.Positions = Mesh.GetVerticesBuffer().data();
    Out.NumTriangles = uint64(Mesh.TriangleCount());
    Out.Triangles = Mesh.GetTrianglesBuffer().data();
    if (Mesh.HasTriangleGroups())
    {
        Arrays.Groups.resize(size_t(Mesh.TriangleCount()));
        for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
        {
            Arrays.Groups[size_t(TriangleID)] = Mesh.GetTriangleGroup(TriangleID);
        }
        Out.NumLayers = 1;
        Out.Layers = Arrays.Groups.data();
    }
}

void DescribeAttributes(const FDynamicMesh3& Mesh, FPackedMeshArrays& Arrays, FGeometryBuffers& Out)
{
    const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    if (!Attributes)
    {
        return;
    }
    if (const FDynamicMeshMaterialAttribute* MaterialIDs = Attributes->GetMaterialID())
    {
        Arrays.MaterialIDs.resize(size_t(Mesh.TriangleCount()));
        for (int32 TriangleID = 0; TriangleID < Mesh.TriangleCount(); ++TriangleID)
        {
            Arrays.MaterialIDs[size_t(TriangleID)] = MaterialIDs->GetValue(TriangleID);
        }
        Out.MaterialIDs = Arrays.MaterialIDs.data();
    }
    if (const FDynamicMeshNormalOverlay* Normals = Attributes->PrimaryNormals())
    {
        BuildCornerSection<FDynamicMeshNormalOverlay, 3>(Mesh, *Normals, EGeometryBufferSectionKind::Normal, Arrays.Normals, Out.Normals[0]);
        // The section is filled in even for an empty overlay; leaving the count at 0 is what keeps
        // it out of the blob.
        Out.NumNormalSections = Out.Normals[0].GetElementCount() > 0 ? 1 : 0;
    }
    if (const FDynamicMeshColorOverlay* Colors = Attributes->PrimaryColors())
    {
        // Written only when it has elements: the colour flag follows the element count.
        BuildCornerSection<FDynamicMeshColorOverlay, 4>(Mesh, *Colors, EGeometryBufferSectionKind::Color, Arrays.Colors, Out.Colors);
    }
    // The cap counts source layers, empty ones included, so only layers 0 to 3 are looked at.
    const int32 UVLayers = std::min(Attributes->NumUVLayers(), FGeometryBuffers::MaxUVSections);
    for (int32 Layer = 0; Layer < UVLayers; ++Layer)
    {
        // An empty layer does not advance the slot, so the next layer reuses its arrays and
        // section. Filled, empty, filled takes slots 0, 1, 1 and ends with two sections.
        const uint64 Slot = Out.NumUVSections;
        BuildCornerSection<FDynamicMeshUVOverlay, 2>(Mesh, *Attributes->GetUVLayer(Layer), EGeometryBufferSectionKind::UV, Arrays.UVs[Slot],
                                                     Out.UVs[Slot]);
        if (Out.UVs[Slot].GetElementCount() > 0)
        {
            ++Out.NumUVSections;
        }
    }
}
}

bool MeshToGeometryBuffers(const FDynamicMesh3& InputMesh, std::vector<uint8>& OutBytes, bool& bOutCompacted)
{
    bOutCompacted = !InputMesh.IsCompact();
    FDynamicMesh3 Compacted;
    if (bOutCompacted)
    {
        Compacted.CompactCopy(InputMesh);
    }
    // Both operands are lvalues, so this binds to one of the two meshes without copying it.
    const FDynamicMesh3& Mesh = bOutCompacted ? Compacted : InputMesh;

    FPackedMeshArrays Arrays;
    FGeometryBuffers Buffers;
    DescribeGeometry(Mesh, Arrays, Buffers);
    DescribeAttributes(Mesh, Arrays, Buffers);
    return PackGeometryBuffersToArray(Buffers, OutBytes);
}
