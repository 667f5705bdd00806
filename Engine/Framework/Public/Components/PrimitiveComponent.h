#pragma once

// UPrimitiveComponent: a scene component that can be drawn (through a scene proxy made by the
// renderer) and collide. UMeshComponent adds per-slot override materials.

#include "Components/SceneComponent.h"
#include "Engine/HitResult.h"
#include "Materials/MaterialInterface.h"
#include "Math/Ray.h"

class FPrimitiveSceneProxy;

class UPrimitiveComponent : public USceneComponent
{
    OBJECT_BODY(UPrimitiveComponent, USceneComponent)

    void SetCollisionEnabled(ECollisionEnabled::Type NewType) { CollisionEnabled = NewType; }
    ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
    void SetCollisionProfileName(FName ProfileName) { CollisionProfileName = ProfileName; }
    FName GetCollisionProfileName() const { return CollisionProfileName; }
    void SetGenerateOverlapEvents(bool bGenerate) { bGenerateOverlapEvents = bGenerate; }
    bool GetGenerateOverlapEvents() const { return bGenerateOverlapEvents; }

    virtual int32 GetNumMaterials() const { return 0; }
    virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const { (void)ElementIndex; return nullptr; }
    virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) { (void)ElementIndex; (void)Material; }
    /** The materials this component draws with (no nulls). */
    virtual void GetUsedMaterials(std::vector<UMaterialInterface*>& Out) const;

    /** Float parameters that materials read per primitive; grows as needed. */
    void SetCustomPrimitiveDataFloat(int32 DataIndex, float Value);
    const std::vector<float>& GetCustomPrimitiveData() const { return CustomPrimitiveData; }

    /** The renderer's proxy for this component; null when it draws nothing. Owned by the renderer. */
    virtual FPrimitiveSceneProxy* CreateSceneProxy() { return nullptr; }
    /** The proxy the renderer made, while the component is in a scene. */
    FPrimitiveSceneProxy* SceneProxy = nullptr;

    FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

    /** The nearest hit of the ray (unit direction) with this component's collision geometry within
        MaxDistance, filling OutHit; false when it has none. Components without geometry never hit. */
    virtual bool LineTraceComponent(FHitResult& OutHit, const FRay& WorldRay, double MaxDistance) const
    {
        (void)OutHit;
        (void)WorldRay;
        (void)MaxDistance;
        return false;
    }

protected:
    bool ShouldCreateRenderState() const override { return true; }
    void CreateRenderState() override;
    void DestroyRenderState() override;
    void OnUpdateTransform() override;

private:
    ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    FName CollisionProfileName = FName("BlockAllDynamic");
    bool bGenerateOverlapEvents = true;
    std::vector<float> CustomPrimitiveData;
};

class UMeshComponent : public UPrimitiveComponent
{
    OBJECT_BODY(UMeshComponent, UPrimitiveComponent)

    int32 GetNumMaterials() const override { return static_cast<int32>(OverrideMaterials.size()); }
    UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
    /** Grows the slot list to reach ElementIndex; a change marks the render state dirty. */
    void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) override;
    void EmptyOverrideMaterials();

    std::vector<TObjectPtr<UMaterialInterface>> OverrideMaterials;
};
