/*
 * Checks the STL reader on both forms of the format, with files made up in memory. BinarySTL
 * builds a binary file whose stated and stored triangle counts can differ, and text cases are
 * plain strings; both pass through ReadSTLBytes, which writes a temporary file and returns the
 * reader's result together with its data. The two forms treat damage differently: a binary file
 * too short for its count fails as a whole, while a text that breaks the grammar still succeeds
 * with the facets completed before the break. An empty Header marks data read from text, as a
 * binary file leaves its 80 bytes there.
 */
#include "ZorvaneIO/STLReader.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ZV
{
namespace
{

using Bytes = std::vector<uint8_t>;

// Copies each float in the host's byte order, which agrees with the little-endian STL layout on a
// little-endian machine.
void PutFloats(Bytes& bytes, std::initializer_list<float> values)
{
    for (float value : values)
    {
        uint8_t raw[4];
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
    }
}

// A binary STL whose count field says `count` and which holds `stored` triangles; triangle i has
// the normal (i, 0, 0), vertices (i, 1, 2), (3, i, 4), (5, 6, i) and the attribute 100 + i.
Bytes BinarySTL(std::uint32_t count, std::uint32_t stored, const char* header = "binary")
{
    // The header is padded with zeros to 80 bytes. The text is copied without its terminator and
    // must not be longer than that, as the copy has no bound of its own.
    Bytes bytes(80, 0);
    std::memcpy(bytes.data(), header, std::strlen(header));
    // Writes the count lowest byte first, independent of the host: 3 becomes the bytes 3, 0, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(count >> shift));
    for (std::uint32_t i = 0; i < stored; ++i)
    {
        const float f = static_cast<float>(i);
        // Twelve floats and a two-byte attribute make 50 bytes per triangle, so a file has 84 + 50
        // * stored bytes. The index runs through a different coordinate of each vertex, so swapped
        // vertices or axes would show.
        PutFloats(bytes, {f, 0, 0, f, 1, 2, 3, f, 4, 5, 6, f});
        bytes.push_back(static_cast<uint8_t>(100 + i));
        bytes.push_back(0);
    }
    return bytes;
}

// Keeps the return value beside the data, so that a test can also look at what a failed read
// leaves behind.
struct STLRead
{
    bool result = false;
    STLFormatData data;
};

STLRead ReadSTLBytes(const Bytes& bytes)
{
    Testing::TempFolder folder;
    STLRead read;
    // The result is stored, not asserted, because several cases expect a failure.
    read.result = ReadSTLFile(folder.Write("mesh.stl", bytes), read.data);
    return read;
}

STLRead ReadSTLString(const std::string& text)
{
    return ReadSTLBytes(Bytes(text.begin(), text.end()));
}

TEST(STLBinary, ReadsHeaderTrianglesAndAttributes)
{
    const STLRead read = ReadSTLBytes(BinarySTL(3, 3));
    ASSERT_TRUE(read.result);
    ASSERT_EQ(read.data.Header.size(), 80u);
    EXPECT_EQ(std::string(read.data.Header.begin(), read.data.Header.begin() + 6), "binary");
    ASSERT_EQ(read.data.Triangles.size(), 3u);
    const STLTriangle& t = read.data.Triangles[2];
    EXPECT_EQ(t.Normal, Vector3f(2, 0, 0));
    EXPECT_EQ(t.Vertex0, Vector3f(2, 1, 2));
    EXPECT_EQ(t.Vertex1, Vector3f(3, 2, 4));
    EXPECT_EQ(t.Vertex2, Vector3f(5, 6, 2));
    EXPECT_EQ(t.Attribute, 102);
}

TEST(STLBinary, CountAndSizeMustAgree)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool result;
        std::size_t triangles;
    };
    // A file may be longer than its count requires but not shorter. Five triangles need 84 + 250 =
    // 334 bytes, and the truncated case has 84 + 150 = 234. The 83-byte case misses the end of the
    // count field by a single byte.
    Bytes trailing = BinarySTL(2, 2);
    trailing.push_back(0);
    const Case cases[] = {
        {"no triangles", BinarySTL(0, 0), true, 0},
        {"bytes after the last triangle", trailing, true, 2},
        {"truncated: count 5, three stored", BinarySTL(5, 3), false, 0},
        {"count far beyond the file", BinarySTL(0xFFFFFFFFu, 1), false, 0},
        {"empty file", Bytes{}, false, 0},
        {"3-byte file", Bytes{1, 2, 3}, false, 0},
        {"header without count", Bytes(83, 0), false, 0},
    };
    for (const Case& c : cases)
    {
        const STLRead read = ReadSTLBytes(c.bytes);
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_EQ(read.data.Triangles.size(), c.triangles) << c.name;
        // After a failure neither header nor triangles remain, not even the three triangles that
        // were stored complete.
        if (!c.result)
        {
            EXPECT_TRUE(read.data.Header.empty()) << c.name;
        }
    }
}

TEST(STLBinary, HeaderBeginningWithSolidIsStillBinary)
{
    // The first word alone doesn't decide the form: the count of 2 fits the size of 84 + 100 = 184
    // bytes, and the file is read as binary.
    const STLRead read = ReadSTLBytes(BinarySTL(2, 2, "solid exported by a binary writer"));
    ASSERT_TRUE(read.result);
    ASSERT_EQ(read.data.Triangles.size(), 2u);
    EXPECT_EQ(read.data.Triangles[1].Attribute, 101);
    EXPECT_EQ(read.data.Header.size(), 80u);
}

// The first facet is spread over indented lines and the second stands on one, as line breaks mean
// no more than blanks. The 1.5e0 brings in a decimal point and an exponent, and the locale test
// depends on it.
const char* const kTwoFacets = "solid cube\n"
                               "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
                               "      vertex 0 1 0\n    endloop\n  endfacet\n"
                               "facet normal 0 0 -1 outer loop vertex 0 0 0 vertex 0 1 0 vertex 1 0 1.5e0 endloop endfacet\n"
                               "endsolid cube\n";

TEST(STLText, ReadsFacetsAndLeavesHeaderEmpty)
{
    const STLRead read = ReadSTLString(kTwoFacets);
    ASSERT_TRUE(read.result);
    EXPECT_TRUE(read.data.Header.empty());
    ASSERT_EQ(read.data.Triangles.size(), 2u);
    EXPECT_EQ(read.data.Triangles[0].Normal, Vector3f(0, 0, 1));
    EXPECT_EQ(read.data.Triangles[0].Vertex1, Vector3f(1, 0, 0));
    EXPECT_EQ(read.data.Triangles[1].Vertex2, Vector3f(1, 0, 1.5f));
    // The text form has no attribute, so the field is 0.
    EXPECT_EQ(read.data.Triangles[1].Attribute, 0);
}

TEST(STLText, GrammarBreaksEndReadingKeepingCompleteFacets)
{
    const std::string facet = "facet normal 0 0 1 outer loop vertex 1 2 3 vertex 4 5 6 vertex 7 8 9 endloop endfacet\n";
    struct Case
    {
        const char* name;
        std::string text;
        std::size_t triangles;
    };
    // Reading stops at the first break and doesn't look for the next facet: in the rows with a
    // missing outer loop, a fourth vertex or an overlong token, the one facet before the break is
    // kept, and a sound facet after it is not counted. The end of the first solid ends reading
    // too. The first word must be exactly solid, so solidity yields nothing.
    const Case cases[] = {
        {"tokens spread over lines", "solid\nfacet\nnormal\n0\n\n0 1\r\nouter loop vertex 1 2 3 vertex 4 5 6 vertex 7 8 9 endloop endfacet", 1},
        {"facet without outer loop", "solid a\n" + facet + "facet normal 0 0 1 vertex 1 2 3\n" + facet, 1},
        {"a fourth vertex", "solid a\n" + facet + "facet normal 0 0 1 outer loop vertex 1 2 3 vertex 4 5 6 vertex 7 8 9 vertex 1 1 1 endloop endfacet\n", 1},
        {"number with a leading plus", "solid a\n" + facet + "facet normal 0 0 +1 outer loop\n", 1},
        {"number too large for a float", "solid a\nfacet normal 0 0 1e39 outer loop\n", 0},
        {"number that rounds to zero", "solid a\nfacet normal 0 0 1e-50 outer loop\n", 0},
        {"special values", "solid a\nfacet normal inf -Infinity NaN outer loop vertex 1 2 3 vertex 4 5 6 vertex 7 8 9 endloop endfacet\n", 1},
        {"two solids", "solid a\n" + facet + "endsolid a\nsolid b\n" + facet + "endsolid b\n", 1},
        {"a first word that only begins with solid", "solidity\n" + facet, 0},
        {"a token of 64 characters", "solid a\n" + facet + "facet " + std::string(64, 'n') + "\n" + facet, 1},
        {"a facet in progress at the end", "solid a\n" + facet + "facet normal 0 0 1 outer", 1},
        {"last line without line feed", "solid a\n" + facet.substr(0, facet.size() - 1), 1},
    };
    for (const Case& c : cases)
    {
        const STLRead read = ReadSTLString(c.text);
        // A grammar break isn't a failure, so the result is true even in the rows that give no
        // triangle; callers have to look at the count.
        EXPECT_TRUE(read.result) << c.name;
        EXPECT_EQ(read.data.Triangles.size(), c.triangles) << c.name;
    }
}

TEST(STLText, LongSolidNameIsSkippedWhole)
{
    // The word facet at the end of the first line belongs to the solid's name. If the tail of that
    // long line were read as tokens, two facet words would follow each other, the grammar would
    // break, and no triangle would be found.
    const std::string text = "solid " + std::string(6000, 'n') + " facet\n" +
                             "facet normal 0 0 1 outer loop vertex 1 2 3 vertex 4 5 6 vertex 7 8 9 endloop endfacet\nendsolid\n";
    const STLRead read = ReadSTLString(text);
    ASSERT_TRUE(read.result);
    EXPECT_EQ(read.data.Triangles.size(), 1u);
}

TEST(STLText, NumbersIgnoreTheProcessLocale)
{
    Testing::TempFolder folder;
    // Written before the locale is switched. A number parser that follows the locale would stop at
    // the point in 1.5e0 and give 1.
    const std::string path = folder.Write("mesh.stl", kTwoFacets);
    Testing::CommaDecimalLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale is installed";
    STLFormatData data;
    ASSERT_TRUE(ReadSTLFile(path, data));
    ASSERT_EQ(data.Triangles.size(), 2u);
    EXPECT_EQ(data.Triangles[1].Vertex2, Vector3f(1, 0, 1.5f));
}

TEST(STLFile, MissingFileFails)
{
    Testing::TempFolder folder;
    STLFormatData data;
    EXPECT_FALSE(ReadSTLFile(folder.Path("missing.stl"), data));
    // A folder stands for a path that exists but holds no file contents to read.
    EXPECT_FALSE(ReadSTLFile(folder.Folder(), data));
}

} // namespace
} // namespace ZV
