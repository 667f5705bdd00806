#pragma once

// Tool targets whose materials a tool can read and replace.

#include "UObject/Class.h"

#include <vector>

class UMaterialInterface;

/** Materials by slot. */
struct FComponentMaterialSet
{
    std::vector<UMaterialInterface*> Materials;
};

class UMaterialProvider : public UInterface
{
    OBJECT_BODY(UMaterialProvider, UInterface)
};

class IMaterialProvider
{
public:
    virtual ~IMaterialProvider() = default;
    virtual int32 GetNumMaterials() const = 0;
    /** The material of a slot; null for a slot out of range. */
    virtual UMaterialInterface* GetMaterial(int32 MaterialIndex) const = 0;
    /** Resizes MaterialSetOut to the slot count and fills it slot by slot. */
    virtual void GetMaterialSet(FComponentMaterialSet& MaterialSetOut, bool bPreferAssetMaterials = false) const = 0;
    /** Slot i takes entry i of the set; slots past the set's end are left as they are. */
    virtual bool CommitMaterialSetUpdate(const FComponentMaterialSet& MaterialSet, bool bApplyToAsset) = 0;
};
