#pragma once

// UMaterial: a built-in shader with its parameters. UMaterialInstanceDynamic: a material whose
// parameters can change at run time, starting from its parent's. Parameter names come from
// MaterialParameterNames.h, the list the renderer reads.

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"
#include "Materials/MaterialParameterNames.h"

#include <map>

class UTexture;

enum class EMaterialShader : uint8
{
    /** Lit surface: base colour × vertex colour × texture. */
    DefaultLit,
    /** Unlit surface (selection overlays, brush indicators, lines). */
    Unlit,
    /** Lit checker of "Density" squares per UV unit. */
    Checker,
    /** Lit surface with cell lines every "CellDimensions" (model grids). */
    GridCells,
};

class UMaterial : public UMaterialInterface
{
    OBJECT_BODY(UMaterial, UMaterialInterface)

    EMaterialShader Shader = EMaterialShader::DefaultLit;
    bool bTwoSided = false;
    bool bTranslucent = false;
    bool bUseVertexColor = true;
    /** Drawn over everything else (gizmo-like overlays). */
    bool bDisableDepthTest = false;
    /** Tints the surface while the component's custom primitive data float 0 is above 0.5 (the
        selection highlight of scene meshes). */
    bool bReadsSelectionHighlight = false;

    /** Setting a name the renderer does not read (IsKnownMaterialParameter) logs a warning. */
    void SetScalarParameterValue(FName Name, float Value);
    void SetVectorParameterValue(FName Name, const FLinearColor& Value);
    void SetTextureParameterValue(FName Name, UTexture* Value);
    /** The value, or Default when the material has no such parameter. */
    float GetScalarParameterValue(FName Name, float Default = 0.0f) const;
    FLinearColor GetVectorParameterValue(FName Name, const FLinearColor& Default = FLinearColor(1, 1, 1, 1)) const;
    UTexture* GetTextureParameterValue(FName Name) const;

    /** Bumped by every parameter change; the renderer re-reads parameters only when it moved. */
    uint32 GetParameterRevision() const { return Revision; }

    /** Copies shader, flags and parameters from Source. */
    void CopyMaterialSettings(const UMaterial& Source);

protected:
    std::map<FName, float> Scalars;
    std::map<FName, FLinearColor> Vectors;
    std::map<FName, TObjectPtr<UTexture>> Textures;
    uint32 Revision = 0;
};

class UMaterialInstanceDynamic : public UMaterial
{
    OBJECT_BODY(UMaterialInstanceDynamic, UMaterial)

    /** A new instance with Parent's shader and parameters (a default lit material when Parent is not ours). */
    static UMaterialInstanceDynamic* Create(UMaterialInterface* Parent, UObject* Outer, FName Name = NAME_None);
    UMaterialInterface* Parent = nullptr;
};
