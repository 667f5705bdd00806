/*
 * Round-trips and damages the byte records a scene file stores for images, objects, materials and
 * names. A record is encoded from a known value, then bytes are overwritten at fixed offsets or
 * cut from the end, and the decoder must either refuse it or drop just the part it cannot trust.
 * The offsets and sizes written here pin the stored layout, so a change to the encoders has to
 * keep them.
 */
#include "MeshScene/SceneStore/SceneRepoRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace ZV::SceneRecords;

// Only the header is encoded, so the image needs no pixels. Byte 20 holds the pixel format code,
// and writing it directly lets a row carry codes such as 0 or 10.
std::vector<uint8> ImageRecord(int32 Width, int32 Height, int32 Slices, uint8 Code)
{
    FImage Image;
    Image.SizeX = Width;
    Image.SizeY = Height;
    Image.NumSlices = Slices;
    std::vector<uint8> Bytes = EncodeImageInfo(Image);
    Bytes[20] = Code;
    return Bytes;
}

struct FImageRowCase
{
    const char* Name;
    int32 Width, Height, Slices;
    uint8 Code;
    int64 PixelBytes;
    bool bReadable;
};

// Sizes are checked against the pixel blob in 64 bits: a crafted row never makes the reader copy
// past the blob, and products that overflow 32 bits are refused.
const FImageRowCase ImageRows[] = {
    {"exact BGRA8", 4, 2, 1, 2, 32, true},
    {"two slices", 2, 2, 2, 1, 8, true},
    {"blob one byte short", 4, 2, 1, 2, 31, false},
    {"RGBA32F needs 16 per pixel", 2, 1, 1, 7, 16, false},
    {"huge size, tiny blob", 65536, 65536, 1, 2, 64, false},
    {"unreadable code 0", 1, 1, 1, 0, 4, false},
    {"unreadable code 3", 1, 1, 1, 3, 4, false},
    {"code above 9", 1, 1, 1, 10, 4, false},
    {"zero width", 0, 1, 1, 2, 4, false},
};

TEST(SceneStoreRecords, ImageRowsMustHoldTheirPixels)
{
    for (const FImageRowCase& Case : ImageRows)
    {
        SCOPED_TRACE(Case.Name);
        const std::optional<FImageInfo> Info = DecodeImageInfo(ImageRecord(Case.Width, Case.Height, Case.Slices, Case.Code));
        const std::vector<uint8> Pixels(size_t(Case.PixelBytes), 7);
        FImage Image;
        // Either step may refuse a row. The huge row has 65536 × 65536 = 2^32 pixels, which wraps
        // to 0 in 32 bits and would then fit its 64-byte blob.
        const bool bRead = Info && MakeImageFromRecord(*Info, Pixels, Image);
        EXPECT_EQ(bRead, Case.bReadable);
        if (bRead) EXPECT_TRUE(Image.IsDataValid());
    }
}

TEST(SceneStoreRecords, ObjectRecordRoundTripsAndRefusesShortOrClaimingSlots)
{
    FObjectInfo Info;
    Info.Translation = FVector(1, 2, 3);
    Info.Scale = FVector(2, 2, 2);
    Info.MeshKey = 5;
    Info.MaterialKeys = {0, -1, 2};
    std::vector<uint8> Bytes = EncodeObjectInfo(Info);
    // 116 fixed bytes, the last four being the slot count at offset 112, then three 4-byte slots.
    ASSERT_EQ(Bytes.size(), 116u + 12u);
    const std::optional<FObjectInfo> Read = DecodeObjectInfo(Bytes);
    ASSERT_TRUE(Read);
    EXPECT_EQ(Read->MeshKey, 5);
    EXPECT_EQ(Read->Translation, Info.Translation);
    EXPECT_EQ(Read->MaterialKeys, Info.MaterialKeys);

    // A slot count larger than the record reads no slots rather than reading past the blob.
    const int32 Claimed = 1000;
    std::memcpy(Bytes.data() + 112, &Claimed, 4);
    ASSERT_TRUE(DecodeObjectInfo(Bytes));
    EXPECT_TRUE(DecodeObjectInfo(Bytes)->MaterialKeys.empty());

    // 111 bytes end before the slot count, so the whole record is refused.
    EXPECT_FALSE(DecodeObjectInfo(std::span<const uint8>(Bytes.data(), 111)));
    const int32 BadVersion = 4;
    std::memcpy(Bytes.data(), &BadVersion, 4);
    EXPECT_FALSE(DecodeObjectInfo(Bytes));
}

TEST(SceneStoreRecords, MaterialNameIsReadOnlyWhenWhollyPresent)
{
    std::vector<uint8> Bytes = EncodeMaterialInfo({3, 0.25f, 0.75f, 0.5f, "Wood"});
    // 52 fixed bytes plus the four of "Wood". Dropping one leaves the name incomplete, so it reads
    // as empty while the record still decodes; 51 bytes cut into the fixed part.
    ASSERT_EQ(Bytes.size(), 56u);
    EXPECT_EQ(DecodeMaterialInfo(Bytes)->Name, "Wood");
    EXPECT_EQ(DecodeMaterialInfo(Bytes)->ImageKey, 3);
    Bytes.pop_back();
    ASSERT_TRUE(DecodeMaterialInfo(Bytes));
    EXPECT_EQ(DecodeMaterialInfo(Bytes)->Name, "");
    EXPECT_FALSE(DecodeMaterialInfo(std::span<const uint8>(Bytes.data(), 51)));
}

TEST(SceneStoreRecords, NamesKeepTheirSuffix)
{
    EXPECT_EQ(EncodeObjectName("Box", 3), "Box\t3");
    EXPECT_EQ(EncodeObjectName("Box", -1), "Box");
    // A suffix of 0 or one that is no number reads as -1, meaning none, yet the tab still ends the
    // base.
    const std::pair<const char*, int32> Stored[] = {{"Box\t3", 3}, {"Box\t0", -1}, {"Box", -1}, {"Box\tx", -1}};
    for (const auto& [Text, Suffix] : Stored)
    {
        FString Base;
        int32 ReadSuffix = 0;
        DecodeObjectName(Text, Base, ReadSuffix);
        EXPECT_EQ(Base, "Box") << Text;
        EXPECT_EQ(ReadSuffix, Suffix) << Text;
    }
}
}
