#pragma once

// UZVSceneObject: one thing the user sees and selects in the scene: an ID, a name, and the virtual
// operations for transform, visibility, materials, highlighting, bounds, ray hits and triangle
// (element) selection. FZVHitResult: what a ray hit on an object.

#include "CoreMinimal.h"
#include "InteractiveToolChange.h"
#include "Math/Box.h"
#include "Math/Ray.h"
#include "Math/Transform.h"
#include "UObject/ObjectGlobals.h"

#include <functional>
#include <memory>

class AActor;
class UMaterialInterface;
class UPrimitiveComponent;

struct FZVHitResult
{
    STRUCT_BODY(FZVHitResult)

    FRay WorldRay;
    bool bIsHit = false;
    int32 HitElementID = -1;
    /** Distance from WorldRay's origin to HitPoint, in world units. */
    double HitDistance = 0.0;
    FVector HitPoint = FVector(0, 0, 0);
    FVector HitNormal = FVector(0, 0, 0);
    bool bIsLocalSpace = false;
    FVector HitBaryCoords = FVector(0, 0, 0);
};

/** A base text and a numeric suffix, -1 for none. */
struct FZVSceneObjectName
{
    FString BaseName = "Object";
    int32 Suffix = -1;

    /** The base followed by the suffix when the suffix is above 0, else the base alone. */
    FString GetDisplayText() const;
};

/** Process-wide object IDs: every scene-object constructor takes the next one. */
int32 TakeNextSceneObjectID();
/** Starts the IDs at 1 again (a new scene). */
void ResetSceneObjectIDCounter();

class UZVSceneObject : public UObject
{
    OBJECT_BODY(UZVSceneObject, UObject)

    UZVSceneObject();

    virtual int32 GetObjectID() const { return ObjectID; }
    virtual void EditObjectID(const std::function<void(int32&)>& EditFunc) { EditFunc(ObjectID); }
    virtual FZVSceneObjectName GetName() const { return Name; }
    virtual void EditName(const std::function<void(FZVSceneObjectName&)>& EditFunc) { EditFunc(Name); }
    /** A copy added to the scene without an undo record, or null when the object cannot be copied. */
    virtual UZVSceneObject* Duplicate() { return nullptr; }

    virtual void SetTransform(const FTransform& Transform);
    /** The actor's root component transform; identity without one. */
    virtual FTransform GetTransform() const;
    virtual AActor* GetActor() const { return nullptr; }
    virtual UPrimitiveComponent* GetMeshComponent() const { return nullptr; }
    virtual void SetVisible(bool bVisible);
    /** True without an actor. */
    virtual bool IsVisible() const;

    virtual void SetAllMaterials(UMaterialInterface* Material) { (void)Material; }
    virtual void SetToHighlightMaterial(UMaterialInterface* Material) { (void)Material; }
    virtual void ClearHighlightMaterial() {}
    virtual bool HasCustomSelectionHighlight() const { return false; }
    virtual void SetCustomSelectionHighlight(bool bHighlight) { (void)bHighlight; }

    /** World bounds; the ±50 box here. */
    virtual FBox GetBounds() const;
    /** Fills OutHit and returns true on a hit within MaxDistance (world units; 0 or less: no limit). */
    virtual bool IntersectRay(const FRay& WorldRay, FZVHitResult& OutHit, double MaxDistance = 0.0);

    virtual bool SupportsElementSelection() const { return false; }
    virtual void EnableElementSelection() {}
    /** Turns element selection off; the change that emptied the selection, or null. */
    virtual std::unique_ptr<FToolCommandChange> DisableElementSelection() { return nullptr; }
    virtual bool HasElementSelection() const { return false; }
    virtual std::unique_ptr<FToolCommandChange> ClearElementSelection() { return nullptr; }

    /** The display text of the name, for panels. */
    FString GetDisplayNameUTF8() const { return Name.GetDisplayText(); }

protected:
    int32 ObjectID = 0;
    FZVSceneObjectName Name;
};
