#pragma once

#include <vector>

namespace ZV
{

// ParseOBJFaceIndices for a line whose end (its NUL) is known, so digits can be read a word at a time.
void ParseOBJFaceIndices(char* line, const char* lineEnd, std::vector<int>& positions, std::vector<int>& normals,
                         std::vector<int>& uvs);

} // namespace ZV
