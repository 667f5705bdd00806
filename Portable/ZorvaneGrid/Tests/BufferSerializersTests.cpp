/*
 * Checks how typed buffers are written to a memory archive and read back, either as runs or as
 * plain bytes. The store tests write a buffer, split the archive with ReadRecords and compare the
 * resulting records with literal expectations. The restore tests go the other way: ArchiveBuilder
 * lays down records by hand, ForReading rewinds them, and the restore functions must accept or
 * refuse the group. Two tables drive the parameterised parts, one for the choice of encoding and
 * one for malformed run groups. An archive that was written has to be rewound before anything is
 * restored from it.
 */
#include "ArchiveRecords.h"

#include "ZorvaneGrid/BufferSerializers.h"
#include "ZorvaneGrid/ModelGrid.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace ZV;
using namespace ZV::Testing;

namespace
{
// With a null key the payload record gets a default name: the tests below expect "Data" for plain
// bytes and "Items" for runs. A failed store is only reported, not fatal, because GoogleTest's
// ASSERT macros need a function that returns void.
template <typename T>
std::vector<ArchiveRecord> StoreRle(const std::vector<T>& values, const char* key = nullptr)
{
    MemorySerializer archive;
    EXPECT_TRUE(store_buffer_rle(std::span<const T>(values), archive, key));
    return ReadRecords(archive);
}

// Count rounds down, so trailing bytes that do not fill an element are dropped here. Check
// Data.size() as well where the exact byte length matters.
template <typename T>
std::vector<T> RecordValues(const ArchiveRecord& record)
{
    std::vector<T> values(record.Count(sizeof(T)));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = record.As<T>(i);
    return values;
}

template <typename T>
std::vector<T> ToVector(const dynamic_buffer<T>& buffer)
{
    return std::vector<T>(buffer.begin(), buffer.end());
}

std::vector<std::string> Keys(const std::vector<ArchiveRecord>& records)
{
    std::vector<std::string> keys;
    for (const ArchiveRecord& record : records)
        keys.push_back(record.Key);
    return keys;
}
} // namespace

// --- Run-length form: which encoding is chosen and the exact records ---------------------------------

struct RleCase
{
    const char* Name;
    std::vector<uint16_t> Values;
    // 0 means plain bytes, 1 means runs.
    int32_t Encoding;
    std::vector<uint16_t> Counts;  // runs only
    std::vector<uint16_t> RunValues;
};

// GoogleTest finds this overload through argument-dependent lookup and uses it to show a failing
// case by name.
void PrintTo(const RleCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RleEncodingTest : public testing::TestWithParam<RleCase>
{
};

TEST_P(RleEncodingTest, ChoosesRunsOnlyWhenSmallerThanPlainBytes)
{
    const RleCase& c = GetParam();
    const std::vector<ArchiveRecord> records = StoreRle(c.Values);
    // The later lines index the three leading records, so a shorter list has to end the test here.
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].Key, "store_buffer_rle_Version");
    EXPECT_EQ(records[0].As<uint64_t>(), 1u);
    EXPECT_EQ(records[1].Key, "Encoding");
    ASSERT_EQ(records[1].Data.size(), 4u);
    EXPECT_EQ(records[1].As<int32_t>(), c.Encoding);
    EXPECT_EQ(records[2].Key, "Length");
    EXPECT_EQ(records[2].As<uint64_t>(), c.Values.size());
    if (c.Encoding == 0)
    {
        if (c.Values.empty())
        {
            EXPECT_EQ(records.size(), 3u) << "an empty buffer has no payload record";
            return;
        }
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[3].Key, "Data");
        EXPECT_EQ(RecordValues<uint16_t>(records[3]), c.Values);
        return;
    }
    // Runs are stored as two parallel arrays: ItemCounts[i] says how often Items[i] repeats, and
    // NumItems is the length of both.
    ASSERT_EQ(Keys(records), (std::vector<std::string>{"store_buffer_rle_Version", "Encoding", "Length", "NumItems", "ItemCounts", "Items"}));
    EXPECT_EQ(records[3].As<uint64_t>(), c.Counts.size());
    EXPECT_EQ(RecordValues<uint16_t>(records[4]), c.Counts);
    EXPECT_EQ(RecordValues<uint16_t>(records[5]), c.RunValues);
}

// A run of 16-bit values costs 4 bytes, 2 for the count and 2 for the value. {5, 5, 5, 7} needs 2
// runs, 8 bytes, the same as plain, so it stays plain; one more 5 makes plain 10 bytes and runs
// win. The rows with a single run do not follow that sum: {9} costs 4 bytes against 2, and {3, 3}
// costs 4 against 4, yet both are expected as runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, RleEncodingTest,
    testing::Values(RleCase{"CostEqualsPlain", {5, 5, 5, 7}, 0, {}, {}},
                    RleCase{"CostBelowPlain", {5, 5, 5, 5, 7}, 1, {4, 1}, {5, 7}},
                    RleCase{"SingleElement", {9}, 1, {1}, {9}},
                    RleCase{"TwoEqual", {3, 3}, 1, {2}, {3}},
                    RleCase{"Empty", {}, 0, {}, {}},
                    RleCase{"Block", std::vector<uint16_t>(4096, 1), 1, {4096}, {1}}),
    [](const testing::TestParamInfo<RleCase>& info) { return info.param.Name; });

// Counts are 16-bit, so one run covers at most 65535 elements. 70000 equal values become 65535 +
// 4465, with the value repeated for the second run.
TEST(BufferRle, LongRunsSplitAtTheCountLimit)
{
    const std::vector<ArchiveRecord> records = StoreRle(std::vector<uint16_t>(70000, 4));
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(RecordValues<uint16_t>(records[4]), (std::vector<uint16_t>{65535, 4465}));
    EXPECT_EQ(RecordValues<uint16_t>(records[5]), (std::vector<uint16_t>{4, 4}));
}

// With 8-byte values a run costs 10 bytes. Three equal values take one run, 10 bytes against 24,
// and the caller's key names the values record in place of "Items".
TEST(BufferRle, SixtyFourBitValuesUseTheirOwnElementSize)
{
    const std::vector<ArchiveRecord> equal = StoreRle(std::vector<uint64_t>(3, 0x1122334455667788ull), "Material");
    ASSERT_EQ(equal.size(), 6u);
    EXPECT_EQ(equal[5].Key, "Material");
    EXPECT_EQ(RecordValues<uint64_t>(equal[5]), (std::vector<uint64_t>{0x1122334455667788ull}));

    // Two runs cost 20 bytes, plain costs 16: stored plain under the caller's key.
    const std::vector<ArchiveRecord> mixed = StoreRle(std::vector<uint64_t>{1, 2}, "Material");
    ASSERT_EQ(mixed.size(), 4u);
    EXPECT_EQ(mixed[1].As<int32_t>(), 0);
    EXPECT_EQ(mixed[3].Key, "Material");
}

// Without repeats, each element is a run of 4 bytes, so 2048 runs already cost the 8192 bytes that
// the whole buffer takes as plain data.
TEST(BufferRle, DistinctValuesFallBackToPlainAfterHalfTheBuffer)
{
    std::vector<uint16_t> distinct(4096);
    std::iota(distinct.begin(), distinct.end(), uint16_t(0));
    const std::vector<ArchiveRecord> records = StoreRle(distinct);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].As<int32_t>(), 0);
    EXPECT_EQ(records[3].Data.size(), 8192u);
}

// --- Round trips --------------------------------------------------------------------------------------

TEST(BufferRle, RestoresWhatWasStored)
{
    std::vector<std::vector<uint64_t>> inputs = {{}, {7}, {1, 1, 1, 2, 2, 3}, std::vector<uint64_t>(70000, 9)};
    std::vector<uint64_t> noisy(1000);
    // The multiplier leaves remainder 1 when divided by 5, so with a 64-bit size_t the values
    // cycle 0, 1, 2, 3, 4 and no two neighbours are equal. That makes 1000 runs, 10000 bytes
    // against 8000 plain, which exercises the plain form; {1, 1, 1, 2, 2, 3} exercises runs with
    // 30 bytes against 48.
    for (size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = (i * 2654435761u) % 5;
    inputs.push_back(noisy);
    for (const std::vector<uint64_t>& input : inputs)
    {
        MemorySerializer archive;
        ASSERT_TRUE(store_buffer_rle(std::span<const uint64_t>(input), archive, "V"));
        archive.BeginRead();
        dynamic_buffer<uint64_t> restored;
        // The target starts with three elements, so the restore has to replace the old contents
        // and length, including for the empty input.
        restored.resize(3);
        ASSERT_TRUE(restore_buffer_rle(restored, archive, "V", 100000));
        EXPECT_EQ(ToVector(restored), input);
    }
}

TEST(BufferSerializers, FaceColourEntriesRoundTripByteForByte)
{
    unsafe_vector<ModelGridFaceColorsEntry> entries;
    ModelGridFaceColorsEntry entry;
    entry.CellIndex = 4095;
    for (int i = 0; i < 8; ++i)
        entry.Colors[i] = {uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i)};
    entries.push_back(entry);
    entry.CellIndex = 7;
    entries.push_back(entry);

    MemorySerializer archive;
    ASSERT_TRUE(store_unsafe_vector(entries, archive, "FaceMaterials"));
    const std::vector<ArchiveRecord> records = ReadRecords(archive);
    ASSERT_EQ(Keys(records), (std::vector<std::string>{"unsafe_vector_Version", "Length", "FaceMaterials"}));
    EXPECT_EQ(records[1].As<uint64_t>(), 2u);
    // Two entries of 36 bytes: the 16-bit cell index at offset 0, then eight 4-byte colours from
    // offset 4. Green of face 3 is therefore at 4 + 4 * 3 + 1 = 17 and holds 10 + 3.
    ASSERT_EQ(records[2].Data.size(), 72u);
    EXPECT_EQ(records[2].As<uint16_t>(0), 4095);
    EXPECT_EQ(records[2].Data[4 + 4 * 3 + 1], 13) << "face 3, green";

    archive.BeginRead();
    unsafe_vector<ModelGridFaceColorsEntry> restored;
    ASSERT_TRUE(restore_unsafe_vector(restored, archive, "FaceMaterials", 4096));
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(std::memcmp(restored.data(), entries.data(), 72), 0);
}

// Both targets start non-empty and must end without storage, not merely with a count of 0. Reading
// "Next" afterwards shows that neither restore consumed a record beyond its Length.
TEST(BufferSerializers, EmptyPlainGroupsReadNoPayloadRecord)
{
    ArchiveBuilder builder;
    builder.Value("dynamic_buffer_Version", uint64_t(1)).Value("Length", uint64_t(0));
    builder.Value("unsafe_vector_Version", uint64_t(1)).Value("Length", uint64_t(0));
    builder.Value("Next", uint64_t(42));
    MemorySerializer& archive = builder.ForReading();

    dynamic_buffer<uint16_t> buffer;
    buffer.resize(5);
    unsafe_vector<ModelGridFaceColorsEntry> vector;
    vector.push_back({});
    ASSERT_TRUE(restore_dynamic_buffer(buffer, archive, "Data", 100));
    ASSERT_TRUE(restore_unsafe_vector(vector, archive, "Data", 100));
    EXPECT_EQ(buffer.count(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(vector.size(), 0u);
    EXPECT_EQ(vector.capacity(), 0u);
    uint64_t next = 0;
    EXPECT_TRUE(archive.ReadUInt64("Next", next));
    EXPECT_EQ(next, 42u);
}

// The plain group's version is read but not checked against a known value, unlike the run group,
// where version 2 is refused in the table below.
TEST(BufferSerializers, PlainBufferAcceptsAnyVersion)
{
    ArchiveBuilder builder;
    builder.Value("dynamic_buffer_Version", uint64_t(77)).Value("Length", uint64_t(2)).Array("CellType", std::vector<uint16_t>{3, 4});
    dynamic_buffer<uint16_t> buffer;
    ASSERT_TRUE(restore_dynamic_buffer(buffer, builder.ForReading(), "CellType", 10));
    EXPECT_EQ(ToVector(buffer), (std::vector<uint16_t>{3, 4}));
}

// --- Hostile input: every malformed group fails and leaves the target as it was ------------------------

struct BadRleCase
{
    const char* Name;
    uint64_t Version;
    int32_t Encoding;
    uint64_t Length;
    uint64_t NumItems;
    std::vector<uint16_t> Counts;
    std::vector<uint16_t> Values;
};

void PrintTo(const BadRleCase& c, std::ostream* os)
{
    *os << c.Name;
}

class BadRleTest : public testing::TestWithParam<BadRleCase>
{
};

TEST_P(BadRleTest, FailsWithoutTouchingTheTarget)
{
    const BadRleCase& c = GetParam();
    ArchiveBuilder builder;
    builder.Value("store_buffer_rle_Version", c.Version).Value("Encoding", c.Encoding).Value("Length", c.Length);
    // The plain form has no run arrays, so NumItems and Counts of such a case are ignored.
    if (c.Encoding == 0)
        builder.Array("Items", c.Values);
    else
        builder.Value("NumItems", c.NumItems).Array("ItemCounts", c.Counts).Array("Items", c.Values);

    dynamic_buffer<uint16_t> target;
    target.resize(2);
    target[0] = 11;
    target[1] = 12;
    // The limit of 4096 elements is what the two cases with a length above the limit run into.
    EXPECT_FALSE(restore_buffer_rle(target, builder.ForReading(), "Items", 4096));
    EXPECT_EQ(ToVector(target), (std::vector<uint16_t>{11, 12}));
}

// Most rows break one rule and keep the rest consistent. In MoreRunsThanElements the counts 1 + 1
// + 0 do add up to the length of 2, so only the number of runs is wrong.
// CountsRecordShorterThanNumItems covers all 4 elements with its one count, but promises two.
// UnknownVersion would be a valid single run under version 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRleTest,
    testing::Values(BadRleCase{"RunsShortOfLength", 1, 1, 10, 2, {4, 5}, {1, 2}},
                    BadRleCase{"RunsBeyondLength", 1, 1, 4, 2, {4, 5}, {1, 2}},
                    BadRleCase{"OneRunLongerThanLength", 1, 1, 4096, 1, {65535}, {1}},
                    BadRleCase{"MoreRunsThanElements", 1, 1, 2, 3, {1, 1, 0}, {1, 2, 3}},
                    BadRleCase{"HugeRunCount", 1, 1, 4096, 0xFFFFFFFFFFFFull, {1}, {1}},
                    BadRleCase{"CountsRecordShorterThanNumItems", 1, 1, 4, 2, {4}, {1, 2}},
                    BadRleCase{"LengthAboveLimit", 1, 1, 1ull << 40, 1, {1}, {1}},
                    BadRleCase{"PlainLengthAboveLimit", 1, 0, 1ull << 62, 0, {}, {1}},
                    BadRleCase{"PlainPayloadShort", 1, 0, 3, 0, {}, {1, 2}},
                    BadRleCase{"UnknownVersion", 2, 1, 1, 1, {1}, {1}}),
    [](const testing::TestParamInfo<BadRleCase>& info) { return info.param.Name; });

TEST(BufferSerializers, PlainGroupsRefuseLengthsAboveTheLimitOrPastTheData)
{
    // 5 is within the limit but needs 40 bytes where the record has 16. The other two are far
    // above the limit, and multiplied by 8 they wrap in 64 bits: 2^61 * 8 gives 0, so a check on
    // the byte size alone would let it through.
    for (uint64_t length : {uint64_t(5), uint64_t(1) << 61, ~uint64_t(0)})
    {
        ArchiveBuilder builder;
        builder.Value("dynamic_buffer_Version", uint64_t(1)).Value("Length", length).Array("Data", std::vector<uint64_t>{1, 2});
        MemorySerializer& archive = builder.ForReading();
        dynamic_buffer<uint64_t> buffer;
        EXPECT_FALSE(restore_dynamic_buffer(buffer, archive, "Data", 4096)) << length;
        EXPECT_EQ(buffer.count(), 0u);

        ArchiveBuilder vectorBuilder;
        // 72 bytes hold two face entries, so a length of 5 would need 180.
        vectorBuilder.Value("unsafe_vector_Version", uint64_t(1)).Value("Length", length).Array("Data", std::vector<uint8_t>(72));
        unsafe_vector<ModelGridFaceColorsEntry> vector;
        EXPECT_FALSE(restore_unsafe_vector(vector, vectorBuilder.ForReading(), "Data", 4096)) << length;
        EXPECT_EQ(vector.size(), 0u);
    }
}
