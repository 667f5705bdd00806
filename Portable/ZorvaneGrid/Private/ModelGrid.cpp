#include "ZorvaneGrid/ModelGrid.h"

#include "ZorvaneGrid/ModelGridCellTransform.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace ZV
{

namespace
{
constexpr uint64_t MaterialTypeMask = 0xFF;
constexpr int EntryShift = 32;
constexpr uint64_t EntryMask = 0xFFFFull << EntryShift;
constexpr uint8_t PerFaceMaterialCode = 8;

// The fallback colour marks a material word this grid cannot read.
constexpr ModelGridColor UnreadableMaterialColor{255, 105, 180, 255};

constexpr uint8_t MaterialCode(uint64_t word) { return static_cast<uint8_t>(word & MaterialTypeMask); }
constexpr uint32_t EntryNumber(uint64_t word) { return static_cast<uint32_t>((word & EntryMask) >> EntryShift); }
constexpr uint64_t WithEntryNumber(uint64_t word, uint64_t entry) { return (word & ~EntryMask) | (entry << EntryShift); }
constexpr uint8_t WordByte(uint64_t word, int index) { return static_cast<uint8_t>(word >> (8 * index)); }

// floor(quotient) narrowed to 32 bits; anything that does not fit (or NaN) gives INT32_MIN.
int32_t FloorToKey(double quotient)
{
    if (!(quotient >= -2147483648.0 && quotient < 2147483648.0))
        return INT32_MIN;
    const int64_t truncated = static_cast<int64_t>(quotient);
    const int64_t floored = (quotient < 0.0 && static_cast<double>(truncated) != quotient) ? truncated - 1 : truncated;
    return floored < INT32_MIN ? INT32_MIN : static_cast<int32_t>(floored);
}

// The box grown by `expand` on every side, saturating at the 32-bit range.
AxisBox3i ExpandBox(const AxisBox3i& box, int32_t expand)
{
    auto grow = [](int32_t value, int64_t delta) {
        const int64_t result = int64_t(value) + delta;
        return static_cast<int32_t>(result < INT32_MIN ? INT32_MIN : result > INT32_MAX ? INT32_MAX : result);
    };
    return AxisBox3i({grow(box.Min.x, -int64_t(expand)), grow(box.Min.y, -int64_t(expand)), grow(box.Min.z, -int64_t(expand))},
                     {grow(box.Max.x, expand), grow(box.Max.y, expand), grow(box.Max.z, expand)});
}

AxisBox3i FallbackKeyBounds(int32_t expand)
{
    if (expand == 0)
        return AxisBox3i::Empty();
    return ExpandBox(AxisBox3i({0, 0, 0}, {0, 0, 0}), expand);
}
} // namespace

ModelGrid::ModelGrid()
    : CellIndexBounds({0, 0, 0}, {0, 0, 0}),
      AllocatedChunkBounds({0, 0, 0}, {0, 0, 0}),
      ModifiedKeyBounds({0, 0, 0}, {0, 0, 0})
{
}

ModelGrid::~ModelGrid()
{
    ReleaseBlocks();
}

ModelGrid& ModelGrid::operator=(ModelGrid&& source) noexcept
{
    if (this == &source)
        return *this;
    ReleaseBlocks();
    BlockTable = std::move(source.BlockTable);
    Blocks = std::move(source.Blocks);
    CellDimensions = source.CellDimensions;
    CellIndexBounds = source.CellIndexBounds;
    MinCoordCorner = source.MinCoordCorner;
    AllocatedChunkBounds = source.AllocatedChunkBounds;
    ModifiedKeyBounds = source.ModifiedKeyBounds;
    DefaultCell = source.DefaultCell;
    return *this;
}

void ModelGrid::ReleaseBlocks()
{
    for (ModelGridBlockSlot& slot : Blocks)
        delete slot.Block;
    Blocks.free_memory();
    BlockTable.clear();
}

void ModelGrid::Initialize(const Vector3d& cellDimensions)
{
    CellDimensions = cellDimensions;
    BlockTable.resize(BlockTableSize);
    for (uint16_t& entry : BlockTable)
        entry = UnallocatedBlock;
    MinCoordCorner = {-KeysPerAxis / 2, -KeysPerAxis / 2, -KeysPerAxis / 2};
    CellIndexBounds = AxisBox3i(MinCoordCorner, {KeysPerAxis / 2 - 1, KeysPerAxis / 2 - 1, KeysPerAxis / 2 - 1});
    AllocatedChunkBounds = AxisBox3i::Empty();
    ModifiedKeyBounds = AxisBox3i::Empty();
}

void ModelGrid::CopyFrom(const ModelGrid& other)
{
    if (this == &other)
        return;
    ReleaseBlocks();
    CellDimensions = other.CellDimensions;
    CellIndexBounds = other.CellIndexBounds;
    BlockTable = other.BlockTable;
    MinCoordCorner = other.MinCoordCorner;
    AllocatedChunkBounds = other.AllocatedChunkBounds;
    ModifiedKeyBounds = other.ModifiedKeyBounds;
    DefaultCell = other.DefaultCell;
    Blocks.reserve(other.Blocks.size());
    for (const ModelGridBlockSlot& source : other.Blocks)
        Blocks.push_back({new ModelGridBlock(*source.Block), source.BlockKey});
}

bool ModelGrid::IsValidKey(const Vector3i& key) const
{
    return CellIndexBounds.Contains(key);
}

Vector3i ModelGrid::GetCellKeyAtPoint(const Vector3d& point, bool& bInside) const
{
    const Vector3i key(FloorToKey(point.x / CellDimensions.x), FloorToKey(point.y / CellDimensions.y),
                       FloorToKey(point.z / CellDimensions.z));
    bInside = IsValidKey(key);
    return key;
}

AxisBox3d ModelGrid::GetCellBox(const Vector3i& key) const
{
    const Vector3d low = Vector3d(key) * CellDimensions;
    return AxisBox3d(low, low + CellDimensions);
}

Frame3d ModelGrid::GetCellFrame(const Vector3i& key, const Frame3d& gridFrame) const
{
    Frame3d frame;
    frame.Rotation = gridFrame.Rotation;
    frame.Origin = gridFrame.Origin + gridFrame.Rotation.Rotate(Vector3d(key) * CellDimensions);
    return frame;
}

bool ModelGrid::LocateCell(const Vector3i& key, CellLocation& location) const
{
    if (!IsValidKey(key) || BlockTable.count() != BlockTableSize)
        return false;
    const int32_t dx = key.x - MinCoordCorner.x;
    const int32_t dy = key.y - MinCoordCorner.y;
    const int32_t dz = key.z - MinCoordCorner.z;
    const uint16_t slot = BlockTable[GetBlockTableIndex({dx / BlockDimension, dy / BlockDimension, dz / BlockDimension})];
    location.Block = slot == UnallocatedBlock ? nullptr : Blocks[slot].Block;
    location.CellIndex = GetCellIndexInBlock(dx, dy, dz);
    return true;
}

EModelGridCellType ModelGrid::GetCellType(const Vector3i& key, bool& bInside) const
{
    CellLocation location;
    bInside = LocateCell(key, location);
    if (!bInside || location.Block == nullptr)
        return EModelGridCellType::Empty;
    return static_cast<EModelGridCellType>(location.Block->CellType[location.CellIndex]);
}

bool ModelGrid::IsCellEmpty(const Vector3i& key) const
{
    CellLocation location;
    if (!LocateCell(key, location))
        return false;
    return location.Block == nullptr || location.Block->CellType[location.CellIndex] == 0;
}

ModelGridCell ModelGrid::GetCellInfo(const Vector3i& key, bool& bInside) const
{
    CellLocation location;
    bInside = LocateCell(key, location);
    if (!bInside || location.Block == nullptr)
        return DefaultCell;
    const ModelGridBlock& block = *location.Block;
    const int i = location.CellIndex;
    return UnpackCell(block.CellType[i], block.CellData[i], block.Material[i], block.FaceMaterials, CurrentFormatVersion);
}

bool ModelGrid::GetCell(const Vector3i& key, ModelGridCell& cell) const
{
    bool bInside = false;
    ModelGridCell found = GetCellInfo(key, bInside);
    if (bInside)
        cell = found;
    return bInside;
}

bool ModelGrid::GetCellShapeTransform(const Vector3i& key, ModelGridCellTransform& transform, bool bFullSize) const
{
    bool bInside = false;
    const ModelGridCell cell = GetCellInfo(key, bInside);
    if (!bInside)
        return false;
    transform.Reset();
    ModelGridCell::GetShapeTransform(cell, CellDimensions, transform, bFullSize);
    return true;
}

bool ModelGrid::SetCell(const Vector3i& key, const ModelGridCell& cell, ModelGridCell* previous)
{
    if (!IsValidKey(key) || BlockTable.count() != BlockTableSize)
        return false;
    ModifiedKeyBounds.Contain(key);
    const int32_t dx = key.x - MinCoordCorner.x;
    const int32_t dy = key.y - MinCoordCorner.y;
    const int32_t dz = key.z - MinCoordCorner.z;
    ModelGridBlock& block = GetOrAllocateBlock({dx / BlockDimension, dy / BlockDimension, dz / BlockDimension});
    SetCellInBlock(block, GetCellIndexInBlock(dx, dy, dz), cell, previous);
    return true;
}

ModelGridBlock& ModelGrid::GetOrAllocateBlock(const Vector3i& blockKey)
{
    uint16_t& entry = BlockTable[GetBlockTableIndex(blockKey)];
    if (entry != UnallocatedBlock)
        return *Blocks[entry].Block;
    ModelGridBlock* block = new ModelGridBlock();
    InitializeBlock(*block);
    entry = static_cast<uint16_t>(Blocks.size());
    Blocks.push_back({block, blockKey});
    AllocatedChunkBounds.Contain(blockKey);
    return *block;
}

void ModelGrid::InitializeBlock(ModelGridBlock& block) const
{
    block.CellType.resize(CellsPerBlock);
    block.CellData.resize(CellsPerBlock);
    block.Material.resize(CellsPerBlock);
    const uint16_t type = static_cast<uint16_t>(DefaultCell.CellType);
    const uint64_t material = uint64_t(DefaultCell.Color.R) << 8 | uint64_t(DefaultCell.Color.G) << 16 |
                              uint64_t(DefaultCell.Color.B) << 24 | EntryMask;
    for (int i = 0; i < CellsPerBlock; ++i)
    {
        block.CellType[i] = type;
        block.CellData[i] = DefaultCell.CellData;
        block.Material[i] = material;
    }
    block.FaceMaterials.clear();
}

void ModelGrid::SetCellInBlock(ModelGridBlock& block, int cellIndex, const ModelGridCell& cell, ModelGridCell* previous)
{
    const uint64_t oldWord = block.Material[cellIndex];
    if (previous != nullptr)
        *previous = UnpackCell(block.CellType[cellIndex], block.CellData[cellIndex], oldWord, block.FaceMaterials, CurrentFormatVersion);
    block.CellType[cellIndex] = static_cast<uint16_t>(cell.CellType);
    block.CellData[cellIndex] = cell.CellData;

    // A word only owns an entry that names it back; anything else (an unreadable word of a stored
    // grid) owns none, so it can neither release nor overwrite another cell's colours.
    unsafe_vector<ModelGridFaceColorsEntry>& entries = block.FaceMaterials;
    const uint32_t oldEntry = EntryNumber(oldWord);
    const bool bOwnsEntry = MaterialCode(oldWord) >= PerFaceMaterialCode && oldEntry < entries.size() &&
                            entries[oldEntry].CellIndex == cellIndex;

    if (cell.MaterialType == EModelGridCellMaterialType::PerFaceColors)
    {
        uint32_t entry = oldEntry;
        if (!bOwnsEntry)
        {
            ModelGridFaceColorsEntry added;
            added.CellIndex = static_cast<uint16_t>(cellIndex);
            entry = static_cast<uint32_t>(entries.push_back(added));
        }
        std::memcpy(entries[entry].Colors, cell.FaceColors, sizeof(cell.FaceColors));
        block.Material[cellIndex] = WithEntryNumber((oldWord & ~MaterialTypeMask) | PerFaceMaterialCode, entry);
        return;
    }

    if (bOwnsEntry)
    {
        const size_t last = entries.size() - 1;
        if (oldEntry != last)
        {
            entries[oldEntry] = entries[last];
            const int movedOwner = entries[oldEntry].CellIndex;
            block.Material[movedOwner] = WithEntryNumber(block.Material[movedOwner], oldEntry);
        }
        entries.resize(last);
    }
    const uint64_t code = cell.MaterialType == EModelGridCellMaterialType::RGBColorPlusIndex ? 1 : 0;
    block.Material[cellIndex] = code | uint64_t(cell.Color.R) << 8 | uint64_t(cell.Color.G) << 16 |
                                uint64_t(cell.Color.B) << 24 | uint64_t(cell.Color.A) << EntryShift;
}

ModelGridCell ModelGrid::UnpackCell(uint16_t cellType, uint64_t cellData, uint64_t materialWord,
                                    const unsafe_vector<ModelGridFaceColorsEntry>& faceMaterials, int formatVersion)
{
    ModelGridCell cell;
    cell.CellType = static_cast<EModelGridCellType>(cellType);
    cell.CellData = cellData;
    const uint8_t fourthByte = static_cast<uint8_t>(EntryNumber(materialWord));
    switch (MaterialCode(materialWord))
    {
    case 0:
        cell.Color = {WordByte(materialWord, 1), WordByte(materialWord, 2), WordByte(materialWord, 3), fourthByte};
        return cell;
    case 1:
        cell.MaterialType = EModelGridCellMaterialType::RGBColorPlusIndex;
        if (formatVersion >= CurrentFormatVersion)
            cell.Color = {WordByte(materialWord, 1), WordByte(materialWord, 2), WordByte(materialWord, 3), fourthByte};
        else
            cell.Color = {255, 255, 255, WordByte(materialWord, 1)};
        return cell;
    case PerFaceMaterialCode:
        if (EntryNumber(materialWord) < faceMaterials.size())
        {
            cell.MaterialType = EModelGridCellMaterialType::PerFaceColors;
            std::memcpy(cell.FaceColors, faceMaterials[EntryNumber(materialWord)].Colors, sizeof(cell.FaceColors));
            return cell;
        }
        break;
    default:
        break;
    }
    cell.Color = UnreadableMaterialColor;
    return cell;
}

AxisBox3i ModelGrid::GetModifiedKeyBounds(int32_t expand) const
{
    if (!ModifiedKeyBounds.IsEmpty())
        return ExpandBox(ModifiedKeyBounds, expand);
    return FallbackKeyBounds(expand);
}

AxisBox3i ModelGrid::ComputeOccupiedKeyBounds(int32_t expand) const
{
    AxisBox3i occupied;
    if (!ModifiedKeyBounds.IsEmpty())
    {
        const AxisBox3i& scan = ModifiedKeyBounds;
        for (int64_t z = scan.Min.z; z <= scan.Max.z; ++z)
            for (int64_t y = scan.Min.y; y <= scan.Max.y; ++y)
                for (int64_t x = scan.Min.x; x <= scan.Max.x; ++x)
                {
                    const Vector3i key{int32_t(x), int32_t(y), int32_t(z)};
                    if (!IsCellEmpty(key))
                        occupied.Contain(key);
                }
    }
    if (!occupied.IsEmpty())
        return ExpandBox(occupied, expand);
    return FallbackKeyBounds(expand);
}

} // namespace ZV
