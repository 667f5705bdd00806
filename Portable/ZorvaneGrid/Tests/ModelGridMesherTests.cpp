/*
 * Builds small grids cell by cell, meshes them through a ModelGridMesher and checks what the
 * recording builders received: triangle, vertex and group counts, winding, colours, material ids
 * and the blocks touched. Most tests share a fixture whose Grid is written first, then meshed into
 * builders made by Factory, which are read back through a visitor or through Factory.Created.
 * Tests needing other settings or a clean set of chunks build their own grid, factory and mesher.
 * The parallel backend is a global choice, so the fixture selects the serial one before each test,
 * and the closing backend comparison switches back to it when done.
 */
#include "RecordingChunkMeshBuilder.h"

#include "ZorvaneCore/SRGBColor.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridCellMeshAppend.h"
#include "ZorvaneGrid/ModelGridCellParams.h"
#include "ZorvaneGrid/ModelGridCellTransform.h"
#include "ZorvaneGrid/ModelGridMesher.h"
#include "ZorvaneTestBackends/ParallelBackends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace ZV
{
namespace
{

using Testing::CollectingVisitor;
using Testing::RecordingBuilderFactory;
using Testing::RecordingChunkMeshBuilder;

// Finite but far beyond the key range, so a box with these corners counts on the mesher limiting
// it to the grid's ends.
constexpr double Everywhere = 1e300;
const AxisBox3d WholeGrid(Vector3d(-Everywhere, -Everywhere, -Everywhere), Vector3d(Everywhere, Everywhere, Everywhere));

// Totals over every chunk mesh of a mesher.
struct MeshTotals
{
    // Groups sums NumGroups, the number of groups each builder handed out, not the number of
    // groups that ended up with triangles.
    std::size_t Vertices = 0, Triangles = 0, Colors = 0, Normals = 0, UVs = 0, Groups = 0;
};

// Gives its fixed answer only for a colour word whose top byte is 7, and 0 otherwise. A mesher
// that passed the index in another byte would therefore get 0 and fail the test.
class FixedMaterialMap : public IModelGridMaterialMap
{
public:
    explicit FixedMaterialMap(int32_t answer) : Answer(answer) {}
    int32_t GetMaterialIndex(EModelGridCellMaterialType, uint32_t colorWord) const override
    {
        return (colorWord >> 24) == 7 ? Answer : 0;
    }
    int32_t Answer;
};

class ModelGridMesherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Testing::UseSerialBackend();
        Grid.Initialize(Vector3d(1, 1, 1));
        // Mesher goes on asking Factory for builders after this call, so Factory has to outlive
        // it. Declaring Factory before Mesher ensures that, as members are destroyed in reverse
        // order.
        ASSERT_TRUE(Mesher.Initialize(Grid.CellDimensions, Factory));
    }

    void Set(const Vector3i& key, EModelGridCellType type = EModelGridCellType::Filled)
    {
        Grid.SetCell(key, ModelGridCell::MakeDefault(type));
    }

    // Both corners are included: (0, 0, 0) to (2, 2, 2) writes 27 cells.
    void FillBox(const Vector3i& low, const Vector3i& high)
    {
        for (int z = low.z; z <= high.z; ++z)
            for (int y = low.y; y <= high.y; ++y)
                for (int x = low.x; x <= high.x; ++x)
                    Set(Vector3i(x, y, z));
    }

    // Meshes the whole grid, then returns the builders the mesher currently holds. A block meshed
    // before is rebuilt in the builder it already has, so pointers and references from an earlier
    // call then show the new mesh instead of the old one.
    std::vector<RecordingChunkMeshBuilder*> MeshAll()
    {
        EXPECT_TRUE(Mesher.AppendMeshForBox(Grid, WholeGrid, [](uint64_t) {}));
        CollectingVisitor visitor;
        Mesher.ForEachChunkMesh(visitor);
        return visitor.Visited;
    }

    MeshTotals MeshAndCount()
    {
        MeshTotals totals;
        for (const RecordingChunkMeshBuilder* b : MeshAll())
        {
            totals.Vertices += b->Vertices.size();
            totals.Triangles += b->Triangles.size();
            totals.Colors += b->Colors.size();
            totals.Normals += b->Normals.size();
            totals.UVs += b->UVs.size();
            totals.Groups += std::size_t(b->NumGroups);
        }
        return totals;
    }

    ModelGrid Grid;
    RecordingBuilderFactory Factory;
    ModelGridMesher Mesher;
};

// A 2x2x2 cube shows 4 cell faces on each of 6 sides, at 2 triangles each: 48. Started at -1, it
// puts each cell in a block of its own, because a block boundary lies between keys -1 and 0.
// Independent chunks ignore neighbours in other blocks, so all 8 cells keep their 6 faces: 8 * 12
// = 96.
TEST_F(ModelGridMesherTest, SolidBlockKeepsOnlyItsOuterFaces)
{
    struct Case
    {
        Vector3i Low;
        bool bIndependent;
        std::size_t Triangles;
    };
    const Case cases[] = {
        {{0, 0, 0}, false, 48},
        {{-1, -1, -1}, false, 48},  // the cube spans eight blocks
        {{-1, -1, -1}, true, 96},   // every chunk closed by itself
    };
    for (const Case& c : cases)
    {
        ModelGrid grid;
        grid.Initialize(Vector3d(1, 1, 1));
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    grid.SetCell(c.Low + Vector3i(x, y, z), ModelGridCell::MakeDefault(EModelGridCellType::Filled));
        RecordingBuilderFactory factory;
        ModelGridMesher mesher;
        mesher.Initialize(grid.CellDimensions, factory);
        mesher.IndependentChunkMeshes = c.bIndependent;
        ASSERT_TRUE(mesher.AppendMeshForBox(grid, WholeGrid, [](uint64_t) {}));

        std::size_t triangles = 0;
        const Vector3d low(c.Low), high = low + Vector3d(2, 2, 2);
        for (const RecordingChunkMeshBuilder* b : factory.Created)
        {
            triangles += b->Triangles.size();
            // Independent chunks have faces inside the cube by design, so only their triangle
            // total is checked.
            if (c.bIndependent)
                continue;
            for (const RecordingChunkMeshBuilder::Triangle& t : b->Triangles)
            {
                // A face lies in one axis plane, so its centroid has exactly that plane's
                // coordinate when the face is on the hull. Cells are 1 unit wide, which lets keys
                // serve directly as positions.
                const Vector3d centroid =
                    (b->Vertices[t.Vertices.a] + b->Vertices[t.Vertices.b] + b->Vertices[t.Vertices.c]) / 3.0;
                const bool bOnHull = centroid.x == low.x || centroid.x == high.x || centroid.y == low.y ||
                                     centroid.y == high.y || centroid.z == low.z || centroid.z == high.z;
                EXPECT_TRUE(bOnHull) << "inner face at " << centroid.x << " " << centroid.y << " " << centroid.z;
                // The vector from the cube's centre to a hull face has a positive component along
                // the outward normal, so a reversed triangle gives a negative product.
                EXPECT_GT(Dot(b->WindingNormal(t), centroid - (low + high) / 2.0), 0.0) << "faces point outward";
            }
        }
        EXPECT_EQ(triangles, c.Triangles) << "low " << c.Low.x << " independent " << c.bIndependent;
    }
}

// Only triangles depend on neighbours here. Two touching Filled cells each lose the shared face,
// 24 - 4 = 20 triangles, yet still add 8 vertices and 6 groups each. A Slab hides nothing of the
// Filled cell beside it, so both keep 12 triangles. Key 127 is the last on its axis: its outer
// face has no neighbour to look up and must stay.
TEST_F(ModelGridMesherTest, NeighbourCountsOfFilledCells)
{
    struct Case
    {
        std::vector<std::pair<Vector3i, EModelGridCellType>> Cells;
        bool bIndependent;
        std::size_t Triangles, Vertices, Groups;
    };
    const EModelGridCellType filled = EModelGridCellType::Filled;
    const Case cases[] = {
        {{{{0, 0, 0}, filled}, {{1, 0, 0}, filled}}, false, 20, 16, 12},
        {{{{-1, 0, 0}, filled}, {{0, 0, 0}, filled}}, false, 20, 16, 12},  // across a block boundary
        {{{{-1, 0, 0}, filled}, {{0, 0, 0}, filled}}, true, 24, 16, 12},
        {{{{0, 0, 0}, filled}, {{1, 0, 0}, EModelGridCellType::Slab}}, false, 12 + 12, 16, 12},
        {{{{127, 0, 0}, filled}}, false, 12, 8, 6},
        {{{{127, 0, 0}, filled}, {{126, 0, 0}, filled}}, false, 20, 16, 12},
    };
    for (const Case& c : cases)
    {
        ModelGrid grid;
        grid.Initialize(Vector3d(1, 1, 1));
        for (const auto& [key, type] : c.Cells)
            grid.SetCell(key, ModelGridCell::MakeDefault(type));
        RecordingBuilderFactory factory;
        ModelGridMesher mesher;
        mesher.Initialize(grid.CellDimensions, factory);
        mesher.IndependentChunkMeshes = c.bIndependent;
        mesher.AppendMeshForBox(grid, WholeGrid, [](uint64_t) {});
        MeshTotals totals;
        for (const RecordingChunkMeshBuilder* b : factory.Created)
        {
            totals.Triangles += b->Triangles.size();
            totals.Vertices += b->Vertices.size();
            totals.Groups += std::size_t(b->NumGroups);
        }
        EXPECT_EQ(totals.Triangles, c.Triangles) << "first key " << c.Cells[0].first.x;
        EXPECT_EQ(totals.Vertices, c.Vertices) << "first key " << c.Cells[0].first.x;
        EXPECT_EQ(totals.Groups, c.Groups) << "first key " << c.Cells[0].first.x;
    }
}

// Of 27 cells only the middle one has all six faces hidden, and it must add no vertices or groups
// at all. The other 26 add their full 8 vertices and 6 groups, however many faces they show. The
// triangles are the 9 cell faces on each of 6 sides, times 2.
TEST_F(ModelGridMesherTest, EnclosedCellAddsNothing)
{
    FillBox(Vector3i(0, 0, 0), Vector3i(2, 2, 2));
    const MeshTotals totals = MeshAndCount();
    EXPECT_EQ(totals.Triangles, 6u * 9u * 2u);
    EXPECT_EQ(totals.Vertices, 26u * 8u);
    EXPECT_EQ(totals.Groups, 26u * 6u);
}

// One colour for the whole cell is stored once per corner (8), while normals and UVs are stored
// per face corner, 6 * 4 = 24. Per-face colours cannot be shared between faces meeting at a
// corner, so the colour count then also rises to 24.
TEST_F(ModelGridMesherTest, LoneCellAttributes)
{
    ModelGridCell cell = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
    cell.Color = {255, 0, 0, 255};
    Grid.SetCell(Vector3i(0, 0, 0), cell);
    MeshTotals totals = MeshAndCount();
    EXPECT_EQ(totals.Vertices, 8u);
    EXPECT_EQ(totals.Colors, 8u);
    EXPECT_EQ(totals.Groups, 6u);
    EXPECT_EQ(totals.Normals, 24u);
    EXPECT_EQ(totals.Triangles, 12u);
    EXPECT_EQ(totals.UVs, 24u);
    // Stays valid for the second half of the test, since meshing the same block again resets and
    // refills this builder.
    const RecordingChunkMeshBuilder& builder = *Factory.Created.at(0);
    EXPECT_EQ(builder.Colors[0], Vector4f(1, 0, 0, 1));
    for (const RecordingChunkMeshBuilder::Triangle& t : builder.Triangles)
    {
        EXPECT_EQ(t.MaterialId, 0);
        EXPECT_GE(t.UVs.a, 0);
        const Vector3f normal = builder.Normals[t.Normals.a];
        EXPECT_GT(Dot(builder.WindingNormal(t), Vector3d(normal)), 0.0);
    }

    cell.MaterialType = EModelGridCellMaterialType::PerFaceColors;
    cell.Color = ModelGridColor();
    // A different red value per slot, 0, 30, 60 and so on, lets the colour found on a triangle
    // identify the slot it came from.
    for (int slot = 0; slot < ModelGridNumFaceColors; ++slot)
        cell.FaceColors[slot] = {uint8_t(slot * 30), 0, 0, 255};
    Grid.SetCell(Vector3i(0, 0, 0), cell);
    totals = MeshAndCount();
    EXPECT_EQ(totals.Colors, 24u) << "per-face cells colour each face corner";
    for (const RecordingChunkMeshBuilder::Triangle& t : builder.Triangles)
    {
        const Vector3d n = builder.WindingNormal(t);
        // Slots run +X, -X, +Y, -Y, +Z, -Z. A triangle facing -Y has n.y below -0.5 and so expects
        // slot 3, red 90.
        const int slot = std::abs(n.x) > 0.5 ? (n.x > 0 ? 0 : 1) : std::abs(n.y) > 0.5 ? (n.y > 0 ? 2 : 3) : (n.z > 0 ? 4 : 5);
        EXPECT_EQ(builder.Colors[t.Colors.b], SRGBToLinear(uint8_t(slot * 30), 0, 0, 255)) << "slot " << slot;
    }
}

// Without a map the index in the colour's fourth component is the material id itself. With a map
// its answer is used, limited to 254 at the top, so 999 becomes 254.
TEST_F(ModelGridMesherTest, IndexedMaterialsGoThroughTheMaterialMap)
{
    ModelGridCell cell = ModelGridCell::MakeDefault(EModelGridCellType::Filled);
    cell.MaterialType = EModelGridCellMaterialType::RGBColorPlusIndex;
    cell.Color = {10, 20, 30, 7};
    Grid.SetCell(Vector3i(0, 0, 0), cell);
    struct Case
    {
        std::shared_ptr<const IModelGridMaterialMap> Map;
        int32_t Expected;
    };
    const Case cases[] = {{nullptr, 7}, {std::make_shared<FixedMaterialMap>(3), 3}, {std::make_shared<FixedMaterialMap>(999), 254}};
    for (const Case& c : cases)
    {
        // The grid does not change between cases. Each MeshAll rebuilds the block anyway, so the
        // new map takes effect.
        Mesher.SetMaterialSet(c.Map);
        MeshAll();
        const RecordingChunkMeshBuilder& builder = *Factory.Created.at(0);
        ASSERT_EQ(builder.Triangles.size(), 12u);
        for (const RecordingChunkMeshBuilder::Triangle& t : builder.Triangles)
            EXPECT_EQ(t.MaterialId, c.Expected);
        // The fourth component holds the index 7 for this material type, so it must not leak into
        // the vertex colour as alpha; the colour comes out opaque.
        EXPECT_EQ(builder.Colors[0].w, 1.0f);
    }
}

// Runs each shape through all orientations and the four mirror combinations. Mirroring along one
// axis reverses the winding of a triangle, so mirror values 1 and 2 need the vertex order turned
// back, while 3 mirrors twice and keeps it.
TEST_F(ModelGridMesherTest, ShapedCellsFaceOutwardInEveryOrientationAndMirror)
{
    const EModelGridCellType types[] = {EModelGridCellType::Slab,    EModelGridCellType::Ramp,     EModelGridCellType::Corner,
                                        EModelGridCellType::Pyramid, EModelGridCellType::Peak,     EModelGridCellType::Cylinder,
                                        EModelGridCellType::CutCorner, EModelGridCellType::ParametricCornerCut,
                                        EModelGridCellType::ParametricEdgeChamfer};
    // Three different cell sizes make a rotation that swaps axes without refitting the shape to
    // the cell stick out of the cell box. Grid itself only supplies these dimensions; the cells go
    // into a local grid.
    Grid.Initialize(Vector3d(1, 2, 3));
    RecordingBuilderFactory factory;
    ModelGridMesher mesher;
    mesher.Initialize(Grid.CellDimensions, factory);
    for (const EModelGridCellType type : types)
        for (int orientation = 0; orientation < ModelGridNumOrientations; ++orientation)
            for (int mirror = 0; mirror < 4; ++mirror)
            {
                ModelGrid grid;
                grid.Initialize(Grid.CellDimensions);
                ModelGridCell cell = ModelGridCell::MakeDefault(type);
                // Orientation splits into direction and rotation: 13 gives direction 13 / 4 = 3
                // and rotation 13 % 4 = 1.
                cell.CellData = ModelGridCellParams::WithOrientation(cell.CellData, ModelGridAxisDirection(orientation / 4),
                                                                     ModelGridAxisRotation(orientation % 4));
                cell.CellData |= uint64_t(mirror & 1) << ModelGridCellParams::MirrorBitX;
                cell.CellData |= uint64_t(mirror >> 1) << ModelGridCellParams::MirrorBitY;
                // The key stays the same throughout, so one block and one builder are reused and
                // Visited.at(0) is the mesh of the current combination. Being away from the
                // origin, it also tests the placement of the cell.
                const Vector3i key(3, -2, 1);
                grid.SetCell(key, cell);
                mesher.AppendMeshForBox(grid, WholeGrid, [](uint64_t) {});
                CollectingVisitor visitor;
                mesher.ForEachChunkMesh(visitor);
                const RecordingChunkMeshBuilder& b = *visitor.Visited.at(0);
                ASSERT_GT(b.Triangles.size(), 0u);
                const AxisBox3d cellBox = grid.GetCellBox(key);
                for (const RecordingChunkMeshBuilder::Triangle& t : b.Triangles)
                {
                    const Vector3d winding = b.WindingNormal(t);
                    // Each corner has its own normal id and curved sides may give the corners
                    // different normals, so all three are compared with the winding.
                    for (const int32_t normalId : {t.Normals.a, t.Normals.b, t.Normals.c})
                        EXPECT_GT(Dot(winding, Vector3d(b.Normals[normalId])), 0.0)
                            << "type " << int(type) << " orientation " << orientation << " mirror " << mirror;
                    for (const int32_t v : {t.Vertices.a, t.Vertices.b, t.Vertices.c})
                        for (int axis = 0; axis < 3; ++axis)
                        {
                            // The small margin allows for rounding when the shape is rotated and
                            // scaled into the cell.
                            EXPECT_GE(b.Vertices[v][axis], cellBox.Min[axis] - 1e-9);
                            EXPECT_LE(b.Vertices[v][axis], cellBox.Max[axis] + 1e-9);
                        }
                }
            }
}

// Sloped and cut faces need a slot although they face no axis: the ramp's slope takes the +Z slot
// 4, the cut faces take the extra slot 6, and the pyramid's base keeps the -Z slot 5.
TEST_F(ModelGridMesherTest, ShapedFacesTakeTheirColourSlots)
{
    struct Case
    {
        EModelGridCellType Type;
        Vector3d FaceNormal;  // a face of the unrotated shape
        int Slot;
    };
    const double r = 1.0 / std::sqrt(2.0), t = 1.0 / std::sqrt(3.0);
    const Case cases[] = {
        {EModelGridCellType::Ramp, {0, r, r}, 4},
        {EModelGridCellType::CutCorner, {t, t, t}, 6},
        {EModelGridCellType::ParametricCornerCut, {t, t, t}, 6},
        {EModelGridCellType::Pyramid, {0, 0, -1}, 5},
    };
    for (const Case& c : cases)
    {
        ModelGridCell cell = ModelGridCell::MakeDefault(c.Type);
        cell.MaterialType = EModelGridCellMaterialType::PerFaceColors;
        cell.Color = ModelGridColor();
        // Starting at 20 keeps slot 0 from being black. The cut face's slot 6, for example, gives
        // red 20 + 6 * 30 = 200.
        for (int slot = 0; slot < ModelGridNumFaceColors; ++slot)
            cell.FaceColors[slot] = {uint8_t(20 + slot * 30), 0, 0, 255};
        Grid.SetCell(Vector3i(0, 0, 0), cell);
        const RecordingChunkMeshBuilder& b = *MeshAll().at(0);
        bool bFound = false;
        for (const RecordingChunkMeshBuilder::Triangle& tri : b.Triangles)
        {
            const Vector3d n = b.WindingNormal(tri).Normalized();
            // Keeps triangles within about 2.5 degrees of the wanted normal, which leaves room for
            // rounding but not for another face of the shape.
            if (Dot(n, c.FaceNormal) < 0.999)
                continue;
            bFound = true;
            EXPECT_EQ(b.Colors[tri.Colors.a], SRGBToLinear(uint8_t(20 + c.Slot * 30), 0, 0, 255)) << "type " << int(c.Type);
        }
        // Without this, a shape lacking the wanted face would pass, as the loop would have
        // compared nothing.
        EXPECT_TRUE(bFound) << "type " << int(c.Type);
    }
}

// Compares the corner positions exactly and the triangle counts, but not the order of vertices or
// triangles, which the two shapes may produce differently.
TEST_F(ModelGridMesherTest, FullyCutParametricCellsMatchTheirFixedShapes)
{
    struct Case
    {
        uint64_t ParametricWord;
        EModelGridCellType Parametric;
        EModelGridCellType Fixed;
    };
    const Case cases[] = {
        {0x0FFF000000FFF000ull, EModelGridCellType::ParametricCornerCut, EModelGridCellType::CutCorner},
        {0x00FF000000FFF000ull, EModelGridCellType::ParametricEdgeChamfer, EModelGridCellType::Ramp},
    };
    // Writes the cell at the origin, meshes it and returns copies. The copies matter: the next
    // call refills the same builder with the other shape. Only vertices that triangles refer to
    // are collected, so unused ones cannot cause a difference.
    const auto corners = [this](const ModelGridCell& cell) {
        Grid.SetCell(Vector3i(0, 0, 0), cell);
        const RecordingChunkMeshBuilder& b = *MeshAll().at(0);
        std::set<std::tuple<double, double, double>> used;
        for (const RecordingChunkMeshBuilder::Triangle& t : b.Triangles)
            for (const int32_t v : {t.Vertices.a, t.Vertices.b, t.Vertices.c})
                used.insert({b.Vertices[v].x, b.Vertices[v].y, b.Vertices[v].z});
        return std::make_pair(used, b.Triangles.size());
    };
    for (const Case& c : cases)
    {
        ModelGridCell parametric = ModelGridCell::MakeDefault(c.Parametric);
        parametric.CellData = c.ParametricWord;
        const auto [parametricCorners, parametricTriangles] = corners(parametric);
        const auto [fixedCorners, fixedTriangles] = corners(ModelGridCell::MakeDefault(c.Fixed));
        EXPECT_EQ(parametricCorners, fixedCorners) << "type " << int(c.Parametric);
        EXPECT_EQ(parametricTriangles, fixedTriangles) << "type " << int(c.Parametric);
    }
}

// These functions work without a grid, so no neighbour can hide a face. A ramp is a prism with 2
// triangular ends and 3 four-sided faces: 2 + 3 * 2 = 8 triangles over 6 corners.
TEST_F(ModelGridMesherTest, WholeCellAppendsEmitEveryFace)
{
    const ModelGridCellMeshMaterial material = ModelGridCellMeshMaterial::FromCell(ModelGridCell::MakeDefault(EModelGridCellType::Ramp));
    const AxisBox3d box(Vector3d(5, 5, 5), Vector3d(6, 6, 6));
    ModelGridCellTransform identity;
    ModelGridCellMeshScratch scratch;
    RecordingChunkMeshBuilder filled, ramp;
    AppendFilledCell(Mesher.GetCellMeshCache(), box, material, filled, identity, scratch);
    AppendRampCell(Mesher.GetCellMeshCache(), box, material, ramp, identity, scratch);
    EXPECT_EQ(filled.Triangles.size(), 12u);
    EXPECT_EQ(ramp.Triangles.size(), 8u);
    EXPECT_EQ(ramp.Vertices.size(), 6u);
    // Pins both corner order and placement: the ramp's last corner is (1, 0, 1) in the unit cell,
    // moved by the box minimum (5, 5, 5).
    EXPECT_EQ(ramp.Vertices[5], Vector3d(6, 5, 6));
}

// Blocks are 16 keys wide and counted from -128, so key -112 is in block (-112 + 128) / 16 = 1.
// The two blocks filled here differ only in z and share a column, which must be reported once
// however many of its blocks are meshed.
TEST_F(ModelGridMesherTest, BoxesSelectBlocksAndReportColumnsOnce)
{
    std::vector<uint64_t> columns;
    const auto record = [&columns](uint64_t column) { columns.push_back(column); };
    EXPECT_TRUE(Mesher.AppendMeshForBox(Grid, WholeGrid, record));
    EXPECT_TRUE(columns.empty()) << "a grid never written has nothing to mesh";

    Set(Vector3i(-128, -128, -128));  // block (0, 0, 0)
    Set(Vector3i(-127, -128, -128));
    Set(Vector3i(-128, -128, -112));  // block (0, 0, 1)
    Mesher.AppendMeshForBox(Grid, WholeGrid, record);  // corners far beyond the key range reach the grid's ends
    // The braces make a vector with one element of value 0, the key of column (0, 0), and not an
    // empty vector.
    EXPECT_EQ(columns, std::vector<uint64_t>{0});
    ASSERT_EQ(Factory.Created.size(), 2u);

    columns.clear();
    const AxisBox3d oneCell = Grid.GetCellBox(Vector3i(-127, -128, -128));
    // Lies strictly inside one cell, so it touches no neighbouring cell or block.
    Mesher.AppendMeshForBox(Grid, AxisBox3d(oneCell.Min + Vector3d(0.25, 0.25, 0.25), oneCell.Min + Vector3d(0.5, 0.5, 0.5)), record);
    EXPECT_EQ(columns, std::vector<uint64_t>{0});
    // The first meshing already counts as one reset, so 2 means rebuilt once more and 1 means left
    // alone.
    EXPECT_EQ(Factory.Created[0]->NumResets, 2);
    EXPECT_EQ(Factory.Created[1]->NumResets, 1) << "the other block was outside the box";
    // The two adjacent Filled cells give 24 - 4 = 20 triangles, although the box covered only one
    // of them.
    EXPECT_EQ(Factory.Created[0]->Triangles.size(), 20u) << "the whole block is rebuilt";

    columns.clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A box with a NaN corner selects nothing, just like an empty one, instead of being limited to
    // some arbitrary block.
    Mesher.AppendMeshForBox(Grid, AxisBox3d(Vector3d(nan, 0, 0), Vector3d(1, 1, 1)), record);
    Mesher.AppendMeshForBox(Grid, AxisBox3d::Empty(), record);
    EXPECT_TRUE(columns.empty());
}

// The last argument of ForEachColumnChunkMesh decides whether the visited meshes are also removed
// from the mesher.
TEST_F(ModelGridMesherTest, ColumnsAreVisitedAndRemoved)
{
    Set(Vector3i(-128, -128, -128));
    Set(Vector3i(-128, -128, -112));
    Set(Vector3i(-112, -128, -128));  // block (1, 0, 0): another column
    MeshAll();
    ASSERT_EQ(Factory.Created.size(), 3u);

    CollectingVisitor visitor;
    Mesher.ForEachColumnChunkMesh(MakeModelGridColumnKey(0, 0), visitor, false);
    // Builders are created with x running before z, so block (1, 0, 0) comes second and column (0,
    // 0) owns the first and third.
    EXPECT_EQ(visitor.Visited, (std::vector<RecordingChunkMeshBuilder*>{Factory.Created[0], Factory.Created[2]}));
    // Asking to remove a column that was never meshed visits nothing. The visitor keeps adding to
    // its list, so the size stays at 2.
    Mesher.ForEachColumnChunkMesh(MakeModelGridColumnKey(5, 5), visitor, true);
    EXPECT_EQ(visitor.Visited.size(), 2u);

    Mesher.ForEachColumnChunkMesh(MakeModelGridColumnKey(0, 0), visitor, true);
    CollectingVisitor remaining;
    Mesher.ForEachChunkMesh(remaining);
    EXPECT_EQ(remaining.Visited.size(), 1u);
    // Cleared so that the count below covers only builders made from here on. The surviving block
    // reuses its own and the two removed ones need new ones.
    Factory.Created.clear();
    MeshAll();
    EXPECT_EQ(Factory.Created.size(), 2u) << "removed blocks get new builders";
}

TEST_F(ModelGridMesherTest, MeshingWithoutInitialisationOrBackendIsRefused)
{
    ModelGridMesher uninitialised;
    Set(Vector3i(0, 0, 0));
    EXPECT_FALSE(uninitialised.AppendMeshForBox(Grid, WholeGrid, [](uint64_t) {}));
    // SetUp has already initialised Mesher, so a second call is refused even with other cell
    // dimensions.
    EXPECT_FALSE(Mesher.Initialize(Vector3d(2, 2, 2), Factory)) << "initialised once only";
}

// Snapshot of every chunk mesh, ordered by its first vertex, for comparing whole meshings.
std::vector<std::string> Snapshot(ModelGridMesher& mesher)
{
    CollectingVisitor visitor;
    mesher.ForEachChunkMesh(visitor);
    std::vector<std::string> meshes;
    for (const RecordingChunkMeshBuilder* b : visitor.Visited)
    {
        std::string bytes;
        const auto add = [&bytes](const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); };
        add(b->Vertices.data(), b->Vertices.size() * sizeof(Vector3d));
        // Copies the raw bytes of the struct, so padding added to Triangle would become part of
        // the comparison.
        for (const RecordingChunkMeshBuilder::Triangle& t : b->Triangles)
            add(&t, sizeof(t));
        add(b->Colors.data(), b->Colors.size() * sizeof(Vector4f));
        add(b->Normals.data(), b->Normals.size() * sizeof(Vector3f));
        add(b->UVs.data(), b->UVs.size() * sizeof(Vector2f));
        add(&b->NumGroups, sizeof(b->NumGroups));
        meshes.push_back(bytes);
    }
    // Sorting compares whole byte strings, which makes the result independent of the order in
    // which the mesher visits its chunks.
    std::sort(meshes.begin(), meshes.end());
    return meshes;
}

// Both backends mesh the same grid, so only their agreement matters and no expected mesh depends
// on how the standard library draws random numbers.
TEST(ModelGridMesherBackends, SerialAndParallelMeshingAgree)
{
    ModelGrid grid;
    grid.Initialize(Vector3d(1, 1.5, 2));
    std::mt19937 random(42);
    std::uniform_int_distribution<int> coordinate(-40, 40);
    const EModelGridCellType types[] = {EModelGridCellType::Filled, EModelGridCellType::Filled, EModelGridCellType::Ramp,
                                        EModelGridCellType::Cylinder, EModelGridCellType::ParametricEdgeChamfer};
    for (int i = 0; i < 20000; ++i)
    {
        ModelGridCell cell = ModelGridCell::MakeDefault(types[random() % 5]);
        cell.CellData = ModelGridCellParams::WithOrientation(cell.CellData, ModelGridAxisDirection(random() % 6),
                                                             ModelGridAxisRotation(random() % 4));
        cell.Color = ModelGridColor::FromWord(uint32_t(random()) | 0xFF000000u);
        grid.SetCell(Vector3i(coordinate(random), coordinate(random), coordinate(random)), cell);
    }

    std::vector<std::string> results[2];
    for (int backend = 0; backend < 2; ++backend)
    {
        backend == 0 ? Testing::UseSerialBackend() : Testing::UseTbbBackend();
        RecordingBuilderFactory factory;
        ModelGridMesher mesher;
        // A fresh mesher for each backend, so no chunk from the serial run can remain in the
        // parallel result.
        mesher.Initialize(grid.CellDimensions, factory);
        ASSERT_TRUE(mesher.AppendMeshForBox(grid, WholeGrid, [](uint64_t) {}));
        results[backend] = Snapshot(mesher);
    }
    Testing::UseSerialBackend();
    // Keys -40 to 40 fall in blocks (-40 + 128) / 16 = 5 to (40 + 128) / 16 = 10, six per axis.
    // With 20000 draws even the partly covered corner blocks get cells, so all 216 have a mesh.
    EXPECT_EQ(results[0].size(), 6u * 6u * 6u);
    // On failure EXPECT_TRUE prints just the condition, whereas EXPECT_EQ would try to print the
    // binary strings.
    EXPECT_TRUE(results[0] == results[1]);
}

} // namespace
} // namespace ZV
