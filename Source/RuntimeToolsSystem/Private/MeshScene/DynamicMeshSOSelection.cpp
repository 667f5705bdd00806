#include "MeshScene/DynamicMeshSO.h"

#include "MeshScene/SceneObjectChanges.h"
#include "MeshScene/ZVSceneSubsystem.h"

#include "Materials/Material.h"

void UDynamicMeshSO::NotifySelectionChanged()
{
    if (UDynamicMeshComponent* Component = GetDynamicMeshComponent())
    {
        Component->FastNotifySecondaryTrianglesChanged();
    }
}

std::vector<uint64> UDynamicMeshSO::GetSwappedSelection() const
{
    std::vector<uint64> Result;
    Result.reserve(ElementSelection.size());
    for (uint64 ID : ElementSelection)
    {
        Result.push_back(SwapHalves(ID));
    }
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
    Component->EnableSecondaryTriangleBuffers([WeakThis](const UE::Geometry::FDynamicMesh3*, int32 TriangleID) {
        const UDynamicMeshSO* Self = WeakThis.Get();
        return Self && Self->IsTriangleSelected(TriangleID);
    });
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    Component->SetSecondaryRenderMaterial(Scene ? Scene->MeshSelectionMaterial.Get() : nullptr);
    Component->FastNotifySecondaryTrianglesChanged();
    bElementSelectionEnabled = true;
}

std::unique_ptr<FToolCommandChange> UDynamicMeshSO::DisableElementSelection()
{
    if (!bElementSelectionEnabled)
    {
        return nullptr;
    }
    std::unique_ptr<FDynamicMeshSOSelectionChange> Change;
    if (!ElementSelection.empty())
    {
        Change = std::make_unique<FDynamicMeshSOSelectionChange>();
        Change->Before = GetSwappedSelection();
        ElementSelection.clear();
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
    if (ElementSelection.empty())
    {
        return nullptr;
    }
    auto Change = std::make_unique<FDynamicMeshSOSelectionChange>();
    Change->Before = GetSwappedSelection();
    ElementSelection.clear();
    NotifySelectionChanged();
    return Change;
}

void UDynamicMeshSO::BeginElementSelectionChange()
{
    ElementSelectionBefore = GetSwappedSelection();
}

std::unique_ptr<FDynamicMeshSOSelectionChange> UDynamicMeshSO::EndElementSelectionChange()
{
    auto Change = std::make_unique<FDynamicMeshSOSelectionChange>();
    Change->Before = std::move(ElementSelectionBefore);
    ElementSelectionBefore.clear();
    Change->After = GetSwappedSelection();
    return Change;
}

bool UDynamicMeshSO::GetSelectedTriangles(std::vector<int32>& OutTriangles) const
{
    OutTriangles.clear();
    for (uint64 ID : ElementSelection)
    {
        const int32 TriangleID = static_cast<int32>(ID & 0xffffffffull);
        if (SourceMesh->IsTriangle(TriangleID))
        {
            OutTriangles.push_back(TriangleID);
        }
    }
    return !OutTriangles.empty();
}

void UDynamicMeshSO::ModifyTriangleSelectionFromSet(const std::unordered_set<int32>& TriangleIDs, bool bRemove)
{
    ModifyTriangleSelectionFromList(std::vector<int32>(TriangleIDs.begin(), TriangleIDs.end()), bRemove);
}

void UDynamicMeshSO::ModifyTriangleSelectionFromList(const std::vector<int32>& TriangleIDs, bool bRemove)
{
    for (int32 TriangleID : TriangleIDs)
    {
        if (!SourceMesh->IsTriangle(TriangleID))
        {
            continue;
        }
        if (bRemove)
        {
            ElementSelection.erase(TriangleToElementID(TriangleID));
        }
        else
        {
            ElementSelection.insert(TriangleToElementID(TriangleID));
        }
    }
    NotifySelectionChanged();
}

void UDynamicMeshSO::SetElementSelectionFromList(const std::vector<uint64>& SwappedIdentifiers)
{
    ElementSelection.clear();
    for (uint64 ID : SwappedIdentifiers)
    {
        ElementSelection.insert(SwapHalves(ID));
    }
    NotifySelectionChanged();
}

bool UDynamicMeshSO::IsTriangleSelected(int32 TriangleID) const
{
    return !ElementSelection.empty() && ElementSelection.count(TriangleToElementID(TriangleID)) > 0;
}
