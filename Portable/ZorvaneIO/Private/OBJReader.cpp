#include "ZorvaneIO/OBJReader.h"

#include "OBJChunk.h"
#include "OBJChunkJoiner.h"
#include "OBJLineParser.h"
#include "OBJReaderSettings.h"
#include "TextWindows.h"

#include "ZorvaneCore/ParallelFor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace ZV
{
namespace
{
// List lengths before a read, so that a failed read can leave the container as it was.
struct OBJListSizes
{
    explicit OBJListSizes(const OBJFormatData& data)
        : headerComments(data.HeaderComments.size()), positions(data.Positions.size()), colors(data.Colors.size()),
          normals(data.Normals.size()), uvs(data.UVs.size()), triangles(data.Triangles.size()),
          quads(data.Quads.size()), polygons(data.Polygons.size()), faces(data.Faces.size()),
          materialNames(data.MaterialNames.size()), materialLibraries(data.MaterialLibraries.size())
    {
    }

    void Restore(OBJFormatData& data) const
    {
        data.HeaderComments.resize(headerComments);
        data.Positions.resize(positions);
        data.Colors.resize(colors);
        data.Normals.resize(normals);
        data.UVs.resize(uvs);
        data.Triangles.resize(triangles);
        data.Quads.resize(quads);
        data.Polygons.resize(polygons);
        data.Faces.resize(faces);
        data.MaterialNames.resize(materialNames);
        data.MaterialLibraries.resize(materialLibraries);
    }

    std::size_t headerComments, positions, colors, normals, uvs, triangles, quads, polygons, faces, materialNames,
        materialLibraries;
};

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::uint64_t FileSizeOrZero(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// Splits [begin, end) after line feeds into at most `count` runs of similar size.
void SplitAtLines(char* begin, char* end, std::size_t count, std::vector<std::pair<char*, char*>>& runs)
{
    runs.clear();
    const std::size_t size = static_cast<std::size_t>(end - begin);
    char* start = begin;
    for (std::size_t i = 1; i <= count && start < end; ++i)
    {
        char* stop = i == count ? end : begin + size / count * i;
        if (stop < start)
            stop = start;
        if (stop < end)
        {
            const void* feed = std::memchr(stop, '\n', static_cast<std::size_t>(end - stop));
            stop = feed ? static_cast<char*>(const_cast<void*>(feed)) + 1 : end;
        }
        runs.emplace_back(start, stop);
        start = stop;
    }
}

// Parses the runs of one window, on the host's parallel backend when there is one.
void ParseRuns(const std::vector<std::pair<char*, char*>>& runs, std::vector<std::unique_ptr<OBJChunk>>& chunks)
{
    while (chunks.size() < runs.size())
        chunks.push_back(std::make_unique<OBJChunk>());
    auto parseRun = [&runs, &chunks](std::int32_t i) {
        OBJChunk& chunk = *chunks[static_cast<std::size_t>(i)];
        chunk.Reset();
        OBJLineParser parser(chunk);
        parser.ParseText(runs[static_cast<std::size_t>(i)].first, runs[static_cast<std::size_t>(i)].second);
    };
    const std::int32_t count = static_cast<std::int32_t>(runs.size());
    if (count > 1 && ParallelFor(count, parseRun))
        return;
    // Without a registered backend the library runs no loop; the runs are parsed here in order.
    for (std::int32_t i = 0; i < count; ++i)
        parseRun(i);
}
} // namespace

void OBJFormatData::Clear()
{
    HeaderComments.clear();
    Positions.clear();
    Colors.clear();
    Normals.clear();
    UVs.clear();
    Triangles.clear();
    Quads.clear();
    Polygons.free_memory();
    Faces.clear();
    MaterialNames.clear();
    MaterialLibraries.clear();
}

bool ReadOBJFileWithSettings(const std::string& path, OBJFormatData& data, const OBJReaderSettings& settings)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error) || error)
        return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "r"));
    if (!file)
        return false;

    const OBJListSizes before(data);
    // The size only guides: small files get a small window, and the joiner sizes its lists ahead
    // (a file that changes size while it is read is simply read in more or fewer windows).
    const std::uint64_t fileBytes = FileSizeOrZero(path);
    OBJChunkJoiner joiner(data, fileBytes);
    const std::uint64_t windowBytes = fileBytes > 0 ? std::min<std::uint64_t>(settings.windowBytes, fileBytes) : settings.windowBytes;
    TextWindows windows(file.get(), static_cast<std::size_t>(windowBytes), path);
    std::vector<std::pair<char*, char*>> runs;
    std::vector<std::unique_ptr<OBJChunk>> chunks;
    char* begin = nullptr;
    char* end = nullptr;
    while (windows.Next(begin, end))
    {
        const std::size_t size = static_cast<std::size_t>(end - begin);
        const std::size_t runCount = std::max<std::size_t>(1, std::min(settings.maxRunsPerWindow, size / settings.minRunBytes));
        SplitAtLines(begin, end, runCount, runs);
        ParseRuns(runs, chunks);
        joiner.AppendChunks(chunks, runs.size(), size);
    }

    // A read that fails part-way (a directory, an I/O error) is a failure, not a shorter file.
    if (windows.HasReadError())
    {
        before.Restore(data);
        return false;
    }
    if (data.Colors.size() != data.Positions.size())
        data.Colors.clear();
    return true;
}

bool ReadOBJFile(const std::string& path, OBJFormatData& data, const OBJReadOptions& /*options*/)
{
    return ReadOBJFileWithSettings(path, data, OBJReaderSettings());
}

} // namespace ZV
