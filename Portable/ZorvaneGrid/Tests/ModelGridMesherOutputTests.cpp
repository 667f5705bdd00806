// Pins the mesher's exact output (every element value and order, every triangle with its
// attributes) over a varied grid, so that reworking the mesher for speed cannot change what hosts
// receive. The expected digests were taken from the straightforward per-element mesher.
#include "RecordingChunkMeshBuilder.h"

#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellMeshAppend.h"
#include "ZorvaneGrid/ModelGridCellMeshCache.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"
#include "ZorvaneGrid/ModelGridMesher.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace ZV
{
namespace
{

using Testing::RecordingBuilderFactory;
using Testing::RecordingChunkMeshBuilder;

constexpr double Everywhere = 1e300;
const AxisBox3d WholeGrid(Vector3d(-Everywhere, -Everywhere, -Everywhere), Vector3d(Everywhere, Everywhere, Everywhere));

// FNV-1a over raw bytes: any changed bit, value or order changes the digest.
class Digest
{
public:
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_value = (m_value ^ bytes[i]) * 0x100000001B3ull;
    }
    template <typename T>
    void AddAll(const std::vector<T>& values)
    {
        const uint64_t count = values.size();
        Add(&count, sizeof(count));
        Add(values.data(), values.size() * sizeof(T));
    }
    void AddMesh(const RecordingChunkMeshBuilder& b)
    {
        AddAll(b.Vertices);
        AddAll(b.Colors);
        AddAll(b.Normals);
        AddAll(b.UVs);
        Add(&b.NumGroups, sizeof(b.NumGroups));
        for (const RecordingChunkMeshBuilder::Triangle& t : b.Triangles)
        {
            const int32_t fields[] = {t.Vertices.a, t.Vertices.b, t.Vertices.c, t.Group,     t.MaterialId,
                                      t.Colors.a,   t.Colors.b,   t.Colors.c,   t.Normals.a, t.Normals.b,
                                      t.Normals.c,  t.UVs.a,      t.UVs.b,      t.UVs.c};
            Add(fields, sizeof(fields));
        }
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0xCBF29CE484222325ull;
};

// Maps indices through a formula that also answers out of range, so clamping is pinned too.
class SpreadMaterialMap : public IModelGridMaterialMap
{
public:
    int32_t GetMaterialIndex(EModelGridCellMaterialType, uint32_t colorWord) const override
    {
        return int32_t((colorWord >> 24) * 37 % 300) - 20;
    }
};

ModelGridCell RandomCell(std::mt19937_64& random)
{
    static const EModelGridCellType types[] = {
        EModelGridCellType::Filled,   EModelGridCellType::Filled,  EModelGridCellType::Filled,
        EModelGridCellType::Filled,   EModelGridCellType::Slab,    EModelGridCellType::Ramp,
        EModelGridCellType::Corner,   EModelGridCellType::Pyramid, EModelGridCellType::Peak,
        EModelGridCellType::Cylinder, EModelGridCellType::CutCorner, EModelGridCellType::ParametricCornerCut,
        EModelGridCellType::ParametricEdgeChamfer, EModelGridCellType(2), EModelGridCellType(13)};
    ModelGridCell cell;
    cell.CellType = types[random() % std::size(types)];
    // Every field of the shape word random, with a valid direction.
    cell.CellData = (random() & ~uint64_t(0x38)) | (uint64_t(random() % 6) << 3);
    switch (random() % 3)
    {
    case 0:
        cell.MaterialType = EModelGridCellMaterialType::RGBAColor;
        cell.Color = ModelGridColor::FromWord(uint32_t(random()));
        break;
    case 1:
        cell.MaterialType = EModelGridCellMaterialType::RGBColorPlusIndex;
        cell.Color = ModelGridColor::FromWord((uint32_t(random()) & 0x00FFFFFFu) | (uint32_t(random() % 255) << 24));
        break;
    default:
        cell.MaterialType = EModelGridCellMaterialType::PerFaceColors;
        for (ModelGridColor& color : cell.FaceColors)
            color = ModelGridColor::FromWord(uint32_t(random()));
        break;
    }
    return cell;
}

// Clusters of cells across block boundaries (multiples of 16) and at the grid's key bounds, dense
// enough that many Filled faces are hidden.
void FillVariedGrid(ModelGrid& grid)
{
    grid.Initialize(Vector3d(1, 1.5, 2));
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> near(-20, 20);
    for (int i = 0; i < 40000; ++i)
        grid.SetCell(Vector3i(near(random), near(random), near(random)), RandomCell(random));
    std::uniform_int_distribution<int> edge(0, 5);
    for (int i = 0; i < 3000; ++i)
    {
        const Vector3i key(127 - edge(random), -128 + edge(random), 127 - edge(random));
        grid.SetCell(key, RandomCell(random));
    }
    // A cleared cell inside a solid and a block that became empty again.
    grid.SetCell(Vector3i(0, 0, 0), ModelGridCell());
    grid.SetCell(Vector3i(-100, -100, -100), RandomCell(random));
    grid.SetCell(Vector3i(-100, -100, -100), ModelGridCell());
}

// Digest of every chunk mesh, taken while the mesher still owns its builders.
uint64_t MeshDigest(const ModelGrid& grid, bool bIndependent, bool bMaterialMap, RecordingBuilderFactory& factory)
{
    ModelGridMesher mesher;
    mesher.Initialize(grid.CellDimensions, factory);
    mesher.IndependentChunkMeshes = bIndependent;
    if (bMaterialMap)
        mesher.SetMaterialSet(std::make_shared<SpreadMaterialMap>());
    EXPECT_TRUE(mesher.AppendMeshForBox(grid, WholeGrid, [](uint64_t) {}));
    Digest digest;
    for (RecordingChunkMeshBuilder* builder : factory.Created)  // creation order is block order
    {
        if (auto* arrays = dynamic_cast<Testing::ArraysRecordingChunkMeshBuilder*>(builder))
            arrays->Publish();
        if (auto* streams = dynamic_cast<Testing::StreamsRecordingChunkMeshBuilder*>(builder))
            streams->Publish();
        digest.AddMesh(*builder);
    }
    if (factory.bBulk)
    {
        int32_t batches = 0, outside = 0;
        for (const RecordingChunkMeshBuilder* builder : factory.Created)
        {
            batches += static_cast<const Testing::BulkRecordingChunkMeshBuilder*>(builder)->NumBatches;
            outside += static_cast<const Testing::BulkRecordingChunkMeshBuilder*>(builder)->NumIndicesOutsideBatch;
        }
        EXPECT_GT(batches, 0);
        EXPECT_EQ(outside, 0) << "batch indices are local to their batch";
    }
    return digest.Value();
}

struct OutputCase
{
    bool bIndependent;
    bool bMaterialMap;
    int32_t RefuseEveryNth;
    bool bParallel;
    uint64_t Expected;
};

TEST(ModelGridMesherOutput, ChunkMeshesMatchThePinnedOutput)
{
    ModelGrid grid;
    FillVariedGrid(grid);
    const OutputCase cases[] = {
        {false, false, 0, false, 0xD65DFCFF261D8D8Dull},
        {true, false, 0, false, 0x4E539238B8AA514Eull},
        {false, true, 5, false, 0xE2B2EF694F24D4F4ull},
        {true, true, 3, true, 0x1B19CA3406EF1AA2ull},
    };
    for (const OutputCase& c : cases)
    {
        c.bParallel ? Testing::UseTbbBackend() : Testing::UseSerialBackend();
        RecordingBuilderFactory factory;
        factory.RefuseEveryNth = c.RefuseEveryNth;
        EXPECT_EQ(MeshDigest(grid, c.bIndependent, c.bMaterialMap, factory), c.Expected)
            << std::hex << "independent " << c.bIndependent << ", material map " << c.bMaterialMap << ", refusing every "
            << c.RefuseEveryNth;
    }
    Testing::UseSerialBackend();
}

// Key bounds narrower than the lattice (as a stored grid may bring) cut through blocks: cells
// outside them are still meshed but hide no neighbour's face.
TEST(ModelGridMesherOutput, NarrowKeyBoundsMatchThePinnedOutput)
{
    ModelGrid grid;
    FillVariedGrid(grid);
    grid.CellIndexBounds = AxisBox3i(Vector3i(-13, -128, -20), Vector3i(9, 126, 17));
    Testing::UseSerialBackend();
    const uint64_t expected[2] = {0x263FC28DD11AECA9ull, 0xBCCE2F748BF52929ull};
    for (const bool bIndependent : {false, true})
    {
        RecordingBuilderFactory factory;
        EXPECT_EQ(MeshDigest(grid, bIndependent, false, factory), expected[bIndependent]) << std::hex << "independent " << bIndependent;
    }
}

// A host that appends batches in bulk, offsetting their local indices, one that lets the mesher
// write into its own arrays and one that lets it write into its own separate lists (taking the
// other cells' batches) end with the same meshes as one that takes every element one by one.
TEST(ModelGridMesherOutput, BulkBuildersGetTheSameMeshes)
{
    struct HostCase
    {
        const char* Name;
        bool bBulk, bArrays, bStreams;
    };
    const HostCase hosts[] = {{"batches", true, false, false}, {"arrays", false, true, false}, {"streams", false, false, true}};
    ModelGrid grid;
    FillVariedGrid(grid);
    for (const bool bIndependent : {false, true})
        for (const bool bMaterialMap : {false, true})
        {
            Testing::UseSerialBackend();
            RecordingBuilderFactory perElement;
            const uint64_t expected = MeshDigest(grid, bIndependent, bMaterialMap, perElement);
            for (const HostCase& host : hosts)
                for (const bool bParallel : {false, true})
                {
                    bParallel ? Testing::UseTbbBackend() : Testing::UseSerialBackend();
                    RecordingBuilderFactory factory;
                    factory.bBulk = host.bBulk;
                    factory.bArrays = host.bArrays;
                    factory.bStreams = host.bStreams;
                    EXPECT_EQ(MeshDigest(grid, bIndependent, bMaterialMap, factory), expected)
                        << std::hex << host.Name << ", independent " << bIndependent << ", material map " << bMaterialMap
                        << ", parallel " << bParallel;
                }
        }
    Testing::UseSerialBackend();
}

TEST(ModelGridMesherOutput, WholeCellAppendsMatchThePinnedOutput)
{
    ModelGridCellMeshCache cache;
    cache.Initialize(Vector3d(1, 2, 3));
    using AppendFunction = void (*)(const ModelGridCellMeshCache&, const AxisBox3d&, const ModelGridCellMeshMaterial&,
                                    IModelGridChunkMeshBuilder&, const ModelGridCellTransform&, ModelGridCellMeshScratch&);
    const AppendFunction appends[] = {AppendFilledCell,  AppendRampCell, AppendCornerCell,   AppendPyramidCell,
                                      AppendPeakCell,    AppendCylinderCell, AppendCutCornerCell};
    std::mt19937_64 random(11);
    RecordingChunkMeshBuilder builder;
    builder.RefuseEveryNth = 4;
    ModelGridCellMeshScratch scratch;
    for (int round = 0; round < 6; ++round)
        for (const AppendFunction append : appends)
        {
            const ModelGridCell cell = RandomCell(random);
            ModelGridCellTransform transform;
            ModelGridCell::GetShapeTransform(cell, Vector3d(1, 2, 3), transform, false);
            const Vector3d low(double(round) * 3, -4, 5);
            append(cache, AxisBox3d(low, low + Vector3d(1, 2, 3)), ModelGridCellMeshMaterial::FromCell(cell), builder, transform,
                   scratch);
        }
    Digest digest;
    digest.AddMesh(builder);
    EXPECT_EQ(digest.Value(), 0xDC9C0A09877658C2ull) << std::hex;
}

} // namespace
} // namespace ZV
