// The import preview operator and the format builders: units, axes, pivot, groups, materials IDs,
// hostile indices, glTF node walks and the STL weld.

#include "Tools/ZVAppImportMeshOp.h"
#include "Tools/ZVMeshImportUtils.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ZorvaneIO/OBJReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace UE::Geometry;

namespace
{
/** OBJ records parsed from text, as the tool's read makes them. */
ZV::OBJFormatData ParseOBJ(const std::string& Text)
{
    // The process id keeps test binaries that run side by side off each other's file. Within one
    // process the name is the same for each call, so the calls must follow one another: write,
    // read, remove.
    const std::filesystem::path Path = std::filesystem::temp_directory_path() / ("qelmark_import_conv_" + std::to_string(::getpid()) + ".obj");
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the reader opens it.
    std::ofstream(Path) << Text;
    ZV::OBJFormatData Data;
    // An EXPECT rather than an ASSERT, because gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns data.
    EXPECT_TRUE(ZV::ReadOBJFile(Path.string(), Data, ZV::OBJReadOptions{}));
    std::filesystem::remove(Path);
    return Data;
}

// Bits 0, 1 and 2 of the vertex number choose the sign of X, Y and Z, and OBJ counts from one: I =
// 5 is (+, -, +) and is named 6 in the faces. The six quads run counterclockwise seen from
// outside, so each edge is walked once in each direction. std::to_string keeps six decimals, which
// is exact for the half extents used here.
std::string CubeOBJ(double Half)
{
    std::string Text;
    for (int32 I = 0; I < 8; ++I)
    {
        Text += "v " + std::to_string((I & 1) ? Half : -Half) + " " + std::to_string((I & 2) ? Half : -Half) + " " +
                std::to_string((I & 4) ? Half : -Half) + "\n";
    }
    return Text + "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
}

/** An operator over OBJ content with the mirror off, so that coordinates compare directly. */
std::unique_ptr<FZVAppImportMeshOp> MakeOBJOp(const std::string& Text)
{
    // Format stays at its default, which makes the operator read OBJData. Tests set units, axes
    // and pivot on the returned operator before they run it.
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    Content->OBJData = ParseOBJ(Text);
    auto Op = std::make_unique<FZVAppImportMeshOp>();
    Op->Content = Content;
    Op->HandedTransform = EZVAppImportMeshHandedMode::Unmodified;
    Op->bInvert = false;
    return Op;
}

// Runs the operator and hands back its mesh by value, so the caller's mesh does not depend on the
// operator's lifetime. Tests set all options beforehand; what the run writes into the operator,
// such as EffectiveUnits, can be read afterwards.
FDynamicMesh3 RunOp(FZVAppImportMeshOp& Op)
{
    Op.CalculateResult(nullptr);
    EXPECT_TRUE(Op.GetResultInfo().HasResult());
    return *Op.ExtractResult();
}

/** Every corner of A and B has the same normal, bit for bit. */
void ExpectSameCornerNormals(const FDynamicMesh3& A, const FDynamicMesh3& B)
{
    const FDynamicMeshNormalOverlay& NormalsA = *A.Attributes()->PrimaryNormals();
    const FDynamicMeshNormalOverlay& NormalsB = *B.Attributes()->PrimaryNormals();
    // Fatal, because the loop below reads the same triangle ids from both meshes. It visits ids
    // from zero to the maximum without asking whether they are in use, so both meshes must be free
    // of gaps in their triangle ids.
    ASSERT_EQ(A.MaxTriangleID(), B.MaxTriangleID());
    EXPECT_EQ(NormalsA.ElementCount(), NormalsB.ElementCount());
    for (int32 Tid = 0; Tid < A.MaxTriangleID(); ++Tid)
    {
        FVector3f CornersA[3], CornersB[3];
        NormalsA.GetTriElements(Tid, CornersA[0], CornersA[1], CornersA[2]);
        NormalsB.GetTriElements(Tid, CornersB[0], CornersB[1], CornersB[2]);
        // Comparing bytes is stricter than comparing floats: 0 and -0 count as different. Both are
        // real arrays here, so sizeof covers all three corners, 36 bytes.
        ASSERT_EQ(std::memcmp(CornersA, CornersB, sizeof(CornersA)), 0) << Tid;
    }
    // B's overlay alone is checked for validity, so callers pass the mesh under test second, or
    // check A themselves.
    EXPECT_TRUE(NormalsB.CheckValidity());
}
} // namespace

TEST(ImportMeshConversion, SourceUnitsAndScaleFollowTheUnitTableAndSmallCentimetreFilesAreMetres)
{
    struct FCase
    {
        double Half;
        EZVAppImportMeshSourceUnits Units;
        double Scale;
        double ExpectedMaxX;
        EZVAppImportMeshSourceUnits ExpectedUnits;
    };
    // Expected X is half extent times scale times the unit in centimetres: 1 * 2 * 100 = 200 for
    // the scaled metre case, 10 * 30.48 = 304.8 for feet. The first two rows bracket the size at
    // which a centimetre file is taken as metres: a cube 2 wide is, one 5 wide is not. The inch
    // and millimetre rows are just as small as the first and keep their unit, so the switch
    // belongs to centimetres.
    const FCase Cases[] = {
        {1.0, EZVAppImportMeshSourceUnits::Centimeters, 1.0, 100.0, EZVAppImportMeshSourceUnits::Meters},
        {2.5, EZVAppImportMeshSourceUnits::Centimeters, 1.0, 2.5, EZVAppImportMeshSourceUnits::Centimeters},
        {1.0, EZVAppImportMeshSourceUnits::Inches, 1.0, 2.54, EZVAppImportMeshSourceUnits::Inches},
        {1.0, EZVAppImportMeshSourceUnits::Meters, 2.0, 200.0, EZVAppImportMeshSourceUnits::Meters},
        {1.0, EZVAppImportMeshSourceUnits::Millimeters, 1.0, 0.1, EZVAppImportMeshSourceUnits::Millimeters},
        {10.0, EZVAppImportMeshSourceUnits::Feet, 1.0, 304.8, EZVAppImportMeshSourceUnits::Feet},
    };
    for (const FCase& Case : Cases)
    {
        auto Op = MakeOBJOp(CubeOBJ(Case.Half));
        Op->SourceUnits = Case.Units;
        Op->Scale = Case.Scale;
        const FDynamicMesh3 Mesh = RunOp(*Op);
        // Factors such as 2.54 and 0.1 have no exact binary form, hence a small tolerance instead
        // of equality.
        EXPECT_NEAR(Mesh.GetBounds().Max.X, Case.ExpectedMaxX, 1e-9) << "half extent " << Case.Half << ", units " << int32(Case.Units);
        // Read after the run, since the operator settles the effective unit from the size of the
        // content while it calculates.
        EXPECT_EQ(Op->EffectiveUnits, Case.ExpectedUnits);
    }
}

TEST(ImportMeshConversion, UpAxisMirrorAndInvertMoveVerticesAndWindingAsDocumented)
{
    // The first vertex has a different value on each axis, so that any swapped or negated axis
    // shows. The triangle is 39 wide, too large to be taken for metres, which keeps the
    // coordinates exact.
    const std::string Triangle = "v 1 2 3\nv 40 2 3\nv 1 40 3\nf 1 2 3\n";
    struct FCase
    {
        EZVAppImportMeshUpMode Up;
        EZVAppImportMeshHandedMode Handed;
        bool bInvert;
        FVector3d FirstVertex;
        bool bReversed;
    };
    // The up-axis change maps (X, Y, Z) to (X, -Z, Y), so (1, 2, 3) becomes (1, -3, 2). It is a
    // rotation and leaves the winding alone. The mirror negates X. The index order ends up
    // reversed when exactly one of mirror and invert is on; with both on, the two reversals
    // cancel.
    const FCase Cases[] = {
        {EZVAppImportMeshUpMode::YUpToZUp, EZVAppImportMeshHandedMode::Unmodified, false, FVector3d(1, -3, 2), false},
        {EZVAppImportMeshUpMode::Unmodified, EZVAppImportMeshHandedMode::RHStoLHS, true, FVector3d(-1, 2, 3), false},
        {EZVAppImportMeshUpMode::Unmodified, EZVAppImportMeshHandedMode::RHStoLHS, false, FVector3d(-1, 2, 3), true},
        {EZVAppImportMeshUpMode::Unmodified, EZVAppImportMeshHandedMode::Unmodified, true, FVector3d(1, 2, 3), true},
        {EZVAppImportMeshUpMode::YUpToZUp, EZVAppImportMeshHandedMode::RHStoLHS, true, FVector3d(-1, -3, 2), false},
    };
    // The same facet as an STL soup, welded or not, takes the same axes (its builder applies them as it
    // makes the vertices).
    auto STLContent = std::make_shared<FZVAppImportMeshContent>();
    STLContent->Format = EZVAppImportMeshFormatType::STLFormat;
    ZV::STLTriangle Facet;
    Facet.Vertex0 = {1, 2, 3};
    Facet.Vertex1 = {40, 2, 3};
    Facet.Vertex2 = {1, 40, 3};
    STLContent->STLData.Triangles.push_back(Facet);
    for (const FCase& Case : Cases)
    {
        for (const int32 Source : {0, 1, 2})
        {
            SCOPED_TRACE(Source == 0 ? "OBJ" : (Source == 1 ? "STL" : "welded STL"));
            auto Op = MakeOBJOp(Triangle);
            if (Source > 0)
            {
                // The flag is set on the shared template and the whole content is then copied, so
                // each operator owns a snapshot that the next round cannot change.
                STLContent->bSTLWeldVertices = Source == 2;
                Op->Content = std::make_shared<FZVAppImportMeshContent>(*STLContent);
            }
            Op->SourceUnits = EZVAppImportMeshSourceUnits::Centimeters;
            Op->UpTransform = Case.Up;
            Op->HandedTransform = Case.Handed;
            Op->bInvert = Case.bInvert;
            const FDynamicMesh3 Mesh = RunOp(*Op);
            ASSERT_EQ(Mesh.TriangleCount(), 1);
            EXPECT_EQ(Mesh.GetVertex(0), Case.FirstVertex);
            // There is one triangle over vertices 0, 1 and 2, so anything other than the file's
            // order is taken as reversed. This relies on both builders numbering the vertices in
            // file order.
            EXPECT_EQ(Mesh.GetTriangle(0) != FIndex3i(0, 1, 2), Case.bReversed);
            const FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
            ASSERT_EQ(Normals.ElementCount(), 3) << "normals are made when the file has none";
            // The normal follows the moved and possibly reversed triangle.
            const FIndex3i T = Mesh.GetTriangle(0);
            // The cross product takes C before B, so a triangle that is counterclockwise in the XY
            // plane faces -Z. For the unmoved facet, C - A is (0, 38, 0) and B - A is (39, 0, 0),
            // which gives (0, 0, -1482) before normalizing.
            const FVector3d Expected =
                FVector3d::CrossProduct(Mesh.GetVertex(T.C) - Mesh.GetVertex(T.A), Mesh.GetVertex(T.B) - Mesh.GetVertex(T.A)).GetSafeNormal();
            const FVector3f N = Normals.GetElement(Normals.GetTriangle(0).A);
            EXPECT_NEAR(FVector3d(N.X, N.Y, N.Z).Dot(Expected), 1.0, 1e-6);
        }
    }
}

TEST(ImportMeshConversion, OBJFileNormalsTakeTheAxesAndPolygonsTriangulateAsInTheFileWithOrWithoutWeld)
{
    // A concave pentagon lying in the file's ground plane (Y up), with a file normal pointing up.
    const std::string Text = "v 0 0 0\nv 20 0 0\nv 20 0 10\nv 10 0 5\nv 0 0 10\nvn 0 1 0\nf 1//1 2//1 3//1 4//1 5//1\n";
    const FDynamicMesh3 AsInFile = RunOp(*MakeOBJOp(Text));
    // Cutting a simple polygon of n corners gives n - 2 triangles, so five corners make three.
    ASSERT_EQ(AsInFile.TriangleCount(), 3);
    for (const bool bWeld : {false, true})
    {
        SCOPED_TRACE(bWeld ? "welded" : "not welded");
        auto Op = MakeOBJOp(Text);
        Op->UpTransform = EZVAppImportMeshUpMode::YUpToZUp;
        Op->HandedTransform = EZVAppImportMeshHandedMode::RHStoLHS;
        Op->bInvert = true; // with the mirror: the file's winding
        Op->bWeldVertices = bWeld;
        const FDynamicMesh3 Mesh = RunOp(*Op);
        ASSERT_EQ(Mesh.VertexCount(), 5);
        for (int32 Vid = 0; Vid < 5; ++Vid)
        {
            const FVector3d P = AsInFile.GetVertex(Vid);
            // Up axis first, then mirror: (X, Y, Z) goes to (X, -Z, Y) and then to (-X, -Z, Y).
            // The file's (20, 0, 10) must land on (-20, -10, 0).
            EXPECT_EQ(Mesh.GetVertex(Vid), FVector3d(-P.X, -P.Z, P.Y));
        }
        ASSERT_EQ(Mesh.TriangleCount(), 3);
        // Comparing the indices, not just the count, shows that the cut through the concave
        // outline does not depend on the axes or on the weld.
        for (int32 Tid = 0; Tid < 3; ++Tid) EXPECT_EQ(Mesh.GetTriangle(Tid), AsInFile.GetTriangle(Tid)) << "the same ears as in the file's axes";
        const FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
        // The five corners share one vn record, yet the overlay holds an element for each vertex,
        // so the count follows the vertices and not the file's normals.
        ASSERT_EQ(Normals.ElementCount(), 5);
        // This also tells a file normal from a computed one. The triangles keep the file's index
        // order but lie in mirrored positions, so normals made from them would point to -Z; +Z can
        // come just from turning the file's (0, 1, 0).
        for (int32 Element : Normals.ElementIndicesItr()) EXPECT_EQ(Normals.GetElement(Element), FVector3f(0, 0, 1)) << "up is +Z";
    }
}

TEST(ImportMeshConversion, PivotBaseStandsTheMeshOnItsOriginAndCenterCentresIt)
{
    // The bounds are X 10 to 50, Y 20 to 60 and Z 30 to 90, away from the origin on each axis, so
    // a pivot that does nothing fails the checks.
    const std::string Offset = "v 10 20 30\nv 50 20 30\nv 10 60 30\nv 10 20 90\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
    auto Base = MakeOBJOp(Offset);
    Base->PivotLocation = EZVAppImportMeshPivotMode::Base;
    const FAxisAlignedBox3d BaseBounds = RunOp(*Base).GetBounds();
    // Base centres X and Y and puts the lowest point at zero: Z 30 to 90 becomes 0 to 60, and X 10
    // to 50 becomes -20 to 20.
    EXPECT_DOUBLE_EQ(BaseBounds.Min.Z, 0.0);
    EXPECT_DOUBLE_EQ(BaseBounds.Min.X + BaseBounds.Max.X, 0.0);
    EXPECT_DOUBLE_EQ(BaseBounds.Min.Y + BaseBounds.Max.Y, 0.0);
    auto Center = MakeOBJOp(Offset);
    Center->PivotLocation = EZVAppImportMeshPivotMode::Center;
    const FAxisAlignedBox3d CenterBounds = RunOp(*Center).GetBounds();
    // Z is where the two modes differ. Center gives -30 to 30, which sums to zero, while Base
    // would leave a sum of 60.
    EXPECT_DOUBLE_EQ(CenterBounds.Min.Z + CenterBounds.Max.Z, 0.0);
}

TEST(ImportMeshConversion, OBJFacesWithBadIndicesAreSkippedAndGroupsMaterialsAndColoursFollowTheFile)
{
    // Face 2 names position 9 of 4: it is skipped, and per-polygon groups number the others 0 and 1.
    const std::string Text = "v 0 0 0 1 0 0\nv 10 0 0 0 1 0\nv 0 10 0 0 0 1\nv 10 10 0 1 1 1\n"
                             "f 1 2 3\nf 1 9 3\nf 2 4 3\nf -7 1 2\n";
    // The last face counts back from the end of the position list: with four positions, -7 points
    // before the first one. It has to be dropped like the face that names position 9, which leaves
    // two of the four faces.
    const ZV::OBJFormatData Data = ParseOBJ(Text);
    FDynamicMesh3 Mesh;
    ASSERT_TRUE(ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Data, 1.0, ZV::OBJBuildOptions{false, EZVAppImportMeshGroupLayerType::PerPolygon}, Mesh));
    ASSERT_EQ(Mesh.TriangleCount(), 2);
    EXPECT_EQ(Mesh.GetTriangleGroup(0), 0);
    // A number is given out as a face is kept, so the group here is 1 although the face stands
    // third in the file.
    EXPECT_EQ(Mesh.GetTriangleGroup(1), 1);
    EXPECT_EQ(Mesh.Attributes()->GetMaterialID()->GetValue(0), 0) << "no material reads as ID 0";
    ASSERT_TRUE(Mesh.Attributes()->HasPrimaryColors()) << "one colour per position";
    // The file gives three components, and alpha is filled in as 1.
    EXPECT_EQ(Mesh.Attributes()->PrimaryColors()->GetElement(1), FVector4f(0, 1, 0, 1));

    // Two colours for three positions give no colour overlay.
    FDynamicMesh3 Partial;
    // The third position has no colour, so the colour list is shorter than the position list and
    // its entries could no longer be matched to positions by index.
    ZVMeshImportUtils::BuildDynamicMeshFromOBJ(ParseOBJ("v 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 0 1 0\nf 1 2 3\n"), 1.0, {}, Partial);
    EXPECT_FALSE(Partial.Attributes()->HasPrimaryColors());
}

TEST(ImportMeshConversion, OBJMaterialIndicesAreClampedToTheSupportedRange)
{
    std::string Text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    // Materials M0 to M70 are named in order, but just M70 gets a face. Unused names must still
    // take an index, or M70 would be the first material and read as 0 instead of being cut down
    // from 70.
    for (int32 I = 0; I <= 70; ++I) Text += "usemtl M" + std::to_string(I) + "\n" + (I == 70 ? "f 2 4 3\n" : "");
    // Naming M0 again must find its first index. Were it treated as a new material, it would get
    // 71 and also be clamped to 64.
    Text += "usemtl M0\nf 1 2 3\n";
    FDynamicMesh3 Mesh;
    ZVMeshImportUtils::BuildDynamicMeshFromOBJ(ParseOBJ(Text), 1.0, {}, Mesh);
    ASSERT_EQ(Mesh.TriangleCount(), 2);
    // Triangle ids follow the order of the faces, so triangle 0 is the M70 face: index 70 is held
    // to 64.
    EXPECT_EQ(Mesh.Attributes()->GetMaterialID()->GetValue(0), 64);
    EXPECT_EQ(Mesh.Attributes()->GetMaterialID()->GetValue(1), 0);
}

TEST(ImportMeshConversion, ConcavePolygonsTriangulateInsideTheirOutline)
{
    // An L-shaped hexagon: a fan from corner 0 would leave the outline.
    const std::string Text = "v 0 0 0\nv 20 0 0\nv 20 10 0\nv 10 10 0\nv 10 20 0\nv 0 20 0\nf 1 2 3 4 5 6\n";
    FDynamicMesh3 Mesh;
    ZVMeshImportUtils::BuildDynamicMeshFromOBJ(ParseOBJ(Text), 1.0, {}, Mesh);
    // Six corners give 6 - 2 = 4 triangles.
    ASSERT_EQ(Mesh.TriangleCount(), 4);
    double Area = 0;
    for (int32 Tid : Mesh.TriangleIndicesItr())
    {
        Area += Mesh.GetTriArea(Tid);
        // The outline is counterclockwise in XY, which faces -Z here. Triangle areas carry no
        // sign, so this check is needed beside the sum below: together they rule out a flipped
        // triangle whose area is counted on top of another's.
        EXPECT_LT(Mesh.GetTriNormal(Tid).Z, 0.0) << "every triangle keeps the polygon's winding";
    }
    // The L is a 20 by 20 square without its 10 by 10 corner: 400 - 100 = 300.
    EXPECT_NEAR(Area, 300.0, 1e-9);
}

TEST(ImportMeshConversion, UVIslandGroupsWithoutUVsAreConnectedComponentsAndWeldJoinsSplitVertices)
{
    // Two squares that share an edge through duplicated vertices, plus a separate triangle.
    const std::string Text = "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\nv 10 0 0\nv 20 0 0\nv 20 10 0\nv 10 10 0\n"
                             "v 50 0 0\nv 60 0 0\nv 50 10 0\nf 1 2 3 4\nf 5 6 7 8\nf 9 10 11\n";
    const ZV::OBJFormatData Data = ParseOBJ(Text);
    FDynamicMesh3 Islands, Components, Welded;
    ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Data, 1.0, {false, EZVAppImportMeshGroupLayerType::UVIslands}, Islands);
    ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Data, 1.0, {false, EZVAppImportMeshGroupLayerType::ConnectedComponents}, Components);
    // The ids themselves are compared, so the fallback must number its components in the same
    // order as the other mode, not merely split the mesh in the same places.
    for (int32 Tid : Islands.TriangleIndicesItr()) EXPECT_EQ(Islands.GetTriangleGroup(Tid), Components.GetTriangleGroup(Tid));
    // MaxGroupID is one past the highest id in use. The duplicated edge keeps the squares apart,
    // so the groups are 0, 1 and 2.
    EXPECT_EQ(Components.MaxGroupID(), 3);

    ZVMeshImportUtils::BuildDynamicMeshFromOBJ(Data, 1.0, {true, EZVAppImportMeshGroupLayerType::ConnectedComponents}, Welded);
    // Eleven positions lose two: (10, 0, 0) and (10, 10, 0) each occur twice. The five triangles
    // are unaffected.
    EXPECT_EQ(Welded.VertexCount(), 9);
    EXPECT_EQ(Welded.TriangleCount(), 5);
    EXPECT_TRUE(Welded.CheckValidity());
    EXPECT_EQ(Welded.MaxGroupID(), 2) << "the welded squares form one component";
}

TEST(ImportMeshConversion, WeldJoinsSeamsAndKeepsNarrowGapsOpenAtEveryModelSize)
{
    // Three unit squares in a row, scaled by Size: the first two meet at a seam of duplicated
    // vertices a hair apart (1e-10 of the size), the third stands beside the second across a gap of
    // 1e-5 of the size. The weld joins the seam and keeps the gap open, whatever the model's units.
    for (const double Size : {100.0, 1.0, 0.01})
    {
        // At size 100 the seam is 1e-8 wide and at size 0.01 the gap is 1e-7. A fixed weld
        // distance would have to fit between those two, which is why the sizes are taken so far
        // apart.
        SCOPED_TRACE("size " + std::to_string(Size));
        // Left and right X of each square. The second begins 1e-10 past the first's right edge,
        // the third 1e-5 past the second's.
        const double Xs[3][2] = {{0.0, 1.0}, {1.0 + 1e-10, 2.0}, {2.0 + 1e-5, 3.0}};
        std::ostringstream Text;
        // Seventeen significant digits bring a double back unchanged. With the stream's default of
        // six, both offsets would be rounded away and the squares would touch exactly.
        Text.precision(17);
        for (const auto& X : Xs)
        {
            const double Corners[4][2] = {{X[0], 0.0}, {X[1], 0.0}, {X[1], 1.0}, {X[0], 1.0}};
            for (const auto& Corner : Corners) Text << "v " << Corner[0] * Size << " " << Corner[1] * Size << " 0\n";
        }
        Text << "f 1 2 3 4\nf 5 6 7 8\nf 9 10 11 12\n";
        FDynamicMesh3 Welded;
        ASSERT_TRUE(ZVMeshImportUtils::BuildDynamicMeshFromOBJ(ParseOBJ(Text.str()), 1.0, {true, EZVAppImportMeshGroupLayerType::ConnectedComponents}, Welded));
        EXPECT_EQ(Welded.VertexCount(), 10) << "the seam's two vertices join, the gap's four stay";
        EXPECT_EQ(Welded.MaxGroupID(), 2) << "the seamed squares are one component, the third another";
        EXPECT_TRUE(Welded.CheckValidity());
    }
}

namespace
{
/** A glTF document whose buffer 0 holds the given floats then the given indices. */
struct FGLTFBuilder
{
    ZV::GLTF::Document Document;
    // Starts with one empty buffer, because AddView appends to buffer 0 without checking that it
    // exists.
    std::vector<std::vector<uint8_t>> Buffers{std::vector<uint8_t>()};

    // Appends the bytes and returns the index of the view over them. The offset must be taken
    // before the insert: after 36 bytes of positions, three indices get offset 36 and length 12.
    // The document's buffer length is renewed with each view, so it agrees with the bytes held.
    int32 AddView(const void* Data, size_t Bytes)
    {
        std::vector<uint8_t>& Buffer = Buffers[0];
        ZV::GLTF::BufferView View;
        View.byteOffset = int32(Buffer.size());
        View.byteLength = int32(Bytes);
        Buffer.insert(Buffer.end(), static_cast<const uint8_t*>(Data), static_cast<const uint8_t*>(Data) + Bytes);
        Document.bufferViews.push_back(View);
        Document.buffers.resize(1);
        Document.buffers[0].byteLength = int32(Buffer.size());
        return int32(Document.bufferViews.size()) - 1;
    }
    // Each accessor gets a view of its own. Count is in elements, not in components or bytes, and
    // is not compared with Bytes, so the caller has to keep them in step: three VEC3 floats are 36
    // bytes.
    int32 AddAccessor(const void* Data, size_t Bytes, int32 Count, const char* Type, int32 ComponentType)
    {
        ZV::GLTF::Accessor Accessor;
        Accessor.bufferView = AddView(Data, Bytes);
        Accessor.count = Count;
        Accessor.type = Type;
        Accessor.componentType = ComponentType;
        Document.accessors.push_back(Accessor);
        return int32(Document.accessors.size()) - 1;
    }
    /** One primitive of a triangle (0,0,0), (1,0,0), (0,1,0) with the given index values. */
    ZV::GLTF::Primitive Triangle(const std::vector<uint32>& Indices, float Offset = 0)
    {
        // Offset shifts the triangle along X, which lets a test tell from the positions which
        // primitive it got. The array is local, but its bytes are copied into the buffer before it
        // goes away.
        const float Positions[] = {Offset, 0, 0, Offset + 1, 0, 0, Offset, 1, 0};
        ZV::GLTF::Primitive Primitive;
        // Positions are added before indices, so the first call on a fresh builder makes accessor
        // 0 and view 0 the positions; the bounds test relies on that. Component type 5126 goes
        // with the float data, 5125 with the 32-bit indices.
        Primitive.attributes["POSITION"] = AddAccessor(Positions, sizeof(Positions), 3, "VEC3", 5126);
        // With an empty list the primitive's indices stay unset, which is a different case from an
        // accessor with no elements.
        if (!Indices.empty()) Primitive.indices = AddAccessor(Indices.data(), Indices.size() * 4, int32(Indices.size()), "SCALAR", 5125);
        return Primitive;
    }
    FDynamicMesh3 Build(const ZVGLTFImportOptions& Options = {})
    {
        int32 MeshIndex = -1;
        ZVMeshImportUtils::FGLTFWorldTransform World;
        // With no nodes in the document the search still succeeds and settles on mesh 0, so tests
        // that fill in meshes alone can use Build.
        EXPECT_TRUE(ZVMeshImportUtils::FindFirstGLTFMeshNode(Document, MeshIndex, World));
        FDynamicMesh3 Mesh;
        // Success does not mean that there are triangles: a mesh whose primitives were all refused
        // still returns true and comes out empty.
        EXPECT_TRUE(ZVMeshImportUtils::BuildDynamicMeshFromGLTFMesh(Document, Buffers, MeshIndex, World, 1.0, Options, Mesh));
        return Mesh;
    }
};
} // namespace

TEST(ImportMeshConversion, GLTFNodeWalkComposesTransformsTakesTheFirstMeshAndSurvivesCycles)
{
    FGLTFBuilder Builder;
    Builder.Document.meshes.resize(2);
    Builder.Document.meshes[0].primitives.push_back(Builder.Triangle({0, 1, 2}));
    Builder.Document.meshes[1].primitives.push_back(Builder.Triangle({0, 1, 2}, 100));
    // Root 0 (no mesh, scaled by 2, cyclic child back to itself) -> child 1 (translated, mesh 1) and its sibling 2 (mesh 0).
    Builder.Document.nodes.resize(3);
    Builder.Document.nodes[0].scale = std::array<double, 3>{2, 2, 2};
    // A quaternion of all zeros is no rotation at all. The expected position shows that it has to
    // act as identity; used as it stands, it could wipe out or spoil the vertices.
    Builder.Document.nodes[0].rotation = std::array<double, 4>{0, 0, 0, 0};
    // Node 0 lists itself as its first child and node 1 points back to it, so the walk must
    // remember the nodes it has visited to come to an end. Node 1 stands before node 2, so its
    // mesh is the one found.
    Builder.Document.nodes[0].children = {0, 1, 2};
    Builder.Document.nodes[1].translation = std::array<double, 3>{0, 0, 5};
    Builder.Document.nodes[1].mesh = 1;
    Builder.Document.nodes[1].children = {0};
    Builder.Document.nodes[2].mesh = 0;
    Builder.Document.scenes.resize(1);
    Builder.Document.scenes[0].nodes = {0};
    const FDynamicMesh3 Mesh = Builder.Build();
    ASSERT_EQ(Mesh.TriangleCount(), 1);
    // Mesh 1 starts at (100, 0, 0). The child's translation gives (100, 0, 5), and the root's
    // scale of 2 then gives (200, 0, 10), so the parent scales the child's translation too. Mesh 0
    // would have started at X = 0.
    EXPECT_EQ(Mesh.GetVertex(0), FVector3d(200, 0, 10)) << "the child's mesh under both transforms";

    // Nodes whose children only point back at each other yield no mesh node; mesh 0 is taken.
    Builder.Document.nodes[0].children = {1};
    // Node 2 still holds mesh 0 but is no longer a child of node 0, so the scene's walk meets no
    // mesh.
    Builder.Document.nodes[1].mesh.reset();
    Builder.Document.nodes[1].children = {0};
    int32 MeshIndex = -1;
    ZVMeshImportUtils::FGLTFWorldTransform World;
    EXPECT_TRUE(ZVMeshImportUtils::FindFirstGLTFMeshNode(Builder.Document, MeshIndex, World));
    EXPECT_EQ(MeshIndex, 0);
}

TEST(ImportMeshConversion, GLTFPrimitivesAreCheckedOneByOne)
{
    FGLTFBuilder Builder;
    Builder.Document.meshes.resize(1);
    // The reference stays valid while accessors are added, because those calls grow other lists of
    // the document. Resizing the list of meshes would break it.
    std::vector<ZV::GLTF::Primitive>& Primitives = Builder.Document.meshes[0].primitives;
    Primitives.push_back(Builder.Triangle({0, 1, 2, 0, 2, 7}));      // second triple names a vertex it lacks
    Primitives.push_back(Builder.Triangle({0, 1, 2}, 10));           // group 1, gets the colours below
    Primitives.push_back(Builder.Triangle({}, 20));                   // no indices: its vertices in order
    ZV::GLTF::Primitive Lines = Builder.Triangle({0, 1, 2}, 30);
    // The mode must be set before the push, which stores a copy.
    Lines.mode = 1;
    Primitives.push_back(Lines);                                      // lines: nothing
    const float Colors[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Colours are attached through the list, since the primitives are already stored by now.
    Primitives[1].attributes["COLOR_0"] = Builder.AddAccessor(Colors, sizeof(Colors), 3, "VEC3", 5126);
    // Nine bytes for three colours, marked 5121. The accessor is sound in itself; it is the
    // component type that keeps it from being used.
    const uint8_t ByteColors[] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    Primitives[0].attributes["COLOR_0"] = Builder.AddAccessor(ByteColors, sizeof(ByteColors), 3, "VEC3", 5121);

    ZV::GLTF::Primitive Fan = Builder.Triangle({0, 1, 2}, 40);
    Fan.mode = 6;
    Primitives.push_back(Fan);                                        // a fan: (1, 2, 0)
    const FDynamicMesh3 Mesh = Builder.Build();
    // One triangle each from the first, second, third and last primitives. The bad triple costs
    // its own triangle and not the whole primitive.
    EXPECT_EQ(Mesh.TriangleCount(), 4);
    // Four primitives of three vertices each. The lines are passed over before their vertices are
    // added, otherwise there would be 15 and the fan's indices would shift.
    EXPECT_EQ(Mesh.VertexCount(), 12);
    EXPECT_EQ(Mesh.GetTriangle(2), FIndex3i(6, 7, 8));
    // The fan's vertices start at 9, after three primitives of three, so its local (1, 2, 0)
    // becomes (10, 11, 9).
    EXPECT_EQ(Mesh.GetTriangle(3), FIndex3i(10, 11, 9));
    EXPECT_EQ(Mesh.GetTriangleGroup(0), 0);
    EXPECT_EQ(Mesh.GetTriangleGroup(1), 1);
    ASSERT_TRUE(Mesh.Attributes()->HasPrimaryColors());
    // One usable colour accessor is enough to give the mesh a colour overlay, and the vertices of
    // the other primitives are then filled with a light grey.
    EXPECT_EQ(Mesh.Attributes()->PrimaryColors()->GetElement(0), FVector4f(0.8f, 0.8f, 0.8f, 1.0f)) << "byte colours are not read";
    // Element 4 is the second vertex of the second primitive, whose colour is green; the missing
    // alpha reads as 1.
    EXPECT_EQ(Mesh.Attributes()->PrimaryColors()->GetElement(4), FVector4f(0, 1, 0, 1));
}

TEST(ImportMeshConversion, GLTFAccessorsReachingPastTheirBufferAreRefused)
{
    FGLTFBuilder Builder;
    Builder.Document.meshes.resize(1);
    Builder.Document.meshes[0].primitives.push_back(Builder.Triangle({0, 1, 2}));
    int32 Count = 0;
    EXPECT_NE(ZVMeshImportUtils::GetGLTFFloatAccessorData(Builder.Document, Builder.Buffers, 0, 3, Count), nullptr);
    EXPECT_EQ(ZVMeshImportUtils::GetGLTFFloatAccessorData(Builder.Document, Builder.Buffers, 0, 2, Count), nullptr) << "wrong size";
    // The element size is 12 bytes, and 12 * 2^30 is exactly 3 * 2^32. In 32-bit arithmetic the
    // product would wrap to zero and appear to fit, so the size has to be worked out in a wider
    // type.
    Builder.Document.accessors[0].count = 1 << 30;
    EXPECT_EQ(ZVMeshImportUtils::GetGLTFFloatAccessorData(Builder.Document, Builder.Buffers, 0, 3, Count), nullptr);
    // The count is put back so that the next refusal can come from the offset alone.
    Builder.Document.accessors[0].count = 3;
    // The offset is a valid int, but adding the 36 bytes of positions goes past the int maximum,
    // so a sum kept in int would overflow instead of exceeding the buffer's length.
    Builder.Document.bufferViews[0].byteOffset = std::numeric_limits<int>::max() - 8;
    EXPECT_EQ(ZVMeshImportUtils::GetGLTFFloatAccessorData(Builder.Document, Builder.Buffers, 0, 3, Count), nullptr);
    // The view is still out of range here. Without positions the primitive adds nothing, and the
    // build reports success with an empty mesh.
    EXPECT_EQ(Builder.Build().TriangleCount(), 0);
}

TEST(ImportMeshConversion, STLSoupWeldsToAClosedCubeOnRequest)
{
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    Content->Format = EZVAppImportMeshFormatType::STLFormat;
    // The corners of a cube with side 10. The triangles below name them by index, but each facet
    // stores its own copies, as an STL file does.
    const ZV::Vector3f C[8] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}};
    const int32 Tris[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                               {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (const auto& T : Tris)
    {
        ZV::STLTriangle Facet;
        Facet.Vertex0 = C[T[0]];
        Facet.Vertex1 = C[T[1]];
        Facet.Vertex2 = C[T[2]];
        Content->STLData.Triangles.push_back(Facet);
    }
    for (const bool bWeld : {false, true})
    {
        // The operator holds this same content object, so the flag must be set before the run.
        Content->bSTLWeldVertices = bWeld;
        FZVAppImportMeshOp Op;
        Op.Content = Content;
        const FDynamicMesh3 Mesh = RunOp(Op);
        EXPECT_EQ(Mesh.TriangleCount(), 12);
        // Twelve facets with three corners each make 36 vertices; the weld brings them down to the
        // cube's eight.
        EXPECT_EQ(Mesh.VertexCount(), bWeld ? 8 : 36);
        // Without the weld no two facets share an edge, so each edge is a border. The mesh can
        // close just when the corners are joined.
        EXPECT_EQ(Mesh.IsClosed(), bWeld);
        // The groups are connected components: twelve loose facets, or one cube.
        EXPECT_EQ(Mesh.MaxGroupID(), bWeld ? 1 : 12);
        EXPECT_FALSE(Mesh.HasAttributes() && Mesh.Attributes()->HasMaterialID());
    }
}

TEST(ImportMeshConversion, CornerWeightsFollowTheTrueAngleOverTheWholeHalfTurn)
{
    // Every octant, the axes, a degenerate corner and lengths far from one.
    for (int32 Step = 0; Step <= 720; ++Step)
    {
        // Quarter-degree steps from 0 to pi, both ends included. The angle between two vectors
        // lies in that range, so a negative sine need not be handled here.
        const double Angle = 3.141592653589793 * double(Step) / 720.0;
        for (const double Length : {1e-6, 1.0, 3.5e4})
        {
            // The arguments come in the order of atan2, sine part first. Both are multiplied by
            // the same length, so the result may depend on their ratio alone. The tolerance of
            // 2e-5 radians leaves room for an approximation.
            EXPECT_NEAR(ZVMeshImportUtils::FastAngle(Length * std::sin(Angle), Length * std::cos(Angle)), Angle, 2e-5) << Step;
        }
    }
    // A corner with a zero-length edge has both parts zero. An exact zero gives it no weight,
    // where a division would give NaN and spoil the vertex normal.
    EXPECT_EQ(ZVMeshImportUtils::FastAngle(0.0, 0.0), 0.0);
}

TEST(ImportMeshConversion, ImportedNormalsAreTheAngleWeightedVertexNormals)
{
    // A vertex between a wide and a thin triangle leans towards the wide one's normal.
    FDynamicMesh3 Mesh;
    const int32 Apex = Mesh.AppendVertex(FVector3d(0, 0, 0));
    const int32 A = Mesh.AppendVertex(FVector3d(1, 0, 0));
    const int32 B = Mesh.AppendVertex(FVector3d(0, 1, 0));
    const int32 C = Mesh.AppendVertex(FVector3d(0.5, 0, 0.1));
    Mesh.AppendTriangle(FIndex3i(Apex, B, A));  // twice the area 1, corner angle pi/2
    Mesh.AppendTriangle(FIndex3i(Apex, A, C));  // twice the area 0.1, corner angle about 0.2
    ZVMeshImportUtils::InitializePerVertexNormals(Mesh);
    const FDynamicMeshNormalOverlay& Normals = *Mesh.Attributes()->PrimaryNormals();
    const FVector3d Wide = Mesh.GetTriNormal(0), Thin = Mesh.GetTriNormal(1);
    // Each weight is triangle area times corner angle: 0.5 * 1.571 = 0.785 for the wide one and
    // 0.05 * 0.197 = 0.0099 for the thin one. The normals are +Z and +Y, so the result leans
    // towards +Y by about 0.0126. Weighting by angle alone would lean ten times as far, well
    // outside the tolerance.
    const double WideWeight = 0.5 * 1.5707963267948966, ThinWeight = 0.5 * std::atan2(0.1, 0.5) * 0.1;
    const FVector3d Expected = (Wide * WideWeight + Thin * ThinWeight).GetSafeNormal();
    const FVector3f Apexal = Normals.GetElement(Normals.GetElementIDAtVertex(0, Apex));
    EXPECT_NEAR(Apexal.X, Expected.X, 1e-5);
    EXPECT_NEAR(Apexal.Y, Expected.Y, 1e-5);
    EXPECT_NEAR(Apexal.Z, Expected.Z, 1e-5);
    // One element for each vertex, shared by the triangles around it, so the shading is smooth
    // throughout.
    EXPECT_EQ(Normals.ElementCount(), Mesh.VertexCount());
    EXPECT_TRUE(Normals.CheckValidity());
}

TEST(ImportMeshConversion, VertexNormalsAreTheSameWithAndWithoutFreeVertexIds)
{
    // A compact mesh's normals are written while their triangles are set, on a mesh large enough for
    // the bulk passes; a free vertex id takes the element-by-element path. Each corner must see the
    // same normal, bit for bit, and both overlays must hold together.
    constexpr int32 Quads = 170;
    const auto BumpyGrid = [](bool bLeadingFreeVertex) {
        FDynamicMesh3 Mesh;
        // The extra vertex moves the ids of all grid vertices up by one but leaves the triangle
        // ids alone, so the two meshes can be compared triangle by triangle.
        if (bLeadingFreeVertex) Mesh.AppendVertex(FVector3d(0, 0, 0));
        const int32 First = Mesh.MaxVertexID();
        for (int32 Y = 0; Y <= Quads; ++Y)
        {
            for (int32 X = 0; X <= Quads; ++X) Mesh.AppendVertex(FVector3d(X, Y, 0.37 * std::sin(0.7 * X) * std::cos(1.3 * Y)));
        }
        for (int32 Y = 0; Y < Quads; ++Y)
        {
            for (int32 X = 0; X < Quads; ++X)
            {
                // A is a quad's first corner, A + 1 the next in its row, and A + Quads + 1 and A +
                // Quads + 2 the two in the row after. Both triangles share the diagonal from A to
                // A + Quads + 2.
                const int32 A = First + Y * (Quads + 1) + X;
                Mesh.AppendTriangle(FIndex3i(A, A + 1, A + Quads + 2));
                Mesh.AppendTriangle(FIndex3i(A, A + Quads + 2, A + Quads + 1));
            }
        }
        // No triangle uses this vertex, so removing it leaves the grid whole with id 0 free. It
        // has to come last, or a later append could take the freed id again.
        if (bLeadingFreeVertex) Mesh.RemoveVertex(0);
        return Mesh;
    };
    FDynamicMesh3 Compact = BumpyGrid(false), WithFreeId = BumpyGrid(true);
    // Guards the premise of the test: if both meshes were compact, they would take the same path
    // and the comparison would prove nothing.
    ASSERT_TRUE(Compact.IsCompactV());
    ASSERT_FALSE(WithFreeId.IsCompactV());
    ZVMeshImportUtils::InitializePerVertexNormals(Compact);
    ZVMeshImportUtils::InitializePerVertexNormals(WithFreeId);
    const FDynamicMeshNormalOverlay& A = *Compact.Attributes()->PrimaryNormals();
    EXPECT_EQ(A.ElementCount(), Compact.VertexCount());
    // The count must match the vertices in use. Sizing the overlay by the highest id would give
    // one element too many.
    EXPECT_EQ(WithFreeId.Attributes()->PrimaryNormals()->ElementCount(), WithFreeId.VertexCount());
    EXPECT_TRUE(A.CheckValidity());
    ExpectSameCornerNormals(Compact, WithFreeId);
}

TEST(ImportMeshConversion, NormalsFromTheTriangleListMatchTheBuiltMeshBitForBit)
{
    // A grid large enough for the bulk append, its triangles in shuffled order (so that a vertex's edges
    // do not come in the order of its triangles), with a block of triangles wound against their
    // neighbours (edges walked the same way by both their triangles), a fan of many edges, a triangle
    // without area and a vertex that no triangle uses.
    constexpr int32 Quads = 200;
    std::vector<FVector3d> Positions;
    std::vector<FIndex3i> Triangles;
    for (int32 Y = 0; Y <= Quads; ++Y)
    {
        for (int32 X = 0; X <= Quads; ++X) Positions.emplace_back(X, Y, 0.37 * std::sin(0.7 * X) * std::cos(1.3 * Y));
    }
    for (int32 Y = 0; Y < Quads; ++Y)
    {
        for (int32 X = 0; X < Quads; ++X)
        {
            const int32 A = Y * (Quads + 1) + X;
            Triangles.emplace_back(A, A + 1, A + Quads + 2);
            // In this corner block the second triangle has its last two indices swapped. Both
            // triangles of a quad then walk the diagonal from A + Quads + 2 to A, where neighbours
            // with matching winding walk it in opposite directions.
            if (X < 20 && Y < 20) Triangles.emplace_back(A, A + Quads + 1, A + Quads + 2);
            else Triangles.emplace_back(A, A + Quads + 2, A + Quads + 1);
        }
    }
    // The fixed seed repeats the same order on each run, so a failure can be reproduced.
    std::shuffle(Triangles.begin(), Triangles.end(), std::mt19937(7));
    const int32 Hub = int32(Positions.size());
    Positions.emplace_back(0, 0, 5);
    // Forty rim points, 0.157 radians apart, go almost once round the hub. The next line joins
    // neighbours into 39 triangles and leaves the fan open.
    for (int32 K = 0; K < 40; ++K) Positions.emplace_back(std::cos(0.157 * K), std::sin(0.157 * K), 4.5 + 0.01 * K);
    for (int32 K = 0; K + 1 < 40; ++K) Triangles.emplace_back(Hub, Hub + 1 + K, Hub + 2 + K);
    const int32 Line = int32(Positions.size());
    // Three points on a straight line: their triangle has a zero cross product, so it has no
    // direction to add to its vertices' normals.
    for (int32 K = 0; K < 3; ++K) Positions.emplace_back(10 + K, -3, 0);
    Triangles.emplace_back(Line, Line + 1, Line + 2);
    Positions.emplace_back(-7, -7, -7);

    struct FCase
    {
        const char* Name;
        bool bRepeatATriangle;
    };
    for (const FCase& Case : {FCase{"every triangle taken", false}, FCase{"a repeated triangle refused", true}})
    {
        std::vector<FIndex3i> List = Triangles;
        // The copy comes in after its original at index 10, so it is the copy that the mesh
        // refuses. From there on, list positions and triangle ids no longer agree.
        if (Case.bRepeatATriangle) List.insert(List.begin() + 1000, List[10]);
        ZVMeshImportUtils::FTriangleNormalTerms Terms;
        // The terms are worked out from the bare lists, before there is a mesh, so they are
        // indexed by position in the list.
        ZVMeshImportUtils::ComputeTriangleNormalTerms(Positions, List, Terms);
        FDynamicMesh3 FromEdges;
        FromEdges.EnableAttributes();
        FromEdges.AppendVertices(Positions);
        std::vector<int32> Results;
        FromEdges.AppendTriangles(List, {}, Results);
        // Copied before any normals are set, so both ways start from the same triangles and empty
        // overlays.
        FDynamicMesh3 FromTerms = FromEdges;
        ZVMeshImportUtils::InitializePerVertexNormals(FromEdges);
        if (Case.bRepeatATriangle)
        {
            // The list's positions are no longer the mesh's triangle ids: nothing is set.
            EXPECT_FALSE(ZVMeshImportUtils::InitializePerVertexNormals(FromTerms, Terms)) << Case.Name;
            // A refusal must leave the overlay untouched, so that the caller can still find the
            // normals from the finished mesh.
            EXPECT_EQ(FromTerms.Attributes()->PrimaryNormals()->ElementCount(), 0) << Case.Name;
            continue;
        }
        ASSERT_TRUE(ZVMeshImportUtils::InitializePerVertexNormals(FromTerms, Terms)) << Case.Name;
        ExpectSameCornerNormals(FromEdges, FromTerms);
    }
}

TEST(ImportMeshConversion, OBJNormalsMadeDuringTheBuildAreThoseOfTheFinishedMesh)
{
    // The builder finds the normals while it builds the edges when nothing moves the mesh after it;
    // a face the mesh refuses (a repeat) leaves it to find them on the finished mesh.
    for (const char* Extra : {"", "f 1 3 4 2\n"})
    {
        // The added face repeats the cube's first one. On a closed cube each edge already has two
        // triangles, so the repeat cannot be added and the count stays at 12 in both rounds.
        auto Op = MakeOBJOp(CubeOBJ(4.0) + Extra);
        const FDynamicMesh3 Mesh = RunOp(*Op);
        EXPECT_EQ(Mesh.TriangleCount(), 12);
        // The copy already carries the operator's normals. They are made anew from the finished
        // mesh, which gives the reference for the comparison.
        FDynamicMesh3 Expected = Mesh;
        ZVMeshImportUtils::InitializePerVertexNormals(Expected);
        ExpectSameCornerNormals(Expected, Mesh);
    }
}

TEST(ImportMeshConversion, AnOperatorWithoutContentFailsWithAnEmptyMesh)
{
    FZVAppImportMeshOp Op;
    Op.CalculateResult(nullptr);
    EXPECT_TRUE(Op.GetResultInfo().HasFailed());
    // A failed run must still leave a mesh to look at: empty, but not null, since it is
    // dereferenced here.
    EXPECT_EQ(Op.GetResultMesh()->TriangleCount(), 0);
}
