/*
 * Checks the CPU half of the renderer with no window or GL context: camera projection, material
 * lookup, parameter names and, for the most part, the indexed buffers built from dynamic meshes.
 * The buffer tests share one pattern: make a small mesh, Build, edit the mesh, call a partial
 * update, then compare the buffers with the mesh or with a fresh Build.
 * ExpectCornersAtMeshPositions does the direct comparison with the mesh. DrawnTriangles reduces
 * buffers to sorted per-triangle values, so that two differently numbered buffers can be compared.
 * RemeshSomeEdges makes the repeatable edits, and the list of changed triangles, that the topology
 * updates are fed.
 */
#include "Materials/MaterialParameterNames.h"
#include "Materials/MaterialRegistry.h"
#include "MeshRenderBuffers.h"
#include "PanelMesh.h"
#include "SceneView.h"

#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

using UE::Geometry::FDynamicMesh3;

// The camera stands at X = -100 looking along +X with its near plane 10 ahead, so the near plane
// cuts the view axis at world X = -90.
TEST(SceneView, ReversedDepthAndOpenGLConversion)
{
    FSceneViewDesc View;
    View.Location = FVector(-100, 0, 0);
    View.NearClipPlane = 10;
    View.ViewportSize = FIntPoint(200, 100);
    const FMatrix ViewProjection = View.GetViewProjectionMatrix();
    const FMatrix GL = ToOpenGLClip(ViewProjection);
    // Both points lie on the view axis. With d = near / distance the first gives 10 / 10 = 1 and
    // the second about 1e-8, which is 0 within the tolerance; the OpenGL depth is 2d - 1, hence 1
    // and -1.
    struct FCase { FVector World; double EngineDepth; double GLDepth; };
    const FCase Cases[] = {
        {FVector(-90, 0, 0), 1.0, 1.0},        // on the near plane
        {FVector(1.0e9, 0, 0), 0.0, -1.0},      // towards infinity
    };
    for (const FCase& Case : Cases)
    {
        // The transform yields homogeneous coordinates, so Z means depth only after the division
        // by W below.
        const FVector4 Clip = ViewProjection.TransformPosition(Case.World);
        const FVector4 GLClip = GL.TransformPosition(Case.World);
        EXPECT_NEAR(Clip.Z / Clip.W, Case.EngineDepth, 1e-6);
        EXPECT_NEAR(GLClip.Z / GLClip.W, Case.GLDepth, 1e-6);
    }
    // Y right lands right of centre, Z up above it (pixel rows grow downwards).
    FVector2D Right, Up;
    // 50 to the right at a distance of 100 is half of the 90 degree view's half width, so X should
    // be near 100 + 0.5 * 100 = 150. Y stays on the centre row, 50 of 100.
    ASSERT_TRUE(View.ProjectWorldToPixel(FVector(0, 50, 0), Right));
    ASSERT_TRUE(View.ProjectWorldToPixel(FVector(0, 0, 50), Up));
    EXPECT_GT(Right.X, 100.0);
    EXPECT_NEAR(Right.Y, 50.0, 1e-6);
    EXPECT_LT(Up.Y, 50.0);
    FVector2D Behind;
    // This point is 100 behind the camera. Dividing by its negative depth would mirror it back
    // into the picture, so the projection has to report failure instead.
    EXPECT_FALSE(View.ProjectWorldToPixel(FVector(-200, 0, 0), Behind));
}

// Compares pointers rather than contents: each spelling of a path must yield the one shared
// material, not an equal copy.
TEST(MaterialRegistry, ResolvesContentPathsWithOrWithoutObjectName)
{
    FMaterialRegistry& Registry = FMaterialRegistry::Get();
    UMaterial* Checker = Registry.FindMaterial("/Game/RuntimeToolsFrameworkMaterials/M_Checker.M_Checker");
    ASSERT_NE(Checker, nullptr);
    EXPECT_EQ(Checker, Registry.FindMaterial("/Game/RuntimeToolsFrameworkMaterials/M_Checker"));
    EXPECT_EQ(Checker->Shader, EMaterialShader::Checker);
    // The fallback of -1 differs from the expected 1, so a missing parameter cannot pass for a
    // stored one.
    EXPECT_FLOAT_EQ(Checker->GetScalarParameterValue(FName("Density"), -1), 1.0f);
    // Loading by path must end at the registry's own object, otherwise a change to one copy would
    // not show in the other.
    EXPECT_EQ(LoadObject<UMaterial>(nullptr, "/Game/RuntimeToolsFrameworkMaterials/M_Checker"), Checker);
    EXPECT_EQ(Registry.FindMaterial("/Game/Missing/M_None"), nullptr);
    const char* Translucent[] = {"/MeshModelingToolsetExp/Materials/SelectionMaterial",
                                 "/Game/RuntimeToolsFrameworkMaterials/M_SectionPlane"};
    for (const char* Path : Translucent)
    {
        // The null check is an ASSERT because the next line dereferences the result.
        ASSERT_NE(Registry.FindMaterial(Path), nullptr) << Path;
        EXPECT_TRUE(Registry.FindMaterial(Path)->bTranslucent) << Path;
    }
    // The parent is shared by whoever asks for this path, so an instance must keep its override to
    // itself: 8 in the instance, still 1 in the parent.
    UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Checker, nullptr);
    Instance->SetScalarParameterValue(FName("Density"), 8.0f);
    EXPECT_FLOAT_EQ(Instance->GetScalarParameterValue(FName("Density")), 8.0f);
    EXPECT_FLOAT_EQ(Checker->GetScalarParameterValue(FName("Density")), 1.0f);
}

TEST(MaterialParameterNames, TheRendererKnowsEveryListedNameInItsKindOnly)
{
    using namespace MaterialParameterNames;
    // A name is known only together with its kind. BaseColor counts both as texture and as vector,
    // while Opacity is a scalar and must be rejected as a texture.
    const struct
    {
        const char* Name;
        EMaterialParameterKind Kind;
        bool bKnown;
    } Cases[] = {
        {BaseColor, EMaterialParameterKind::Texture, true},   {BaseColor, EMaterialParameterKind::Vector, true},
        {EnableWireframe, EMaterialParameterKind::Scalar, true}, {EnableVertexColor, EMaterialParameterKind::Scalar, true},
        {Metallic, EMaterialParameterKind::Scalar, true},     {Specular, EMaterialParameterKind::Scalar, true},
        {"BaseColorTexture", EMaterialParameterKind::Texture, false},  // read by nothing
        {Opacity, EMaterialParameterKind::Texture, false},
        {"basecolor", EMaterialParameterKind::Texture, true},  // names compare without case
    };
    for (const auto& Case : Cases)
    {
        // The kind is cast to int because a scoped enum has no stream output of its own; a failing
        // row then prints its name and kind number.
        EXPECT_EQ(IsKnownMaterialParameter(FName(Case.Name), Case.Kind), Case.bKnown) << Case.Name << " " << int(Case.Kind);
    }
}

namespace
{
// Generate has to run before the mesh constructor reads the generator. It returns the generator by
// reference, which lets both happen in one expression.
FDynamicMesh3 MakeBox()
{
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector(0, 0, 0), FVector(1, 1, 1));
    return FDynamicMesh3(&Box.Generate());
}
} // namespace

namespace
{
// Every triangle slot draws its triangle's corners at the mesh's positions.
void ExpectCornersAtMeshPositions(const FMeshRenderBuffers& Buffers, const FDynamicMesh3& Mesh)
{
    // Checked first because the loop reads three indices per slot. A failed ASSERT leaves this
    // helper only, and the calling test goes on.
    ASSERT_EQ(Buffers.GetIndices().size(), Buffers.GetTriangleOrder().size() * 3);
    for (size_t Slot = 0; Slot < Buffers.GetTriangleOrder().size(); ++Slot)
    {
        // Needs buffers without free slots: a slot holding -1 would be passed on as a triangle id.
        // It therefore suits buffers after Build and the partial updates, but not after
        // UpdateTriangles.
        const UE::Geometry::FIndex3i Triangle = Mesh.GetTriangle(Buffers.GetTriangleOrder()[Slot]);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const uint32 RenderVertex = Buffers.GetIndices()[Slot * 3 + size_t(Corner)];
            ASSERT_LT(RenderVertex, uint32(Buffers.GetVertexCount()));
            // Exact equality is intended: the stream must hold precisely the float cast of the
            // mesh's double position.
            EXPECT_EQ(Buffers.GetPositions()[RenderVertex], FVector3f(Mesh.GetVertex(Triangle[Corner]))) << "slot " << Slot;
        }
    }
}
} // namespace

TEST(MeshRenderBuffers, SecondaryTrianglesFormTheirOwnRangeAndPartialUpdatesKeepTheOrder)
{
    FDynamicMesh3 Mesh = MakeBox();
    FMeshRenderBuildOptions Options;
    Options.bFlatShading = true;
    Options.SecondaryFilter = [](const FDynamicMesh3*, int32 TriangleID) { return TriangleID % 2 == 0; };
    FMeshRenderBuffers Buffers;
    Buffers.Build(Mesh, Options);
    ASSERT_EQ(Buffers.GetTriangleOrder().size(), size_t(Mesh.TriangleCount()));
    // Holds the buffers by reference, so each call sees their current order. Besides counting, it
    // checks that every slot lies in the range its id's parity asks for.
    auto CountSecondary = [&Buffers](int32 Parity) {
        int32 SecondaryTriangles = 0;
        for (const FMeshDrawRange& Range : Buffers.GetRanges())
        {
            // Ranges count indices, three to a triangle: FirstIndex 36 with IndexCount 36 covers
            // slots 12 to 23.
            for (int32 Slot = Range.FirstIndex / 3; Slot < (Range.FirstIndex + Range.IndexCount) / 3; ++Slot)
            {
                EXPECT_EQ(Range.bSecondary, Buffers.GetTriangleOrder()[size_t(Slot)] % 2 == Parity);
            }
            SecondaryTriangles += Range.bSecondary ? Range.IndexCount / 3 : 0;
        }
        return SecondaryTriangles;
    };
    // A new mesh numbers its triangles 0 to N - 1, so the even ids number (N + 1) / 2 and the odd
    // ones N / 2. For N = 5 that is 0, 2, 4 against 1, 3.
    EXPECT_EQ(CountSecondary(0), (Mesh.TriangleCount() + 1) / 2);
    ExpectCornersAtMeshPositions(Buffers, Mesh);

    // Moving a vertex rewrites the render vertices made for it.
    const int32 VertexID = Mesh.GetTriangle(Buffers.GetTriangleOrder()[0]).A;
    Mesh.SetVertex(VertexID, Mesh.GetVertex(VertexID) + FVector(0, 0, 5));
    // Only positions are named, which suffices here: flat shading reads no normals and the move
    // changes no other attribute.
    ASSERT_TRUE(Buffers.UpdateVertexData(Mesh, Options, EMeshRenderAttributeFlags::Positions));
    ExpectCornersAtMeshPositions(Buffers, Mesh);

    // Another filter re-sorts the triangles; the corners stay with their triangles.
    Options.SecondaryFilter = [](const FDynamicMesh3*, int32 TriangleID) { return TriangleID % 2 == 1; };
    ASSERT_TRUE(Buffers.UpdateTriangleOrder(Mesh, Options));
    EXPECT_EQ(CountSecondary(1), Mesh.TriangleCount() / 2);
    ExpectCornersAtMeshPositions(Buffers, Mesh);

    // A changed topology refuses the partial updates.
    Mesh.RemoveTriangle(Buffers.GetTriangleOrder()[0]);
    // Both updates rely on the slots still matching the mesh's triangles, so a single removed
    // triangle must make each of them return false.
    EXPECT_FALSE(Buffers.UpdateVertexData(Mesh, Options, EMeshRenderAttributeFlags::Positions));
    EXPECT_FALSE(Buffers.UpdateTriangleOrder(Mesh, Options));
}

TEST(MeshRenderBuffers, LargeMeshesDrawEveryTriangleOnceInRunsThatReuseVertices)
{
    UE::Geometry::FSphereGenerator Sphere;
    // Long rings: 800 triangles a row, so a run of 341 in row order would meet about 340 vertices.
    Sphere.NumPhi = 12;
    Sphere.NumTheta = 400;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    FMeshRenderBuildOptions Options;
    // Splits the sphere at its equator by triangle centre, which gives one primary and one
    // secondary range, both large.
    Options.SecondaryFilter = [](const FDynamicMesh3* Source, int32 TriangleID) { return Source->GetTriCentroid(TriangleID).Z > 0; };
    FMeshRenderBuffers Buffers;
    Buffers.Build(Mesh, Options);
    // An ASSERT, since the run check at the end reads the first range without testing that it
    // exists.
    ASSERT_EQ(Buffers.GetRanges().size(), 2u);

    std::vector<int32> Drawn = Buffers.GetTriangleOrder();
    // Build may reorder triangles within a range, so the ids are sorted before comparing. Equality
    // with the mesh's ascending ids then rules out both missing and repeated triangles.
    std::sort(Drawn.begin(), Drawn.end());
    std::vector<int32> All;
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        All.push_back(TriangleID);
    }
    EXPECT_EQ(Drawn, All);
    ExpectCornersAtMeshPositions(Buffers, Mesh);
    for (const FMeshDrawRange& Range : Buffers.GetRanges())
    {
        for (int32 Slot = Range.FirstIndex / 3; Slot < (Range.FirstIndex + Range.IndexCount) / 3; ++Slot)
        {
            EXPECT_EQ(Mesh.GetTriCentroid(Buffers.GetTriangleOrder()[size_t(Slot)]).Z > 0, Range.bSecondary);
        }
    }

    // A full run of 341 neighbouring triangles needs far fewer than one new vertex per triangle (a
    // row-by-row order needs about one).
    const std::vector<uint32>& Indices = Buffers.GetIndices();
    // Looks at the first range, which starts at index 0, so Start serves as an index into the
    // whole list. A last run shorter than 341 triangles (1023 indices) is skipped, because a short
    // run has less chance to reuse vertices and would not fit the limit.
    for (size_t Start = 0; Start + 341 * 3 <= size_t(Buffers.GetRanges()[0].IndexCount); Start += 341 * 3)
    {
        const std::unordered_set<uint32> Used(Indices.begin() + std::ptrdiff_t(Start), Indices.begin() + std::ptrdiff_t(Start + 341 * 3));
        // 270 distinct vertices for 341 triangles is about 0.8 per triangle.
        EXPECT_LT(Used.size(), 270u) << "run at index " << Start;
    }
}

TEST(MeshRenderBuffers, CornerNumbersDifferInEveryTriangleAndSplitFewVertices)
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.NumPhi = 30;
    Sphere.NumTheta = 40;
    FDynamicMesh3 Mesh(&Sphere.Generate());
    // A vertex of odd valence: no numbering of the closed sphere's corners is shared everywhere then.
    UE::Geometry::FPokeTriangleInfo PokeInfo;
    // Poking puts a new vertex at the triangle's centre, with three triangles around it. If that
    // vertex is numbered 0, its ring must alternate 1, 2, and the third neighbour then clashes
    // with one of the other two, so some vertex has to be split.
    ASSERT_EQ(Mesh.PokeTriangle(*Mesh.TriangleIndicesItr().begin(), FVector3d(1.0 / 3, 1.0 / 3, 1.0 / 3), PokeInfo),
              UE::Geometry::EMeshResult::Ok);
    FMeshRenderBuildOptions Options;
    FMeshRenderBuffers Plain;
    // The baseline holds the splits that normal and UV seams cause anyway, so the comparison at
    // the end measures numbering alone.
    Plain.Build(Mesh, Options);
    Options.bCornerNumbers = true;
    FMeshRenderBuffers Numbered;
    Numbered.Build(Mesh, Options);
    ExpectCornersAtMeshPositions(Numbered, Mesh);
    for (size_t Slot = 0; Slot < Numbered.GetTriangleOrder().size(); ++Slot)
    {
        uint8 Seen[3] = {0, 0, 0};
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const uint8 Number = Numbered.GetCornerNumbers()[Numbered.GetIndices()[Slot * 3 + size_t(Corner)]];
            // Guards the write into Seen, which has three entries.
            ASSERT_LT(Number, 3);
            ++Seen[Number];
        }
        // Each number must occur exactly once. With a repeated number, two corners would get the
        // same barycentric coordinate and the wire overlay would lose an edge.
        EXPECT_TRUE(Seen[0] == 1 && Seen[1] == 1 && Seen[2] == 1) << "slot " << Slot;
    }
    // At least one extra vertex is unavoidable because of the poked one. The upper limit is half
    // as many again, far below giving every corner its own vertex, which on a closed mesh comes to
    // about six per mesh vertex.
    EXPECT_GT(Numbered.GetVertexCount(), Plain.GetVertexCount());
    EXPECT_LT(Numbered.GetVertexCount(), Plain.GetVertexCount() * 3 / 2);
}

TEST(MeshRenderBuffers, CornersShareVerticesExceptAcrossTheSeamsTheyShow)
{
    // The panel's middle column (2 of its 6 vertices) is where its two halves may differ.
    struct FCase
    {
        const char* Label;
        EDynamicMeshComponentColorOverrideMode ColorMode;
        bool bFlatShading;
        // May be empty, which leaves the panel without a seam of its own; the loop tests it before
        // calling.
        std::function<void(FDynamicMesh3&)> Split;
        int32 ExpectedVertices;
    };
    auto SplitColors = [](FDynamicMesh3& Panel) {
        // The colour overlay has to be enabled before it can be dereferenced and filled.
        Panel.Attributes()->EnablePrimaryColors();
        PanelMesh::SplitOverlay(Panel, *Panel.Attributes()->PrimaryColors(), FVector4f(1, 0, 0, 1), FVector4f(0, 1, 0, 1));
    };
    auto SplitNormals = [](FDynamicMesh3& Panel) {
        PanelMesh::SplitOverlay(Panel, *Panel.Attributes()->PrimaryNormals(), FVector3f(-1, 0, 0), FVector3f(0, -1, 0));
    };
    // Six means full sharing; eight means vertices 1 and 4 of the middle column were each split in
    // two. A seam costs vertices only if its attribute is shown: a constant colour hides the
    // colour seam and flat shading hides the normal seam, so both fall back to six.
    const FCase Cases[] = {
        {"no seams", EDynamicMeshComponentColorOverrideMode::None, false, nullptr, 6},
        {"colour seam", EDynamicMeshComponentColorOverrideMode::None, false, SplitColors, 8},
        {"colour seam under a constant colour", EDynamicMeshComponentColorOverrideMode::Constant, false, SplitColors, 6},
        {"normal seam", EDynamicMeshComponentColorOverrideMode::None, false, SplitNormals, 8},
        {"normal seam, flat shaded", EDynamicMeshComponentColorOverrideMode::None, true, SplitNormals, 6},
        {"UV seam", EDynamicMeshComponentColorOverrideMode::None, false,
         [](FDynamicMesh3& Panel) {
             PanelMesh::SplitOverlay(Panel, *Panel.Attributes()->PrimaryUV(), FVector2f(0, 0), FVector2f(1, 0));
         },
         8},
        {"polygroup boundary", EDynamicMeshComponentColorOverrideMode::Polygroups, false, nullptr, 8},
    };
    for (const FCase& Case : Cases)
    {
        FDynamicMesh3 Panel = PanelMesh::MakePanel();
        if (Case.Split)
        {
            Case.Split(Panel);
        }
        FMeshRenderBuildOptions Options;
        Options.ColorMode = Case.ColorMode;
        Options.bFlatShading = Case.bFlatShading;
        FMeshRenderBuffers Buffers;
        Buffers.Build(Panel, Options);
        EXPECT_EQ(Buffers.GetVertexCount(), Case.ExpectedVertices) << Case.Label;
        ExpectCornersAtMeshPositions(Buffers, Panel);
    }

    // Each half's corners show that half's colour.
    FDynamicMesh3 Panel = PanelMesh::MakePanel();
    SplitColors(Panel);
    FMeshRenderBuffers Buffers;
    Buffers.Build(Panel, FMeshRenderBuildOptions());
    for (size_t Slot = 0; Slot < Buffers.GetTriangleOrder().size(); ++Slot)
    {
        // MakePanel appends the left half first, so ids 0 and 1 are left, 2 and 3 right.
        const bool bLeft = Buffers.GetTriangleOrder()[Slot] < 2;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const FMeshRenderColor& Color = Buffers.GetColors()[Buffers.GetIndices()[Slot * 3 + size_t(Corner)]];
            // Vertices 1 and 4 belong to both halves, so a wrongly merged one would show the same
            // colour on each side and fail here.
            EXPECT_EQ(Color, (bLeft ? FMeshRenderColor{255, 0, 0, 255} : FMeshRenderColor{0, 255, 0, 255})) << "slot " << Slot;
        }
    }
}

TEST(MeshRenderBuffers, PartialUpdatesRefuseChangedSeamsAndTriangles)
{
    FDynamicMesh3 Panel = PanelMesh::MakePanel();
    // The comma operator enables the overlay first and then yields a reference to it, so the
    // reference can be bound in one statement.
    auto& Colors = (Panel.Attributes()->EnablePrimaryColors(), *Panel.Attributes()->PrimaryColors());
    PanelMesh::SplitOverlay(Panel, Colors, FVector4f(1, 0, 0, 1), FVector4f(0, 1, 0, 1));
    const FMeshRenderBuildOptions Options;
    FMeshRenderBuffers Buffers;
    Buffers.Build(Panel, Options);

    // New colour values on the same elements are a partial update.
    Colors.SetElement(Colors.GetTriangle(0).A, FVector4f(0, 0, 1, 1));
    EXPECT_TRUE(Buffers.UpdateVertexData(Panel, Options, EMeshRenderAttributeFlags::VertexColors));
    // One colour everywhere removes the seam: the shared render vertices are wrong now for colours,
    // though still right for positions.
    PanelMesh::ShareOverlay(Panel, Colors, [](int32) { return FVector4f(1, 1, 1, 1); });
    // Seams are checked only for the attributes the flags name, which is why the same buffers
    // refuse colours here and still accept positions on the next line.
    EXPECT_FALSE(Buffers.UpdateVertexData(Panel, Options, EMeshRenderAttributeFlags::VertexColors));
    EXPECT_TRUE(Buffers.UpdateVertexData(Panel, Options, EMeshRenderAttributeFlags::Positions));

    // A flipped edge keeps the triangle ids but not their vertices.
    FDynamicMesh3 Flipped = PanelMesh::MakePanel();
    Buffers.Build(Flipped, Options);
    UE::Geometry::FEdgeFlipInfo FlipInfo;
    // Edge 0-4 is the left half's diagonal; flipping it joins 1 and 3 instead. Triangle count and
    // highest id stay the same, so comparing those alone would miss the change and the triangles'
    // corners must be compared too.
    ASSERT_EQ(Flipped.FlipEdge(Flipped.FindEdge(0, 4), FlipInfo), UE::Geometry::EMeshResult::Ok);
    EXPECT_FALSE(Buffers.UpdateVertexData(Flipped, Options, EMeshRenderAttributeFlags::Positions));
}

TEST(MeshRenderBuffers, AVertexUpdateRewritesTheListedVerticesAloneWithinItsDirtyRange)
{
    // A panel whose middle column is a normal seam: its vertices each have two render vertices.
    FDynamicMesh3 Panel = PanelMesh::MakePanel();
    PanelMesh::SplitOverlay(Panel, *Panel.Attributes()->PrimaryNormals(), FVector3f(-1, 0, 0), FVector3f(0, -1, 0));
    FMeshRenderBuffers Buffers;
    Buffers.Build(Panel, FMeshRenderBuildOptions());
    const std::vector<FVector3f> PositionsBefore = Buffers.GetPositions();

    // Lists vertices 0, 2 and 4. Of these, 4 lies on the seam, so both of its render vertices must
    // follow the move.
    std::vector<int32> Moved;
    for (const int32 VertexID : Panel.VertexIndicesItr())
        if (VertexID % 2 == 0)
        {
            Panel.SetVertex(VertexID, Panel.GetVertex(VertexID) + FVector(0, 0, 3));
            Moved.push_back(VertexID);
        }
    // Every normal element changes in the mesh, the unlisted vertices' included. A render vertex
    // that still shows its old normal afterwards proves that the update left it alone.
    auto* Normals = Panel.Attributes()->PrimaryNormals();
    for (const int32 ElementID : Normals->ElementIndicesItr())
        Normals->SetElement(ElementID, FVector3f(0, 0, 1));
    // Starts as an empty, inverted range (first at the count, end at 0), so that widening it by
    // minimum and maximum yields just the vertices written.
    int32 First = Buffers.GetVertexCount(), End = 0;
    ASSERT_TRUE(Buffers.UpdateVertices(Panel, FMeshRenderBuildOptions(),
                                       EMeshRenderAttributeFlags::Positions | EMeshRenderAttributeFlags::VertexNormals, Moved, First,
                                       End));
    ExpectCornersAtMeshPositions(Buffers, Panel);
    for (int32 Render = 0; Render < Buffers.GetVertexCount(); ++Render)
    {
        // A moved position marks a render vertex of a listed mesh vertex, since the shift of 3 is
        // the only movement.
        const bool bChanged = Buffers.GetPositions()[size_t(Render)] != PositionsBefore[size_t(Render)];
        if (bChanged)
        {
            EXPECT_GE(Render, First);
            EXPECT_LT(Render, End);
            EXPECT_EQ(Buffers.GetNormals()[size_t(Render)], FVector3f(0, 0, 1)) << "listed vertices get their new normals";
        }
        else
        {
            EXPECT_NE(Buffers.GetNormals()[size_t(Render)], FVector3f(0, 0, 1)) << "other vertices keep theirs";
        }
    }
    Panel.RemoveTriangle(0);
    EXPECT_FALSE(Buffers.UpdateVertices(Panel, FMeshRenderBuildOptions(), EMeshRenderAttributeFlags::Positions, Moved, First, End))
        << "changed triangles need a build";
}

TEST(MeshRenderBuffers, PolygroupColoursDifferBetweenGroups)
{
    FDynamicMesh3 Mesh = MakeBox();
    FMeshRenderBuildOptions Options;
    Options.ColorMode = EDynamicMeshComponentColorOverrideMode::Polygroups;
    FMeshRenderBuffers Buffers;
    Buffers.Build(Mesh, Options);
    for (size_t Slot = 0; Slot < Buffers.GetTriangleOrder().size(); ++Slot)
    {
        const FColor Expected = FMeshRenderBuffers::GetGroupColor(Mesh.GetTriangleGroup(Buffers.GetTriangleOrder()[Slot]));
        // Compares the red byte of each triangle's first corner; index 0 is red in the RGBA
        // stream.
        EXPECT_EQ(Buffers.GetColors()[Buffers.GetIndices()[Slot * 3]][0], Expected.R);
    }
    // Packs the three channels into one number, R * 65536 + G * 256 + B, so the two colours count
    // as different as soon as one channel differs.
    EXPECT_NE(FMeshRenderBuffers::GetGroupColor(1).R * 65536 + FMeshRenderBuffers::GetGroupColor(1).G * 256 + FMeshRenderBuffers::GetGroupColor(1).B,
              FMeshRenderBuffers::GetGroupColor(2).R * 65536 + FMeshRenderBuffers::GetGroupColor(2).G * 256 + FMeshRenderBuffers::GetGroupColor(2).B);
}

namespace
{
/** What each draw range shows, triangle by triangle (corner data in corner order), sorted: two
    buffers draw the same when these agree, whatever their slot and vertex numbering. Corner numbers
    are checked apart, as a different but valid numbering draws the same wireframe. */
std::map<std::pair<int32, bool>, std::vector<std::vector<float>>> DrawnTriangles(const FMeshRenderBuffers& Buffers)
{
    // Checks in this function use EXPECT, because an ASSERT can only be used in a function that
    // returns void.
    std::map<std::pair<int32, bool>, std::vector<std::vector<float>>> Drawn;
    const std::vector<uint32>& Indices = Buffers.GetIndices();
    for (const FMeshDrawRange& Range : Buffers.GetRanges())
    {
        // Keyed by what the range is rather than by its place in the list. The entry is made even
        // when the range holds nothing but free slots.
        auto& Triangles = Drawn[{Range.MaterialIndex, Range.bSecondary}];
        for (int32 Slot = Range.FirstIndex / 3; Slot < (Range.FirstIndex + Range.IndexCount) / 3; ++Slot)
        {
            const uint32* Corners = &Indices[size_t(Slot) * 3];
            // Spare room differs between an updated and a fresh buffer, so free slots are skipped.
            // They must still be degenerate, with three equal indices, or they would put a stray
            // triangle on screen.
            if (Buffers.GetTriangleOrder()[size_t(Slot)] < 0)
            {
                EXPECT_TRUE(Corners[0] == Corners[1] && Corners[1] == Corners[2]) << "a free slot draws nothing";
                continue;
            }
            std::vector<float> Values;
            uint32 Numbers = 0;
            for (int32 Corner = 0; Corner < 3; ++Corner)
            {
                const size_t Render = Corners[Corner];
                EXPECT_LT(Render, size_t(Buffers.GetVertexCount()));
                const FVector3f& P = Buffers.GetPositions()[Render];
                const FVector3f& N = Buffers.GetNormals()[Render];
                const FVector2f& UV = Buffers.GetUVs()[Render];
                const FMeshRenderColor& C = Buffers.GetColors()[Render];
                // Twelve floats per corner, so 36 per triangle, in corner order: a triangle whose
                // corners were rotated would compare as different.
                Values.insert(Values.end(), {P.X, P.Y, P.Z, N.X, N.Y, N.Z, UV.X, UV.Y, float(C[0]), float(C[1]), float(C[2]), float(C[3])});
                // Sets one bit per corner number: 0, 1, 2 give 1 + 2 + 4 = 7 and three zeros give
                // 1, while a repeat such as 0, 1, 1 gives 3 and fails.
                Numbers |= 1u << Buffers.GetCornerNumbers()[Render];
            }
            EXPECT_TRUE(Numbers == 7u || Numbers == 1u) << "corners numbered 0, 1, 2, or all 0 without numbering";
            Triangles.push_back(std::move(Values));
        }
        std::sort(Triangles.begin(), Triangles.end());
    }
    return Drawn;
}

/** A triangle as the buffers read it: corners, overlay elements and group. */
std::vector<int32> TriangleState(const FDynamicMesh3& Mesh, int32 TriangleID)
{
    // An empty state stands for an id with no triangle. It can never equal a live triangle's ten
    // values, so making and removing triangles both show up as a change.
    if (!Mesh.IsTriangle(TriangleID))
    {
        return {};
    }
    const auto* Attributes = Mesh.Attributes();
    const UE::Geometry::FIndex3i T = Mesh.GetTriangle(TriangleID);
    const UE::Geometry::FIndex3i N = Attributes->PrimaryNormals()->GetTriangle(TriangleID);
    const UE::Geometry::FIndex3i UV = Attributes->PrimaryUV()->GetTriangle(TriangleID);
    return {T.A, T.B, T.C, N.A, N.B, N.C, UV.A, UV.B, UV.C, Mesh.GetTriangleGroup(TriangleID)};
}

/** Splits, flips and collapses edges spread over the mesh, moves the corners of what changed, and
    returns every triangle id whose state differs, as a remeshing stamp reports them. */
std::vector<int32> RemeshSomeEdges(FDynamicMesh3& Mesh, int32 Round, int32 Edits, std::vector<int32>& MovedOut)
{
    std::vector<std::vector<int32>> Before(size_t(Mesh.MaxTriangleID()));
    for (int32 TriangleID = 0; TriangleID < Mesh.MaxTriangleID(); ++TriangleID)
        Before[size_t(TriangleID)] = TriangleState(Mesh, TriangleID);
    for (int32 Edit = 0; Edit < Edits; ++Edit)
    {
        // Walks the edge ids in large, fixed strides, so the edits are scattered yet the same in
        // every run. The modulus is read anew each time because the edits change the highest edge
        // id; ids without an edge are skipped.
        const int32 EdgeID = int32((int64(Round) * 7919 + int64(Edit) * 104729) % Mesh.MaxEdgeID());
        if (!Mesh.IsEdge(EdgeID))
            continue;
        const UE::Geometry::FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
        // Tested before the flip, so edit 14, which fits both rules, collapses. Of 15 edits, 3 are
        // collapses, 4 flips and 8 splits, which makes the mesh grow. Results are ignored: an edit
        // the mesh declines changes nothing, and the list is worked out from the state afterwards.
        if (Edit % 5 == 4)
        {
            UE::Geometry::FEdgeCollapseInfo Collapse;
            Mesh.CollapseEdge(Ends.A, Ends.B, Collapse);
        }
        else if (Edit % 3 == 2)
        {
            UE::Geometry::FEdgeFlipInfo Flip;
            Mesh.FlipEdge(EdgeID, Flip);
        }
        else
        {
            UE::Geometry::FEdgeSplitInfo Split;
            Mesh.SplitEdge(EdgeID, Split);
        }
    }
    std::vector<int32> Changed;
    for (int32 TriangleID = 0; TriangleID < Mesh.MaxTriangleID(); ++TriangleID)
    {
        const std::vector<int32> Now = TriangleState(Mesh, TriangleID);
        // Ids past the old end are reported only if they hold a triangle now, so one made and
        // removed within the same round is left out. Older ids are reported when their state
        // differs, removed ones included.
        if (size_t(TriangleID) >= Before.size() ? !Now.empty() : Now != Before[size_t(TriangleID)])
            Changed.push_back(TriangleID);
    }
    MovedOut.clear();
    // Removed triangles have no corners left to read; they stay in the changed list but add no
    // vertices.
    for (const int32 TriangleID : Changed)
        if (Mesh.IsTriangle(TriangleID))
        {
            const UE::Geometry::FIndex3i T = Mesh.GetTriangle(TriangleID);
            MovedOut.insert(MovedOut.end(), {T.A, T.B, T.C});
        }
    std::sort(MovedOut.begin(), MovedOut.end());
    MovedOut.erase(std::unique(MovedOut.begin(), MovedOut.end()), MovedOut.end());
    // Moves the vertices after the comparison, since the state holds no positions. Unchanged
    // triangles that share a moved vertex are not in the returned list, so the buffers can learn
    // of their new shape only through MovedOut.
    for (const int32 VertexID : MovedOut)
        Mesh.SetVertex(VertexID, Mesh.GetVertex(VertexID) * 1.01);
    return Changed;
}
} // namespace

TEST(MeshRenderBuffers, TopologyUpdatesDrawWhatAFreshBuildDraws)
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = 50;
    Sphere.NumPhi = 60;
    Sphere.NumTheta = 80;
    FDynamicMesh3 Source(&Sphere.Generate());
    Source.EnableTriangleGroups();
    // Neighbouring triangles mostly get different groups. Polygroup colours therefore split many
    // vertices, and the filter on group 3 sends about one triangle in seven to the secondary
    // range.
    for (const int32 TriangleID : Source.TriangleIndicesItr())
        Source.SetTriangleGroup(TriangleID, TriangleID % 7);
    struct FCase
    {
        const char* Label;
        FMeshRenderBuildOptions Options;
    };
    FCase Cases[4];
    Cases[0].Label = "smooth";
    Cases[1].Label = "corner numbers";
    Cases[1].Options.bCornerNumbers = true;
    Cases[2].Label = "flat";
    Cases[2].Options.bFlatShading = true;
    Cases[3].Label = "polygroup colours, secondary triangles";
    Cases[3].Options.ColorMode = EDynamicMeshComponentColorOverrideMode::Polygroups;
    Cases[3].Options.SecondaryFilter = [](const FDynamicMesh3* Mesh, int32 TriangleID) { return Mesh->GetTriangleGroup(TriangleID) == 3; };
    for (const FCase& Case : Cases)
    {
        // Edits pile up over the rounds, so every case starts from its own copy of the sphere.
        FDynamicMesh3 Mesh = Source;
        FMeshRenderBuffers Buffers;
        Buffers.Build(Mesh, Case.Options);
        // Rounds of a few hundred edits each, enough over all for the spare room to run out and grow.
        for (int32 Round = 0; Round < 8; ++Round)
        {
            std::vector<int32> Moved;
            const std::vector<int32> Changed = RemeshSomeEdges(Mesh, Round, 900, Moved);
            // Rules out a broken mesh first, so that a later mismatch points at the buffers.
            ASSERT_TRUE(Mesh.CheckValidity());
            FMeshRenderDirty Dirty;
            ASSERT_TRUE(Buffers.UpdateTriangles(Mesh, Case.Options, Changed, Moved, Dirty)) << Case.Label << " round " << Round;
            FMeshRenderBuffers Fresh;
            Fresh.Build(Mesh, Case.Options);
            // One set of buffers lives through all rounds while the other is built anew, so an
            // error left by an early update still shows in later rounds.
            ASSERT_EQ(DrawnTriangles(Buffers), DrawnTriangles(Fresh)) << Case.Label << " round " << Round;
        }
        // The triangle order counts free slots as well as used ones, so its length shows the room
        // that was added.
        EXPECT_GT(Buffers.GetTriangleOrder().size(), size_t(Source.TriangleCount()) + 4096) << "the room grew";
    }
}

TEST(MeshRenderBuffers, ATopologyUpdateRefusesWhatOnlyABuildCanDraw)
{
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.NumPhi = 20;
    Sphere.NumTheta = 20;
    const FDynamicMesh3 Source(&Sphere.Generate());
    FMeshRenderBuffers Before;
    Before.Build(Source, FMeshRenderBuildOptions());
    // The reference for both cases: a refused update must leave the buffers drawing the unedited
    // mesh.
    const auto Drawn = DrawnTriangles(Before);
    struct FCase
    {
        const char* Label;
        std::function<std::vector<int32>(FDynamicMesh3&)> Edit;  // returns the list given to the update
    };
    const FCase Cases[] = {
        {"a removed triangle left out of the list", [](FDynamicMesh3& Mesh) {
             // The mesh now has one triangle fewer, but the list names an untouched neighbour.
             // Applying it would leave triangle 5 in its slot, and the used slots would exceed the
             // mesh's count by one.
             Mesh.RemoveTriangle(5);
             return std::vector<int32>{6};
         }},
        {"an id past the mesh's", [](FDynamicMesh3& Mesh) {
             (void)Mesh;
             // The highest id is exclusive, so this is the first id that cannot be a triangle. The
             // mesh itself stays unedited.
             return std::vector<int32>{Mesh.MaxTriangleID()};
         }},
    };
    for (const FCase& Case : Cases)
    {
        FDynamicMesh3 Mesh = Source;
        FMeshRenderBuffers Buffers;
        Buffers.Build(Mesh, FMeshRenderBuildOptions());
        // Runs before the update, because it both edits the mesh and returns the list.
        const std::vector<int32> Listed = Case.Edit(Mesh);
        FMeshRenderDirty Dirty;
        EXPECT_FALSE(Buffers.UpdateTriangles(Mesh, FMeshRenderBuildOptions(), Listed, {}, Dirty)) << Case.Label;
        // Compares what is drawn, not the raw streams, so the slot layout does not enter into it.
        EXPECT_EQ(DrawnTriangles(Buffers), Drawn) << Case.Label << ": draws as before";
    }
}
