#include "ZorvaneIO/GLTFFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace ZV::GLTF
{
namespace
{
namespace fs = std::filesystem;

bool IsDataURI(const std::string& uri)
{
    return uri.size() >= 5 && uri.compare(0, 5, "data:") == 0;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool DecodeDataURI(const std::string& uri, std::vector<uint8_t>& bytes)
{
    const std::size_t comma = uri.find(',');
    if (comma == std::string::npos)
        return false;
    const std::size_t marker = uri.find(";base64", 5);
    if (marker == std::string::npos || marker >= comma)
        return false;

    bytes.clear();
    bytes.reserve((uri.size() - comma - 1) * 3 / 4);
    std::uint32_t accumulator = 0;
    int pendingBits = 0;
    for (std::size_t i = comma + 1; i < uri.size(); ++i)
    {
        const char c = uri[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        if (c == '=')
            break;
        const int value = Base64Value(c);
        if (value < 0)
            return false;
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        pendingBits += 6;
        if (pendingBits >= 8)
        {
            pendingBits -= 8;
            bytes.push_back(static_cast<uint8_t>(accumulator >> pendingBits));
            accumulator &= (1u << pendingBits) - 1;
        }
    }
    return true;
}

// A uri from the file is hostile: it may only name a file below the document's folder.
bool IsPlainRelativePath(const fs::path& relative)
{
    if (relative.empty() || relative.has_root_name() || relative.has_root_directory())
        return false;
    for (const fs::path& part : relative)
    {
        if (part == "..")
            return false;
    }
    return true;
}

bool IsInsideFolder(const fs::path& candidate, const fs::path& folder)
{
    auto c = candidate.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++c)
    {
        if (f->empty()) // a trailing separator of the folder
            break;
        if (c == candidate.end() || *c != *f)
            return false;
    }
    return c != candidate.end();
}

// Reads a regular file in one piece. Opening without blocking and testing the opened handle keeps a
// FIFO or device (or a file swapped for one after the checks) from hanging or feeding the reader.
bool ReadRegularFile(const fs::path& path, std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info{};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0;
    std::vector<uint8_t> content;
    if (ok)
    {
        content.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (ok && done < content.size())
        {
            const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
            if (got > 0)
                done += static_cast<std::size_t>(got);
            else if (got < 0 && errno == EINTR)
                continue;
            else
                ok = false; // an error, or a file that shrank under us
        }
    }
    ::close(fd);
    if (ok)
        bytes = std::move(content);
    return ok;
}

bool LoadBufferFile(const std::string& baseFolder, const std::string& uri, std::vector<uint8_t>& bytes)
{
    const fs::path relative(uri);
    if (!IsPlainRelativePath(relative))
        return false;
    std::error_code error;
    const fs::path folder = fs::canonical(baseFolder.empty() ? fs::path(".") : fs::path(baseFolder), error);
    if (error)
        return false;
    // Resolving links shows where the file really is; a link that leads out of the folder is refused.
    const fs::path target = fs::canonical(folder / relative, error);
    if (error || !IsInsideFolder(target, folder))
        return false;
    return ReadRegularFile(target, bytes);
}
} // namespace

bool LoadBufferFromURI(const std::string& baseFolder, const Buffer& buffer, std::vector<uint8_t>& bytes)
{
    if (!buffer.uri)
        return false;
    if (IsDataURI(*buffer.uri))
        return DecodeDataURI(*buffer.uri, bytes);
    return LoadBufferFile(baseFolder, *buffer.uri, bytes);
}

bool LoadBufferFromFile(const std::string& baseFolder, const Buffer& buffer, std::vector<uint8_t>& bytes)
{
    if (!buffer.uri || IsDataURI(*buffer.uri))
        return false;
    return LoadBufferFile(baseFolder, *buffer.uri, bytes);
}

} // namespace ZV::GLTF
