#pragma once

// The engine materials of one grid: a default material for plain coloured cells and external
// materials named by id. BuildMaterialTable turns a set into the table the grid mesher consults,
// whose material list becomes the material slots of the grid's meshes.

#include "GridActor/ZVGridMaterialTypes.h"
#include "Materials/MaterialInterface.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <memory>
#include <unordered_map>
#include <vector>

/** Same material, name and id (lets sets compare their entry lists). */
inline bool operator==(const FZVGridExternalMaterial& A, const FZVGridExternalMaterial& B)
{
    return A.Material.Get() == B.Material.Get() && A.Name == B.Name && A.MaterialID == B.MaterialID;
}

/** Material ids and colour words meet here: key = (ReferenceType & 0xFF) | (Index << 8). */
uint32 MakeGridMaterialKey(const FZVGridMaterialID& MaterialID);
/** The key a cell's material index names: 0 is the default entry (key 0), n > 0 the external material
    with id n - 1, so that index n paints with entry n of a set whose ids run from 0. */
uint32 MakeGridMaterialKeyForCellIndex(uint32 CellMaterialIndex);
/** The reverse: the cell material index (0..254, what a cell can store) whose key is Key. False for a
    key no cell index names (another reference type, or an id beyond 253). */
bool FindCellIndexForGridMaterialKey(uint32 Key, uint32& OutCellMaterialIndex);

/** Slots of a grid mesh's materials, in insertion order. Read-only once built: any thread may read it. */
class FZVGridMaterialTable : public ZV::IModelGridMaterialMap
{
public:
    /** Appends a slot; a later key equal to an earlier one takes over the lookup, both keep their slots.
        An empty Name becomes the material's object name. */
    void AddMaterial(uint32 Key, UMaterialInterface* Material, const FString& Name);
    /** 0 unless MaterialType is RGBColorPlusIndex; then the slot of the key that the colour word's top
        byte (the cell's material index) names, or 0 when none. */
    int32_t GetMaterialIndex(ZV::EModelGridCellMaterialType MaterialType, uint32_t ColorWord) const override;

    std::unordered_map<uint32, int32> KeyToSlot;
    std::vector<uint32> Keys;
    std::vector<UMaterialInterface*> Materials;
    std::vector<FString> Names;
};

class UZVGridMaterialSet : public UObject
{
    OBJECT_BODY(UZVGridMaterialSet, UObject)

public:
    /** DefaultMaterial = MakeDefaultGridMaterial; no external materials. */
    UZVGridMaterialSet();

    FZVGridExternalMaterial DefaultMaterial;
    std::vector<FZVGridExternalMaterial> ExternalMaterials;

    /** "/ZorvaneUEToolbox/Materials/M_GridPreviewMaterial" (the engine's default surface material when it
        cannot be loaded), named "Default (Color)", id {0, 0}. */
    static FZVGridExternalMaterial MakeDefaultGridMaterial();
    /** Writes the built-in default entry. */
    virtual void GetDefaultGridMaterial(FZVGridExternalMaterial& Out) const;

    /** Runs UpdateMaterialIDs once the saved data is in. */
    void PostLoad() override;
    /** Replaces the default material (null allowed); a non-empty Name replaces its name. The id stays. */
    void SetDefaultMaterial(UMaterialInterface* Material, const FString& Name = FString());
    /** Copies the default entry and the external materials of Other, then UpdateMaterialIDs. */
    void CopyFrom(const UZVGridMaterialSet& Other);
    /** Gives external entries without an id (negative index) consecutive ids of reference type 1 above
        the ids present; existing ids never change. */
    void UpdateMaterialIDs();
    int32 GetNextMaterialIndex() const { return NextMaterialIndex; }

    /** Slot 0 is the default entry, then the external materials in order. A null Set gives a table holding
        only MakeDefaultGridMaterial's entry. */
    static void BuildMaterialTable(const UZVGridMaterialSet* Set, FZVGridMaterialTable& OutTable);

private:
    int32 NextMaterialIndex = 0;
};
