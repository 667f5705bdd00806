// The mesh of an OBJ file's records. Normal and UV elements are shared per (file index, vertex):
// corners that name the same vertex and the same file normal share one element, so seams appear
// exactly where the file gives a vertex different normals or UVs.

#include "Tools/ImportMesh/OBJMeshBuilder.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Polygon/Polygon2.h"
#include "ZorvaneIO/OBJFormatData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

using namespace UE::Geometry;

namespace
{
constexpr int32 MaxMaterialID = 64;

/** Elements keyed by (file attribute index, vertex), as singly linked lists per vertex. */
class FCornerElementMap
{
public:
    explicit FCornerElementMap(int32 NumVertices) : Head(size_t(NumVertices), -1) {}

    template <typename MakeElementFunc>
    int32 FindOrAdd(int32 AttributeIndex, int32 VertexID, MakeElementFunc&& MakeElement)
    {
        for (int32 Slot = Head[size_t(VertexID)]; Slot >= 0; Slot = Entries[size_t(Slot)].Next)
        {
            if (Entries[size_t(Slot)].AttributeIndex == AttributeIndex) return Entries[size_t(Slot)].ElementID;
        }
        const int32 ElementID = MakeElement();
        Entries.push_back(FEntry{AttributeIndex, ElementID, Head[size_t(VertexID)]});
        Head[size_t(VertexID)] = int32(Entries.size()) - 1;
        return ElementID;
    }

private:
    struct FEntry
    {
        int32 AttributeIndex;
        int32 ElementID;
        int32 Next;
    };
    std::vector<int32> Head;
    std::vector<FEntry> Entries;
};

/** One face's corners gathered from whichever record kind holds it. */
struct FFaceCorners
{
    std::vector<int32> Positions, Normals, UVs;

    void Clear()
    {
        Positions.clear();
        Normals.clear();
        UVs.clear();
    }
    template <typename IndexType> void AppendFixed(const IndexType& P, const IndexType& N, const IndexType& T, int32 Count)
    {
        for (int32 K = 0; K < Count; ++K)
        {
            Positions.push_back(P[K]);
            Normals.push_back(N[K]);
            UVs.push_back(T[K]);
        }
    }
};

/** The triangles of all faces in file order, with what each carries (element triples are empty
    when the file has no such values, and (-1, -1, -1) for a face without them). */
struct FFaceTriangles
{
    std::vector<FIndex3i> Triangles, NormalElements, UVElements;
    std::vector<int32> Groups, MaterialIDs;

    void Reserve(size_t NumFaces, bool bNormals, bool bUVs)
    {
        Triangles.reserve(NumFaces);
        Groups.reserve(NumFaces);
        MaterialIDs.reserve(NumFaces);
        if (bNormals) NormalElements.reserve(NumFaces);
        if (bUVs) UVElements.reserve(NumFaces);
    }
};

bool GatherCorners(const ZV::OBJFormatData& Data, const ZV::OBJFace& Face, FFaceCorners& Corners)
{
    Corners.Clear();
    const size_t Index = Face.Index;
    switch (Face.Type)
    {
    case ZV::OBJFaceType::Triangle:
        if (Index >= Data.Triangles.size()) return false;
        Corners.AppendFixed(Data.Triangles[Index].PositionIndices, Data.Triangles[Index].NormalIndices, Data.Triangles[Index].UVIndices, 3);
        return true;
    case ZV::OBJFaceType::Quad:
        if (Index >= Data.Quads.size()) return false;
        Corners.AppendFixed(Data.Quads[Index].PositionIndices, Data.Quads[Index].NormalIndices, Data.Quads[Index].UVIndices, 4);
        return true;
    case ZV::OBJFaceType::Polygon:
    {
        if (Index >= Data.Polygons.size()) return false;
        const ZV::OBJPolygon& Polygon = Data.Polygons[Index];
        Corners.Positions.assign(Polygon.PositionIndices.begin(), Polygon.PositionIndices.end());
        // Attribute lists of another length carry no usable corners.
        Corners.Normals.assign(Polygon.PositionIndices.size(), -1);
        Corners.UVs.assign(Polygon.PositionIndices.size(), -1);
        if (Polygon.NormalIndices.size() == Polygon.PositionIndices.size()) Corners.Normals = Polygon.NormalIndices;
        if (Polygon.UVIndices.size() == Polygon.PositionIndices.size()) Corners.UVs = Polygon.UVIndices;
        return true;
    }
    }
    return false;
}

bool IsValidIndex(int32 Index, size_t Count) { return Index >= 0 && size_t(Index) < Count; }

/** Element per corner, or false when a corner names no file value (the face then gets none). */
template <typename OverlayType, typename ValueFunc>
bool MapCornerElements(const std::vector<int32>& AttributeIndices, const std::vector<int32>& Positions, size_t NumValues,
                       FCornerElementMap& Map, OverlayType& Overlay, ValueFunc&& ValueOf, std::vector<int32>& ElementsOut)
{
    ElementsOut.clear();
    for (size_t K = 0; K < Positions.size(); ++K)
    {
        const int32 AttributeIndex = AttributeIndices[K];
        if (!IsValidIndex(AttributeIndex, NumValues)) return false;
        ElementsOut.push_back(Map.FindOrAdd(AttributeIndex, Positions[K], [&] { return Overlay.AppendElement(ValueOf(AttributeIndex)); }));
    }
    return true;
}

/** Sets the elements of the triangles the mesh took (TriangleIDs[T] >= 0) that have elements, in bulk. */
template <typename OverlayType>
void SetTakenTriangles(const std::vector<int32>& TriangleIDs, const std::vector<FIndex3i>& Elements, OverlayType& Overlay)
{
    std::vector<int32> Targets(TriangleIDs.size(), -1);
    for (size_t T = 0; T < TriangleIDs.size(); ++T)
    {
        if (Elements[T].A >= 0) Targets[T] = TriangleIDs[T];
    }
    Overlay.SetTriangles(Targets, Elements);
}

template <typename PositionFunc>
void AppendFaceTriangles(const FFaceCorners& Corners, PositionFunc&& PositionOf, std::vector<FVector3d>& CornerPoints,
                         std::vector<FIndex3i>& TrianglesOut)
{
    TrianglesOut.clear();
    const size_t Count = Corners.Positions.size();
    if (Count == 3) TrianglesOut.push_back(FIndex3i(0, 1, 2));
    else if (Count == 4)
    {
        TrianglesOut.push_back(FIndex3i(0, 1, 2));
        TrianglesOut.push_back(FIndex3i(0, 2, 3));
    }
    else if (Count >= 5)
    {
        CornerPoints.clear();
        for (int32 P : Corners.Positions) CornerPoints.push_back(PositionOf(P));
        TriangulateSimplePolygon(CornerPoints, TrianglesOut);
    }
}
/** Chunks of faces for the parallel passes of the plain-face path. */
constexpr size_t FaceChunk = 16384;

/** The triangles of a file whose faces are all triangles and quads and carry no normals or UVs:
    no corner element depends on an earlier face, so each face's triangles are found in parallel
    and placed after those of the faces before it. Groups, materials and skipped faces are those
    of the face-by-face path. */
void GatherPlainFaceTriangles(const ZV::OBJFormatData& Data, bool bPerPolygonGroups, FFaceTriangles& Out)
{
    const size_t NumFaces = Data.Faces.size(), NumPositions = Data.Positions.size();
    // Both passes look up every corner's position: one byte per position answers from the cache where
    // the positions themselves (24 bytes each, in corner order scattered) would not.
    std::vector<uint8> Finite(NumPositions);
    ParallelFor(int32((NumPositions + FaceChunk - 1) / FaceChunk), [&](int32 C) {
        for (size_t I = size_t(C) * FaceChunk, End = std::min(NumPositions, I + FaceChunk); I < End; ++I)
        {
            const ZV::Vector3d& V = Data.Positions[I];
            Finite[I] = std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z) ? 1 : 0;
        }
    });
    const auto IsUsablePosition = [&](int32 P) { return IsValidIndex(P, NumPositions) && Finite[size_t(P)] != 0; };
    // The corners of a face in P, and their number; 0 when the face is skipped.
    const auto CornersOf = [&](const ZV::OBJFace& Face, int32 (&P)[4]) -> int32 {
        const size_t Index = Face.Index;
        int32 Count = 0;
        if (Face.Type == ZV::OBJFaceType::Triangle && Index < Data.Triangles.size())
        {
            for (; Count < 3; ++Count) P[Count] = Data.Triangles[Index].PositionIndices[Count];
        }
        else if (Face.Type == ZV::OBJFaceType::Quad && Index < Data.Quads.size())
        {
            for (; Count < 4; ++Count) P[Count] = Data.Quads[Index].PositionIndices[Count];
        }
        for (int32 K = 0; K < Count; ++K)
        {
            if (!IsUsablePosition(P[K])) return 0;
        }
        return Count;
    };
    const size_t NumChunks = (NumFaces + FaceChunk - 1) / FaceChunk;
    std::vector<size_t> FacesBefore(NumChunks + 1, 0), TrianglesBefore(NumChunks + 1, 0);
    ParallelFor(int32(NumChunks), [&](int32 C) {
        size_t Faces = 0, Triangles = 0;
        for (size_t F = size_t(C) * FaceChunk, End = std::min(NumFaces, F + FaceChunk); F < End; ++F)
        {
            int32 P[4];
            const int32 Count = CornersOf(Data.Faces[F], P);
            Faces += Count > 0 ? 1 : 0;
            Triangles += Count > 0 ? size_t(Count - 2) : 0;
        }
        FacesBefore[size_t(C) + 1] = Faces;
        TrianglesBefore[size_t(C) + 1] = Triangles;
    });
    for (size_t C = 0; C < NumChunks; ++C)
    {
        FacesBefore[C + 1] += FacesBefore[C];
        TrianglesBefore[C + 1] += TrianglesBefore[C];
    }
    // The three lists are zeroed as they grow; each on its own worker, side by side.
    const size_t NumTriangles = TrianglesBefore[NumChunks];
    ParallelFor(3, [&](int32 List) {
        if (List == 0) Out.Triangles.resize(NumTriangles);
        else (List == 1 ? Out.Groups : Out.MaterialIDs).resize(NumTriangles);
    });
    ParallelFor(int32(NumChunks), [&](int32 C) {
        size_t PassedFaces = FacesBefore[size_t(C)], Next = TrianglesBefore[size_t(C)];
        for (size_t F = size_t(C) * FaceChunk, End = std::min(NumFaces, F + FaceChunk); F < End; ++F)
        {
            const ZV::OBJFace& Face = Data.Faces[F];
            int32 P[4];
            const int32 Count = CornersOf(Face, P);
            if (Count == 0) continue;
            const int32 Group = bPerPolygonGroups ? int32(PassedFaces) : Face.GroupID;
            ++PassedFaces;
            const int32 MaterialID = std::clamp(Face.MaterialID, 0, MaxMaterialID);
            Out.Triangles[Next] = FIndex3i(P[0], P[1], P[2]);
            if (Count == 4) Out.Triangles[Next + 1] = FIndex3i(P[0], P[2], P[3]);
            for (int32 K = 0; K < Count - 2; ++K, ++Next)
            {
                Out.Groups[Next] = Group;
                Out.MaterialIDs[Next] = MaterialID;
            }
        }
    });
}
} // namespace

bool BuildDynamicMeshFromOBJData(const ZV::OBJFormatData& Data, double Scale, const FOBJMeshBuildOptions& Options, FDynamicMesh3& Out)
{
    const size_t NumPositions = Data.Positions.size();
    if (NumPositions > size_t(std::numeric_limits<int32>::max() / 2) || Data.Faces.size() > size_t(std::numeric_limits<int32>::max() / 4))
    {
        return false;
    }
    FDynamicMesh3 Mesh;
    Mesh.EnableTriangleGroups(0);
    Mesh.EnableAttributes();
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    FDynamicMeshUVOverlay& UVs = *Attributes.PrimaryUV();
    FDynamicMeshNormalOverlay& Normals = *Attributes.PrimaryNormals();
    const bool bHaveColors = NumPositions > 0 && Data.Colors.size() == NumPositions;
    if (Options.bMaterialIDs) Attributes.EnableMaterialID();

    Mesh.ReserveTriangles(int32(Data.Faces.size()));
    const auto AppendPositionVertices = [&] {
        // Every position becomes a vertex, ids in file order, in one bulk append.
        // The staging array is constructed in place by the parallel pass: a filled vector would first
        // zero its tens of megabytes on one thread.
        constexpr size_t PositionChunk = 65536;
        std::allocator<FVector3d> Allocator;
        const auto Release = [&Allocator, NumPositions](FVector3d* P) { Allocator.deallocate(P, NumPositions); };
        static_assert(std::is_trivially_destructible_v<FVector3d>);
        std::unique_ptr<FVector3d, decltype(Release)> Positions(Allocator.allocate(NumPositions), Release);
        ParallelFor(int32((NumPositions + PositionChunk - 1) / PositionChunk), [&](int32 C) {
            for (size_t I = size_t(C) * PositionChunk, End = std::min(NumPositions, I + PositionChunk); I < End; ++I)
            {
                const ZV::Vector3d& P = Data.Positions[I];
                const FVector3d Scaled = FVector3d(P.x, P.y, P.z) * Scale;
                ::new (Positions.get() + I) FVector3d(Options.PositionTransform ? Options.PositionTransform(Scaled) : Scaled);
            }
        });
        Mesh.AppendVertices(std::span<const FVector3d>(Positions.get(), NumPositions));
    };

    const bool bAnyNormals = !Data.Normals.empty(), bAnyUVs = !Data.UVs.empty();
    // A map holds a list head per vertex; files without normals or UVs need none.
    FCornerElementMap NormalMap{bAnyNormals ? int32(NumPositions) : 0}, UVMap{bAnyUVs ? int32(NumPositions) : 0};
    const auto NormalOf = [&Data, &Options](int32 I) {
        const FVector3f N(float(Data.Normals[size_t(I)].x), float(Data.Normals[size_t(I)].y), float(Data.Normals[size_t(I)].z));
        return Options.NormalTransform ? Options.NormalTransform(N) : N;
    };
    // The position a polygon face is triangulated with: the file's, scaled, before any transform.
    const auto FilePositionOf = [&Data, Scale](int32 I) {
        const ZV::Vector3d& P = Data.Positions[size_t(I)];
        return FVector3d(P.x, P.y, P.z) * Scale;
    };
    const auto UVOf = [&Data](int32 I) { return FVector2f(float(Data.UVs[size_t(I)].x), float(Data.UVs[size_t(I)].y)); };

    // The faces become one triangle list, appended at once; elements are made per face as they come,
    // and set on the triangles the mesh takes.
    FFaceTriangles Pending;
    const bool bPlainFaces = !bAnyNormals && !bAnyUVs && Data.Polygons.empty();
    if (bPlainFaces)
    {
        // Plain faces read only the file's records, never the mesh: they are gathered while the
        // vertices are appended, each filling the workers the other leaves idle.
        ParallelFor(2, [&](int32 Job) {
            if (Job == 0) AppendPositionVertices();
            else GatherPlainFaceTriangles(Data, Options.bPerPolygonGroups, Pending);
        });
    }
    else
    {
        AppendPositionVertices();
        Pending.Reserve(Data.Faces.size(), bAnyNormals, bAnyUVs);
    }
    FFaceCorners Corners;
    std::vector<int32> NormalElements, UVElements;
    std::vector<FIndex3i> FaceTriangles;
    std::vector<FVector3d> CornerPoints;
    const FIndex3i NoElements(-1, -1, -1);
    int32 PassedFaces = 0;
    for (size_t F = 0; !bPlainFaces && F < Data.Faces.size(); ++F)
    {
        const ZV::OBJFace& Face = Data.Faces[F];
        if (!GatherCorners(Data, Face, Corners)) continue;
        const auto IsUsablePosition = [&](int32 P) {
            if (!IsValidIndex(P, NumPositions)) return false;
            const ZV::Vector3d& V = Data.Positions[size_t(P)];
            return std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z);
        };
        if (!std::all_of(Corners.Positions.begin(), Corners.Positions.end(), IsUsablePosition)) continue;
        const bool bFaceNormals = bAnyNormals && MapCornerElements(Corners.Normals, Corners.Positions, Data.Normals.size(), NormalMap, Normals, NormalOf, NormalElements);
        const bool bFaceUVs = bAnyUVs && MapCornerElements(Corners.UVs, Corners.Positions, Data.UVs.size(), UVMap, UVs, UVOf, UVElements);
        const int32 Group = Options.bPerPolygonGroups ? PassedFaces : Face.GroupID;
        ++PassedFaces;
        const int32 MaterialID = std::clamp(Face.MaterialID, 0, MaxMaterialID);

        AppendFaceTriangles(Corners, FilePositionOf, CornerPoints, FaceTriangles);
        for (const FIndex3i& T : FaceTriangles)
        {
            const auto Pick = [&T](const std::vector<int32>& Values) { return FIndex3i(Values[size_t(T.A)], Values[size_t(T.B)], Values[size_t(T.C)]); };
            Pending.Triangles.push_back(Pick(Corners.Positions));
            Pending.Groups.push_back(Group);
            Pending.MaterialIDs.push_back(MaterialID);
            if (bAnyNormals) Pending.NormalElements.push_back(bFaceNormals ? Pick(NormalElements) : NoElements);
            if (bAnyUVs) Pending.UVElements.push_back(bFaceUVs ? Pick(UVElements) : NoElements);
        }
    }
    std::vector<int32> TriangleIDs;
    Mesh.AppendTriangles(Pending.Triangles, Pending.Groups, TriangleIDs);
    if (FDynamicMeshMaterialAttribute* MaterialIDs = Attributes.GetMaterialID())
    {
        // The append sized the values for every triangle; then the writes are independent.
        const bool bSized = MaterialIDs->GetValues().size() >= size_t(Mesh.MaxTriangleID());
        const auto SetMaterials = [&](size_t Begin, size_t End) {
            for (size_t T = Begin; T < End; ++T)
            {
                if (TriangleIDs[T] >= 0) MaterialIDs->SetValue(TriangleIDs[T], Pending.MaterialIDs[T]);
            }
        };
        if (!bSized) SetMaterials(0, TriangleIDs.size());
        else
        {
            ParallelFor(int32((TriangleIDs.size() + FaceChunk - 1) / FaceChunk), [&](int32 C) {
                SetMaterials(size_t(C) * FaceChunk, std::min(TriangleIDs.size(), (size_t(C) + 1) * FaceChunk));
            });
        }
    }
    if (bAnyNormals) SetTakenTriangles(TriangleIDs, Pending.NormalElements, Normals);
    if (bAnyUVs) SetTakenTriangles(TriangleIDs, Pending.UVElements, UVs);
    // Elements made for corners of refused triangles belong to no triangle.
    Normals.FreeUnusedElements();
    UVs.FreeUnusedElements();

    if (bHaveColors)
    {
        Attributes.EnablePrimaryColors();
        FDynamicMeshColorOverlay& Colors = *Attributes.PrimaryColors();
        std::vector<FVector4f> Packed(NumPositions);
        for (size_t I = 0; I < NumPositions; ++I) Packed[I] = FVector4f(Data.Colors[I].x, Data.Colors[I].y, Data.Colors[I].z, 1.0f);
        static_assert(sizeof(FVector4f) == 4 * sizeof(float));
        Colors.AppendElements(Packed.data(), int32(NumPositions));
        std::vector<int32> ColorTriangles(size_t(Mesh.MaxTriangleID()), -1);
        std::vector<FIndex3i> ColorCorners(size_t(Mesh.MaxTriangleID()));
        for (int32 Tid : Mesh.TriangleIndicesItr())
        {
            ColorTriangles[size_t(Tid)] = Tid;
            ColorCorners[size_t(Tid)] = Mesh.GetTriangle(Tid);
        }
        Colors.SetTriangles(ColorTriangles, ColorCorners);
    }

    Out = std::move(Mesh);
    return true;
}

void TriangulateSimplePolygon(const std::vector<FVector3d>& Corners, std::vector<FIndex3i>& TrianglesOut)
{
    TrianglesOut.clear();
    const size_t Count = Corners.size();
    if (Count < 3) return;
    // Newell's normal is robust for concave and slightly non-planar polygons.
    FVector3d Normal(0, 0, 0);
    for (size_t I = 0; I < Count; ++I)
    {
        const FVector3d& A = Corners[I];
        const FVector3d& B = Corners[(I + 1) % Count];
        Normal.X += (A.Y - B.Y) * (A.Z + B.Z);
        Normal.Y += (A.Z - B.Z) * (A.X + B.X);
        Normal.Z += (A.X - B.X) * (A.Y + B.Y);
    }
    const double Length = std::sqrt(Normal.X * Normal.X + Normal.Y * Normal.Y + Normal.Z * Normal.Z);
    if (!(Length > 1e-30))
    {
        for (size_t I = 1; I + 1 < Count; ++I) TrianglesOut.push_back(FIndex3i(0, int32(I), int32(I + 1)));
        return;
    }
    Normal = Normal / Length;
    // A basis of the polygon's plane with (U, V, Normal) right-handed keeps the winding.
    const FVector3d Helper = std::abs(Normal.X) < 0.9 ? FVector3d(1, 0, 0) : FVector3d(0, 1, 0);
    FVector3d U = FVector3d::CrossProduct(Helper, Normal);
    U = U / U.Size();
    const FVector3d V = FVector3d::CrossProduct(Normal, U);
    FPolygon2d Polygon;
    for (const FVector3d& P : Corners) Polygon.AppendVertex(FVector2d(FVector3d::DotProduct(P, U), FVector3d::DotProduct(P, V)));
    Polygon.Triangulate(TrianglesOut);
}
