#pragma once

#include "OBJChunk.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace ZV
{

// Parses the lines of one chunk of an OBJ file into an OBJChunk. Kept out of the library's exported
// symbols, so that its per-line steps are direct calls the compiler may inline.
class [[gnu::visibility("hidden")]] OBJLineParser
{
public:
    explicit OBJLineParser(OBJChunk& chunk);

    // Splits [begin, end) into lines at line feeds and parses each. The text is written into: line
    // ends become NULs and face tokens are ended by NULs. A line longer than 4094 characters is read
    // as its first 4094, cut back to the last blank when a token runs on past them; the rest of that
    // line is skipped. `end` must be writable when the text does not end in a line feed.
    void ParseText(char* begin, char* end);

    // Handles one line of `length` characters (without its line end, NUL-terminated).
    void ParseLine(char* line, std::size_t length);

private:
    // ParseLine with the text readable up to `readLimit` (at or beyond the line's NUL).
    void ParseLineWithin(char* line, std::size_t length, const char* readLimit);
    void ParseComment(const char* text);
    void ParseVertex(const char* text);
    void ParseNormal(const char* text);
    void ParseUV(const char* text);
    void ParseFace(char* text);
    void ParseMaterialLibraries(const char* text);
    void SelectMaterial(const char* text);

    // Corner lists as written (1-based); null normals or UVs: the face carries none. These run once
    // per face, so they are inline (defined in the parser's one source file).
    [[gnu::always_inline]] void AppendTriangle(const int* positions, const int* normals, const int* uvs);
    [[gnu::always_inline]] void AppendQuad(const int* positions, const int* normals, const int* uvs);
    void AppendPolygon();
    [[gnu::always_inline]] void AppendFace(OBJFaceType type, std::size_t index);

    OBJChunk& m_chunk;
    OBJFormatData& m_data;
    const char* m_lineEnd = nullptr;
    const char* m_readLimit = nullptr;
    std::unordered_map<std::string, std::int32_t> m_materialIndices;
    // Kept from line to line so that faces allocate nothing.
    std::vector<int> m_positions;
    std::vector<int> m_normals;
    std::vector<int> m_uvs;
};

} // namespace ZV
