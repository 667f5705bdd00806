#include "Tools/GLBExportDocument.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <optional>
#include <unordered_map>

using namespace UE::Geometry;

namespace
{
// The distinct corners of each mesh vertex, chained through the export vertices made for it. Most
// vertices have few distinct corners, so the chains are short and the arrays follow the vertex IDs:
// welding millions of corners allocates nothing per corner and stays in cache. A vertex with many
// distinct corners (the apex of a faceted fan) moves to a hash table, so no chain grows long.
class FCornerTable
{
public:
    FCornerTable(int32 MaxVertexID, int32 ExpectedCorners)
        : FirstOfVertex(size_t(std::max(MaxVertexID, 0)), -1)
        , Overflowed(size_t(std::max(MaxVertexID, 0)), 0)
    {
        Corners.reserve(size_t(std::max(ExpectedCorners, 0)));
    }

    /** The export vertex of (Vertex, Normal, UV, Color), or -1 after recording it as NewIndex, which
        must be the number of corners recorded so far. */
    int32 FindOrAdd(int32 Vertex, int32 Normal, int32 UV, int32 Color, int32 NewIndex)
    {
        if (Overflowed[size_t(Vertex)])
        {
            const auto [Found, bAdded] = Overflow.try_emplace(FKey{Vertex, Normal, UV, Color}, NewIndex);
            if (!bAdded)
            {
                return Found->second;
            }
            Corners.push_back({Normal, UV, Color, -1});
            return -1;
        }
        int32& First = FirstOfVertex[size_t(Vertex)];
        int32 ChainLength = 0;
        for (int32 Index = First; Index >= 0; Index = Corners[size_t(Index)].Next, ++ChainLength)
        {
            const FCorner& Corner = Corners[size_t(Index)];
            if (Corner.Normal == Normal && Corner.UV == UV && Corner.Color == Color)
            {
                return Index;
            }
        }
        Corners.push_back({Normal, UV, Color, First});
        First = NewIndex;
        if (ChainLength >= MaxChainLength)
        {
            MoveToOverflow(Vertex);
        }
        return -1;
    }

    /** Records a corner that no other corner can share. */
    void AddUnique() { Corners.push_back({-1, -1, -1, -1}); }

private:
    static constexpr int32 MaxChainLength = 32;

    struct FCorner
    {
        int32 Normal;
        int32 UV;
        int32 Color;
        int32 Next;
    };
    struct FKey
    {
        int32 Vertex, Normal, UV, Color;
        bool operator==(const FKey&) const = default;
    };
    struct FKeyHash
    {
        size_t operator()(const FKey& Key) const
        {
            return std::hash<uint64>()((uint64(uint32(Key.Vertex)) << 32) ^ uint64(uint32(Key.Normal)) * 0x9E3779B97F4A7C15ull ^
                                       uint64(uint32(Key.UV)) * 0xC2B2AE3D27D4EB4Full ^
                                       uint64(uint32(Key.Color)) * 0x165667B19E3779F9ull);
        }
    };

    void MoveToOverflow(int32 Vertex)
    {
        for (int32 Index = FirstOfVertex[size_t(Vertex)]; Index >= 0; Index = Corners[size_t(Index)].Next)
        {
            const FCorner& Corner = Corners[size_t(Index)];
            Overflow.try_emplace(FKey{Vertex, Corner.Normal, Corner.UV, Corner.Color}, Index);
        }
        FirstOfVertex[size_t(Vertex)] = -1;
        Overflowed[size_t(Vertex)] = 1;
    }

    std::vector<int32> FirstOfVertex;
    std::vector<uint8> Overflowed;
    /** One per export vertex, in the same order. */
    std::vector<FCorner> Corners;
    std::unordered_map<FKey, int32, FKeyHash> Overflow;
};

// The engine's front side, (C - A) x (B - A), which a mirror turns into (B - A) x (C - A).
FVector3f FaceNormal(const FVector3d& A, const FVector3d& B, const FVector3d& C, bool bMirrored)
{
    const FVector3d Cross = bMirrored ? (B - A).Cross(C - A) : (C - A).Cross(B - A);
    const double Length = Cross.Length();
    const FVector3d Normal = Length > 1e-12 ? Cross / Length : FVector3d(0, 0, 1);
    return FVector3f(float(Normal.X), float(Normal.Y), float(Normal.Z));
}

FGLBExportVertex MakeExportVertex(const FVector3d& Position, const FVector3f& Normal, const FVector2f& UV)
{
    return FGLBExportVertex{{float(Position.X), float(Position.Y), float(Position.Z)},
                            {Normal.X, Normal.Y, Normal.Z},
                            {UV.X, UV.Y}};
}

FIndex3i OverlayElements(const auto* Overlay, int32 TriangleID)
{
    return Overlay && Overlay->IsSetTriangle(TriangleID) ? Overlay->GetTriangle(TriangleID) : FIndex3i(-1, -1, -1);
}
} // namespace

void BuildExportVertexBuffers(const FDynamicMesh3& Mesh, FGLBExportVertexBuffers& Buffers, bool bMirrored)
{
    const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    const FDynamicMeshNormalOverlay* Normals = Attributes ? Attributes->PrimaryNormals() : nullptr;
    const FDynamicMeshUVOverlay* UVs = Attributes ? Attributes->PrimaryUV() : nullptr;
    const FDynamicMeshMaterialAttribute* MaterialIDs = Attributes ? Attributes->GetMaterialID() : nullptr;
    const FDynamicMeshColorOverlay* Colors = Attributes ? Attributes->PrimaryColors() : nullptr;

    // Without normal elements every corner is a vertex of its own.
    const int64 ExpectedVertices = Normals ? int64(Mesh.VertexCount()) : int64(Mesh.TriangleCount()) * 3;
    Buffers.Vertices.clear();
    Buffers.TriangleIndices.clear();
    Buffers.TriangleMaterialIDs.clear();
    Buffers.Colors.clear();
    Buffers.Vertices.reserve(size_t(ExpectedVertices));
    Buffers.TriangleIndices.reserve(size_t(Mesh.TriangleCount()) * 3);
    Buffers.TriangleMaterialIDs.reserve(size_t(Mesh.TriangleCount()));
    if (Colors)
    {
        Buffers.Colors.reserve(size_t(ExpectedVertices));
    }

    FCornerTable Table(Mesh.MaxVertexID(), int32(std::min<int64>(ExpectedVertices, INT32_MAX)));
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const FIndex3i Triangle = Mesh.GetTriangle(TriangleID);
        const FIndex3i NormalElements = OverlayElements(Normals, TriangleID);
        const FIndex3i UVElements = OverlayElements(UVs, TriangleID);
        const FIndex3i ColorElements = OverlayElements(Colors, TriangleID);
        std::optional<FVector3f> Face;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const int32 NormalElement = NormalElements[Corner];
            const int32 NewIndex = int32(Buffers.Vertices.size());
            int32 Index = -1;
            // A corner without a normal element carries its triangle's face normal: it is its own.
            if (NormalElement >= 0)
            {
                Index = Table.FindOrAdd(Triangle[Corner], NormalElement, UVElements[Corner], ColorElements[Corner], NewIndex);
            }
            else
            {
                Table.AddUnique();
            }
            if (Index < 0)
            {
                Index = NewIndex;
                if (NormalElement < 0 && !Face)
                {
                    Face = FaceNormal(Mesh.GetVertex(Triangle.A), Mesh.GetVertex(Triangle.B), Mesh.GetVertex(Triangle.C),
                                      bMirrored);
                }
                const FVector3f Normal = NormalElement >= 0 ? Normals->GetElement(NormalElement) : *Face;
                const FVector2f UV = UVElements[Corner] >= 0 ? UVs->GetElement(UVElements[Corner]) : FVector2f(0, 0);
                Buffers.Vertices.push_back(MakeExportVertex(Mesh.GetVertex(Triangle[Corner]), Normal, UV));
                if (Colors)
                {
                    Buffers.Colors.push_back(ColorElements[Corner] >= 0 ? Colors->GetElement(ColorElements[Corner])
                                                                        : FVector4f(1, 1, 1, 1));
                }
            }
            Buffers.TriangleIndices.push_back(uint32(Index));
        }
        // Without material IDs every triangle is drawn with the first material, and so is exported.
        Buffers.TriangleMaterialIDs.push_back(MaterialIDs ? MaterialIDs->GetValue(TriangleID) : 0);
    }
}
