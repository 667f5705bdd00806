// The selection-only commands: add, clear, all, invert, connected expansion and inversion, group
// expansion, one-ring growth and contraction, the largest part and the boundary ring. Mesh edits
// are in ZVMeshSelectionMeshEdits.cpp and the border clean-up in ZVMeshSelectionOptimize.cpp.

#include "Tools/Selection/ZVMeshSelectionEdits.h"

#include "ZVMeshSelectionStep.h"

#include "MeshBoundaryLoops.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "Selections/MeshConnectedComponents.h"
#include "Selections/MeshFaceSelection.h"

#include <algorithm>
#include <unordered_set>

namespace ZV::MeshSelectionEdits
{
using namespace Detail;
using UE::Geometry::FDynamicMesh3;

namespace
{
// Changes which triangles of a mesh object are selected, without touching the mesh. Commands that
// depend on the mesh or the current selection first work out their triangle lists, then open an
// FSelectionStep and apply the lists while it is in scope, so an early return leaves no undo
// entry. Clearing instead records the change that the target hands back, inside an explicit
// transaction. Lists must be computed before the selection is modified, because the helpers read
// its live state.
FText Text(const char* Key, const char* Source) { return FText(TextNamespace, Key, Source); }

// Keeps the order of From and tests against the live selection: {4,7,9} with 7 selected gives
// {4,9}.
std::vector<int32> Minus(const std::vector<int32>& From, const UDynamicMeshSO* Target)
{
    std::vector<int32> Result;
    for (int32 TriangleID : From)
        if (!Target->IsTriangleSelected(TriangleID))
            Result.push_back(TriangleID);
    return Result;
}
} // namespace

void ApplyTriangleSelection(UDynamicMeshSO* Target, const std::unordered_set<int32>& Triangles, ESelectionMode Mode,
                            const FText& Description)
{
    ApplyTriangleSelection(Target, std::vector<int32>(Triangles.begin(), Triangles.end()), Mode, Description);
}

// With {1,2} selected and {2,3} passed in, Replace leaves {2,3}, Remove leaves {1}, and any other
// mode adds, leaving {1,2,3}.
void ApplyTriangleSelection(UDynamicMeshSO* Target, const std::vector<int32>& Triangles, ESelectionMode Mode,
                            const FText& Description)
{
    if (!Target)
        return;
    FSelectionStep Step(Target, Description);
    if (Mode == ESelectionMode::Replace)
        Target->ClearElementSelection(); // the step's own record covers the clearing
    Target->ModifyTriangleSelectionFromList(Triangles, Mode == ESelectionMode::Remove);
}

void ClearSelection(UDynamicMeshSO* Target)
{
    if (!Target || !Target->HasElementSelection())
        return;
    const FText Description = Text("ClearSelection", "Clear Selection");
    BeginUndoTransaction(Description);
    // The change can be null, in which case nothing is appended, but the transaction is still
    // closed. The final false marks it as not modifying the scene.
    if (std::unique_ptr<FToolCommandChange> Change = Target->ClearElementSelection())
        AppendUndoChange(Target, std::move(Change), Description, false);
    EndUndoTransaction();
}

void SelectAll(UDynamicMeshSO* Target)
{
    if (!Target)
        return;
    // Only the missing triangles are added, and a fully selected mesh gets no undo entry.
    const std::vector<int32> Unselected = UnselectedTriangles(Target);
    if (Unselected.empty())
        return;
    FSelectionStep Step(Target, Text("SelectAll", "Select All"));
    Target->ModifyTriangleSelectionFromList(Unselected, false);
}

void InvertSelection(UDynamicMeshSO* Target)
{
    if (!Target || !Target->HasElementSelection())
        return;
    // Must be read before the clearing below; afterwards it would list the whole mesh. With
    // triangles 0 to 4 and {1,3} selected, it holds {0,2,4}, which becomes the new selection.
    const std::vector<int32> Unselected = UnselectedTriangles(Target);
    // Everything is selected, so the inverse is empty and clearing is the whole job.
    if (Unselected.empty())
    {
        ClearSelection(Target);
        return;
    }
    const FText Description = Text("InvertSelection", "Invert Selection");
    // The outer transaction joins the clearing and the new selection into one undo. The inner
    // block ends the step before the transaction closes.
    BeginUndoTransaction(Description);
    if (std::unique_ptr<FToolCommandChange> Cleared = Target->ClearElementSelection())
        AppendUndoChange(Target, std::move(Cleared), Text("ClearSelection", "Clear Selection"), false);
    {
        FSelectionStep Step(Target, Description);
        Target->ModifyTriangleSelectionFromList(Unselected, false);
    }
    EndUndoTransaction();
}

// Floods from the selected triangles over their connected parts. With parts {0..5} and {6..9} and
// {1,2} selected, Expansion is {0,3,4,5}: expanding gives {0..5}, inverting gives {0,3,4,5}, and
// the second part is untouched. Inverting a part that is fully selected leaves nothing of it
// selected.
void InvertOrExpandConnected(UDynamicMeshSO* Target, bool bInvert)
{
    if (!Target || !Target->HasElementSelection())
        return;
    const std::vector<int32> Seeds = SortedSelection(Target);
    std::vector<int32> Expansion;
    Target->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        Expansion = Minus(FloodTriangles(Mesh, Seeds, [](int32) { return true; }), Target);
    });
    FSelectionStep Step(Target, bInvert ? Text("InvertConnected", "Invert (Connected)")
                                        : Text("ExpandConnected", "Expand (Connected)"));
    if (bInvert)
        Target->ModifyTriangleSelectionFromList(Seeds, true);
    Target->ModifyTriangleSelectionFromList(Expansion, false);
}

// A SeedTriangle of 0 or more expands from that triangle alone; a negative one expands from the
// whole selection. Either way something must already be selected.
void ExpandToGroups(UDynamicMeshSO* Target, int32 SeedTriangle, bool bNoUndo)
{
    if (!Target || !Target->HasElementSelection())
        return;
    std::vector<int32> Added;
    Target->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        std::vector<int32> Seeds;
        if (SeedTriangle >= 0)
        {
            // Leaves only the lambda; Added stays empty and the check below ends the command.
            if (!Mesh.IsTriangle(SeedTriangle))
                return;
            Seeds.push_back(SeedTriangle);
        }
        else
            Seeds = SortedSelection(Target);
        std::unordered_set<int32> Groups;
        for (int32 TriangleID : Seeds)
            Groups.insert(GroupOf(Mesh, TriangleID));
        // The groups of all seeds are pooled, so with seeds in groups 2 and 5 the flood may cross
        // from one to the other but not enter group 3. A separate island of group 2 is not reached
        // unless it holds a seed.
        Added = Minus(FloodTriangles(Mesh, Seeds, [&](int32 To) { return Groups.count(GroupOf(Mesh, To)) > 0; }),
                      Target);
    });
    if (Added.empty())
        return;
    FSelectionStep Step(Target, Text("ExpandToGroups", "Expand To Groups"), bNoUndo);
    Target->ModifyTriangleSelectionFromList(Added, false);
}

void GrowOrShrinkSelection(UDynamicMeshSO* Target, bool bGrow)
{
    if (!Target || !Target->HasElementSelection())
        return;
    std::vector<int32> Changed;
    Target->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        // Works on a copy of the selection and returns just the triangles that differ, so the
        // target itself changes only inside the step.
        UE::Geometry::FMeshFaceSelection Working(&Mesh);
        Working.Select(SortedSelection(Target));
        Changed = bGrow ? Working.ExpandToOneRing() : Working.ContractBorderByOneRing();
    });
    FSelectionStep Step(Target, bGrow ? Text("GrowSelection", "Grow Selection") : Text("ShrinkSelection", "Shrink Selection"));
    Target->ModifyTriangleSelectionFromList(Changed, !bGrow);
}

void SelectLargest(UDynamicMeshSO* Target, bool bByArea)
{
    if (!Target)
        return;
    std::vector<int32> Largest;
    Target->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        UE::Geometry::FMeshConnectedComponents Components(&Mesh);
        Components.FindConnectedTriangles();
        // Starts below zero so that a part with no area can still be chosen. The strict comparison
        // keeps the first part on a tie.
        double BestScore = -1.0;
        for (const auto& Component : Components)
        {
            double Score = double(Component.Indices.size());
            if (bByArea)
            {
                Score = 0.0;
                for (int32 TriangleID : Component.Indices)
                    Score += Mesh.GetTriArea(TriangleID);
            }
            if (Score > BestScore)
            {
                BestScore = Score;
                Largest = Component.Indices;
            }
        }
    });
    if (Largest.empty())
        return; // no triangles: there is no part to select
    // Both lists must be sorted for the equality test, which avoids an undo entry when this part
    // is already the exact selection.
    std::sort(Largest.begin(), Largest.end());
    const std::vector<int32> Selected = SortedSelection(Target);
    if (Largest == Selected)
        return;
    FSelectionStep Step(Target, Text("Largest", "Select Largest"));
    // Removing comes first because the lists may overlap; the other way round would drop the
    // shared triangles again.
    Target->ModifyTriangleSelectionFromList(Selected, true);
    Target->ModifyTriangleSelectionFromList(Largest, false);
}

// Selects the triangles that touch any boundary loop passing through a corner of TriangleID.
// Returns false when there is none, as on a closed mesh, which the double click uses to fall back
// to groups. It returns true even if the ring was already selected.
bool SelectBoundaryRing(UDynamicMeshSO* Target, int32 TriangleID, bool bNoUndo)
{
    if (!Target)
        return false;
    std::vector<int32> Ring;
    Target->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        if (!Mesh.IsTriangle(TriangleID))
            return;
        UE::Geometry::FMeshBoundaryLoops Loops(&Mesh);
        std::vector<int32> LoopIndices;
        const UE::Geometry::FIndex3i Tri = Mesh.GetTriangle(TriangleID);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // The corners can lie on different loops, as in a narrow strip between a hole and the
            // outer border; then both rings are taken, each once.
            const int32 Loop = Loops.FindLoopContainingVertex(Tri[Corner]);
            if (Loop >= 0 && std::find(LoopIndices.begin(), LoopIndices.end(), Loop) == LoopIndices.end())
                LoopIndices.push_back(Loop);
        }
        std::unordered_set<int32> Seen;
        for (int32 Loop : LoopIndices)
            for (int32 VertexID : Loops[Loop].Vertices)
                Mesh.EnumerateVertexTriangles(VertexID, [&](int32 Neighbour) {
                    // A triangle with two corners on the loop is visited from both, so Seen lets
                    // it into the ring once.
                    if (Seen.insert(Neighbour).second)
                        Ring.push_back(Neighbour);
                });
    });
    if (Ring.empty())
        return false;
    FSelectionStep Step(Target, Text("SelectBoundaryRing", "Select Boundary Ring"), bNoUndo);
    Target->ModifyTriangleSelectionFromList(Ring, false);
    return true;
}
} // namespace ZV::MeshSelectionEdits
