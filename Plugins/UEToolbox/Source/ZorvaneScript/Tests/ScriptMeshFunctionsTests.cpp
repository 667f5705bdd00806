// The mesh-side script libraries: grid meshing, space transforms, vertex and selection walks,
// temporary meshes and the hot-spot layout.

#include "ModelGridEditFunctions.h"
#include "ModelGridMeshingFunctions.h"
#include "ScriptLibraryFixture.h"
#include "ZVDynamicMeshIteratorFunctions.h"
#include "ZVHotSpotTexturing.h"
#include "ZVTemporaryFunctions.h"
#include "ZVTransformFunctions.h"

#include "Components/SceneComponent.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "GeometryScript/GeometryScriptDebug.h"
#include "UDynamicMesh.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <vector>

// Script-side listener for the mesh iterators: its two methods are bound by name and write each ID
// they get to Visited in call order, so a test can compare the walk with an expected list. Visited
// is not cleared between walks; a test that reuses the recorder clears it first.
class UVertexRecorder : public UObject
{
    OBJECT_BODY(UVertexRecorder, UObject)

public:
    void OnVertex(UDynamicMesh* Mesh, int32 VertexID, FVector)
    {
        Visited.push_back(VertexID);
        if (bAppend)
            Mesh->EditMesh([](UE::Geometry::FDynamicMesh3& Edit) { Edit.AppendVertex(FVector3d(9, 9, 9)); });
    }
    void OnIndex(UDynamicMesh*, int32 Index) { Visited.push_back(Index); }
    std::vector<int32> Visited;
    bool bAppend = false;
};

// BindUFunction finds the methods by name through this registration, so a new callback needs an
// entry here as well as a method.
BEGIN_OBJECT_CLASS(UVertexRecorder, "ZorvaneScriptTests")
    OBJECT_FUNCTION(OnVertex)
    OBJECT_FUNCTION(OnIndex)
END_OBJECT_CLASS()

namespace
{
using UE::Geometry::FDynamicMesh3;

// Builds Count separate triangles that share no vertices, set 10 units apart along X. On the fresh
// mesh triangle i gets vertices 3i, 3i+1 and 3i+2, so the tests can rely on fixed IDs, such as
// vertex 1 at (1, 0, 0).
UDynamicMesh* MakeTriangles(int32 Count)
{
    UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
    Mesh->EditMesh([&](FDynamicMesh3& Edit) {
        for (int32 i = 0; i < Count; ++i)
        {
            const int32 A = Edit.AppendVertex(FVector3d(10 * i, 0, 0));
            const int32 B = Edit.AppendVertex(FVector3d(10 * i + 1, 0, 0));
            const int32 C = Edit.AppendVertex(FVector3d(10 * i, 1, 0));
            Edit.AppendTriangle(A, B, C);
        }
    });
    return Mesh;
}

// Adds a world to the script library fixture, created when a test spawns its first actor; tests
// without actors run without one.
class ScriptMeshFunctions : public FScriptLibraryTest
{
protected:
    AActor* SpawnActorAt(const FTransform& Transform)
    {
        if (!World)
            World = UWorld::CreateWorld("ScriptTestWorld");
        AActor* Actor = World->SpawnActor<AActor>(AActor::StaticClass(), Transform);
        USceneComponent* Root = NewObject<USceneComponent>(Actor);
        Actor->SetRootComponent(Root);
        Root->SetWorldTransform(Transform);
        return Actor;
    }
    void TearDown() override
    {
        // World is null when the test spawned nothing. The actors go before their world does, and
        // the base fixture is torn down last.
        if (World)
        {
            World->DestroyAllActors();
            World->MarkAsGarbage();
            World = nullptr;
        }
        FScriptLibraryTest::TearDown();
    }
    TObjectPtr<UWorld> World;
};

TEST_F(ScriptMeshFunctions, GridMeshingReplacesTheTargetAndHonoursItsOptions)
{
    UZVScriptLibrary_ModelGridEdits::FillGridCell(Grid, {0, 0, 0}, FColor(255, 0, 0, 255));
    UZVScriptLibrary_ModelGridEdits::FillGridCell(Grid, {1, 0, 0}, FColor(255, 0, 0, 255));
    // The three triangles already in the target have to be replaced: an append would leave 23
    // instead of the 20 expected below.
    UDynamicMesh* Target = MakeTriangles(3);

    FModelGridMeshingOptionsV1 Options;
    EXPECT_EQ(UZVScriptLibrary_ModelGridMeshing::GenerateMeshForModelGridV1(Grid, Target, Options), Grid.Get());
    const int32 WithoutHidden = Target->GetTriangleCount();
    // Two separate cubes have 2 * 12 = 24 triangles; the shared face takes two triangles from each
    // cube, which leaves 20.
    EXPECT_EQ(WithoutHidden, 20) << "two cubes sharing a face, meshed as one box";

    Options.HiddenRemoval = EModelGridHiddenRemovalStrategy::NoHiddenRemoval;
    UZVScriptLibrary_ModelGridMeshing::GenerateMeshForModelGridV1(Grid, Target, Options);
    const int32 WithHidden = Target->GetTriangleCount();
    Options.HiddenRemoval = EModelGridHiddenRemovalStrategy::FastBoxFaceRemoval;
    UZVScriptLibrary_ModelGridMeshing::GenerateMeshForModelGridV1(Grid, Target, Options);
    EXPECT_EQ(Target->GetTriangleCount(), WithHidden);

    EXPECT_EQ(UZVScriptLibrary_ModelGridMeshing::GenerateMeshForModelGridV1(Grid, nullptr, Options), Grid.Get());
    EXPECT_EQ(Log.Count("[ZVScript:GenerateMeshForModelGridV1] TargetMesh is null"), 1);
}

TEST_F(ScriptMeshFunctions, SpaceTransformsRoundTripAndMirrorsKeepTheSurfaceFacingOut)
{
    UDynamicMesh* Mesh = MakeTriangles(1);
    // Vertex 1 starts at (1, 0, 0): scaled by 2 it is (2, 0, 0), a yaw of 90 degrees turns it to
    // (0, 2, 0), and the move puts it at (100, 2, 0).
    AActor* Actor = SpawnActorAt(FTransform(FRotator(0, 90, 0).Quaternion(), FVector(100, 0, 0), FVector(2, 2, 2)));
    using Transforms = UZVScriptLibrary_TransformFunctions;

    Transforms::MapMeshFromActorSpaceToWorld(Mesh, Actor);
    const FVector3d Moved = Mesh->GetMeshRef().GetVertex(1);
    EXPECT_NEAR(Moved.X, 100, 1e-9);
    EXPECT_NEAR(Moved.Y, 2, 1e-9);
    Transforms::MapMeshFromWorldSpaceToActor(Mesh, Actor);
    EXPECT_NEAR((Mesh->GetMeshRef().GetVertex(1) - FVector3d(1, 0, 0)).Size(), 0, 1e-9);

    // "To world from actor space" goes the same way as "from actor space to world".
    Transforms::MapMeshToWorldFromActorSpace(Mesh, Actor);
    EXPECT_NEAR((Mesh->GetMeshRef().GetVertex(1) - Moved).Size(), 0, 1e-9);

    AActor* Mirror = SpawnActorAt(FTransform(FQuat::Identity, FVector(0, 0, 0), FVector(-1, 1, 1)));
    const FVector3d NormalBefore = Mesh->GetMeshRef().GetTriNormal(0);
    Transforms::MapMeshFromActorSpaceToWorld(Mesh, Mirror);
    const FVector3d NormalAfter = Mesh->GetMeshRef().GetTriNormal(0);
    // The triangle lies flat in Z, so its normal has practically no X part and the Z check is the
    // one that matters: mirroring X turns the winding round, and Z would change sign unless the
    // triangles were reversed as well.
    EXPECT_NEAR(NormalAfter.X, -NormalBefore.X, 1e-9);
    EXPECT_NEAR(NormalAfter.Z, NormalBefore.Z, 1e-9) << "mirrored in X only, the surface still faces the same way in Z";

    EXPECT_EQ(Transforms::MapMeshFromActorToActor(Mesh, Actor, nullptr, false), Mesh);
    EXPECT_EQ(Log.Count("[ZVScript:MapMeshFromActorToActor] ToActor is null"), 1);
    EXPECT_EQ(Transforms::MapMeshToOtherLocalSpace(nullptr, FTransform::Identity, FTransform::Identity, false), nullptr);
    EXPECT_EQ(Log.Count("[ZVScript:MapMeshToOtherLocalSpace] Target Mesh is null"), 1);
}

TEST_F(ScriptMeshFunctions, VertexWalksSkipRemovedAndIgnoreAppendedVertices)
{
    UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
    Mesh->EditMesh([](FDynamicMesh3& Edit) {
        for (int32 i = 0; i < 4; ++i)
            Edit.AppendVertex(FVector3d(i, 0, 0));
        // Removal leaves a gap in the IDs instead of renumbering: vertex 3 keeps its ID, so the
        // walk has to step over 2.
        Edit.RemoveVertex(2);
    });
    UVertexRecorder* Recorder = NewObject<UVertexRecorder>();
    FProcessDynamicMeshVertexDelegate OnVertex;
    OnVertex.BindUFunction(Recorder, "OnVertex");
    UZVScriptLibrary_DynamicMeshIterators::ForEachMeshVertexV1(Mesh, OnVertex);
    EXPECT_EQ(Recorder->Visited, (std::vector<int32>{0, 1, 3}));

    // Vertices appended during the walk, beyond its entry count, are not visited.
    Recorder->Visited.clear();
    Recorder->bAppend = true;
    UDynamicMesh* Growing = MakeTriangles(1);
    UZVScriptLibrary_DynamicMeshIterators::ForEachMeshVertexV1(Growing, OnVertex);
    // Each of the three callbacks appended a vertex, so IDs 3 to 5 exist by the end but were not
    // handed out.
    EXPECT_EQ(Recorder->Visited, (std::vector<int32>{0, 1, 2}));
    EXPECT_EQ(Growing->GetMeshRef().VertexCount(), 6);
    Recorder->bAppend = false;

    Recorder->Visited.clear();
    UDynamicMesh* Triangles = MakeTriangles(6);
    FGeometryScriptMeshSelection Selection;
    // Indices 5 and 2 must come back in this order, not in ascending order.
    Selection.SetIndices(EGeometryScriptMeshSelectionType::Triangles, {5, 2});
    FProcessDynamicMeshIndexDelegate OnIndex;
    OnIndex.BindUFunction(Recorder, "OnIndex");
    UZVScriptLibrary_DynamicMeshIterators::ForEachMeshSelectionIndexV1(Triangles, Selection, OnIndex);
    EXPECT_EQ(Recorder->Visited, (std::vector<int32>{5, 2}));

    EXPECT_EQ(UZVScriptLibrary_DynamicMeshIterators::ForEachMeshVertexV1(nullptr, FProcessDynamicMeshVertexDelegate()), nullptr);
    // The log covers the whole test, so this also requires that none of the earlier walks warned.
    EXPECT_EQ(Log.Warnings.size(), 1u) << "an unbound delegate with a null mesh reports only the mesh";
}

TEST_F(ScriptMeshFunctions, TemporaryMeshesComeFromThePool)
{
    UDynamicMesh* A = UZVScriptLibrary_TemporaryFunctions::RequestOneFrameTemporaryDynamicMesh();
    UDynamicMesh* B = UZVScriptLibrary_TemporaryFunctions::RequestOneFrameTemporaryDynamicMesh();
    ASSERT_NE(A, nullptr);
    EXPECT_NE(A, B);
    UZVScriptLibrary_TemporaryFunctions::ReturnTemporaryDynamicMesh(A);
    EXPECT_TRUE(Log.Warnings.empty());
    // The first return is silent; returning the same mesh again must give one warning.
    UZVScriptLibrary_TemporaryFunctions::ReturnTemporaryDynamicMesh(A);
    EXPECT_EQ(Log.Warnings.size(), 1u);
}

/** The quads of a layout as (min x, min y, max x, max y), sorted. */
std::vector<std::array<double, 4>> Quads(const FDynamicMesh3& Mesh)
{
    std::vector<std::array<double, 4>> Out;
    // Relies on one triangle group per quad, with IDs from 0 to 63; a quad in a higher group would
    // be missed. The box starts out invalid and stays so for a group without triangles, which is
    // then skipped.
    for (int32 Group = 0; Group < 64; ++Group)
    {
        FBox Box(ForceInit);
        for (int32 T : Mesh.TriangleIndicesItr())
            if (Mesh.GetTriangleGroup(T) == Group)
                for (int32 V : {Mesh.GetTriangle(T).A, Mesh.GetTriangle(T).B, Mesh.GetTriangle(T).C})
                    Box += FVector(Mesh.GetVertex(V));
        if (Box.IsValid)
            Out.push_back({Box.Min.X, Box.Min.Y, Box.Max.X, Box.Max.Y});
    }
    // Sorting by min x, then min y makes the result independent of the order in which the quads
    // were appended.
    std::sort(Out.begin(), Out.end());
    return Out;
}

TEST_F(ScriptMeshFunctions, HotSpotLayoutsTileTheSquareWithUnitSquareUVs)
{
    using HotSpot = UZorvaneScriptLibrary_HotSpotTexturing;
    struct FCase
    {
        int32 Subdivisions;
        bool bRepeatLast;
        std::vector<std::array<double, 4>> Quads;  // before centring: add 256
    };
    // Rows must list their quads in sorted order, because Quads sorts its result and the expected
    // list is compared as it stands. Two subdivisions give columns of 256 and 128, so the layout
    // ends at 384 unless the last size is repeated.
    const FCase Cases[] = {
        {2, false, {{0, 0, 256, 256}, {0, 256, 256, 384}, {256, 0, 384, 256}, {256, 256, 384, 384}}},
        {0, false, {{0, 0, 256, 256}}},
        {0, true, {{0, 0, 512, 512}}},
    };
    for (const FCase& Case : Cases)
    {
        UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
        Mesh->EditMesh([](FDynamicMesh3& Edit) { Edit.EnableTriangleGroups(); });
        HotSpot::AppendHotSpotRectangleGridV1(Mesh, 512, Case.Subdivisions, 0, false, false, Case.bRepeatLast, nullptr);
        std::vector<std::array<double, 4>> Expected = Case.Quads;
        // The table has the layout's corner at the origin while the mesh is centred on it, so half
        // of 512 comes off: {0, 0, 256, 256} becomes {-256, -256, 0, 0}.
        for (auto& Q : Expected)
            for (double& C : Q)
                C -= 256;
        EXPECT_EQ(Quads(Mesh->GetMeshRef()), Expected) << Case.Subdivisions;
    }

    // With the last size repeated the nine quads cover the whole square.
    UDynamicMesh* Full = NewObject<UDynamicMesh>();
    Full->EditMesh([](FDynamicMesh3& Edit) {
        Edit.EnableTriangleGroups();
        Edit.EnableAttributes();
    });
    HotSpot::AppendHotSpotRectangleGridV1(Full, 512, 2, 0, false, false, true, nullptr);
    const auto FullQuads = Quads(Full->GetMeshRef());
    // Repeating the last size gives 256 + 128 + 128 = 512 along each axis, so three columns by
    // three rows.
    ASSERT_EQ(FullQuads.size(), 9u);
    double Area = 0;
    for (const auto& Q : FullQuads)
        Area += (Q[2] - Q[0]) * (Q[3] - Q[1]);
    EXPECT_DOUBLE_EQ(Area, 512.0 * 512.0);

    // UVs lie in the unit square, the first square's at (0, 0)..(0.5, 0.5); every quad faces +Z.
    const FDynamicMesh3& M = Full->GetMeshRef();
    const UE::Geometry::FDynamicMeshUVOverlay* UVs = M.Attributes()->PrimaryUV();
    for (int32 E : UVs->ElementIndicesItr())
    {
        const FVector2f UV = UVs->GetElement(E);
        EXPECT_TRUE(UV.X >= 0 && UV.X <= 1 && UV.Y >= 0 && UV.Y <= 1) << UV.X << " " << UV.Y;
    }
    for (int32 T : M.TriangleIndicesItr())
        EXPECT_GT(M.GetTriNormal(T).Z, 0.99);

    // Padding shrinks each quad around its centre; mirrored layouts still face +Z.
    UDynamicMesh* Padded = NewObject<UDynamicMesh>();
    Padded->EditMesh([](FDynamicMesh3& Edit) { Edit.EnableTriangleGroups(); });
    HotSpot::AppendHotSpotRectangleGridV1(Padded, 512, 0, 4, true, false, false, nullptr);
    // The unpadded quad is (-256, -256, 0, 0). Mirroring X makes it (0, -256, 256, 0), and a
    // padding of 4 on each side leaves (4, -252, 252, -4).
    EXPECT_EQ(Quads(Padded->GetMeshRef()), (std::vector<std::array<double, 4>>{{4 - 0.0, -252, 252, -4}}));
    // Mirroring alone would turn the quad to face -Z, so the winding has to be reversed with it.
    for (int32 T : Padded->GetMeshRef().TriangleIndicesItr())
        EXPECT_GT(Padded->GetMeshRef().GetTriNormal(T).Z, 0.99);

    UGeometryScriptDebug* Debug = NewObject<UGeometryScriptDebug>();
    EXPECT_EQ(HotSpot::AppendHotSpotRectangleGridV1(nullptr, 512, 2, 0, false, false, false, Debug), nullptr);
    ASSERT_EQ(Debug->GetMessages().size(), 1u);
    EXPECT_EQ(Debug->GetMessages()[0].ErrorType, EGeometryScriptErrorType::InvalidInputs);
}
} // namespace
