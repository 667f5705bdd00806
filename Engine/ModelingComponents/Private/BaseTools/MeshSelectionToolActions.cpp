// The selection edits and mesh edits of the mesh selection tool, each one undo step of the tool.

#include "BaseTools/MeshSelectionTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "MeshSelectionFloodFill.h"
#include "Operations/MeshRegionEdits.h"

using UE::Geometry::FDynamicMesh3;
using namespace UE::MeshSelection;

namespace
{
// Builds a standalone mesh from the listed triangles and leaves Source as it was. Groups and
// matching attribute layers are switched on before the append, so that the part has layers to
// receive what the source triangles carry.
FDynamicMesh3 ExtractTriangles(const FDynamicMesh3& Source, const std::vector<int32>& Triangles)
{
    FDynamicMesh3 Part;
    Part.EnableTriangleGroups();
    if (Source.HasAttributes())
    {
        Part.EnableAttributes();
        Part.Attributes()->EnableMatchingAttributes(*Source.Attributes());
    }
    UE::Geometry::FDynamicMeshEditor Editor(&Part);
    UE::Geometry::FMeshIndexMappings Maps;
    UE::Geometry::FDynamicMeshEditResult Result;
    Editor.AppendTriangles(&Source, Triangles, Maps, Result);
    return Part;
}
} // namespace

// ---- Actions -----------------------------------------------------------------------------------------

void UMeshSelectionTool::SmoothSelectionBoundary()
{
    const FMeshSelectionToolState Before = State;
    std::vector<uint8> Selected = MutableSelection();
    // The second pass works on the output of the first, so a change made in one pass can lead to
    // another next to it.
    for (int32 Pass = 0; Pass < 2; ++Pass)
        Selected = BorderPass(*State.Mesh, Selected, 2, 1);
    if (Selected == *State.Selected)
        return;
    SetSelection(std::move(Selected));
    EmitStep(Before, NSLOCTEXT("UMeshSelectionTool", "SmoothBoundary", "Smooth Selection Boundary"));
}

// Each case prepares its result in the locals Selected and Edited, and the code after the switch
// stores it and emits the step. An Edited mesh means a mesh change, otherwise only the selection
// changes. Cases that return early emit no step here.
void UMeshSelectionTool::ApplyAction(EMeshSelectionToolActions Action)
{
    const FDynamicMesh3& Mesh = *State.Mesh;
    const FMeshSelectionToolState Before = State;
    const std::vector<int32> Triangles = GetSelectedTriangles();
    std::vector<uint8> Selected = MutableSelection();
    // Selected is indexed by triangle ID, and only IDs present in the mesh are visited. With
    // triangles 0, 1 and 3, entry 2 keeps its old value.
    const auto Select = [&](uint8 Value, auto&& Predicate) {
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
            if (Predicate(TriangleID))
                Selected[size_t(TriangleID)] = Value;
    };
    std::shared_ptr<FDynamicMesh3> Edited;
    switch (Action)
    {
    case EMeshSelectionToolActions::NoAction:
        return;
    case EMeshSelectionToolActions::SmoothBoundary:
        // This call stores its result and emits its own step, so the case must return. A break
        // would go on with the copy taken earlier and put the old selection back.
        SmoothSelectionBoundary();
        return;
    case EMeshSelectionToolActions::SelectAll:
        Select(1, [](int32) { return true; });
        break;
    case EMeshSelectionToolActions::ClearSelection:
        Selected.assign(Selected.size(), 0);
        break;
    case EMeshSelectionToolActions::InvertSelection:
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
            Selected[size_t(TriangleID)] = Selected[size_t(TriangleID)] ? 0 : 1;
        break;
    case EMeshSelectionToolActions::GrowSelection:
        Selected = BorderPass(Mesh, *State.Selected, 1, -1);
        break;
    case EMeshSelectionToolActions::ShrinkSelection:
        Selected = BorderPass(Mesh, *State.Selected, 4, 2);
        break;
    case EMeshSelectionToolActions::OptimizeSelection:
        // Closes one-triangle notches and drops triangles left alone by the brush.
        Selected = BorderPass(Mesh, *State.Selected, 2, 0);
        break;
    case EMeshSelectionToolActions::ExpandToConnected:
    {
        // Covered is kept apart from Selected because every seed is already selected. It makes
        // each connected piece fill once: with 500 selected triangles in one piece, the first seed
        // fills it and the other 499 are skipped.
        std::vector<uint8> Covered(Selected.size(), 0);
        for (int32 Seed : Triangles)
        {
            if (Covered[size_t(Seed)])
                continue;
            for (int32 TriangleID : FloodFill(Mesh, Seed, [](int32, int32, int32) { return true; }))
                Covered[size_t(TriangleID)] = Selected[size_t(TriangleID)] = 1;
        }
        break;
    }
    case EMeshSelectionToolActions::DeleteSelected:
        // Mesh edits are made on a copy, so the mesh in State stays unchanged until SetMesh
        // replaces it.
        Edited = std::make_shared<FDynamicMesh3>(Mesh);
        UE::Geometry::FDynamicMeshEditor(Edited.get()).RemoveTriangles(Triangles, true);
        Selected.assign(Selected.size(), 0);
        break;
    case EMeshSelectionToolActions::SeparateSelected:
        // The shared check for an empty selection after the switch would come too late here, as an
        // empty part would already be in State.Separated.
        if (Triangles.empty())
            return;
        State.Separated.push_back(std::make_shared<const FDynamicMesh3>(ExtractTriangles(Mesh, Triangles)));
        Edited = std::make_shared<FDynamicMesh3>(Mesh);
        UE::Geometry::FDynamicMeshEditor(Edited.get()).RemoveTriangles(Triangles, true);
        Selected.assign(Selected.size(), 0);
        break;
    case EMeshSelectionToolActions::DisconnectSelected:
        Edited = std::make_shared<FDynamicMesh3>(Mesh);
        if (!UE::Geometry::DisconnectMeshRegion(*Edited, Triangles))
            return;
        break;
    case EMeshSelectionToolActions::FlipSelected:
        Edited = std::make_shared<FDynamicMesh3>(Mesh);
        UE::Geometry::FDynamicMeshEditor(Edited.get()).ReverseTriangleOrientations(Triangles, true);
        break;
    case EMeshSelectionToolActions::CreateGroup:
    {
        Edited = std::make_shared<FDynamicMesh3>(Mesh);
        const int32 Group = Edited->AllocateTriangleGroup();
        for (int32 TriangleID : Triangles)
            Edited->SetTriangleGroup(TriangleID, Group);
        break;
    }
    }
    if (Edited)
    {
        // With nothing selected the edited copy is dropped, so no step is recorded.
        if (Triangles.empty())
            return;
        SetMesh(std::move(Edited), std::move(Selected));
    }
    else
    {
        // An action that changes nothing, such as selecting all when all is selected, adds no undo
        // step.
        if (Selected == *State.Selected)
            return;
        SetSelection(std::move(Selected));
    }
    EmitStep(Before, NSLOCTEXT("UMeshSelectionTool", "SelectionAction", "Mesh Selection Edit"));
}

