// The tool targets read from the scene selection; see QKToolTargets.h for the rules.

#include "Tools/QKToolTargets.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneSubsystem.h"

namespace
{
// Decides which mesh objects a tool works on. GetSingleSelectedMeshSO comes first in both other
// queries, and as it may select the scene's only object, they can change the selection too. When
// it finds no single mesh, they fall back to the meshes among the selected objects.
std::vector<UDynamicMeshSO*> SelectedMeshSOs(const UZVSceneSubsystem& Scene)
{
    std::vector<UDynamicMeshSO*> Meshes;
    for (UZVSceneObject* Object : Scene.GetSelection())
    {
        if (UDynamicMeshSO* Mesh = Cast<UDynamicMeshSO>(Object))
            Meshes.push_back(Mesh);
    }
    return Meshes;
}
} // namespace

namespace QK
{
UDynamicMeshSO* GetSingleSelectedMeshSO()
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
        return nullptr;
    // An existing selection is final: two objects, or one that is not a mesh, give null without a
    // look at the rest of the scene.
    if (Scene->HasSelection())
    {
        const std::vector<UZVSceneObject*> Selection = Scene->GetSelection();
        return Selection.size() == 1 ? Cast<UDynamicMeshSO>(Selection.front()) : nullptr;
    }
    const std::vector<UZVSceneObject*> Objects = Scene->GetAllObjects();
    if (Objects.size() != 1)
        return nullptr;
    UDynamicMeshSO* Mesh = Cast<UDynamicMeshSO>(Objects.front());
    // Selects the lone mesh so that the selection agrees with the returned target.
    if (Mesh)
        Scene->SetSelected(Mesh, /*bDeselect=*/false, /*bDeselectOthers=*/true);
    return Mesh;
}

int32_t ClassifyMeshSOSelection(int32_t* OutCount)
{
    int32_t Count = 0;
    EMeshSOSelectionClass Class = EMeshSOSelectionClass::NoTarget;
    if (UDynamicMeshSO* Single = GetSingleSelectedMeshSO())
    {
        Count = 1;
        Class = Single->HasElementSelection() ? EMeshSOSelectionClass::SingleMeshWithTriangleSelection
                                              : EMeshSOSelectionClass::SingleMesh;
    }
    else if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance(); Scene && Scene->HasSelection())
    {
        const int32_t Meshes = static_cast<int32_t>(SelectedMeshSOs(*Scene).size());
        // One mesh selected beside a non-mesh object stays NoTarget with count 0, whereas
        // GetSelectedMeshSOs returns that mesh.
        if (Meshes > 1)
        {
            Count = Meshes;
            Class = EMeshSOSelectionClass::SeveralMeshes;
        }
    }
    if (OutCount)
        *OutCount = Count;
    return static_cast<int32_t>(Class);
}

std::vector<UDynamicMeshSO*> GetSelectedMeshSOs()
{
    if (UDynamicMeshSO* Single = GetSingleSelectedMeshSO())
        return {Single};
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    return Scene ? SelectedMeshSOs(*Scene) : std::vector<UDynamicMeshSO*>{};
}
} // namespace QK
