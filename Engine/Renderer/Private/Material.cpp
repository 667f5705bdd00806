/*
 * Keeps a material's parameters in three maps by name, for scalars, vectors and textures, and
 * raises Revision with every change so that a cached copy of the values can be recognised as
 * stale. A dynamic instance starts with a copy of its parent's settings and from then on reads its
 * own maps.
 */
#include "Materials/Material.h"

#include "Engine/Texture2D.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UMaterial, "Engine")
    OBJECT_PROPERTY(bTwoSided)
    OBJECT_PROPERTY(bTranslucent)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UMaterialInstanceDynamic, "Engine")
END_OBJECT_CLASS()

DEFINE_LOG_CATEGORY_STATIC(LogMaterial, Log, All);

namespace
{
// A misspelt name would otherwise change nothing on screen without a trace.
void WarnWhenUnknown(FName Name, EMaterialParameterKind Kind)
{
    // Only a warning: the setters store an unknown name all the same, and the getters return it.
    if (!IsKnownMaterialParameter(Name, Kind))
    {
        UE_LOG(LogMaterial, Warning, "Material parameter '%s' is not read by the renderer", Name.ToString().c_str());
    }
}
} // namespace

void UMaterial::SetScalarParameterValue(FName Name, float Value)
{
    WarnWhenUnknown(Name, EMaterialParameterKind::Scalar);
    Scalars[Name] = Value;
    // Raised even when the value is the same as before, so setting a parameter each frame also
    // makes cached uniforms stale each frame.
    ++Revision;
}

void UMaterial::SetVectorParameterValue(FName Name, const FLinearColor& Value)
{
    WarnWhenUnknown(Name, EMaterialParameterKind::Vector);
    Vectors[Name] = Value;
    ++Revision;
}

void UMaterial::SetTextureParameterValue(FName Name, UTexture* Value)
{
    WarnWhenUnknown(Name, EMaterialParameterKind::Texture);
    Textures[Name] = Value;
    ++Revision;
}

float UMaterial::GetScalarParameterValue(FName Name, float Default) const
{
    const auto Found = Scalars.find(Name);
    return Found != Scalars.end() ? Found->second : Default;
}

FLinearColor UMaterial::GetVectorParameterValue(FName Name, const FLinearColor& Default) const
{
    const auto Found = Vectors.find(Name);
    return Found != Vectors.end() ? Found->second : Default;
}

UTexture* UMaterial::GetTextureParameterValue(FName Name) const
{
    const auto Found = Textures.find(Name);
    return Found != Textures.end() ? Found->second.Get() : nullptr;
}

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* Parent, UObject* Outer, FName Name)
{
    UMaterialInstanceDynamic* Instance = NewObject<UMaterialInstanceDynamic>(Outer ? Outer : GetTransientPackage(), Name);
    Instance->Parent = Parent;
    // The values are copied once, so later changes to the parent do not reach the instance. A
    // parent that is not a UMaterial leaves the instance at its defaults.
    if (const UMaterial* Source = Cast<UMaterial>(Parent))
    {
        Instance->CopyMaterialSettings(*Source);
    }
    return Instance;
}

void UMaterial::CopyMaterialSettings(const UMaterial& Source)
{
    Shader = Source.Shader;
    bTwoSided = Source.bTwoSided;
    bTranslucent = Source.bTranslucent;
    bUseVertexColor = Source.bUseVertexColor;
    bDisableDepthTest = Source.bDisableDepthTest;
    bReadsSelectionHighlight = Source.bReadsSelectionHighlight;
    // Replaces the maps whole: parameters set here before that the source lacks are lost.
    Scalars = Source.Scalars;
    Vectors = Source.Vectors;
    Textures = Source.Textures;
    // Counts on from this material's own number instead of taking the source's, which could equal
    // the one a cache already holds.
    ++Revision;
}
