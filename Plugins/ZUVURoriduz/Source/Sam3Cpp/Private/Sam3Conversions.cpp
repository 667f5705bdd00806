// Image and mask conversions of the segmentation service.

#include "Sam3Conversions.h"

#include "Sam3CppSubsystem.h"

// Converts pixels in both directions between engine images and the SAM library's records.
// ToSam3Image checks format and size before it writes anything, then expands grey or reorders BGRA
// into tightly packed RGB. ToSam3Mask copies a library mask into a value that owns its bytes, so
// it outlives the library's result.
bool ToSam3Image(const FImage& Image, FSam3PackedImage& Out)
{
    if (Image.SizeX <= 0 || Image.SizeY <= 0 || Image.RawData.empty())
        return false;
    if (Image.Format != ERawImageFormat::G8 && Image.Format != ERawImageFormat::BGRA8)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "ToSam3Image: unsupported FImage format %d (use BGRA8 or G8)", int32(Image.Format));
        return false;
    }
    // Widened before multiplying, since 65536 x 65536 is 2^32 and does not fit in 32 bits. A
    // 640x480 BGRA8 image has 307200 pixels, needs 1228800 bytes and yields 921600 bytes of RGB.
    const int64 Pixels = int64(Image.SizeX) * int64(Image.SizeY);
    const int64 Needed = Pixels * Image.GetBytesPerPixel();
    if (Pixels > FImage::MaxPixels || int64(Image.RawData.size()) < Needed)
    {
        UE_LOG(LogSam3CppSubsystem, Error, "ToSam3Image: %lld byte(s) do not hold a %dx%d image (%lld needed)",
               (long long)Image.RawData.size(), Image.SizeX, Image.SizeY, (long long)Needed);
        return false;
    }
    Out.Width = Image.SizeX;
    Out.Height = Image.SizeY;
    Out.Rgb.resize(size_t(Pixels) * 3);
    const uint8* Source = Image.RawData.data();
    uint8* Dest = Out.Rgb.data();
    if (Image.Format == ERawImageFormat::G8)
        for (int64 Index = 0; Index < Pixels; ++Index, Dest += 3)
            Dest[0] = Dest[1] = Dest[2] = Source[Index];
    else
        for (int64 Index = 0; Index < Pixels; ++Index, Source += 4, Dest += 3)
        {
            // The source order is blue, green, red, alpha; red and blue swap places and alpha is
            // dropped.
            Dest[0] = Source[2];
            Dest[1] = Source[1];
            Dest[2] = Source[0];
        }
    return true;
}

FSam3Mask ToSam3Mask(const Sam3Abi::sam3_result_mask& Record)
{
    FSam3Mask Mask;
    Mask.Width = Record.width;
    Mask.Height = Record.height;
    Mask.AuxValue1 = Record.aux_value_1;
    Mask.AuxValue2 = Record.aux_value_2;
    Mask.InstanceId = Record.instance_id;
    Mask.Box = FBox2f(FVector2f(Record.box.min_x, Record.box.min_y), FVector2f(Record.box.max_x, Record.box.max_y));
    Mask.Score = Record.score;
    const int64 Bytes = int64(Record.width) * int64(Record.height);
    // When this test fails, Width and Height keep the record's values while Data stays empty, so
    // readers must check Data and not the size alone.
    if (Record.width > 0 && Record.height > 0 && Bytes <= FImage::MaxPixels && Record.data)
        Mask.Data.assign(Record.data, Record.data + Bytes);
    return Mask;
}
