// The overlay's bulk loads give what the one-by-one calls give: the same elements, the same triangles
// set and refused, the same parents and reference counts, whether the bulk path writes in parallel or
// falls back to order. Each case runs at its own size and at one large enough for the parallel path.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace UE::Geometry;

namespace
{
FDynamicMesh3 GridMesh(int32_t Cols, int32_t Rows)
{
    FDynamicMesh3 Mesh;
    for (int32_t Y = 0; Y <= Rows; ++Y)
        for (int32_t X = 0; X <= Cols; ++X) Mesh.AppendVertex(FVector3d(X, Y, 0));
    for (int32_t Y = 0; Y < Rows; ++Y)
        for (int32_t X = 0; X < Cols; ++X)
        {
            const int32_t A = Y * (Cols + 1) + X;
            Mesh.AppendTriangle(FIndex3i(A, A + 1, A + Cols + 2));
            Mesh.AppendTriangle(FIndex3i(A, A + Cols + 2, A + Cols + 1));
        }
    Mesh.EnableAttributes();
    return Mesh;
}

/** The same elements, parents and triangles; the reference counts agree with the triangles, and the
    elements nobody uses are freed alike. */
template <typename OverlayType> void ExpectSameOverlay(const FDynamicMesh3& Mesh, OverlayType& Expected, OverlayType& Actual)
{
    ASSERT_EQ(Actual.MaxElementID(), Expected.MaxElementID());
    EXPECT_EQ(Actual.ElementCount(), Expected.ElementCount());
    for (int32_t E = 0; E < Expected.MaxElementID(); ++E)
    {
        ASSERT_EQ(Actual.GetParentVertex(E), Expected.GetParentVertex(E)) << E;
        ASSERT_EQ(Actual.GetElement(E), Expected.GetElement(E)) << E;
    }
    for (int32_t Tid = 0; Tid < Mesh.MaxTriangleID(); ++Tid) ASSERT_EQ(Actual.GetTriangle(Tid), Expected.GetTriangle(Tid)) << Tid;
    EXPECT_TRUE(Actual.CheckValidity());
    EXPECT_EQ(Actual.FreeUnusedElements(), Expected.FreeUnusedElements());
}

struct FOverlayCase
{
    std::string Name;
    int32_t Cols;
    // The element each triangle's corners name, from the triangle id and its vertices; and how many elements.
    std::function<FIndex3i(int32_t Tid, const FIndex3i& Tri)> Corners;
    std::function<int32_t(const FDynamicMesh3&)> ElementCount;
    bool bPresetFirstTriangle = false;
    // Elements freed before the load, so the id space has free ids below the loaded ones.
    int32_t FreedBefore = 0;
    // Every ninth triangle is named again in place of the one after it, rather than left out.
    bool bNameSomeTwice = false;
};

std::vector<FOverlayCase> Cases()
{
    const auto PerVertex = [](int32_t, const FIndex3i& T) { return T; };
    const auto VertexCount = [](const FDynamicMesh3& Mesh) { return Mesh.MaxVertexID(); };
    const auto CornerCount = [](const FDynamicMesh3& Mesh) { return Mesh.MaxTriangleID() * 3; };
    return {
        {"shared per vertex, large enough to split", 220, PerVertex, VertexCount},
        {"one element per corner", 30, [](int32_t Tid, const FIndex3i&) { return FIndex3i(3 * Tid, 3 * Tid + 1, 3 * Tid + 2); }, CornerCount},
        // Element 0 is claimed by vertex 0 first; later triangles that name it at other vertices are refused.
        {"elements claimed by different vertices", 6,
         [](int32_t Tid, const FIndex3i& T) { return Tid % 3 == 1 ? FIndex3i(0, T.B, T.C) : T; }, VertexCount},
        {"missing and repeated elements", 6,
         [](int32_t Tid, const FIndex3i& T) {
             if (Tid % 5 == 2) return FIndex3i(T.A, T.A, T.C);
             if (Tid % 7 == 3) return FIndex3i(T.A, 100000, T.C);
             return Tid % 11 == 4 ? FIndex3i(-1, T.B, T.C) : T;
         },
         VertexCount},
        {"a triangle set before", 6, PerVertex, VertexCount, true},
        {"free ids below the loaded elements", 6, PerVertex, VertexCount, false, 5},
        {"free ids below the loaded elements, large enough to split", 220, PerVertex, VertexCount, false, 5},
        {"free ids below one element per corner", 6, [](int32_t Tid, const FIndex3i&) { return FIndex3i(3 * Tid, 3 * Tid + 1, 3 * Tid + 2); },
         CornerCount, false, 3},
        {"triangles named twice", 6, PerVertex, VertexCount, false, 0, true},
    };
}

TEST(DynamicMeshOverlayBulk, SetTrianglesMatchesSettingOneByOne)
{
    // Each case at its own size and at one (68k triangles, 200k corners) where the bulk calls run in parallel.
    std::vector<std::pair<FOverlayCase, int32_t>> Runs;
    for (const FOverlayCase& Case : Cases())
        for (const int32_t Cols : {Case.Cols, 260}) Runs.emplace_back(Case, Cols);
    for (const auto& [Case, Cols] : Runs)
    {
        SCOPED_TRACE(Case.Name + ", " + std::to_string(Cols) + " columns");
        FDynamicMesh3 OneByOne = GridMesh(Cols, Cols / 2 + 1);
        FDynamicMesh3 Bulk = OneByOne;
        FDynamicMeshUVOverlay& Expected = *OneByOne.Attributes()->PrimaryUV();
        FDynamicMeshUVOverlay& Actual = *Bulk.Attributes()->PrimaryUV();
        Expected.ClearElements();
        Actual.ClearElements();

        for (int32_t E = 0; E < Case.FreedBefore; ++E)
        {
            Expected.AppendElement(-1.f);
            Actual.AppendElement(-1.f);
        }
        Expected.FreeUnusedElements();
        Actual.FreeUnusedElements();

        // The bulk append takes ids from the largest onwards: one by one that is InsertElement there.
        const int32_t NumElements = Case.ElementCount(OneByOne);
        std::vector<float> Values;
        for (int32_t E = 0; E < NumElements; ++E)
        {
            Values.push_back(float(E));
            Values.push_back(0.5f * float(E));
            ASSERT_EQ(Expected.InsertElement(Case.FreedBefore + E, &Values[size_t(E) * 2]), EMeshResult::Ok);
        }
        EXPECT_EQ(Actual.AppendElements(Values.data(), NumElements), Case.FreedBefore);
        if (Case.bPresetFirstTriangle)
        {
            Expected.SetTriangle(0, OneByOne.GetTriangle(0));
            Actual.SetTriangle(0, Bulk.GetTriangle(0));
        }

        std::vector<int32_t> TriangleIDs;
        std::vector<FIndex3i> Corners;
        int32_t ExpectedSet = 0;
        for (int32_t Tid = 0; Tid < OneByOne.MaxTriangleID(); ++Tid)
        {
            // Every ninth triangle is left out, as a refused mesh triangle is, or its neighbour named again.
            TriangleIDs.push_back(Tid % 9 != 8 ? Tid : Case.bNameSomeTwice ? Tid - 1 : -1);
            const int32_t Named = TriangleIDs.back() >= 0 ? TriangleIDs.back() : Tid;
            FIndex3i Tri = Case.Corners(Named, OneByOne.GetTriangle(Named));
            for (int32_t J = 0; J < 3; ++J) Tri[J] += Tri[J] >= 0 ? Case.FreedBefore : 0;
            Corners.push_back(Tri);
            if (TriangleIDs.back() >= 0) ExpectedSet += Expected.SetTriangle(TriangleIDs.back(), Corners.back()) == EMeshResult::Ok ? 1 : 0;
        }
        EXPECT_EQ(Actual.SetTriangles(TriangleIDs, Corners), ExpectedSet);

        ExpectSameOverlay(OneByOne, Expected, Actual);
        // Freed ids are reused as after one-by-one loading.
        for (int32_t Reused = 0; Reused <= Case.FreedBefore; ++Reused) EXPECT_EQ(Actual.AppendElement(0.f), Expected.AppendElement(0.f));
    }
}

TEST(DynamicMeshOverlayBulk, ElementsFromVerticesMatchSettingOneByOne)
{
    // A mesh small enough for the serial path, one large enough for the parallel one, and that one with a
    // free vertex id, free triangle ids and a vertex no triangle uses (its element stays without parent).
    struct FCase
    {
        std::string Name;
        int32_t Cols;
        bool bHoles;
    };
    for (const FCase& Case : std::vector<FCase>{{"small", 12, false}, {"large", 260, false}, {"large with free ids", 260, true}})
    {
        SCOPED_TRACE(Case.Name);
        FDynamicMesh3 OneByOne = GridMesh(Case.Cols, Case.Cols / 2 + 1);
        if (Case.bHoles)
        {
            ASSERT_EQ(OneByOne.RemoveVertex(Case.Cols + 3), EMeshResult::Ok);
            ASSERT_EQ(OneByOne.RemoveTriangle(OneByOne.MaxTriangleID() - 1, false), EMeshResult::Ok);
            ASSERT_EQ(OneByOne.RemoveTriangle(OneByOne.MaxTriangleID() - 2, false), EMeshResult::Ok);
        }
        FDynamicMesh3 Bulk = OneByOne;
        FDynamicMeshNormalOverlay& Expected = *OneByOne.Attributes()->PrimaryNormals();
        FDynamicMeshNormalOverlay& Actual = *Bulk.Attributes()->PrimaryNormals();
        Expected.ClearElements();
        Actual.ClearElements();
        std::vector<FVector3f> Values;
        for (int32_t V = 0; V < OneByOne.MaxVertexID(); ++V) Values.emplace_back(float(V), 0.25f * float(V), -1.f);
        Expected.AppendElements(Values.data(), int32_t(Values.size()));
        for (int32_t Tid : OneByOne.TriangleIndicesItr()) ASSERT_EQ(Expected.SetTriangle(Tid, OneByOne.GetTriangle(Tid)), EMeshResult::Ok);
        ASSERT_TRUE(Actual.SetElementsFromVertices(Values.data()));

        ExpectSameOverlay(OneByOne, Expected, Actual);
        EXPECT_EQ(Actual.AppendElement(0.f), Expected.AppendElement(0.f));

        // An overlay that has element ids is left as it is.
        const FIndex3i Before = Actual.GetTriangle(0);
        EXPECT_FALSE(Actual.SetElementsFromVertices(Values.data()));
        EXPECT_EQ(Actual.GetTriangle(0), Before);
        EXPECT_EQ(Actual.MaxElementID(), Expected.MaxElementID());
    }
}
}
