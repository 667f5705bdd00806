/*
 * Ties drawable components to the world's scene and stores material overrides per slot. Creating
 * the render state adds the primitive, destroying it removes the primitive, and a transform change
 * updates it in place. A changed material instead marks the render state dirty, so that it is
 * rebuilt later.
 */
#include "Components/PrimitiveComponent.h"

#include "Engine/SceneInterface.h"
#include "Engine/World.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UMaterialInterface, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UPrimitiveComponent, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
    CLASS_CONFIG(Engine)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMeshComponent, "Engine")
    CLASS_FLAGS(CLASS_Abstract)
    OBJECT_PROPERTY(OverrideMaterials, CPF_Edit)
END_OBJECT_CLASS()

void UPrimitiveComponent::GetUsedMaterials(std::vector<UMaterialInterface*>& Out) const
{
    // Empty slots are skipped, so a position in Out is not a slot index: slots A, null, B give A,
    // B.
    Out.clear();
    for (int32 Index = 0; Index < GetNumMaterials(); ++Index)
    {
        if (UMaterialInterface* Material = GetMaterial(Index))
        {
            Out.push_back(Material);
        }
    }
}

void UPrimitiveComponent::SetCustomPrimitiveDataFloat(int32 DataIndex, float Value)
{
    if (DataIndex < 0 || DataIndex >= 256)
    {
        return;  // materials read at most a small fixed number of these
    }
    if (static_cast<size_t>(DataIndex) >= CustomPrimitiveData.size())
    {
        // The gap is filled with zeros: writing index 5 into an array of two leaves entries 2 to 4
        // at 0.
        CustomPrimitiveData.resize(static_cast<size_t>(DataIndex) + 1, 0.0f);
    }
    // The renderer reads the data every frame: a change (a selection highlight) rebuilds nothing.
    CustomPrimitiveData[static_cast<size_t>(DataIndex)] = Value;
}

FBoxSphereBounds UPrimitiveComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    return USceneComponent::CalcBounds(LocalToWorld);
}

void UPrimitiveComponent::CreateRenderState()
{
    // Visibility is tested only when the primitive is added, which is why the visibility setters
    // mark the render state dirty.
    if (UWorld* World = GetWorld(); World && World->Scene && IsVisible())
    {
        World->Scene->AddPrimitive(this);
    }
}

void UPrimitiveComponent::DestroyRenderState()
{
    // Visibility is not tested here: a component hidden since it was added must still leave the
    // scene.
    if (UWorld* World = GetWorld(); World && World->Scene)
    {
        World->Scene->RemovePrimitive(this);
    }
}

void UPrimitiveComponent::OnUpdateTransform()
{
    USceneComponent::OnUpdateTransform();
    // Transforms also change before the render state exists, for example during registration; the
    // scene then has nothing to update.
    if (IsRenderStateCreated())
    {
        if (UWorld* World = GetWorld(); World && World->Scene)
        {
            World->Scene->UpdatePrimitiveTransform(this);
        }
    }
}

UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const
{
    // Subclasses may count more slots than they override (an asset's or their sections').
    if (ElementIndex < 0 || static_cast<size_t>(ElementIndex) >= OverrideMaterials.size())
    {
        // Null means no override, and UStaticMeshComponent then falls back to its asset's
        // material.
        return nullptr;
    }
    return OverrideMaterials[static_cast<size_t>(ElementIndex)];
}

void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
    // The index decides the array's length, so the upper limit keeps a stray value from allocating
    // a huge one.
    if (ElementIndex < 0 || ElementIndex >= 4096)
    {
        return;
    }
    if (static_cast<size_t>(ElementIndex) >= OverrideMaterials.size())
    {
        OverrideMaterials.resize(static_cast<size_t>(ElementIndex) + 1);
    }
    // Setting the same material again must not cost a rebuild of the render state.
    if (OverrideMaterials[static_cast<size_t>(ElementIndex)].Get() != Material)
    {
        OverrideMaterials[static_cast<size_t>(ElementIndex)] = Material;
        MarkRenderStateDirty();
    }
}

void UMeshComponent::EmptyOverrideMaterials()
{
    if (!OverrideMaterials.empty())
    {
        OverrideMaterials.clear();
        MarkRenderStateDirty();
    }
}
