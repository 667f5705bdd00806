/*
 * Imports a one-triangle OBJ file and checks that a single undo removes the new object, then that
 * a path with no file leaves the scene and the history as they were.
 */
#include "ToolsFrameworkFixture.h"

#include <fstream>

TEST_F(FToolsFrameworkFixture, ImportAddsAnUndoableObjectAndAFailedReadAddsNothing)
{
    const std::filesystem::path File = TempDir / "triangle.obj";
    std::ofstream(File) << "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1 2 3\n";
    UDynamicMeshSO* Imported = Tools->ImportMeshSceneObject(File.string(), false);
    ASSERT_NE(Imported, nullptr);
    EXPECT_EQ(Scene->GetNumObjects(), 1);
    int32 Triangles = 0;
    Imported->ProcessMesh([&Triangles](const UE::Geometry::FDynamicMesh3& Mesh) { Triangles = Mesh.TriangleCount(); });
    EXPECT_EQ(Triangles, 1);
    Actor->Undo();
    EXPECT_EQ(Scene->GetNumObjects(), 0);

    // Counted after the undo, so the comparison below covers the failed import alone.
    const int32 Transactions = int32(Tools->GetSceneHistory()->GetTransactions().size());
    EXPECT_EQ(Tools->ImportMeshSceneObject((TempDir / "missing.obj").string(), false), nullptr);
    EXPECT_EQ(Scene->GetNumObjects(), 0) << "no stand-in object";
    EXPECT_EQ(int32(Tools->GetSceneHistory()->GetTransactions().size()), Transactions);
}
