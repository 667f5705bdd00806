// Recording the mesher's chunk output in flat arrays and writing it into a dynamic mesh in one pass.

#include "Tools/ModelGridEditor/ModelGridChunkRecording.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>

using namespace UE::Geometry;

namespace
{
// Collects mesh data in flat lists whose indices count from the start of the recording, either one
// element at a time or a batch at a time. WriteTo then joins several recordings, in list order,
// into one dynamic mesh: vertices first, then overlay elements and group ranges, then the
// triangles translated to mesh ids, and last the per-triangle overlay and material settings, which
// need the new triangle ids. The writer class gathers recordings as they are visited and hands
// them to WriteTo together in Finish.
const ZV::Index3i Unset(-1, -1, -1);
constexpr size_t ParallelTriangleThreshold = 65536;

bool IsSet(const FIndex3i& Index)
{
    return Index.A >= 0 && Index.B >= 0 && Index.C >= 0;
}

/** Appends Count values (none when Count is not positive) at the end of List. */
template <typename T> void AppendCopy(ZV::unsafe_vector<T>& List, const T* Values, int32_t Count)
{
    // Must come before the cast to size_t, which would turn a negative count into a huge one.
    if (Count <= 0)
        return;
    const size_t First = List.append_n(size_t(Count));
    std::copy(Values, Values + Count, List.data() + First);
}

/** Appends every recording's positions, in order, and returns the mesh's id of each. A mesh
    without free vertex ids takes them in one bulk append (the ids one-by-one appends would give);
    one with free ids appends one by one, so that its free ids are reused as before. */
std::vector<int32_t> AppendRecordedVertices(const std::vector<const FModelGridChunkRecording*>& Recordings, size_t NumVertices,
                                            FDynamicMesh3& Mesh)
{
    std::vector<int32_t> IDs(NumVertices);
    if (!Mesh.IsCompactV())
    {
        size_t I = 0;
        for (const FModelGridChunkRecording* Recording : Recordings)
            for (const ZV::Vector3d& P : Recording->Positions)
                IDs[I++] = Mesh.AppendVertex(FVector3d(P.x, P.y, P.z));
        return IDs;
    }
    std::vector<FVector3d> Positions;
    Positions.reserve(NumVertices);
    for (const FModelGridChunkRecording* Recording : Recordings)
        for (const ZV::Vector3d& P : Recording->Positions)
            Positions.emplace_back(P.x, P.y, P.z);
    const int32_t First = Mesh.AppendVertices(Positions);
    // With First at 10 and three vertices the ids are 10, 11 and 12. When the bulk append fails,
    // every id is -1, and so is each triangle corner that maps to one.
    for (size_t I = 0; I < NumVertices; ++I)
        IDs[I] = First == FDynamicMesh3::InvalidID ? -1 : First + int32_t(I);
    return IDs;
}
}

void FModelGridChunkRecording::Reset()
{
    Positions.clear();
    Colors.clear();
    Normals.clear();
    UVs.clear();
    NumGroups = 0;
    Triangles.clear();
}

int32_t FModelGridChunkRecording::AppendVertex(const ZV::Vector3d& Position)
{
    // The result is an index into this recording, the kind AppendTriangle expects in Vertices;
    // WriteTo alone turns it into a mesh id.
    return int32_t(Positions.push_back(Position));
}

int32_t FModelGridChunkRecording::AppendTriangle(const ZV::Index3i& Vertices, int32_t GroupID)
{
    ZV::ModelGridChunkTriangle Triangle;
    Triangle.Vertices = Vertices;
    Triangle.Group = GroupID;
    // A triangle whose setters are never called keeps these unset triples, so WriteTo leaves it
    // out of the overlays.
    Triangle.Normals = Triangle.Colors = Triangle.UVs = Unset;
    return int32_t(Triangles.push_back(Triangle));
}

void FModelGridChunkRecording::SetTriangleMaterialID(int32_t Triangle, int32_t MaterialID)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails like
    // an index past the end. The other triangle setters rely on the same test, and a bad index is
    // ignored without a report.
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].MaterialId = MaterialID;
}

int32_t FModelGridChunkRecording::AppendColor(const ZV::Vector4f& Color, bool)
{
    return int32_t(Colors.push_back(Color));
}

void FModelGridChunkRecording::SetTriangleColors(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].Colors = Elements;
}

int32_t FModelGridChunkRecording::AppendNormal(const ZV::Vector3f& Normal)
{
    return int32_t(Normals.push_back(Normal));
}

void FModelGridChunkRecording::SetTriangleNormals(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].Normals = Elements;
}

int32_t FModelGridChunkRecording::AppendUV(const ZV::Vector2f& UV)
{
    return int32_t(UVs.push_back(UV));
}

void FModelGridChunkRecording::SetTriangleUVs(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
    {
        Triangles[size_t(Triangle)].UVs = Elements;
        // The flag is raised whatever Elements holds. WriteTo asks for both the flag and a valid
        // triple before it sets UVs.
        Triangles[size_t(Triangle)].bHasUVs = true;
    }
}

void FModelGridChunkRecording::AppendBatch(const ZV::ModelGridChunkMeshBatch& Batch)
{
    // The bases have to be read before anything is appended, because they are the list sizes at
    // which this batch's values will start. With 100 positions recorded and a batch of 4, local
    // vertices 0 to 3 become 100 to 103.
    const int32_t VertexBase = int32_t(Positions.size()), ColorBase = int32_t(Colors.size());
    const int32_t NormalBase = int32_t(Normals.size()), UVBase = int32_t(UVs.size()), GroupBase = NumGroups;
    AppendCopy(Positions, Batch.Positions, Batch.NumPositions);
    AppendCopy(Colors, Batch.Colors, Batch.NumColors);
    AppendCopy(Normals, Batch.Normals, Batch.NumNormals);
    AppendCopy(UVs, Batch.UVs, Batch.NumUVs);
    NumGroups += std::max(0, Batch.NumGroups);
    // A batch-local index outside its batch stays outside the recording, so it still maps to unset.
    const auto Shift = [](const ZV::Index3i& Local, int32_t Base, int32_t Count) {
        // With a base of 100 and a count of 4, local index 3 gives 103, while 4 and -1 both give
        // -1. Without the check, index 4 could land on a vertex of the next batch.
        const auto One = [&](int32_t I) { return uint32_t(I) < uint32_t(Count) ? I + Base : -1; };
        return ZV::Index3i(One(Local.a), One(Local.b), One(Local.c));
    };
    // Makes room for the whole batch at once; the loop below then fills each new entry.
    const size_t FirstTriangle = Triangles.append_n(size_t(std::max(0, Batch.NumTriangles)));
    ZV::ModelGridChunkTriangle* Out = Triangles.data() + FirstTriangle;
    for (int32_t I = 0; I < Batch.NumTriangles; ++I)
    {
        // Starts from a copy, so the material id and the UV flag carry over unchanged while the
        // indices are shifted.
        ZV::ModelGridChunkTriangle T = Batch.Triangles[I];
        T.Vertices = Shift(T.Vertices, VertexBase, Batch.NumPositions);
        T.Normals = Shift(T.Normals, NormalBase, Batch.NumNormals);
        T.Colors = Shift(T.Colors, ColorBase, Batch.NumColors);
        T.UVs = Shift(T.UVs, UVBase, Batch.NumUVs);
        // With 5 groups already recorded, local group 1 becomes 6. A group outside the batch
        // becomes -1, which WriteTo later turns into group 0.
        T.Group = uint32_t(T.Group) < uint32_t(std::max(0, Batch.NumGroups)) ? T.Group + GroupBase : -1;
        Out[I] = T;
    }
}

// The pointers are followed without a null check, so each must name a live recording. A mesh
// without attributes still receives vertices, triangles and groups; only the overlay and material
// steps drop out.
void FModelGridChunkRecording::WriteTo(const std::vector<const FModelGridChunkRecording*>& Recordings, FDynamicMesh3& Mesh)
{
    FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    FDynamicMeshColorOverlay* ColorOverlay = Attributes ? Attributes->PrimaryColors() : nullptr;
    FDynamicMeshNormalOverlay* NormalOverlay = Attributes ? Attributes->PrimaryNormals() : nullptr;
    FDynamicMeshUVOverlay* UVOverlay = Attributes && Attributes->NumUVLayers() > 0 ? Attributes->PrimaryUV() : nullptr;
    FDynamicMeshMaterialAttribute* MaterialIDs = Attributes ? Attributes->GetMaterialID() : nullptr;

    // Where each recording's vertices and triangles start in the combined lists.
    const size_t NumRecordings = Recordings.size();
    // Running totals with one extra entry: recordings of 4 and 6 vertices give 0, 4, 10, so the
    // last entry is the total and each recording owns the range up to the next entry.
    std::vector<size_t> FirstVertexOf(NumRecordings + 1, 0), FirstTriangleOf(NumRecordings + 1, 0);
    for (size_t R = 0; R < NumRecordings; ++R)
    {
        FirstVertexOf[R + 1] = FirstVertexOf[R] + Recordings[R]->Positions.size();
        FirstTriangleOf[R + 1] = FirstTriangleOf[R] + Recordings[R]->Triangles.size();
    }
    const size_t NumVertices = FirstVertexOf[NumRecordings], NumTriangles = FirstTriangleOf[NumRecordings];
    Mesh.ReserveVertices(Mesh.MaxVertexID() + int32_t(NumVertices));
    Mesh.ReserveTriangles(Mesh.MaxTriangleID() + int32_t(NumTriangles));

    const std::vector<int32_t> VertexIDs = AppendRecordedVertices(Recordings, NumVertices, Mesh);

    // Element values go in packed, so their ids run on from each recording's first one; groups
    // likewise run on from the mesh's next free group.
    const auto AppendAll = [](auto* Overlay, const auto& Values) {
        return Overlay && !Values.empty() ? Overlay->AppendElements(Values.data(), int32_t(Values.size())) : -1;
    };
    struct FRecordingBases
    {
        int32_t Color = -1, Normal = -1, UV = -1, Group = 0;
    };
    std::vector<FRecordingBases> Bases(NumRecordings);
    for (size_t R = 0; R < NumRecordings; ++R)
    {
        const FModelGridChunkRecording& Recording = *Recordings[R];
        Bases[R] = {AppendAll(ColorOverlay, Recording.Colors), AppendAll(NormalOverlay, Recording.Normals),
                    AppendAll(UVOverlay, Recording.UVs), Mesh.MaxGroupID()};
        // Moves the counter past this recording's groups before the next one reads it, so their
        // ranges cannot overlap. If MaxGroupID is 3 and the recordings have 2 and 4 groups, their
        // bases are 3 and 5.
        Mesh.SetGroupIDCounterAtLeast(Mesh.MaxGroupID() + std::max(0, Recording.NumGroups));
    }

    // Each recording's triangles fill their own range of the lists, so recordings translate in
    // parallel; a preview column's few thousand triangles are not worth waking the workers.
    const auto Elements = [](const ZV::Index3i& Local, int32_t First, size_t Count) {
        // One bad corner unsets the whole triple. With First at 20 and 3 elements, (0, 1, 2)
        // becomes (20, 21, 22), but (0, 1, 3) becomes (-1, -1, -1).
        const bool bSet = First >= 0 && uint32_t(Local.a) < Count && uint32_t(Local.b) < Count && uint32_t(Local.c) < Count;
        return bSet ? FIndex3i(First + Local.a, First + Local.b, First + Local.c) : FIndex3i(-1, -1, -1);
    };
    std::vector<FIndex3i> NewTriangles(NumTriangles), ColorTriples(NumTriangles), NormalTriples(NumTriangles), UVTriples(NumTriangles);
    std::vector<int32_t> Groups(NumTriangles), MaterialValues(NumTriangles);
    // Bytes rather than std::vector<bool>, whose packed bits would make recordings on different
    // threads write to the same byte at the edges of their ranges.
    std::vector<uint8_t> HasUVs(NumTriangles);
    ParallelFor(int32(NumRecordings), [&](int32 R) {
        const FModelGridChunkRecording& Recording = *Recordings[size_t(R)];
        const FRecordingBases& Base = Bases[size_t(R)];
        const int32_t* RecordingVertexIDs = VertexIDs.data() + FirstVertexOf[size_t(R)];
        const size_t NumRecordingVertices = Recording.Positions.size();
        const auto MapVertex = [&](int32_t I) { return uint32_t(I) < NumRecordingVertices ? RecordingVertexIDs[I] : -1; };
        // Grows by one per triangle, so it stays inside this recording's range and no two tasks
        // write the same entry.
        size_t I = FirstTriangleOf[size_t(R)];
        for (const ZV::ModelGridChunkTriangle& T : Recording.Triangles)
        {
            NewTriangles[I] = FIndex3i(MapVertex(T.Vertices.a), MapVertex(T.Vertices.b), MapVertex(T.Vertices.c));
            // With a base of 3, local group 1 becomes mesh group 4; a group outside the recording
            // falls back to 0.
            Groups[I] = uint32_t(T.Group) < uint32_t(Recording.NumGroups) ? Base.Group + T.Group : 0;
            MaterialValues[I] = T.MaterialId;
            ColorTriples[I] = Elements(T.Colors, Base.Color, Recording.Colors.size());
            NormalTriples[I] = Elements(T.Normals, Base.Normal, Recording.Normals.size());
            UVTriples[I] = Elements(T.UVs, Base.UV, Recording.UVs.size());
            HasUVs[I] = T.bHasUVs;
            ++I;
        }
    }, /*bForceSingleThread=*/NumTriangles < ParallelTriangleThreshold);
    std::vector<int32_t> TriangleIDs;
    // TriangleIDs lines up with NewTriangles entry by entry, which is why the steps below can use
    // one index for ids, triples and materials.
    Mesh.AppendTriangles(NewTriangles, Groups, TriangleIDs);

    // A refused triangle, or one an overlay leaves unset, takes id -1 there and is skipped.
    const auto SetOverlay = [&TriangleIDs](auto* Overlay, const std::vector<FIndex3i>& Triples, const std::vector<uint8_t>* Only) {
        if (!Overlay)
            return;
        std::vector<int32_t> IDs(TriangleIDs.size(), -1);
        // Only is null for normals and colors, where a valid triple is enough; for UVs it also
        // demands the triangle's own flag.
        for (size_t I = 0; I < TriangleIDs.size(); ++I)
            if (TriangleIDs[I] >= 0 && IsSet(Triples[I]) && (!Only || (*Only)[I]))
                IDs[I] = TriangleIDs[I];
        Overlay->SetTriangles(IDs, Triples);
    };
    SetOverlay(NormalOverlay, NormalTriples, nullptr);
    SetOverlay(ColorOverlay, ColorTriples, nullptr);
    SetOverlay(UVOverlay, UVTriples, &HasUVs);
    if (MaterialIDs)
        for (size_t I = 0; I < TriangleIDs.size(); ++I)
            if (TriangleIDs[I] >= 0)
                MaterialIDs->SetValue(TriangleIDs[I], MaterialValues[I]);
}

void FModelGridChunkRecordingWriter::VisitChunkMesh(ZV::IModelGridChunkMeshBuilder& Builder)
{
    // Builders of another type are passed over. Only the pointer is kept, so a recording must stay
    // alive and must not be reset until Finish has run.
    if (const auto* Recording = dynamic_cast<const FModelGridChunkRecording*>(&Builder))
        Pending.push_back(Recording);
}

void FModelGridChunkRecordingWriter::Finish()
{
    if (Pending.empty())
        return;
    FModelGridChunkRecording::WriteTo(Pending, Target);
    // Emptying the list makes a second Finish do nothing instead of writing the same chunks again.
    Pending.clear();
}
