// The counting pass of the OBJ reader. Large files are cut at line starts into pieces that are counted
// side by side on the host's parallel backend, each through a file handle of its own; every line lies
// wholly in one piece, so the totals are those of one pass over the whole file.
#include "OBJLineCounts.h"

#include "ZorvaneCore/ParallelFor.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace ZV
{
namespace
{
constexpr std::size_t kChunkSize = 1 << 18;
constexpr std::uint64_t kShortestFaceLine = 8;
// Pieces of at least this size are worth a handle and a task of their own.
constexpr std::uint64_t kPieceSize = std::uint64_t(8) << 20;
constexpr std::uint64_t kMaxPieces = 256;

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

void CountVertexLine(char second, OBJLineCounts& counts)
{
    if (second == 'n')
        ++counts.normals;
    else if (second == 't')
        ++counts.uvs;
    else
        ++counts.vertices;
}

std::uint64_t SizeOf(std::FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(file);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// The first line start at or after `at`: `at` itself when a line feed (or the file's start) is just
// before it, else the byte after the next line feed; the file's size when there is none.
std::uint64_t LineStartFrom(std::FILE* file, std::uint64_t at, std::uint64_t fileSize)
{
    if (at == 0 || at >= fileSize || std::fseek(file, static_cast<long>(at - 1), SEEK_SET) != 0)
        return at >= fileSize ? fileSize : at;
    std::vector<char> chunk(4096);
    std::uint64_t position = at - 1;
    for (;;)
    {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0)
            return fileSize;
        if (const void* feed = std::memchr(chunk.data(), '\n', got))
            return position + static_cast<std::uint64_t>(static_cast<const char*>(feed) - chunk.data()) + 1;
        position += got;
    }
}

// Counts the lines of [begin, end), which starts at a line start; `end` is a line start or the end.
OBJLineCounts CountPiece(std::FILE* file, std::uint64_t begin, std::uint64_t end)
{
    OBJLineCounts counts;
    if (begin >= end || std::fseek(file, static_cast<long>(begin), SEEK_SET) != 0)
        return counts;
    std::vector<char> chunk(kChunkSize);
    bool atLineStart = true;
    bool vertexLinePending = false; // a 'v' ended the previous chunk; the next byte tells its kind
    for (std::uint64_t left = end - begin; left > 0;)
    {
        const std::size_t want = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
        const std::size_t got = std::fread(chunk.data(), 1, want, file);
        if (got == 0)
            break;
        left -= got;
        counts.fileSize += got;
        const char* p = chunk.data();
        const char* stop = p + got;
        if (vertexLinePending)
        {
            CountVertexLine(*p, counts);
            vertexLinePending = false;
        }
        while (p < stop)
        {
            if (atLineStart)
            {
                while (p < stop && (*p == ' ' || *p == '\t'))
                    ++p;
                if (p == stop)
                    break;
                if (*p == 'f')
                    ++counts.faces;
                else if (*p == 'v' && p + 1 < stop)
                    CountVertexLine(p[1], counts);
                else if (*p == 'v')
                    vertexLinePending = true;
                atLineStart = false;
            }
            const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(stop - p));
            if (!feed)
                break;
            p = static_cast<const char*>(feed) + 1;
            atLineStart = true;
        }
    }
    // Only the last piece can end inside a line: a 'v' as the file's last byte is a vertex line.
    if (vertexLinePending)
        ++counts.vertices;
    return counts;
}

void Add(OBJLineCounts& total, const OBJLineCounts& piece)
{
    total.vertices += piece.vertices;
    total.normals += piece.normals;
    total.uvs += piece.uvs;
    total.faces += piece.faces;
    total.fileSize += piece.fileSize;
}
} // namespace

std::uint64_t OBJLineCounts::FaceRecordBound() const
{
    const std::uint64_t bySize = fileSize / kShortestFaceLine + 1;
    return faces < bySize ? faces : bySize;
}

OBJLineCounts CountOBJLines(const std::string& path)
{
    FileHandle file(std::fopen(path.c_str(), "r"));
    if (!file)
        return {};
    const std::uint64_t fileSize = SizeOf(file.get());
    std::uint64_t numPieces = fileSize / kPieceSize;
    numPieces = numPieces < 1 ? 1 : (numPieces > kMaxPieces ? kMaxPieces : numPieces);
    // A file that cannot be sized (a pipe, a directory) is read in one piece to its end.
    if (fileSize == 0)
        return CountPiece(file.get(), 0, UINT64_MAX);
    std::vector<std::uint64_t> starts(numPieces + 1, fileSize);
    starts[0] = 0;
    for (std::uint64_t i = 1; i < numPieces; ++i)
        starts[i] = LineStartFrom(file.get(), fileSize / numPieces * i, fileSize);
    std::vector<OBJLineCounts> pieces(numPieces);
    const auto countPiece = [&](std::int32_t i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (starts[k] >= starts[k + 1])
            return;
        FileHandle own(k == 0 ? nullptr : std::fopen(path.c_str(), "r"));
        std::FILE* handle = k == 0 ? file.get() : own.get();
        if (handle)
            pieces[k] = CountPiece(handle, starts[k], k + 1 == numPieces ? UINT64_MAX : starts[k + 1]);
    };
    if (numPieces == 1 || !ParallelFor(static_cast<std::int32_t>(numPieces), countPiece))
    {
        for (std::uint64_t i = 0; i < numPieces; ++i)
            countPiece(static_cast<std::int32_t>(i));
    }
    OBJLineCounts total;
    for (const OBJLineCounts& piece : pieces)
        Add(total, piece);
    return total;
}

} // namespace ZV
