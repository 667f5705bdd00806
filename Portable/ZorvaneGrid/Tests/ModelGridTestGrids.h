/*
 * Compares grids, builds sample cells, and reads or edits the records of a stored grid. A typical
 * path stores a grid into a memory archive, changes a record found by key, and compares a grid
 * loaded from the result with an expected one. Fatal gtest assertions in these helpers end only
 * the helper, so the calling test carries on after them.
 */
#pragma once

// Grids and archive edits shared by the archive tests.

#include "ArchiveRecords.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZV::Testing
{

inline void ExpectGridsEqual(const ModelGrid& actual, const ModelGrid& expected)
{
    EXPECT_EQ(actual.CellDimensions, expected.CellDimensions);
    EXPECT_EQ(actual.CellIndexBounds, expected.CellIndexBounds);
    EXPECT_EQ(actual.MinCoordCorner, expected.MinCoordCorner);
    EXPECT_EQ(actual.AllocatedChunkBounds, expected.AllocatedChunkBounds);
    EXPECT_EQ(actual.ModifiedKeyBounds, expected.ModifiedKeyBounds);
    EXPECT_EQ(actual.DefaultCell, expected.DefaultCell);
    // The counts must agree first: the three-iterator std::equal below reads as many entries from
    // the expected table as the actual one has.
    ASSERT_EQ(actual.BlockTable.count(), expected.BlockTable.count());
    EXPECT_TRUE(std::equal(actual.BlockTable.begin(), actual.BlockTable.end(), expected.BlockTable.begin()));
    ASSERT_EQ(actual.Blocks.size(), expected.Blocks.size());
    // Blocks are compared slot by slot, so the same blocks held in a different order count as a
    // difference. Each slot must hold a block, as the pointers are dereferenced unchecked.
    for (size_t slot = 0; slot < actual.Blocks.size(); ++slot)
    {
        const ModelGridBlock& a = *actual.Blocks[slot].Block;
        const ModelGridBlock& b = *expected.Blocks[slot].Block;
        EXPECT_EQ(actual.Blocks[slot].BlockKey, expected.Blocks[slot].BlockKey) << "slot " << slot;
        EXPECT_TRUE(std::equal(a.CellType.begin(), a.CellType.end(), b.CellType.begin(), b.CellType.end())) << "slot " << slot;
        EXPECT_TRUE(std::equal(a.CellData.begin(), a.CellData.end(), b.CellData.begin(), b.CellData.end())) << "slot " << slot;
        EXPECT_TRUE(std::equal(a.Material.begin(), a.Material.end(), b.Material.begin(), b.Material.end())) << "slot " << slot;
        ASSERT_EQ(a.FaceMaterials.size(), b.FaceMaterials.size()) << "slot " << slot;
        // memcmp must not see the null data of empty lists, even for zero bytes.
        if (!a.FaceMaterials.empty())
            EXPECT_EQ(std::memcmp(a.FaceMaterials.data(), b.FaceMaterials.data(), a.FaceMaterials.size() * sizeof(ModelGridFaceColorsEntry)), 0);
    }
}

// Takes the data word as given instead of starting from MakeDefault, so a test can build cells
// with unusual data.
inline ModelGridCell MakeCell(EModelGridCellType type, uint64_t data, ModelGridColor color,
                       EModelGridCellMaterialType material = EModelGridCellMaterialType::RGBAColor)
{
    ModelGridCell cell;
    cell.CellType = type;
    cell.CellData = data;
    cell.MaterialType = material;
    cell.Color = color;
    return cell;
}

inline ModelGridCell PerFaceCell(EModelGridCellType type, uint8_t seed)
{
    ModelGridCell cell = MakeCell(type, ModelGridCell::MakeDefault(type).CellData, {}, EModelGridCellMaterialType::PerFaceColors);
    // Each face gets its own colour, so swapped faces show up: seed 10 gives face 2 the value {10,
    // 62, 245, 2}.
    for (int i = 0; i < ModelGridNumFaceColors; ++i)
        cell.FaceColors[i] = {seed, uint8_t(i * 31), uint8_t(255 - seed), uint8_t(i)};
    return cell;
}

inline void StoreGrid(const ModelGrid& grid, MemorySerializer& archive)
{
    // The archive has to be in write mode before Store is called.
    archive.BeginWrite();
    ASSERT_TRUE(grid.Store(archive));
}

inline std::vector<uint16_t> U16s(const ArchiveRecord& record)
{
    // The element size passed to Count must match the type read by As, here two bytes.
    std::vector<uint16_t> values(record.Count(2));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = record.As<uint16_t>(i);
    return values;
}

inline std::vector<uint64_t> U64s(const ArchiveRecord& record)
{
    std::vector<uint64_t> values(record.Count(8));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = record.As<uint64_t>(i);
    return values;
}

inline ArchiveRecord& Record(std::vector<ArchiveRecord>& records, const std::string& key, int occurrence = 0)
{
    // The occurrence number selects among records that share a key.
    const int index = FindRecord(records, key, occurrence);
    // Throws because there is no record to return a reference to, which keeps a mistyped key from
    // silently editing nothing. The returned reference lasts only until the vector grows or is
    // reordered.
    if (index < 0)
        throw std::runtime_error("the base archive has no record " + key);
    return records[index];
}

inline void SetInts(std::vector<ArchiveRecord>& records, const std::string& key, std::vector<int32_t> values, int occurrence = 0)
{
    SetRecordValues(Record(records, key, occurrence), values);
}

inline void SetU64(std::vector<ArchiveRecord>& records, const std::string& key, uint64_t value, int occurrence = 0)
{
    // The explicit element type fixes the stored width at 64 bits.
    SetRecordValues(Record(records, key, occurrence), std::vector<uint64_t>{value});
}


} // namespace ZV::Testing
