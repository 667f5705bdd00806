#pragma once

// The ModelGrid editor's remesh of what changed: the chunks that overlap the editor state's
// RemeshBounds, grown by one key, are meshed again and their columns rebuilt in the grid preview,
// in parallel, then RemeshBounds is emptied. The mesher culls a Filled cell's face against its
// neighbour in any chunk, so a chunk mesh also depends on the layer of cells just outside it: the
// one-key margin rebuilds exactly the chunks whose faces an edit can show or hide. Game thread;
// the working grid must not change meanwhile.

#include "ZorvaneCore/AxisBox.h"

struct FModelGridEditorState;
class UZVModelGridPreview;

namespace ZV::ModelGridEditing
{
/** The grid-local box whose chunks the next remesh rebuilds (empty when nothing is dirty). */
ZV::AxisBox3d GetDirtyMeshingBox(const FModelGridEditorState& State);
/** Returns the number of preview columns rebuilt (0 when nothing was dirty). */
int RemeshDirtyChunks(FModelGridEditorState& State, UZVModelGridPreview& Preview);
/** Merges the edit machine's changed keys since the last call into both dirty key boxes. */
void AccumulateDirtyBounds(FModelGridEditorState& State);
}
