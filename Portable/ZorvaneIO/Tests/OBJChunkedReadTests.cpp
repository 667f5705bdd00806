// The OBJ reader parses runs of lines independently (in parallel when the host registered a
// backend) and joins them. Wherever the runs are cut, the result must equal one straight pass.
#include "OBJReaderSettings.h"
#include "ZorvaneIO/OBJReader.h"

#include "TestFiles.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace ZV
{
namespace
{

template <typename Record>
void ExpectSameList(const unsafe_vector<Record>& a, const unsafe_vector<Record>& b, const char* name)
{
    ASSERT_EQ(a.size(), b.size()) << name;
    if (!a.empty())
    {
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)), 0) << name;
    }
}

void ExpectSameContent(const OBJFormatData& a, const OBJFormatData& b)
{
    EXPECT_EQ(a.HeaderComments, b.HeaderComments);
    ExpectSameList(a.Positions, b.Positions, "Positions");
    ExpectSameList(a.Colors, b.Colors, "Colors");
    ExpectSameList(a.Normals, b.Normals, "Normals");
    ExpectSameList(a.UVs, b.UVs, "UVs");
    ExpectSameList(a.Triangles, b.Triangles, "Triangles");
    ExpectSameList(a.Quads, b.Quads, "Quads");
    ExpectSameList(a.Faces, b.Faces, "Faces");
    ASSERT_EQ(a.Polygons.size(), b.Polygons.size());
    for (std::size_t i = 0; i < a.Polygons.size(); ++i)
    {
        EXPECT_EQ(a.Polygons[i].PositionIndices, b.Polygons[i].PositionIndices) << i;
        EXPECT_EQ(a.Polygons[i].NormalIndices, b.Polygons[i].NormalIndices) << i;
        EXPECT_EQ(a.Polygons[i].UVIndices, b.Polygons[i].UVIndices) << i;
    }
    ASSERT_EQ(a.MaterialNames.size(), b.MaterialNames.size());
    for (std::size_t i = 0; i < a.MaterialNames.size(); ++i)
        EXPECT_EQ(a.MaterialNames[i], b.MaterialNames[i]);
    EXPECT_EQ(a.MaterialLibraries, b.MaterialLibraries);
}

// A file mixing every kind of line the reader treats specially, in random order.
std::string RandomOBJ(unsigned seed, bool colors)
{
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += "# header " + std::to_string(i) + (pick(2) ? "\r\n" : "\n");
    for (int line = 0; line < 3000; ++line)
    {
        const int kind = pick(20);
        if (kind < 5)
            text += "v " + std::to_string(pick(1000) / 7.0) + " -" + std::to_string(pick(100)) + ".25 1e-3" +
                    (colors ? " 0.5 0.25 0.125" : (pick(50) == 0 ? " 1" : ""));
        else if (kind < 7)
            text += "vn 0 " + std::to_string(pick(10)) + ".5 1";
        else if (kind < 8)
            text += "vt 0." + std::to_string(pick(99)) + " 1";
        else if (kind < 14)
        {
            const int corners = 2 + pick(6);
            const char* forms[] = {"", "/", "//"};
            const char* form = forms[pick(3)];
            text += "f";
            for (int c = 0; c < corners; ++c)
                text += " " + std::to_string(pick(300) - 5) + (form[0] ? form + std::to_string(pick(40)) : "");
        }
        else if (kind == 14)
            text += pick(2) ? "g part" : "g";
        else if (kind == 15)
            text += "# mm_gid " + std::to_string(pick(9) - 2);
        else if (kind == 16)
            text += "usemtl m" + std::to_string(pick(6));
        else if (kind == 17)
            text += pick(2) ? "mtllib a.mtl b.mtl" : "";
        else if (kind == 18)
            text += "   \t# comment";
        else
            text += std::string(4000 + static_cast<std::size_t>(pick(3000)), pick(2) ? ' ' : 'x') + " f 1 2 3"; // over-long
        text += pick(4) == 0 ? "\r\n" : "\n";
    }
    if (pick(2))
        text += "v 9 9 9"; // a last line without line feed
    return text;
}

OBJFormatData Read(const std::string& path, const OBJReaderSettings& settings)
{
    OBJFormatData data;
    EXPECT_TRUE(ReadOBJFileWithSettings(path, data, settings));
    return data;
}

TEST(OBJChunkedRead, AnyCutGivesTheResultOfOneStraightPass)
{
    Testing::TempFolder folder;
    const OBJReaderSettings onePass{std::size_t(1) << 26, 1, 1};
    const OBJReaderSettings cuts[] = {
        {4096, 16, 1}, {5000, 3, 1}, {8192, 64, 100}, {65536, 7, 1}, {std::size_t(1) << 26, 64, 1},
    };
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        const std::string path = folder.Write("random.obj", RandomOBJ(seed, seed % 3 == 0));
        const OBJFormatData expected = Read(path, onePass);
        ASSERT_GT(expected.Faces.size(), 100u);
        for (bool parallel : {false, true})
        {
            if (parallel)
                Testing::UseTbbBackend();
            for (const OBJReaderSettings& settings : cuts)
            {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << ", window " << settings.windowBytes << ", runs "
                                                  << settings.maxRunsPerWindow << (parallel ? ", parallel" : ""));
                ExpectSameContent(Read(path, settings), expected);
            }
            Testing::UseSerialBackend();
        }
    }
}

TEST(OBJChunkedRead, ALargeFileReadInParallelPiecesGivesTheResultOfOneStraightPass)
{
    // Past several megabytes the reader fills its windows in slices and joins the runs side by side,
    // sizing its lists ahead as it goes; a line longer than several slices puts cuts inside it.
    Testing::TempFolder folder;
    std::string text;
    for (unsigned seed = 1; text.size() < (std::size_t(20) << 20); ++seed)
    {
        text += RandomOBJ(seed, false);
        if (seed == 40)
            text += "# " + std::string(std::size_t(9) << 20, 'x') + "\n";
    }
    const std::string path = folder.Write("large.obj", text);
    // Windows below a few megabytes are read in one piece and parsed in one run.
    const OBJFormatData expected = Read(path, {std::size_t(1) << 20, 1, 1});
    ASSERT_GT(expected.Faces.size(), 10000u);
    Testing::UseTbbBackend();
    for (const OBJReaderSettings& settings : {OBJReaderSettings{}, OBJReaderSettings{std::size_t(5) << 20, 64, 1}})
    {
        SCOPED_TRACE(::testing::Message() << "window " << settings.windowBytes);
        ExpectSameContent(Read(path, settings), expected);
    }
    Testing::UseSerialBackend();
}

TEST(OBJChunkedRead, ListsSizedAheadStillTakeSectionsOfAnyDensity)
{
    // The reader sizes its lists from the density of what it has read so far; files whose sections
    // change density (long comments first, a sparse start, a dense end, each kind of line in a
    // section of its own as textured meshes are exported) must still read completely.
    Testing::TempFolder folder;
    const std::string comments = "# " + std::string(200000, 'c') + "\n";
    std::string sparse, dense, positions, uvs, normals, corners;
    for (int i = 0; i < 2000; ++i)
        sparse += "v " + std::to_string(i) + " 0 0" + std::string(60, ' ') + "\nvn 0 0 1\nf 1 2 3 4\n";
    for (int i = 0; i < 40000; ++i)
    {
        dense += "v 1 2 3\nvt 0.5 0.5\nf 1/1 2/2 3/3\n";
        positions += "v " + std::to_string(i) + " 2 3\n";
        uvs += "vt 0.5 0.25\n";
        normals += "vn 0 0 1\n";
        corners += "f 1/1/1 2/2/2 " + std::to_string(i + 1) + "/3/3\n";
    }
    const std::string files[] = {comments + comments + dense, sparse + dense + sparse, dense + comments + dense,
                                 positions + uvs + normals + corners};
    for (const std::string& text : files)
    {
        const std::string path = folder.Write("sections.obj", text);
        const OBJFormatData expected = Read(path, {std::size_t(1) << 26, 1, 1});
        ASSERT_GE(expected.Faces.size(), 40000u);
        for (const OBJReaderSettings& settings : {OBJReaderSettings{65536, 4, 1}, OBJReaderSettings{4096, 16, 1}})
        {
            SCOPED_TRACE(::testing::Message() << "window " << settings.windowBytes << ", " << text.size() << " bytes");
            ExpectSameContent(Read(path, settings), expected);
        }
    }
}

TEST(OBJChunkedRead, StateCarriesAcrossRuns)
{
    // Small runs put every statement in a run of its own: groups, tags and materials must carry over.
    Testing::TempFolder folder;
    std::string text = "# a\n# b\n";
    for (int i = 0; i < 200; ++i)
        text += (i % 7 == 0 ? "g\n" : "") + std::string(i % 11 == 0 ? "# mm_gid 2147483647\ng\n" : "") +
                (i % 5 == 0 ? "usemtl m" + std::to_string(i % 3) + "\n" : "") + "f 1 2 3\n";
    const std::string path = folder.Write("state.obj", text);
    const OBJFormatData cut = Read(path, {4096, 64, 1});
    OBJFormatData straight;
    ASSERT_TRUE(ReadOBJFile(path, straight, OBJReadOptions()));
    ExpectSameContent(cut, straight);
    ASSERT_EQ(straight.Faces.size(), 200u);
    EXPECT_EQ(straight.Faces[0].GroupID, -2147483648) << "a group line after the largest group wraps around";
    EXPECT_EQ(straight.HeaderComments.size(), 2u);
    EXPECT_EQ(straight.MaterialNames.size(), 3u);
}

} // namespace
} // namespace ZV
