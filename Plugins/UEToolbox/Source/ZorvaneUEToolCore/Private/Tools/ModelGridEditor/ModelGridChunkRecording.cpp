// Recording the mesher's chunk output in flat arrays and writing it into a dynamic mesh in one pass.

#include "Tools/ModelGridEditor/ModelGridChunkRecording.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

using namespace UE::Geometry;

namespace
{
const ZV::Index3i Unset(-1, -1, -1);

/** Maps recorded element indices to the target's ids; an index outside the recording maps to -1. */
FIndex3i MapIndex(const std::vector<int32_t>& IDs, const ZV::Index3i& Local)
{
    const auto Map = [&IDs](int32_t I) { return uint32_t(I) < uint32_t(IDs.size()) ? IDs[size_t(I)] : -1; };
    return FIndex3i(Map(Local.a), Map(Local.b), Map(Local.c));
}

bool IsSet(const FIndex3i& Index)
{
    return Index.A >= 0 && Index.B >= 0 && Index.C >= 0;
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
    Positions.push_back(Position);
    return int32_t(Positions.size()) - 1;
}

int32_t FModelGridChunkRecording::AppendTriangle(const ZV::Index3i& Vertices, int32_t GroupID)
{
    ZV::ModelGridChunkTriangle Triangle;
    Triangle.Vertices = Vertices;
    Triangle.Group = GroupID;
    Triangle.Normals = Triangle.Colors = Triangle.UVs = Unset;
    Triangles.push_back(Triangle);
    return int32_t(Triangles.size()) - 1;
}

void FModelGridChunkRecording::SetTriangleMaterialID(int32_t Triangle, int32_t MaterialID)
{
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].MaterialId = MaterialID;
}

int32_t FModelGridChunkRecording::AppendColor(const ZV::Vector4f& Color, bool)
{
    Colors.push_back(Color);
    return int32_t(Colors.size()) - 1;
}

void FModelGridChunkRecording::SetTriangleColors(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].Colors = Elements;
}

int32_t FModelGridChunkRecording::AppendNormal(const ZV::Vector3f& Normal)
{
    Normals.push_back(Normal);
    return int32_t(Normals.size()) - 1;
}

void FModelGridChunkRecording::SetTriangleNormals(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
        Triangles[size_t(Triangle)].Normals = Elements;
}

int32_t FModelGridChunkRecording::AppendUV(const ZV::Vector2f& UV)
{
    UVs.push_back(UV);
    return int32_t(UVs.size()) - 1;
}

void FModelGridChunkRecording::SetTriangleUVs(int32_t Triangle, const ZV::Index3i& Elements)
{
    if (uint32_t(Triangle) < Triangles.size())
    {
        Triangles[size_t(Triangle)].UVs = Elements;
        Triangles[size_t(Triangle)].bHasUVs = true;
    }
}

void FModelGridChunkRecording::AppendBatch(const ZV::ModelGridChunkMeshBatch& Batch)
{
    const int32_t VertexBase = int32_t(Positions.size()), ColorBase = int32_t(Colors.size());
    const int32_t NormalBase = int32_t(Normals.size()), UVBase = int32_t(UVs.size()), GroupBase = NumGroups;
    Positions.insert(Positions.end(), Batch.Positions, Batch.Positions + std::max(0, Batch.NumPositions));
    Colors.insert(Colors.end(), Batch.Colors, Batch.Colors + std::max(0, Batch.NumColors));
    Normals.insert(Normals.end(), Batch.Normals, Batch.Normals + std::max(0, Batch.NumNormals));
    UVs.insert(UVs.end(), Batch.UVs, Batch.UVs + std::max(0, Batch.NumUVs));
    NumGroups += std::max(0, Batch.NumGroups);
    // A batch-local index outside its batch stays outside the recording, so it still maps to unset.
    const auto Shift = [](const ZV::Index3i& Local, int32_t Base, int32_t Count) {
        const auto One = [&](int32_t I) { return uint32_t(I) < uint32_t(Count) ? I + Base : -1; };
        return ZV::Index3i(One(Local.a), One(Local.b), One(Local.c));
    };
    for (int32_t I = 0; I < Batch.NumTriangles; ++I)
    {
        ZV::ModelGridChunkTriangle T = Batch.Triangles[I];
        T.Vertices = Shift(T.Vertices, VertexBase, Batch.NumPositions);
        T.Normals = Shift(T.Normals, NormalBase, Batch.NumNormals);
        T.Colors = Shift(T.Colors, ColorBase, Batch.NumColors);
        T.UVs = Shift(T.UVs, UVBase, Batch.NumUVs);
        T.Group = uint32_t(T.Group) < uint32_t(std::max(0, Batch.NumGroups)) ? T.Group + GroupBase : -1;
        Triangles.push_back(T);
    }
}

void FModelGridChunkRecording::WriteTo(const std::vector<const FModelGridChunkRecording*>& Recordings, FDynamicMesh3& Mesh)
{
    FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    FDynamicMeshColorOverlay* ColorOverlay = Attributes ? Attributes->PrimaryColors() : nullptr;
    FDynamicMeshNormalOverlay* NormalOverlay = Attributes ? Attributes->PrimaryNormals() : nullptr;
    FDynamicMeshUVOverlay* UVOverlay = Attributes && Attributes->NumUVLayers() > 0 ? Attributes->PrimaryUV() : nullptr;
    FDynamicMeshMaterialAttribute* MaterialIDs = Attributes ? Attributes->GetMaterialID() : nullptr;
    size_t NumVertices = 0, NumTriangles = 0;
    for (const FModelGridChunkRecording* Recording : Recordings)
    {
        NumVertices += Recording->Positions.size();
        NumTriangles += Recording->Triangles.size();
    }
    Mesh.ReserveVertices(Mesh.MaxVertexID() + int32_t(NumVertices));
    Mesh.ReserveTriangles(Mesh.MaxTriangleID() + int32_t(NumTriangles));

    // Element values go in packed, so their ids run on from each recording's first one.
    const auto AppendAll = [](auto* Overlay, const auto& Values) {
        return Overlay && !Values.empty() ? Overlay->AppendElements(Values.data(), int32_t(Values.size())) : -1;
    };
    const auto Elements = [](const ZV::Index3i& Local, int32_t First, size_t Count) {
        const bool bSet = First >= 0 && uint32_t(Local.a) < Count && uint32_t(Local.b) < Count && uint32_t(Local.c) < Count;
        return bSet ? FIndex3i(First + Local.a, First + Local.b, First + Local.c) : FIndex3i(-1, -1, -1);
    };
    std::vector<FIndex3i> NewTriangles, ColorTriples, NormalTriples, UVTriples;
    std::vector<int32_t> Groups, MaterialValues;
    std::vector<bool> HasUVs;
    NewTriangles.reserve(NumTriangles);
    Groups.reserve(NumTriangles);
    for (const FModelGridChunkRecording* Recording : Recordings)
    {
        std::vector<int32_t> VertexIDs(Recording->Positions.size());
        for (size_t I = 0; I < Recording->Positions.size(); ++I)
        {
            const ZV::Vector3d& P = Recording->Positions[I];
            VertexIDs[I] = Mesh.AppendVertex(FVector3d(P.x, P.y, P.z));
        }
        const int32_t FirstColor = AppendAll(ColorOverlay, Recording->Colors);
        const int32_t FirstNormal = AppendAll(NormalOverlay, Recording->Normals);
        const int32_t FirstUV = AppendAll(UVOverlay, Recording->UVs);
        const int32_t FirstGroup = Mesh.MaxGroupID();
        for (int32_t Group = 0; Group < Recording->NumGroups; ++Group)
            Mesh.AllocateTriangleGroup();
        for (const ZV::ModelGridChunkTriangle& T : Recording->Triangles)
        {
            NewTriangles.push_back(MapIndex(VertexIDs, T.Vertices));
            Groups.push_back(uint32_t(T.Group) < uint32_t(Recording->NumGroups) ? FirstGroup + T.Group : 0);
            MaterialValues.push_back(T.MaterialId);
            ColorTriples.push_back(Elements(T.Colors, FirstColor, Recording->Colors.size()));
            NormalTriples.push_back(Elements(T.Normals, FirstNormal, Recording->Normals.size()));
            UVTriples.push_back(Elements(T.UVs, FirstUV, Recording->UVs.size()));
            HasUVs.push_back(T.bHasUVs);
        }
    }
    std::vector<int32_t> TriangleIDs;
    Mesh.AppendTriangles(NewTriangles, Groups, TriangleIDs);

    // A refused triangle, or one an overlay leaves unset, takes id -1 there and is skipped.
    const auto SetOverlay = [&TriangleIDs](auto* Overlay, const std::vector<FIndex3i>& Triples, const std::vector<bool>* Only) {
        if (!Overlay)
            return;
        std::vector<int32_t> IDs(TriangleIDs.size(), -1);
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
    if (const auto* Recording = dynamic_cast<const FModelGridChunkRecording*>(&Builder))
        Pending.push_back(Recording);
}

void FModelGridChunkRecordingWriter::Finish()
{
    if (Pending.empty())
        return;
    FModelGridChunkRecording::WriteTo(Pending, Target);
    Pending.clear();
}
