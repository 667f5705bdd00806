// Grids into finished meshes: welding across chunk seams, the clean-up steps, the UV treatments and
// cancellation.

#include "ZVGridMeshSeams.h"
#include "ZVMeshConversionOp.h"
#include "ZVModelGridToDynamicMesh.h"
#include "ZVPlanarRegions.h"
#include "ZVSimplifyPlanarRegions.h"
#include "ZVTaskParallelForBackend.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Util/ProgressCancel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace UE::Geometry;

namespace
{
using FCellList = std::vector<ZV::Vector3i>;

// Builds a grid of filled cells with edges of 10, so each cell adds 1000 to the volume. Colors
// runs parallel to Keys and may be shorter; cells past its end keep the default colour.
std::shared_ptr<ZV::ModelGrid> MakeGrid(const FCellList& Keys, const std::vector<ZV::ModelGridColor>& Colors = {})
{
    auto Grid = std::make_shared<ZV::ModelGrid>();
    Grid->Initialize(ZV::Vector3d(10, 10, 10));
    for (size_t I = 0; I < Keys.size(); ++I)
    {
        ZV::ModelGridCell Cell = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
        if (I < Colors.size()) Cell.Color = Colors[I];
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns something.
        EXPECT_TRUE(Grid->SetCell(Keys[I], Cell));
    }
    return Grid;
}

// Six times the enclosed volume, positive for outward-facing triangles in this mesh's winding.
double SignedVolume6(const FDynamicMesh3& Mesh)
{
    double Sum = 0;
    for (int32_t T : Mesh.TriangleIndicesItr())
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(T, A, B, C);
        // Each triangle spans a tetrahedron with the origin, and this product is six times its
        // signed volume. On a closed mesh the parts outside the solid cancel, so a cube of edge 10
        // gives 6000. C x B instead of B x C matches the winding of these meshes; swapping them
        // would flip the sign.
        Sum += A.Dot(C.Cross(B));
    }
    return Sum;
}

class ZVMeshConversionOpTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the parallel loops have a backend by the
    // time any grid is converted.
    static void SetUpTestSuite() { ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0); }

    // Generates into a fresh mesh without a progress object, so nothing can cancel it, and checks
    // validity for every caller. The operator keeps its settings between calls, which is why tests
    // can switch on one option after another and run it again.
    FDynamicMesh3 Run(FZVMeshConversionOp& Op)
    {
        FDynamicMesh3 Mesh;
        EXPECT_TRUE(Op.GenerateMesh(Mesh, nullptr));
        EXPECT_TRUE(Mesh.CheckValidity());
        return Mesh;
    }
};

// A set of filled cells with the triangle counts expected before and after simplification, and the
// volume that both meshes must enclose.
struct FShapeCase
{
    const char* Name;
    FCellList Cells;
    int32_t Triangles;           // welded grid mesh
    int32_t SimplifiedTriangles; // after planar simplification
    double Volume;
};

TEST_F(ZVMeshConversionOpTest, SmallGridsBecomeClosedWeldedMeshes)
{
    // Each exposed cell side is two triangles. Two cubes show 10 sides, so 20, and simplify to a
    // plain box of 12. The L shows 18 - 4 = 14 sides, so 28; simplified, its two six-cornered
    // faces need 4 triangles each and its six walls 2 each, which makes 20.
    const std::vector<FShapeCase> Cases = {
        {"one cube", {{0, 0, 0}}, 12, 12, 1000},
        {"two cubes across a chunk seam", {{15, 0, 0}, {16, 0, 0}}, 20, 12, 2000},
        {"L shape", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 28, 20, 3000},
    };
    for (const FShapeCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FZVMeshConversionOp Op;
        Op.SourceGrid = MakeGrid(Case.Cells);
        const FDynamicMesh3 Plain = Run(Op);
        EXPECT_EQ(Plain.TriangleCount(), Case.Triangles);
        EXPECT_TRUE(Plain.IsClosed());
        EXPECT_NEAR(SignedVolume6(Plain), 6 * Case.Volume, 1e-6);

        // Options add up from here on: the simplified run also removes face pairs, and the flipped
        // run does both.
        Op.bRemoveFacePairs = true;
        EXPECT_EQ(Run(Op).TriangleCount(), Case.Triangles) << "no coincident faces to remove";

        Op.bSimplifyPlanar = true;
        const FDynamicMesh3 Simple = Run(Op);
        EXPECT_EQ(Simple.TriangleCount(), Case.SimplifiedTriangles);
        EXPECT_TRUE(Simple.IsClosed());
        EXPECT_NEAR(SignedVolume6(Simple), 6 * Case.Volume, 1e-6);
        EXPECT_TRUE(Simple.Attributes()->PrimaryUV()->IsSetTriangle(Simple.TriangleIndicesItr().begin().operator*()));

        // Reversed winding keeps the size of the volume and changes its sign. The stored normals
        // have to turn as well, or shading would disagree with the triangles; the loop compares
        // them with the geometric normal.
        Op.bFlipOrientation = true;
        const FDynamicMesh3 Flipped = Run(Op);
        EXPECT_NEAR(SignedVolume6(Flipped), -6 * Case.Volume, 1e-6);
        for (int32_t T : Flipped.TriangleIndicesItr())
        {
            const FVector3f N = Flipped.Attributes()->PrimaryNormals()->GetElementAtVertex(T, Flipped.GetTriangle(T).A);
            EXPECT_GT(FVector3d(N.X, N.Y, N.Z).Dot(Flipped.GetTriNormal(T)), 0.99) << "normals follow the flip";
        }
    }
}

TEST_F(ZVMeshConversionOpTest, TheRawChunkMeshesAreOpenAtTheSeamUntilWelded)
{
    const auto Grid = MakeGrid({{15, 0, 0}, {16, 0, 0}});
    FDynamicMesh3 Raw;
    // Cells 15 and 16 lie in different chunks, and each chunk brings its own vertices along the
    // shared border. The positions match but the edges are not joined, so the mesh counts as open
    // until the weld merges them. The weld must also leave no gaps in the ids.
    ConvertModelGridToDynamicMesh(*Grid, Raw, true, true, nullptr);
    EXPECT_FALSE(Raw.IsClosed());
    WeldGridMeshSeams(Raw);
    EXPECT_TRUE(Raw.IsClosed());
    EXPECT_TRUE(Raw.IsCompact());
}

TEST_F(ZVMeshConversionOpTest, PolygroupsFollowFaceAngles)
{
    FZVMeshConversionOp Op;
    Op.SourceGrid = MakeGrid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Simplification stays off, so the 28 grid triangles have to be gathered into eight groups by
    // angle alone. Comparing whole sets also fixes the numbering: it starts at 1 and has no gaps.
    Op.bGeneratePolygroups = true;
    const FDynamicMesh3 Mesh = Run(Op);
    std::set<int32_t> Groups;
    for (int32_t T : Mesh.TriangleIndicesItr()) Groups.insert(Mesh.GetTriangleGroup(T));
    // Top, bottom and the six sides of the L: coplanar quads of a wall share one group.
    EXPECT_EQ(Groups, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Appends Source's triangles to Mesh with fresh vertices moved by Offset; Flip reverses their winding.
void AppendCopy(FDynamicMesh3& Mesh, const FDynamicMesh3& Source, const FVector3d& Offset, bool bFlip)
{
    // Sized by the highest id bound and not by the vertex count, since source ids may have gaps;
    // unused ids stay at -1.
    std::vector<int32_t> VertexMap(size_t(Source.MaxVertexID()), -1);
    for (int32_t V : Source.VertexIndicesItr()) VertexMap[size_t(V)] = Mesh.AppendVertex(Source.GetVertex(V) + Offset);
    for (int32_t T : Source.TriangleIndicesItr())
    {
        const FIndex3i Tri = Source.GetTriangle(T);
        // Swapping the second and third corner reverses the facing while the first corner stays in
        // place.
        const FIndex3i New(VertexMap[size_t(Tri.A)], bFlip ? VertexMap[size_t(Tri.C)] : VertexMap[size_t(Tri.B)], bFlip ? VertexMap[size_t(Tri.B)] : VertexMap[size_t(Tri.C)]);
        ASSERT_GE(Mesh.AppendTriangle(New), 0);
    }
}

TEST_F(ZVMeshConversionOpTest, CoincidentFacesOfTouchingCubesGoAndTheWeldClosesThem)
{
    FDynamicMesh3 Cube;
    ConvertModelGridToDynamicMesh(*MakeGrid({{0, 0, 0}}), Cube, false, false, nullptr);
    FDynamicMesh3 Mesh;
    AppendCopy(Mesh, Cube, FVector3d::Zero(), false);
    // The offset equals the cube's edge, so the second cube touches the first in the plane x = 10
    // with no gap or overlap.
    AppendCopy(Mesh, Cube, FVector3d(10, 0, 0), false);
    ASSERT_EQ(Mesh.TriangleCount(), 24);

    // The two touching sides have two triangles each, so four go and 20 of 24 remain. Each cube is
    // then left with a hole at x = 10, and the weld closes both by joining their rims.
    EXPECT_EQ(RemoveCoincidentFacePairs(Mesh), 4);
    EXPECT_EQ(Mesh.TriangleCount(), 20);
    for (int32_t T : Mesh.TriangleIndicesItr()) EXPECT_GT(std::abs(Mesh.GetTriCentroid(T).X - 10), 1e-3) << "a touching face survived";
    EXPECT_FALSE(Mesh.IsClosed());
    WeldGridMeshSeams(Mesh);
    EXPECT_TRUE(Mesh.IsClosed());
}

TEST_F(ZVMeshConversionOpTest, HiddenGeometryRemovalDropsTheFacesWhereShapedCellsTouch)
{
    // A slab against a cube shares part of the plane between them; the face-pair removal cannot pair
    // faces of different sizes, so both stay, facing each other inside the solid, until the self-union.
    auto Grid = std::make_shared<ZV::ModelGrid>();
    // Set up by hand because MakeGrid can only place filled cells.
    Grid->Initialize(ZV::Vector3d(10, 10, 10));
    ASSERT_TRUE(Grid->SetCell({0, 0, 0}, ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled)));
    ASSERT_TRUE(Grid->SetCell({1, 0, 0}, ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Slab)));
    // Area in the contact plane x = 10, split by facing.
    const auto ContactArea = [](const FDynamicMesh3& Mesh, double Facing) {
        double Area = 0;
        for (int32_t T : Mesh.TriangleIndicesItr())
        {
            FVector3d A, B, C;
            Mesh.GetTriVertices(T, A, B, C);
            const bool bInPlane = std::abs(A.X - 10) < 1e-6 && std::abs(B.X - 10) < 1e-6 && std::abs(C.X - 10) < 1e-6;
            // Within the plane the normal points along +X or -X, so the 0.5 threshold merely
            // separates the two. Facing 1 measures the cube's side, Facing -1 the slab's side that
            // looks back at it.
            if (bInPlane && Mesh.GetTriNormal(T).X * Facing > 0.5) Area += Mesh.GetTriArea(T);
        }
        return Area;
    };
    FZVMeshConversionOp Op;
    Op.SourceGrid = Grid;
    Op.bRemoveFacePairs = true;
    const FDynamicMesh3 Kept = Run(Op);
    // Guards the checks after the union: if the slab had no face here to begin with, finding none
    // later would prove nothing.
    ASSERT_GT(ContactArea(Kept, -1.0), 1.0) << "the slab's face against the cube is there before the union";

    Op.bRemoveHiddenGeometry = true;
    const FDynamicMesh3 United = Run(Op);
    EXPECT_TRUE(United.IsClosed());
    EXPECT_TRUE(United.IsCompact());
    // The volume must not change, because the hidden faces lie on each other with opposite facing
    // and their contributions already cancelled. Only the contact area shrinks: of the cube's
    // side, what the slab covered is gone.
    EXPECT_NEAR(SignedVolume6(United), SignedVolume6(Kept), 1e-6);
    EXPECT_NEAR(ContactArea(United, -1.0), 0.0, 1e-9) << "the slab's hidden face is gone";
    EXPECT_NEAR(ContactArea(United, 1.0), ContactArea(Kept, 1.0) - ContactArea(Kept, -1.0), 1e-6)
        << "only the uncovered part of the cube's face stays";
    EXPECT_TRUE(United.Attributes()->PrimaryUV()->IsSetTriangle(*United.TriangleIndicesItr().begin()));
}

TEST_F(ZVMeshConversionOpTest, OnlyOppositeCoincidentFacesArePaired)
{
    // A loose copy of every face of a cube, facing the same way as the cube's own: removing a face
    // with its twin would open the cube for good, so nothing goes. Turned round, each copy hides one.
    FDynamicMesh3 Cube;
    ConvertModelGridToDynamicMesh(*MakeGrid({{0, 0, 0}}), Cube, false, false, nullptr);
    for (const bool bFlip : {false, true})
    {
        SCOPED_TRACE(bFlip ? "opposite copies" : "same-facing copies");
        FDynamicMesh3 Mesh;
        AppendCopy(Mesh, Cube, FVector3d::Zero(), false);
        // The weld has to come before the second copy is added. Run afterwards, it would see the
        // copy's vertices at the same positions as the cube's, and the copy would no longer be
        // loose.
        WeldGridMeshSeams(Mesh);
        AppendCopy(Mesh, Cube, FVector3d::Zero(), bFlip);
        // The result counts triangles, not pairs: with opposite copies, the cube's 12 and the
        // copy's 12 all go.
        EXPECT_EQ(RemoveCoincidentFacePairs(Mesh), bFlip ? 24 : 0);
        EXPECT_TRUE(Mesh.CheckValidity());
    }
}

TEST_F(ZVMeshConversionOpTest, KeptColourBordersSplitAFlatFaceAndEachHalfTakesItsColour)
{
    const ZV::ModelGridColor Red{255, 0, 0, 255}, Blue{0, 0, 255, 255};
    for (const bool bKeep : {false, true})
    {
        SCOPED_TRACE(bKeep ? "kept" : "merged");
        FDynamicMesh3 Mesh;
        ConvertModelGridToDynamicMesh(*MakeGrid({{0, 0, 0}, {1, 0, 0}}, {Red, Blue}), Mesh, true, true, nullptr);
        WeldGridMeshSeams(Mesh);
        // With bKeep the border at x = 10 survives: four long sides split into two quads each give
        // 16 triangles and the two ends 4, together 20. Without it the long sides merge and a box
        // of 12 remains.
        SimplifyPlanarRegions(Mesh, 0.1, false, bKeep, false, 12);
        ASSERT_TRUE(Mesh.CheckValidity());
        EXPECT_TRUE(Mesh.IsClosed());
        EXPECT_EQ(Mesh.TriangleCount(), bKeep ? 20 : 12);
        const FDynamicMeshColorOverlay& Colors = *Mesh.Attributes()->PrimaryColors();
        for (int32_t T : Mesh.TriangleIndicesItr())
        {
            FVector4f A, B, C;
            Colors.GetTriElements(T, A, B, C);
            // Every triangle has to be of one colour in both runs. For the merged run it is left
            // open which of the two colours wins.
            EXPECT_EQ(A, B);
            EXPECT_EQ(A, C);
            EXPECT_FLOAT_EQ(A.W, 1.0f);
            const double CentreX = Mesh.GetTriCentroid(T).X;
            if (bKeep && std::abs(CentreX - 10) > 1e-6)
            {
                // The red cell spans x from 0 to 10 and the blue one lies beyond, so the red
                // channel is checked to the left of the border and the blue channel to the right.
                EXPECT_GT(CentreX < 10 ? A.X : A.Z, 0.99f) << "triangle " << T << " at x " << CentreX;
            }
        }
    }
}

TEST_F(ZVMeshConversionOpTest, UVTreatmentsOfLayerZero)
{
    FZVMeshConversionOp Op;
    Op.SourceGrid = MakeGrid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});

    Op.UVMode = FZVMeshConversionOp::UVClear;
    // Clearing empties the layer but keeps the overlay itself, so PrimaryUV() can still be asked
    // for its count.
    EXPECT_EQ(Run(Op).Attributes()->PrimaryUV()->ElementCount(), 0);

    for (const int32_t Mode : {int32_t(FZVMeshConversionOp::UVPack), int32_t(FZVMeshConversionOp::UVGridAtlas)})
    {
        SCOPED_TRACE(Mode);
        Op.UVMode = Mode;
        // Held in a local because UVs below refers into it.
        const FDynamicMesh3 Mesh = Run(Op);
        const FDynamicMeshUVOverlay& UVs = *Mesh.Attributes()->PrimaryUV();
        EXPECT_GT(UVs.ElementCount(), 0);
        for (int32_t E : UVs.ElementIndicesItr())
        {
            const FVector2f UV = UVs.GetElement(E);
            EXPECT_TRUE(UV.X >= 0 && UV.X <= 1 && UV.Y >= 0 && UV.Y <= 1) << UV.X << ", " << UV.Y;
        }
    }
}

TEST_F(ZVMeshConversionOpTest, AtlasOptionsAreClampedAndReportTheSize)
{
    struct FCase
    {
        int32_t TexelsPerCell, Padding, Size;
    };
    // A cube: six islands of one cell. 0 texels work as 1, -3 padding as 0, 100 padding as 64. Six
    // 4-texel islands with padding 1 need 216 texels² but take three shelves, so 16 is too small.
    for (const FCase& Case : {FCase{0, -3, 8}, FCase{1, 0, 8}, FCase{4, 1, 32}, FCase{1, 100, 512}})
    {
        SCOPED_TRACE(testing::Message() << Case.TexelsPerCell << " texels, padding " << Case.Padding);
        FZVMeshConversionOp Op;
        Op.SourceGrid = MakeGrid({{0, 0, 0}});
        Op.UVMode = FZVMeshConversionOp::UVGridAtlas;
        Op.AtlasTexelsPerCell = Case.TexelsPerCell;
        Op.AtlasPadding = Case.Padding;
        // The mesh is not needed; the run is made for the size it reports, and both outputs must
        // carry the same value.
        Run(Op);
        EXPECT_EQ(Op.AtlasSizeOut, Case.Size);
        EXPECT_EQ(Op.AtlasSizeOut2, Case.Size);
    }
}

TEST_F(ZVMeshConversionOpTest, CancellationLeavesNoHalfResult)
{
    FZVMeshConversionOp Op;
    Op.SourceGrid = MakeGrid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Both extra steps are switched on so that cancellation can also strike during the later
    // stages.
    Op.bSimplifyPlanar = Op.bGeneratePolygroups = true;
    // Stop at the first poll and at every later one in turn: whenever it stops, nothing is written.
    for (int32_t StopAt = 0; StopAt < 12; ++StopAt)
    {
        SCOPED_TRACE(StopAt);
        std::atomic<int32_t> Polls{0};
        FProgressCancel Progress;
        // Lets StopAt polls pass and cancels from the next one on: 0 stops at the first poll, 3 at
        // the fourth. The counter is atomic because polls may come from several worker threads.
        Progress.CancelF = [&] { return Polls++ >= StopAt; };
        FDynamicMesh3 Target;
        // A marker vertex: after a cancelled run the target must still hold just this one. A run
        // that needs no more than StopAt polls finishes, and must then give the full 20 triangles
        // of the simplified L.
        Target.AppendVertex(FVector3d(1, 2, 3));
        const bool bDone = Op.GenerateMesh(Target, &Progress);
        if (!bDone)
        {
            EXPECT_EQ(Target.VertexCount(), 1);
            EXPECT_EQ(Target.TriangleCount(), 0);
        }
        else
        {
            EXPECT_EQ(Target.TriangleCount(), 20);
        }
    }
    FProgressCancel Cancelled;
    // Cancelled before the work starts, so the operator has to report the cancellation and hold an
    // empty result mesh.
    Cancelled.Cancel();
    Op.CalculateResult(&Cancelled);
    EXPECT_TRUE(Op.GetResultInfo().WasCancelled());
    EXPECT_EQ(Op.GetResultMesh()->TriangleCount(), 0);

    // The same operator is run again after its cancellation; the earlier state must not stick to
    // the result info or the mesh.
    Op.CalculateResult(nullptr);
    EXPECT_EQ(Op.GetResultInfo().Result, EGeometryResultType::Success);
    EXPECT_EQ(Op.GetResultMesh()->TriangleCount(), 20);
}
}
