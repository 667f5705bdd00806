/*
 * Converts scene objects, images and materials to and from the binary records kept in the store,
 * and object names to and from text. Encoders start from a zero-filled buffer and write each field
 * at a fixed offset; gaps stay zero. Decoders check length and version before reading the fields
 * and return nothing for a record they cannot use. The offsets are repeated in each encoder and
 * decoder, so both sides must change together, and files already written depend on them.
 */
#include "MeshScene/SceneStore/SceneRepoRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace ZV::SceneRecords
{
namespace
{
// The host is little-endian (x86-64, AArch64 Linux), like the file: values are copied as they are.
template <typename T>
void Put(std::vector<uint8>& Bytes, size_t Offset, T Value)
{
    // Does no bounds check: the caller must have sized Bytes to at least Offset + sizeof(T).
    std::memcpy(Bytes.data() + Offset, &Value, sizeof(T));
}

// Copying through memcpy works at any alignment. The caller must have checked the length, as
// nothing here does.
template <typename T>
T Get(std::span<const uint8> Bytes, size_t Offset)
{
    T Value{};
    std::memcpy(&Value, Bytes.data() + Offset, sizeof(T));
    return Value;
}

// Pairs an in-memory pixel format with the number stored in the file.
struct FFormatCode
{
    ERawImageFormat::Type Format;
    uint8 Code;
};

// These codes are in saved files, so renumbering an entry would make existing images decode as
// another format. No entry uses 0, which EncodePixelFormat returns for a format not listed.
constexpr FFormatCode FormatCodes[] = {
    {ERawImageFormat::G8, 1},     {ERawImageFormat::BGRA8, 2}, {ERawImageFormat::G16, 4},
    {ERawImageFormat::RGBA16, 5}, {ERawImageFormat::RGBA16F, 6}, {ERawImageFormat::RGBA32F, 7},
    {ERawImageFormat::R16F, 8},   {ERawImageFormat::R32F, 9},
};
} // namespace

// The record is the fixed part plus 4 bytes per material slot, so two slots add 8 bytes. The slot
// count stands at offset 112 and the keys follow the fixed part.
std::vector<uint8> EncodeObjectInfo(const FObjectInfo& Info)
{
    std::vector<uint8> Bytes(size_t(ObjectInfoFixedBytes + 4 * int64(Info.MaterialKeys.size())), 0);
    // Version 3 is the one for which the decoder reads material slots.
    Put<int32>(Bytes, 0, 3);
    Put<int32>(Bytes, 8, Info.ObjectKind);
    // Ten doubles fill offsets 16 to 96, exactly up to MeshKey. DecodeObjectInfo reads them back
    // by position, so the order matters.
    const double Values[10] = {Info.Rotation.X,    Info.Rotation.Y,    Info.Rotation.Z,    Info.Rotation.W,
                               Info.Translation.X, Info.Translation.Y, Info.Translation.Z, Info.Scale.X,
                               Info.Scale.Y,       Info.Scale.Z};
    std::memcpy(Bytes.data() + 16, Values, sizeof(Values));
    Put<int32>(Bytes, 96, Info.MeshKey);
    Put<int32>(Bytes, 112, static_cast<int32>(Info.MaterialKeys.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!Info.MaterialKeys.empty())
    {
        std::memcpy(Bytes.data() + ObjectInfoFixedBytes, Info.MaterialKeys.data(), 4 * Info.MaterialKeys.size());
    }
    return Bytes;
}

// Returns nothing for a record that is too short or of an unknown version. ObjectInfoMinReadBytes
// has to reach at least offset 100, the end of MeshKey, because those fields are read without
// further checks.
std::optional<FObjectInfo> DecodeObjectInfo(std::span<const uint8> Bytes)
{
    if (int64(Bytes.size()) < ObjectInfoMinReadBytes)
    {
        return std::nullopt;
    }
    FObjectInfo Info;
    Info.Version = Get<int32>(Bytes, 0);
    if (Info.Version < 0 || Info.Version > 3)
    {
        return std::nullopt;
    }
    Info.ObjectKind = Get<int32>(Bytes, 8);
    double Values[10];
    std::memcpy(Values, Bytes.data() + 16, sizeof(Values));
    Info.Rotation = FQuat(Values[0], Values[1], Values[2], Values[3]);
    Info.Translation = FVector(Values[4], Values[5], Values[6]);
    Info.Scale = FVector(Values[7], Values[8], Values[9]);
    Info.MeshKey = Get<int32>(Bytes, 96);
    // Older versions and records shorter than the fixed part still decode, just without material
    // keys.
    if (Info.Version == 3 && int64(Bytes.size()) >= ObjectInfoFixedBytes)
    {
        const int32 NumSlots = Get<int32>(Bytes, 112);
        // The count comes from the file, so it is checked against the limit and the bytes present
        // before anything is allocated or copied. A count that does not fit leaves the keys empty
        // but keeps the object.
        if (NumSlots > 0 && NumSlots <= MaxMaterialSlots &&
            int64(Bytes.size()) >= ObjectInfoFixedBytes + 4 * int64(NumSlots))
        {
            Info.MaterialKeys.resize(size_t(NumSlots));
            std::memcpy(Info.MaterialKeys.data(), Bytes.data() + ObjectInfoFixedBytes, 4 * size_t(NumSlots));
        }
    }
    return Info;
}

uint8 EncodePixelFormat(ERawImageFormat::Type Format)
{
    for (const FFormatCode& Entry : FormatCodes)
    {
        if (Entry.Format == Format) return Entry.Code;
    }
    return 0;
}

// Codes without an entry, 0 among them, give nullopt, and DecodeImageInfo then rejects the record.
std::optional<ERawImageFormat::Type> DecodePixelFormat(uint8 Code)
{
    for (const FFormatCode& Entry : FormatCodes)
    {
        if (Entry.Code == Code) return Entry.Format;
    }
    return std::nullopt;
}

std::vector<uint8> EncodeImageInfo(const FImage& Image)
{
    std::vector<uint8> Bytes(size_t(ImageInfoBytes), 0);
    Put<int32>(Bytes, 0, 1);
    Put<int32>(Bytes, 8, Image.SizeX);
    Put<int32>(Bytes, 12, Image.SizeY);
    Put<int32>(Bytes, 16, Image.NumSlices);
    Bytes[20] = EncodePixelFormat(Image.Format);
    Bytes[21] = Image.GammaSpace == EGammaSpace::sRGB ? 1 : 0;
    return Bytes;
}

std::optional<FImageInfo> DecodeImageInfo(std::span<const uint8> Bytes)
{
    // The length test comes first, so the version is read only if its bytes exist. Reading it as
    // unsigned makes a negative version a large number, which is rejected as well.
    if (Bytes.size() < 8 || Get<uint32>(Bytes, 0) > 1 || int64(Bytes.size()) < ImageInfoBytes)
    {
        return std::nullopt;
    }
    FImageInfo Info;
    Info.Width = Get<int32>(Bytes, 8);
    Info.Height = Get<int32>(Bytes, 12);
    // A slice count of 0 or less is read as one slice.
    Info.NumSlices = std::max(1, Get<int32>(Bytes, 16));
    const std::optional<ERawImageFormat::Type> Format = DecodePixelFormat(Bytes[20]);
    if (Info.Width <= 0 || Info.Height <= 0 || !Format)
    {
        return std::nullopt;
    }
    Info.Format = *Format;
    Info.bSRGB = Bytes[21] != 0;
    return Info;
}

// Builds the image only after all checks have passed, so OutImage is untouched when this returns
// false.
bool MakeImageFromRecord(const FImageInfo& Info, std::span<const uint8> Pixels, FImage& OutImage)
{
    // The factors are widened first, because 65536 x 65536 alone already exceeds 32 bits.
    const int64 NumPixels = int64(Info.Width) * int64(Info.Height) * int64(Info.NumSlices);
    if (Info.Width <= 0 || Info.Height <= 0 || Info.NumSlices <= 0 || NumPixels > FImage::MaxPixels)
    {
        return false;
    }
    const int64 NeededBytes = NumPixels * ERawImageFormat::GetBytesPerPixel(Info.Format);
    // A 4 x 2 BGRA8 image with one slice needs 8 x 4 = 32 bytes. Fewer fail; extra bytes are
    // accepted and dropped by the assign below.
    if (NeededBytes <= 0 || int64(Pixels.size()) < NeededBytes)
    {
        return false;
    }
    OutImage.SizeX = Info.Width;
    OutImage.SizeY = Info.Height;
    OutImage.NumSlices = Info.NumSlices;
    OutImage.Format = Info.Format;
    OutImage.GammaSpace = Info.bSRGB ? EGammaSpace::sRGB : EGammaSpace::Linear;
    OutImage.RawData.assign(Pixels.begin(), Pixels.begin() + NeededBytes);
    return true;
}

// The name follows the fixed part without a terminator, and its byte length is stored at offset
// 48.
std::vector<uint8> EncodeMaterialInfo(const FMaterialInfo& Info)
{
    std::vector<uint8> Bytes(size_t(MaterialInfoFixedBytes) + Info.Name.size(), 0);
    Put<int32>(Bytes, 0, 1);
    Put<int32>(Bytes, 12, Info.ImageKey);
    Put<float>(Bytes, 16, Info.Metallic);
    Put<float>(Bytes, 20, Info.Roughness);
    Put<float>(Bytes, 24, Info.Specular);
    Put<int32>(Bytes, 48, static_cast<int32>(Info.Name.size()));
    std::memcpy(Bytes.data() + MaterialInfoFixedBytes, Info.Name.data(), Info.Name.size());
    return Bytes;
}

std::optional<FMaterialInfo> DecodeMaterialInfo(std::span<const uint8> Bytes)
{
    if (Bytes.size() < 8 || Get<uint32>(Bytes, 0) > 1 || int64(Bytes.size()) < MaterialInfoFixedBytes)
    {
        return std::nullopt;
    }
    FMaterialInfo Info;
    Info.ImageKey = Get<int32>(Bytes, 12);
    Info.Metallic = Get<float>(Bytes, 16);
    Info.Roughness = Get<float>(Bytes, 20);
    Info.Specular = Get<float>(Bytes, 24);
    const int32 NameBytes = Get<int32>(Bytes, 48);
    // If the stated length runs past the record, the name keeps its default and the other fields
    // are still returned.
    if (NameBytes > 0 && int64(Bytes.size()) >= MaterialInfoFixedBytes + int64(NameBytes))
    {
        const char* Name = reinterpret_cast<const char*>(Bytes.data() + MaterialInfoFixedBytes);
        size_t Length = size_t(NameBytes);
        // Accepts names stored with a terminator: 4 bytes holding "Red" and a zero byte give
        // "Red".
        if (Name[Length - 1] == '\0') --Length;
        Info.Name.assign(Name, Length);
    }
    return Info;
}

// The suffix follows the base name after a tab, so "Cube" with suffix 2 becomes "Cube\t2". A
// negative suffix means none, and the name is stored alone.
FString EncodeObjectName(const FString& BaseName, int32 Suffix)
{
    return Suffix < 0 ? BaseName : FString::Printf("%s\t%d", BaseName.c_str(), Suffix);
}

void DecodeObjectName(const FString& Stored, FString& OutBaseName, int32& OutSuffix)
{
    const size_t Tab = Stored.find('\t');
    // Without a tab, Tab is npos and substr returns the whole text as the base name.
    OutBaseName = Stored.substr(0, Tab);
    OutSuffix = -1;
    if (Tab == FString::npos) return;
    int64 Value = 0;
    bool bAnyDigit = false;
    // Stops at the first character that is not a digit, so "Cube\t12x" gives suffix 12.
    for (size_t i = Tab + 1; i < Stored.size() && std::isdigit(static_cast<unsigned char>(Stored[i])); ++i)
    {
        // Capping after every digit keeps the next multiplication well inside 64 bits, however
        // many digits follow.
        Value = std::min<int64>(Value * 10 + (Stored[i] - '0'), INT32_MAX);
        bAnyDigit = true;
    }
    // A missing number or a value of 0 gives -1, meaning no suffix.
    OutSuffix = (bAnyDigit && Value >= 1) ? static_cast<int32>(Value) : -1;
}
} // namespace ZV::SceneRecords
