#pragma once

// Which mesh scene objects an application tool would work on, read from the scene's selection.
// Builders ask these in their can-build test and take their targets from them in their build
// step. They keep no state and run on the game thread. The one side effect: with nothing selected
// and a single mesh object in the scene, asking selects that object (an undoable selection change),
// so a user with one mesh never has to select it before starting a tool.

#include <cstdint>
#include <vector>

class UDynamicMeshSO;

namespace QK
{
/** How the scene's selection looks to a tool builder. */
enum class EMeshSOSelectionClass : int32_t
{
    NoTarget = 0,
    SingleMesh = 1,
    SingleMeshWithTriangleSelection = 2,
    SeveralMeshes = 3,
};

/** The one selected mesh object; null when the selection holds more than one object or one of
    another kind. With nothing selected and exactly one object in the scene that is a mesh object,
    selects it and returns it. */
UDynamicMeshSO* GetSingleSelectedMeshSO();

/** Classifies the selection; OutCount (when given) receives the number of mesh objects it counts:
    1 for a single mesh, the number of selected mesh objects when there are several, else 0. */
int32_t ClassifyMeshSOSelection(int32_t* OutCount = nullptr);

/** The single selected mesh object, or else every selected mesh object in selection order (also
    the one mesh object of a mixed selection). */
std::vector<UDynamicMeshSO*> GetSelectedMeshSOs();
} // namespace QK
