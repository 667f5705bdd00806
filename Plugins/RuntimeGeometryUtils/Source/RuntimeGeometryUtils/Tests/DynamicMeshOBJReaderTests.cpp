/*
 * Writes short OBJ texts to files, reads them with ReadOBJMesh and compares the resulting mesh
 * with known counts, overlay elements and colours. A table of shapes drives the parameterised
 * test, and separate tests cover normals and UVs, vertex colours, reversed orientation and failed
 * reads. Two degrees of bad input are kept apart: an index out of range costs a face or one of its
 * attributes, while an input that cannot be read as a whole must leave the caller's mesh as it
 * was.
 */
#include "DynamicMeshOBJReader.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "TestOBJFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace UE::Geometry;
using RTGUtils::ReadOBJMesh;

namespace
{
// Asks for normals, texture coordinates and vertex colours at once. The third flag is the one for
// colours, as the test that turns it off shows.
bool ReadAll(const std::string& Path, FDynamicMesh3& Mesh, bool bReverse = false)
{
    return ReadOBJMesh(Path, Mesh, true, true, true, bReverse);
}

// Neither helper checks for attributes, so they are for use after a successful read; a failed one
// leaves a mesh without any.
const FDynamicMeshNormalOverlay& Normals(const FDynamicMesh3& Mesh) { return *Mesh.Attributes()->PrimaryNormals(); }
const FDynamicMeshUVOverlay& UVs(const FDynamicMesh3& Mesh) { return *Mesh.Attributes()->PrimaryUV(); }

struct FShapeCase
{
    const char* Name;
    const char* Text;
    // Counts every position line, used by a face or not: PositionsOnly expects 3 vertices and no
    // triangle.
    int32_t Vertices;
    int32_t Triangles;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FShapeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FShapeCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Ends with a line break so that tests can append further lines directly.
const char* const Square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

// One face of 300 corners around a circle.
const char* CirclePolygon300()
{
    // The string is static because FShapeCase stores a bare pointer: the text has to outlive this
    // call and still be there when the tests run.
    static const std::string Text = [] {
        std::string T, Face = "f";
        for (int I = 0; I < 300; ++I)
        {
            // Neighbouring corners are about 0.021 apart, so the six decimals of std::to_string
            // keep them distinct.
            const double A = 2.0 * 3.14159265358979 * I / 300.0;
            T += "v " + std::to_string(std::cos(A)) + " " + std::to_string(std::sin(A)) + " 0\n";
            // OBJ counts positions from 1, hence I + 1.
            Face += " " + std::to_string(I + 1);
        }
        return T + Face + "\n";
    }();
    return Text.c_str();
}

class OBJShapes : public testing::TestWithParam<FShapeCase>
{
};

TEST_P(OBJShapes, BuildsTheExpectedTrianglesFromEveryShape)
{
    FTestOBJFiles Files;
    FDynamicMesh3 Mesh;
    ASSERT_TRUE(ReadAll(Files.Write("shape.obj", GetParam().Text), Mesh));
    EXPECT_EQ(Mesh.VertexCount(), GetParam().Vertices);
    EXPECT_EQ(Mesh.TriangleCount(), GetParam().Triangles);
    for (const int32_t Tid : Mesh.TriangleIndicesItr())
    {
        // Faces get group 0 even when the text splits them between two objects.
        EXPECT_EQ(Mesh.GetTriangleGroup(Tid), 0);
    }
    EXPECT_TRUE(Mesh.CheckValidity());
}

// A polygon of N corners becomes N - 2 triangles, so the hexagon gives 4 and the circle 298.
// Negative indices count back from the latest position: with three positions -3 is the first, and
// -7 lies before the start. A polygon with any missing position is dropped whole, not cut down to
// its good corners. Repeated and degenerate faces add no triangle, so the last case keeps one of
// its three. GoogleTest needs the names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Faces, OBJShapes,
    testing::Values(FShapeCase{"PositionsOnly", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", 3, 0},
                    FShapeCase{"Quad", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", 4, 2},
                    FShapeCase{"Hexagon", "v 2 0 0\nv 1 2 0\nv -1 2 0\nv -2 0 0\nv -1 -2 0\nv 1 -2 0\nf 1 2 3 4 5 6\n", 6, 4},
                    FShapeCase{"RelativeIndices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n", 3, 1},
                    // The second object's faces index the shared position array, from its own corner list.
                    FShapeCase{"TwoShapesShareVertices", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\no a\nf 1 2 3\no b\nf 1 3 4\n", 4, 2},
                    FShapeCase{"PositionPastTheEndSkipsTheFace", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 99\n", 4, 1},
                    FShapeCase{"RelativeIndexBeforeTheStartSkipsTheFace", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -7 -2 -1\nf 1 2 3\n", 3, 1},
                    FShapeCase{"PolygonWithMissingPositionsSkipped", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 70 80 90\nf 1 2 3\n", 3, 1},
                    FShapeCase{"HugeIndexSkipped", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 2147483647\nf 3 2 -2147483647\n", 3, 0},
                    FShapeCase{"PolygonOfMoreCornersThanAByteCounts", CirclePolygon300(), 300, 298},
                    FShapeCase{"DuplicateAndDegenerateRefused", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 3\nf 1 1 2\n", 3, 1}),
    [](const testing::TestParamInfo<FShapeCase>& Info) { return std::string(Info.param.Name); });

TEST(OBJReader, NormalsAndUVsBecomeElementsInFileOrder)
{
    FTestOBJFiles Files;
    FDynamicMesh3 Mesh;
    const std::string Text = std::string(Square) +
                             "vn 1 0 0\nvn 0 1 0\nvn 0 0 1\n"
                             "vt 0.25 0.5\nvt 0.75 0.5\nvt 0.5 1\n"
                             "f 1/1/1 2/2/2 3/3/3\n"
                             "f 1 3 4\n";
    ASSERT_TRUE(ReadAll(Files.Write("attrs.obj", Text), Mesh));
    ASSERT_EQ(Mesh.TriangleCount(), 2);

    // The second face shares two positions with the first but must not add elements, so the count
    // stays at the three vn lines.
    EXPECT_EQ(Normals(Mesh).ElementCount(), 3);
    EXPECT_EQ(Normals(Mesh).GetTriangle(0), FIndex3i(0, 1, 2));
    EXPECT_EQ(Normals(Mesh).GetElement(1), FVector3f(0, 1, 0));
    EXPECT_EQ(UVs(Mesh).GetTriangle(0), FIndex3i(0, 1, 2));
    // The file's third vt is 0.5 1, and the stored v is 1 - 1 = 0.
    EXPECT_EQ(UVs(Mesh).GetElement(2), FVector2f(0.5f, 0.0f)) << "v counts from the image's top row";
    // A face that names positions only gets no normal or UV corners.
    EXPECT_FALSE(Normals(Mesh).IsSetTriangle(1));
    EXPECT_FALSE(UVs(Mesh).IsSetTriangle(1));
    EXPECT_TRUE(Mesh.CheckValidity());
}

TEST(OBJReader, NormalSharedByManyPositionsReachesEveryCorner)
{
    // Flat-shaded files name one normal for all corners of a face, and reuse it on other faces.
    FTestOBJFiles Files;
    FDynamicMesh3 Mesh;
    // An overlay element belongs to a single vertex, so the one vn cannot serve four positions as
    // it stands. It has to be repeated per vertex, or the corners could not be set. The quad's two
    // triangles have six corners on four vertices, which gives four elements.
    const std::string Text = std::string(Square) + "vn 0 0 1\nvt 0 0\nf 1/1/1 2/1/1 3/1/1 4/1/1\n";
    ASSERT_TRUE(ReadAll(Files.Write("flat.obj", Text), Mesh));
    ASSERT_EQ(Mesh.TriangleCount(), 2);
    for (const int32_t Tid : Mesh.TriangleIndicesItr())
    {
        // Elements can be read just for a triangle that has them set, so this check has to come
        // before GetTriElements.
        ASSERT_TRUE(Normals(Mesh).IsSetTriangle(Tid));
        ASSERT_TRUE(UVs(Mesh).IsSetTriangle(Tid));
        FVector3f A, B, C;
        Normals(Mesh).GetTriElements(Tid, A, B, C);
        EXPECT_EQ(A, FVector3f(0, 0, 1));
        EXPECT_EQ(C, FVector3f(0, 0, 1));
    }
    // One element per vertex that uses it; corners of the same vertex still share theirs.
    EXPECT_EQ(Normals(Mesh).ElementCount(), 4);
    EXPECT_TRUE(Mesh.CheckValidity());
}

TEST(OBJReader, CornersNamingMissingAttributesKeepTheTriangleWithoutThem)
{
    // An attribute is set for a whole triangle or not at all: one bad corner drops it for the
    // other two as well. Normals and texture coordinates are judged apart, so in the first case
    // the normals go and the UVs stay.
    struct FCase
    {
        const char* Face;
        bool bNormals;
        bool bUVs;
    };
    const FCase Cases[] = {
        {"f 1/1/9 2/2/2 3/3/3\n", false, true},   // normal past the end
        {"f 1/9/1 2/2/2 3/3/3\n", true, false},   // texture coordinate past the end
        {"f 1/1/1 2//2 3/3/3\n", true, false},    // one corner without a texture coordinate
        {"f 1/-9/-9 2/2/2 3/3/3\n", false, false}, // relative indices before the start
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Face);
        FTestOBJFiles Files;
        FDynamicMesh3 Mesh;
        const std::string Text = std::string(Square) + "vn 1 0 0\nvn 0 1 0\nvn 0 0 1\nvt 0 0\nvt 1 0\nvt 0 1\n" + Case.Face;
        ASSERT_TRUE(ReadAll(Files.Write("bad.obj", Text), Mesh));
        ASSERT_EQ(Mesh.TriangleCount(), 1);
        EXPECT_EQ(Normals(Mesh).IsSetTriangle(0), Case.bNormals);
        EXPECT_EQ(UVs(Mesh).IsSetTriangle(0), Case.bUVs);
    }
}

TEST(OBJReader, VertexColoursComeFromPositionLinesOrWhite)
{
    FTestOBJFiles Files;
    // Three more numbers after a position are its colour.
    const std::string Text = "v 0 0 0 1 0 0\nv 1 0 0 0 0.5 0\nv 0 1 0 0 0 1\nf 1 2 3\n";
    FDynamicMesh3 Coloured;
    ASSERT_TRUE(ReadAll(Files.Write("colours.obj", Text), Coloured));
    ASSERT_TRUE(Coloured.HasVertexColors());
    EXPECT_EQ(Coloured.GetVertexColor(0), FVector3f(1, 0, 0));
    EXPECT_EQ(Coloured.GetVertexColor(1), FVector3f(0, 0.5f, 0));
    EXPECT_EQ(Coloured.GetVertexColor(2), FVector3f(0, 0, 1));

    FDynamicMesh3 Plain;
    ASSERT_TRUE(ReadAll(Files.Write("plain.obj", Square), Plain));
    // Once colours are asked for, a file without any still gets them, filled with white, so
    // callers need not tell the two kinds of file apart.
    ASSERT_TRUE(Plain.HasVertexColors());
    for (int32_t V = 0; V < 4; ++V)
    {
        EXPECT_EQ(Plain.GetVertexColor(V), FVector3f(1, 1, 1));
    }

    FDynamicMesh3 NoColours;
    // The same coloured text with the colour flag off: the file's colours must then be ignored,
    // not stored.
    ASSERT_TRUE(ReadOBJMesh(Files.Write("nocolours.obj", Text), NoColours, true, true, false, false));
    EXPECT_FALSE(NoColours.HasVertexColors());
}

TEST(OBJReader, ReverseOrientationFlipsWindingAndNormals)
{
    FTestOBJFiles Files;
    const std::string Path = Files.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 1\nvn 0 1 1\nf 1//1 2//2 3//3\n");
    FDynamicMesh3 Forward, Reversed;
    ASSERT_TRUE(ReadAll(Path, Forward, false));
    ASSERT_TRUE(ReadAll(Path, Reversed, true));

    EXPECT_EQ(Forward.GetTriangle(0), FIndex3i(0, 1, 2));
    // Reversal swaps the last two corners and keeps the first.
    EXPECT_EQ(Reversed.GetTriangle(0), FIndex3i(0, 2, 1));
    EXPECT_NEAR(Forward.GetTriNormal(0).Dot(Reversed.GetTriNormal(0)), -1.0, 1e-9);
    // Each vertex keeps its own normal, pointing the other way.
    EXPECT_EQ(Normals(Reversed).GetElementIDAtVertex(0, 2), 2);
    // The third vn is 0 1 1, which is not of unit length. The result is its exact negation, so the
    // reader flips normals without normalising them.
    EXPECT_EQ(Normals(Reversed).GetElement(2), FVector3f(0, -1, -1));
    EXPECT_TRUE(Reversed.CheckValidity());
}

TEST(OBJReader, FailedReadLogsAndLeavesTheMeshAlone)
{
    FTestOBJFiles Files;
    // A missing file, a folder (which opens like an empty file), a device that never ends, and an
    // index of 0, which OBJ does not allow and the parser rejects.
    const std::string Paths[] = {Files.Missing(), Files.MakeFolder("folder.obj"), "/dev/zero",
                                 Files.Write("zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\nf 1 2 3\n")};
    // The last text also has a valid face, yet the read fails as a whole. That differs from an
    // index past the end, which costs just its own face.
    for (const std::string& Path : Paths)
    {
        SCOPED_TRACE(Path);
        FDynamicMesh3 Mesh;
        // One vertex stands for earlier content. A reader that cleared the mesh first would leave
        // 0 vertices, and one that kept partial results would leave more than 1.
        Mesh.AppendVertex(FVector3d(5, 5, 5));
        // Declared inside the loop and ahead of the read, so each path has to produce a log line
        // of its own.
        FCapturedLog Log;
        EXPECT_FALSE(ReadAll(Path, Mesh));
        EXPECT_EQ(Mesh.VertexCount(), 1);
        EXPECT_FALSE(Mesh.HasAttributes());
        EXPECT_FALSE(Mesh.HasVertexColors());
        EXPECT_FALSE(Log.Lines.empty());
        // An unreadable file is reported as plain information, so a line at warning or error level
        // fails here.
        for (const FCapturedLog::FLine& Line : Log.Lines) EXPECT_EQ(Line.Verbosity, ELogVerbosity::Display);
    }
}
} // namespace
