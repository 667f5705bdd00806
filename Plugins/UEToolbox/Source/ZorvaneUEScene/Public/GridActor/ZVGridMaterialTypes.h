#pragma once

// How grid cells name their materials: a material id (kind of reference and index) and an external
// material entry of a grid material set.

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Reflection.h"

class UMaterialInterface;

struct FZVGridMaterialID
{
    STRUCT_BODY(FZVGridMaterialID)

    /** 0: the default (colour) material; 1: an external material. */
    int32 ReferenceType = 0;
    int32 Index = -1;

    bool operator==(const FZVGridMaterialID& Other) const = default;
};

struct FZVGridExternalMaterial
{
    STRUCT_BODY(FZVGridExternalMaterial)

    TObjectPtr<UMaterialInterface> Material;
    FString Name;
    FZVGridMaterialID MaterialID;
};
