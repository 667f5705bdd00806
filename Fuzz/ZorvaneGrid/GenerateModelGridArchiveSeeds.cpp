// Writes small grid archives of every stored version into the folder given on the command line,
// and one the reader must refuse.

#include "ZorvaneGrid/ModelGrid.h"

#include "ZorvaneCore/MemorySerializer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Writes at most `limit` bytes: a whole older block is larger than the fuzzer's inputs, so its seed
// is cut short and only leads the fuzzer into the block records.
bool WriteFile(const std::string& path, ZV::MemorySerializer& archive, uint64_t limit = UINT64_MAX)
{
    uint64_t size = 0;
    const uint8_t* bytes = archive.GetBuffer(size);
    size = size < limit ? size : limit;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool bWritten = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && bWritten;
}

ZV::ModelGridCell PerFace(uint8_t seed)
{
    ZV::ModelGridCell cell = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Filled);
    cell.MaterialType = ZV::EModelGridCellMaterialType::PerFaceColors;
    cell.Color = {};
    for (int i = 0; i < 8; ++i)
        cell.FaceColors[i] = {seed, uint8_t(i), 9, 255};
    return cell;
}

void StoreCurrent(const std::string& folder)
{
    ZV::ModelGrid grid;
    grid.Initialize({1, 1, 1});
    ZV::MemorySerializer archive;
    grid.Store(archive);
    WriteFile(folder + "/empty-v3.bin", archive);

    grid.SetCell({0, 0, 0}, PerFace(1));
    grid.SetCell({1, 0, 0}, PerFace(2));
    grid.SetCell({-128, 127, 3}, ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::Ramp));
    ZV::ModelGridCell indexed = ZV::ModelGridCell::MakeDefault(ZV::EModelGridCellType::ParametricCornerCut);
    indexed.MaterialType = ZV::EModelGridCellMaterialType::RGBColorPlusIndex;
    indexed.Color = {10, 20, 30, 7};
    grid.SetCell({40, -40, 100}, indexed);
    archive.BeginWrite();
    grid.Store(archive);
    WriteFile(folder + "/cells-v3.bin", archive);

    // The same cells moved so that the lattice runs past the largest 32-bit key: refused on load.
    grid.MinCoordCorner.x = INT32_MAX - 127;
    grid.CellIndexBounds = ZV::AxisBox3i(grid.MinCoordCorner, {INT32_MAX, grid.CellIndexBounds.Max.y, grid.CellIndexBounds.Max.z});
    grid.ModifiedKeyBounds = grid.CellIndexBounds;
    archive.BeginWrite();
    grid.Store(archive);
    WriteFile(folder + "/lattice-past-largest-key-v3.bin", archive);
}

// An older archive: header only, and the start of one with a single block of 32 x 32 x 16 cells.
void StoreLegacy(const std::string& folder, uint64_t version, bool bWithBlock)
{
    ZV::MemorySerializer archive;
    auto ints = [&](const char* key, std::vector<int32_t> values) { archive.WriteBytes(key, values.data(), values.size() * 4); };
    auto u64 = [&](const char* key, uint64_t value) { archive.WriteBytes(key, &value, 8); };
    const double dimensions[3] = {1, 1, 1};
    u64("ModelGrid_Version", version);
    archive.WriteBytes("CellDimensions", dimensions, sizeof(dimensions));
    ints("MinCoordCorner", {-128, -128, -128});
    ints("CellIndexBounds", {-128, -128, -128, 895, 895, 383});
    ints("AllocatedChunkBounds", {4, 4, 8, 4, 4, 8});
    ints("ModifiedKeyBounds", {0, 0, 0, 1, 0, 0});
    ints("BlockDimensions", {32, 32, 16});
    ints("IndexDimensions", {32, 32, 32});
    u64("NumAllocatedBlocks", bWithBlock ? 1 : 0);
    if (bWithBlock)
    {
        const size_t cells = 32 * 32 * 16;
        ints("Block0", {4, 4, 8, 0});
        std::vector<uint16_t> types(cells, 0);
        types[0] = 1;
        types[1] = 5;
        u64("dynamic_buffer_Version", 1);
        u64("Length", cells);
        archive.WriteBytes("CellType", types.data(), cells * 2);
        std::vector<uint32_t> flags(cells, 0x12345678);
        std::vector<uint64_t> words(cells, 0xFFF000);
        u64("dynamic_buffer_Version", 1);
        u64("Length", cells);
        if (version == 1)
            archive.WriteBytes("Flags", flags.data(), cells * 4);
        else
            archive.WriteBytes("CellData", words.data(), cells * 8);
        std::vector<uint64_t> materials(cells, 0x0301);
        u64("dynamic_buffer_Version", 1);
        u64("Length", cells);
        archive.WriteBytes("Material", materials.data(), cells * 8);
        u64("unsafe_vector_Version", 1);
        u64("Length", 0);
    }
    WriteFile(folder + "/" + (bWithBlock ? "block-start" : "empty") + "-v" + std::to_string(version) + ".bin", archive, 4096);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    StoreCurrent(folder);
    for (uint64_t version : {1, 2})
    {
        StoreLegacy(folder, version, false);
        StoreLegacy(folder, version, true);
    }
    return 0;
}
