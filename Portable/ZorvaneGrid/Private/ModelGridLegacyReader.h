#pragma once

#include <cstdint>

namespace ZV
{

class ISerializer;
class ModelGrid;

// Reads the body of a version-1 or version-2 archive (blocks of 32 x 32 x 16 cells found through a
// 32 x 32 x 32 table) and converts it cell by cell into `result`, a freshly constructed grid that
// is initialised with the stored cell size. Cells outside the current key range are dropped.
// False on any malformed or truncated record; `result` is then to be discarded.
bool ReadLegacyModelGrid(ISerializer& archive, int formatVersion, ModelGrid& result);

// Moves the fields of a version-1 "Flags" word to their places in the current shape parameter word.
uint64_t ConvertLegacyCellFlags(uint32_t flags);

} // namespace ZV
