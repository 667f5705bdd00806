// Remeshing the touched chunks of the ModelGrid editor's working grid into its preview.

#include "Tools/ModelGridEditor/ModelGridEditorRemesh.h"

#include "GridActor/ZVModelGridPreview.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
/** The changed keys and their face neighbours, within the grid's keys. */
ZV::AxisBox3i KeysAround(const ZV::ModelGrid& Grid, const ZV::AxisBox3i& Changed)
{
    ZV::AxisBox3i Keys = Changed;
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        Keys.Min[Axis] = int32_t(std::max<int64_t>(int64_t(Changed.Min[Axis]) - 1, Grid.CellIndexBounds.Min[Axis]));
        Keys.Max[Axis] = int32_t(std::min<int64_t>(int64_t(Changed.Max[Axis]) + 1, Grid.CellIndexBounds.Max[Axis]));
    }
    return Keys;
}

/** A grid-local box that reaches the cells of Keys and no others: it ends at the centre of the last
    cell, as its far corner already lies in the next cell. */
ZV::AxisBox3d MeshingBoxOfKeys(const ZV::ModelGrid& Grid, const ZV::AxisBox3i& Keys)
{
    const ZV::AxisBox3d Last = Grid.GetCellBox(Keys.Max);
    return ZV::AxisBox3d(Grid.GetCellBox(Keys.Min).Min, (Last.Min + Last.Max) * 0.5);
}
}

namespace ZV::ModelGridEditing
{
ZV::AxisBox3d GetDirtyMeshingBox(const FModelGridEditorState& State)
{
    if (State.RemeshBounds.IsEmpty())
        return ZV::AxisBox3d::Empty();
    const ZV::AxisBox3i Keys = KeysAround(State.WorkingGrid, State.RemeshBounds);
    return Keys.IsEmpty() ? ZV::AxisBox3d::Empty() : MeshingBoxOfKeys(State.WorkingGrid, Keys);
}

int RemeshDirtyChunks(FModelGridEditorState& State, UZVModelGridPreview& Preview)
{
    if (State.RemeshBounds.IsEmpty())
        return 0;
    const ZV::AxisBox3d Box = GetDirtyMeshingBox(State);
    std::vector<uint64_t> Columns;
    State.Mesher.AppendMeshForBox(State.WorkingGrid, Box, [&Columns](uint64_t Column) { Columns.push_back(Column); });
    State.RemeshBounds = ZV::AxisBox3i::Empty();
    if (Columns.empty())
        return 0;
    std::vector<FIntPoint> Keys;
    Keys.reserve(Columns.size());
    for (uint64_t Column : Columns)
        Keys.emplace_back(int32(uint32(Column)), int32(uint32(Column >> 32)));
    // Runs once per column, possibly on worker threads: reads the mesher's chunk meshes of that
    // column only and writes only the column's own mesh.
    Preview.UpdateChunkMeshes(Keys, [&State](int32 X, int32 Y, UE::Geometry::FDynamicMesh3& Mesh) {
        Mesh.Clear();
        Mesh.EnableTriangleGroups(0);
        Mesh.EnableAttributes();
        Mesh.Attributes()->EnablePrimaryColors();
        Mesh.Attributes()->EnableMaterialID();
        Mesh.Attributes()->SetNumUVLayers(1);
        FModelGridChunkRecordingWriter Visitor(Mesh);
        State.Mesher.ForEachColumnChunkMesh(ZV::MakeModelGridColumnKey(X, Y), Visitor, false);
        Visitor.Finish();
    });
    return int(Keys.size());
}

void AccumulateDirtyBounds(FModelGridEditorState& State)
{
    ZV::ModelGridChangedBounds Changed;
    State.EditMachine.TakeChangedBounds(Changed, true);
    if (!Changed.bChanged || Changed.Bounds.IsEmpty())
        return;
    State.RemeshBounds.Contain(Changed.Bounds);
    State.ChunkUpdateBounds.Contain(Changed.Bounds);
}
}
