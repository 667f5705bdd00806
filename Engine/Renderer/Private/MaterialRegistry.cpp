/*
 * Builds the materials for a fixed table of content paths in code and hands them out on request. A
 * path is normalized, looked up among the materials already made, then in the table, and a match
 * is created once and kept. The same lookup is registered as an object loader, so loading by path
 * and asking the registry give the same object. Paths outside the table give null.
 */
#include "Materials/MaterialRegistry.h"

#include "UObject/Package.h"

#include <algorithm>
#include <iterator>

namespace
{
// One row of the table. Opacity also decides translucency, and the shader decides which extra
// parameters MakeMaterial sets.
struct FMaterialDefinition
{
    const char* Path;
    EMaterialShader Shader;
    FLinearColor BaseColor;
    float Opacity;
    bool bTwoSided;
    bool bUseVertexColor;
    bool bDisableDepthTest;
};

// What each content path has to look like, as the tools and panels use it.
const FMaterialDefinition Definitions[] = {
    {"/Game/RuntimeToolsFrameworkMaterials/DefaultObjectMaterial", EMaterialShader::DefaultLit, {0.7f, 0.7f, 0.7f, 1}, 1, false, true, false},
    {"/Game/RuntimeToolsFrameworkMaterials/SelectedMaterial", EMaterialShader::DefaultLit, {0.95f, 0.6f, 0.25f, 1}, 1, false, true, false},
    {"/Game/RuntimeToolsFrameworkMaterials/TexturedObjectMaterial", EMaterialShader::DefaultLit, {1, 1, 1, 1}, 1, false, true, false},
    {"/Game/RuntimeToolsFrameworkMaterials/M_Checker", EMaterialShader::Checker, {0.8f, 0.8f, 0.8f, 1}, 1, false, false, false},
    {"/Game/RuntimeToolsFrameworkMaterials/M_MeshSelection", EMaterialShader::Unlit, {1.0f, 0.55f, 0.1f, 1}, 0.5f, true, false, false},
    {"/Game/RuntimeToolsFrameworkMaterials/M_ModelGridDefault", EMaterialShader::GridCells, {0.75f, 0.75f, 0.75f, 1}, 1, false, true, false},
    {"/Game/RuntimeToolsFrameworkMaterials/M_SectionPlane", EMaterialShader::Unlit, {0.2f, 0.6f, 1.0f, 1}, 0.35f, true, false, false},
    {"/Game/RuntimeToolsFrameworkMaterials/WireframeMaterial", EMaterialShader::Unlit, {0.05f, 0.05f, 0.05f, 1}, 1, true, false, false},
    {"/ZorvaneUEToolbox/Materials/M_GridEditMaterial", EMaterialShader::GridCells, {1, 1, 1, 1}, 1, false, true, false},
    {"/ZorvaneUEToolbox/Materials/M_GridPreviewMaterial", EMaterialShader::GridCells, {0.4f, 0.8f, 1.0f, 1}, 0.5f, true, true, false},
    {"/Game/QelmContent/M_MaskedStamp_BaseColor", EMaterialShader::Unlit, {1, 1, 1, 1}, 1, true, false, false},
    {"/Game/QelmContent/M_PixelPaint_BaseColor", EMaterialShader::Unlit, {1, 1, 1, 1}, 1, true, false, false},
    {"/Game/QelmContent/M_Stamp_BaseColor", EMaterialShader::Unlit, {1, 1, 1, 1}, 1, true, false, false},
    {"/MeshModelingToolsetExp/Materials/BrushIndicatorMaterial", EMaterialShader::Unlit, {1.0f, 0.85f, 0.2f, 1}, 0.4f, true, false, true},
    {"/MeshModelingToolsetExp/Materials/LineSetComponentMaterial", EMaterialShader::Unlit, {1, 1, 1, 1}, 1, true, true, false},
    {"/MeshModelingToolsetExp/Materials/SelectionMaterial", EMaterialShader::Unlit, {1.0f, 0.6f, 0.0f, 1}, 0.5f, true, false, false},
    {"/MeshModelingToolsetExp/Materials/VolumeEditMaterial", EMaterialShader::Unlit, {0.3f, 0.5f, 1.0f, 1}, 0.25f, true, false, false},
};

// The surfaces of scene meshes: they draw the selection highlight from the custom primitive data.
const char* const SelectionHighlightPaths[] = {
    "/Game/RuntimeToolsFrameworkMaterials/DefaultObjectMaterial",
    "/Game/RuntimeToolsFrameworkMaterials/TexturedObjectMaterial",
};

// The comparison is exact and case-sensitive, so the path must already be normalized.
const FMaterialDefinition* FindDefinition(const FString& NormalizedPath)
{
    for (const FMaterialDefinition& Definition : Definitions)
    {
        if (NormalizedPath == Definition.Path)
        {
            return &Definition;
        }
    }
    return nullptr;
}

// The flags and the parameters are both set here, before anyone else sees the material. The
// parameters go through the setters, so their names are checked against the known ones.
UMaterial* MakeMaterial(const FMaterialDefinition& Definition)
{
    const FString Path(Definition.Path);
    // The object is named after the last path segment:
    // "/Game/RuntimeToolsFrameworkMaterials/M_Checker" becomes "M_Checker".
    UMaterial* Material = NewObject<UMaterial>(GetTransientPackage(), FName(FString(Path.substr(Path.rfind('/') + 1))));
    // Rooted against garbage collection, because the registry hands out the same object for as
    // long as it lives.
    Material->AddToRoot();
    Material->Shader = Definition.Shader;
    Material->bTwoSided = Definition.bTwoSided;
    Material->bUseVertexColor = Definition.bUseVertexColor;
    Material->bDisableDepthTest = Definition.bDisableDepthTest;
    // An opacity of 0.5 puts the material in the translucent pass and 1 in the opaque one; the
    // alpha of the base colour is not considered.
    Material->bTranslucent = Definition.Opacity < 1.0f;
    // Matches the full path, so an entry in the highlight list has to be spelled exactly like its
    // row in the table.
    Material->bReadsSelectionHighlight = std::any_of(std::begin(SelectionHighlightPaths), std::end(SelectionHighlightPaths),
                                                     [&Path](const char* Highlighted) { return Path == Highlighted; });
    Material->SetVectorParameterValue(FName(MaterialParameterNames::BaseColor), Definition.BaseColor);
    Material->SetScalarParameterValue(FName(MaterialParameterNames::Opacity), Definition.Opacity);
    if (Definition.Shader == EMaterialShader::Checker)
    {
        Material->SetScalarParameterValue(FName(MaterialParameterNames::Density), 1.0f);
    }
    if (Definition.Shader == EMaterialShader::GridCells)
    {
        // Cells of 10 local units on each axis, so a side 100 units long shows ten of them. The
        // shader takes three components, and the fourth is unused.
        Material->SetVectorParameterValue(FName(MaterialParameterNames::CellDimensions), FLinearColor(10, 10, 10, 0));
    }
    return Material;
}
} // namespace

FMaterialRegistry& FMaterialRegistry::Get()
{
    // Built on the first call, which also registers the loader; this makes the order of static
    // initialization across files irrelevant.
    static FMaterialRegistry Instance;
    return Instance;
}

FMaterialRegistry::FMaterialRegistry()
{
    // The loader captures this, so the registry has to stay at one address, as the single static
    // instance does.
    LoaderId = AddObjectLoader([this](UClass* Class, const FString& Path) -> UObject* {
        UMaterial* Material = FindMaterial(Path);
        // A null class accepts any material. A class that does not fit gives null, though the
        // material has been created and stays cached for later requests.
        return Material && (!Class || Material->IsA(Class)) ? Material : nullptr;
    });
}

// Cuts the object name off a path, so "/Game/QelmContent/M_Stamp_BaseColor.M_Stamp_BaseColor" and
// the same path without the suffix share one cache entry.
FString FMaterialRegistry::NormalizePath(const FString& Path)
{
    const size_t Slash = Path.rfind('/');
    // Searching from the last slash leaves dots in folder names alone; a path without a slash is
    // searched from its start.
    const size_t Dot = Path.find('.', Slash == std::string::npos ? 0 : Slash);
    return FString(Dot == std::string::npos ? std::string(Path) : Path.substr(0, Dot));
}

UMaterial* FMaterialRegistry::FindMaterial(const FString& Path)
{
    const FString Normalized = NormalizePath(Path);
    // Keyed by the normalized path, so repeated requests return the same material, including any
    // parameters changed on it since.
    if (const auto Found = Loaded.find(Normalized); Found != Loaded.end())
    {
        return Found->second;
    }
    const FMaterialDefinition* Definition = FindDefinition(Normalized);
    // Misses are not remembered; an unknown path searches the table again each time.
    if (!Definition)
    {
        return nullptr;
    }
    UMaterial* Material = MakeMaterial(*Definition);
    Loaded.emplace(Normalized, Material);
    return Material;
}

UMaterial* FMaterialRegistry::GetDefaultSurfaceMaterial()
{
    if (!DefaultSurface)
    {
        // Looked up on first use and then kept, which spares later calls the path handling. The
        // path has to stay in the table, or meshes lose their fallback material.
        DefaultSurface = FindMaterial("/Game/RuntimeToolsFrameworkMaterials/DefaultObjectMaterial");
    }
    return DefaultSurface;
}

namespace
{
// The loader must exist before any content path is loaded, whoever asks first.
const bool GRegistryInstalled = (FMaterialRegistry::Get(), true);
}
