#pragma once

#include "ZorvaneIO/OBJFormatData.h"

#include <string>
#include <vector>

namespace ZV
{

// Set by every caller; the reader does not consult them.
struct OBJReadOptions
{
    bool bReadNormals = true;
    bool bReadUVs = true;
    bool bReadVertexColors = true;
    bool bReadGroups = true;
};

// Appends the content of the OBJ file at `path` to `data` (callers pass an empty one). Content never
// fails the read: what cannot be read is skipped or reads as 0, and indices are kept unchecked.
// False, with `data` as it was, when the file does not exist, cannot be opened or a read fails.
// A "v" line with more than three values carries a colour; groups count up on "g" lines and are set
// by comment tags "mm_gid <n>"; "usemtl" names become material indices in order of appearance.
// Lines longer than 4094 characters are read as their first 4094 (without a token cut there); the
// rest of such a line is skipped. Runs of lines are parsed on the registered parallel backend when
// there is one (the result is the same either way).
bool ReadOBJFile(const std::string& path, OBJFormatData& data, const OBJReadOptions& options);

// Skips the token at `text` (up to NUL, tab or space), stores its length in `*tokenLength` when that
// is not null, skips the blanks after it and returns the next token, or null when the text ends.
const char* NextToken(const char* text, int* tokenLength);
char* NextToken(char* text, int* tokenLength);

// Parses the corner tokens of the face line `line` (keyword first) into 1-based index lists as
// written: "a", "a/b", "a//c", "a/b/c" give a position, UV b and normal c. Writes NULs into `line`.
// After the last token, `normals` and `uvs` are emptied unless they match `positions` in length.
void ParseOBJFaceIndices(char* line, std::vector<int>& positions, std::vector<int>& normals, std::vector<int>& uvs);

} // namespace ZV
