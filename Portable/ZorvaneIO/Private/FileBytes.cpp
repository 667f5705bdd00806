/*
 * Reads whole files in binary mode, leaving the caller's container untouched on failure: bytes by
 * asking for the size first, text in chunks until the end.
 */
#include "ZorvaneIO/FileBytes.h"

#include <fstream>
#include <limits>

namespace ZV
{

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) > std::numeric_limits<std::size_t>::max())
        return false;
    file.seekg(0);
    std::vector<uint8_t> content(static_cast<std::size_t>(size));
    if (size > 0 && !file.read(reinterpret_cast<char*>(content.data()), size))
        return false;
    bytes = std::move(content);
    return true;
}

bool ReadFileText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string content;
    char chunk[1 << 16];
    // The last, short read fails but still delivers bytes, hence the gcount test: 70000 bytes
    // arrive as 65536 and then 4464.
    while (file.read(chunk, sizeof(chunk)) || file.gcount() > 0)
        content.append(chunk, static_cast<std::size_t>(file.gcount()));
    text = std::move(content);
    return true;
}

} // namespace ZV
