#pragma once

#include "ZorvaneIO/OBJFormatData.h"

#include <cstddef>
#include <string>

namespace ZV
{

// How the OBJ reader cuts a file into runs of lines that are parsed independently and then joined.
// The result never depends on these; tests use small sizes to put run boundaries everywhere.
struct OBJReaderSettings
{
    std::size_t windowBytes = std::size_t(32) << 20;
    std::size_t maxRunsPerWindow = 64;
    std::size_t minRunBytes = std::size_t(256) << 10;
};

bool ReadOBJFileWithSettings(const std::string& path, OBJFormatData& data, const OBJReaderSettings& settings);

} // namespace ZV
