// Remeshing the touched chunks of the ModelGrid editor's working grid into its preview.

#include "Tools/ModelGridEditor/ModelGridEditorRemesh.h"

#include "GridActor/ZVModelGridPreview.h"
#include "Tools/ModelGridEditor/ModelGridEditorState.h"

#include "ModelGridEditorConversions.h"

#include <vector>

namespace ZV::ModelGridEditing
{
int RemeshDirtyChunks(FModelGridEditorState& State, UZVModelGridPreview& Preview)
{
    if (State.RemeshBounds.IsEmpty())
        return 0;
    const ZV::AxisBox3d Box = ModelGridEditorMath::KeyBoxToLocalBox(State.WorkingGrid, State.RemeshBounds);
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
