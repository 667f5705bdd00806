#pragma once

// ZV::MeshSelectionEdits: commands that change the triangle selection of one mesh scene object, or
// its mesh through that selection. Each call is one undo step under its own text, and a call that
// finds nothing to change records nothing. Selection records do not mark the scene unsaved; mesh
// records do. Commands that need a selection return at once (false where they return a flag) when
// the object holds none. The "no undo" flags let a caller that already holds an open selection
// change (the selection tool's double-click) fold the edit into its own step. Game thread only.

#include "CoreMinimal.h"

#include <unordered_set>
#include <vector>

class UDynamicMeshSO;

namespace ZV::MeshSelectionEdits
{
/** How ApplyTriangleSelection combines the given triangles with the selection. */
enum class ESelectionMode : int32
{
    Add = 0,
    Remove = 1,
    Replace = 2,
};

/** Adds, removes or replaces with Triangles, under Description. */
void ApplyTriangleSelection(UDynamicMeshSO* Target, const std::unordered_set<int32>& Triangles, ESelectionMode Mode,
                            const FText& Description);
/** The same for a list of distinct triangles (a lasso's hundreds of thousands need no set). */
void ApplyTriangleSelection(UDynamicMeshSO* Target, const std::vector<int32>& Triangles, ESelectionMode Mode,
                            const FText& Description);
void ClearSelection(UDynamicMeshSO* Target);
void SelectAll(UDynamicMeshSO* Target);
void InvertSelection(UDynamicMeshSO* Target);
/** Expands to the edge-connected parts the selection touches, or (bInvert) inverts within them. */
void InvertOrExpandConnected(UDynamicMeshSO* Target, bool bInvert);
/** Grows across triangles of the seed groups: the groups of the selection, or with SeedTriangle >= 0
    that triangle's group from that triangle. */
void ExpandToGroups(UDynamicMeshSO* Target, int32 SeedTriangle, bool bNoUndo);
/** Adds (bGrow) or removes one vertex one-ring at the selection's border. */
void GrowOrShrinkSelection(UDynamicMeshSO* Target, bool bGrow);
/** Removes fins, loners and bowties and fills ears and one-triangle holes. */
void OptimizeSelection(UDynamicMeshSO* Target, bool bNoUndo);
/** Replaces the selection by the largest edge-connected part, by area or by triangle count. */
void SelectLargest(UDynamicMeshSO* Target, bool bByArea);
/** Adds the band of triangles along the open boundary loops through TriangleID's vertices; false
    when the triangle touches no open boundary. */
bool SelectBoundaryRing(UDynamicMeshSO* Target, int32 TriangleID, bool bNoUndo);
/** Group < 0: a fresh group per connected region; 0: clear; > 0: that group. With bClearSelection
    the selection is emptied in the same step, so one undo brings both back. */
bool SetGroups(UDynamicMeshSO* Target, int32 Group, bool bClearSelection);
/** The mesh commands refuse (false, nothing recorded) when the selection is the whole mesh. */
bool DeleteSelectedTriangles(UDynamicMeshSO* Target);
bool DisconnectTriangles(UDynamicMeshSO* Target);
/** Moves the selected triangles, with every attribute layer and the material set, into a new
    object named after the source plus "_part" with the source's transform. */
bool SeparateTriangles(UDynamicMeshSO* Target);
} // namespace ZV::MeshSelectionEdits
