// What a drawn dynamic mesh looks like in a real window under Xvfb (Mesa): attribute seams keep both
// sides' values, flat shading, the wireframe overlay and view, secondary triangles, translucency,
// partial updates, the material parameters the scene sets, the selection highlight, hidden actors, the
// view modes by name and the stat overlays, on the tests' two-halved panel facing the camera.

#include "Actors/DynamicMeshActor.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "IndexedMeshGPUBuffers.h"
#include "Engine/Texture2D.h"
#include "HAL/ConsoleManager.h"
#include "Materials/MaterialParameterNames.h"
#include "Materials/MaterialRegistry.h"
#include "OpenGLRenderer.h"
#include "PanelMesh.h"
#include "PrimitiveSceneProxy.h"
#include "Rendering/RenderCommands.h"
#include "UObject/Reflection.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;
using PanelMesh::MakePanel;
using PanelMesh::SplitOverlay;

namespace
{
// Sums the absolute differences of the three colour channels, ignoring alpha, so the result runs
// from 0 to 765. Pure red against pure blue gives 255 + 0 + 255 = 510.
int ColorDistance(const FColor& A, const FColor& B)
{
    return std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B);
}

// The panel drawn through FIndexedMeshGPUBuffers, as components outside the renderer draw their own
// indexed streams.
class FIndexedPanelProxy : public FPrimitiveSceneProxy
{
public:
    explicit FIndexedPanelProxy(UPrimitiveComponent* InComponent) : FPrimitiveSceneProxy(InComponent)
    {
        const FDynamicMesh3 Panel = MakePanel();
        // Vertex ids are used directly as positions in the streams, and the triangles below index
        // by those same ids. This holds only while the panel's ids have no gaps; a skipped id
        // would shift every later index.
        for (int32 Vertex = 0; Vertex < Panel.MaxVertexID(); ++Vertex)
        {
            Positions.push_back(FVector3f(Panel.GetVertex(Vertex)));
            // Every vertex gets the same vectors, along +Y and -X, and a zero UV. The flat panel
            // faces -X, the side the fixture's camera looks from.
            TangentsUVs.push_back({{0, 127, 0, 127}, {-127, 0, 0, 127}, {0, 0}});
            Colors.push_back({255, 255, 255, 255});
        }
        for (const int32 TriangleID : Panel.TriangleIndicesItr())
        {
            const FIndex3i T = Panel.GetTriangle(TriangleID);
            Indices.insert(Indices.end(), {uint32(T.A), uint32(T.B), uint32(T.C)});
        }
        // The command reads the member arrays through this, so the proxy must stay alive and its
        // arrays unchanged until the command has run.
        ENQUEUE_RENDER_COMMAND(FIndexedPanelProxy_Upload)([this](FRHICommandListImmediate&) {
            GPU.Upload(Positions, TangentsUVs, Colors, Indices);
        });
    }
    void Draw(const FMeshDrawContext& Context, bool bTranslucentPass) override
    {
        GPU.Draw(Context, LocalToWorld, nullptr, bTranslucentPass);
    }
    void ReleaseResources() override { GPU.Release(); }

private:
    std::vector<FVector3f> Positions;
    std::vector<FPackedTangentUVVertex> TangentsUVs;
    std::vector<std::array<uint8, 4>> Colors;
    std::vector<uint32> Indices;
    FIndexedMeshGPUBuffers GPU;
};
} // namespace

// Carries no data of its own; the component exists to put FIndexedPanelProxy into the scene
// through the ordinary proxy creation path.
class UIndexedPanelComponent : public UPrimitiveComponent
{
    OBJECT_BODY(UIndexedPanelComponent, UPrimitiveComponent)

    FPrimitiveSceneProxy* CreateSceneProxy() override { return new FIndexedPanelProxy(this); }
};

BEGIN_OBJECT_CLASS(UIndexedPanelComponent, "EngineRendererTests")
END_OBJECT_CLASS()

namespace
{
// The colour overlay exists only once it has been enabled, so the enabling call must come before
// PrimaryColors is dereferenced. The mesh must already have attributes.
void SetAllColors(FDynamicMesh3& Mesh, const FVector4f& Color)
{
    Mesh.Attributes()->EnablePrimaryColors();
    PanelMesh::ShareOverlay(Mesh, *Mesh.Attributes()->PrimaryColors(), [&Color](int32) { return Color; });
}
} // namespace

// Gives each test its own display, hidden window, application and renderer, plus a spawned actor
// whose mesh component starts out empty. A test fills Mesh, sets a view mode, calls Capture and
// then reads Pixels through At or DarkestNear, which describe the last capture only.
class RendererMeshPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, but TearDown still runs with
        // Application null, hence the check there.
        if (!Display.Start())
        {
            GTEST_SKIP() << "No Xvfb binary or display";
        }
        FWindowSettings WindowSettings;
        WindowSettings.Size = FIntPoint(160, 120);
        WindowSettings.bVisible = false;
        auto Platform = FGlfwApplicationPlatform::Create(WindowSettings);
        ASSERT_NE(Platform, nullptr);
        auto RendererOwner = std::make_unique<FOpenGLRenderer>();
        // The pointer is taken before the renderer is moved into the application, which owns it
        // from then on.
        Renderer = RendererOwner.get();
        Application = std::make_unique<FEngineApplication>(FApplicationSettings(), std::move(RendererOwner), std::move(Platform));
        ASSERT_TRUE(Application->Startup());
        // With the grid hidden, any pixel no mesh covers is exactly the background blue, so tests
        // can compare it for equality.
        Renderer->GetGridSettings().bVisible = false;
        Renderer->BackgroundColor = FLinearColor(0.0f, 0.0f, 1.0f, 1.0f);
        Renderer->ViewProvider = [](FSceneViewDesc& View) {
            // Slightly off the panel's centre, so its middle lines do not fall between pixel centres.
            View.Location = FVector(-150, 3, 2);
            View.Rotation = FRotator(0, 0, 0);
            View.FOVDegrees = 90;
            return true;
        };
        ADynamicMeshActor* Actor = Application->GetWorld()->SpawnActor<ADynamicMeshActor>();
        ASSERT_NE(Actor, nullptr);
        Mesh = Actor->GetDynamicMeshComponent();
    }
    void TearDown() override
    {
        if (Application)
        {
            Application->Shutdown();
        }
    }

    // Draws frames until the proxy is current, then captures one.
    void Capture()
    {
        Application->RunFrames(2);
        // The request is made after the two settling frames and served by the single frame that
        // follows, so Pixels is filled by the time the size is checked.
        Renderer->RequestPixelCapture(FIntRect(0, 0, 160, 120), [this](const std::vector<FColor>& Captured, FIntPoint Size) {
            Pixels = Captured;
            CaptureSize = Size;
        });
        Application->RunFrames(1);
        ASSERT_EQ(Pixels.size(), size_t(CaptureSize.X) * size_t(CaptureSize.Y));
    }
    // The captured pixel where the world point Y, Z of the panel's plane (X = 0) lands.
    FColor At(double Y, double Z, double X = 0.0) const
    {
        FVector2D P;
        EXPECT_TRUE(Renderer->GetLastView().ProjectWorldToPixel(FVector(X, Y, Z), P));
        // Projected coordinates are cut to whole pixels and clamped to the image, then looked up
        // row by row. Pixel 80, 60 of a 160 wide capture is entry 60 * 160 + 80 = 9680. The
        // capture starts at the window's origin, so no offset is needed.
        const int32 PX = std::clamp(int32(P.X), 0, CaptureSize.X - 1);
        const int32 PY = std::clamp(int32(P.Y), 0, CaptureSize.Y - 1);
        return Pixels[size_t(PY) * size_t(CaptureSize.X) + size_t(PX)];
    }
    // The darkest pixel within a pixel of the world point: thin lines may fall between pixel centres.
    int32 DarkestNear(double Y, double Z) const
    {
        FVector2D P;
        EXPECT_TRUE(Renderer->GetLastView().ProjectWorldToPixel(FVector(0, Y, Z), P));
        // Starts from white, the brightest possible sum, so whichever of the nine pixels is
        // darkest replaces it. Near the image border, clamping makes some of the nine coincide,
        // which does no harm to a minimum.
        int32 Darkest = 3 * 255;
        for (int32 DY = -1; DY <= 1; ++DY)
        {
            for (int32 DX = -1; DX <= 1; ++DX)
            {
                const int32 PX = std::clamp(int32(P.X) + DX, 0, CaptureSize.X - 1);
                const int32 PY = std::clamp(int32(P.Y) + DY, 0, CaptureSize.Y - 1);
                const FColor& C = Pixels[size_t(PY) * size_t(CaptureSize.X) + size_t(PX)];
                Darkest = std::min(Darkest, C.R + C.G + C.B);
            }
        }
        return Darkest;
    }
    // Must match the BackgroundColor set in SetUp, because several tests compare against it
    // exactly.
    FColor Background() const { return FColor(0, 0, 255); }

    // Declared before Application so that it is destroyed after it: members go in reverse order,
    // and the window needs its X display until the end.
    FXvfbDisplay Display;
    std::unique_ptr<FEngineApplication> Application;
    FOpenGLRenderer* Renderer = nullptr;
    UDynamicMeshComponent* Mesh = nullptr;
    std::vector<FColor> Pixels;
    FIntPoint CaptureSize = FIntPoint(0, 0);
};

TEST_F(RendererMeshPixels, AttributeSeamsKeepEachSidesValuesUpToTheSeam)
{
    struct FCase
    {
        const char* Label;
        EViewModeIndex ViewMode;
        // Split edits the mesh before it is handed to the component, while Configure changes the
        // component afterwards. Either may be empty.
        std::function<void(FDynamicMesh3&)> Split;
        std::function<void(UDynamicMeshComponent*)> Configure;
    };
    const FCase Cases[] = {
        {"colour seam", EViewModeIndex::BaseColor,
         [](FDynamicMesh3& Panel) {
             Panel.Attributes()->EnablePrimaryColors();
             SplitOverlay(Panel, *Panel.Attributes()->PrimaryColors(), FVector4f(1, 0, 0, 1), FVector4f(0, 1, 0, 1));
         },
         nullptr},
        {"hard normal edge", EViewModeIndex::Normal,
         [](FDynamicMesh3& Panel) {
             // Both normals have unit length (0.64 + 0.36 = 1). In the normal view a Y of -0.6
             // becomes about 51 and 0.6 about 204, so the halves differ by some 153 in green, well
             // over the limit of 40.
             SplitOverlay(Panel, *Panel.Attributes()->PrimaryNormals(), FVector3f(-0.8f, -0.6f, 0), FVector3f(-0.8f, 0.6f, 0));
         },
         nullptr},
        {"UV seam across checker cells", EViewModeIndex::BaseColor,
         [](FDynamicMesh3& Panel) {
             // Each half has one constant UV, a whole unit apart in U. Interpolating across the
             // seam would sweep through the values in between and break the uniformity check.
             SplitOverlay(Panel, *Panel.Attributes()->PrimaryUV(), FVector2f(0.5f, 0.5f), FVector2f(1.5f, 0.5f));
         },
         [](UDynamicMeshComponent* Component) {
             Component->SetOverrideRenderMaterial(FMaterialRegistry::Get().FindMaterial("/Game/RuntimeToolsFrameworkMaterials/M_Checker"));
         }},
        {"polygroup boundary", EViewModeIndex::BaseColor, nullptr,
         [](UDynamicMeshComponent* Component) { Component->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::Polygroups); }},
    };
    for (const FCase& Case : Cases)
    {
        FDynamicMesh3 Panel = MakePanel();
        if (Case.Split)
        {
            Case.Split(Panel);
        }
        Mesh->SetMesh(std::move(Panel));
        // All cases share one component, so the material and colour mode are put back first;
        // otherwise the checker material would still be on when the polygroup case runs.
        Mesh->ClearOverrideRenderMaterial();
        Mesh->SetColorOverrideMode(EDynamicMeshComponentColorOverrideMode::None);
        if (Case.Configure)
        {
            Case.Configure(Mesh);
        }
        Renderer->SetViewMode(Case.ViewMode);
        Capture();
        // Each half is uniform right up to the seam, and the halves differ.
        const FColor LeftFar = At(-70, 40), LeftNear = At(-12, 40), RightNear = At(12, 40), RightFar = At(70, 40);
        EXPECT_LE(ColorDistance(LeftFar, LeftNear), 8) << Case.Label;
        EXPECT_LE(ColorDistance(RightFar, RightNear), 8) << Case.Label;
        EXPECT_GT(ColorDistance(LeftNear, RightNear), 40) << Case.Label;
        // A left half that was not drawn would be evenly blue and differ from the right one,
        // passing the checks above. This one catches it.
        EXPECT_GT(ColorDistance(LeftNear, Background()), 40) << Case.Label;
    }
}

TEST_F(RendererMeshPixels, FlatShadingShowsFaceNormalsWhereSmoothShadingBlends)
{
    // The panel folded along its middle, with one shared normal per vertex (smooth).
    FDynamicMesh3 Panel = MakePanel(-60.0);
    // The normal depends on Y alone: straight at the camera (-1, 0, 0) on the fold and turned 45
    // degrees outwards at Y = -100 and Y = 100. Smooth shading therefore changes steadily across
    // each half.
    PanelMesh::ShareOverlay(Panel, *Panel.Attributes()->PrimaryNormals(), [&Panel](int32 Vertex) {
        return FVector3f(FVector3d(-1.0, Panel.GetVertex(Vertex).Y / 100.0, 0.0).GetSafeNormal());
    });
    // Read before the move below, which leaves Panel without its contents.
    const FVector3d LeftFaceNormal = Panel.GetTriNormal(0);
    Mesh->SetMesh(std::move(Panel));
    Renderer->SetViewMode(EViewModeIndex::Normal);

    for (const bool bFlat : {true, false})
    {
        // The flag is switched on the live component without setting the mesh again, so the second
        // pass also shows that the change reaches the drawn proxy.
        Mesh->SetEnableFlatShading(bFlat);
        // The third argument of At below is the X of the folded surface, which comes 60 units
        // towards the camera at the middle: -60 * (1 - 80/100) = -12 at Y = -80 and -60 * (1 -
        // 25/100) = -45 at Y = -25.
        Capture();
        // Two points of the left face, one near its outer edge and one near the fold.
        const FColor Outer = At(-80, 40, -12), Inner = At(-25, 40, -45);
        if (bFlat)
        {
            EXPECT_LE(ColorDistance(Outer, Inner), 6);
            // The face normal, turned towards the camera, as the normal view's colour.
            const FVector3d Facing = LeftFaceNormal.X < 0 ? LeftFaceNormal : -LeftFaceNormal;
            // Each component maps from -1..1 to 0..255, and the added 0.5 rounds to nearest before
            // the cast truncates. The left face's normal is about (-0.857, -0.514, 0), which gives
            // (18, 62, 128).
            const FColor Expected(uint8((Facing.X * 0.5 + 0.5) * 255 + 0.5), uint8((Facing.Y * 0.5 + 0.5) * 255 + 0.5),
                                  uint8((Facing.Z * 0.5 + 0.5) * 255 + 0.5));
            EXPECT_LE(ColorDistance(Inner, Expected), 9) << int(Inner.R) << " " << int(Inner.G) << " " << int(Inner.B);
        }
        else
        {
            // The interpolated normals at the two points come out roughly 70 to 75 apart in
            // colour, against almost nothing for flat shading.
            EXPECT_GT(ColorDistance(Outer, Inner), 20);
        }
    }
}

TEST_F(RendererMeshPixels, WireframeDrawsEveryTriangleEdgeOfTheSharedVertexMesh)
{
    FDynamicMesh3 Panel = MakePanel();
    // White vertices keep the lit surface far brighter than the wire colour, so a dark pixel can
    // be put down to a line.
    SetAllColors(Panel, FVector4f(1, 1, 1, 1));
    Mesh->SetMesh(std::move(Panel));
    struct FCase
    {
        const char* Label;
        bool bOverlay;
        EViewModeIndex ViewMode;
    };
    const FCase Cases[] = {
        {"overlay on the lit surface", true, EViewModeIndex::Lit},
        {"wireframe view", false, EViewModeIndex::Wireframe},
    };
    for (const FCase& Case : Cases)
    {
        // The overlay is off in the wireframe view case, so the lines seen there must come from
        // the view mode itself.
        Mesh->SetEnableWireframeRenderPass(Case.bOverlay);
        Renderer->SetViewMode(Case.ViewMode);
        Capture();
        // The diagonals of both halves and the shared middle edge, drawn in the near-black wire colour.
        EXPECT_LE(DarkestNear(-50, 0), 60) << Case.Label;
        // Each diagonal passes through the middle of its half, at Y = -50 and Y = 50 with Z = 0.
        // The limit applies to R + G + B, and plain background already sums to 255, so a missing
        // line fails.
        EXPECT_LE(DarkestNear(50, 0), 60) << Case.Label;
        EXPECT_LE(DarkestNear(0, -50), 60) << Case.Label;
        // Triangle centres: the surface, or the background in the wireframe view.
        for (const FColor& Interior : {At(-33, -33), At(67, -33)})
        {
            // The sampled points are triangle centroids, as far from the edges as possible. For
            // corners (-100, -100), (0, -100) and (0, 100) the average is (-33, -33).
            if (Case.ViewMode == EViewModeIndex::Wireframe)
            {
                EXPECT_EQ(Interior, Background()) << Case.Label;
            }
            else
            {
                EXPECT_GT(Interior.R + Interior.G + Interior.B, 150) << Case.Label;
            }
        }
    }
}

TEST_F(RendererMeshPixels, WireframeViewDrawsTheEdgesOfIndexedStreamsDrawnOutsideTheRenderer)
{
    // The fixture's own mesh component stays empty in this test, so whatever appears in the
    // picture comes from the component added here.
    AActor* Actor = Application->GetWorld()->SpawnActor<AActor>();
    ASSERT_NE(Actor, nullptr);
    UIndexedPanelComponent* Panel = NewObject<UIndexedPanelComponent>(Actor);
    // A component enters the scene, and gets its proxy, through registration; creating the object
    // alone draws nothing.
    Panel->RegisterComponent();
    Renderer->SetViewMode(EViewModeIndex::Wireframe);
    Capture();
    EXPECT_LE(DarkestNear(-50, 0), 60);
    EXPECT_LE(DarkestNear(50, 0), 60);
    EXPECT_LE(DarkestNear(0, -50), 60);
    EXPECT_EQ(At(-33, -33), Background());
    EXPECT_EQ(At(67, -33), Background());
}

TEST_F(RendererMeshPixels, SecondaryTrianglesHideOrBlendWithTheirOwnMaterial)
{
    Mesh->SetMesh(MakePanel());
    // Triangles 0 and 1 form the left half and 2 and 3 the right, so this filter moves the whole
    // right half to the secondary buffers.
    Mesh->EnableSecondaryTriangleBuffers([](const FDynamicMesh3*, int32 TriangleID) { return TriangleID >= 2; });
    Mesh->SetSecondaryRenderMaterial(FMaterialRegistry::Get().FindMaterial("/MeshModelingToolsetExp/Materials/SelectionMaterial"));
    // With the secondary part hidden, the right half must be exact background. That shows its
    // triangles have left the primary buffers rather than being drawn twice.
    Mesh->SetSecondaryBuffersVisibility(false);
    Capture();
    const FColor Primary = At(-50, 40);
    EXPECT_GT(ColorDistance(Primary, Background()), 100);
    EXPECT_EQ(At(50, 40), Background());

    Mesh->SetSecondaryBuffersVisibility(true);
    Capture();
    // The half-opaque orange selection over the blue background.
    const FColor Blended = At(50, 40);
    // The background has no red, so red must come from the selection material, while the blue
    // requirement shows the background still coming through it.
    EXPECT_GT(Blended.R, 100);
    EXPECT_GT(Blended.B, 100);
    EXPECT_LE(ColorDistance(At(-50, 40), Primary), 4);

    // The filter picks the other half now.
    Mesh->EnableSecondaryTriangleBuffers([](const FDynamicMesh3*, int32 TriangleID) { return TriangleID < 2; });
    // The mesh is unchanged; only the division into primary and secondary triangles is to be
    // redone. The two halves should then swap the colours recorded earlier.
    Mesh->FastNotifySecondaryTrianglesChanged();
    Capture();
    EXPECT_LE(ColorDistance(At(-50, 40), Blended), 4);
    EXPECT_LE(ColorDistance(At(50, 40), Primary), 4);
}

TEST_F(RendererMeshPixels, GroundGridStaysBehindMeshesWhateverMaterialDrewLast)
{
    // Replaces the fixture's level view with a raised one looking down, so that both the panel and
    // the open ground in front of it are visible.
    Renderer->ViewProvider = [](FSceneViewDesc& View) {
        View.Location = FVector(-300, 0, 300);
        View.Rotation = FRotator(-40, 0, 0);
        View.FOVDegrees = 90;
        return true;
    };
    Mesh->SetMesh(MakePanel());
    // Drawn after the panel (out of view), with an opaque material drawn over everything.
    ADynamicMeshActor* Overlay = Application->GetWorld()->SpawnActor<ADynamicMeshActor>(FVector(0, 2000, 0), FRotator(0, 0, 0));
    ASSERT_NE(Overlay, nullptr);
    UMaterial* OnTop = NewObject<UMaterial>(GetTransientPackage());
    // The last mesh material turns depth testing off. If that state carried over into the grid's
    // draw, the grid line would be painted across the panel.
    OnTop->bDisableDepthTest = true;
    Overlay->GetDynamicMeshComponent()->SetMesh(MakePanel());
    Overlay->GetDynamicMeshComponent()->SetOverrideRenderMaterial(OnTop);
    Capture();
    // The line of sight from (-300, 0, 300) through (0, 0, 50) reaches the ground, Z = 0, at X =
    // 60, behind the panel. Only depth testing keeps the grid line off this pixel.
    const FColor WithoutGrid = At(0, 50);
    // The grid's major line along Y = 0 runs on the ground right behind that point of the panel.
    Renderer->GetGridSettings().bVisible = true;
    Renderer->GetGridSettings().CellSize = 60.0f;
    Capture();
    EXPECT_GT(ColorDistance(WithoutGrid, Background()), 40);
    EXPECT_LE(ColorDistance(At(0, 50), WithoutGrid), 4);
    // Checks that the grid was drawn at all, since a missing grid would pass the comparison above.
    // With cells of 60, the point at Y = 20 and X = -100 lies between lines in both directions.
    EXPECT_GT(ColorDistance(At(0, 0, -100), At(20, 0, -100)), 20) << "the line shows on the open ground";
}

TEST_F(RendererMeshPixels, PartialUpdatesRedrawMovedVerticesAndNewColours)
{
    FDynamicMesh3 Panel = MakePanel();
    // White on both halves, with separate elements so one half can change colour alone.
    Panel.Attributes()->EnablePrimaryColors();
    SplitOverlay(Panel, *Panel.Attributes()->PrimaryColors(), FVector4f(1, 1, 1, 1), FVector4f(1, 1, 1, 1));
    Mesh->SetMesh(std::move(Panel));
    Renderer->SetViewMode(EViewModeIndex::BaseColor);
    Capture();
    // The later check expects background at this point, so it proves something only if the panel
    // covers it first.
    ASSERT_GT(ColorDistance(At(0, -90), Background()), 100);

    // The top row rises and the bottom row comes up to the middle.
    FDynamicMesh3& Edited = *Mesh->GetMesh();
    for (int32 Vertex = 0; Vertex < 6; ++Vertex)
    {
        // Adding 100 lifts the lower edge from -100 to 0, and adding 20 takes the upper edge from
        // 100 to 120. Z = -90 is therefore uncovered, while Z = 10 lies just inside the new lower
        // edge.
        Edited.SetVertex(Vertex, Edited.GetVertex(Vertex) + FVector3d(0, 0, Vertex < 3 ? 100.0 : 20.0));
    }
    // The vertices were changed directly in the component's mesh, so the component has to be told
    // before the next capture can show them.
    Mesh->FastNotifyPositionsUpdated();
    Capture();
    EXPECT_EQ(At(0, -90), Background());
    EXPECT_GT(ColorDistance(At(0, 10), Background()), 100);

    // The right half turns red.
    auto& Colors = *Edited.Attributes()->PrimaryColors();
    for (const int32 TriangleID : {2, 3})
    {
        const FIndex3i Elements = Colors.GetTriangle(TriangleID);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // Writes the elements of all three corners, so one shared by triangles 2 and 3 is set
            // twice to the same red. The left half stays white because the split gave it elements
            // of its own.
            Colors.SetElement(Elements[Corner], FVector4f(1, 0, 0, 1));
        }
    }
    Mesh->FastNotifyColorsUpdated();
    Capture();
    const FColor Right = At(60, 50), Left = At(-60, 50);
    EXPECT_GT(Right.R, 150);
    EXPECT_LT(Right.G, 20);
    // Green in the left half means it is still white, so the partial update did not spill over the
    // seam.
    EXPECT_GT(Left.G, 150);
}

namespace
{
// A texture whose top half is red and bottom half blue, and the panel mapped onto it with v = 0 at its
// top edge: which half shows where pins the image's orientation.
UTexture2D* MakeTopRedBottomBlueTexture()
{
    UTexture2D* Texture = UTexture2D::CreateTransient(4, 4);
    for (int32 Row = 0; Row < 4; ++Row)
    {
        for (int32 Column = 0; Column < 4; ++Column)
        {
            // Pixels are stored row by row, four to a row: rows 0 and 1 are red, rows 2 and 3
            // blue.
            Texture->GetPixels()[size_t(Row) * 4 + size_t(Column)] = Row < 2 ? FColor(255, 0, 0, 255) : FColor(0, 0, 255, 255);
        }
    }
    // Called once the pixels are written, so that the texture's resource is made from the finished
    // image.
    Texture->UpdateResource();
    return Texture;
}

FDynamicMesh3 MakeMappedRedPanel()
{
    FDynamicMesh3 Panel = MakePanel();
    PanelMesh::ShareOverlay(Panel, *Panel.Attributes()->PrimaryUV(), [&Panel](int32 Vertex) {
        const FVector3d P = Panel.GetVertex(Vertex);
        // Maps Y from -100..100 to u from 0..1, and Z from 100 down to -100 to v from 0..1. The
        // point Y = -50, Z = 60 gets (0.25, 0.2), in the red rows; Z = -60 gets v = 0.8, in the
        // blue ones.
        return FVector2f(float((P.Y + 100.0) / 200.0), float((100.0 - P.Z) / 200.0));
    });
    SetAllColors(Panel, FVector4f(1, 0, 0, 1));
    return Panel;
}

bool IsOrangeTinted(const FColor& C)
{
    // Requires both red and green to exceed blue. Grey fails for having equal channels, plain red
    // for lacking green, and the blue background fails both conditions.
    return C.R > C.B + 40 && C.G > C.B + 10;
}
} // namespace

TEST_F(RendererMeshPixels, MaterialParametersAndComponentStateReachThePicture)
{
    namespace Names = MaterialParameterNames;
    struct FCase
    {
        const char* Label;
        std::function<void(UMaterialInstanceDynamic*, UDynamicMeshComponent*)> Configure;
        std::function<void(const FColor& Plain)> Check;
    };
    const FCase Cases[] = {
        {"base-colour texture, v = 0 at the top row",
         [](UMaterialInstanceDynamic* M, UDynamicMeshComponent*) {
             M->SetTextureParameterValue(FName(Names::BaseColor), MakeTopRedBottomBlueTexture());
             // Takes the panel's red vertex colour out of the result, so that red in the upper
             // half can come only from the texture.
             M->SetScalarParameterValue(FName(Names::EnableVertexColor), 0.0f);
         },
         [this](const FColor&) {
             const FColor Top = At(-50, 60), Bottom = At(-50, -60);
             EXPECT_GT(Top.R, Top.B + 60);
             EXPECT_GT(Bottom.B, Bottom.R + 60);
         }},
        {"wireframe switch",
         [](UMaterialInstanceDynamic* M, UDynamicMeshComponent*) { M->SetScalarParameterValue(FName(Names::EnableWireframe), 1.0f); },
         [this](const FColor&) {
             EXPECT_LE(DarkestNear(-50, 0), 60);
             EXPECT_LE(DarkestNear(0, -50), 60);
         }},
        {"vertex colour switch off",
         [](UMaterialInstanceDynamic* M, UDynamicMeshComponent*) { M->SetScalarParameterValue(FName(Names::EnableVertexColor), 0.0f); },
         [this](const FColor&) {
             const FColor C = At(-50, 40);
             // The unmodified panel has red more than 60 above green, so near-equal channels show
             // that the vertex colour is gone.
             EXPECT_LE(std::abs(C.R - C.G), 10) << "grey, not the red vertex colour";
         }},
        {"vertex colour switch on",
         [](UMaterialInstanceDynamic* M, UDynamicMeshComponent*) { M->SetScalarParameterValue(FName(Names::EnableVertexColor), 1.0f); },
         [this](const FColor& Plain) { EXPECT_LE(ColorDistance(At(-50, 40), Plain), 4); }},
        {"metallic, roughness and specular",
         [](UMaterialInstanceDynamic* M, UDynamicMeshComponent*) {
             M->SetScalarParameterValue(FName(Names::Metallic), 1.0f);
             M->SetScalarParameterValue(FName(Names::Roughness), 0.1f);
             M->SetScalarParameterValue(FName(Names::Specular), 1.0f);
         },
         [this](const FColor& Plain) { EXPECT_GT(ColorDistance(At(-50, 40), Plain), 30); }},
        {"selection highlight through custom primitive data",
         [](UMaterialInstanceDynamic* M, UDynamicMeshComponent* C) {
             // Without this the panel's own red would mix with the highlight; on a grey surface
             // the orange tint has to come from the custom data value.
             M->SetScalarParameterValue(FName(Names::EnableVertexColor), 0.0f);
             C->SetCustomPrimitiveDataFloat(0, 1.0f);
         },
         [this](const FColor&) { EXPECT_TRUE(IsOrangeTinted(At(-50, 40))); }},
        {"actor hidden in game",
         [](UMaterialInstanceDynamic*, UDynamicMeshComponent* C) { C->GetOwner()->SetActorHiddenInGame(true); },
         [this](const FColor&) { EXPECT_EQ(At(-50, 40), Background()); }},
    };
    UMaterial* Surface = FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
    // The highlight case depends on the material reading that custom data, so the test stops here
    // if it does not.
    ASSERT_TRUE(Surface->bReadsSelectionHighlight);
    Mesh->SetMesh(MakeMappedRedPanel());
    // An instance with no parameter set provides the reference colour that the cases receive as
    // Plain.
    Mesh->SetOverrideRenderMaterial(UMaterialInstanceDynamic::Create(Surface, GetTransientPackage()));
    Capture();
    const FColor Plain = At(-50, 40);
    ASSERT_GT(Plain.R, Plain.G + 60) << "the red vertex colour shows without a switch";
    for (const FCase& Case : Cases)
    {
        // A fresh instance drops the parameters of the previous case. The custom data and the
        // hidden flag belong to the component and its actor, not to the material, so they are
        // reset separately below.
        UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Surface, GetTransientPackage());
        Mesh->SetOverrideRenderMaterial(Instance);
        Mesh->SetCustomPrimitiveDataFloat(0, 0.0f);
        Mesh->GetOwner()->SetActorHiddenInGame(false);
        Case.Configure(Instance, Mesh);
        Capture();
        SCOPED_TRACE(Case.Label);
        Case.Check(Plain);
    }
}

TEST_F(RendererMeshPixels, ViewModeNamesAndStatOverlaysChangeThePicture)
{
    Mesh->SetMesh(MakePanel());
    Capture();
    const std::vector<FColor> Lit = Pixels;
    // Counts the pixels that differ from an earlier capture in the columns from MinX to the right
    // edge and the rows above MaxY. The arguments 80 and 70 cover 80 * 70 = 5600 pixels. Before
    // must have the size of the current capture.
    const auto Changed = [this](const std::vector<FColor>& Before, int32 MinX, int32 MaxY) {
        int32 Count = 0;
        for (int32 Y = 0; Y < std::min(MaxY, CaptureSize.Y); ++Y)
        {
            for (int32 X = std::max(0, MinX); X < CaptureSize.X; ++X)
            {
                const size_t Index = size_t(Y) * size_t(CaptureSize.X) + size_t(X);
                Count += Before[Index] != Pixels[Index] ? 1 : 0;
            }
        }
        return Count;
    };
    struct FCase
    {
        const char* Command;
        int32 MinX, MaxY;  // where the change must show: the panel, or the top right corner
    };
    // The commands build on each other, and each picture is compared with the one before it, so
    // the order matters: the second view mode must differ from the first, not just from the lit
    // view.
    const FCase Cases[] = {
        {"viewmode collisionvisibility", 0, 120},
        {"viewmode collisionpawn", 0, 120},
        {"stat fps", 80, 70},
        {"stat unit", 80, 120},
    };
    for (const FCase& Case : Cases)
    {
        // Copied, because Capture overwrites Pixels.
        const std::vector<FColor> Before = Pixels;
        ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(Case.Command)) << Case.Command;
        Capture();
        EXPECT_GT(Changed(Before, Case.MinX, Case.MaxY), 40) << Case.Command;
    }
    // The stat commands that ran last must have left the view mode alone.
    EXPECT_EQ(Renderer->GetViewMode(), EViewModeIndex::CollisionPawn);
    EXPECT_TRUE(Renderer->GetStatOverlays().IsShown(FStatOverlays::EOverlay::Fps));
    EXPECT_TRUE(Renderer->GetStatOverlays().IsShown(FStatOverlays::EOverlay::Unit));
    // A name that only begins like a known mode is refused, and the call reports it.
    EXPECT_FALSE(Renderer->SetViewModeByName("collisionvisibilities"));

    // Toggled off and back to lit, the picture is the first one again.
    for (const char* Command : {"stat fps", "stat unit", "viewmode lit"})
    {
        // Each stat command is a toggle, so sending it a second time switches the overlay off
        // again.
        IConsoleManager::Get().ProcessUserConsoleInput(Command);
    }
    Capture();
    // No tolerance is allowed: any leftover overlay text or view mode state would show as a
    // differing pixel.
    EXPECT_EQ(Changed(Lit, 0, 120), 0);
}
