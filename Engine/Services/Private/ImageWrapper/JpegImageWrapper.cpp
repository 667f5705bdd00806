/*
 * Reads and writes JPEG through libjpeg's C interface. SetCompressed runs RunDecode without a
 * pixel buffer to get the header, and GetRaw runs it again over the kept bytes with a buffer to
 * fill. GetCompressed passes the raw pixels to RunEncode, whose destination callbacks grow a
 * malloc buffer inside the request. Inside both runs, a libjpeg failure stores its message and
 * jumps back to the setjmp there, which destroys the codec state and returns false. The calling
 * method then logs the message and returns an empty result or false.
 */
#include "ImageWrapper/JpegImageWrapper.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h first: it brings the configuration that jerror.h's message list depends on.
#include <jpeglib.h>
#include <jerror.h>

namespace
{
// A progressive file can hold any number of scans, each a pass over the whole image.
constexpr int MaxProgressiveScans = 500;
// Working memory of one decoder (whole-image coefficient buffers of progressive files).
constexpr long MaxDecoderMemory = 1L << 30;
constexpr int DefaultQuality = 85;

// ---------------------------------------------------------------------------------------------
// Errors. The error manager is the first member so that libjpeg's err pointer leads back here.

struct FJpegError
{
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Lands in the setjmp of RunDecode or RunEncode, which then returns 1. That setjmp must have run,
// and its function must still be active, before libjpeg gets a chance to fail.
[[noreturn]] void JumpOut(j_common_ptr Info)
{
    std::longjmp(reinterpret_cast<FJpegError*>(Info->err)->Jump, 1);
}

// The text is formatted before the jump, while the codec object still holds the message code and
// its parameters. It goes into FJpegError, which lives in the function being jumped to.
[[noreturn]] void FailWithLibraryMessage(j_common_ptr Info)
{
    (*Info->err->format_message)(Info, reinterpret_cast<FJpegError*>(Info->err)->Message);
    JumpOut(Info);
}

[[noreturn]] void FailWithMessage(j_common_ptr Info, const char* Message)
{
    std::snprintf(reinterpret_cast<FJpegError*>(Info->err)->Message, JMSG_LENGTH_MAX, "%s", Message);
    JumpOut(Info);
}

// libjpeg only warns about damaged data and fills the rest of the image with grey; a damaged
// file must fail instead. Warnings about metadata leave the pixels intact.
bool IsDamageWarning(int Code)
{
    return Code == JWRN_JPEG_EOF || Code == JWRN_HIT_MARKER || Code == JWRN_MUST_RESYNC || Code == JWRN_HUFF_BAD_CODE ||
           Code == JWRN_ARITH_BAD_CODE || Code == JWRN_NOT_SEQUENTIAL || Code == JWRN_BOGUS_PROGRESSION;
}

// libjpeg passes -1 for warnings and 0 or more for trace messages. Other warnings and traces are
// dropped without being printed, because this replaces the library's own handler.
void OnMessage(j_common_ptr Info, int Level)
{
    if (Level < 0 && IsDamageWarning(Info->err->msg_code)) FailWithLibraryMessage(Info);
}

// libjpeg calls this while it works through the image, so a file with too many scans is stopped
// during decoding: scan 500 passes and scan 501 fails. The is_decompressor test has to come before
// the cast, since both kinds of codec share the common header.
void OnProgress(j_common_ptr Info)
{
    if (Info->is_decompressor && reinterpret_cast<j_decompress_ptr>(Info)->input_scan_number > MaxProgressiveScans)
    {
        FailWithMessage(Info, "too many progressive scans");
    }
}

void InstallErrorHandling(FJpegError& Error)
{
    // This fills in all the default handlers, so the two replacements must come after it. The
    // default error_exit would end the process.
    jpeg_std_error(&Error.Manager);
    Error.Manager.error_exit = FailWithLibraryMessage;
    Error.Manager.emit_message = OnMessage;
    Error.Message[0] = '\0';
}

// ---------------------------------------------------------------------------------------------
// Decoding. Plain data in and out, so that a long jump out of libjpeg skips nothing.

struct FJpegDecodeRequest
{
    const uint8* Data = nullptr;
    size_t Size = 0;
    /** Null to read the header only. */
    uint8* Pixels = nullptr;
    J_COLOR_SPACE OutSpace = JCS_UNKNOWN;
    int OutComponents = 0;

    // The header, filled by every run.
    JDIMENSION Width = 0;
    JDIMENSION Height = 0;
    J_COLOR_SPACE FileSpace = JCS_UNKNOWN;
    char Message[JMSG_LENGTH_MAX] = {};
};

bool ReadOutput(jpeg_decompress_struct& Info, FJpegDecodeRequest& Request)
{
    // jpeg_read_header sets a default output colour space, so the choice must be made after it and
    // before jpeg_start_decompress, which fixes the conversion.
    Info.out_color_space = Request.OutSpace;
    jpeg_start_decompress(&Info);
    // The rows below are written into a buffer sized from the header: the output must match it.
    if (Info.output_width != Request.Width || Info.output_height != Request.Height || Info.output_components != Request.OutComponents)
    {
        std::snprintf(Request.Message, JMSG_LENGTH_MAX, "unexpected output layout");
        return false;
    }
    const size_t RowBytes = size_t(Request.Width) * size_t(Request.OutComponents);
    // libjpeg advances output_scanline by the rows it delivers, so the counter both ends the loop
    // and gives the place of the next row.
    while (Info.output_scanline < Info.output_height)
    {
        JSAMPROW Row = Request.Pixels + size_t(Info.output_scanline) * RowBytes;
        if (jpeg_read_scanlines(&Info, &Row, 1) != 1)
        {
            std::snprintf(Request.Message, JMSG_LENGTH_MAX, "decoding stopped early");
            return false;
        }
    }
    // This reads on to the end-of-image marker. A file cut off just before it can therefore still
    // fail here, after all rows have been written.
    jpeg_finish_decompress(&Info);
    return true;
}

bool RunDecode(FJpegDecodeRequest& Request)
{
    jpeg_decompress_struct Info;
    // Zeroed so that jpeg_destroy_decompress finds a null memory manager, and does nothing, if
    // creation fails before there is one.
    std::memset(&Info, 0, sizeof(Info));
    FJpegError Error;
    InstallErrorHandling(Error);
    jpeg_progress_mgr Progress;
    std::memset(&Progress, 0, sizeof(Progress));
    Progress.progress_monitor = OnProgress;
    Info.err = &Error.Manager;
    // Returns 0 when set up and 1 when JumpOut comes back. It stands before jpeg_create_decompress
    // because creation can fail as well.
    if (setjmp(Error.Jump))
    {
        // Error ends with this function, so the text is copied to the request, which the caller
        // still holds.
        std::memcpy(Request.Message, Error.Message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&Info);
        return false;
    }
    // Creation clears the structure apart from a few fields such as err. The error manager must
    // therefore be set before it, and the memory limit, progress monitor and source after it.
    jpeg_create_decompress(&Info);
    Info.mem->max_memory_to_use = MaxDecoderMemory;
    Info.progress = &Progress;
    jpeg_mem_src(&Info, Request.Data, static_cast<unsigned long>(Request.Size));
    jpeg_read_header(&Info, TRUE);
    // Replaces whatever size the caller put in, so ReadOutput compares libjpeg's output with the
    // file's own header.
    Request.Width = Info.image_width;
    Request.Height = Info.image_height;
    Request.FileSpace = Info.jpeg_color_space;
    // Without a pixel buffer the run succeeds once the header is read; no scan is decoded.
    const bool bDecoded = !Request.Pixels || ReadOutput(Info, Request);
    jpeg_destroy_decompress(&Info);
    return bDecoded;
}

// ---------------------------------------------------------------------------------------------
// Encoding into a buffer that grows with malloc, owned by the request, so that nothing leaks
// when libjpeg jumps out half-way.

struct FJpegEncodeRequest
{
    const uint8* Pixels = nullptr;
    JDIMENSION Width = 0;
    JDIMENSION Height = 0;
    int Components = 0;
    J_COLOR_SPACE InSpace = JCS_UNKNOWN;
    int Quality = DefaultQuality;

    uint8* Output = nullptr;  // freed by the caller in every case
    size_t Capacity = 0;
    size_t Size = 0;
    char Message[JMSG_LENGTH_MAX] = {};
};

// Manager must stay the first member: libjpeg only knows Info->dest, and RequestOf casts that
// pointer back to this struct.
struct FGrowingDestination
{
    jpeg_destination_mgr Manager;
    FJpegEncodeRequest* Request;
};

FJpegEncodeRequest& RequestOf(j_compress_ptr Info)
{
    return *reinterpret_cast<FGrowingDestination*>(Info->dest)->Request;
}

// Called by jpeg_start_compress. The first guess is a quarter of the raw size plus 4096 bytes:
// 100x100 RGBA gives 40000 / 4 + 4096 = 14096. The fixed part gives tiny images room for the
// headers.
void StartOutput(j_compress_ptr Info)
{
    FJpegEncodeRequest& Request = RequestOf(Info);
    Request.Capacity = size_t(Request.Width) * Request.Height * Request.Components / 4 + 4096;
    Request.Output = static_cast<uint8*>(std::malloc(Request.Capacity));
    if (!Request.Output) FailWithMessage(reinterpret_cast<j_common_ptr>(Info), "out of memory");
    Info->dest->next_output_byte = Request.Output;
    Info->dest->free_in_buffer = Request.Capacity;
}

// Called when the buffer is full, so all of the old capacity counts as data, whatever
// free_in_buffer says. A buffer of 14096 bytes becomes 28192, and writing goes on at offset 14096
// with 14096 bytes free.
boolean GrowOutput(j_compress_ptr Info)
{
    FJpegEncodeRequest& Request = RequestOf(Info);
    const size_t OldCapacity = Request.Capacity;
    auto* Grown = static_cast<uint8*>(std::realloc(Request.Output, OldCapacity * 2));
    // Request.Output is replaced only after this test. When realloc fails, the old block is still
    // allocated and the request still points to it, so the caller can free it.
    if (!Grown) FailWithMessage(reinterpret_cast<j_common_ptr>(Info), "out of memory");
    Request.Output = Grown;
    Request.Capacity = OldCapacity * 2;
    Info->dest->next_output_byte = Grown + OldCapacity;
    Info->dest->free_in_buffer = Request.Capacity - OldCapacity;
    return TRUE;
}

// Called by jpeg_finish_compress. What is not free has been written: a capacity of 14096 with 4096
// bytes left gives a size of 10000.
void FinishOutput(j_compress_ptr Info)
{
    FJpegEncodeRequest& Request = RequestOf(Info);
    Request.Size = Request.Capacity - Info->dest->free_in_buffer;
}

bool RunEncode(FJpegEncodeRequest& Request)
{
    jpeg_compress_struct Info;
    std::memset(&Info, 0, sizeof(Info));
    FJpegError Error;
    InstallErrorHandling(Error);
    FGrowingDestination Destination;
    std::memset(&Destination, 0, sizeof(Destination));
    Destination.Manager.init_destination = StartOutput;
    Destination.Manager.empty_output_buffer = GrowOutput;
    Destination.Manager.term_destination = FinishOutput;
    Destination.Request = &Request;
    Info.err = &Error.Manager;
    if (setjmp(Error.Jump))
    {
        std::memcpy(Request.Message, Error.Message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&Info);
        return false;
    }
    jpeg_create_compress(&Info);
    // Set after creation, which would have cleared it.
    Info.dest = &Destination.Manager;
    Info.image_width = Request.Width;
    Info.image_height = Request.Height;
    Info.input_components = Request.Components;
    Info.in_color_space = Request.InSpace;
    // The defaults depend on in_color_space, so that is set first: colour input is stored as YCbCr
    // and grey input as one channel. The quality comes after, as the defaults install quantisation
    // tables of their own.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, Request.Quality, TRUE);
    jpeg_start_compress(&Info, TRUE);
    const size_t RowBytes = size_t(Request.Width) * size_t(Request.Components);
    while (Info.next_scanline < Info.image_height)
    {
        // libjpeg's row type is not const, but the compressor only reads the pixels. Each call
        // moves next_scanline on.
        JSAMPROW Row = const_cast<uint8*>(Request.Pixels) + size_t(Info.next_scanline) * RowBytes;
        jpeg_write_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    return true;
}

// The EXT spaces are libjpeg-turbo extensions with four bytes per pixel. The component count of
// each space must equal GetBytesPerPixel for the same layout, or ReadOutput refuses the decoded
// output.
J_COLOR_SPACE ColorSpaceOf(ERGBFormat Format)
{
    switch (Format)
    {
    case ERGBFormat::RGBA: return JCS_EXT_RGBA;
    case ERGBFormat::BGRA: return JCS_EXT_BGRA;
    case ERGBFormat::Gray: return JCS_GRAYSCALE;
    case ERGBFormat::Invalid: break;
    }
    return JCS_UNKNOWN;
}
} // namespace

bool FJpegImageWrapper::HasSignature(const void* Data, int64 Size)
{
    const auto* Bytes = static_cast<const uint8*>(Data);
    return Bytes && Size >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF;
}

bool FJpegImageWrapper::SetCompressed(const void* CompressedData, int64 CompressedSize)
{
    Clear();
    if (!HasSignature(CompressedData, CompressedSize))
    {
        UE_LOG(LogImageWrapper, Warning, "JPEG: not a JPEG file");
        return false;
    }
    FJpegDecodeRequest Header;
    Header.Data = static_cast<const uint8*>(CompressedData);
    Header.Size = size_t(CompressedSize);
    if (!RunDecode(Header))
    {
        UE_LOG(LogImageWrapper, Warning, "JPEG: %s", Header.Message);
        return false;
    }
    // Colour files are announced as RGBA although they store three channels, as ERGBFormat is
    // handled here with one or four bytes per pixel only.
    const bool bGrey = Header.FileSpace == JCS_GRAYSCALE;
    if (!bGrey && Header.FileSpace != JCS_YCbCr && Header.FileSpace != JCS_RGB)
    {
        UE_LOG(LogImageWrapper, Warning, "JPEG: colour space %d is not supported", int(Header.FileSpace));
        return false;
    }
    if (!ImageLimits::IsAcceptedSize(Header.Width, Header.Height))
    {
        UE_LOG(LogImageWrapper, Warning, "JPEG: refused a claimed size of %ux%u pixels", Header.Width, Header.Height);
        return false;
    }
    // The casts to int32 cannot overflow, because the size check above keeps both sides within
    // 65535.
    KeepCompressed(CompressedData, CompressedSize, int32(Header.Width), int32(Header.Height), bGrey ? ERGBFormat::Gray : ERGBFormat::RGBA);
    return true;
}

bool FJpegImageWrapper::GetRaw(ERGBFormat OutFormat, int32 OutBitDepth, std::vector<uint8>& OutRawData)
{
    OutRawData.clear();
    if (!CanDecodeTo(OutFormat, OutBitDepth, "JPEG")) return false;
    // Decoding goes into a local buffer that is moved out only on success, so a failure part-way
    // leaves OutRawData empty. The int64 cast comes first so that the product is not computed in
    // 32 bits.
    std::vector<uint8> Pixels(static_cast<size_t>(int64(Width) * Height * GetBytesPerPixel(OutFormat)));
    FJpegDecodeRequest Request;
    Request.Data = Compressed.data();
    Request.Size = Compressed.size();
    Request.Pixels = Pixels.data();
    Request.OutSpace = ColorSpaceOf(OutFormat);
    Request.OutComponents = GetBytesPerPixel(OutFormat);
    Request.Width = JDIMENSION(Width);
    Request.Height = JDIMENSION(Height);
    if (!RunDecode(Request))
    {
        UE_LOG(LogImageWrapper, Warning, "JPEG: %s", Request.Message);
        return false;
    }
    OutRawData = std::move(Pixels);
    return true;
}

std::vector<uint8> FJpegImageWrapper::GetCompressed(int32 Quality)
{
    // Only pixels from SetRaw are encoded. After SetCompressed there are none, and the result is
    // empty.
    if (Raw.empty()) return {};
    FJpegEncodeRequest Request;
    Request.Pixels = Raw.data();
    Request.Width = JDIMENSION(Width);
    Request.Height = JDIMENSION(Height);
    Request.Components = GetBytesPerPixel(Format);
    Request.InSpace = ColorSpaceOf(Format);
    // Zero and negative values give 85, 40 stays 40, and 150 becomes 100.
    Request.Quality = Quality <= 0 ? DefaultQuality : std::min(Quality, 100);
    std::vector<uint8> Encoded;
    if (RunEncode(Request))
    {
        Encoded.assign(Request.Output, Request.Output + Request.Size);
    }
    else
    {
        UE_LOG(LogImageWrapper, Warning, "JPEG: %s", Request.Message);
    }
    // Runs after success and failure alike. Output is still null if the run failed before
    // StartOutput, and free accepts that.
    std::free(Request.Output);
    return Encoded;
}
