// The commands that edit the mesh through the selection: groups, delete, disconnect, separate.
// Each runs inside one transaction and records the mesh as it was before and after the edit
// (scene-modifying), together with any selection change it makes, so one undo restores mesh and
// selection together. Delete, disconnect and separate never take the whole mesh.

#include "Tools/Selection/ZVMeshSelectionEdits.h"

#include "ZVMeshSelectionStep.h"

#include "Changes/MeshChange.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVMaterial.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"
#include "Operations/MeshRegionEdits.h"

#include <algorithm>
#include <memory>

namespace ZV::MeshSelectionEdits
{
using namespace Detail;
using UE::Geometry::FDynamicMesh3;

namespace
{
FText Text(const char* Key, const char* Source) { return FText(TextNamespace, Key, Source); }

/** Runs Edit on the object's mesh and records the mesh before and after it; false (nothing
    recorded) when Edit reports that it changed nothing. */
bool RecordMeshEdit(UDynamicMeshSO* Target, const FText& Description, const std::function<bool(FDynamicMesh3&)>& Edit)
{
    std::shared_ptr<FDynamicMesh3> Before;
    std::shared_ptr<FDynamicMesh3> After;
    Target->EditMesh([&](FDynamicMesh3& Mesh) {
        auto Snapshot = std::make_shared<FDynamicMesh3>(Mesh);
        if (!Edit(Mesh))
            return;
        Before = std::move(Snapshot);
        After = std::make_shared<FDynamicMesh3>(Mesh);
    });
    if (!Before)
        return false;
    AppendUndoChange(Target, std::make_unique<FMeshChange>(Before, After), Description, true);
    return true;
}

/** The selected triangles when they are some but not all of the mesh; empty otherwise. */
std::vector<int32> PartialSelection(UDynamicMeshSO* Target)
{
    if (!Target || !Target->HasElementSelection())
        return {};
    std::vector<int32> Selected = SortedSelection(Target);
    int32 TriangleCount = 0;
    Target->ProcessMesh([&](const FDynamicMesh3& Mesh) { TriangleCount = Mesh.TriangleCount(); });
    if (int32(Selected.size()) == TriangleCount)
        Selected.clear();
    return Selected;
}

/** The regions of Triangles that are connected through edges between two listed triangles. */
std::vector<std::vector<int32>> ListedRegions(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles)
{
    std::vector<uint8> Listed(size_t(Mesh.MaxTriangleID()), 0);
    for (int32 TriangleID : Triangles)
        Listed[size_t(TriangleID)] = 1;
    std::vector<std::vector<int32>> Regions;
    for (int32 TriangleID : Triangles)
    {
        if (Listed[size_t(TriangleID)] != 1)
            continue;
        std::vector<int32> Region = FloodTriangles(Mesh, {TriangleID}, [&](int32 To) { return Listed[size_t(To)] == 1; });
        for (int32 Member : Region)
            Listed[size_t(Member)] = 2;
        Regions.push_back(std::move(Region));
    }
    return Regions;
}

/** Keeps only Triangles of Mesh (with every attribute layer), dropping unused vertices and
    compacting, so the part is a self-contained mesh. */
FDynamicMesh3 ExtractPart(const FDynamicMesh3& Mesh, const std::vector<int32>& Triangles)
{
    FDynamicMesh3 Part(Mesh);
    std::vector<uint8> Keep(size_t(Mesh.MaxTriangleID()), 0);
    for (int32 TriangleID : Triangles)
        Keep[size_t(TriangleID)] = 1;
    std::vector<int32> Others;
    for (int32 TriangleID : Part.TriangleIndicesItr())
        if (!Keep[size_t(TriangleID)])
            Others.push_back(TriangleID);
    UE::Geometry::FDynamicMeshEditor(&Part).RemoveTriangles(Others, true);
    Part.CompactInPlace();
    return Part;
}
} // namespace

bool SetGroups(UDynamicMeshSO* Target, int32 Group, bool bClearSelection)
{
    if (!Target || !Target->HasElementSelection())
        return false;
    const std::vector<int32> Selected = SortedSelection(Target);
    const FText Description = Group < 0 ? Text("NewGroup", "New Group")
                                        : (Group > 0 ? Text("SetGroup", "Set Group") : Text("ClearGroups", "Clear Groups"));
    BeginUndoTransaction(Description);
    RecordMeshEdit(Target, Description, [&](FDynamicMesh3& Mesh) {
        bool bChanged = false;
        for (const std::vector<int32>& Region : ListedRegions(Mesh, Selected))
        {
            const int32 RegionGroup = Group < 0 ? Mesh.AllocateTriangleGroup() : Group;
            if (!Mesh.HasTriangleGroups())
                continue;
            for (int32 TriangleID : Region)
            {
                bChanged |= Mesh.GetTriangleGroup(TriangleID) != RegionGroup;
                Mesh.SetTriangleGroup(TriangleID, RegionGroup);
            }
            Mesh.SetGroupIDCounterAtLeast(RegionGroup + 1);
        }
        return bChanged;
    });
    // Recorded in the same step, so undoing the new groups brings the selection back with them.
    if (bClearSelection)
        if (std::unique_ptr<FToolCommandChange> Cleared = Target->ClearElementSelection())
            AppendUndoChange(Target, std::move(Cleared), Description, false);
    EndUndoTransaction();
    return true;
}

bool DeleteSelectedTriangles(UDynamicMeshSO* Target)
{
    const std::vector<int32> Selected = PartialSelection(Target);
    if (Selected.empty())
        return false;
    BeginUndoTransaction(Text("DeleteSelectedTriangles", "Delete Selected Triangles"));
    if (std::unique_ptr<FToolCommandChange> Cleared = Target->ClearElementSelection())
        AppendUndoChange(Target, std::move(Cleared), Text("ClearSelection", "Clear Selection"), false);
    RecordMeshEdit(Target, Text("DeleteTriangles", "Delete Triangles"), [&](FDynamicMesh3& Mesh) {
        return UE::Geometry::FDynamicMeshEditor(&Mesh).RemoveTriangles(Selected, true);
    });
    EndUndoTransaction();
    return true;
}

bool DisconnectTriangles(UDynamicMeshSO* Target)
{
    const std::vector<int32> Selected = PartialSelection(Target);
    if (Selected.empty())
        return false;
    const FText Description = Text("DisconnectTriangles", "Disconnect Triangles");
    BeginUndoTransaction(Description);
    RecordMeshEdit(Target, Description,
                   [&](FDynamicMesh3& Mesh) { return UE::Geometry::DisconnectMeshRegion(Mesh, Selected); });
    EndUndoTransaction();
    return true;
}

bool SeparateTriangles(UDynamicMeshSO* Target)
{
    const std::vector<int32> Selected = PartialSelection(Target);
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (Selected.empty() || !Scene)
        return false;
    const FText Description = Text("SeparateTriangles", "Separate Triangles");
    BeginUndoTransaction(Description);
    FDynamicMesh3 Part;
    RecordMeshEdit(Target, Description, [&](FDynamicMesh3& Mesh) {
        Part = ExtractPart(Mesh, Selected);
        return UE::Geometry::FDynamicMeshEditor(&Mesh).RemoveTriangles(Selected, true);
    });
    const FTransform Transform = Target->GetTransform();
    const FString BaseName = Target->GetName().BaseName + "_part";
    UZVMaterialSet* SourceSet = Target->GetMaterialSet();
    UWorld* World = Scene->TargetWorld.Get();
    Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
        Created->InitializeFromMovedMesh(World, std::move(Part));
        Created->EditName([&](FZVSceneObjectName& Name) { Name = FZVSceneObjectName{BaseName, -1}; });
        Created->SetTransform(Transform);
        if (SourceSet)
        {
            // A set of its own over the same materials: later set changes of either object stay apart.
            UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Created);
            Set->Materials = SourceSet->Materials;
            Created->SetMaterialSet(Set);
        }
    });
    EndUndoTransaction();
    return true;
}
} // namespace ZV::MeshSelectionEdits
