/*
 * Checks which lines a mesh visualizer draws, in what colours, and when it rebuilds them. The
 * fixture puts a two-triangle quad into a preview mesh, which the visualizer reads through an
 * access function. A test changes the settings or the mesh, ticks the visualizer so that it takes
 * up the change, and reads the lines back from its wireframe component.
 */
#include "Drawing/MeshElementsVisualizer.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ModelingTestUtil.h"
#include "PreviewMesh.h"

#include <gtest/gtest.h>

#include <map>

using namespace ModelingTestUtil;

namespace
{
// Two triangles sharing the edge (1, 2): four boundary edges and one interior edge. The interior
// edge is a UV seam and a normal seam, because each triangle has its own elements there.
FDynamicMesh3 MakeSplitQuad()
{
    FDynamicMesh3 Mesh;
    Mesh.AppendVertex(FVector3d(0, 0, 0));
    Mesh.AppendVertex(FVector3d(0, 1, 0));
    Mesh.AppendVertex(FVector3d(1, 0, 0));
    Mesh.AppendVertex(FVector3d(1, 1, 0));
    const int32 T0 = Mesh.AppendTriangle(0, 1, 2);
    const int32 T1 = Mesh.AppendTriangle(2, 1, 3);
    Mesh.EnableAttributes();
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    FDynamicMeshUVOverlay& UVs = *Attributes.PrimaryUV();
    FDynamicMeshNormalOverlay& Normals = *Attributes.PrimaryNormals();
    for (int32 Tid : {T0, T1})
    {
        FIndex3i UVElements, NormalElements;
        for (int J = 0; J < 3; ++J)
        {
            // The triangle id goes into U, so shared vertex 1 gets (0, 1) in the first triangle
            // and (1, 1) in the second.
            UVElements[J] = UVs.AppendElement(FVector2f(float(Tid), float(J)));
            // All normals are equal, so the normal seam comes from the separate elements and not
            // from a difference in value.
            NormalElements[J] = Normals.AppendElement(FVector3f(0, 0, 1));
        }
        UVs.SetTriangle(Tid, UVElements);
        Normals.SetTriangle(Tid, NormalElements);
    }
    return Mesh;
}

std::map<EMeshWireframeLineType, int> CountByType(const std::vector<FMeshWireframeLine>& Lines)
{
    std::map<EMeshWireframeLineType, int> Counts;
    // The map's index operator starts a new count at 0; the tests rely on the same when they look
    // up a type that has no lines.
    for (const FMeshWireframeLine& Line : Lines) ++Counts[Line.Type];
    return Counts;
}

class MeshElementsVisualizerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = MakeTestWorld();
        Preview = NewObject<UPreviewMesh>();
        Preview->CreateInWorld(World, FTransform::Identity);
        FDynamicMesh3 Quad = MakeSplitQuad();
        Preview->UpdatePreview(&Quad);
        Visualizer = NewObject<UMeshElementsVisualizer>();
        // Tools may give the access function before the drawing components exist.
        Visualizer->SetMeshAccessFunction([this](const UMeshElementsVisualizer::ProcessDynamicMeshFunc& Read) {
            Preview->ProcessMesh(Read);
        });
        Visualizer->CreateInWorld(World, FTransform::Identity);
    }
    void TearDown() override
    {
        Visualizer->Disconnect();
        Preview->Disconnect();
    }
    std::map<EMeshWireframeLineType, int> Lines()
    {
        // Changed settings and meshes show up in the lines after a tick, so it has to come before
        // the read.
        Visualizer->OnTick(0.0f);
        return CountByType(Visualizer->GetWireframeComponent()->GetLines());
    }

    UWorld* World = nullptr;
    UPreviewMesh* Preview = nullptr;
    UMeshElementsVisualizer* Visualizer = nullptr;
};

struct FFlagsCase
{
    // One row of the table: a label, the four flags to set, then the number of lines expected of
    // each kind in the same order.
    const char* Name;
    bool bWireframe, bBorders, bUVSeams, bNormalSeams;
    int Wireframe, Boundary, UVSeam, NormalSeam;
};
}

TEST_F(MeshElementsVisualizerTest, EmitsLinesOfEachEnabledKind)
{
    using T = EMeshWireframeLineType;
    // One edge can give several lines: with everything on, the shared edge counts as wireframe, UV
    // seam and normal seam, and each outer edge as wireframe and boundary, which makes 5, 4, 1, 1.
    // The rows run on one visualizer, so lines left from the row before would show as well.
    const FFlagsCase Cases[] = {
        {"all", true, true, true, true, 5, 4, 1, 1},
        {"borders only", false, true, false, false, 0, 4, 0, 0},
        {"seams only", false, false, true, true, 0, 0, 1, 1},
        {"nothing", false, false, false, false, 0, 0, 0, 0},
    };
    for (const FFlagsCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        UMeshElementsVisualizerProperties& Settings = *Visualizer->Settings;
        Settings.bShowWireframe = Case.bWireframe;
        Settings.bShowBorders = Case.bBorders;
        Settings.bShowUVSeams = Case.bUVSeams;
        Settings.bShowNormalSeams = Case.bNormalSeams;
        std::map<T, int> Counts = Lines();
        EXPECT_EQ(Counts[T::Wireframe], Case.Wireframe);
        EXPECT_EQ(Counts[T::BoundaryEdge], Case.Boundary);
        EXPECT_EQ(Counts[T::UVSeam], Case.UVSeam);
        EXPECT_EQ(Counts[T::NormalSeam], Case.NormalSeam);
    }
}

TEST_F(MeshElementsVisualizerTest, LinesCarrySettingsColoursAndTheSeamEdge)
{
    UMeshElementsVisualizerProperties& Settings = *Visualizer->Settings;
    Settings.bShowWireframe = false;
    Settings.BoundaryEdgeColor = FColor(15, 15, 200, 255);
    Settings.UVSeamColor = FColor(1, 2, 3, 255);
    Visualizer->OnTick(0.0f);
    int SeamLines = 0;
    for (const FMeshWireframeLine& Line : Visualizer->GetWireframeComponent()->GetLines())
    {
        if (Line.Type == EMeshWireframeLineType::BoundaryEdge)
        {
            EXPECT_EQ(Line.Color, Settings.BoundaryEdgeColor);
        }
        if (Line.Type == EMeshWireframeLineType::UVSeam)
        {
            ++SeamLines;
            EXPECT_EQ(Line.Color, Settings.UVSeamColor);
            // The shared edge runs between (0, 1, 0) and (1, 0, 0).
            EXPECT_NEAR(Line.Start.X + Line.End.X, 1.0, 1e-9);
            // The sums hold whichever end the line starts from: 0 + 1 in X and 1 + 0 in Y.
            EXPECT_NEAR(Line.Start.Y + Line.End.Y, 1.0, 1e-9);
        }
    }
    // Without this count the test would also pass if no seam line were drawn, as the seam checks
    // in the loop would not run.
    EXPECT_EQ(SeamLines, 1);
}

TEST_F(MeshElementsVisualizerTest, RebuildsWhenToldTheMeshChanged)
{
    using T = EMeshWireframeLineType;
    ASSERT_EQ(Lines()[T::BoundaryEdge], 4);
    FDynamicMesh3 Closed = MakeBox(FVector3d(0, 0, 0), FVector3d(1, 1, 1));
    Preview->UpdatePreview(&Closed);
    // The new mesh went to the preview, not to the visualizer, which is told of it here before the
    // next tick.
    Visualizer->NotifyMeshChanged();
    EXPECT_EQ(Lines()[T::BoundaryEdge], 0) << "a closed box has no open edges";
}
