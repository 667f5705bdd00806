#include "OBJLineCounts.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace ZV
{
namespace
{
constexpr std::size_t kChunkSize = 1 << 18;
constexpr std::uint64_t kShortestFaceLine = 8;

void CountVertexLine(char second, OBJLineCounts& counts)
{
    if (second == 'n')
        ++counts.normals;
    else if (second == 't')
        ++counts.uvs;
    else
        ++counts.vertices;
}
} // namespace

std::uint64_t OBJLineCounts::FaceRecordBound() const
{
    const std::uint64_t bySize = fileSize / kShortestFaceLine + 1;
    return faces < bySize ? faces : bySize;
}

OBJLineCounts CountOBJLines(const std::string& path)
{
    OBJLineCounts counts;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return counts;
    std::vector<char> chunk(kChunkSize);
    bool atLineStart = true;
    bool vertexLinePending = false; // a 'v' ended the previous chunk; the next byte tells its kind
    for (;;)
    {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        if (got == 0)
            break;
        counts.fileSize += got;
        const char* p = chunk.data();
        const char* end = p + got;
        if (vertexLinePending)
        {
            CountVertexLine(*p, counts);
            vertexLinePending = false;
        }
        while (p < end)
        {
            if (atLineStart)
            {
                while (p < end && (*p == ' ' || *p == '\t'))
                    ++p;
                if (p == end)
                    break;
                if (*p == 'f')
                    ++counts.faces;
                else if (*p == 'v' && p + 1 < end)
                    CountVertexLine(p[1], counts);
                else if (*p == 'v')
                    vertexLinePending = true;
                atLineStart = false;
            }
            const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!feed)
                break;
            p = static_cast<const char*>(feed) + 1;
            atLineStart = true;
        }
    }
    if (vertexLinePending)
        ++counts.vertices;
    std::fclose(file);
    return counts;
}

} // namespace ZV
