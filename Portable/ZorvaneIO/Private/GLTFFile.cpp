/*
 * Loads glTF documents from binary and text files and writes the binary form. Both readers parse
 * the JSON first, then set the base folder and give bufferData one slot per buffer, and only then
 * fill the slots: ReadGLBFile from the BIN chunk and then from files, ReadGLTFFile through
 * LoadBufferFromURI. WriteGLBFile lays out the header, the JSON chunk and an optional BIN chunk in
 * memory before it opens the output. When a reader returns false, it has not yet changed document
 * or bufferData.
 */
#include "ZorvaneIO/GLTFFile.h"

#include "ZorvaneIO/FileBytes.h"
#include "ZorvaneIO/GLTFJsonReader.h"
#include "ZorvaneIO/GLTFJsonWriter.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace ZV::GLTF
{
namespace
{
constexpr std::uint32_t kMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A; // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;  // "BIN\0"
constexpr std::uint64_t kHeaderSize = 12;
constexpr std::uint64_t kChunkHeaderSize = 8;

// GLB numbers are little-endian whatever the machine uses: the bytes 67 6C 54 46 give 0x46546C67.
// There is no bounds check here, so callers must first make sure that offset + 4 lies within the
// file.
std::uint32_t ReadU32(const std::vector<uint8_t>& bytes, std::uint64_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Lowest byte first, so that ReadU32 gets the same value back.
void AppendU32(std::vector<uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

std::string ParentFolder(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

// Must run after parsing, because the slot count comes from the document. Clearing first drops the
// bytes of an earlier load, so an empty slot means that nothing has filled it yet.
void PrepareBufferData(const Document& document, std::vector<std::vector<uint8_t>>& bufferData)
{
    bufferData.clear();
    bufferData.resize(document.buffers.size());
}

// 5 becomes 8 / 4 * 4 = 8, 8 stays 11 / 4 * 4 = 8, and 0 stays 0.
std::uint64_t PaddedTo4(std::uint64_t length)
{
    return (length + 3) / 4 * 4;
}
} // namespace

// A failed parse leaves document untouched. A successful one reads into the document as given, so
// fields whose keys are missing from the JSON keep their earlier values.
bool ParseDocument(const std::string& jsonText, Document& document, std::string* errorMessage)
{
    const nlohmann::json root = nlohmann::json::parse(jsonText, nullptr, /*allow_exceptions=*/false,
                                                      /*ignore_comments=*/false);
    // With exceptions off, a syntax error yields a discarded value, which is no object. Valid JSON
    // with an array or a number at the top is refused by the same test.
    if (!root.is_object())
    {
        if (errorMessage)
            *errorMessage = "JSON parse failed (malformed input)";
        return false;
    }
    ReadDocument(root, document);
    return true;
}

bool ReadGLBFile(const std::string& path, Document& document, std::vector<std::vector<uint8_t>>& bufferData,
                 const ReadOptions& /*options*/)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes))
        return false;

    // Every bound is computed in 64 bits: a chunk length near 2^32 must not wrap past the file size.
    const std::uint64_t fileSize = bytes.size();
    // The size test must come first, since ReadU32 would read past the end of a shorter file. The
    // 2 is the container version.
    if (fileSize < kHeaderSize || ReadU32(bytes, 0) != kMagic || ReadU32(bytes, 4) != 2)
        return false;
    // The JSON chunk's length is at offset 12 and its type at offset 16, so 20 bytes must be
    // present before either is read.
    if (fileSize < kHeaderSize + kChunkHeaderSize || ReadU32(bytes, 16) != kJsonChunk)
        return false;
    const std::uint64_t jsonLength = ReadU32(bytes, 12);
    const std::uint64_t jsonStart = kHeaderSize + kChunkHeaderSize;
    if (jsonStart + jsonLength > fileSize)
        return false;

    const std::string jsonText(reinterpret_cast<const char*>(bytes.data() + jsonStart), jsonLength);
    std::string message;
    if (!ParseDocument(jsonText, document, &message))
        return false;
    document.baseFolder = ParentFolder(path);
    PrepareBufferData(document, bufferData);

    // The BIN chunk starts right after the JSON text, without rounding its length up.
    const std::uint64_t binHeader = jsonStart + jsonLength;
    // With a jsonLength of 44 the chunk header is at 20 + 44 = 64: length at 64, type at 68, data
    // from 72. Without a BIN chunk that fits, slot 0 stays empty and the loop below tries it too.
    if (fileSize >= binHeader + kChunkHeaderSize && ReadU32(bytes, binHeader + 4) == kBinChunk &&
        !document.buffers.empty())
    {
        const std::uint64_t binLength = ReadU32(bytes, binHeader);
        const std::uint64_t binStart = binHeader + kChunkHeaderSize;
        if (binStart + binLength <= fileSize)
            bufferData[0].assign(bytes.begin() + static_cast<std::ptrdiff_t>(binStart),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(binStart + binLength));
    }

    // A slot filled from the BIN chunk is not loaded again. The outcome of these loads does not
    // change the return value.
    for (std::size_t i = 0; i < document.buffers.size(); ++i)
    {
        if (bufferData[i].empty())
            LoadBufferFromFile(document.baseFolder, document.buffers[i], bufferData[i]);
    }
    return true;
}

bool ReadGLTFFile(const std::string& path, Document& document, std::vector<std::vector<uint8_t>>& bufferData,
                  const ReadOptions& /*options*/)
{
    std::string text;
    if (!ReadFileText(path, text))
        return false;
    std::string message;
    if (!ParseDocument(text, document, &message))
        return false;
    document.baseFolder = ParentFolder(path);
    PrepareBufferData(document, bufferData);
    for (std::size_t i = 0; i < document.buffers.size(); ++i)
        LoadBufferFromURI(document.baseFolder, document.buffers[i], bufferData[i]);
    return true;
}

std::string ToJSONText(const Document& document, bool pretty)
{
    // Parentheses matter here: with braces the library may take the document as the single element
    // of a JSON array.
    const nlohmann::json json(document);
    // Strict UTF-8 handling would throw on a name that is not UTF-8; such bytes are replaced instead.
    return json.dump(pretty ? 2 : -1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

bool WriteGLBFile(const std::string& path, const Document& document, const std::vector<uint8_t>& binaryData)
{
    // Lengths the format stores in 32 bits must fit, or the header would describe another file.
    if (binaryData.size() > static_cast<std::uint64_t>(INT32_MAX))
        return false;

    // The copy keeps the caller's document unchanged. In a GLB file a first buffer without a URI
    // refers to the BIN chunk, and its byteLength is the size before padding.
    Document copy(document);
    if (copy.buffers.empty())
        copy.buffers.emplace_back();
    copy.buffers[0].uri.reset();
    copy.buffers[0].byteLength = static_cast<int>(binaryData.size());

    std::string jsonText = ToJSONText(copy, false);
    const std::uint64_t jsonLength = PaddedTo4(jsonText.size());
    const std::uint64_t binLength = PaddedTo4(binaryData.size());
    // 41 bytes of JSON and 10 of binary data give 12 + 8 + 44 + 8 + 12 = 84. Without binary data
    // the BIN chunk is left out, header included.
    const std::uint64_t totalLength =
        kHeaderSize + kChunkHeaderSize + jsonLength + (binLength != 0 ? kChunkHeaderSize + binLength : 0);
    if (totalLength > UINT32_MAX)
        return false;
    // Spaces are whitespace in JSON, so the padded text still parses.
    jsonText.resize(jsonLength, ' ');

    std::vector<uint8_t> file;
    file.reserve(totalLength);
    AppendU32(file, kMagic);
    AppendU32(file, 2);
    AppendU32(file, static_cast<std::uint32_t>(totalLength));
    AppendU32(file, static_cast<std::uint32_t>(jsonLength));
    AppendU32(file, kJsonChunk);
    file.insert(file.end(), jsonText.begin(), jsonText.end());
    if (binLength != 0)
    {
        AppendU32(file, static_cast<std::uint32_t>(binLength));
        AppendU32(file, kBinChunk);
        file.insert(file.end(), binaryData.begin(), binaryData.end());
        // Appends the 0 to 3 zero bytes that bring the binary data up to binLength.
        file.resize(totalLength, 0);
    }

    // Opening truncates an existing file, so the size checks that can refuse the document come
    // before it.
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream)
        return false;
    stream.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing flushes; a write that fails only then (a full disk) must not be reported as success.
    stream.close();
    return !stream.fail();
}

} // namespace ZV::GLTF
