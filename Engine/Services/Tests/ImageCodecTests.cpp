/*
 * Encodes generated images as PNG and JPEG through the image wrapper module, decodes them again
 * and compares pixels, sizes and formats. PNG has to return exact bytes, while JPEG is held to a
 * mean difference. Further tests cover row padding, detection by content, and saving and loading
 * files. The damaged inputs are made from valid encodings by cutting them, overwriting bytes or
 * rewriting the size in the header, and a failed decode must leave the destination image as it
 * was.
 */
#include "Image/ImageUtils.h"
#include "ImageWrapper/IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace
{
// A smooth colour field with a soft alpha ramp: what textures look like, and what JPEG keeps well.
FImage MakeSmoothImage(int32 SizeX, int32 SizeY)
{
    FImage Image(SizeX, SizeY, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int32 Y = 0; Y < SizeY; ++Y)
        for (int32 X = 0; X < SizeX; ++X)
        {
            // The cast widens the index before the multiplication; each BGRA8 pixel takes 4 bytes
            // and rows follow each other without padding.
            uint8* Pixel = Image.RawData.data() + (size_t(Y) * SizeX + X) * 4;
            Pixel[0] = uint8(255 * X / SizeX);
            Pixel[1] = uint8(255 * Y / SizeY);
            Pixel[2] = uint8((X + Y) * 255 / (SizeX + SizeY));
            // Alpha falls from 255 in the first row but never reaches 0: with 64 rows the last one
            // gets 255 - 63 * 200 / 64 = 59.
            Pixel[3] = uint8(255 - Y * 200 / SizeY);
        }
    return Image;
}

// Every byte value somewhere, so that a lossless codec has to keep exact bytes.
FImage MakeNoiseImage(int32 SizeX, int32 SizeY, ERawImageFormat::Type Format)
{
    FImage Image(SizeX, SizeY, Format, EGammaSpace::sRGB);
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    uint32 State = 12345;
    for (uint8& Byte : Image.RawData)
    {
        State = State * 1664525u + 1013904223u;
        // Takes the top byte, since the low bits of such a generator repeat after short periods.
        Byte = uint8(State >> 24);
    }
    return Image;
}

IImageWrapperModule& ImageWrapperModule()
{
    return FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
}

// Returns an empty vector when the wrapper is missing or refuses the pixels. Any format other than
// G8 is handed over as 8-bit BGRA, so callers must pass G8 or BGRA8 images only.
std::vector<uint8> Encode(const FImage& Image, EImageFormat Format, int32 Quality = 0)
{
    const std::shared_ptr<IImageWrapper> Wrapper = ImageWrapperModule().CreateImageWrapper(Format);
    const bool bGrey = Image.Format == ERawImageFormat::G8;
    if (!Wrapper || !Wrapper->SetRaw(Image.RawData.data(), int64(Image.RawData.size()), Image.SizeX, Image.SizeY,
                                     bGrey ? ERGBFormat::Gray : ERGBFormat::BGRA, 8))
    {
        return {};
    }
    return Wrapper->GetCompressed(Quality);
}

// Averages over the first Channels bytes of every Stride, so 4 and 3 compare colour and skip
// alpha. For {10, 20, 30, 255} against {12, 20, 27, 0} that gives (2 + 0 + 3) / 3, about 1.67.
// Only pixels present in both buffers count, and with none to compare the huge result fails any
// upper bound.
double MeanByteDifference(const std::vector<uint8>& A, const std::vector<uint8>& B, int Stride, int Channels)
{
    double Total = 0;
    size_t Count = 0;
    for (size_t I = 0; I + Stride <= A.size() && I + Stride <= B.size(); I += Stride)
        for (int C = 0; C < Channels; ++C, ++Count) Total += std::abs(int(A[I + C]) - int(B[I + C]));
    return Count ? Total / Count : 1e9;
}

// PNG stores its integers with the most significant byte first: 100000 becomes 00 01 86 A0.
void WriteBigEndian32(uint8* Bytes, uint32 Value)
{
    Bytes[0] = uint8(Value >> 24), Bytes[1] = uint8(Value >> 16), Bytes[2] = uint8(Value >> 8), Bytes[3] = uint8(Value);
}

// The CRC-32 that PNG chunks carry.
uint32 Crc32(const uint8* Bytes, size_t Size)
{
    uint32 Crc = 0xFFFFFFFFu;
    for (size_t I = 0; I < Size; ++I)
    {
        Crc ^= Bytes[I];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when a 1 is shifted out.
        for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
    }
    return ~Crc;
}

// Claims another size in the IHDR chunk and gives the chunk a correct checksum again, so that
// only the claim itself can make a reader refuse the file.
std::vector<uint8> WithPngSize(std::vector<uint8> Png, uint32 Width, uint32 Height)
{
    // The 8-byte signature and the chunk's length and type, 4 bytes each, put the width at offset
    // 16 and the height at 20. Png is a copy, so the caller's bytes stay as they were; it must
    // hold at least the complete IHDR chunk, 33 bytes.
    WriteBigEndian32(Png.data() + 16, Width);
    WriteBigEndian32(Png.data() + 20, Height);
    // Has to follow both size writes. The checksum covers the 4 type bytes and 13 data bytes from
    // offset 12, which is 17 in all, and is stored right behind them at 29.
    WriteBigEndian32(Png.data() + 29, Crc32(Png.data() + 12, 17));
    return Png;
}

// Rewrites the frame header (SOF0) of a baseline JPEG to claim another size.
std::vector<uint8> WithJpegSize(std::vector<uint8> Jpeg, uint16 Width, uint16 Height)
{
    // Starts behind the two-byte start-of-image marker; the bound keeps the writes up to I + 8
    // inside the buffer.
    for (size_t I = 2; I + 9 < Jpeg.size(); ++I)
    {
        if (Jpeg[I] == 0xFF && Jpeg[I + 1] == 0xC0)
        {
            // The marker is followed by two length bytes and one precision byte, which puts the
            // height at I + 5. Height comes before width here, the reverse of PNG.
            Jpeg[I + 5] = uint8(Height >> 8), Jpeg[I + 6] = uint8(Height);
            Jpeg[I + 7] = uint8(Width >> 8), Jpeg[I + 8] = uint8(Width);
            return Jpeg;
        }
    }
    // Marks the test as failed but carries on, so the caller gets the bytes back unchanged.
    ADD_FAILURE() << "no baseline frame header";
    return Jpeg;
}

// Position just after the start-of-scan header, where the entropy-coded data begins.
size_t ScanDataStart(const std::vector<uint8>& Jpeg)
{
    for (size_t I = 2; I + 3 < Jpeg.size(); ++I)
    {
        // The length field counts its own two bytes but not the marker. With the marker at 600 and
        // a length of 12, the data begins at 600 + 2 + 12 = 614.
        if (Jpeg[I] == 0xFF && Jpeg[I + 1] == 0xDA) return I + 2 + ((size_t(Jpeg[I + 2]) << 8) | Jpeg[I + 3]);
    }
    ADD_FAILURE() << "no scan";
    return Jpeg.size();
}

TEST(ImageCodec, PngKeepsEveryByteOfColourAndGreyImages)
{
    for (const ERawImageFormat::Type Format : {ERawImageFormat::BGRA8, ERawImageFormat::G8})
    {
        SCOPED_TRACE(int(Format));
        // Odd, unequal sides would expose swapped dimensions or an assumed row alignment. In the
        // BGRA8 case the noise fills alpha as well.
        const FImage Source = MakeNoiseImage(37, 23, Format);
        const std::vector<uint8> Png = Encode(Source, EImageFormat::PNG);
        ASSERT_FALSE(Png.empty());
        FImage Decoded;
        ASSERT_TRUE(FImageUtils::DecompressImage(Png.data(), int64(Png.size()), Decoded));
        EXPECT_EQ(Decoded.Format, Format);
        EXPECT_EQ(Decoded.GammaSpace, EGammaSpace::sRGB);
        EXPECT_EQ(Decoded.SizeX, 37);
        EXPECT_EQ(Decoded.SizeY, 23);
        EXPECT_EQ(Decoded.RawData, Source.RawData);
    }
}

TEST(ImageCodec, RawLayoutsAreHonouredBothWays)
{
    // One BGRA pixel row given with padding between rows, read back as RGBA and as grey.
    const uint8 Padded[] = {10, 20, 30, 40, 50, 60, 70, 80, 0xEE, 0xEE, 90, 100, 110, 120, 130, 140, 150, 160, 0xEE, 0xEE};
    const std::shared_ptr<IImageWrapper> Writer = ImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
    // Two pixels take 8 bytes and the stride is 10, so each row ends in two 0xEE bytes that must
    // not reach the image.
    ASSERT_TRUE(Writer->SetRaw(Padded, sizeof(Padded), 2, 2, ERGBFormat::BGRA, 8, 10));
    const std::vector<uint8> Png = Writer->GetCompressed(100);

    const std::shared_ptr<IImageWrapper> Reader = ImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
    ASSERT_TRUE(Reader->SetCompressed(Png.data(), int64(Png.size())));
    EXPECT_EQ(Reader->GetWidth(), 2);
    EXPECT_EQ(Reader->GetHeight(), 2);
    std::vector<uint8> Rgba;
    ASSERT_TRUE(Reader->GetRaw(ERGBFormat::RGBA, 8, Rgba));
    // Blue and red trade places, as in {10, 20, 30, 40} to {30, 20, 10, 40}, and no padding byte
    // appears.
    EXPECT_EQ(Rgba, (std::vector<uint8>{30, 20, 10, 40, 70, 60, 50, 80, 110, 100, 90, 120, 150, 140, 130, 160}));
    std::vector<uint8> Grey;
    ASSERT_TRUE(Reader->GetRaw(ERGBFormat::Gray, 8, Grey));
    EXPECT_EQ(Grey.size(), 4u);

    // Starts out filled, so the check below proves that a refused GetRaw clears the output.
    std::vector<uint8> Unchanged = {1};
    EXPECT_FALSE(Reader->GetRaw(ERGBFormat::BGRA, 16, Unchanged)) << "only 8-bit layouts are served";
    EXPECT_TRUE(Unchanged.empty());
    // Needs 10 bytes for the first row and 8 for the second, 18 in all. The next call offers 17
    // and is refused; the one after has a stride of 7, less than the 8 bytes of a row.
    EXPECT_TRUE(Writer->SetRaw(Padded, sizeof(Padded) - 2, 2, 2, ERGBFormat::BGRA, 8, 10)) << "the last row needs no padding";
    EXPECT_FALSE(Writer->SetRaw(Padded, sizeof(Padded) - 3, 2, 2, ERGBFormat::BGRA, 8, 10)) << "last row cut short";
    EXPECT_FALSE(Writer->SetRaw(Padded, sizeof(Padded), 2, 2, ERGBFormat::BGRA, 8, 7)) << "rows overlap";
    EXPECT_FALSE(Writer->SetRaw(Padded, sizeof(Padded), 0, 2, ERGBFormat::BGRA, 8));
    EXPECT_FALSE(Writer->SetRaw(Padded, sizeof(Padded), 1, 1, ERGBFormat::Invalid, 8));
    // Writer had accepted pixels a few lines earlier, so this also shows that a later refusal
    // drops them.
    EXPECT_TRUE(Writer->GetCompressed().empty()) << "a refused SetRaw leaves nothing to encode";
}

TEST(ImageCodec, JpegComesBackCloseAndGreyStaysGrey)
{
    const FImage Source = MakeSmoothImage(96, 64);
    const std::vector<uint8> Jpeg = Encode(Source, EImageFormat::JPEG, 90);
    ASSERT_FALSE(Jpeg.empty());
    FImage Decoded;
    ASSERT_TRUE(FImageUtils::DecompressImage(Jpeg.data(), int64(Jpeg.size()), Decoded));
    ASSERT_EQ(Decoded.Format, ERawImageFormat::BGRA8);
    ASSERT_EQ(Decoded.SizeX, 96);
    // Alpha is left out because the source has a ramp there, while the decoded JPEG is opaque
    // throughout.
    EXPECT_LT(MeanByteDifference(Decoded.RawData, Source.RawData, 4, 3), 2.0);
    for (size_t I = 3; I < Decoded.RawData.size(); I += 4) ASSERT_EQ(Decoded.RawData[I], 255) << "JPEG has no alpha";

    FImage Grey;
    ASSERT_TRUE(Source.CopyTo(Grey, ERawImageFormat::G8, EGammaSpace::sRGB));
    const std::vector<uint8> GreyJpeg = Encode(Grey, EImageFormat::JPEG, 95);
    FImage GreyDecoded;
    ASSERT_TRUE(FImageUtils::DecompressImage(GreyJpeg.data(), int64(GreyJpeg.size()), GreyDecoded));
    // A one-channel JPEG has to decode to G8 and not be widened to BGRA8.
    EXPECT_EQ(GreyDecoded.Format, ERawImageFormat::G8);
    EXPECT_LT(MeanByteDifference(GreyDecoded.RawData, Grey.RawData, 1, 1), 1.5);

    const std::vector<uint8> Rough = Encode(Source, EImageFormat::JPEG, 5);
    EXPECT_LT(Rough.size(), Jpeg.size()) << "quality reaches the encoder";
}

TEST(ImageCodec, FormatsAreDetectedByContent)
{
    IImageWrapperModule& Module = ImageWrapperModule();
    const std::vector<uint8> Png = Encode(MakeSmoothImage(4, 4), EImageFormat::PNG);
    const std::vector<uint8> Jpeg = Encode(MakeSmoothImage(4, 4), EImageFormat::JPEG);
    const uint8 Bitmap[] = {'B', 'M', 0, 0, 0, 0};
    EXPECT_EQ(Module.DetectImageFormat(Png.data(), int64(Png.size())), EImageFormat::PNG);
    EXPECT_EQ(Module.DetectImageFormat(Jpeg.data(), int64(Jpeg.size())), EImageFormat::JPEG);
    EXPECT_EQ(Module.DetectImageFormat(Bitmap, sizeof(Bitmap)), EImageFormat::Invalid);
    // The PNG signature is 8 bytes long, so 7 of them are not enough to identify the format.
    EXPECT_EQ(Module.DetectImageFormat(Png.data(), 7), EImageFormat::Invalid) << "a signature cut short";
    EXPECT_EQ(Module.DetectImageFormat(nullptr, 100), EImageFormat::Invalid);
    EXPECT_EQ(Module.CreateImageWrapper(EImageFormat::Invalid), nullptr);
}

TEST(ImageCodec, FilesAreWrittenByExtensionAndReadByContent)
{
    // The process id keeps simultaneous runs apart. Nothing here creates the folder, so the first
    // save has to make both levels itself.
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("qelmark-images-" + std::to_string(::getpid())) / "nested";
    const FImage Source = MakeNoiseImage(16, 8, ERawImageFormat::BGRA8);
    FImage Wide;
    ASSERT_TRUE(Source.CopyTo(Wide, ERawImageFormat::RGBA16F, EGammaSpace::Linear));

    const std::string PngPath = (Folder / "stamp.PNG").string(), JpegPath = (Folder / "photo.jpeg").string();
    // The upper-case extension must be recognised too.
    ASSERT_TRUE(FImageUtils::SaveImageByExtension(PngPath.c_str(), Wide)) << "converted to 8-bit on the way";
    ASSERT_TRUE(FImageUtils::SaveImageByExtension(JpegPath.c_str(), MakeSmoothImage(16, 16), 80));
    EXPECT_FALSE(FImageUtils::SaveImageByExtension((Folder / "picture.bmp").string().c_str(), Source));
    EXPECT_FALSE(FImageUtils::SaveImageByExtension((Folder / "empty.png").string().c_str(), FImage()));

    FImage Loaded;
    ASSERT_TRUE(FImageUtils::LoadImage(PngPath.c_str(), Loaded));
    // The file was saved from the half-float linear copy, yet it has to match the 8-bit original
    // exactly.
    EXPECT_EQ(Loaded.RawData, Source.RawData);
    // A JPEG under a .png name loads only if the reader goes by the content and ignores the
    // extension.
    std::filesystem::rename(JpegPath, Folder / "misnamed.png");
    ASSERT_TRUE(FImageUtils::LoadImage((Folder / "misnamed.png").string().c_str(), Loaded));
    EXPECT_EQ(Loaded.SizeX, 16);
    EXPECT_FALSE(FImageUtils::LoadImage((Folder / "absent.png").string().c_str(), Loaded));
    // Removes the per-process folder above "nested", so nothing is left behind.
    std::filesystem::remove_all(Folder.parent_path());
}

struct FHostileCase
{
    const char* Name;
    std::vector<uint8> Bytes;
};

TEST(ImageCodec, HostileFilesFailCleanlyAndLeaveTheImageAlone)
{
    const std::vector<uint8> Png = Encode(MakeNoiseImage(64, 64, ERawImageFormat::BGRA8), EImageFormat::PNG);
    const std::vector<uint8> Jpeg = Encode(MakeNoiseImage(64, 64, ERawImageFormat::BGRA8), EImageFormat::JPEG, 90);
    const std::vector<uint8> TinyPng = Encode(MakeNoiseImage(1, 1, ERawImageFormat::BGRA8), EImageFormat::PNG);
    const std::vector<uint8> TinyJpeg = Encode(MakeNoiseImage(8, 8, ERawImageFormat::BGRA8), EImageFormat::JPEG);
    // Size must not exceed the input's length, since the iterators aren't checked.
    const auto Cut = [](const std::vector<uint8>& Bytes, size_t Size) { return std::vector<uint8>(Bytes.begin(), Bytes.begin() + Size); };
    // Works on a copy, so Png and Jpeg stay valid for the other cases. The replacement must fit
    // behind At, because nothing grows the buffer.
    const auto Damaged = [](std::vector<uint8> Bytes, size_t At, std::vector<uint8> With) {
        std::copy(With.begin(), With.end(), Bytes.begin() + At);
        return Bytes;
    };
    // Lets the JPEG cases choose whether a cut falls in the headers or in the pixel data.
    const size_t Scan = ScanDataStart(Jpeg);

    const FHostileCase Cases[] = {
        {"empty", {}},
        {"PNG signature only", Cut(Png, 8)},
        {"PNG cut inside the header", Cut(Png, 20)},
        {"PNG cut inside the pixels", Cut(Png, Png.size() / 2)},
        {"PNG pixels overwritten", Damaged(Png, Png.size() / 2, std::vector<uint8>(64, 0x5A))},
        {"PNG claiming 100000 x 100000", WithPngSize(TinyPng, 100000, 100000)},
        {"PNG claiming 8000 x 8000 in a few bytes", WithPngSize(TinyPng, 8000, 8000)},
        {"PNG claiming 0 x 1", WithPngSize(TinyPng, 0, 1)},
        {"JPEG start marker only", Cut(Jpeg, 3)},
        {"JPEG cut inside the header", Cut(Jpeg, Scan - 20)},
        {"JPEG cut inside the pixels", Cut(Jpeg, Scan + (Jpeg.size() - Scan) / 2)},
        {"JPEG with a stray marker in its pixels", Damaged(Jpeg, Scan + 100, {0xFF, 0xD3})},
        {"JPEG claiming 65500 x 65500", WithJpegSize(TinyJpeg, 65500, 65500)},
        {"JPEG claiming 0 x 8", WithJpegSize(TinyJpeg, 0, 8)},
        {"JPEG claiming 64 x 64 with the data of 8 x 8", WithJpegSize(TinyJpeg, 64, 64)},
    };
    for (const FHostileCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Size, format and content are set to values that no case would decode to, so even a
        // partial overwrite shows.
        FImage Kept(2, 3, ERawImageFormat::G8, EGammaSpace::Linear);
        Kept.RawData = {1, 2, 3, 4, 5, 6};
        EXPECT_FALSE(FImageUtils::DecompressImage(Case.Bytes.data(), int64(Case.Bytes.size()), Kept));
        EXPECT_EQ(Kept.SizeX, 2);
        EXPECT_EQ(Kept.Format, ERawImageFormat::G8);
        EXPECT_EQ(Kept.RawData, (std::vector<uint8>{1, 2, 3, 4, 5, 6}));
    }
    // Claims beyond what the file could hold are refused from the header, before pixel memory.
    const std::shared_ptr<IImageWrapper> Reader = ImageWrapperModule().CreateImageWrapper(EImageFormat::PNG);
    // One reader takes all three claims in turn. The last one is extreme in width alone.
    for (const auto& [Width, Height] : {std::pair<uint32, uint32>{100000, 100000}, {8000, 8000}, {65536, 1}})
    {
        const std::vector<uint8> Claim = WithPngSize(TinyPng, Width, Height);
        // Already SetCompressed has to refuse, before any pixels are asked for, and the reader
        // must not report the claimed width afterwards.
        EXPECT_FALSE(Reader->SetCompressed(Claim.data(), int64(Claim.size()))) << Width << " x " << Height;
        EXPECT_EQ(Reader->GetWidth(), 0);
    }

    FImage Decoded;
    // The damaged cases were derived from these files, so decoding them here shows that the
    // failures came from the damage.
    EXPECT_TRUE(FImageUtils::DecompressImage(Png.data(), int64(Png.size()), Decoded)) << "the undamaged files still decode";
    EXPECT_TRUE(FImageUtils::DecompressImage(Jpeg.data(), int64(Jpeg.size()), Decoded));
}
} // namespace
