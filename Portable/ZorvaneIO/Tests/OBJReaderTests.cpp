/*
 * Checks the OBJ reader by feeding it short texts and comparing the lists it fills. Most tests go
 * through ReadOBJText, which writes the text to a temporary file and reads it with default
 * options, so the real file path is exercised, not just the parser. In the result, Faces keeps the
 * file's order and each entry points by Type and Index into Triangles, Quads or Polygons, so the
 * tests look at both sides of that link. The failure and locale tests call ReadOBJFile themselves,
 * as they need a container filled beforehand or a locale changed between writing and reading. The
 * last test runs the tokenizer NextToken on plain strings.
 */
#include "ZorvaneIO/OBJReader.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ZV
{
namespace
{

// A failed read is recorded with EXPECT, since an ASSERT can't return from a function that returns
// a value. The test then goes on with whatever data holds, so callers check list sizes before they
// index.
OBJFormatData ReadOBJText(const std::string& text)
{
    Testing::TempFolder folder;
    OBJFormatData data;
    EXPECT_TRUE(ReadOBJFile(folder.Write("model.obj", text), data, OBJReadOptions()));
    return data;
}

// Both overloads turn index structs into vectors, so that expected values are written as plain
// lists and a mismatch prints its elements.
std::vector<int> List(const Index3i& i) { return {i.a, i.b, i.c}; }
std::vector<int> List(const Index4i& i) { return {i.a, i.b, i.c, i.d}; }

TEST(OBJReader, FaceTokenForms)
{
    struct Case
    {
        const char* line;
        std::vector<int> positions, uvs, normals;
    };
    // A corner is position/UV/normal, and each number is stored less one: 3/6/9 becomes 2, 5 and
    // 8. A triangle without UVs or normals keeps 0 there, the same value as a reference to the
    // first element, so the indices alone don't tell the two apart. The subtraction applies to
    // zero and negative numbers too: 0 gives -1, -1 gives -2, and -2147483648 wraps round to
    // 2147483647.
    const Case cases[] = {
        {"f 1 2 3", {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
        {"f 1/4 2/5 3/6", {0, 1, 2}, {3, 4, 5}, {0, 0, 0}},
        {"f 1//7 2//8 3//9", {0, 1, 2}, {0, 0, 0}, {6, 7, 8}},
        {"f 1/4/7 2/5/8 3/6/9", {0, 1, 2}, {3, 4, 5}, {6, 7, 8}},
        {"f 1/1 2/2 3", {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},     // two UVs for three corners are dropped
        {"f\t1 \t2   3  ", {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
        {"f -1 -2 -3", {-2, -3, -4}, {0, 0, 0}, {0, 0, 0}},   // relative indices are not resolved
        {"f 0 2 -2147483648", {-1, 1, 2147483647}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const OBJFormatData data = ReadOBJText(std::string(c.line) + "\n");
        ASSERT_EQ(data.Triangles.size(), 1u) << c.line;
        EXPECT_EQ(List(data.Triangles[0].PositionIndices), c.positions) << c.line;
        EXPECT_EQ(List(data.Triangles[0].UVIndices), c.uvs) << c.line;
        EXPECT_EQ(List(data.Triangles[0].NormalIndices), c.normals) << c.line;
    }
}

TEST(OBJReader, FaceKindsByCornerCount)
{
    // Two corners give no face, three a triangle, four a quad and five a polygon.
    const OBJFormatData data = ReadOBJText("f 1 2\nf 1 2 3 4\nf 1//4 2//5 3//6 4//7 5//8\nf 1 2 3\n");
    ASSERT_EQ(data.Faces.size(), 3u) << "a face with two corners adds nothing";
    EXPECT_EQ(data.Faces[0].Type, OBJFaceType::Quad);
    EXPECT_EQ(data.Faces[1].Type, OBJFaceType::Polygon);
    EXPECT_EQ(data.Faces[2].Type, OBJFaceType::Triangle);
    // Index counts within the list of the face's own kind: this face is third in Faces but the
    // first triangle, hence 0.
    EXPECT_EQ(data.Faces[2].Index, 0u);
    ASSERT_EQ(data.Quads.size(), 1u);
    EXPECT_EQ(List(data.Quads[0].PositionIndices), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(data.Polygons.size(), 1u);
    EXPECT_EQ(data.Polygons[0].PositionIndices, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(data.Polygons[0].NormalIndices, (std::vector<int>{3, 4, 5, 6, 7}));
    // A polygon read without UVs still gets one zero per corner, so its UV list is as long as its
    // position list.
    EXPECT_EQ(data.Polygons[0].UVIndices, (std::vector<int>(5, 0)));
}

TEST(OBJReader, VerticesCarryColoursOnlyWhenEveryVertexHasOne)
{
    // The vp line has two numbers, so its z reads as 0 and it has nothing to start a colour with.
    // That one vertex empties Colors although both v lines before it carry one.
    const OBJFormatData colored = ReadOBJText("v 1 2 3 0.5\nv 4 5 6 0.1 0.2 0.3 9\nvp 0.5 0.5\n");
    ASSERT_EQ(colored.Positions.size(), 3u);
    EXPECT_EQ(colored.Positions[0], Vector3d(1, 2, 3));
    EXPECT_EQ(colored.Positions[2], Vector3d(0.5, 0.5, 0)) << "vp lines are vertex lines";
    EXPECT_TRUE(colored.Colors.empty()) << "one vertex without colour drops all colours";

    const OBJFormatData all = ReadOBJText("v 1 2 3 0.5\nv 4 5 6 0.1 0.2 0.3\n");
    ASSERT_EQ(all.Colors.size(), 2u);
    // One number after the position is enough to count as a colour; the missing green and blue
    // become 0.
    EXPECT_EQ(all.Colors[0], Vector3f(0.5f, 0, 0));
    EXPECT_EQ(all.Colors[1], Vector3f(0.1f, 0.2f, 0.3f));

    // Numbers that are missing or unreadable read as 0: x leaves z at 0, and a bare v still adds a
    // vertex at the origin, which keeps the numbering of later vertices intact. The UV's third
    // number is ignored, and its v is stored as 1 - 0.75 = 0.25.
    const OBJFormatData attributes = ReadOBJText("vn 0 0 1\nvt 0.25 0.75 1\nv 1e2 -2.5e-1 x\nv\n");
    EXPECT_EQ(attributes.Normals[0], Vector3d(0, 0, 1));
    EXPECT_EQ(attributes.UVs[0], Vector2d(0.25, 0.25)) << "v counts from the image's top row";
    EXPECT_EQ(attributes.Positions[0], Vector3d(100, -0.25, 0));
    EXPECT_EQ(attributes.Positions[1], Vector3d(0, 0, 0));
}

TEST(OBJReader, NumbersReadAsTheCLibraryReadsThem)
{
    // Each token gives one number, read as far as it makes sense, and the rest of the token is
    // dropped: 3,5 gives x = 3 and 1.5.5 gives y = 1.5, so the 5 after the comma doesn't slip into
    // y. Hexadecimal 0x10 is 16, and 1e999 overflows to infinity.
    const OBJFormatData data = ReadOBJText("v +1.5 0x10 1e999\nv .5e1 -0 inf\nv 3,5 1.5.5 nan\n");
    ASSERT_EQ(data.Positions.size(), 3u);
    EXPECT_EQ(data.Positions[0], Vector3d(1.5, 16, HUGE_VAL));
    EXPECT_EQ(data.Positions[1], Vector3d(5, 0, HUGE_VAL));
    EXPECT_EQ(data.Positions[2].x, 3.0) << "a comma is never a decimal separator";
    EXPECT_EQ(data.Positions[2].y, 1.5);
    // NaN compares unequal even to itself, so this vertex is checked by component instead of as a
    // whole.
    EXPECT_TRUE(std::isnan(data.Positions[2].z));
}

TEST(OBJReader, GroupsCountUpAndTagsSetThem)
{
    struct Case
    {
        const char* text;
        std::vector<int> groups;
    };
    // The group starts at 0, and a g line adds one whatever name follows; the word group counts as
    // such a line too. A comment holding mm_gid sets the number outright, even inside a longer
    // word, and a tag without a number sets 0. In the last row g gives 1, the tag sets -3, and
    // group counts on to -2.
    const Case cases[] = {
        {"f 1 2 3\ng a\ng b\nf 1 2 3\n", {0, 2}},
        {"# mm_gid 7\ng\nf 1 2 3\n", {8}},
        {"#mm_gid 7\nf 1 2 3\n", {7}},
        {"g\n# tag mm_gid\nf 1 2 3\n", {0}},
        {"g\nf 1 2 3\n// xmm_gid -3 and more\nf 1 2 3\ngroup\nf 1 2 3\n", {1, -3, -2}},
    };
    for (const Case& c : cases)
    {
        const OBJFormatData data = ReadOBJText(c.text);
        std::vector<int> groups;
        for (const OBJFace& face : data.Faces)
            groups.push_back(face.GroupID);
        EXPECT_EQ(groups, c.groups) << c.text;
    }
}

TEST(OBJReader, MaterialsAreNumberedInOrderOfFirstUse)
{
    // The expected ids follow the usemtl lines: -1 before the first one, red is 0, blue is 1 with
    // the word extra ignored, and red again finds its old 0. Neither usemtlx nor a usemtl without
    // a name changes the current material, so the last face stays at 0.
    const OBJFormatData data = ReadOBJText("f 1 2 3\nusemtl red\nf 1 2 3\nusemtl blue extra\nf 1 2 3\n"
                                           "usemtl red\nf 1 2 3\nusemtlx green\nusemtl\nf 1 2 3\n"
                                           "mtllib a.mtl\tb.mtl\nmtllibs c.mtl\nmtllib my lib.mtl\n");
    std::vector<int> materials;
    for (const OBJFace& face : data.Faces)
        materials.push_back(face.MaterialID);
    EXPECT_EQ(materials, (std::vector<int>{-1, 0, 1, 0, 0}));
    ASSERT_EQ(data.MaterialNames.size(), 2u);
    EXPECT_EQ(data.MaterialNames[0], "red");
    EXPECT_EQ(data.MaterialNames[1], "blue");
    // Blanks and tabs separate library names, so a file name with a space in it arrives as two
    // entries. The mtllibs line adds nothing.
    EXPECT_EQ(data.MaterialLibraries, (std::vector<std::string>{"a.mtl", "b.mtl", "my", "lib.mtl"}));
}

TEST(OBJReader, HeaderCommentsEndAtTheFirstStatement)
{
    // Blank lines don't end the header, and stored comments lose their indentation and the CR. The
    // line o cube does end it, so the comment after it is left out although no vertex has been
    // read yet.
    const OBJFormatData data = ReadOBJText("# made by hand\r\n\n   // second line\r\n\no cube\n# not header\nv 1 2 3\r\n");
    EXPECT_EQ(data.HeaderComments, (std::vector<std::string>{"# made by hand", "// second line"}));
    ASSERT_EQ(data.Positions.size(), 1u);
    EXPECT_EQ(data.Positions[0], Vector3d(1, 2, 3)) << "CR LF line ends read like LF";
}

TEST(OBJReader, LastLineWithoutLineFeedIsRead)
{
    const OBJFormatData data = ReadOBJText("v 1 2 3\nv 4 5 6");
    ASSERT_EQ(data.Positions.size(), 2u);
    EXPECT_EQ(data.Positions[1], Vector3d(4, 5, 6));
}

// Lines beyond 4094 characters are read as their first complete tokens; the rest of the line never
// becomes a record of its own.
TEST(OBJReader, OverlongLinesAreNotSplitIntoRecords)
{
    const std::string padding(5000, ' ');
    // Numbers 1 to 999 take 3889 characters with the f and their blanks, so the limit of 4094
    // falls among the four-digit numbers. A number cut there, such as 104 from 1040, would break
    // the run of values checked below.
    std::string longFace = "f";
    for (int i = 1; i <= 1200; ++i)
        longFace += " " + std::to_string(i);
    const std::string text = "v 1 2 3" + padding + "v 7 8 9\n" +          // the tail looks like a vertex line
                             "#" + std::string(5000, 'x') + " f 1 2 3\n" + // and here like a face line
                             longFace + "\n" + "v 4 5 6\n";
    const OBJFormatData data = ReadOBJText(text);
    ASSERT_EQ(data.Positions.size(), 2u);
    EXPECT_EQ(data.Positions[0], Vector3d(1, 2, 3));
    EXPECT_EQ(data.Positions[1], Vector3d(4, 5, 6));
    // One face in all: neither the tail of the long comment nor the rest of the long face line has
    // produced another.
    ASSERT_EQ(data.Faces.size(), 1u);
    ASSERT_EQ(data.Polygons.size(), 1u);
    const std::vector<int>& corners = data.Polygons[0].PositionIndices;
    ASSERT_GT(corners.size(), 3u);
    for (std::size_t k = 0; k < corners.size(); ++k)
        ASSERT_EQ(corners[k], static_cast<int>(k)) << "no corner is cut in the middle of its digits";
    // Fewer corners than were written proves that the line did pass the limit.
    EXPECT_LT(corners.size(), 1200u);
}

TEST(OBJReader, FailuresLeaveTheContainerAsItWas)
{
    Testing::TempFolder folder;
    OBJFormatData data;
    // With one position already in place, both an unwanted clear and an unwanted append would show
    // in the size check below.
    data.Positions.push_back(Vector3d(1, 1, 1));
    EXPECT_FALSE(ReadOBJFile(folder.Path("missing.obj"), data, OBJReadOptions()));
    EXPECT_FALSE(ReadOBJFile(folder.Folder(), data, OBJReadOptions())) << "a folder opens but cannot be read";
    EXPECT_EQ(data.Positions.size(), 1u);
    EXPECT_TRUE(data.Faces.empty());
}

TEST(OBJReader, NumbersIgnoreTheProcessLocale)
{
    Testing::TempFolder folder;
    // The file is written before the locale changes, so the test concerns reading alone. A parser
    // bound to a comma locale would stop at the point and read 1.5 as 1.
    const std::string path = folder.Write("model.obj", "v 1.5 -2.25 3e-1 0.5 0.25 0.125\nvn 0.5 0 0\n");
    Testing::CommaDecimalLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale is installed";
    OBJFormatData data;
    ASSERT_TRUE(ReadOBJFile(path, data, OBJReadOptions()));
    EXPECT_EQ(data.Positions[0], Vector3d(1.5, -2.25, 0.3));
    EXPECT_EQ(data.Colors[0], Vector3f(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(data.Normals[0], Vector3d(0.5, 0, 0));
}

TEST(OBJTokens, NextTokenSkipsOneTokenAndItsBlanks)
{
    // Starting at -1 shows that NextToken really writes the length, even when it returns null
    // because no further token follows. The length covers the token without its blanks: 6 for
    // usemtl, with the two spaces and the tab skipped. The length pointer itself may be null.
    int length = -1;
    const char* text = "usemtl  \tred x";
    const char* next = NextToken(text, &length);
    EXPECT_EQ(length, 6);
    EXPECT_STREQ(next, "red x");
    EXPECT_EQ(NextToken("last  ", &length), nullptr);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(NextToken("", nullptr), nullptr);
}

} // namespace
} // namespace ZV
