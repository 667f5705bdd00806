// The selection bracket and the shared queries of the selection commands.

#include "ZVMeshSelectionStep.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include <algorithm>

namespace ZV::MeshSelectionEdits::Detail
{
using UE::Geometry::FDynamicMesh3;

// Ties an undo record of a selection edit to the lifetime of a local object. The constructor opens
// the transaction and has the target start tracking; the destructor collects the before and after
// snapshots, appends them if they differ and closes the transaction. The selection must therefore
// be edited while the object lives, and Target must outlive it.
FSelectionStep::FSelectionStep(UDynamicMeshSO* InTarget, const FText& InDescription, bool bInNoUndo)
    : Target(InTarget), Description(InDescription), bNoUndo(bInNoUndo)
{
    if (bNoUndo)
        return;
    BeginUndoTransaction(Description);
    Target->BeginElementSelectionChange();
}

FSelectionStep::~FSelectionStep()
{
    if (bNoUndo)
        return;
    std::unique_ptr<FDynamicMeshSOSelectionChange> Change = Target->EndElementSelectionChange();
    // Snapshots normally come out ascending; checking first keeps a lasso's hundreds of thousands of
    // identifiers from a sort they do not need.
    for (std::vector<uint64>* Snapshot : {&Change->Before, &Change->After})
        if (!std::is_sorted(Snapshot->begin(), Snapshot->end()))
            std::sort(Snapshot->begin(), Snapshot->end());
    // Vectors compare element by element, so both need the same order: {3, 7} against {7, 3} would
    // pass for a change.
    if (Change->Before != Change->After)
        AppendUndoChange(Target, std::move(Change), Description, false);
    // Runs even when nothing was appended, to balance the constructor's BeginUndoTransaction.
    EndUndoTransaction();
}

int32 GroupOf(const FDynamicMesh3& Mesh, int32 TriangleID)
{
    return Mesh.HasTriangleGroups() ? Mesh.GetTriangleGroup(TriangleID) : -1;
}

std::vector<int32> SortedSelection(const UDynamicMeshSO* Target)
{
    std::vector<int32> Selected;
    Target->GetSelectedTriangles(Selected);
    // Gives callers ascending IDs whatever order the target reports.
    std::sort(Selected.begin(), Selected.end());
    return Selected;
}

std::vector<int32> UnselectedTriangles(const UDynamicMeshSO* Target)
{
    std::vector<int32> Result;
    Target->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
            if (!Target->IsTriangleSelected(TriangleID))
                Result.push_back(TriangleID);
    });
    return Result;
}
} // namespace ZV::MeshSelectionEdits::Detail
