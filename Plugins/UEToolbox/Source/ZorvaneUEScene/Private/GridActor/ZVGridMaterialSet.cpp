/*
 * Manages the materials of a model grid and maps the index stored in a cell to a slot in a
 * material table. A material ID is packed into a 32-bit key, BuildMaterialTable records the slot
 * of each key, and GetMaterialIndex goes from a cell's color word through the key to the slot. The
 * default material has key 0 and goes in first, because failed lookups return slot 0.
 */
#include "GridActor/ZVGridMaterialSet.h"

#include "Materials/MaterialInterface.h"
#include "Materials/MaterialRegistry.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UZVGridMaterialSet, "ZorvaneUEScene")
    OBJECT_PROPERTY(DefaultMaterial, CPF_Edit)
    OBJECT_PROPERTY(ExternalMaterials, CPF_Edit)
END_OBJECT_CLASS()

namespace
{
constexpr const char* DefaultGridMaterialPath = "/ZorvaneUEToolbox/Materials/M_GridPreviewMaterial";
// Material indices are packed above the reference type byte of a 32-bit key.
constexpr int32 MaxMaterialIndex = 0x7FFFFF;
}

uint32 MakeGridMaterialKey(const FZVGridMaterialID& MaterialID)
{
    // The type takes the low 8 bits and the index the bits above: type 1 with index 4 gives 1 + 4
    // * 256 = 1025.
    return (static_cast<uint32>(MaterialID.ReferenceType) & 0xFFu) | (static_cast<uint32>(MaterialID.Index) << 8);
}

uint32 MakeGridMaterialKeyForCellIndex(uint32 CellMaterialIndex)
{
    if (CellMaterialIndex == 0)
    {
        return 0;
    }
    // Cell value 0 means the default material, so external indices are shifted by one: cell value
    // 5 becomes index 4 and key 1025.
    return MakeGridMaterialKey(FZVGridMaterialID{1, static_cast<int32>(CellMaterialIndex - 1)});
}

bool FindCellIndexForGridMaterialKey(uint32 Key, uint32& OutCellMaterialIndex)
{
    if (Key == 0)
    {
        OutCellMaterialIndex = 0;
        return true;
    }
    // A cell keeps its material index in one byte, 255 excluded.
    constexpr uint32 MaxCellMaterialIndex = 254;
    const uint32 Index = Key >> 8;
    // Accepts only type 1 and indices up to 253, which give cell value 254. Key 1025 gives index 4
    // and so cell value 5. On failure the out-parameter is left unchanged.
    if ((Key & 0xFFu) != 1u || Index + 1 > MaxCellMaterialIndex)
    {
        return false;
    }
    OutCellMaterialIndex = Index + 1;
    return true;
}

void FZVGridMaterialTable::AddMaterial(uint32 Key, UMaterialInterface* Material, const FString& Name)
{
    // The slot is the position about to be filled, so it is read before the push. If a key is
    // added twice, both entries stay in the arrays and the lookup finds the later one.
    KeyToSlot[Key] = int32(Keys.size());
    Keys.push_back(Key);
    Materials.push_back(Material);
    Names.push_back(Name.empty() && Material ? Material->GetName() : Name);
}

int32_t FZVGridMaterialTable::GetMaterialIndex(ZV::EModelGridCellMaterialType MaterialType, uint32_t ColorWord) const
{
    if (MaterialType != ZV::EModelGridCellMaterialType::RGBColorPlusIndex)
    {
        return 0;
    }
    // The top byte of the color word is the cell's material index: 0x05AABBCC gives 5, which is
    // looked up as key 1025.
    const auto Found = KeyToSlot.find(MakeGridMaterialKeyForCellIndex(ColorWord >> 24));
    return Found != KeyToSlot.end() ? Found->second : 0;
}

UZVGridMaterialSet::UZVGridMaterialSet() : DefaultMaterial(MakeDefaultGridMaterial()) {}

FZVGridExternalMaterial UZVGridMaterialSet::MakeDefaultGridMaterial()
{
    FZVGridExternalMaterial Entry;
    Entry.Material = LoadObject<UMaterialInterface>(nullptr, DefaultGridMaterialPath);
    if (!Entry.Material)
    {
        // Used when the preview material cannot be loaded.
        Entry.Material = FMaterialRegistry::Get().GetDefaultSurfaceMaterial();
    }
    Entry.Name = "Default (Color)";
    Entry.MaterialID = FZVGridMaterialID{0, 0};
    return Entry;
}

void UZVGridMaterialSet::GetDefaultGridMaterial(FZVGridExternalMaterial& Out) const
{
    Out = MakeDefaultGridMaterial();
}

void UZVGridMaterialSet::PostLoad()
{
    Super::PostLoad();
    UpdateMaterialIDs();
}

void UZVGridMaterialSet::SetDefaultMaterial(UMaterialInterface* Material, const FString& Name)
{
    // Only the material and a non-empty name are replaced. The ID keeps its value, so the key of
    // the default entry does not change.
    DefaultMaterial.Material = Material;
    if (!Name.empty())
    {
        DefaultMaterial.Name = Name;
    }
}

void UZVGridMaterialSet::CopyFrom(const UZVGridMaterialSet& Other)
{
    DefaultMaterial = Other.DefaultMaterial;
    ExternalMaterials = Other.ExternalMaterials;
    UpdateMaterialIDs();
}

// Gives an ID to entries with a negative index and leaves existing IDs alone, so cells that refer
// to them keep their material. The first pass finds a free index above all valid ones and the
// second hands them out. With indices 3, -1, 1 the counter goes to 4, then 5, and the middle entry
// gets 5.
void UZVGridMaterialSet::UpdateMaterialIDs()
{
    NextMaterialIndex = 0;
    for (const FZVGridExternalMaterial& Entry : ExternalMaterials)
    {
        const int32 Index = Entry.MaterialID.Index;
        if (Index < 0)
        {
            continue;
        }
        // An index below the counter or out of range only moves the counter on by one, so it never
        // drops back or jumps to an oversized value.
        if (Index < NextMaterialIndex || Index > MaxMaterialIndex)
        {
            ++NextMaterialIndex;
        }
        else
        {
            NextMaterialIndex = Index + 1;
        }
    }
    for (FZVGridExternalMaterial& Entry : ExternalMaterials)
    {
        if (Entry.MaterialID.Index < 0)
        {
            Entry.MaterialID = FZVGridMaterialID{1, NextMaterialIndex++};
        }
    }
}

void UZVGridMaterialSet::BuildMaterialTable(const UZVGridMaterialSet* Set, FZVGridMaterialTable& OutTable)
{
    // Without a set the table gets just the default material, so every lookup still has a slot 0.
    if (!Set)
    {
        const FZVGridExternalMaterial Default = MakeDefaultGridMaterial();
        OutTable.AddMaterial(MakeGridMaterialKey(Default.MaterialID), Default.Material, Default.Name);
        return;
    }
    // Entries are appended, so OutTable must be empty on entry for the default material to land in
    // slot 0.
    OutTable.AddMaterial(MakeGridMaterialKey(Set->DefaultMaterial.MaterialID), Set->DefaultMaterial.Material, Set->DefaultMaterial.Name);
    for (const FZVGridExternalMaterial& Entry : Set->ExternalMaterials)
    {
        OutTable.AddMaterial(MakeGridMaterialKey(Entry.MaterialID), Entry.Material, Entry.Name);
    }
}
