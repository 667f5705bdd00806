/*
 * Exercises reading and writing of .glb and .gltf files through real files in temporary folders.
 * GLBBuilder assembles containers byte by byte, with length fields that can contradict the
 * content, and ReadGLBBytes stores and reads them with marker values in the outputs, so a refusal
 * that still changed something is noticed. Further tests cover base64 data URIs, which buffer
 * files may be opened, the exact byte layout of written files, and a round trip through writer and
 * reader.
 */
#include "ZorvaneIO/GLTFFile.h"

#include "TestFiles.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace ZV::GLTF
{
namespace
{

using Bytes = std::vector<uint8_t>;
using BufferList = std::vector<Bytes>;

// Appends the value lowest byte first, as GLB stores its integers: 0x46546C67 becomes 67 6C 54 46.
// The cast keeps just the low eight bits of each shifted value.
void PutU32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Copying avoids an unaligned read. The bytes are taken in the host's order, which equals the
// file's order on little-endian machines. The caller must make sure that offset + 4 does not pass
// the end.
std::uint32_t GetU32(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// A GLB with the given JSON text and optional BIN chunk; the length fields can be overridden to
// describe a file other than the one built.
struct GLBBuilder
{
    // This text is 56 bytes long, a multiple of four, so the default file is aligned without any
    // padding.
    std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4}]})";
    std::uint32_t version = 2;
    std::uint32_t magic = 0x46546C67;
    std::uint32_t jsonType = 0x4E4F534A;
    // When unset, Build stores the real size of the text; a value here changes the stored field
    // but not the bytes that follow it.
    std::optional<std::uint32_t> jsonLength;
    std::optional<Bytes> bin;
    std::optional<std::uint32_t> binLength;
    std::uint32_t binType = 0x004E4942;

    // Writes the 12-byte file header, the JSON chunk and, when `bin` is set, the BIN chunk. No
    // padding is added, so a test that wants aligned chunks has to pad its own text.
    Bytes Build() const
    {
        Bytes bytes;
        PutU32(bytes, magic);
        PutU32(bytes, version);
        PutU32(bytes, 0); // total length: readers do not rely on it
        PutU32(bytes, jsonLength.value_or(static_cast<std::uint32_t>(json.size())));
        PutU32(bytes, jsonType);
        bytes.insert(bytes.end(), json.begin(), json.end());
        if (bin)
        {
            PutU32(bytes, binLength.value_or(static_cast<std::uint32_t>(bin->size())));
            PutU32(bytes, binType);
            bytes.insert(bytes.end(), bin->begin(), bin->end());
        }
        return bytes;
    }
};

// Reads `bytes` as a GLB from a fresh folder, with markers in the outputs to show whether they were touched.
struct GLBRead
{
    bool result = false;
    Document document;
    // One buffer with a recognisable byte: a failed read has to leave exactly this list behind.
    BufferList buffers{Bytes{0xEE}};
};

// Each call overwrites the same model.glb, so several cases can share one folder while every read
// starts with new markers.
GLBRead ReadGLBBytes(const Testing::TempFolder& folder, const Bytes& bytes)
{
    GLBRead read;
    read.document.asset.generator = "untouched";
    read.result = ReadGLBFile(folder.Write("model.glb", bytes), read.document, read.buffers, ReadOptions());
    return read;
}

TEST(GLBReader, RefusesUnsoundHeadersWithoutTouchingOutputs)
{
    Testing::TempFolder folder;
    std::vector<std::pair<const char*, Bytes>> cases;
    GLBBuilder glb;
    const Bytes sound = glb.Build();
    // Eleven bytes are one short of the 12-byte file header, and nineteen are one short of that
    // header plus the 8-byte header of the first chunk.
    cases.emplace_back("11 bytes", Bytes(sound.begin(), sound.begin() + 11));
    cases.emplace_back("19 bytes", Bytes(sound.begin(), sound.begin() + 19));
    glb.magic = 0x46546C68;
    cases.emplace_back("wrong magic", glb.Build());
    // Resetting the builder keeps the previous defect out of the next case, so each file is
    // refused for one reason.
    glb = GLBBuilder();
    glb.version = 1;
    cases.emplace_back("version 1", glb.Build());
    glb = GLBBuilder();
    glb.jsonType = 0x004E4942;
    cases.emplace_back("first chunk not JSON", glb.Build());
    glb = GLBBuilder();
    // The file ends with the JSON text, so a length one larger reaches one byte past the end.
    glb.jsonLength = static_cast<std::uint32_t>(glb.json.size() + 1);
    cases.emplace_back("JSON chunk one byte too long", glb.Build());
    glb.jsonLength = 0xFFFFFFF0u; // 20 + J wraps to a small number in 32 bits
    cases.emplace_back("JSON length that wraps in 32 bits", glb.Build());
    glb = GLBBuilder();
    glb.json = "{\"asset\":";
    cases.emplace_back("malformed JSON", glb.Build());
    // This is well-formed JSON, but the top level of a document has to be an object.
    glb.json = "[]";
    cases.emplace_back("JSON array", glb.Build());

    for (const auto& [name, bytes] : cases)
    {
        const GLBRead read = ReadGLBBytes(folder, bytes);
        EXPECT_FALSE(read.result) << name;
        EXPECT_EQ(read.document.asset.generator, "untouched") << name;
        EXPECT_EQ(read.buffers, BufferList{Bytes{0xEE}}) << name;
    }
    Document document;
    BufferList buffers;
    EXPECT_FALSE(ReadGLBFile(folder.Path("missing.glb"), document, buffers, ReadOptions()));
}

TEST(GLBReader, CopiesTheBinChunkIntoBufferZero)
{
    Testing::TempFolder folder;
    GLBBuilder glb;
    glb.json += "  "; // unpadded length: the BIN chunk follows exactly J bytes later
    // The JSON declares a byteLength of 4, yet all six bytes are expected back: the chunk's own
    // length decides how much is copied. With 58 bytes of JSON the chunk header starts at 20 + 58
    // = 78.
    glb.bin = Bytes{1, 2, 3, 4, 5, 6};
    const GLBRead read = ReadGLBBytes(folder, glb.Build());
    ASSERT_TRUE(read.result);
    EXPECT_EQ(read.buffers, BufferList{(Bytes{1, 2, 3, 4, 5, 6})});
    // The reader records the file's folder in the document; buffer uris are relative to it.
    EXPECT_EQ(read.document.baseFolder, folder.Folder());
}

// A defective BIN chunk does not fail the read. It counts as absent, and buffer 0 is then loaded
// through its uri like any other buffer.
TEST(GLBReader, IgnoresAnUnsoundBinChunk)
{
    Testing::TempFolder folder;
    folder.Write("side.bin", "SIDE");
    struct Case
    {
        const char* name;
        std::string json;
        std::optional<Bytes> bin;
        std::optional<std::uint32_t> binLength;
        std::uint32_t binType;
        BufferList expected;
    };
    const std::string sideBuffer = R"({"asset":{"version":"2.0"},"buffers":[{"uri":"side.bin","byteLength":4}]})";
    const std::string dataBuffer = R"({"asset":{"version":"2.0"},"buffers":[{"uri":"data:;base64,AAEC","byteLength":3}]})";
    // Without a declared buffer there is no entry to receive the BIN chunk, so even a sound chunk
    // leaves the list empty.
    const std::string noBuffers = R"({"asset":{"version":"2.0"}})";
    const Bytes side{'S', 'I', 'D', 'E'};
    const Case cases[] = {
        {"no BIN chunk, buffer from a file beside", sideBuffer, std::nullopt, std::nullopt, 0x004E4942, {side}},
        {"BIN truncated", sideBuffer, Bytes{1, 2}, 3u, 0x004E4942, {side}},
        {"BIN length that wraps in 32 bits", sideBuffer, Bytes{1, 2, 3, 4}, 0xFFFFFFFCu, 0x004E4942, {side}},
        {"BIN mistyped", sideBuffer, Bytes{1, 2, 3, 4}, std::nullopt, 0x004E4943, {side}},
        {"data URIs are not decoded in GLB", dataBuffer, std::nullopt, std::nullopt, 0x004E4942, {Bytes{}}},
        {"no buffers declared", noBuffers, Bytes{1, 2, 3, 4}, std::nullopt, 0x004E4942, {}},
    };
    for (const Case& c : cases)
    {
        GLBBuilder glb;
        glb.json = c.json;
        glb.bin = c.bin;
        glb.binLength = c.binLength;
        glb.binType = c.binType;
        const GLBRead read = ReadGLBBytes(folder, glb.Build());
        EXPECT_TRUE(read.result) << c.name;
        EXPECT_EQ(read.buffers, c.expected) << c.name;
    }
}

// AAEC decodes to 0, 1, 2. Blanks and line breaks are skipped, and '=' ends the data: in "AA=C"
// the first two characters carry 12 bits, enough for one byte. Without ";base64," ending at the
// first comma nothing is decoded, yet the read succeeds with an empty buffer.
TEST(GLTFReader, DecodesBase64DataURIs)
{
    Testing::TempFolder folder;
    const std::pair<const char*, Bytes> cases[] = {
        {"data:application/octet-stream;base64,AAEC", Bytes{0, 1, 2}},
        {"data:application/octet-stream;base64,AA\nE C", Bytes{0, 1, 2}},
        {"data:;base64,AA=C", Bytes{0}},
        {"data:;base64,/w==", Bytes{0xFF}},
        {"data:;base64,AAEC*AAEC", Bytes{0, 1, 2}}, // decoding stops at the bad character
        {"data:application/octet-stream,AAEC", Bytes{}},
        {"data:text/plain,x;base64,AAEC", Bytes{}},
        {"data:;base64AAEC", Bytes{}},
    };
    for (const auto& [uri, expected] : cases)
    {
        // The nested braces make "buffers" an array holding one object. The declared length stays
        // 3 even where fewer bytes are decoded, which shows that a mismatch does not fail the
        // read.
        const nlohmann::json json = {{"asset", {{"version", "2.0"}}}, {"buffers", {{{"uri", uri}, {"byteLength", 3}}}}};
        Document document;
        BufferList buffers;
        ASSERT_TRUE(ReadGLTFFile(folder.Write("model.gltf", json.dump()), document, buffers, ReadOptions())) << uri;
        EXPECT_EQ(buffers, BufferList{expected}) << uri;
    }
}

TEST(GLTFReader, RefusesMalformedJSONAndMissingFiles)
{
    Testing::TempFolder folder;
    // Besides broken syntax, the list holds an empty file, text after the object and a comment,
    // none of which the parser tolerates.
    for (const char* text : {"[]", "{", "", "{\"a\": 1} trailing", "// comment\n{}"})
    {
        Document document;
        document.asset.generator = "untouched";
        BufferList buffers{Bytes{1}};
        EXPECT_FALSE(ReadGLTFFile(folder.Write("bad.gltf", text), document, buffers, ReadOptions())) << text;
        EXPECT_EQ(document.asset.generator, "untouched");
        EXPECT_EQ(buffers.size(), 1u);
    }
    std::string message;
    Document document;
    EXPECT_FALSE(ParseDocument("[1]", document, &message));
    EXPECT_EQ(message, "JSON parse failed (malformed input)");
    BufferList buffers;
    EXPECT_FALSE(ReadGLTFFile(folder.Path("missing.gltf"), document, buffers, ReadOptions()));
}

// Buffer uris come from the file: only regular files inside the document's folder tree are read.
TEST(GLTFBufferFiles, OnlyRegularFilesInsideTheFolderAreRead)
{
    Testing::TempFolder outside;
    const std::string secret = outside.Write("secret.bin", "SECRET");
    Testing::TempFolder folder;
    folder.Write("inside.bin", "IN");
    folder.Write("sub/nested.bin", "NESTED");
    // Both links lie inside the folder, and what they resolve to decides: the one leading outside
    // is refused, the one leading to inside.bin is read.
    std::filesystem::create_symlink(secret, folder.Path("link-out.bin"));
    std::filesystem::create_symlink(folder.Path("inside.bin"), folder.Path("link-in.bin"));
    // The device never reaches an end, and opening a FIFO without a writer normally blocks, so the
    // file type has to be checked before reading or this test would hang.
    std::filesystem::create_symlink("/dev/zero", folder.Path("zero.bin"));
    ASSERT_EQ(::mkfifo(folder.Path("fifo.bin").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.Path("dir.bin"));

    // A missing expected value means refusal. "sub/../inside.bin" is refused although it would end
    // up inside the folder, while a leading "./" is accepted.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"inside.bin", "IN"},
        {"sub/nested.bin", "NESTED"},
        {"./sub/nested.bin", "NESTED"},
        {"link-in.bin", "IN"},
        {secret, std::nullopt},
        {"../" + std::filesystem::path(outside.Folder()).filename().string() + "/secret.bin", std::nullopt},
        {"sub/../inside.bin", std::nullopt},
        {"link-out.bin", std::nullopt},
        {"zero.bin", std::nullopt},
        {"fifo.bin", std::nullopt},
        {"dir.bin", std::nullopt},
        {"", std::nullopt},
        {"missing.bin", std::nullopt},
    };
    for (const auto& [uri, expected] : cases)
    {
        Buffer buffer;
        buffer.uri = uri;
        Bytes bytes{0xEE};
        // Both loaders must follow the same rules. `bytes` is kept between the two passes, so a
        // loader that appended instead of replacing would show doubled content in the second one.
        for (bool glb : {false, true})
        {
            const bool loaded = glb ? LoadBufferFromFile(folder.Folder(), buffer, bytes)
                                    : LoadBufferFromURI(folder.Folder(), buffer, bytes);
            EXPECT_EQ(loaded, expected.has_value()) << uri;
            EXPECT_EQ(bytes, expected ? Bytes(expected->begin(), expected->end()) : Bytes{0xEE}) << uri;
        }
    }
    Buffer noUri;
    Bytes bytes;
    EXPECT_FALSE(LoadBufferFromURI(folder.Folder(), noUri, bytes));
}

// The file is a 12-byte header, an 8-byte chunk header with the JSON, and another 8-byte chunk
// header with the data. The JSON is padded with spaces and the data with zeros.
TEST(GLBWriter, LaysOutPaddedChunksWithBufferZeroDescribingTheData)
{
    Testing::TempFolder folder;
    const std::string path = folder.Path("out.glb");
    ASSERT_TRUE(WriteGLBFile(path, Document(), Bytes{1, 2, 3, 4, 5}));
    const Bytes file = Testing::ReadAll(path);

    const std::string json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":5}]})";
    // Rounds up to a multiple of four: 56 stays 56, while 57 would become 60.
    const std::uint32_t jsonLength = static_cast<std::uint32_t>((json.size() + 3) / 4 * 4);
    ASSERT_EQ(file.size(), 28u + jsonLength + 8u);
    EXPECT_EQ(GetU32(file, 0), 0x46546C67u);
    EXPECT_EQ(GetU32(file, 4), 2u);
    EXPECT_EQ(GetU32(file, 8), file.size());
    EXPECT_EQ(GetU32(file, 12), jsonLength);
    EXPECT_EQ(GetU32(file, 16), 0x4E4F534Au);
    std::string padded = json;
    padded.resize(jsonLength, ' ');
    EXPECT_EQ(std::string(file.begin() + 20, file.begin() + 20 + jsonLength), padded);
    const std::size_t bin = 20 + jsonLength;
    // The chunk length counts the padding, 5 bytes becoming 8, while byteLength in the JSON keeps
    // the unpadded 5.
    EXPECT_EQ(GetU32(file, bin), 8u);
    EXPECT_EQ(GetU32(file, bin + 4), 0x004E4942u);
    EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(bin + 8), file.end()), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

TEST(GLBWriter, EmptyDataWritesNoBinChunk)
{
    Testing::TempFolder folder;
    const std::string path = folder.Path("out.glb");
    ASSERT_TRUE(WriteGLBFile(path, Document(), Bytes{}));
    const Bytes file = Testing::ReadAll(path);
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ(GetU32(file, 8), file.size());
    // The file ends right after the JSON chunk, so not even an empty BIN chunk header is written.
    // Buffer 0 is still declared, with length 0.
    EXPECT_EQ(file.size(), 20u + GetU32(file, 12));
    EXPECT_NE(std::string(file.begin(), file.end()).find(R"("buffers":[{"byteLength":0}])"), std::string::npos);
}

TEST(GLBWriter, ReadingBackGivesTheWrittenDocument)
{
    Testing::TempFolder folder;
    Document source;
    source.asset.generator = "Qelmark";
    // Name, uri and length of buffer 0 are all set, to show which of them the writer replaces.
    source.buffers.push_back({"main", "old.bin", 99});
    source.buffers.push_back({std::nullopt, "second.bin", 3});
    source.bufferViews.push_back({std::nullopt, 0, 6, 0, 0, 34962});
    source.meshes.emplace_back().primitives.emplace_back().attributes["POSITION"] = 0;
    // The writer stores only buffer 0 in the file; the second buffer keeps its uri and must exist
    // beside out.glb when it is read back.
    folder.Write("second.bin", "XYZ");
    const Bytes data{9, 8, 7, 6, 5, 4};
    ASSERT_TRUE(WriteGLBFile(folder.Path("out.glb"), source, data));
    EXPECT_EQ(source.buffers[0].uri, "old.bin") << "the caller's document is not changed";

    Document read;
    BufferList buffers;
    ASSERT_TRUE(ReadGLBFile(folder.Path("out.glb"), read, buffers, ReadOptions()));
    Document expected = source;
    // Buffer 0 loses its uri, because its data now lies in the BIN chunk, and gets the data's
    // length of 6 in place of 99. Its name survives.
    expected.buffers[0].uri.reset();
    expected.buffers[0].byteLength = 6;
    // The folder is filled in by the reader and is not part of the written JSON, so it is taken
    // over before comparing.
    expected.baseFolder = read.baseFolder;
    EXPECT_EQ(read, expected);
    // Buffer 0 comes back with its two padding bytes, because the reader copies the whole chunk;
    // byteLength tells how many bytes are real.
    EXPECT_EQ(buffers, (BufferList{Bytes{9, 8, 7, 6, 5, 4, 0, 0}, Bytes{'X', 'Y', 'Z'}}));
}

// Covers a path whose parent folder does not exist and a path that is itself a folder; both must
// return false.
TEST(GLBWriter, FailsWhenTheFileCannotBeCreated)
{
    Testing::TempFolder folder;
    EXPECT_FALSE(WriteGLBFile(folder.Path("no/such/folder/out.glb"), Document(), Bytes{1}));
    EXPECT_FALSE(WriteGLBFile(folder.Folder(), Document(), Bytes{1}));
}

} // namespace
} // namespace ZV::GLTF
