// The editor's flat chunk recordings must give the preview the same meshes as the mesher's
// dynamic-mesh builders: same triangles, positions, groups, normals, colours, UVs and material ids.

#include "Tools/ModelGridEditor/ModelGridChunkRecording.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ZVDynamicMeshChunkBuilder.h"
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
    if (auto* Writer = dynamic_cast<FModelGridChunkRecordingWriter*>(&Visitor))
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
    static thread_local std::unique_ptr<FModelGridChunkRecordingWriter> Writer;
    Writer = std::make_unique<FModelGridChunkRecordingWriter>(Mesh);
    return *Writer;
}

/** Same triangles (ids, positions, groups, material ids) with the same normals, colours and UVs. */
void ExpectSameMeshes(const FDynamicMesh3& Expected, const FDynamicMesh3& Written)
{
    ASSERT_GT(Expected.TriangleCount(), 0);
    ASSERT_EQ(Written.TriangleCount(), Expected.TriangleCount());
    ASSERT_EQ(Written.VertexCount(), Expected.VertexCount());
    ASSERT_EQ(Written.MaxVertexID(), Expected.MaxVertexID());
    const FDynamicMeshAttributeSet& A = *Expected.Attributes();
    const FDynamicMeshAttributeSet& B = *Written.Attributes();
    for (int32 T = 0; T < Expected.MaxTriangleID(); ++T)
    {
        ASSERT_EQ(Written.IsTriangle(T), Expected.IsTriangle(T));
        if (!Expected.IsTriangle(T))
            continue;
        const FIndex3i VA = Expected.GetTriangle(T), VB = Written.GetTriangle(T);
        EXPECT_TRUE(VB.A == VA.A && VB.B == VA.B && VB.C == VA.C) << T;
        EXPECT_EQ(Written.GetVertex(VB.A), Expected.GetVertex(VA.A)) << T;
        EXPECT_EQ(Written.GetVertex(VB.B), Expected.GetVertex(VA.B)) << T;
        EXPECT_EQ(Written.GetVertex(VB.C), Expected.GetVertex(VA.C)) << T;
        EXPECT_EQ(Written.GetTriangleGroup(T), Expected.GetTriangleGroup(T)) << T;
        EXPECT_EQ(B.GetMaterialID()->GetValue(T), A.GetMaterialID()->GetValue(T)) << T;
        ASSERT_EQ(B.PrimaryNormals()->IsSetTriangle(T), A.PrimaryNormals()->IsSetTriangle(T));
        ASSERT_EQ(B.PrimaryColors()->IsSetTriangle(T), A.PrimaryColors()->IsSetTriangle(T));
        ASSERT_EQ(B.PrimaryUV()->IsSetTriangle(T), A.PrimaryUV()->IsSetTriangle(T));
        if (!A.PrimaryNormals()->IsSetTriangle(T) || !A.PrimaryColors()->IsSetTriangle(T) || !A.PrimaryUV()->IsSetTriangle(T))
            continue;
        FVector3f NA[3], NB[3];
        A.PrimaryNormals()->GetTriElements(T, NA[0], NA[1], NA[2]);
        B.PrimaryNormals()->GetTriElements(T, NB[0], NB[1], NB[2]);
        FVector4f CA[3], CB[3];
        A.PrimaryColors()->GetTriElements(T, CA[0], CA[1], CA[2]);
        B.PrimaryColors()->GetTriElements(T, CB[0], CB[1], CB[2]);
        FVector2f UA[3], UB[3];
        A.PrimaryUV()->GetTriElements(T, UA[0], UA[1], UA[2]);
        B.PrimaryUV()->GetTriElements(T, UB[0], UB[1], UB[2]);
        for (int32 C = 0; C < 3; ++C)
        {
            EXPECT_EQ(NB[C], NA[C]) << T;
            EXPECT_EQ(CB[C], CA[C]) << T;
            EXPECT_EQ(UB[C], UA[C]) << T;
        }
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
    FModelGridChunkRecordingFactory RecordingFactory;
    for (const auto& Target : Targets)
    {
        SCOPED_TRACE(Target.Name);
        ExpectSameMeshes(MeshGrid(Grid, DynamicFactory, &AppendVisitor, Target.Prepare),
                         MeshGrid(Grid, RecordingFactory, &RecordingWriter, Target.Prepare));
    }
}
