#pragma once

// The ModelGrid editor's remesh of what changed: the chunks that overlap the editor state's
// RemeshBounds are meshed again and their columns rebuilt in the grid preview, in parallel, then
// RemeshBounds is emptied. Each chunk mesh depends on its own cells alone (the mesher is set to
// independent chunk meshes), so nothing outside the touched chunks goes stale. Game thread; the
// working grid must not change meanwhile.

struct FModelGridEditorState;
class UZVModelGridPreview;

namespace ZV::ModelGridEditing
{
/** Returns the number of preview columns rebuilt (0 when nothing was dirty). */
int RemeshDirtyChunks(FModelGridEditorState& State, UZVModelGridPreview& Preview);
/** Merges the edit machine's changed keys since the last call into both dirty key boxes. */
void AccumulateDirtyBounds(FModelGridEditorState& State);
}
