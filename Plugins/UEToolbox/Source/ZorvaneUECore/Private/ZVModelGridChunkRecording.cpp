// Recording the mesher's chunk output in flat arrays and writing it into a dynamic mesh in one pass.
// The write numbers groups and overlay elements the way appending one chunk mesh after another
// does (in the order accepted triangles first use them), so both ways give the same mesh.

#include "ZVModelGridChunkRecording.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <span>

using namespace UE::Geometry;

namespace
{
const ZV::Index3i Unset(-1, -1, -1);
constexpr size_t ParallelTriangleThreshold = 65536;
using FRecordings = std::vector<const FZVModelGridChunkRecording*>;

/** Appends Count values (none when Count is not positive) at the end of List. */
template <typename T> void AppendCopy(ZV::unsafe_vector<T>& List, const T* Values, int32_t Count)
{
    if (Count <= 0)
        return;
    const size_t First = List.append_n(size_t(Count));
    std::copy(Values, Values + Count, List.data() + First);
}

/** Runs Body(R) for every recording, on the workers only when there is enough to share. */
template <typename BodyType> void ForEachRecording(const FRecordings& Recordings, size_t NumTriangles, BodyType&& Body)
{
    ParallelFor(int32(Recordings.size()), [&](int32 R) { Body(size_t(R)); },
                /*bForceSingleThread=*/NumTriangles < ParallelTriangleThreshold);
}

/** Where each recording's items of one kind start in the combined lists, and their total at the end. */
template <typename CountFn> std::vector<size_t> PrefixOffsets(const FRecordings& Recordings, CountFn&& Count)
{
    std::vector<size_t> First(Recordings.size() + 1, 0);
    for (size_t R = 0; R < Recordings.size(); ++R)
        First[R + 1] = First[R] + size_t(Count(*Recordings[R]));
    return First;
}

/** The mesh ids of the recorded vertices: consecutive from First after a bulk append (IDs empty),
    else one per vertex in IDs; -1 for a vertex the mesh refused. */
struct FRecordedVertexIDs
{
    int32_t First = -1;
    std::vector<int32_t> IDs;

    int32_t operator[](size_t I) const { return IDs.empty() ? (First >= 0 ? First + int32_t(I) : -1) : IDs[I]; }
};

/** Appends every recording's positions, in order. A mesh without free vertex ids takes them in one
    bulk append (the ids one-by-one appends would give); one with free ids appends one by one, so
    that its free ids are reused as before. */
FRecordedVertexIDs AppendRecordedVertices(const FRecordings& Recordings, const std::vector<size_t>& FirstVertexOf, size_t NumTriangles,
                                          FDynamicMesh3& Mesh)
{
    const size_t NumVertices = FirstVertexOf.back();
    FRecordedVertexIDs Out;
    if (!Mesh.IsCompactV())
    {
        Out.IDs.reserve(NumVertices);
        for (const FZVModelGridChunkRecording* Recording : Recordings)
            for (const ZV::Vector3d& P : Recording->Positions)
                Out.IDs.push_back(Mesh.AppendVertex(FVector3d(P.x, P.y, P.z)));
        return Out;
    }
    // Left uninitialised: every slot is written once, by its recording's worker.
    ZV::unsafe_vector<FVector3d> Positions;
    Positions.resize(NumVertices);
    ForEachRecording(Recordings, NumTriangles, [&](size_t R) {
        FVector3d* To = Positions.data() + FirstVertexOf[R];
        for (const ZV::Vector3d& P : Recordings[R]->Positions)
            *To++ = FVector3d(P.x, P.y, P.z);
    });
    Out.First = NumVertices == 0 ? -1 : Mesh.AppendVertices(std::span<const FVector3d>(Positions.data(), Positions.size()));
    return Out;
}

/** Numbers items of one recording in the order they are first used, from 0. */
class FFirstUseNumbering
{
public:
    /** Ordinals holds one -1 per item; Used receives the used items' indices in first-use order. */
    FFirstUseNumbering(int32_t* InOrdinals, int32_t* InUsed) : Ordinals(InOrdinals), Used(InUsed) {}
    int32_t Number(int32_t Item)
    {
        int32_t& Ordinal = Ordinals[Item];
        if (Ordinal < 0)
        {
            Ordinal = Count;
            if (Used)
                Used[Count] = Item;
            ++Count;
        }
        return Ordinal;
    }
    int32_t GetCount() const { return Count; }

private:
    int32_t* Ordinals;
    int32_t* Used;
    int32_t Count = 0;
};

/** One overlay's elements over all recordings: which are used and the mesh id each gets. */
template <typename ValueType> struct FElementKind
{
    using FValues = ZV::unsafe_vector<ValueType> ZV::ModelGridChunkMeshArrays::*;
    FElementKind(FValues InValues, bool bInWanted) : Values(InValues), bWanted(bInWanted) {}

    FValues Values;
    bool bWanted;
    std::vector<size_t> FirstOf;      // where each recording's elements start in Ordinals and Used
    std::vector<int32_t> Ordinals;    // per recorded element, its first-use ordinal in its recording or -1
    ZV::unsafe_vector<int32_t> Used;  // per recording, the used elements in first-use order
    std::vector<int32_t> NumUsed;     // per recording
    std::vector<int32_t> BaseOf;      // per recording, the mesh id of its first used element

    void Prepare(const FRecordings& Recordings)
    {
        FirstOf = PrefixOffsets(Recordings, [this](const FZVModelGridChunkRecording& R) { return (R.*Values).size(); });
        Ordinals.assign(bWanted ? FirstOf.back() : 0, -1);
        Used.resize(Ordinals.size());
        NumUsed.assign(Recordings.size(), 0);
        BaseOf.assign(Recordings.size(), 0);
    }
    FFirstUseNumbering Numbering(size_t R)
    {
        return bWanted ? FFirstUseNumbering(Ordinals.data() + FirstOf[R], Used.data() + FirstOf[R]) : FFirstUseNumbering(nullptr, nullptr);
    }

    /** The triangle's elements as local ordinals, or unset when the overlay would refuse the triple
        (an element outside the recording or used twice) or the triangle takes none. An element
        shared by corners of two vertices, which the mesher never writes, is not foreseen: the
        overlay then refuses that triangle and its newly numbered elements stay unused. */
    FIndex3i NumberTriangle(const ZV::Index3i& Local, size_t Count, bool bTakes, FFirstUseNumbering& Numbering) const
    {
        const bool bInRange = uint32_t(Local.a) < Count && uint32_t(Local.b) < Count && uint32_t(Local.c) < Count;
        if (!bWanted || !bTakes || !bInRange || Local.a == Local.b || Local.b == Local.c || Local.c == Local.a)
            return FIndex3i(-1, -1, -1);
        // One statement per corner: the corners must be numbered in order.
        const int32_t A = Numbering.Number(Local.a);
        const int32_t B = Numbering.Number(Local.b);
        return FIndex3i(A, B, Numbering.Number(Local.c));
    }

    /** Appends the used elements of every recording, in order, to Overlay in one go and sets BaseOf. */
    template <typename OverlayType> void AppendUsed(const FRecordings& Recordings, size_t NumTriangles, OverlayType* Overlay)
    {
        if (!bWanted)
            return;
        std::vector<size_t> PackedFirst(Recordings.size() + 1, 0);
        for (size_t R = 0; R < Recordings.size(); ++R)
            PackedFirst[R + 1] = PackedFirst[R] + size_t(NumUsed[R]);
        if (PackedFirst.back() == 0)
            return;
        ZV::unsafe_vector<ValueType> Packed;  // every slot is written once below
        Packed.resize(PackedFirst.back());
        ForEachRecording(Recordings, NumTriangles, [&](size_t R) {
            const ValueType* From = ((*Recordings[R]).*Values).data();
            const int32_t* UsedOfR = Used.data() + FirstOf[R];
            for (int32_t I = 0; I < NumUsed[R]; ++I)
                Packed[PackedFirst[R] + size_t(I)] = From[UsedOfR[I]];
        });
        const int32_t First = Overlay->AppendElements(Packed.data(), int32_t(Packed.size()));
        for (size_t R = 0; R < Recordings.size(); ++R)
            BaseOf[R] = First + int32_t(PackedFirst[R]);
    }
};

/** Gives each triangle of the mesh, from Triples of local ordinals plus its recording's base, its
    elements; unset triples, and triangles the mesh refused, are skipped. */
template <typename OverlayType>
void SetOverlayTriangles(OverlayType* Overlay, const std::vector<int32_t>& TriangleIDs, std::vector<FIndex3i>& Triples,
                         const std::vector<size_t>& FirstTriangleOf, const std::vector<int32_t>& BaseOf, const FRecordings& Recordings)
{
    std::vector<int32_t> IDs(TriangleIDs.size(), -1);
    ForEachRecording(Recordings, TriangleIDs.size(), [&](size_t R) {
        for (size_t I = FirstTriangleOf[R]; I < FirstTriangleOf[R + 1]; ++I)
        {
            FIndex3i& T = Triples[I];
            if (TriangleIDs[I] < 0 || T.A < 0)
                continue;
            T = FIndex3i(T.A + BaseOf[R], T.B + BaseOf[R], T.C + BaseOf[R]);
            IDs[I] = TriangleIDs[I];
        }
    });
    Overlay->SetTriangles(IDs, Triples);
}
}

void FZVModelGridChunkRecording::Reset()
{
    Positions.clear();
    Colors.clear();
    Normals.clear();
    UVs.clear();
    NumGroups = 0;
    Triangles.clear();
}

int32_t FZVModelGridChunkRecording::AppendVertex(const ZV::Vector3d& Position)
{
    return int32_t(Positions.push_back(Position));
}

int32_t FZVModelGridChunkRecording::AppendTriangle(const ZV::Index3i& Vertices, int32_t GroupID)
{
    ZV::ModelGridChunkTriangle Triangle;
    Triangle.Vertices = Vertices;
    Triangle.Group = GroupID;
    Triangle.Normals = Triangle.Colors = Triangle.UVs = Unset;
    return int32_t(Triangles.push_back(Triangle));
}

void FZVModelGridChunkRecording::SetTriangleMaterialID(int32_t Triangle, int32_t MaterialID)
{
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].MaterialId = MaterialID;
}

int32_t FZVModelGridChunkRecording::AppendColor(const ZV::Vector4f& Color, bool)
{
    return int32_t(Colors.push_back(Color));
}

void FZVModelGridChunkRecording::SetTriangleColors(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].Colors = Elements;
}

int32_t FZVModelGridChunkRecording::AppendNormal(const ZV::Vector3f& Normal)
{
    return int32_t(Normals.push_back(Normal));
}

void FZVModelGridChunkRecording::SetTriangleNormals(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].Normals = Elements;
}

int32_t FZVModelGridChunkRecording::AppendUV(const ZV::Vector2f& UV)
{
    return int32_t(UVs.push_back(UV));
}

void FZVModelGridChunkRecording::SetTriangleUVs(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
    {
        Triangles[size_t(Triangle)].UVs = Elements;
        Triangles[size_t(Triangle)].bHasUVs = true;
    }
}

void FZVModelGridChunkRecording::AppendBatch(const ZV::ModelGridChunkMeshBatch& Batch)
{
    const int32_t VertexBase = int32_t(Positions.size()), ColorBase = int32_t(Colors.size());
    const int32_t NormalBase = int32_t(Normals.size()), UVBase = int32_t(UVs.size()), GroupBase = NumGroups;
    AppendCopy(Positions, Batch.Positions, Batch.NumPositions);
    AppendCopy(Colors, Batch.Colors, Batch.NumColors);
    AppendCopy(Normals, Batch.Normals, Batch.NumNormals);
    AppendCopy(UVs, Batch.UVs, Batch.NumUVs);
    NumGroups += std::max(0, Batch.NumGroups);
    // A batch-local index outside its batch stays outside the recording, so it still maps to unset.
    const auto Shift = [](const ZV::Index3i& Local, int32_t Base, int32_t Count) {
        const auto One = [&](int32_t I) { return uint32_t(I) < uint32_t(Count) ? I + Base : -1; };
        return ZV::Index3i(One(Local.a), One(Local.b), One(Local.c));
    };
    const size_t FirstTriangle = Triangles.append_n(size_t(std::max(0, Batch.NumTriangles)));
    ZV::ModelGridChunkTriangle* Out = Triangles.data() + FirstTriangle;
    for (int32_t I = 0; I < Batch.NumTriangles; ++I)
    {
        ZV::ModelGridChunkTriangle T = Batch.Triangles[I];
        T.Vertices = Shift(T.Vertices, VertexBase, Batch.NumPositions);
        T.Normals = Shift(T.Normals, NormalBase, Batch.NumNormals);
        T.Colors = Shift(T.Colors, ColorBase, Batch.NumColors);
        T.UVs = Shift(T.UVs, UVBase, Batch.NumUVs);
        T.Group = uint32_t(T.Group) < uint32_t(std::max(0, Batch.NumGroups)) ? T.Group + GroupBase : -1;
        Out[I] = T;
    }
}

namespace
{
/** Triangles of all recordings in the mesh's terms, and each recording's first-use group numbers. */
struct FTranslatedTriangles
{
    std::vector<FIndex3i> Vertices;
    std::vector<int32_t> Groups;  // local first-use ordinals until the bases are added; -1 for group 0
    std::vector<int32_t> MaterialValues;
    std::vector<int32_t> NumUsedGroups;
};

/** Numbers the groups that the triangles marked by Accepted use, per recording, in first-use order,
    and turns them into mesh groups running on from FirstGroup (group 0 for an unknown group). */
template <typename AcceptedFn>
int32_t NumberGroups(const FRecordings& Recordings, const std::vector<size_t>& FirstTriangleOf, int32_t FirstGroup,
                     AcceptedFn&& Accepted, FTranslatedTriangles& Out)
{
    const std::vector<size_t> FirstGroupOf = PrefixOffsets(Recordings, [](const FZVModelGridChunkRecording& R) { return std::max(0, R.NumGroups); });
    std::vector<int32_t> Ordinals(FirstGroupOf.back(), -1);
    Out.NumUsedGroups.assign(Recordings.size(), 0);
    const size_t NumTriangles = FirstTriangleOf.back();
    ForEachRecording(Recordings, NumTriangles, [&](size_t R) {
        const FZVModelGridChunkRecording& Recording = *Recordings[R];
        FFirstUseNumbering Numbering(Ordinals.data() + FirstGroupOf[R], nullptr);
        size_t I = FirstTriangleOf[R];
        for (const ZV::ModelGridChunkTriangle& T : Recording.Triangles)
        {
            const bool bKnown = Accepted(I) && uint32_t(T.Group) < uint32_t(Recording.NumGroups);
            Out.Groups[I++] = bKnown ? Numbering.Number(T.Group) : -1;
        }
        Out.NumUsedGroups[R] = Numbering.GetCount();
    });
    std::vector<int32_t> BaseOf(Recordings.size());
    int32_t Next = FirstGroup;
    for (size_t R = 0; R < Recordings.size(); ++R)
    {
        BaseOf[R] = Next;
        Next += Out.NumUsedGroups[R];
    }
    ForEachRecording(Recordings, NumTriangles, [&](size_t R) {
        for (size_t I = FirstTriangleOf[R]; I < FirstTriangleOf[R + 1]; ++I)
            Out.Groups[I] = Out.Groups[I] >= 0 ? Out.Groups[I] + BaseOf[R] : 0;
    });
    return Next;
}

/** Vertex ids and material values of every triangle; Groups sized for NumberGroups. */
void TranslateTriangles(const FRecordings& Recordings, const std::vector<size_t>& FirstVertexOf, const std::vector<size_t>& FirstTriangleOf,
                        const FRecordedVertexIDs& VertexIDs, FTranslatedTriangles& Out)
{
    const size_t NumTriangles = FirstTriangleOf.back();
    Out.Vertices.resize(NumTriangles);
    Out.Groups.resize(NumTriangles);
    Out.MaterialValues.resize(NumTriangles);
    ForEachRecording(Recordings, NumTriangles, [&](size_t R) {
        const FZVModelGridChunkRecording& Recording = *Recordings[R];
        const size_t FirstVertex = FirstVertexOf[R], NumRecordingVertices = Recording.Positions.size();
        const auto MapVertex = [&](int32_t I) { return uint32_t(I) < NumRecordingVertices ? VertexIDs[FirstVertex + size_t(I)] : -1; };
        size_t I = FirstTriangleOf[R];
        for (const ZV::ModelGridChunkTriangle& T : Recording.Triangles)
        {
            Out.Vertices[I] = FIndex3i(MapVertex(T.Vertices.a), MapVertex(T.Vertices.b), MapVertex(T.Vertices.c));
            Out.MaterialValues[I] = T.MaterialId;
            ++I;
        }
    });
}

}

void FZVModelGridChunkRecording::WriteTo(const FRecordings& Recordings, FDynamicMesh3& Mesh, FZVChunkRecordingWriteParts Parts)
{
    FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    FDynamicMeshColorOverlay* ColorOverlay = Attributes ? Attributes->PrimaryColors() : nullptr;
    FDynamicMeshNormalOverlay* NormalOverlay = Attributes ? Attributes->PrimaryNormals() : nullptr;
    FDynamicMeshUVOverlay* UVOverlay = Parts.bUVs && Attributes && Attributes->NumUVLayers() > 0 ? Attributes->PrimaryUV() : nullptr;
    FDynamicMeshMaterialAttribute* MaterialIDs = Parts.bMaterialIDs && Attributes ? Attributes->GetMaterialID() : nullptr;

    const std::vector<size_t> FirstVertexOf = PrefixOffsets(Recordings, [](const FZVModelGridChunkRecording& R) { return R.Positions.size(); });
    const std::vector<size_t> FirstTriangleOf = PrefixOffsets(Recordings, [](const FZVModelGridChunkRecording& R) { return R.Triangles.size(); });
    const size_t NumVertices = FirstVertexOf.back(), NumTriangles = FirstTriangleOf.back();
    Mesh.ReserveVertices(Mesh.MaxVertexID() + int32_t(NumVertices));
    Mesh.ReserveTriangles(Mesh.MaxTriangleID() + int32_t(NumTriangles));
    const FRecordedVertexIDs VertexIDs = AppendRecordedVertices(Recordings, FirstVertexOf, NumTriangles, Mesh);

    // Groups are numbered over the triangles the mesh accepted, so they go in after the append: a
    // refused triangle that was first to use a group must not take a group id (nor raise the
    // mesh's next free one), as it takes none when block meshes are appended one by one.
    FTranslatedTriangles Translated;
    TranslateTriangles(Recordings, FirstVertexOf, FirstTriangleOf, VertexIDs, Translated);
    std::vector<int32_t> TriangleIDs;
    Mesh.AppendTriangles(Translated.Vertices, /*Groups=*/{}, TriangleIDs);
    const auto Accepted = [&](size_t I) { return TriangleIDs[I] >= 0; };
    if (Mesh.HasTriangleGroups())
    {
        const int32_t NextGroup = NumberGroups(Recordings, FirstTriangleOf, Mesh.MaxGroupID(), Accepted, Translated);
        for (size_t I = 0; I < NumTriangles; ++I)
            if (Accepted(I))
                Mesh.SetTriangleGroup(TriangleIDs[I], Translated.Groups[I]);
        Mesh.SetGroupIDCounterAtLeast(NextGroup);
    }

    // Elements: numbered per recording over the accepted triangles, then appended packed.
    FElementKind<ZV::Vector4f> ColorKind{&ZV::ModelGridChunkMeshArrays::Colors, ColorOverlay != nullptr};
    FElementKind<ZV::Vector3f> NormalKind{&ZV::ModelGridChunkMeshArrays::Normals, NormalOverlay != nullptr};
    FElementKind<ZV::Vector2f> UVKind{&ZV::ModelGridChunkMeshArrays::UVs, UVOverlay != nullptr};
    ColorKind.Prepare(Recordings);
    NormalKind.Prepare(Recordings);
    UVKind.Prepare(Recordings);
    std::vector<FIndex3i> ColorTriples(NumTriangles), NormalTriples(NumTriangles), UVTriples(NumTriangles);
    ForEachRecording(Recordings, NumTriangles, [&](size_t R) {
        const FZVModelGridChunkRecording& Recording = *Recordings[R];
        FFirstUseNumbering Colors = ColorKind.Numbering(R), Normals = NormalKind.Numbering(R), UVs = UVKind.Numbering(R);
        size_t I = FirstTriangleOf[R];
        for (const ZV::ModelGridChunkTriangle& T : Recording.Triangles)
        {
            const bool bIn = Accepted(I);
            UVTriples[I] = UVKind.NumberTriangle(T.UVs, Recording.UVs.size(), bIn && T.bHasUVs, UVs);
            NormalTriples[I] = NormalKind.NumberTriangle(T.Normals, Recording.Normals.size(), bIn, Normals);
            ColorTriples[I] = ColorKind.NumberTriangle(T.Colors, Recording.Colors.size(), bIn, Colors);
            ++I;
        }
        ColorKind.NumUsed[R] = Colors.GetCount();
        NormalKind.NumUsed[R] = Normals.GetCount();
        UVKind.NumUsed[R] = UVs.GetCount();
    });
    if (NormalOverlay)
    {
        NormalKind.AppendUsed(Recordings, NumTriangles, NormalOverlay);
        SetOverlayTriangles(NormalOverlay, TriangleIDs, NormalTriples, FirstTriangleOf, NormalKind.BaseOf, Recordings);
    }
    if (ColorOverlay)
    {
        ColorKind.AppendUsed(Recordings, NumTriangles, ColorOverlay);
        SetOverlayTriangles(ColorOverlay, TriangleIDs, ColorTriples, FirstTriangleOf, ColorKind.BaseOf, Recordings);
    }
    if (UVOverlay)
    {
        UVKind.AppendUsed(Recordings, NumTriangles, UVOverlay);
        SetOverlayTriangles(UVOverlay, TriangleIDs, UVTriples, FirstTriangleOf, UVKind.BaseOf, Recordings);
    }
    if (MaterialIDs)
        for (size_t I = 0; I < NumTriangles; ++I)
            if (TriangleIDs[I] >= 0)
                MaterialIDs->SetValue(TriangleIDs[I], Translated.MaterialValues[I]);
}

void FZVModelGridChunkRecordingWriter::VisitChunkMesh(ZV::IModelGridChunkMeshBuilder& Builder)
{
    if (const auto* Recording = dynamic_cast<const FZVModelGridChunkRecording*>(&Builder))
        Pending.push_back(Recording);
}

void FZVModelGridChunkRecordingWriter::Finish()
{
    if (Pending.empty())
        return;
    FZVModelGridChunkRecording::WriteTo(Pending, Target, Parts);
    Pending.clear();
}
