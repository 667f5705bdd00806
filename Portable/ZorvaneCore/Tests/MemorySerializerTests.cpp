/*
 * Pins down the byte layout of keyed records and the rules for writing them to a memory archive
 * and reading them back. An archive starts in writing mode and appends records; BufferOf copies
 * the bytes out, and LoadBuffer puts such a copy into another archive and switches it to reading.
 * Reads then take the records in sequence and move on only after a success. Refused arguments,
 * damaged bytes and an impossible size must leave stored sizes and destinations as they were.
 */
#include "ZorvaneCore/MemorySerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::uint8_t> BufferOf(const ZV::MemorySerializer& archive)
{
    std::uint64_t count = 0;
    const std::uint8_t* bytes = archive.GetBuffer(count);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + count) : std::vector<std::uint8_t>();
}

// The buffer is sized first so that there is room to copy into, and the copy comes before
// BeginRead because GetBuffer returns null once the archive is reading. A failed ASSERT_TRUE
// leaves this helper but not the calling test.
void LoadBuffer(ZV::MemorySerializer& archive, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(archive.ResizeBuffer(bytes.size()));
    std::uint64_t count = 0;
    if (std::uint8_t* target = archive.GetBuffer(count))
        std::copy(bytes.begin(), bytes.end(), target);
    archive.BeginRead();
}

TEST(MemorySerializerTest, RecordBytesAreExact)
{
    ZV::MemorySerializer archive;
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(archive.WriteBytes("A", data, 8));
    // A record is an 8-byte key length without the terminator, the key, a zero byte, an 8-byte
    // data length and the data, with lengths stored low byte first. Here that is 8 + 1 + 1 + 8 + 8
    // = 26 bytes.
    const std::vector<std::uint8_t> expected = {0x01, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(BufferOf(archive), expected);
    EXPECT_EQ(archive.GetStoredSize(), 26u);

    ASSERT_TRUE(archive.WriteUInt64("Key_Version", 0x0102030405060708ull));
    ASSERT_TRUE(archive.WriteBool("On", true));
    const std::vector<std::uint8_t> all = BufferOf(archive);
    // The 17 is what a record adds to its key and data: two 8-byte lengths and the terminator. The
    // total is 26 + 36 + 20 = 82.
    ASSERT_EQ(all.size(), 26u + (11 + 8 + 17) + (2 + 1 + 17));
    const std::vector<std::uint8_t> uintRecord(all.begin() + 26, all.begin() + 26 + 36);
    const std::vector<std::uint8_t> expectedUint = {11, 0, 0, 0, 0, 0, 0, 0, 'K', 'e', 'y', '_', 'V', 'e', 'r', 's', 'i', 'o', 'n', 0,
                                                    8,  0, 0, 0, 0, 0, 0, 0, 8,   7,   6,   5,   4,   3,   2,   1};
    EXPECT_EQ(uintRecord, expectedUint);
    EXPECT_EQ(all.back(), 1);
}

TEST(MemorySerializerTest, RecordsReadBackInOrder)
{
    ZV::MemorySerializer archive;
    const std::string longKey(127, 'k');
    const double position[3] = {1.5, -2.25, 1e300};
    const std::uint8_t someByte = 9;
    ASSERT_TRUE(archive.WriteUInt64("Thing_Version", 3));
    ASSERT_TRUE(archive.WriteBool("Flag", false));
    ASSERT_TRUE(archive.WriteBytes(longKey.c_str(), position, sizeof(position)));
    ASSERT_TRUE(archive.WriteBytes("Empty", &someByte, 0));

    ZV::MemorySerializer reader;
    LoadBuffer(reader, BufferOf(archive));
    EXPECT_EQ(reader.GetStoredSize(), 0u);
    std::uint64_t version = 0;
    bool flag = true;
    double readPosition[3] = {};
    std::uint8_t untouched = 42;
    EXPECT_TRUE(reader.ReadUInt64("Thing_Version", version));
    EXPECT_EQ(version, 3u);
    EXPECT_TRUE(reader.ReadBool("Flag", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(reader.ReadBytes(longKey.c_str(), sizeof(readPosition), readPosition));
    EXPECT_EQ(std::vector<double>(readPosition, readPosition + 3), std::vector<double>(position, position + 3));
    // A record without data still takes its place in the sequence, and reading it succeeds without
    // touching the destination.
    EXPECT_TRUE(reader.ReadBytes("Empty", 0, &untouched));
    EXPECT_EQ(untouched, 42);
    EXPECT_FALSE(reader.ReadBool("Flag", flag)) << "nothing is left";
}

TEST(MemorySerializerTest, WritesThatAreRefused)
{
    const std::uint8_t byte = 1;
    const std::string key128(128, 'k');
    struct Case
    {
        const char* what;
        const char* key;
        const void* data;
    };
    const Case cases[] = {
        {"null key", nullptr, &byte}, {"empty key", "", &byte}, {"128-character key", key128.c_str(), &byte}, {"null data", "A", nullptr},
    };
    for (const Case& c : cases)
    {
        ZV::MemorySerializer archive;
        // The null-data case passes length 0, so a null pointer is refused even with nothing to
        // copy, while a valid pointer with length 0 is accepted in the test above.
        EXPECT_FALSE(archive.WriteBytes(c.key, c.data, c.data ? 1 : 0)) << c.what;
        EXPECT_EQ(archive.GetStoredSize(), 0u) << c.what;
    }
    ZV::MemorySerializer reading;
    reading.BeginRead();
    EXPECT_FALSE(reading.WriteBool("A", true));
    std::uint64_t count = 7;
    EXPECT_EQ(reading.GetBuffer(count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(MemorySerializerTest, ReadsThatFailLeaveTheDestinationAlone)
{
    ZV::MemorySerializer archive;
    ASSERT_TRUE(archive.WriteBool("A", true));
    ASSERT_TRUE(archive.WriteUInt64("B", 5));
    const std::vector<std::uint8_t> bytes = BufferOf(archive);

    ZV::MemorySerializer reader;
    LoadBuffer(reader, bytes);
    std::uint64_t value = 77;
    EXPECT_FALSE(reader.ReadUInt64("A", value)) << "stored length 1 is not 8";
    EXPECT_EQ(value, 77u);
    EXPECT_FALSE(reader.ReadUInt64("B", value)) << "records are found by position only";
    EXPECT_EQ(value, 77u);
    bool flag = false;
    EXPECT_FALSE(reader.ReadBool("C", flag)) << "wrong key";
    EXPECT_FALSE(flag);
    EXPECT_FALSE(reader.ReadBool("AA", flag)) << "longer key with the same start";
    EXPECT_TRUE(reader.ReadBool("A", flag)) << "a failed read does not move the position";
    EXPECT_TRUE(flag);

    ZV::MemorySerializer unverified;
    LoadBuffer(unverified, bytes);
    unverified.SetVerifyKeys(false);
    flag = false;
    // With key checks off, the next record is taken whatever key is asked for, as long as its
    // length fits: asking for B returns the 1-byte value of A, and a null key then reads the
    // 8-byte B.
    EXPECT_TRUE(unverified.ReadBool("B", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(unverified.ReadUInt64(nullptr, value));
    EXPECT_EQ(value, 5u);

    ZV::MemorySerializer writer;
    EXPECT_FALSE(writer.ReadBool("A", flag)) << "a writing archive cannot read";
    // The next record here is B with 8 bytes, so the null destination alone makes this fail.
    EXPECT_FALSE(reader.ReadBytes("B", 8, nullptr));
}

// A stored buffer comes from outside: damaged records must fail without reading past the buffer and
// without filling anything.
TEST(MemorySerializerTest, DamagedBuffersFailCleanly)
{
    ZV::MemorySerializer archive;
    const std::uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(archive.WriteBytes("Key", payload, 8));
    const std::vector<std::uint8_t> good = BufferOf(archive); // 8 + 3 + 1 + 8 + 8 = 28 bytes
    ASSERT_EQ(good.size(), 28u);

    // Returns a copy of the good record with one 8-byte length overwritten, low byte first. Offset
    // 0 holds the key length and offset 12 the data length, after 8 + 3 + 1 bytes.
    const auto withLength = [&](std::size_t offset, std::uint64_t length) {
        std::vector<std::uint8_t> bytes = good;
        for (int i = 0; i < 8; ++i)
            bytes[offset + std::size_t(i)] = std::uint8_t(length >> (8 * i));
        return bytes;
    };
    struct Case
    {
        std::string what;
        std::vector<std::uint8_t> bytes;
    };
    // The wrapping values would defeat a bounds check made by plain addition: the data starts at
    // 20, and 20 + (2^64 - 6) wraps to 14, which looks as if it were inside the 28 bytes.
    std::vector<Case> cases = {
        {"key length 0", withLength(0, 0)},
        {"key length 128", withLength(0, 128)},
        {"key length past the end", withLength(0, 1ull << 63)},
        {"key length wraps", withLength(0, ~0ull)},
        {"data length one too long", withLength(12, 9)},
        {"data length past the end", withLength(12, 1ull << 62)},
        {"data length wraps", withLength(12, ~0ull - 5)},
        {"missing terminator", [&] { auto b = good; b[11] = 'x'; return b; }()},
    };
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        cases.push_back({"truncated to " + std::to_string(cut), std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(cut))});

    // The structure of a record is checked even when keys are not verified, so each case has to
    // fail both ways.
    for (bool verify : {true, false})
    {
        for (const Case& c : cases)
        {
            ZV::MemorySerializer reader;
            LoadBuffer(reader, c.bytes);
            reader.SetVerifyKeys(verify);
            std::uint8_t destination[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
            EXPECT_FALSE(reader.ReadBytes("Key", 8, destination)) << c.what;
            for (std::uint8_t b : destination)
                ASSERT_EQ(b, 0xEE) << c.what;
        }
    }

    ZV::MemorySerializer reader;
    LoadBuffer(reader, good);
    std::uint8_t destination[8] = {};
    EXPECT_TRUE(reader.ReadBytes("Key", 8, destination)) << "the undamaged record reads";
}

TEST(MemorySerializerTest, ImpossibleBufferSizeIsRefused)
{
    ZV::MemorySerializer archive;
    ASSERT_TRUE(archive.WriteBool("A", true));
    EXPECT_FALSE(archive.ResizeBuffer(~0ull));
    // The record takes 8 + 1 + 1 + 8 + 1 = 19 bytes. The refused resize keeps it, while BeginWrite
    // starts again from empty.
    EXPECT_EQ(archive.GetStoredSize(), 19u);
    archive.BeginWrite();
    EXPECT_EQ(archive.GetStoredSize(), 0u);
}

} // namespace
