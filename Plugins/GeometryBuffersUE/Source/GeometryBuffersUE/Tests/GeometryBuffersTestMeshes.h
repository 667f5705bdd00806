/*
 * Builds small meshes with known ids and values and compares two meshes part by part, for tests
 * that turn a mesh into bytes and back. MakeRichStrip starts from MakeStrip and fills its overlays
 * through FillPerVertex and FillPerCorner, so one mesh holds both shared elements and seams.
 * MeshesMatch compares counts and ids before it reads values, then hands each pair of overlays to
 * OverlaysMatch, which looks at corner values and not at element ids. Both return a gtest
 * AssertionResult, so a failed test names the first difference found.
 */
#pragma once

// Small meshes and byte helpers shared by the blob tests.

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace GeometryBuffersTest
{
using namespace UE::Geometry;

// The copy through memcpy works at an unaligned Offset, where reading through a uint64 pointer
// would not be allowed. The range is not checked: Offset + 8 must not pass the end of Bytes.
inline uint64 ReadU64(const std::vector<uint8>& Bytes, size_t Offset)
{
    uint64 Value = 0;
    std::memcpy(&Value, Bytes.data() + Offset, sizeof(Value));
    return Value;
}

// Overwrites eight bytes in place and does not grow the vector, so they must already exist.
inline void WriteU64(std::vector<uint8>& Bytes, size_t Offset, uint64 Value)
{
    std::memcpy(Bytes.data() + Offset, &Value, sizeof(Value));
}

// Leaves groups and attributes off, which makes it the plain counterpart to MakeRichStrip.
inline FDynamicMesh3 MakeTriangle()
{
    FDynamicMesh3 Mesh;
    Mesh.AppendVertex(FVector3d(0, 0, 0));
    Mesh.AppendVertex(FVector3d(1, 0, 0));
    Mesh.AppendVertex(FVector3d(0, 1, 0));
    Mesh.AppendTriangle(0, 1, 2);
    return Mesh;
}

// Two quads side by side (four triangles), with vertex ids and triangle ids from 0.
inline FDynamicMesh3 MakeStrip()
{
    FDynamicMesh3 Mesh;
    for (int32 X = 0; X < 3; ++X)
    {
        // Column X gets vertex ids 2X and 2X + 1. For X = 2 these are 4 at (2, 0, 0) and 5 at (2,
        // 1, 1), so the strip is not flat.
        Mesh.AppendVertex(FVector3d(X, 0, 0));
        Mesh.AppendVertex(FVector3d(X, 1, 0.5 * X));
    }
    // The first two triangles form the quad 0, 2, 3, 1 and the last two the quad 2, 4, 5, 3.
    // Neighbours run along their shared edge in opposite directions, which keeps the winding
    // consistent.
    Mesh.AppendTriangle(0, 2, 1);
    Mesh.AppendTriangle(1, 2, 3);
    Mesh.AppendTriangle(2, 4, 3);
    Mesh.AppendTriangle(3, 4, 5);
    return Mesh;
}

// Fills an overlay with one element per triangle corner (every edge a seam) from a value function.
template <typename OverlayType, typename ValueFn>
void FillPerCorner(const FDynamicMesh3& Mesh, OverlayType& Overlay, ValueFn&& Value)
{
    Overlay.ClearElements();
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        FIndex3i Elements;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // No element is reused, so the four triangles of the strip give twelve elements even
            // where the values are equal.
            Elements[Corner] = Overlay.AppendElement(Value(TriangleID, Corner));
        }
        Overlay.SetTriangle(TriangleID, Elements);
    }
}

// Fills an overlay with one element per vertex shared by all its corners.
template <typename OverlayType, typename ValueFn>
void FillPerVertex(const FDynamicMesh3& Mesh, OverlayType& Overlay, ValueFn&& Value)
{
    Overlay.ClearElements();
    // Sized by the highest id and not by the vertex count, because ids may have gaps; a gap keeps
    // -1.
    std::vector<int32> ElementOfVertex(size_t(Mesh.MaxVertexID()), -1);
    for (int32 VertexID : Mesh.VertexIndicesItr())
    {
        ElementOfVertex[size_t(VertexID)] = Overlay.AppendElement(Value(VertexID));
    }
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const FIndex3i T = Mesh.GetTriangle(TriangleID);
        Overlay.SetTriangle(TriangleID, FIndex3i(ElementOfVertex[size_t(T.A)], ElementOfVertex[size_t(T.B)], ElementOfVertex[size_t(T.C)]));
    }
}

// The strip with everything the blob carries: groups, material ids, colours, normals, two UV layers.
inline FDynamicMesh3 MakeRichStrip()
{
    FDynamicMesh3 Mesh = MakeStrip();
    Mesh.EnableTriangleGroups(0);
    // The group ids are neither consecutive nor from 0, so a reader that renumbers groups fails
    // the comparison.
    const int32 Groups[] = {3, 3, 9, 9};
    for (int32 T = 0; T < 4; ++T)
    {
        Mesh.SetTriangleGroup(T, Groups[T]);
    }
    Mesh.SetGroupIDCounterAtLeast(10);
    Mesh.EnableAttributes();
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    Attributes.EnableMaterialID();
    // Material 2 sits on triangles 1 and 3 with material 1 between them, so triangles left sorted
    // by material would no longer match by id.
    const int32 Materials[] = {0, 2, 1, 2};
    for (int32 T = 0; T < 4; ++T)
    {
        Attributes.GetMaterialID()->SetValue(T, Materials[T]);
    }
    Attributes.EnablePrimaryColors();
    FillPerVertex(Mesh, *Attributes.PrimaryColors(), [](int32 V) { return FVector4f(0.1f * V, 0.5f, 1.0f - 0.1f * V, 0.25f); });
    // These normals are not unit length, for example (0, -0.5, 1) at vertex 5, so normalising them
    // on the way would show as a difference.
    FillPerVertex(Mesh, *Attributes.PrimaryNormals(), [](int32 V) { return FVector3f(0, -0.1f * V, 1); });
    Attributes.SetNumUVLayers(2);
    FillPerCorner(Mesh, *Attributes.GetUVLayer(0), [](int32 T, int32 C) { return FVector2f(0.25f * T, 0.3f * C); });
    FillPerVertex(Mesh, *Attributes.GetUVLayer(1), [&Mesh](int32 V) {
        const FVector3d P = Mesh.GetVertex(V);
        return FVector2f(float(P.X), float(P.Y));
    });
    return Mesh;
}

// Same corner values of two overlays on meshes with the same triangle ids.
template <typename OverlayType>
::testing::AssertionResult OverlaysMatch(const FDynamicMesh3& Mesh, const OverlayType* A, const OverlayType* B)
{
    if (!A || !B)
    {
        // Two missing overlays count as equal; one missing overlay is a failure.
        return A == B ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "one overlay is missing";
    }
    for (int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        if (A->IsSetTriangle(TriangleID) != B->IsSetTriangle(TriangleID))
        {
            return ::testing::AssertionFailure() << "triangle " << TriangleID << " set in only one overlay";
        }
        if (!A->IsSetTriangle(TriangleID))
        {
            continue;
        }
        const FIndex3i EA = A->GetTriangle(TriangleID), EB = B->GetTriangle(TriangleID);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // Values are compared exactly, without a tolerance. Element ids may differ between the
            // overlays as long as each corner leads to the same value.
            if (!(A->GetElement(EA[Corner]) == B->GetElement(EB[Corner])))
            {
                return ::testing::AssertionFailure() << "triangle " << TriangleID << " corner " << Corner << " differs";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Equal geometry, groups, material ids, colours, normal layers and UV layers.
inline ::testing::AssertionResult MeshesMatch(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    // With equal counts it is enough to look up the ids of A in B: if all are found, B has no room
    // for extra ones.
    if (A.VertexCount() != B.VertexCount() || A.TriangleCount() != B.TriangleCount())
    {
        return ::testing::AssertionFailure() << "counts differ";
    }
    for (int32 V : A.VertexIndicesItr())
    {
        if (!B.IsVertex(V) || !(A.GetVertex(V) == B.GetVertex(V)))
            return ::testing::AssertionFailure() << "vertex " << V << " differs";
    }
    for (int32 T : A.TriangleIndicesItr())
    {
        // IsTriangle comes first so that B is not asked for an id it lacks. Corner order counts
        // too: (0, 2, 1) and (2, 1, 0) differ.
        if (!B.IsTriangle(T) || A.GetTriangle(T) != B.GetTriangle(T) || A.GetTriangleGroup(T) != B.GetTriangleGroup(T))
            return ::testing::AssertionFailure() << "triangle " << T << " differs";
    }
    if (A.HasTriangleGroups() != B.HasTriangleGroups() || A.HasAttributes() != B.HasAttributes())
        return ::testing::AssertionFailure() << "optional parts differ";
    if (!A.HasAttributes())
        return ::testing::AssertionSuccess();
    const FDynamicMeshAttributeSet& AA = *A.Attributes();
    const FDynamicMeshAttributeSet& BA = *B.Attributes();
    // Equal layer counts let the loops below index the layers of B with those of A.
    if (AA.HasMaterialID() != BA.HasMaterialID() || AA.NumUVLayers() != BA.NumUVLayers() || AA.NumNormalLayers() != BA.NumNormalLayers())
        return ::testing::AssertionFailure() << "attribute layers differ";
    for (int32 T : A.TriangleIndicesItr())
    {
        if (AA.HasMaterialID() && AA.GetMaterialID()->GetValue(T) != BA.GetMaterialID()->GetValue(T))
            return ::testing::AssertionFailure() << "material id of triangle " << T << " differs";
    }
    ::testing::AssertionResult Colors = OverlaysMatch(A, AA.PrimaryColors(), BA.PrimaryColors());
    if (!Colors)
        return Colors;
    for (int32 Layer = 0; Layer < AA.NumNormalLayers(); ++Layer)
    {
        ::testing::AssertionResult Normals = OverlaysMatch(A, AA.GetNormalLayer(Layer), BA.GetNormalLayer(Layer));
        if (!Normals)
            return Normals << " (normal layer " << Layer << ")";
    }
    for (int32 Layer = 0; Layer < AA.NumUVLayers(); ++Layer)
    {
        ::testing::AssertionResult UVs = OverlaysMatch(A, AA.GetUVLayer(Layer), BA.GetUVLayer(Layer));
        if (!UVs)
            return UVs << " (UV layer " << Layer << ")";
    }
    return ::testing::AssertionSuccess();
}
}
