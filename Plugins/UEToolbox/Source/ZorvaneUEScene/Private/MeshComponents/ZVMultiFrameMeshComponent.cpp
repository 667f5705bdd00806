/*
 * Plays a sequence of meshes by choosing one visible frame. A non-negative override index wins
 * over the current index, and the chosen frame is passed to the live proxy without rebuilding it.
 * Material changes do mark the render state dirty, because the proxy takes its material when it is
 * made.
 */
#include "MeshComponents/ZVMultiFrameMeshComponent.h"

#include "Materials/MaterialRegistry.h"
#include "MeshComponents/ZVMeshComponent.h"
#include "MeshComponents/ZVMultiFrameMeshSceneProxy.h"
#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UZVMultiFrameMeshComponent, "ZorvaneUEScene")
    CLASS_FLAGS(CLASS_DefaultToInstanced)
    CLASS_CONFIG(Engine)
    OBJECT_PROPERTY(OverrideFrameIndex, CPF_Edit | CPF_BlueprintVisible)
    OBJECT_PROPERTY(BaseMaterial, CPF_BlueprintVisible)
    OBJECT_FUNCTION(ClearOverrideFrameIndex)
    OBJECT_FUNCTION(GetCurrentFrameIndex)
    OBJECT_FUNCTION(GetNumFrames)
    OBJECT_FUNCTION(GetVisibleFrameIndex)
    OBJECT_FUNCTION(SetBaseMaterial)
    OBJECT_FUNCTION(SetCurrentFrameIndex)
    OBJECT_FUNCTION(SetOverrideFrameIndex)
END_OBJECT_CLASS()

UZVMultiFrameMeshComponent::UZVMultiFrameMeshComponent() : BaseMaterial(FMaterialRegistry::Get().GetDefaultSurfaceMaterial())
{
}

int32 UZVMultiFrameMeshComponent::GetVisibleFrameIndex() const
{
    const int32 FrameCount = GetNumFrames();
    if (FrameCount == 0)
    {
        return 0;
    }
    if (OverrideFrameIndex >= 0)
    {
        // Overrides wrap instead of clamping: index 7 with 5 frames shows frame 2.
        return OverrideFrameIndex % FrameCount;
    }
    return std::clamp(CurrentFrameIndex, 0, FrameCount - 1);
}

void UZVMultiFrameMeshComponent::UpdateVisibleFrame()
{
    if (SceneProxy)
    {
        // The cast relies on CreateSceneProxy being the source of this component's proxy. Without
        // a proxy nothing is lost, since the next one starts from GetVisibleFrameIndex.
        static_cast<FZVMultiFrameMeshSceneProxy*>(SceneProxy)->SetVisibleFrame(GetVisibleFrameIndex());
    }
}

void UZVMultiFrameMeshComponent::SetCurrentFrameIndex(int32 NewIndex)
{
    // Out-of-range indices stop at the ends: with 5 frames, 9 becomes 4 and -3 becomes 0.
    const int32 Clamped = Frames.empty() ? 0 : std::clamp(NewIndex, 0, GetNumFrames() - 1);
    if (Clamped == CurrentFrameIndex)
    {
        return;
    }
    CurrentFrameIndex = Clamped;
    // While an override is active the new index is only stored; it shows once the override is
    // cleared.
    if (OverrideFrameIndex == -1)
    {
        UpdateVisibleFrame();
    }
}

void UZVMultiFrameMeshComponent::SetOverrideFrameIndex(int32 NewIndex)
{
    // Every negative value becomes -1, the one value that means no override, so the comparisons
    // with -1 elsewhere hold.
    const int32 Override = NewIndex < 0 ? -1 : NewIndex;
    if (Override == OverrideFrameIndex)
    {
        return;
    }
    OverrideFrameIndex = Override;
    UpdateVisibleFrame();
}

void UZVMultiFrameMeshComponent::ClearOverrideFrameIndex()
{
    if (OverrideFrameIndex != -1)
    {
        OverrideFrameIndex = -1;
        UpdateVisibleFrame();
    }
}

void UZVMultiFrameMeshComponent::SetBaseMaterial(UMaterialInterface* Material)
{
    BaseMaterial = Material;
    MarkRenderStateDirty();
}

UMaterialInterface* UZVMultiFrameMeshComponent::GetMaterial(int32 ElementIndex) const
{
    return ElementIndex == 0 ? BaseMaterial.Get() : nullptr;
}

void UZVMultiFrameMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
    if (ElementIndex == 0 && BaseMaterial.Get() != Material)
    {
        BaseMaterial = Material;
        MarkRenderStateDirty();
    }
}

FPrimitiveSceneProxy* UZVMultiFrameMeshComponent::CreateSceneProxy()
{
    // The first frame alone decides whether a proxy is made.
    if (Frames.empty() || Frames.front().TriangleCount() == 0)
    {
        return nullptr;
    }
    return new FZVMultiFrameMeshSceneProxy(this, BaseMaterial.Get(), GetVisibleFrameIndex());
}

FBoxSphereBounds UZVMultiFrameMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    return ZVScaledMeshBounds(LocalBounds, LocalToWorld, BoundsScale);
}
