#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZV
{

// Reads the whole file into `bytes` (resized to the file size). False when the file cannot be
// opened, its size cannot be taken or the read fails; an empty file gives true and no bytes.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// Copies the whole file into `text` unchanged (binary mode, no line-end translation).
// False only when the file cannot be opened.
bool ReadFileText(const std::string& path, std::string& text);

} // namespace ZV
