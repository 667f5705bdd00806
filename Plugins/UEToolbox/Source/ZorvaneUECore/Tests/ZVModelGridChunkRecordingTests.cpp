// Flat chunk recordings written in bulk must give the same meshes as the mesher's dynamic-mesh
// builders appended one by one: same triangles, positions, groups, normals, colours, UVs and
// material ids, into empty targets and into targets that already hold a mesh.

#include "ZVModelGridChunkRecording.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ZVDynamicMeshChunkBuilder.h"
#include "ZVExpectSameGridMeshes.h"
#include "ZVTaskParallelForBackend.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridMesher.h"

#include <gtest/gtest.h>

#include <functional>

using namespace UE::Geometry;

namespace
{
void PrepareTarget(FDynamicMesh3& Mesh)
{
    Mesh.EnableTriangleGroups(0);
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnablePrimaryColors();
    Mesh.Attributes()->EnableMaterialID();
    Mesh.Attributes()->SetNumUVLayers(1);
}

/** A target that already holds a mesh and, with bWithFreedVertices, free vertex ids left by a
    removed triangle, which appends one by one reuse. */
void PrepareHoldingTarget(FDynamicMesh3& Mesh, bool bWithFreedVertices)
{
    PrepareTarget(Mesh);
    for (int32 I = 0; I < 6; ++I)
        Mesh.AppendVertex(FVector3d(I, I * I, 1));
    Mesh.AppendTriangle(FIndex3i(0, 1, 2));
    Mesh.AppendTriangle(FIndex3i(3, 4, 5));
    if (bWithFreedVertices)
        Mesh.RemoveTriangle(0, true);
}

/** Meshes Grid with Factory's builders into one target mesh, made by Prepare. */
FDynamicMesh3 MeshGrid(const ZV::ModelGrid& Grid, ZV::IModelGridChunkMeshBuilderFactory& Factory, ZV::IModelGridChunkMeshVisitor& (*MakeVisitor)(FDynamicMesh3&),
                       const std::function<void(FDynamicMesh3&)>& Prepare)
{
    ZV::ModelGridMesher Mesher;
    Mesher.Initialize(Grid.CellDimensions, Factory);
    Mesher.IndependentChunkMeshes = true;
    ZV::AxisBox3d Box;
    const ZV::AxisBox3i Keys = Grid.GetModifiedKeyBounds(0);
    Box.Contain(Grid.GetCellBox(Keys.Min));
    Box.Contain(Grid.GetCellBox(Keys.Max));
    Mesher.AppendMeshForBox(Grid, Box, [](uint64_t) {});
    FDynamicMesh3 Mesh;
    Prepare(Mesh);
    ZV::IModelGridChunkMeshVisitor& Visitor = MakeVisitor(Mesh);
    Mesher.ForEachChunkMesh(Visitor);
    if (auto* Writer = dynamic_cast<FZVModelGridChunkRecordingWriter*>(&Visitor))
        Writer->Finish();
    return Mesh;
}

ZV::IModelGridChunkMeshVisitor& AppendVisitor(FDynamicMesh3& Mesh)
{
    static thread_local std::unique_ptr<FZVAppendChunkMeshVisitor> Visitor;
    Visitor = std::make_unique<FZVAppendChunkMeshVisitor>(Mesh);
    return *Visitor;
}

ZV::IModelGridChunkMeshVisitor& RecordingWriter(FDynamicMesh3& Mesh)
{
    static thread_local std::unique_ptr<FZVModelGridChunkRecordingWriter> Writer;
    Writer = std::make_unique<FZVModelGridChunkRecordingWriter>(Mesh);
    return *Writer;
}

/** One block's mesh through the one-by-one builder calls, with what a careless host might send: a
    triangle repeated (the mesh refuses it, and it is the first to use its group), one on a vertex
    that does not exist, a colour triple that names one element twice, a triangle without UVs, and
    groups and elements that no kept triangle uses, used out of their recorded order. */
void DriveAwkwardBlock(ZV::IModelGridChunkMeshBuilder& Builder)
{
    for (int32 V = 0; V < 6; ++V)
        Builder.AppendVertex(ZV::Vector3d(V, V * V, V % 2));
    int32 Groups[4];
    for (int32& Group : Groups)
        Group = Builder.AllocateGroupID();
    for (int32 E = 0; E < 8; ++E)
    {
        Builder.AppendNormal(ZV::Vector3f(0, float(E), 1));
        Builder.AppendColor(ZV::Vector4f(float(E), 0.5f, 0, 1), true);
        Builder.AppendUV(ZV::Vector2f(float(E), -float(E)));
    }
    const struct
    {
        ZV::Index3i Vertices;
        int32 Group, Material;
        ZV::Index3i Normals, Colors, UVs;
        bool bUVs;
    } Triangles[] = {
        {{0, 1, 2}, Groups[1], 3, {2, 1, 0}, {6, 1, 2}, {7, 1, 0}, true},
        {{0, 1, 2}, Groups[3], 4, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, true},
        {{2, 1, 3}, Groups[0], 1, {5, 6, 7}, {1, 1, 3}, {0, 0, 0}, false},
        {{3, 4, 9}, Groups[2], 2, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, true},
        {{3, 4, 5}, Groups[2], 2, {7, 3, 4}, {3, 4, 5}, {3, 4, 5}, true},
    };
    for (const auto& T : Triangles)
    {
        const int32 ID = Builder.AppendTriangle(T.Vertices, T.Group);
        if (ID < 0)
            continue;
        Builder.SetTriangleMaterialID(ID, T.Material);
        Builder.SetTriangleNormals(ID, T.Normals);
        Builder.SetTriangleColors(ID, T.Colors);
        if (T.bUVs)
            Builder.SetTriangleUVs(ID, T.UVs);
    }
}
} // namespace

TEST(ModelGridChunkRecording, WritesTheMeshesOfTheDynamicMeshBuilders)
{
    ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
    ZV::ModelGrid Grid;
    Grid.Initialize(ZV::Vector3d{10, 20, 30});
    const ZV::EModelGridCellType Types[] = {ZV::EModelGridCellType::Filled, ZV::EModelGridCellType::Slab, ZV::EModelGridCellType::Ramp,
                                            ZV::EModelGridCellType::Corner, ZV::EModelGridCellType::Cylinder};
    // Cells on both sides of a block border, so that several chunks and columns take part.
    for (int32 X = 12; X < 20; ++X)
        for (int32 Y = -2; Y < 3; ++Y)
            for (int32 Z = 14; Z < 18; ++Z)
            {
                ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(Types[unsigned(X + 3 * Y + 7 * Z) % 5]);
                Cell.Color = ZV::ModelGridColor{uint8_t(X * 10), uint8_t(Y * 20 + 60), uint8_t(Z * 5), 255};
                Grid.SetCell(ZV::Vector3i{X, Y, Z}, Cell);
            }
    // Into an empty target, and into targets that already hold triangles, with and without free
    // vertex ids: the bulk write must give the ids and values that the one-by-one appends give.
    const struct
    {
        const char* Name;
        std::function<void(FDynamicMesh3&)> Prepare;
    } Targets[] = {
        {"empty", PrepareTarget},
        {"holding a mesh", [](FDynamicMesh3& Mesh) { PrepareHoldingTarget(Mesh, false); }},
        {"holding a mesh with freed vertices", [](FDynamicMesh3& Mesh) { PrepareHoldingTarget(Mesh, true); }},
    };
    FZVDynamicMeshChunkBuilderFactory DynamicFactory(true, true);
    FZVModelGridChunkRecordingFactory RecordingFactory;
    for (const auto& Target : Targets)
    {
        SCOPED_TRACE(Target.Name);
        ZVGridMeshTest::ExpectSameMeshes(MeshGrid(Grid, DynamicFactory, &AppendVisitor, Target.Prepare),
                                         MeshGrid(Grid, RecordingFactory, &RecordingWriter, Target.Prepare));
    }
}

TEST(ModelGridChunkRecording, NumbersGroupsAndElementsAsAppendsDoWhenTrianglesAreLeftOut)
{
    ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0);
    FZVDynamicMeshChunkBuilder Chunk(true, true);
    FZVModelGridChunkRecording Recording;
    DriveAwkwardBlock(Chunk);
    DriveAwkwardBlock(Recording);
    // The block twice, so that the second one's groups and elements must run on from the first's.
    for (const bool bHolding : {false, true})
    {
        SCOPED_TRACE(bHolding ? "holding a mesh" : "empty");
        FDynamicMesh3 Appended, Written;
        for (FDynamicMesh3* Mesh : {&Appended, &Written})
            bHolding ? PrepareHoldingTarget(*Mesh, false) : PrepareTarget(*Mesh);
        FZVAppendChunkMeshVisitor Visitor(Appended);
        Visitor.VisitChunkMesh(Chunk);
        Visitor.VisitChunkMesh(Chunk);
        FZVModelGridChunkRecording::WriteTo({&Recording, &Recording}, Written);
        ZVGridMeshTest::ExpectSameMeshes(Appended, Written);
        EXPECT_EQ(Written.TriangleCount(), Appended.TriangleCount());
    }
}
