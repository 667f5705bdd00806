// The mesh of an OBJ file's records. Normal and UV elements are shared per (file index, vertex):
// corners that name the same vertex and the same file normal share one element, so seams appear
// exactly where the file gives a vertex different normals or UVs.

#include "Tools/ImportMesh/OBJMeshBuilder.h"

#include "Tools/ImportMesh/OBJCornerElements.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Polygon/Polygon2.h"
#include "Util/UnfilledArray.h"
#include "ZorvaneIO/OBJFormatData.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
/** Chunks of faces for the parallel passes of the triangle-and-quad path. */
constexpr size_t FaceChunk = 16384;

/** One attribute kind (normals or UVs) of the triangle-and-quad path: per kept corner, in face order,
    its file index and whether the face-by-face walk looks it up (every corner before the face's first
    index outside the values); then the elements of the corners looked up. */
struct FFaceCornerAttribute
{
    /** The number of file values; none means the kind is absent and nothing below is filled. */
    size_t NumValues = 0;
    TOBJCornerList<int32> FileIndex;
    TOBJCornerList<uint8> LookedUp;
    FOBJCornerElements Elements;
};

/** The file indices of one kind at a face's corners, from its record. */
template <typename RecordType> void CopyCornerIndices(const RecordType& Record, bool bNormals, int32 Count, int32 (&Out)[4])
{
    for (int32 K = 0; K < Count; ++K) Out[K] = bNormals ? Record.NormalIndices[K] : Record.UVIndices[K];
}

/** Fills each present kind's corner lists from the kept faces, in face order, and numbers their
    elements (the kinds side by side). */
template <typename CornersOfType>
void NumberCornerElements(const ZV::OBJFormatData& Data, CornersOfType&& CornersOf, const std::vector<size_t>& CornersBefore,
                          FFaceCornerAttribute& Normals, FFaceCornerAttribute& UVs)
{
    const size_t NumFaces = Data.Faces.size(), NumChunks = CornersBefore.size() - 1, NumCorners = CornersBefore.back();
    // Every kept corner's entries are written by the pass below.
    TOBJCornerList<int32> CornerVertex(NumCorners);
    for (FFaceCornerAttribute* Kind : {&Normals, &UVs})
    {
        if (Kind->NumValues == 0) continue;
        Kind->FileIndex.resize(NumCorners);
        Kind->LookedUp.resize(NumCorners);
    }
    const auto FillKind = [&Data](const ZV::OBJFace& Face, bool bNormals, int32 Count, size_t Corner, FFaceCornerAttribute& Kind) {
        int32 Indices[4];
        if (Face.Type == ZV::OBJFaceType::Triangle) CopyCornerIndices(Data.Triangles[Face.Index], bNormals, Count, Indices);
        else CopyCornerIndices(Data.Quads[Face.Index], bNormals, Count, Indices);
        // The walk stops at the first index outside the values: later corners are not looked up.
        bool bLooking = true;
        for (int32 K = 0; K < Count; ++K)
        {
            bLooking = bLooking && IsValidIndex(Indices[K], Kind.NumValues);
            Kind.FileIndex[Corner + size_t(K)] = Indices[K];
            Kind.LookedUp[Corner + size_t(K)] = bLooking ? 1 : 0;
        }
    };
    ParallelFor(int32(NumChunks), [&](int32 C) {
        size_t Corner = CornersBefore[size_t(C)];
        for (size_t F = size_t(C) * FaceChunk, End = std::min(NumFaces, F + FaceChunk); F < End; ++F)
        {
            const ZV::OBJFace& Face = Data.Faces[F];
            int32 P[4];
            const int32 Count = CornersOf(Face, P);
            if (Count == 0) continue;
            for (int32 K = 0; K < Count; ++K) CornerVertex[Corner + size_t(K)] = P[K];
            if (Normals.NumValues > 0) FillKind(Face, true, Count, Corner, Normals);
            if (UVs.NumValues > 0) FillKind(Face, false, Count, Corner, UVs);
            Corner += size_t(Count);
        }
    });
    ParallelFor(2, [&](int32 K) {
        FFaceCornerAttribute& Kind = K == 0 ? Normals : UVs;
        if (Kind.NumValues > 0) NumberOBJCornerElements(Data.Positions.size(), CornerVertex, Kind.FileIndex, Kind.LookedUp, Kind.Elements);
    });
}

/** The triangles of a file whose faces are all triangles and quads: no corner element depends on an
    earlier face but through the elements' numbering, which runs in corner order, so each face's
    triangles are found in parallel and placed after those of the faces before it. Groups, materials,
    elements and skipped faces are those of the face-by-face path. */
void GatherFaceTriangles(const ZV::OBJFormatData& Data, bool bPerPolygonGroups, FFaceTriangles& Out, FFaceCornerAttribute& Normals,
                         FFaceCornerAttribute& UVs)
{
    const size_t NumFaces = Data.Faces.size(), NumPositions = Data.Positions.size();
    // The lists are zeroed as they grow, each on its own worker. They first grow, while the faces are
    // counted, to the most triangles the records can give (each record serving one face, as a reader
    // leaves them), so that the count only trims them; faces sharing records grow them again after it.
    const FIndex3i NoElements(-1, -1, -1);
    const auto SizeLists = [&](size_t NumTriangles) {
        ParallelFor(5, [&](int32 List) {
            if (List == 0) Out.Triangles.resize(NumTriangles);
            else if (List == 1) Out.Groups.resize(NumTriangles);
            else if (List == 2) Out.MaterialIDs.resize(NumTriangles);
            else if (List == 3 && Normals.NumValues > 0) Out.NormalElements.resize(NumTriangles);
            else if (List == 4 && UVs.NumValues > 0) Out.UVElements.resize(NumTriangles);
        });
    };
    const size_t MostTriangles = std::min(Data.Triangles.size() + 2 * Data.Quads.size(), 2 * NumFaces);
    // Both passes look up every corner's position: one byte per position answers from the cache where
    // the positions themselves (24 bytes each, in corner order scattered) would not.
    std::vector<uint8> Finite;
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
    std::vector<size_t> FacesBefore(NumChunks + 1, 0), TrianglesBefore(NumChunks + 1, 0), CornersBefore(NumChunks + 1, 0);
    const auto CountFaces = [&] {
        Finite.resize(NumPositions);
        ParallelFor(int32((NumPositions + FaceChunk - 1) / FaceChunk), [&](int32 C) {
            for (size_t I = size_t(C) * FaceChunk, End = std::min(NumPositions, I + FaceChunk); I < End; ++I)
            {
                const ZV::Vector3d& V = Data.Positions[I];
                Finite[I] = std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z) ? 1 : 0;
            }
        });
        ParallelFor(int32(NumChunks), [&](int32 C) {
            size_t Faces = 0, Triangles = 0, Corners = 0;
            for (size_t F = size_t(C) * FaceChunk, End = std::min(NumFaces, F + FaceChunk); F < End; ++F)
            {
                int32 P[4];
                const int32 Count = CornersOf(Data.Faces[F], P);
                Faces += Count > 0 ? 1 : 0;
                Triangles += Count > 0 ? size_t(Count - 2) : 0;
                Corners += size_t(Count);
            }
            FacesBefore[size_t(C) + 1] = Faces;
            TrianglesBefore[size_t(C) + 1] = Triangles;
            CornersBefore[size_t(C) + 1] = Corners;
        });
        for (size_t C = 0; C < NumChunks; ++C)
        {
            FacesBefore[C + 1] += FacesBefore[C];
            TrianglesBefore[C + 1] += TrianglesBefore[C];
            CornersBefore[C + 1] += CornersBefore[C];
        }
        if (Normals.NumValues > 0 || UVs.NumValues > 0) NumberCornerElements(Data, CornersOf, CornersBefore, Normals, UVs);
    };
    ParallelFor(2, [&](int32 Job) {
        if (Job == 0) SizeLists(MostTriangles);
        else CountFaces();
    });
    SizeLists(TrianglesBefore[NumChunks]);
    // A face's triangles take its corners' elements when it looked up all of them, else none.
    const auto SetElements = [&](const FFaceCornerAttribute& Kind, std::vector<FIndex3i>& Elements, size_t Next, size_t Corner, int32 Count) {
        if (Kind.NumValues == 0) return;
        const int32* const E = Kind.Elements.ElementOfCorner.data() + Corner;
        const bool bAll = Kind.LookedUp[Corner + size_t(Count - 1)] != 0;
        Elements[Next] = bAll ? FIndex3i(E[0], E[1], E[2]) : NoElements;
        if (Count == 4) Elements[Next + 1] = bAll ? FIndex3i(E[0], E[2], E[3]) : NoElements;
    };
    ParallelFor(int32(NumChunks), [&](int32 C) {
        size_t PassedFaces = FacesBefore[size_t(C)], Next = TrianglesBefore[size_t(C)], Corner = CornersBefore[size_t(C)];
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
            SetElements(Normals, Out.NormalElements, Next, Corner, Count);
            SetElements(UVs, Out.UVElements, Next, Corner, Count);
            Corner += size_t(Count);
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
        // Every position becomes a vertex, ids in file order, in one bulk append that writes the scaled
        // (and transformed) positions straight where the mesh keeps them.
        Mesh.AppendVertices(NumPositions, [&](size_t Begin, size_t End, FVector3d* Out) {
            for (size_t I = Begin; I < End; ++I)
            {
                const ZV::Vector3d& P = Data.Positions[I];
                const FVector3d Scaled = FVector3d(P.x, P.y, P.z) * Scale;
                Out[I - Begin] = Options.PositionTransform ? Options.PositionTransform(Scaled) : Scaled;
            }
        });
    };

    const bool bAnyNormals = !Data.Normals.empty(), bAnyUVs = !Data.UVs.empty();
    // Files of triangles and quads only are converted in parallel passes; polygons face by face.
    const bool bTrianglesAndQuads = Data.Polygons.empty();
    // A map holds a list head per vertex; files without normals or UVs, or converted in parallel, need none.
    FCornerElementMap NormalMap{bAnyNormals && !bTrianglesAndQuads ? int32(NumPositions) : 0};
    FCornerElementMap UVMap{bAnyUVs && !bTrianglesAndQuads ? int32(NumPositions) : 0};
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

    // The faces become one triangle list, appended at once; elements are made per face in face order,
    // and set on the triangles the mesh takes.
    FFaceTriangles Pending;
    if (bTrianglesAndQuads)
    {
        // Triangles and quads read only the file's records, never the mesh: they are gathered while
        // the vertices are appended, each filling the workers the other leaves idle. Their elements'
        // values are packed in id order and appended at once.
        FFaceCornerAttribute CornerNormals, CornerUVs;
        CornerNormals.NumValues = Data.Normals.size();
        CornerUVs.NumValues = Data.UVs.size();
        ParallelFor(2, [&](int32 Job) {
            if (Job == 0) AppendPositionVertices();
            else GatherFaceTriangles(Data, Options.bPerPolygonGroups, Pending, CornerNormals, CornerUVs);
        });
        const auto AppendCornerElements = [](const FFaceCornerAttribute& Kind, auto& Overlay, auto&& ValueOf) {
            using FValue = std::decay_t<decltype(ValueOf(0))>;
            const auto& Firsts = Kind.Elements.FirstCornerOfElement;
            // Every value is written by the parallel pass: a zeroed vector would first fill it on one thread.
            TUnfilledArray<FValue> Values = MakeUnfilledArray<FValue>(Firsts.size());
            ParallelFor(int32((Firsts.size() + FaceChunk - 1) / FaceChunk), [&](int32 C) {
                for (size_t E = size_t(C) * FaceChunk, End = std::min(Firsts.size(), E + FaceChunk); E < End; ++E)
                {
                    Values[E] = ValueOf(Kind.FileIndex[size_t(Firsts[E])]);
                }
            });
            Overlay.AppendElements(Values.get(), int32(Firsts.size()));
            ReleaseInBackground(Values);
        };
        // Each overlay takes its own elements: both are appended side by side.
        ParallelFor(2, [&](int32 Kind) {
            if (Kind == 0 && bAnyNormals) AppendCornerElements(CornerNormals, Normals, NormalOf);
            if (Kind == 1 && bAnyUVs) AppendCornerElements(CornerUVs, UVs, UVOf);
        });
        // Scratch of tens of megabytes for millions of corners goes back to the system off this thread.
        ReleaseInBackground(CornerNormals);
        ReleaseInBackground(CornerUVs);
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
    for (size_t F = 0; !bTrianglesAndQuads && F < Data.Faces.size(); ++F)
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
    if (!Options.BesideTriangleAppend) Mesh.AppendTriangles(Pending.Triangles, Pending.Groups, TriangleIDs);
    else
    {
        // The append writes neither the positions nor the list: both are read beside it.
        const std::span<const FVector3d> Positions(Mesh.GetVerticesBuffer().data(), size_t(Mesh.MaxVertexID()));
        ParallelFor(2, [&](int32 Job) {
            if (Job == 0) Mesh.AppendTriangles(Pending.Triangles, Pending.Groups, TriangleIDs);
            else Options.BesideTriangleAppend(Positions, Pending.Triangles);
        });
    }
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
    // Each overlay reads only the mesh and writes only itself: both are set side by side, each straight
    // from the append's results. A refused triangle's id is below 0 and a face without elements names
    // none, and the overlay skips both without a change, so neither needs a list of its own.
    ParallelFor(2, [&](int32 Kind) {
        if (Kind == 0 && bAnyNormals) Normals.SetTriangles(TriangleIDs, Pending.NormalElements);
        if (Kind == 1 && bAnyUVs) UVs.SetTriangles(TriangleIDs, Pending.UVElements);
    });
    // Elements made for corners of refused triangles belong to no triangle.
    Normals.FreeUnusedElements();
    UVs.FreeUnusedElements();

    ReleaseInBackground(Pending);
    ReleaseInBackground(TriangleIDs);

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
