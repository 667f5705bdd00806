/*
 * Checks how a material set numbers its entries and how those entries become the table that turns
 * a cell's colour word into a material slot. Entries start with an index or with -1, numbering
 * fills in the -1 ones, and BuildMaterialTable then puts the default in slot 0 with the external
 * entries after it in list order. Lookups that match no entry fall back to slot 0. The last tests
 * cover copying a set and the grid and set that an asset creates for itself.
 */
#include "GridActor/ZVGridMaterialSet.h"
#include "GridActor/ZVModelGrid.h"
#include "GridActor/ZVModelGridAsset.h"
#include "Materials/Material.h"

#include <gtest/gtest.h>

namespace
{
using ZV::EModelGridCellMaterialType;

// An Index of -1 stands for an entry not numbered yet; UpdateMaterialIDs, PostLoad or CopyFrom
// replaces it.
FZVGridExternalMaterial External(int32 ReferenceType, int32 Index, UMaterialInterface* Material = nullptr)
{
    FZVGridExternalMaterial Entry;
    Entry.Material = Material;
    Entry.Name = "External";
    Entry.MaterialID = FZVGridMaterialID{ReferenceType, Index};
    return Entry;
}

TEST(ModelGridObjectMaterialSet, NewSetGivesOneDefaultSlot)
{
    UZVGridMaterialSet* Set = NewObject<UZVGridMaterialSet>();
    FZVGridMaterialTable Table;
    UZVGridMaterialSet::BuildMaterialTable(Set, Table);
    ASSERT_EQ(Table.Keys.size(), 1u);
    EXPECT_EQ(Table.Keys[0], 0u);
    EXPECT_EQ(Table.Names[0], "Default (Color)");
    EXPECT_NE(Table.Materials[0], nullptr);

    FZVGridMaterialTable Fallback;
    // A null set is accepted and gives the same keys and names as a newly created one.
    UZVGridMaterialSet::BuildMaterialTable(nullptr, Fallback);
    EXPECT_EQ(Fallback.Keys, Table.Keys);
    EXPECT_EQ(Fallback.Names, Table.Names);
}

TEST(ModelGridObjectMaterialSet, UpdateMaterialIDsNumbersNewEntriesAboveExistingOnes)
{
    struct FCase
    {
        std::vector<int32> Indices;
        std::vector<int32> Expected;
        int32 ExpectedNext;
    };
    // In the first row the highest index is 3, so the two -1 entries become 4 and 5 and the next
    // is 6. Indices already given stay as they are, even out of order. In the third row 0x800000
    // is kept but does not push the numbering up: its neighbours become 1 and 2.
    const FCase Cases[] = {
        {{3, -1, -1}, {3, 4, 5}, 6},
        {{5, 2}, {5, 2}, 7},
        {{-1, 0x800000, -1}, {1, 0x800000, 2}, 3},
        {{}, {}, 0},
    };
    for (const FCase& Case : Cases)
    {
        UZVGridMaterialSet* Set = NewObject<UZVGridMaterialSet>();
        for (int32 Index : Case.Indices)
        {
            Set->ExternalMaterials.push_back(External(1, Index));
        }
        // Numbering happens as part of loading here; other tests call UpdateMaterialIDs directly.
        Set->PostLoad();
        std::vector<int32> Got;
        for (const FZVGridExternalMaterial& Entry : Set->ExternalMaterials)
        {
            Got.push_back(Entry.MaterialID.Index);
            EXPECT_EQ(Entry.MaterialID.ReferenceType, 1);
        }
        EXPECT_EQ(Got, Case.Expected);
        EXPECT_EQ(Set->GetNextMaterialIndex(), Case.ExpectedNext);
    }
}

TEST(ModelGridObjectMaterialSet, LookupAnswersSlotsOnlyForIndexedColours)
{
    UMaterial* Red = NewObject<UMaterial>();
    UZVGridMaterialSet* Set = NewObject<UZVGridMaterialSet>();
    Set->ExternalMaterials = {External(1, 0, Red), External(1, -1)};
    Set->UpdateMaterialIDs();
    FZVGridMaterialTable Table;
    UZVGridMaterialSet::BuildMaterialTable(Set, Table);
    // A key holds the reference type in its low bits and the index from bit 8 up: type 1 with
    // index 0 gives 1, and type 1 with index 1 gives 257. Key 0 is the default material.
    ASSERT_EQ(Table.Keys, (std::vector<uint32>{0u, 1u, 1u | (1u << 8)}));
    EXPECT_EQ(Table.Materials[1], Red);
    EXPECT_EQ(Table.Names[1], "External");

    struct FCase
    {
        EModelGridCellMaterialType Type;
        uint32 ColorWord;
        int32 ExpectedSlot;
    };
    // The top byte of the word counts positions in the list, not MaterialID.Index: 0x01 finds slot
    // 1, whose entry has index 0. Byte 0x00 means the default, and 0x7F lies past the last entry
    // and falls back to it. The last two rows carry 0x01 as well, but their types do not use that
    // byte as an index.
    const FCase Cases[] = {
        {EModelGridCellMaterialType::RGBColorPlusIndex, 0x01A0B0C0u, 1},
        {EModelGridCellMaterialType::RGBColorPlusIndex, 0x00A0B0C0u, 0},
        {EModelGridCellMaterialType::RGBColorPlusIndex, 0x7F000000u, 0},
        {EModelGridCellMaterialType::RGBAColor, 0x01000000u, 0},
        {EModelGridCellMaterialType::PerFaceColors, 0x01000000u, 0},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Table.GetMaterialIndex(Case.Type, Case.ColorWord), Case.ExpectedSlot) << std::hex << Case.ColorWord;
    }
}

TEST(ModelGridObjectMaterialSet, EachCellMaterialIndexFindsItsOwnExternalMaterial)
{
    UMaterial* Red = NewObject<UMaterial>();
    UMaterial* Green = NewObject<UMaterial>();
    UMaterial* Blue = NewObject<UMaterial>();
    UZVGridMaterialSet* Set = NewObject<UZVGridMaterialSet>();
    Set->ExternalMaterials = {External(1, -1, Red), External(1, -1, Green), External(1, -1, Blue)};
    Set->UpdateMaterialIDs();
    FZVGridMaterialTable Table;
    UZVGridMaterialSet::BuildMaterialTable(Set, Table);

    // Entry n of the set's list is what index n paints with, as the editor's material list shows it.
    UMaterialInterface* const Expected[] = {Table.Materials[0], Red, Green, Blue, Table.Materials[0]};
    // Index 0 asks for the default, and 4 is one past the three entries, so both ends expect slot
    // 0's material.
    for (uint32 Index = 0; Index < 5; ++Index)
    {
        // Packs the index above a 24-bit colour: index 2 gives 0x02102030.
        const uint32 ColorWord = (Index << 24) | 0x102030u;
        const int32 Slot = Table.GetMaterialIndex(EModelGridCellMaterialType::RGBColorPlusIndex, ColorWord);
        EXPECT_EQ(Table.Materials[Slot], Expected[Index]) << "index " << Index;
    }
}

TEST(ModelGridObjectMaterialSet, DefaultMaterialEditsAndCopies)
{
    UMaterial* Custom = NewObject<UMaterial>();
    UZVGridMaterialSet* Set = NewObject<UZVGridMaterialSet>();
    Set->SetDefaultMaterial(Custom, FString());
    EXPECT_EQ(Set->DefaultMaterial.Material, Custom);
    EXPECT_EQ(Set->DefaultMaterial.Name, "Default (Color)");
    // Null is stored as given; no substitute material is written into the set.
    Set->SetDefaultMaterial(nullptr, "Plain");
    EXPECT_EQ(Set->DefaultMaterial.Material, nullptr);
    EXPECT_EQ(Set->DefaultMaterial.Name, "Plain");

    Set->ExternalMaterials = {External(1, 4), External(1, -1)};
    UZVGridMaterialSet* Copy = NewObject<UZVGridMaterialSet>();
    // The copy is numbered as it is made: 4 is kept and the -1 after it becomes 5.
    Copy->CopyFrom(*Set);
    EXPECT_EQ(Copy->DefaultMaterial, Set->DefaultMaterial);
    ASSERT_EQ(Copy->ExternalMaterials.size(), 2u);
    EXPECT_EQ(Copy->ExternalMaterials[1].MaterialID, (FZVGridMaterialID{1, 5}));
    EXPECT_EQ(Set->ExternalMaterials[1].MaterialID.Index, -1);  // the source is not renumbered
}

TEST(ModelGridObjectMaterialSet, AssetOwnsItsGridAndMaterials)
{
    UZVModelGridAsset* Asset = NewObject<UZVModelGridAsset>();
    ASSERT_NE(Asset->GetGrid(), nullptr);
    ASSERT_NE(Asset->InternalMaterialSet, nullptr);
    // The outer makes the grid a subobject of the asset, not a free-standing object.
    EXPECT_EQ(Asset->GetGrid()->GetOuter(), Asset);
    EXPECT_EQ(Asset->InternalMaterialSet->GetName(), "InternalMaterialSet");
}
}
