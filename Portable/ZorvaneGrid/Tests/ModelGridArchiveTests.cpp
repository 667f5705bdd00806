/*
 * Checks the archive form of a whole grid: the records StoreGrid produces, the grid Restore builds
 * from them, and the refusal of damaged archives. The layout tests compare keys, sizes and values
 * record by record. The round trips store a varied grid and compare the restored one with it, once
 * from the archive as written and once after its blocks are rewritten in plain form. The damage
 * tests keep a small valid archive as a list of records, change or truncate it, and require
 * Restore to return false with the target grid unchanged.
 */
#include "ModelGridTestGrids.h"

#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ZV;
using namespace ZV::Testing;

namespace
{
// Every cell type, shaped cells in all 24 orientations with varied sizes, offsets, mirrors and
// cuts, plain, indexed and per-face colours, in several blocks, with some cells written back to
// Empty and some per-face entries released again.
void FillRichGrid(ModelGrid& grid)
{
    grid.Initialize({1.5, 2, 0.25});
    // One cell of each type in a row along x; {5, 0, 0} is emptied again at the end.
    for (uint32_t type = 1; type <= 13; ++type)
        grid.SetCell({int32_t(type), 0, 0}, MakeCell(static_cast<EModelGridCellType>(type), 0xFFF000 + type, {uint8_t(type), 2, 3, 4}));
    // 9 types times 24 orientations take the seed from 1 to 216, so it does not wrap, and seed % 3
    // shares the cells equally among the three colour forms.
    uint8_t seed = 1;
    for (uint32_t type = 4; type <= 12; ++type)
        for (int orientation = 0; orientation < ModelGridNumOrientations; ++orientation, ++seed)
        {
            // An orientation number is direction * 4 + rotation, so 0 to 23 covers 6 directions
            // with 4 rotations each.
            const auto direction = static_cast<ModelGridAxisDirection>(orientation / 4);
            const auto rotation = static_cast<ModelGridAxisRotation>(orientation % 4);
            const uint64_t word = ModelGridCellParams::WithOrientation(0x0123456789ABC000ull * seed + (type & 7), direction, rotation);
            const Vector3i key{int32_t(orientation) - 12, int32_t(type) * 3 - 20, int32_t(type) * 7 - 40};
            // The y coordinate is type * 3 - 20, which differs for each type and is never 0, so
            // these cells overwrite neither each other nor the row above.
            if (seed % 3 == 0)
                grid.SetCell(key, PerFaceCell(static_cast<EModelGridCellType>(type), seed));
            else if (seed % 3 == 1)
                grid.SetCell(key, MakeCell(static_cast<EModelGridCellType>(type), word, {seed, uint8_t(seed * 3), 7, uint8_t(seed % 255)},
                                           EModelGridCellMaterialType::RGBColorPlusIndex));
            else
                grid.SetCell(key, MakeCell(static_cast<EModelGridCellType>(type), word, {seed, 9, uint8_t(seed * 5), 200}));
        }
    // The opposite corners of the key range, -128 and 127, reach the first and the last block of
    // the table. The cells at x = -127 and -126 share the first block, so it still has per-face
    // entries after the first of its three is released.
    grid.SetCell({-128, -128, -128}, PerFaceCell(EModelGridCellType::Filled, 77));
    grid.SetCell({127, 127, 127}, MakeCell(EModelGridCellType::Filled, 0, {1, 1, 1, 1}));
    grid.SetCell({-127, -128, -128}, PerFaceCell(EModelGridCellType::Filled, 78));
    grid.SetCell({-126, -128, -128}, PerFaceCell(EModelGridCellType::Filled, 79));
    grid.SetCell({-128, -128, -128}, MakeCell(EModelGridCellType::Empty, 0, {}));  // releases entry 0
    grid.SetCell({5, 0, 0}, MakeCell(EModelGridCellType::Empty, 0, {}));
    grid.SetCell({100, -100, 50}, MakeCell(EModelGridCellType::Empty, 0, {}));  // an all-empty block
}

// Stops at the end of the list, so a count of 99 means all the remaining records.
std::vector<std::string> KeysOf(const std::vector<ArchiveRecord>& records, size_t first, size_t count)
{
    std::vector<std::string> keys;
    for (size_t i = first; i < first + count && i < records.size(); ++i)
        keys.push_back(records[i].Key);
    return keys;
}

// The order is part of the format: RecordsOutOfOrder below swaps two of these and must fail. There
// are nine, so the first block's records start at index 9.
const std::vector<std::string> HeaderKeys = {"ModelGrid_Version",    "CellDimensions",    "MinCoordCorner",
                                             "CellIndexBounds",      "AllocatedChunkBounds", "ModifiedKeyBounds",
                                             "BlockDimensions",      "IndexDimensions",   "NumAllocatedBlocks"};
// The sixth record of a run group is the payload, named after the block buffer it holds, so it is
// added separately.
const std::vector<std::string> RunGroupKeys = {"store_buffer_rle_Version", "Encoding", "Length", "NumItems", "ItemCounts"};
} // namespace

// --- The stored layout ------------------------------------------------------------------------------------

TEST(ModelGridArchive, EmptyGridStoresOnlyTheHeader)
{
    ModelGrid grid;
    grid.Initialize({10, 20, 30});
    MemorySerializer archive;
    StoreGrid(grid, archive);
    const std::vector<ArchiveRecord> records = ReadRecords(archive);
    ASSERT_EQ(KeysOf(records, 0, 99), HeaderKeys);
    // A uint64 takes 8 bytes, three int32 take 12, and 24 is either three doubles or a box of six
    // int32, the minimum corner first.
    const size_t sizes[] = {8, 24, 12, 24, 24, 24, 12, 12, 8};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].Data.size(), sizes[i]) << records[i].Key;
    EXPECT_EQ(records[0].As<uint64_t>(), 3u);
    EXPECT_EQ(records[1].As<double>(1), 20.0);
    EXPECT_EQ(records[2].As<int32_t>(0), -128);
    // The lattice has 16 blocks of 16 cells on each axis, so it runs from -128 to -128 + 256 - 1 =
    // 127.
    EXPECT_EQ(records[3].As<int32_t>(5), 127);
    EXPECT_EQ(records[5].As<int32_t>(0), 0x7FFFFFFF) << "the empty box is stored as it is";
    EXPECT_EQ(records[5].As<int32_t>(3), -0x7FFFFFFF);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(records[6].As<int32_t>(i), 16);
        EXPECT_EQ(records[7].As<int32_t>(i), 16);
    }
    EXPECT_EQ(records[8].As<uint64_t>(), 0u);

    archive.BeginRead();
    ModelGrid loaded;
    ASSERT_TRUE(loaded.Restore(archive));
    ExpectGridsEqual(loaded, grid);
    EXPECT_TRUE(loaded.ModifiedKeyBounds.IsEmpty());
    // 0xFFFF in the block table means that no block is allocated there.
    EXPECT_TRUE(std::all_of(loaded.BlockTable.begin(), loaded.BlockTable.end(), [](uint16_t e) { return e == 0xFFFF; }));
}

TEST(ModelGridArchive, OneFilledCellStoresOneBlockOfRuns)
{
    ModelGrid grid;
    grid.Initialize({1, 1, 1});
    grid.SetCell({5, 0, 0}, ModelGridCell::MakeDefault(EModelGridCellType::Filled));
    // With this word cleared, all 4096 data words are equal, so CellData is expected as a single
    // run.
    grid.Blocks[0].Block->CellData[5] = 0;  // a data word of 0, as the stored cell has
    MemorySerializer archive;
    StoreGrid(grid, archive);
    const std::vector<ArchiveRecord> records = ReadRecords(archive);

    std::vector<std::string> expected = {"Block0", "BlockCompressionType"};
    for (const char* payload : {"CellType", "CellData", "Material"})
    {
        expected.insert(expected.end(), RunGroupKeys.begin(), RunGroupKeys.end());
        expected.push_back(payload);
    }
    expected.insert(expected.end(), {"unsafe_vector_Version", "Length"});
    ASSERT_EQ(KeysOf(records, 9, 99), expected);

    EXPECT_EQ(records[8].As<uint64_t>(), 1u);
    ASSERT_EQ(records[9].Data.size(), 16u);
    // Counted from the corner at -128, the cell is at (133, 128, 128). Divided by 16, that is
    // block (8, 8, 8) with (5, 0, 0) left over, which is cell 5 within the block.
    EXPECT_EQ(std::vector<int32_t>({records[9].As<int32_t>(0), records[9].As<int32_t>(1), records[9].As<int32_t>(2), records[9].As<int32_t>(3)}),
              std::vector<int32_t>({8, 8, 8, 0}));
    ASSERT_EQ(records[10].Data.size(), 4u);
    EXPECT_EQ(records[10].As<int32_t>(), 1);

    // Indices of the first record of each buffer group. A run group has six records, so they are 6
    // apart; +1 is the encoding, +2 the length, +4 the counts and +5 the values.
    const size_t cellType = 11, cellData = 17, material = 23;
    EXPECT_EQ(records[cellType + 1].As<int32_t>(), 1);
    EXPECT_EQ(records[cellType + 2].As<uint64_t>(), 4096u);
    // Five empty cells, the filled one, then the other 4090, together 4096.
    EXPECT_EQ(U16s(records[cellType + 4]), (std::vector<uint16_t>{5, 1, 4090}));
    EXPECT_EQ(U16s(records[cellType + 5]), (std::vector<uint16_t>{0, 1, 0}));
    EXPECT_EQ(U16s(records[cellData + 4]), (std::vector<uint16_t>{4096}));
    EXPECT_EQ(U64s(records[cellData + 5]), (std::vector<uint64_t>{0}));
    EXPECT_EQ(U16s(records[material + 4]), (std::vector<uint16_t>{5, 1, 4090}));
    EXPECT_EQ(U64s(records[material + 5]), (std::vector<uint64_t>{0x0000FFFF00000000ull, 0x000000FFFFFFFF00ull, 0x0000FFFF00000000ull}));
    EXPECT_EQ(records[29].As<uint64_t>(), 1u);
    EXPECT_EQ(records[30].As<uint64_t>(), 0u) << "no face entries, so no payload record";
}

// --- Round trips ------------------------------------------------------------------------------------------

TEST(ModelGridArchive, RichGridRestoresToAnEqualGrid)
{
    ModelGrid grid;
    FillRichGrid(grid);
    // Guards the fixture itself: with fewer blocks the test would say little about archives that
    // hold several.
    ASSERT_GE(grid.Blocks.size(), 4u);
    MemorySerializer archive;
    StoreGrid(grid, archive);
    archive.BeginRead();

    // The target holds other cells: a restore replaces them all.
    ModelGrid loaded;
    loaded.Initialize({9, 9, 9});
    loaded.SetCell({3, 3, 3}, ModelGridCell::MakeDefault(EModelGridCellType::Ramp));
    ASSERT_TRUE(loaded.Restore(archive));
    ExpectGridsEqual(loaded, grid);

}

TEST(ModelGridArchive, PlainBlockBuffersAreReadToo)
{
    ModelGrid grid;
    FillRichGrid(grid);
    MemorySerializer archive;
    StoreGrid(grid, archive);
    std::vector<ArchiveRecord> records = ReadRecords(archive);

    // Rewrite every block with compression type 0 and plain buffer groups.
    std::vector<ArchiveRecord> plain(records.begin(), records.begin() + 9);
    // Rebuilds the block records in slot order behind the nine unchanged header records. Block
    // keys and face entries are copied from the archive, while the three buffers are taken from
    // the grid in memory.
    for (size_t slot = 0; slot < grid.Blocks.size(); ++slot)
    {
        const ModelGridBlock& block = *grid.Blocks[slot].Block;
        const int at = FindRecord(records, "Block" + std::to_string(slot));
        plain.push_back(records[at]);
        plain.push_back({"BlockCompressionType", {0, 0, 0, 0}});
        // Appends one plain group of version, element count and raw bytes, in the order the reader
        // expects. The size is given in bytes and the count in elements, such as 8192 and 4096 for
        // the 16-bit cell types.
        auto addPlain = [&](const char* key, const void* data, size_t bytes, uint64_t count) {
            ArchiveRecord version{"dynamic_buffer_Version", {}}, length{"Length", {}}, payload{key, {}};
            SetRecordValues(version, std::vector<uint64_t>{1});
            SetRecordValues(length, std::vector<uint64_t>{count});
            payload.Data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
            plain.insert(plain.end(), {version, length, payload});
        };
        addPlain("CellType", block.CellType.data(), 8192, 4096);
        addPlain("CellData", block.CellData.data(), 32768, 4096);
        addPlain("Material", block.Material.data(), 32768, 4096);
        // Each block has exactly one face group, so the group of a slot is the occurrence with the
        // same number.
        const int faces = FindRecord(records, "unsafe_vector_Version", int(slot));
        plain.push_back(records[faces]);
        plain.push_back(records[faces + 1]);
        // An empty face list has no payload record, and the record at faces + 2 would then belong
        // to the next block.
        if (!block.FaceMaterials.empty())
            plain.push_back(records[faces + 2]);
    }
    MemorySerializer rewritten;
    WriteRecords(plain, rewritten);
    ModelGrid loaded;
    ASSERT_TRUE(loaded.Restore(rewritten));
    ExpectGridsEqual(loaded, grid);
}

// --- Hostile archives: each fails, and the grid keeps what it held ------------------------------------------

namespace
{
using Mutation = std::function<void(std::vector<ArchiveRecord>&)>;

struct BadArchiveCase
{
    const char* Name;
    // Edits the record list before it is written back, so a change in a record's size leaves the
    // archive's framing intact and the error lies in the contents alone.
    Mutation Mutate;
};

// Block 0's cell types as consistent runs that cover one cell less than a block.
void ShortenCellTypeRuns(std::vector<ArchiveRecord>& records)
{
    // The base grid fills cells 0 and 1 with different types, so the counts are 1, 1, 4094. The
    // last becomes 4093 and the sum 4095, which matches the new Length; only the comparison with
    // the block size can reject it.
    std::vector<uint16_t> counts = U16s(Record(records, "ItemCounts"));
    if (counts.back() > 1)
        --counts.back();
    SetRecordValues(Record(records, "ItemCounts"), counts);
    SetU64(records, "Length", 4095);
}

// Block 0 of the base archive has per-face entries; its CellType group is the first one.
const BadArchiveCase BadArchives[] = {
    {"NewerVersion", [](std::vector<ArchiveRecord>& r) { SetU64(r, "ModelGrid_Version", 4); }},
    {"BlockKeyPastTheTable", [](std::vector<ArchiveRecord>& r) { SetInts(r, "Block0", {16, 0, 0, 0}); }},
    {"NegativeBlockKey", [](std::vector<ArchiveRecord>& r) { SetInts(r, "Block1", {0, -1, 0, 0}); }},
    {"DuplicateBlockKey", [](std::vector<ArchiveRecord>& r) { Record(r, "Block1").Data = Record(r, "Block0").Data; }},
    {"HugeBlockCount", [](std::vector<ArchiveRecord>& r) { SetU64(r, "NumAllocatedBlocks", 1ull << 40); }},
    {"MoreBlocksThanStored", [](std::vector<ArchiveRecord>& r) { SetU64(r, "NumAllocatedBlocks", r[8].As<uint64_t>() + 1); }},
    {"MoreBlocksThanTheTable", [](std::vector<ArchiveRecord>& r) { SetU64(r, "NumAllocatedBlocks", 4097); }},
    {"RunsShortOfLength", [](std::vector<ArchiveRecord>& r) { SetRecordValues(Record(r, "ItemCounts"), std::vector<uint16_t>(U16s(Record(r, "ItemCounts")).size(), 1)); }},
    {"RunLengthNotABlock", ShortenCellTypeRuns},
    {"HugeRunCount", [](std::vector<ArchiveRecord>& r) { SetU64(r, "NumItems", ~0ull); }},
    {"RunVersion", [](std::vector<ArchiveRecord>& r) { SetU64(r, "store_buffer_rle_Version", 2); }},
    {"PlainLengthHuge", [](std::vector<ArchiveRecord>& r) { SetInts(r, "Encoding", {0}); SetU64(r, "Length", 1ull << 60); }},
    {"CornerLeavesKeysOutsideTheTable", [](std::vector<ArchiveRecord>& r) { SetInts(r, "MinCoordCorner", {0, 0, 0}); }},
    {"LatticePastTheLargestKey", [](std::vector<ArchiveRecord>& r) {
         // Keys up to the largest 32-bit one, in a lattice whose upper blocks start past it.
         SetInts(r, "MinCoordCorner", {INT32_MAX - 127, -128, -128});
         // Both boxes move along with the corner and agree with it. The lattice is 256 cells wide
         // but only 128 keys are left, so the block at x index 8 would start at INT32_MAX + 1.
         SetInts(r, "CellIndexBounds", {INT32_MAX - 127, -128, -128, INT32_MAX, 127, 127});
         SetInts(r, "ModifiedKeyBounds", {INT32_MAX - 127, -128, -128, INT32_MAX, 127, 127});
     }},
    {"BoundsWiderThanTheLattice", [](std::vector<ArchiveRecord>& r) { SetInts(r, "CellIndexBounds", {-128, -128, -128, 128, 127, 127}); }},
    {"ModifiedBoundsOutsideTheGrid", [](std::vector<ArchiveRecord>& r) { SetInts(r, "ModifiedKeyBounds", {INT32_MIN, -128, -128, INT32_MAX, 127, 127}); }},
    {"ChunkBoundsOutsideTheTable", [](std::vector<ArchiveRecord>& r) { SetInts(r, "AllocatedChunkBounds", {0, 0, 0, 16, 15, 15}); }},
    {"FaceEntryOfNoCell", [](std::vector<ArchiveRecord>& r) { Record(r, "FaceMaterials").Data[1] = 0x20; }},
    {"FaceEntryNotNamedByItsCell", [](std::vector<ArchiveRecord>& r) { Record(r, "FaceMaterials").Data[0] ^= 1; }},
    {"FaceEntriesPastTheBlock", [](std::vector<ArchiveRecord>& r) { SetU64(r, "Length", 5000, 3); }},
    {"FaceEntriesShort", [](std::vector<ArchiveRecord>& r) { Record(r, "FaceMaterials").Data.resize(35); }},
    {"WrongRecordSize", [](std::vector<ArchiveRecord>& r) { Record(r, "BlockCompressionType").Data.push_back(0); }},
    {"MissingRecord", [](std::vector<ArchiveRecord>& r) { r.erase(r.begin() + (&Record(r, "CellData") - r.data())); }},
    {"RecordsOutOfOrder", [](std::vector<ArchiveRecord>& r) { std::swap(r[3], r[4]); }},
};

void PrintTo(const BadArchiveCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Holds the valid base archive as records, plus a target with other contents and a copy of it.
// SetUp runs for each test, so a mutation cannot carry over into the next case.
class BadArchiveTest : public testing::TestWithParam<BadArchiveCase>
{
protected:
    void SetUp() override
    {
        Source.Initialize({1, 1, 1});
        // The first two cells share block 0 and give it two face entries. {40, 40, 40} lands in
        // block (10, 10, 10), which provides the second block that the mutations of "Block1" need.
        Source.SetCell({0, 0, 0}, PerFaceCell(EModelGridCellType::Filled, 3));
        Source.SetCell({1, 0, 0}, PerFaceCell(EModelGridCellType::Ramp, 4));
        Source.SetCell({40, 40, 40}, MakeCell(EModelGridCellType::Filled, 0, {1, 2, 3, 4}));
        MemorySerializer archive;
        StoreGrid(Source, archive);
        Records = ReadRecords(archive);
        ASSERT_EQ(Records[8].As<uint64_t>(), 2u);

        Target.Initialize({4, 4, 4});
        // The target differs from the source in cell size and contents, so even a partly applied
        // restore would show up in the comparison with Before.
        Target.SetCell({-7, 8, 9}, PerFaceCell(EModelGridCellType::Corner, 9));
        Before.CopyFrom(Target);
    }

    ModelGrid Source, Target, Before;
    std::vector<ArchiveRecord> Records;
};
} // namespace

TEST_P(BadArchiveTest, FailsAndLeavesTheGridAsItWas)
{
    // FaceEntryOfNoCell, for example, sets the high byte of a little-endian cell index to 0x20,
    // making it at least 8192 where a block ends at 4095. MoreBlocksThanTheTable asks for 4097
    // blocks, one more than the 16 * 16 * 16 places.
    GetParam().Mutate(Records);
    MemorySerializer archive;
    WriteRecords(Records, archive);
    // Returning false is not enough: a grid that was cleared or half filled before the error was
    // found would fail the comparison.
    EXPECT_FALSE(Target.Restore(archive));
    ExpectGridsEqual(Target, Before);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadArchiveTest, testing::ValuesIn(BadArchives),
                         [](const testing::TestParamInfo<BadArchiveCase>& info) { return info.param.Name; });

// TEST_F on a parameterised fixture runs once, outside the table, so GetParam must not be called
// in it.
TEST_F(BadArchiveTest, EveryTruncationFails)
{
    MemorySerializer full;
    WriteRecords(Records, full);
    uint64_t size = 0;
    full.GetBuffer(size);
    // The first 600 bytes are cut at each position, which covers the leading header records
    // completely; after that, steps of 97 keep the number of restores down. The full size is left
    // out, as that archive is valid.
    for (uint64_t length = 0; length < size; length += (length < 600 ? 1 : 97))
    {
        MemorySerializer cut;
        CopyPrefix(full, length, cut);
        ASSERT_FALSE(Target.Restore(cut)) << length << " of " << size << " bytes";
    }
    // One comparison after the loop is enough, because all the cuts go to the same target and any
    // change would remain visible.
    ExpectGridsEqual(Target, Before);
}

// The control for the table above: it shows that the rewritten records load when nothing is
// changed, so the failures come from the mutations and not from WriteRecords.
TEST_F(BadArchiveTest, UnmodifiedBaseArchiveLoads)
{
    MemorySerializer archive;
    WriteRecords(Records, archive);
    ASSERT_TRUE(Target.Restore(archive));
    ExpectGridsEqual(Target, Source);
}

