/*
 * Copies a dynamic mesh triangle by triangle into a poly mesh, with its primary normals, UVs and
 * colors as one channel each. Compaction comes first, so that vertex ids can serve unchanged as
 * output vertex indices. AddUsedElementsChannel then builds each channel and returns a map from
 * element id to channel index, which the final loop reads through LocalEntry. Vertices and
 * channels are thus in place before the first triangle refers to them.
 */
#include "ZVDynamicMeshToPolyMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

using namespace UE::Geometry;

namespace
{
// Copies the elements that some triangle uses, in element-id order, into a new channel; returns the
// map from element id to channel-local index (-1 for unused ids).
template <typename OverlayType, typename AddChannelFn, typename StoreFn>
std::vector<int32_t> AddUsedElementsChannel(const FDynamicMesh3& Mesh, const OverlayType& Overlay, AddChannelFn&& AddChannel,
                                            StoreFn&& Store)
{
    // Serves twice: first a 0 marks an element as used, then the same slot takes its final index.
    // It is sized by MaxElementID, so that ids index it directly even when the overlay has gaps.
    std::vector<int32_t> ElementToLocal(size_t(Overlay.MaxElementID()), -1);
    for (int32_t TriangleID : Mesh.TriangleIndicesItr())
    {
        if (Overlay.IsSetTriangle(TriangleID))
        {
            const FIndex3i Elements = Overlay.GetTriangle(TriangleID);
            for (int32_t Corner = 0; Corner < 3; ++Corner)
            {
                ElementToLocal[size_t(Elements[Corner])] = 0;
            }
        }
    }
    int32_t UsedCount = 0;
    for (int32_t& Local : ElementToLocal)
    {
        // Marks of 0, -1, 0, 0 become 0, -1, 1, 2 with a UsedCount of 3. Each slot is read once
        // before it is overwritten, so the mark 0 and the index 0 cannot be confused.
        Local = Local == 0 ? UsedCount++ : -1;
    }
    // The channel needs its size up front, which is why the elements are counted before any value
    // is stored.
    const int Channel = AddChannel(UsedCount);
    for (int32_t ElementID = 0; ElementID < int32_t(ElementToLocal.size()); ++ElementID)
    {
        if (ElementToLocal[size_t(ElementID)] >= 0)
        {
            Store(Channel, ElementToLocal[size_t(ElementID)], Overlay.GetElement(ElementID));
        }
    }
    return ElementToLocal;
}

// The channel entry of a triangle, or false when the overlay leaves the triangle unset.
template <typename OverlayType>
bool LocalEntry(const OverlayType* Overlay, const std::vector<int32_t>& ElementToLocal, int32_t TriangleID, ZV::Index3i& Out)
{
    // Out is left unset on false, so the result must be checked before using it. A null overlay
    // returns before its map, which is then empty, is indexed.
    if (!Overlay || !Overlay->IsSetTriangle(TriangleID))
    {
        return false;
    }
    const FIndex3i Elements = Overlay->GetTriangle(TriangleID);
    // Every element of a set triangle was marked while the map was built, so no -1 comes out as
    // long as map and overlay belong together.
    Out = ZV::Index3i(ElementToLocal[size_t(Elements.A)], ElementToLocal[size_t(Elements.B)], ElementToLocal[size_t(Elements.C)]);
    return true;
}
}

void ConvertDynamicMeshToZVMesh(const FDynamicMesh3& InputMesh, ZV::PolyMesh& OutMesh)
{
    FDynamicMesh3 Compacted;
    // Triangle ids must be dense as well: the last loop reads every id below MaxTriangleID without
    // asking whether it exists.
    const bool bNeedsCompaction = !InputMesh.IsCompactV() || !InputMesh.IsCompactT();
    if (bNeedsCompaction)
    {
        Compacted.CompactCopy(InputMesh);
    }
    const FDynamicMesh3& Mesh = bNeedsCompaction ? Compacted : InputMesh;

    OutMesh.Reset();
    if (Mesh.HasTriangleGroups())
    {
        OutMesh.SetFaceOption(1);
    }
    OutMesh.ReserveAdditionalVertices(size_t(Mesh.VertexCount()));
    // With dense ids, each step appends exactly one vertex, so output index and vertex id agree
    // and the triangle corners can be copied as they are.
    for (int32_t VertexID = 0; VertexID < Mesh.MaxVertexID(); ++VertexID)
    {
        const FVector3d P = Mesh.GetVertex(VertexID);
        OutMesh.AppendVertex(ZV::Vector3d(P.X, P.Y, P.Z));
    }

    const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    const FDynamicMeshNormalOverlay* Normals = Attributes ? Attributes->PrimaryNormals() : nullptr;
    const FDynamicMeshUVOverlay* UVs = Attributes ? Attributes->PrimaryUV() : nullptr;
    const FDynamicMeshColorOverlay* Colors = Attributes ? Attributes->PrimaryColors() : nullptr;
    std::vector<int32_t> NormalToLocal, UVToLocal, ColorToLocal;
    // Without the overlay no channel is added at all; an overlay in which no triangle is set still
    // adds one, with zero elements.
    if (Normals)
    {
        NormalToLocal = AddUsedElementsChannel(
            Mesh, *Normals, [&](int32_t Count) { return OutMesh.AddNormalChannel(Count); },
            [&](int Channel, int32_t Local, const FVector3f& N) {
                OutMesh.Normals.Elements[size_t(OutMesh.Normals.ElementIndex(Channel, Local))] = ZV::Vector3f(N.X, N.Y, N.Z);
            });
    }
    if (UVs)
    {
        UVToLocal = AddUsedElementsChannel(
            Mesh, *UVs, [&](int32_t Count) { return OutMesh.AddUVChannel(Count); },
            [&](int Channel, int32_t Local, const FVector2f& UV) {
                OutMesh.UVs.Elements[size_t(OutMesh.UVs.ElementIndex(Channel, Local))] = ZV::Vector2d(UV.X, UV.Y);
            });
    }

    if (Colors)
    {
        ColorToLocal = AddUsedElementsChannel(
            Mesh, *Colors, [&](int32_t Count) { return OutMesh.AddColorChannel(Count); },
            [&](int Channel, int32_t Local, const FVector4f& Color) {
                OutMesh.Colors.Elements[size_t(OutMesh.Colors.ElementIndex(Channel, Local))] =
                    ZV::Vector4f(Color.X, Color.Y, Color.Z, Color.W);
            });
    }

    OutMesh.ReserveAdditionalTriangles(size_t(Mesh.TriangleCount()));
    OutMesh.ReserveAdditionalFaces(size_t(Mesh.TriangleCount()));
    for (int32_t TriangleID = 0; TriangleID < Mesh.MaxTriangleID(); ++TriangleID)
    {
        const FIndex3i T = Mesh.GetTriangle(TriangleID);
        ZV::Index3i NormalEntry, UVEntry;
        // A triangle that the overlay leaves unset hands a null pointer to AppendTriangle, so the
        // uninitialised-looking entry is never passed on.
        const bool bHasNormal = LocalEntry(Normals, NormalToLocal, TriangleID, NormalEntry);
        const bool bHasUV = LocalEntry(UVs, UVToLocal, TriangleID, UVEntry);
        const ZV::PolyMesh::AppendedFace Appended = OutMesh.AppendTriangle(
            ZV::Index3i(T.A, T.B, T.C), Mesh.GetTriangleGroup(TriangleID), bHasNormal ? &NormalEntry : nullptr,
            bHasUV ? &UVEntry : nullptr);
        ZV::Index3i ColorEntry;
        // Colors are set by face position after the append. The position is tested first, so a
        // negative one skips the color lookup altogether.
        if (Appended.Position >= 0 && LocalEntry(Colors, ColorToLocal, TriangleID, ColorEntry))
        {
            const int32_t Elements[3] = {ColorEntry.a, ColorEntry.b, ColorEntry.c};
            OutMesh.SetFaceAttributeElements(Appended.Position, ZV::PolyMesh::ColorAttribute, Elements, 0);
        }
    }
}
