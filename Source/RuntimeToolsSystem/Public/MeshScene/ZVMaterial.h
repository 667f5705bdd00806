#pragma once

// UZVMaterial: the application's own material description (surface values and a base-colour image)
// that the scene turns into an engine material instance. UZVMaterialSet: one per object, entry i for
// material slot i.

#include "CoreMinimal.h"
#include "Image/Image.h"
#include "UObject/ObjectGlobals.h"

#include <vector>

enum class EZVMaterialType : uint8
{
    BaseColorOnly = 0,
};
DECLARE_ENUM(EZVMaterialType);

class UZVMaterial : public UObject
{
    OBJECT_BODY(UZVMaterial, UObject)

    FString Name;
    EZVMaterialType MaterialType = EZVMaterialType::BaseColorOnly;
    float Metallic = 0.0f;
    float Roughness = 0.5f;
    float Specular = 0.5f;
    /** Empty by default (BGRA8, sRGB). */
    FImage BaseColorImage;
};

class UZVMaterialSet : public UObject
{
    OBJECT_BODY(UZVMaterialSet, UObject)

    /** Entries may be null. */
    std::vector<TObjectPtr<UZVMaterial>> Materials;
};
