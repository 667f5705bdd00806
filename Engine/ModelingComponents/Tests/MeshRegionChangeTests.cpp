// Region changes recorded while sculpting: strokes of stamps, with and without remeshing, on a
// sphere with normal and UV overlays; reverting gives back the mesh as it was before, reapplying
// the mesh as it was after, bit for bit, and the change holds about the touched region only. Undo
// names every vertex whose drawing it changed, also one whose normal alone changed.

#include "Changes/MeshRegionChange.h"
#include "Components/DynamicMeshComponent.h"
#include "Sculpting/MeshSculptStamper.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Generators/SphereGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using UE::Geometry::FDynamicMesh3;

FDynamicMesh3 MakeSphere()
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = 10.0;
    Sphere.NumPhi = 40;
    Sphere.NumTheta = 60;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    Mesh.EnableVertexNormals(FVector3f(0, 0, 1));
    return Mesh;
}

/** Where two meshes differ in anything a region change restores (empty when they are the same). */
std::string Difference(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    if (A.VertexCount() != B.VertexCount() || A.TriangleCount() != B.TriangleCount())
        return "counts";
    for (int32 V : A.VertexIndicesItr())
        if (!B.IsVertex(V) || A.GetVertex(V) != B.GetVertex(V) || A.GetVertexNormal(V) != B.GetVertexNormal(V))
            return "vertex " + std::to_string(V);
    for (int32 T : A.TriangleIndicesItr())
    {
        if (!B.IsTriangle(T) || A.GetTriangle(T) != B.GetTriangle(T) || A.GetTriangleGroup(T) != B.GetTriangleGroup(T))
            return "triangle " + std::to_string(T);
        const auto* NormalsA = A.Attributes()->PrimaryNormals();
        const auto* NormalsB = B.Attributes()->PrimaryNormals();
        const auto* UVsA = A.Attributes()->PrimaryUV();
        const auto* UVsB = B.Attributes()->PrimaryUV();
        if (NormalsA->GetTriangle(T) != NormalsB->GetTriangle(T) || UVsA->GetTriangle(T) != UVsB->GetTriangle(T))
            return "overlay triangle " + std::to_string(T);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const int32 N = NormalsA->GetTriangle(T)[Corner];
            const int32 U = UVsA->GetTriangle(T)[Corner];
            if (N >= 0 && NormalsA->GetElement(N) != NormalsB->GetElement(N))
                return "normal element " + std::to_string(N);
            if (U >= 0 && UVsA->GetElement(U) != UVsB->GetElement(U))
                return "uv element " + std::to_string(U);
        }
    }
    return "";
}
} // namespace

TEST(MeshRegionChangeTest, ARecordedStrokeRevertsAndReappliesBitForBit)
{
    for (const bool bRemesh : {false, true})
    {
        SCOPED_TRACE(bRemesh ? "remeshing" : "fixed topology");
        FDynamicMesh3 Mesh = MakeSphere();
        FMeshSculptStamper Stamper(&Mesh);
        FMeshRegionChangeRecorder Recorder;
        std::vector<std::unique_ptr<FMeshRegionChange>> Strokes;
        std::vector<FDynamicMesh3> States{Mesh};
        for (int32 Stroke = 0; Stroke < 3; ++Stroke)
        {
            Recorder.Begin(&Mesh);
            Stamper.SetChangeRecorder(&Recorder);
            for (int32 Index = 0; Index < 12; ++Index)
            {
                const double Angle = 0.3 * Stroke + 0.05 * Index;  // overlapping strokes
                FMeshSculptStamp Stamp;
                Stamp.Direction = FVector3d(std::cos(Angle), std::sin(Angle), 0.3).GetSafeNormal();
                Stamp.Center = Stamp.Direction * 10.0;
                Stamp.Radius = 3.0;
                Stamp.RemeshEdgeLength = bRemesh ? 0.4 : 0.0;
                Stamper.ApplyStamp(Stamp);
            }
            Stamper.SetChangeRecorder(nullptr);
            Strokes.push_back(Recorder.End());
            ASSERT_NE(Strokes.back(), nullptr);
            EXPECT_EQ(Strokes.back()->ChangesTopology(), bRemesh);
            States.push_back(Mesh);
            ASSERT_FALSE(Difference(States.back(), States[States.size() - 2]).empty());
        }
        for (int32 Stroke = 2; Stroke >= 0; --Stroke)
        {
            Strokes[size_t(Stroke)]->ApplyToMesh(Mesh, true);
            EXPECT_EQ(Difference(Mesh, States[size_t(Stroke)]), "") << "undo of stroke " << Stroke;
            EXPECT_TRUE(Mesh.CheckValidity());
        }
        for (int32 Stroke = 0; Stroke < 3; ++Stroke)
        {
            Strokes[size_t(Stroke)]->ApplyToMesh(Mesh, false);
            EXPECT_EQ(Difference(Mesh, States[size_t(Stroke + 1)]), "") << "redo of stroke " << Stroke;
        }
        // The change holds the region only, at a few hundred bytes a vertex (both sides, with the
        // triangles and elements around each).
        EXPECT_LT(Strokes[0]->GetNumVertices(), Mesh.VertexCount() / 2);
        EXPECT_LT(Strokes[0]->GetByteCount(), size_t(Strokes[0]->GetNumVertices()) * 800);
    }
}

TEST(MeshRegionChangeTest, UndoNamesTheVertexWhoseNormalAloneChanged)
{
    // Without per-vertex normals a vertex whose overlay normal changed keeps its vertex record; the
    // renderer must still hear of it, or the old normal stays drawn.
    UE::Geometry::FSphereGenerator Sphere;
    UDynamicMeshComponent* Component = NewObject<UDynamicMeshComponent>(GetTransientPackage());
    Component->SetMesh(FDynamicMesh3(&Sphere.Generate()));
    FDynamicMesh3& Mesh = *Component->GetMesh();
    ASSERT_FALSE(Mesh.HasVertexNormals());
    auto* Normals = Mesh.Attributes()->PrimaryNormals();
    const int32 TriangleID = *Mesh.TriangleIndicesItr().begin();
    const int32 Element = Normals->GetTriangle(TriangleID).A;
    FMeshRegionChangeRecorder Recorder;
    Recorder.Begin(&Mesh);
    Recorder.SaveTriangles({TriangleID});
    Normals->SetElement(Element, FVector3f(1, 0, 0));
    const std::unique_ptr<FMeshRegionChange> Change = Recorder.End();
    ASSERT_NE(Change, nullptr);
    std::vector<int32> Announced;
    Component->GetDynamicMesh()->OnMeshChanged.AddLambda([&](UDynamicMesh*, const FDynamicMeshChangeInfo& Info) {
        if (Info.RegionVertices)
            Announced = *Info.RegionVertices;
    });
    Change->Revert(Component);
    EXPECT_NE(Normals->GetElement(Element), FVector3f(1, 0, 0));
    EXPECT_NE(std::find(Announced.begin(), Announced.end(), Normals->GetParentVertex(Element)), Announced.end());
}

TEST(MeshRegionChangeTest, EveryRecordingOfALongSessionRecordsItsOwnEdit)
{
    // One recorder serves a whole session: what an earlier recording saw must not keep a later one
    // from saving the same vertex, however many recordings lie between them. Each recording edits two
    // vertices taken in turn from two cycles of a few hundred, so each comes back after as many.
    FDynamicMesh3 Mesh = MakeSphere();
    ASSERT_GT(Mesh.VertexCount(), 600);
    FMeshRegionChangeRecorder Recorder;
    for (int32 Recording = 0; Recording < 800; ++Recording)
    {
        const std::vector<int32> Vertices{Recording % 255, 300 + Recording % 256};
        const FDynamicMesh3 Was = Mesh;
        Recorder.Begin(&Mesh);
        Recorder.SaveVertices(Vertices);
        for (const int32 VertexID : Vertices)
            Mesh.SetVertex(VertexID, Mesh.GetVertex(VertexID) * 1.01);
        const std::unique_ptr<FMeshRegionChange> Change = Recorder.End();
        ASSERT_NE(Change, nullptr) << "recording " << Recording;
        Change->ApplyToMesh(Mesh, true);
        ASSERT_EQ(Difference(Mesh, Was), "") << "recording " << Recording;
        Change->ApplyToMesh(Mesh, false);
    }
}
