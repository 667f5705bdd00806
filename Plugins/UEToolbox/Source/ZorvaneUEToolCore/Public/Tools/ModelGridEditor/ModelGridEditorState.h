#pragma once

// FModelGridEditorState: the ModelGrid editor's working bundle for one activation: the copy of the
// grid being edited, its material table and frame, the edit machine that applies strokes to it, the
// mesher and chunk set that show and pick it, and the two key boxes of changes not yet remeshed or
// not yet picked up by the chunk set. Owned by the tool; game thread only, except the mesher's
// chunk fills, which only read the grid.

#include "GridActor/ZVGridMaterialSet.h"
#include "Math/Frame3.h"
#include "Tools/ModelGridEditor/ModelGridChunkRecording.h"
#include "ZVDynamicMeshChunkBuilder.h"
#include "ZorvaneCore/AxisBox.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridChunkSet.h"
#include "ZorvaneGrid/ModelGridColorVariation.h"
#include "ZorvaneGrid/ModelGridEditMachine.h"
#include "ZorvaneGrid/ModelGridMesher.h"

#include <memory>
#include <random>

struct FModelGridEditorState
{
    ZV::ModelGrid WorkingGrid;
    std::shared_ptr<FZVGridMaterialTable> MaterialTable;
    /** Grid-to-world placement; its scale is always 1. */
    UE::Geometry::FFrame3d GridFrame;
    ZV::ModelGridEditMachine EditMachine;
    std::mt19937 RandomGenerator;
    ZV::ModelGridColorVariation ColorRandomizer;
    /** Builders with UVs and material ids, for the one-cell preview. */
    FZVDynamicMeshChunkBuilderFactory MeshFactory{true, true};
    /** The mesher's chunk meshes, kept flat until a preview column is written from them. */
    FModelGridChunkRecordingFactory ChunkFactory;
    ZV::ModelGridMesher Mesher;
    ZV::ModelGridChunkSet ChunkSet;
    /** Keys changed but not yet remeshed into the preview. */
    ZV::AxisBox3i RemeshBounds = ZV::AxisBox3i::Empty();
    /** Keys whose chunk-set entries are not yet refreshed. */
    ZV::AxisBox3i ChunkUpdateBounds = ZV::AxisBox3i::Empty();

    FModelGridEditorState()
    {
        ColorRandomizer.ValueRange = 0.1;
        ColorRandomizer.SaturationRange = 0.1;
        ColorRandomizer.HueRange = 15.0;
        ColorRandomizer.Random = &RandomGenerator;
    }
    FModelGridEditorState(const FModelGridEditorState&) = delete;
    FModelGridEditorState& operator=(const FModelGridEditorState&) = delete;
};
