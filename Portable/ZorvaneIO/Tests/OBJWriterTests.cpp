/*
 * Checks the way out from a PolyMesh to OBJ text: BuildOBJFormatData turns the mesh into the
 * record lists, and WriteOBJFile prints those to a text stream. Most tests catch the text in a
 * string through WriteText and often reduce it to face and group lines with FacesOf. Some change
 * the lists between the two steps, to get indices that the mesh itself did not supply. The three
 * flags in the braced options stand for vertex colours, normals and UVs, in that order. The last
 * two tests use real files and ReadOBJFile, to show that writer and reader agree.
 */
#include "ZorvaneIO/OBJReader.h"
#include "ZorvaneIO/OBJWriter.h"

#include "TestFiles.h"
#include "ZorvaneCore/FileTextOutputStream.h"

#include <gtest/gtest.h>

#include <climits>

namespace ZV
{
namespace
{

// Collects the output in memory. WriteLine and NewLine add a bare line feed, so expected strings
// are the same on each platform.
class StringOutputStream : public TextOutputStream
{
public:
    void WriteLine(const char* text) override { m_text += std::string(text) + "\n"; }
    void Write(const char* text) override { m_text += text; }
    void NewLine() override { m_text += "\n"; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

std::string WriteText(const OBJFormatData& data, OBJWriteOptions options)
{
    StringOutputStream stream;
    EXPECT_TRUE(WriteOBJFile(stream, data, options));
    return stream.Text();
}

// Keeps the f and g lines in their order. Each line of the input must end with a line feed:
// without one, find returns npos, and end + 1 would wrap to 0 and start the loop over.
std::string FacesOf(const std::string& text)
{
    std::string faces;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // For an empty line, line[0] is the string's terminating zero, so the line is passed over
        // without a separate check.
        if (line[0] == 'f' || line[0] == 'g')
            faces += line + "\n";
        start = end + 1;
    }
    return faces;
}

// A unit quad split into two triangles plus a loose vertex, with a normal and a UV channel.
PolyMesh TwoTriangleMesh(bool groups)
{
    PolyMesh mesh;
    // Without this option the groups given to AppendTriangle below don't reach the output: the
    // tests that pass false get a single g 0 line.
    if (groups)
        mesh.SetFaceOption(1);
    for (const Vector3d& p : {Vector3d(0, 0, 0), Vector3d(1, 0, 0), Vector3d(1, 1, 0), Vector3d(0, 1, 0), Vector3d(5, 5, 5)})
        mesh.AppendVertex(p);
    const int normals = mesh.AddNormalChannel(1);
    // Channels share one Elements array, and FirstElement tells where a channel begins. The
    // indices handed to AppendTriangle count from that start, not from the start of the array.
    mesh.Normals.Elements[static_cast<std::size_t>(mesh.Normals.FirstElement[normals])] = Vector3f(0, 0, 1);
    const int uvs = mesh.AddUVChannel(4);
    // The negative v makes the flip on writing visible: v = -1 is written as 1 - (-1) = 2.
    for (int i = 0; i < 4; ++i)
        mesh.UVs.Elements[static_cast<std::size_t>(mesh.UVs.FirstElement[uvs] + i)] = Vector2d(i, -i);
    const Index3i n0(0, 0, 0), uv0(0, 1, 2), uv1(0, 2, 3);
    // The triangle of group 3 goes in first on purpose, so that sorting by group has to swap the
    // two.
    mesh.AppendTriangle(Index3i(0, 1, 2), 3, &n0, &uv0);
    mesh.AppendTriangle(Index3i(0, 2, 3), 1, &n0, &uv1);
    return mesh;
}

TEST(OBJWriter, WritesNumbersInTheCFormat)
{
    OBJFormatData data;
    BuildOBJFormatData(TwoTriangleMesh(false), data);
    const std::string text = WriteText(data, {false, true, true});
    // The positions come first, so the text up to the first vn is the whole vertex block. The
    // loose fifth vertex is written although no face uses it.
    EXPECT_EQ(text.substr(0, text.find("vn")), "v 0.000000 0.000000 0.000000\nv 1.000000 0.000000 0.000000\n"
                                                  "v 1.000000 1.000000 0.000000\nv 0.000000 1.000000 0.000000\n"
                                                  "v 5.000000 5.000000 5.000000\n");
    EXPECT_NE(text.find("vn 0.000000 0.000000 1.000000\nvt 0.000000 1.000000\nvt 1.000000 2.000000\n"), std::string::npos);
    EXPECT_EQ(FacesOf(text), "g 0\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n");
}

TEST(OBJWriter, CornerFormsFollowTheFlagsAndValidIndices)
{
    OBJFormatData data;
    BuildOBJFormatData(TwoTriangleMesh(false), data);
    // The second triangle gets no valid normal and one UV index outside 0 to 3. A single bad
    // corner costs the whole face its UVs: it is written as f 1 3 4, not with UVs on the two good
    // corners. The first triangle keeps its full form.
    data.Triangles[1].NormalIndices = Index3i(-1, -1, -1);
    data.Triangles[1].UVIndices.c = 4; // one past the UV list
    EXPECT_EQ(FacesOf(WriteText(data, {false, true, false})), "g 0\nf 1//1 2//1 3//1\nf 1 3 4\n");
    EXPECT_EQ(FacesOf(WriteText(data, {false, false, true})), "g 0\nf 1/1 2/2 3/3\nf 1 3 4\n");
    EXPECT_EQ(FacesOf(WriteText(data, {false, false, false})), "g 0\nf 1 2 3\nf 1 3 4\n");
}

TEST(OBJWriter, FacesAreOrderedByGroup)
{
    PolyMesh mesh;
    mesh.SetFaceOption(1);
    for (int i = 0; i < 3; ++i)
        mesh.AppendVertex(Vector3d(i, 0, 0));
    // The groups 3, 1, 3, -2 come out as -2, 1, 3, with one g line per group. Faces of the same
    // group keep their order in the mesh, which the reversed corners of the third triangle prove.
    for (int group : {3, 1, 3, -2})
        mesh.AppendTriangle(Index3i(0, 1, 2), group);
    mesh.Triangles[2] = Index3i(2, 1, 0); // tells the two group-3 faces apart
    OBJFormatData data;
    BuildOBJFormatData(mesh, data);
    EXPECT_EQ(FacesOf(WriteText(data, {})), "g -2\nf 1 2 3\ng 1\nf 1 2 3\ng 3\nf 1 2 3\nf 3 2 1\n");
}

TEST(OBJWriter, QuadsPolygonsAndSkippedRecords)
{
    PolyMesh mesh;
    for (int i = 0; i < 5; ++i)
        mesh.AppendVertex(Vector3d(i, i, 0));
    mesh.AppendQuad(Index4i(0, 1, 2, 3), 0);
    PolyMesh::Polygon polygon;
    // The corner count is stored beside the vertex list and is set here by hand, so it must match
    // the five vertices pushed below.
    polygon.NumCorners = 5;
    for (int i = 0; i < 5; ++i)
        polygon.Vertices.push_back(4 - i);
    mesh.AppendPolygon(std::move(polygon), 0);
    OBJFormatData data;
    BuildOBJFormatData(mesh, data);
    ASSERT_EQ(data.Polygons.size(), 1u);
    EXPECT_TRUE(data.Polygons[0].NormalIndices.empty()) << "no normal channel, no normal list";

    OBJFace stray;
    stray.Type = OBJFaceType::Triangle;
    // The writer leaves out a face whose index is outside its list and still reports success,
    // which WriteText expects.
    stray.Index = 7; // no such triangle
    stray.GroupID = 0;
    stray.MaterialID = -1;
    data.Faces.push_back(stray);
    // Normals and UVs are asked for, but the mesh has neither channel, so the corners are bare
    // position numbers.
    EXPECT_EQ(FacesOf(WriteText(data, {false, true, true})), "g 0\nf 1 2 3 4\nf 5 4 3 2 1\n");
}

TEST(OBJWriter, GroupLinesAtTheExtremes)
{
    OBJFormatData data;
    // INT_MAX - 1 is the largest index whose one-based form still fits an int: it is written as
    // 2147483647.
    data.Triangles.push_back(OBJTriangle{Index3i(INT_MAX - 1, 0, 1), {}, {}});
    OBJFace face;
    face.Type = OBJFaceType::Triangle;
    face.Index = 0;
    face.GroupID = INT_MAX;
    face.MaterialID = -1;
    data.Faces.push_back(face);
    EXPECT_EQ(FacesOf(WriteText(data, {})), "f 2147483647 1 2\n") << "a first group of 2147483647 writes no group line";
    EXPECT_EQ(WriteText(OBJFormatData(), {true, true, true}), "");
}

TEST(OBJWriter, VertexColoursAverageOverCorners)
{
    PolyMesh mesh;
    for (int i = 0; i < 5; ++i)
        mesh.AppendVertex(Vector3d(i, 0, 0));
    const int colors = mesh.AddColorChannel(2);
    mesh.Colors.Elements[static_cast<std::size_t>(mesh.Colors.FirstElement[colors])] = Vector4f(1, 0, 0, 1);
    mesh.Colors.Elements[static_cast<std::size_t>(mesh.Colors.FirstElement[colors] + 1)] = Vector4f(0, 0, 1, 0.5f);
    mesh.AppendTriangle(Index3i(0, 1, 2), 0);
    mesh.AppendTriangle(Index3i(0, 2, 3), 0);
    // Each entry picks the colour of one corner. Vertex 0 gets red from the first triangle and
    // blue from the second, averaging to (0.5, 0, 0.5). Vertex 2 gets blue once and no colour
    // once, and the sum is still divided by two, giving (0, 0, 0.5). The alpha of 0.5 doesn't
    // weaken the blue.
    const std::int32_t first[] = {0, 1, 1};
    const std::int32_t second[] = {1, -1, 7}; // 7 lies outside the channel: no colour
    mesh.SetFaceAttributeElements(0, PolyMesh::ColorAttribute, first, 0);
    mesh.SetFaceAttributeElements(1, PolyMesh::ColorAttribute, second, 0);

    OBJFormatData data;
    BuildOBJFormatData(mesh, data);
    ASSERT_EQ(data.Colors.size(), 5u);
    EXPECT_EQ(data.Colors[0], Vector3f(0.5f, 0, 0.5f));
    EXPECT_EQ(data.Colors[1], Vector3f(0, 0, 1));
    EXPECT_EQ(data.Colors[2], Vector3f(0, 0, 0.5f)) << "a corner without colour pulls towards black";
    EXPECT_EQ(data.Colors[3], Vector3f(0, 0, 0));
    EXPECT_EQ(data.Colors[4], Vector3f(0, 0, 0)) << "an unused vertex is black";

    const std::string text = WriteText(data, {true, false, false});
    EXPECT_NE(text.find("v 0.000000 0.000000 0.000000 0.500000 0.000000 0.500000\n"), std::string::npos);
    // With the list emptied, the colour flag alone adds nothing: the line feed in the pattern
    // shows that the line ends after three numbers.
    data.Colors.clear();
    EXPECT_NE(WriteText(data, {true, false, false}).find("v 0.000000 0.000000 0.000000\n"), std::string::npos);
}

TEST(OBJWriter, WrittenFileReadsBackIgnoringTheLocale)
{
    Testing::TempFolder folder;
    Testing::CommaDecimalLocale locale; // active or not: the output must not depend on it
    PolyMesh mesh = TwoTriangleMesh(true);
    // These values test the six decimals: 0.125 and 123456789.5 survive exactly, while -1e-7 is
    // printed as zero and so reads back as zero.
    mesh.Vertices[1] = Vector3d(0.125, -1e-7, 123456789.5);
    OBJFormatData data;
    BuildOBJFormatData(mesh, data);
    const std::string path = folder.Path("out.obj");
    {
        FileTextOutputStream stream(path);
        ASSERT_FALSE(stream.HasFailed());
        ASSERT_TRUE(WriteOBJFile(stream, data, {true, true, true}));
        // The stream is closed before the file is read, so that no text is left waiting in it.
        stream.Close();
    }
    OBJFormatData read;
    ASSERT_TRUE(ReadOBJFile(path, read, OBJReadOptions()));
    ASSERT_EQ(read.Positions.size(), 5u);
    EXPECT_EQ(read.Positions[1], Vector3d(0.125, -0.0, 123456789.5));
    ASSERT_EQ(read.Triangles.size(), 2u);
    EXPECT_EQ(read.Triangles[0].PositionIndices, Index3i(0, 2, 3)) << "group 1 comes before group 3";
    EXPECT_EQ(read.Triangles[0].UVIndices, Index3i(0, 2, 3));
    // The reader counts g lines and ignores the number on them, so g 1 matches here by position,
    // not by value; the later g 3 would be read as group 2.
    EXPECT_EQ(read.Faces[0].GroupID, 1) << "each g line counts one group up";
    ASSERT_EQ(read.UVs.size(), 4u);
    EXPECT_EQ(read.UVs[1], data.UVs[1]) << "v is turned on the way out and back on the way in";
}

TEST(OBJWriter, TextureCoordinatesKeepTheFilesVThroughAReadAndAWrite)
{
    // The file's v counts from the image's bottom row, the data's from its top.
    Testing::TempFolder folder;
    const std::string path = folder.Path("in.obj");
    {
        FileTextOutputStream stream(path);
        // The v values 0.25 and 1 are stored as 0.75 and 0, and writing turns them back. If one
        // side alone did the flip, textures would come out upside down after a read and a write.
        stream.WriteLine("v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0.25\nvt 1 0.25\nvt 1 1\nf 1/1 2/2 3/3");
        stream.Close();
    }
    OBJFormatData data;
    ASSERT_TRUE(ReadOBJFile(path, data, OBJReadOptions()));
    ASSERT_EQ(data.UVs.size(), 3u);
    EXPECT_EQ(data.UVs[0], Vector2d(0, 0.75));
    EXPECT_EQ(data.UVs[2], Vector2d(1, 0));
    const std::string text = WriteText(data, {false, false, true});
    EXPECT_NE(text.find("vt 0.000000 0.250000\nvt 1.000000 0.250000\nvt 1.000000 1.000000\n"), std::string::npos) << text;
}

} // namespace
} // namespace ZV
