#pragma once

#include "ZorvaneIO/GLTFDocument.h"

#include <cstdint>
#include <string>
#include <vector>

// glTF 2.0 files: text .gltf and binary .glb reading into a document plus one byte array per entry
// of `buffers`, and .glb writing. Nothing here logs; every failure is the result.
namespace ZV::GLTF
{

// Filled by the import tool from its settings; the readers do not consult it.
struct ReadOptions
{
    bool bIgnoreNormals = false;
    bool bIgnoreUVs = false;
};

// Parses `jsonText` (no comments, no exceptions) and, when its root is an object, fills `document`
// and returns true. Otherwise stores "JSON parse failed (malformed input)" into `*errorMessage`
// when it is not null, returns false and leaves `document` untouched.
bool ParseDocument(const std::string& jsonText, Document& document, std::string* errorMessage);

// Reads a version-2 GLB. False (document and buffer data untouched) when the file cannot be read,
// the header or the JSON chunk is unsound, or the JSON is not an object. Otherwise sets the
// document's baseFolder to the file's folder, gives `bufferData` one array per buffer, copies a
// sound BIN chunk into buffer 0 and loads every still-empty buffer from its file uri.
bool ReadGLBFile(const std::string& path, Document& document, std::vector<std::vector<uint8_t>>& bufferData,
                 const ReadOptions& options);

// Reads a .gltf text file: false when it cannot be opened or its JSON is not an object (document and
// buffer data untouched); otherwise fills the document, sets baseFolder and loads every buffer from
// its uri (base64 data URI or file). A buffer that cannot be loaded stays empty.
bool ReadGLTFFile(const std::string& path, Document& document, std::vector<std::vector<uint8_t>>& bufferData,
                  const ReadOptions& options);

// The document as JSON text with sorted keys: indented by 2 spaces when `pretty`, else compact.
// Non-ASCII text is written as UTF-8; bytes that are not valid UTF-8 become U+FFFD.
std::string ToJSONText(const Document& document, bool pretty);

// Writes a GLB holding a copy of `document` whose buffer 0 (added when missing) has no uri and the
// byte length of `binaryData`, then a BIN chunk with `binaryData` (left out when empty). The JSON is
// padded with spaces and the binary data with zeros to multiples of 4 bytes. False when the file
// cannot be created or written, or when the data does not fit the format's 32-bit lengths.
bool WriteGLBFile(const std::string& path, const Document& document, const std::vector<uint8_t>& binaryData);

// Loads the bytes of a .gltf buffer: a "data:...;base64," uri is decoded, any other uri is read as a
// file (see LoadBufferFromFile). False when there is no uri, the data uri is malformed, or the file
// cannot be read. A base64 character outside the alphabet ends decoding with false and keeps the
// bytes decoded before it.
bool LoadBufferFromURI(const std::string& baseFolder, const Buffer& buffer, std::vector<uint8_t>& bytes);

// Loads the bytes of a GLB buffer from its file uri. The uri, used as written (no percent-decoding),
// must be a relative path without ".." components that names a regular file inside the folder tree
// of `baseFolder` (symbolic links resolved); absolute paths, devices and FIFOs are refused.
// False, with `bytes` untouched, for no uri, a data uri or a refused or unreadable file.
bool LoadBufferFromFile(const std::string& baseFolder, const Buffer& buffer, std::vector<uint8_t>& bytes);

} // namespace ZV::GLTF
