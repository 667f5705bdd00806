// Groups by connected component, as the STL import and the OBJ "connected components" option set
// them: one group per edge-connected set of triangles, numbered in the order of each set's smallest
// triangle id. Checked against a flood fill on a mesh large enough for the parallel passes, with
// removed triangles and strips that touch only at a vertex.

#include "Tools/ZVMeshImportUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace UE::Geometry;

namespace
{
/** Strips of quads along X: strips that share a row of vertices are joined every few columns only, so
    components snake across rows; some triangles are removed. */
FDynamicMesh3 MakeStrips(int32 Columns, int32 Rows)
{
    FDynamicMesh3 Mesh;
    const auto V = [Columns](int32 X, int32 Y) { return Y * (Columns + 1) + X; };
    for (int32 Y = 0; Y <= 2 * Rows; ++Y)
    {
        for (int32 X = 0; X <= Columns; ++X) Mesh.AppendVertex(FVector3d(X, Y, 0));
    }
    for (int32 Row = 0; Row < Rows; ++Row)
    {
        for (int32 X = 0; X < Columns; ++X)
        {
            const int32 Y = 2 * Row;
            Mesh.AppendTriangle(V(X, Y), V(X, Y + 1), V(X + 1, Y));
            Mesh.AppendTriangle(V(X + 1, Y), V(X, Y + 1), V(X + 1, Y + 1));
            // A bridge to the next strip at some columns only.
            if (Row + 1 < Rows && (X * 7 + Row) % 13 == 0)
            {
                Mesh.AppendTriangle(V(X, Y + 1), V(X, Y + 2), V(X + 1, Y + 1));
                Mesh.AppendTriangle(V(X + 1, Y + 1), V(X, Y + 2), V(X + 1, Y + 2));
            }
        }
    }
    for (int32 Tid = 5; Tid < Mesh.MaxTriangleID(); Tid += 97) Mesh.RemoveTriangle(Tid, false);
    return Mesh;
}

std::vector<int32> FloodFillGroups(const FDynamicMesh3& Mesh)
{
    std::vector<int32> Group(size_t(Mesh.MaxTriangleID()), -1);
    int32 Next = 0;
    std::vector<int32> Stack;
    for (int32 Seed : Mesh.TriangleIndicesItr())
    {
        if (Group[size_t(Seed)] >= 0) continue;
        Group[size_t(Seed)] = Next;
        Stack.assign(1, Seed);
        while (!Stack.empty())
        {
            const FIndex3i Neighbours = Mesh.GetTriNeighbourTris(Stack.back());
            Stack.pop_back();
            for (int32 J = 0; J < 3; ++J)
            {
                if (Neighbours[J] < 0 || Group[size_t(Neighbours[J])] >= 0) continue;
                Group[size_t(Neighbours[J])] = Next;
                Stack.push_back(Neighbours[J]);
            }
        }
        ++Next;
    }
    return Group;
}
} // namespace

TEST(ImportMeshComponentGroups, EachComponentIsOneGroupNumberedByItsFirstTriangle)
{
    FDynamicMesh3 Mesh = MakeStrips(400, 120);
    ASSERT_GT(Mesh.TriangleCount(), 90000);
    const std::vector<int32> Expected = FloodFillGroups(Mesh);
    ZVMeshImportUtils::SetGroupsFromConnectedTriangles(Mesh, false);
    int32 NumGroups = 0;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        ASSERT_EQ(Mesh.GetTriangleGroup(Tid), Expected[size_t(Tid)]) << Tid;
        NumGroups = std::max(NumGroups, Expected[size_t(Tid)] + 1);
    }
    EXPECT_GT(NumGroups, 10);
    EXPECT_GE(Mesh.MaxGroupID(), NumGroups);
}
