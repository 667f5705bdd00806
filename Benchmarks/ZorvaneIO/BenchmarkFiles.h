#pragma once

#include <cstdint>
#include <string>

namespace ZV::Bench
{

// Writes an OBJ of a height-field grid with `gridSize` x `gridSize` quads, each split into two
// triangles, with "v" and "vn" lines and faces in the a//c form. Returns the file size.
std::uint64_t WriteGridOBJ(const std::string& path, int gridSize);

// Writes the same grid as an exporter writes a textured mesh: all "v" lines, then a "vt" and a "vn"
// per vertex, and faces in the a/b/c form. Returns the file size.
std::uint64_t WriteTexturedGridOBJ(const std::string& path, int gridSize);

// Writes a binary STL of `triangleCount` triangles. Returns the file size.
std::uint64_t WriteBinarySTL(const std::string& path, std::uint32_t triangleCount);

} // namespace ZV::Bench
