/*
 * Checks that archives in the older block layout load into the current grid. The archives are
 * built by hand, record by record, from a list of cells that also names the cell each one must
 * become. That same list is written into a second grid through the normal SetCell path, and the
 * two grids are compared. Further tests cover the bit moves of the first format's flags and
 * damaged archives, which must be refused without altering the grid.
 */
#include "ModelGridLegacyReader.h"
#include "ModelGridTestGrids.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace ZV;
using namespace ZV::Testing;

namespace
{
// One cell of a hand-built archive in the 32 x 32 x 16 block layout, with the cell it must become.
struct LegacyCell
{
    Vector3i Key;
    uint16_t Type;
    uint64_t Data;  // version 2: the data word; version 1: the "Flags" word
    uint64_t Material;
    bool bConverted;  // inside the current key range and not Empty
    ModelGridCell Expected;
};

constexpr int LegacyCells = 32 * 32 * 16;

class LegacyArchive
{
public:
    LegacyArchive(int version, Vector3i minCorner) : Version(version), MinCorner(minCorner) {}

    // Builds the archive from the description of the older layout: header, then per block
    // "Block%d", the plain buffer groups and the face entries.
    void Write(const std::vector<LegacyCell>& cells, const std::vector<ModelGridFaceColorsEntry>& faceEntriesOfFirstBlock)
    {
        struct Block
        {
            Vector3i Key;
            std::vector<uint16_t> Types = std::vector<uint16_t>(LegacyCells, 0);
            std::vector<uint64_t> Data = std::vector<uint64_t>(LegacyCells, 0);
            std::vector<uint32_t> Flags = std::vector<uint32_t>(LegacyCells, 0);
            std::vector<uint64_t> Material = std::vector<uint64_t>(LegacyCells, 0);
        };
        std::vector<Block> blocks;
        for (const LegacyCell& cell : cells)
        {
            // Offsets from the corner must not be negative, because / and % round toward zero and
            // would pick a wrong block or cell. Key (31, 1, 15) with corner -128 has offset (159,
            // 129, 143) and so falls in block (4, 4, 8).
            const Vector3i d = cell.Key - MinCorner;
            const Vector3i blockKey(d.x / 32, d.y / 32, d.z / 16);
            auto found = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.Key == blockKey; });
            if (found == blocks.end())
            {
                blocks.push_back({blockKey});
                // push_back may move the storage, so the iterator is taken afresh.
                found = blocks.end() - 1;
            }
            // x runs fastest, then y, then z. For key (31, 1, 15) that is 31 + 32 * 1 + 1024 * 15
            // = 15423, below the 16384 cells of a block.
            const int index = d.x % 32 + 32 * (d.y % 32) + 1024 * (d.z % 16);
            found->Types[index] = cell.Type;
            found->Data[index] = cell.Data;
            found->Flags[index] = uint32_t(cell.Data);
            found->Material[index] = cell.Material;
        }

        Builder.Value("ModelGrid_Version", uint64_t(Version));
        const double dimensions[3] = {2, 3, 4};
        Builder.Value("CellDimensions", dimensions);
        Builder.Ints("MinCoordCorner", {MinCorner.x, MinCorner.y, MinCorner.z});
        // The upper bounds follow from 32 blocks per axis: 32 * 32 - 1 = 1023 for x and y, 32 * 16
        // - 1 = 511 for z.
        Builder.Ints("CellIndexBounds", {MinCorner.x, MinCorner.y, MinCorner.z, MinCorner.x + 1023, MinCorner.y + 1023, MinCorner.z + 511});
        Builder.Ints("AllocatedChunkBounds", {0, 0, 0, 31, 31, 31});
        Builder.Ints("ModifiedKeyBounds", {-5, -5, -5, 900, 900, 400});
        Builder.Ints("BlockDimensions", {32, 32, 16});
        Builder.Ints("IndexDimensions", {32, 32, 32});
        Builder.Value("NumAllocatedBlocks", uint64_t(blocks.size()));
        for (size_t slot = 0; slot < blocks.size(); ++slot)
        {
            const Block& block = blocks[slot];
            Builder.Ints(("Block" + std::to_string(slot)).c_str(), {block.Key.x, block.Key.y, block.Key.z, 12345});
            PlainGroup("CellType", block.Types);
            if (Version == 1)
                PlainGroup("Flags", block.Flags);
            else
                PlainGroup("CellData", block.Data);
            PlainGroup("Material", block.Material);
            // Face entries go to the first block alone. The others store a length of zero and no
            // array record.
            const std::vector<ModelGridFaceColorsEntry> faces = slot == 0 ? faceEntriesOfFirstBlock : std::vector<ModelGridFaceColorsEntry>();
            Builder.Value("unsafe_vector_Version", uint64_t(1)).Value("Length", uint64_t(faces.size()));
            if (!faces.empty())
                Builder.Array("FaceMaterials", faces);
        }
    }

    template <typename T>
    void PlainGroup(const char* key, const std::vector<T>& values)
    {
        Builder.Value("dynamic_buffer_Version", uint64_t(1)).Value("Length", uint64_t(values.size())).Array(key, values);
    }

    // The grid the archive must load as: the converted cells written z, then y, then x.
    static void BuildExpected(std::vector<LegacyCell> cells, ModelGrid& grid)
    {
        grid.Initialize({2, 3, 4});
        // The write order decides the order of the blocks, so it has to match the order in which
        // the loader converts cells. The list is a copy, and the caller's order stays as it was.
        std::sort(cells.begin(), cells.end(), [](const LegacyCell& a, const LegacyCell& b) {
            return std::tie(a.Key.z, a.Key.y, a.Key.x) < std::tie(b.Key.z, b.Key.y, b.Key.x);
        });
        for (const LegacyCell& cell : cells)
            if (cell.bConverted)
                grid.SetCell(cell.Key, cell.Expected);
    }

    int Version;
    Vector3i MinCorner;
    ArchiveBuilder Builder;
};

std::vector<ModelGridFaceColorsEntry> LegacyFaceEntries()
{
    ModelGridFaceColorsEntry entry;
    entry.CellIndex = 9999;  // the older layout's index; not read
    for (int i = 0; i < 8; ++i)
        entry.Colors[i] = {uint8_t(i), uint8_t(i + 100), 50, 255};
    return {entry};
}

// The face colors repeat the formula in LegacyFaceEntries; the two have to change together.
ModelGridCell ExpectedPerFace(EModelGridCellType type, uint64_t data)
{
    ModelGridCell cell = MakeCell(type, data, {}, EModelGridCellMaterialType::PerFaceColors);
    for (int i = 0; i < 8; ++i)
        cell.FaceColors[i] = {uint8_t(i), uint8_t(i + 100), 50, 255};
    return cell;
}

std::vector<LegacyCell> LegacyCellsFor(int version)
{
    using T = EModelGridCellType;
    using M = EModelGridCellMaterialType;
    // The first format's flags are rearranged on loading: in 0x12345678 the low five bits, 0x18,
    // move up by three to give 0xC0, and the 0x56 moves to bits 16-23. The second format's data
    // word is taken as it is.
    const uint64_t rampData = version == 1 ? 0x12345678 : 0x0000ABCD00FFF018ull;
    const uint64_t rampConverted = version == 1 ? 0x102035640C0ull : rampData;
    // The low byte of the material word selects the kind. With 0, four color bytes follow, so
    // 0x8033221100 gives 11, 22, 33, 80. With 1, the next byte is an index that ends up in alpha.
    // With 8, the colors come from the block's face list: (31, 1, 15) shares the first block with
    // (0, 0, 0) and finds its entry, while the block of (127, 127, 127) has an empty list, so that
    // cell becomes the plain color 255, 105, 180.
    return {
        // Key (0, 0, 0) is cell 0 of block (4, 4, 8) when the corner is -128.
        {{0, 0, 0}, 1, 0, 0x0000008033221100ull, true, MakeCell(T::Filled, 0, {0x11, 0x22, 0x33, 0x80})},
        {{1, 0, 0}, 5, rampData, 0x0000000000000301ull, true, MakeCell(T::Ramp, rampConverted, {255, 255, 255, 3}, M::RGBColorPlusIndex)},
        {{31, 1, 15}, 1, 0, 0x0000000000000008ull, true, ExpectedPerFace(T::Filled, 0)},
        {{-128, -128, -128}, 4, 0, 0x00000000FF000000ull, true, MakeCell(T::Slab, 0, {0, 0, 0xFF, 0})},
        {{127, 127, 127}, 9, 0, 0x0000000100000008ull, true, MakeCell(T::Cylinder, 0, {255, 105, 180, 255})},
        {{-100, 126, 3}, 13, 0, 0, true, MakeCell(static_cast<T>(13), 0, {})},
        // Outside the current key range: dropped.
        {{200, 0, 0}, 1, 0, 0, false, {}},
        {{0, 0, 300}, 1, 0, 0, false, {}},
        // Empty cells are not copied, whatever their material; their block is not allocated.
        {{-50, 60, -70}, 0, 0, 0x0000000000000008ull, false, {}},
    };
}
} // namespace

// The parameter is the version number written into the archive, so the tests below run for both
// older formats.
class LegacyArchiveTest : public testing::TestWithParam<int>
{
};

TEST_P(LegacyArchiveTest, RestoresToTheGridItWasMadeFrom)
{
    const std::vector<LegacyCell> cells = LegacyCellsFor(GetParam());
    LegacyArchive legacy(GetParam(), {-128, -128, -128});
    legacy.Write(cells, LegacyFaceEntries());
    ModelGrid expected;
    LegacyArchive::BuildExpected(cells, expected);

    ModelGrid loaded;
    ASSERT_TRUE(loaded.Restore(legacy.Builder.ForReading()));
    ExpectGridsEqual(loaded, expected);
    bool bInside = false;
    EXPECT_EQ(loaded.GetCellInfo({0, 0, 0}, bInside).Color, (ModelGridColor{0x11, 0x22, 0x33, 0x80}));
    EXPECT_EQ(loaded.Blocks[0].BlockKey, Vector3i(0, 0, 0)) << "converted z, y, x: the lowest key's block comes first";
    EXPECT_NE(loaded.BlockTable[ModelGrid::GetBlockTableIndex({8, 8, 8})], ModelGrid::UnallocatedBlock);
}

TEST_P(LegacyArchiveTest, ConvertsRelativeToTheStoredCorner)
{
    // A corner of (-160, -128, -144) puts key (0, 0, 0) at offset (160, 128, 144): block (5, 4, 9).
    std::vector<LegacyCell> cells = {
        {{0, 0, 0}, 1, 0, 0x0000004433221100ull, true, MakeCell(EModelGridCellType::Filled, 0, {0x11, 0x22, 0x33, 0x44})},
        {{-140, 0, 0}, 1, 0, 0, false, {}},
    };
    LegacyArchive legacy(GetParam(), {-160, -128, -144});
    legacy.Write(cells, {});
    ModelGrid expected;
    LegacyArchive::BuildExpected(cells, expected);
    ModelGrid loaded;
    ASSERT_TRUE(loaded.Restore(legacy.Builder.ForReading()));
    ExpectGridsEqual(loaded, expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, LegacyArchiveTest, testing::Values(1, 2));

TEST(ModelGridArchive, FirstFormatFlagsMoveFieldByField)
{
    struct Case
    {
        uint32_t Flags;
        uint64_t CellData;
    };
    // The single-field cases show where each group of bits goes; the last one mixes them all, so
    // groups that overwrite one another would show up.
    const Case cases[] = {
        {0x0000001F, 0x00000000000F8ull},  // bits 0-4 -> 3-7
        {0x000000E0, 0},                    // bits 5-7 are dropped
        {0x0000FF00, 0x0000000FF0000ull},   // bits 8-15 -> 16-23
        {0x000F0000, 0x000000000F000ull},   // bits 16-19 -> 12-15
        {0x00F00000, 0x000000F000000ull},   // bits 20-23 -> 24-27
        {0x0F000000, 0x0000F00000000ull},   // bits 24-27 -> 32-35
        {0xF0000000, 0x00F0000000000ull},   // bits 28-31 -> 40-43
        {0x12345678, 0x102035640C0ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertLegacyCellFlags(c.Flags), c.CellData) << std::hex << c.Flags;
}

TEST(ModelGridArchive, VersionZeroReadsAsTheSecondFormat)
{
    const std::vector<LegacyCell> cells = LegacyCellsFor(2);
    LegacyArchive legacy(0, {-128, -128, -128});
    // For version 0 Write takes the CellData branch, so the cells must be those of version 2.
    legacy.Write(cells, LegacyFaceEntries());
    ModelGrid expected;
    LegacyArchive::BuildExpected(cells, expected);
    ModelGrid loaded;
    ASSERT_TRUE(loaded.Restore(legacy.Builder.ForReading()));
    ExpectGridsEqual(loaded, expected);
}

TEST(ModelGridArchive, MalformedOlderArchivesFail)
{
    using Mutation = std::function<void(std::vector<ArchiveRecord>&)>;
    struct Case
    {
        const char* Name;
        Mutation Mutate;
    };
    // Block keys run from 0 to 31, so 32 is one too many. The shortened buffers agree with their
    // own length, 100 values of 2 bytes for the types and of 4 bytes for the flags, but fall short
    // of the 16384 cells of a block. The last argument of SetU64 picks among records of the same
    // name: in a block the lengths come as types, flags, material and faces, so 1 means the flags
    // and 3 the face list.
    const Case cases[] = {
        {"BlockKeyPastTheTable", [](std::vector<ArchiveRecord>& r) { SetInts(r, "Block0", {32, 0, 0, 0}); }},
        {"DuplicateBlockKey", [](std::vector<ArchiveRecord>& r) { Record(r, "Block1").Data = Record(r, "Block0").Data; }},
        {"HugeBlockCount", [](std::vector<ArchiveRecord>& r) { SetU64(r, "NumAllocatedBlocks", 1ull << 50); }},
        {"ShortCellTypes", [](std::vector<ArchiveRecord>& r) { SetU64(r, "Length", 100); Record(r, "CellType").Data.resize(200); }},
        {"ShortFlags", [](std::vector<ArchiveRecord>& r) { SetU64(r, "Length", 100, 1); Record(r, "Flags").Data.resize(400); }},
        {"HugeFaceList", [](std::vector<ArchiveRecord>& r) { SetU64(r, "Length", 1ull << 62, 3); }},
    };
    for (const Case& c : cases)
    {
        // Each case damages a fresh archive, so that one fault cannot hide another.
        LegacyArchive legacy(1, {-128, -128, -128});
        legacy.Write(LegacyCellsFor(1), LegacyFaceEntries());
        std::vector<ArchiveRecord> records = ReadRecords(legacy.Builder.Archive);
        c.Mutate(records);
        MemorySerializer archive;
        WriteRecords(records, archive);
        ModelGrid grid;
        grid.Initialize({1, 1, 1});
        EXPECT_FALSE(grid.Restore(archive)) << c.Name;
        EXPECT_TRUE(grid.Blocks.empty()) << c.Name;
        // The archive stores dimensions of 2, 3, 4, so finding 1, 1, 1 shows that a failed load
        // left the grid's own values in place.
        EXPECT_EQ(grid.CellDimensions, Vector3d(1, 1, 1)) << c.Name;
    }
}
