#pragma once

// FMaterialRegistry: the materials the content names by asset path, each a built-in shader with its
// parameters. LoadObject<UMaterial>(nullptr, Path) resolves them (with or without the ".Name" suffix);
// each path makes one shared material.

#include "Materials/Material.h"

class FMaterialRegistry
{
public:
    static FMaterialRegistry& Get();

    /** The material for an asset path, made on first use; null for paths the registry does not know. */
    UMaterial* FindMaterial(const FString& Path);
    /** The surface material used when a component has none. */
    UMaterial* GetDefaultSurfaceMaterial();
    /** "/Game/A/M_X.M_X" and "/Game/A/M_X" name the same asset. */
    static FString NormalizePath(const FString& Path);

private:
    FMaterialRegistry();
    std::unordered_map<FString, TObjectPtr<UMaterial>> Loaded;
    // Every draw of a component without materials asks for it: kept, so no path is built per draw.
    TObjectPtr<UMaterial> DefaultSurface;
    int32 LoaderId = -1;
};
