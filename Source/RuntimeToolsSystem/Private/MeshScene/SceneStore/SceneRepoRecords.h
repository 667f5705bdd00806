#pragma once

// The fixed-layout records that a scene file keeps in its blob columns: object info (version 3),
// image info (version 1) and material info (version 1). All numbers are little-endian. Readers treat
// the bytes as hostile: every read is bounds-checked and a record that does not hold together is
// refused as a whole.

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Image/Image.h"
#include "Math/Quat.h"
#include "Math/Vector.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace ZV::SceneRecords
{
constexpr int64 ObjectInfoFixedBytes = 116;
constexpr int64 ObjectInfoMinReadBytes = 112;
constexpr int64 ImageInfoBytes = 32;
constexpr int64 MaterialInfoFixedBytes = 52;
/** Material slots an object record may claim; far above any real set, it bounds a crafted count. */
constexpr int32 MaxMaterialSlots = 1 << 16;

struct FObjectInfo
{
    int32 Version = 3;
    int32 ObjectKind = 0;
    FQuat Rotation = FQuat::Identity;
    FVector Translation = FVector(0, 0, 0);
    FVector Scale = FVector(1, 1, 1);
    int32 MeshKey = 0;
    /** Empty for records without slots (versions below 3 included). */
    std::vector<int32> MaterialKeys;
};

struct FImageInfo
{
    int32 Width = 0;
    int32 Height = 0;
    int32 NumSlices = 1;
    ERawImageFormat::Type Format = ERawImageFormat::BGRA8;
    bool bSRGB = true;
};

struct FMaterialInfo
{
    int32 ImageKey = -1;
    float Metallic = 0.0f;
    float Roughness = 0.5f;
    float Specular = 0.5f;
    FString Name;
};

/** The 116 + 4 x N bytes of a version-3 object record. */
std::vector<uint8> EncodeObjectInfo(const FObjectInfo& Info);
/** Null for fewer than 112 bytes or a version outside 0..3. Slots are read only from a version-3
    record of at least 116 + 4 x N bytes with 0 < N <= MaxMaterialSlots. */
std::optional<FObjectInfo> DecodeObjectInfo(std::span<const uint8> Bytes);

/** Code stored for an in-memory format; 0 for formats that cannot be read back. */
uint8 EncodePixelFormat(ERawImageFormat::Type Format);
/** The in-memory format of a stored code; null for 0, 3 and every value above 9. */
std::optional<ERawImageFormat::Type> DecodePixelFormat(uint8 Code);

std::vector<uint8> EncodeImageInfo(const FImage& Image);
/** Null unless the record has 32 bytes or more, version 0 or 1, positive sizes and a readable format. */
std::optional<FImageInfo> DecodeImageInfo(std::span<const uint8> Bytes);
/** Builds the image when Pixels holds at least the bytes its size and format need (computed in 64
    bits, bounded by FImage::MaxPixels); only those bytes are copied. False leaves OutImage alone. */
bool MakeImageFromRecord(const FImageInfo& Info, std::span<const uint8> Pixels, FImage& OutImage);

std::vector<uint8> EncodeMaterialInfo(const FMaterialInfo& Info);
/** Null for fewer than 52 bytes or a version other than 0 and 1. The name is read only when the
    record holds all its L bytes; a final zero byte is dropped. */
std::optional<FMaterialInfo> DecodeMaterialInfo(std::span<const uint8> Bytes);

/** "base" for suffix -1 (or any negative one), else "base\t<suffix>". */
FString EncodeObjectName(const FString& BaseName, int32 Suffix);
/** Splits at the first TAB; digits after it give the suffix, -1 when missing or below 1. */
void DecodeObjectName(const FString& Stored, FString& OutBaseName, int32& OutSuffix);
} // namespace ZV::SceneRecords
