// The triangle selection of a mesh scene object: flags by triangle ID, their change records (the
// identifiers in ascending order) and the highlight that shows them.

#include "MeshScene/DynamicMeshSO.h"

#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include "Materials/Material.h"

#include <algorithm>
#include <cstring>

// Makes the component sort its triangles again with the predicate installed by
// EnableElementSelection. Without a component only the display is skipped; the flags remain valid.
void UDynamicMeshSO::NotifySelectionChanged()
{
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        Component->FastNotifySecondaryTrianglesChanged();
    }
}

template <typename VisitorType> void UDynamicMeshSO::ForEachSelectedTriangle(VisitorType&& Visit) const
{
    // Whole words of clear flags are skipped at once: a small selection on a large mesh costs a
    // fraction of a millisecond to list.
    const uint8* Flags = SelectedTriangleFlags.data();
    const size_t Count = SelectedTriangleFlags.size();
    size_t Index = 0;
    while (Index < Count)
    {
        // A whole word is read only if it fits. With 20 flags and Index 16, 24 exceeds 20, so the
        // last four are tested one by one. Since Index also advances in single steps, the word may
        // start at an unaligned address, which memcpy permits.
        if (Index + sizeof(uint64) <= Count)
        {
            uint64 Word;
            std::memcpy(&Word, Flags + Index, sizeof(Word));
            if (Word == 0)
            {
                Index += sizeof(uint64);
                continue;
            }
        }
        if (Flags[Index])
        {
            Visit(static_cast<int32>(Index));
        }
        ++Index;
    }
}

// The single place that sets or clears one flag. It keeps NumSelectedTriangles equal to the number
// of set flags by counting only real changes, so selecting a triangle twice counts once.
void UDynamicMeshSO::SetTriangleFlag(int32 TriangleID, bool bSelected)
{
    if (TriangleID < 0)
    {
        return;
    }
    if (size_t(TriangleID) >= SelectedTriangleFlags.size())
    {
        // A flag past the end already reads as clear, so removing it needs no growth.
        if (!bSelected)
        {
            return;
        }
        // Grows to the mesh's full ID range at once instead of triangle by triangle: selecting ID
        // 7 in a mesh with a maximum of 100 makes 100 flags.
        SelectedTriangleFlags.resize(std::max(size_t(TriangleID) + 1, size_t(SourceMesh ? SourceMesh->MaxTriangleID() : 0)), 0);
    }
    uint8& Flag = SelectedTriangleFlags[size_t(TriangleID)];
    if (Flag != uint8(bSelected))
    {
        Flag = uint8(bSelected);
        NumSelectedTriangles += bSelected ? 1 : -1;
    }
}

// Keeps the array's size, so the next selection does not have to allocate again.
void UDynamicMeshSO::ClearTriangleFlags()
{
    std::fill(SelectedTriangleFlags.begin(), SelectedTriangleFlags.end(), uint8(0));
    NumSelectedTriangles = 0;
}

// Lists every set flag without asking whether the mesh still has that triangle, unlike
// GetSelectedTriangles.
std::vector<uint64> UDynamicMeshSO::GetSwappedSelection() const
{
    std::vector<uint64> Result;
    Result.reserve(size_t(NumSelectedTriangles));
    ForEachSelectedTriangle([&Result](int32 TriangleID) { Result.push_back(SwapHalves(TriangleToElementID(TriangleID))); });
    return Result;
}

void UDynamicMeshSO::EnableElementSelection()
{
    UDynamicMeshComponent* Component = GetDynamicMeshComponent();
    if (bElementSelectionEnabled || !Component)
    {
        return;
    }
    TWeakObjectPtr<UDynamicMeshSO> WeakThis(this);
    // The predicate outlives this call, so it holds the object weakly; once the object is gone, no
    // triangle counts as selected.
    Component->EnableSecondaryTriangleBuffers([WeakThis](const UE::Geometry::FDynamicMesh3*, int32 TriangleID) {
        const UDynamicMeshSO* Self = WeakThis.Get();
        return Self && Self->IsTriangleSelected(TriangleID);
    });
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    Component->SetSecondaryRenderMaterial(Scene ? Scene->MeshSelectionMaterial.Get() : nullptr);
    Component->FastNotifySecondaryTrianglesChanged();
    bElementSelectionEnabled = true;
}

// Returns a record only if something was selected, and null otherwise. Its After list stays empty
// because the selection ends here.
std::unique_ptr<FToolCommandChange> UDynamicMeshSO::DisableElementSelection()
{
    if (!bElementSelectionEnabled)
    {
        return nullptr;
    }
    std::unique_ptr<FDynamicMeshSOSelectionChange> Change;
    if (HasElementSelection())
    {
        Change = std::make_unique<FDynamicMeshSOSelectionChange>();
        // Has to be read before the flags are cleared, or the record would lose the selection.
        Change->Before = GetSwappedSelection();
        ClearTriangleFlags();
    }
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        Component->DisableSecondaryTriangleBuffers();
        Component->FastNotifySecondaryTrianglesChanged();
    }
    bElementSelectionEnabled = false;
    return Change;
}

std::unique_ptr<FToolCommandChange> UDynamicMeshSO::ClearElementSelection()
{
    if (!HasElementSelection())
    {
        return nullptr;
    }
    auto Change = std::make_unique<FDynamicMeshSOSelectionChange>();
    Change->Before = GetSwappedSelection();
    ClearTriangleFlags();
    NotifySelectionChanged();
    return Change;
}

// Stores the state that EndElementSelectionChange pairs with the later one; a second Begin
// overwrites the first.
void UDynamicMeshSO::BeginElementSelectionChange()
{
    ElementSelectionBefore = GetSwappedSelection();
}

std::unique_ptr<FDynamicMeshSOSelectionChange> UDynamicMeshSO::EndElementSelectionChange()
{
    auto Change = std::make_unique<FDynamicMeshSOSelectionChange>();
    Change->Before = std::move(ElementSelectionBefore);
    // A moved-from vector has no guaranteed content. Clearing it ensures that an End without a new
    // Begin reports an empty Before list.
    ElementSelectionBefore.clear();
    Change->After = GetSwappedSelection();
    return Change;
}

bool UDynamicMeshSO::GetSelectedTriangles(std::vector<int32>& OutTriangles) const
{
    OutTriangles.clear();
    OutTriangles.reserve(size_t(NumSelectedTriangles));
    ForEachSelectedTriangle([&](int32 TriangleID) {
        // Flags can outlive triangles that an edit removed, so each is checked against the mesh.
        // The result can be false even though flags are set.
        if (SourceMesh->IsTriangle(TriangleID))
        {
            OutTriangles.push_back(TriangleID);
        }
    });
    return !OutTriangles.empty();
}

void UDynamicMeshSO::ModifyTriangleSelectionFromSet(const std::unordered_set<int32>& TriangleIDs, bool bRemove)
{
    ModifyTriangleSelectionFromList(std::vector<int32>(TriangleIDs.begin(), TriangleIDs.end()), bRemove);
}

// Adds to or removes from the present selection and leaves other triangles alone. The display is
// notified once after the loop, not for each triangle.
void UDynamicMeshSO::ModifyTriangleSelectionFromList(const std::vector<int32>& TriangleIDs, bool bRemove)
{
    for (int32 TriangleID : TriangleIDs)
    {
        if (!SourceMesh->IsTriangle(TriangleID))
        {
            continue;
        }
        SetTriangleFlag(TriangleID, !bRemove);
    }
    NotifySelectionChanged();
}

// Replaces the whole selection, in contrast to ModifyTriangleSelectionFromList.
void UDynamicMeshSO::SetElementSelectionFromList(const std::vector<uint64>& SwappedIdentifiers)
{
    ClearTriangleFlags();
    for (uint64 ID : SwappedIdentifiers)
    {
        // Only triangle elements exist (high half zero); an identifier of anything else, or of a
        // triangle ID the mesh never had, selects nothing rather than growing the flags without bound.
        const uint64 Element = SwapHalves(ID);
        if ((Element >> 32) == 0 && Element < uint64(std::max(SourceMesh ? SourceMesh->MaxTriangleID() : 0, 0)))
        {
            SetTriangleFlag(static_cast<int32>(Element), true);
        }
    }
    NotifySelectionChanged();
}

bool UDynamicMeshSO::IsTriangleSelected(int32 TriangleID) const
{
    // The range check is needed because the flags grow only on selection, so the array can be
    // shorter than the mesh's ID range.
    return TriangleID >= 0 && size_t(TriangleID) < SelectedTriangleFlags.size() && SelectedTriangleFlags[size_t(TriangleID)] != 0;
}
