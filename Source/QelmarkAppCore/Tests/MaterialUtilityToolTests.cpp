// "Mat Util" end to end: the new one-material set replaces every material in one undo step per
// Apply, its image has the chosen size, colour and clamped alpha, and restored sizes outside the
// offered list fall back to 1024.

#include "MeshUtilityToolFixture.h"

namespace
{
// Tests here share Begin, which leaves a started tool behind, so each pass that starts one also
// ends it before the next begins.
class MaterialUtilityTool : public FMeshUtilityToolFixture
{
protected:
    // Object is set before the tool starts, so it is valid even when null comes back because the
    // tool did not start. Three material IDs with three materials make a replacement by one
    // material visible in the count.
    UQKMaterialUtilityTool* Begin(UDynamicMeshSO*& Object)
    {
        Object = AddNamed("Painted", WithMaterialIDs(MakeBox(FVector3d(10, 10, 10)), 3), MakeMaterials({"A", "B", "C"}));
        Select({Object});
        return Cast<UQKMaterialUtilityTool>(Tools->BeginToolByName("Mat Util"));
    }
};

TEST_F(MaterialUtilityTool, ApplyReplacesEveryMaterialAndEachApplyUndoesOnItsOwn)
{
    UDynamicMeshSO* Object = nullptr;
    UQKMaterialUtilityTool* Tool = Begin(Object);
    ASSERT_NE(Tool, nullptr);
    UZVMaterialSet* Original = Object->GetMaterialSet();
    EXPECT_TRUE(Tool->bHasMaterialSet);
    EXPECT_EQ(Tool->CurrentTextureWidth, 2);
    ASSERT_TRUE(Tool->CanApply());
    Tool->Settings->TextureSize = 64;
    // The alpha of 0.2 is a decoy: if it reached the image, the fourth byte would be about 51 and
    // not the expected 255.
    Tool->Settings->BaseColorRGB = FLinearColor(1, 0, 0, 0.2f);
    const int32 Transactions = NumTransactions();
    Tool->ApplyOperation();
    ASSERT_EQ(Object->GetMaterialSet()->Materials.size(), 1u);
    // This reference points into the set made by the first Apply. It is read only before the
    // second Apply puts another set in place; later checks fetch the image again.
    const FImage& Image = Object->GetMaterialSet()->Materials[0]->BaseColorImage;
    ASSERT_EQ(Image.SizeX, 64);
    ASSERT_EQ(Image.SizeY, 64);
    EXPECT_EQ((std::vector<uint8>(Image.RawData.begin(), Image.RawData.begin() + 4)), (std::vector<uint8>{0, 0, 255, 255}))
        << "BGRA with the alpha of BaseColorAlpha, not of the colour";
    EXPECT_EQ(Tool->CurrentTextureWidth, 64);

    // A second size tells the two undo steps apart: one undo must give 64 again, while merged
    // steps would jump straight back to the three original materials.
    Tool->Settings->TextureSize = 128;
    Tool->ApplyOperation();
    EXPECT_EQ(NumTransactions(), Transactions + 2);
    History()->Undo();
    Frame();
    EXPECT_EQ(Object->GetMaterialSet()->Materials[0]->BaseColorImage.SizeX, 64);
    EXPECT_EQ(Tool->CurrentTextureWidth, 64) << "the panel's size follows undo";
    History()->Undo();
    // Compares pointers, so undo has to bring back the very same set object and not an equal copy.
    EXPECT_EQ(Object->GetMaterialSet(), Original);
    EXPECT_EQ(Object->GetMaterialSet()->Materials.size(), 3u);
    Tools->CancelOrCompleteActiveTool(true);
}

TEST_F(MaterialUtilityTool, AlphaIsClampedAndSizesFallBackTo1024)
{
    // Plain narrowing to uint8 would turn 300 into 44 and -5 into 251, so these inputs tell
    // clamping from wrapping.
    for (const auto& [Alpha, Expected] : std::vector<std::pair<int32, uint8>>{{300, 255}, {-5, 0}, {128, 128}})
    {
        UDynamicMeshSO* Object = nullptr;
        UQKMaterialUtilityTool* Tool = Begin(Object);
        ASSERT_NE(Tool, nullptr);
        Tool->Settings->TextureSize = 64;
        Tool->Settings->BaseColorAlpha = Alpha;
        Tool->ApplyOperation();
        EXPECT_EQ(Object->GetMaterialSet()->Materials[0]->BaseColorImage.RawData[3], Expected) << Alpha;
        Tools->CancelOrCompleteActiveTool(true);
    }
    for (const auto& [Saved, Expected] : std::vector<std::pair<int32, int32>>{{1000, 1024}, {8192, 8192}, {3000, 1024}})
    {
        // Empties the cache on the class defaults, so a size stored by an earlier pass cannot be
        // the one restored.
        GetMutableDefault<UQKMaterialUtilityToolSettings>()->CachedPropertiesMap.clear();
        UQKMaterialUtilityToolSettings* Stored = NewObject<UQKMaterialUtilityToolSettings>(GetTransientPackage());
        Stored->TextureSize = Saved;
        // Saving through a separate object before the tool exists means the size can reach the
        // tool only by being restored.
        Stored->SaveProperties(nullptr);
        UDynamicMeshSO* Object = nullptr;
        UQKMaterialUtilityTool* Tool = Begin(Object);
        ASSERT_NE(Tool, nullptr);
        EXPECT_EQ(Tool->Settings->TextureSize, Expected) << Saved;
        // Moves the size away from 1024 first; in two of the three cases it is already there and
        // the reset would prove nothing.
        Tool->Settings->TextureSize = 77;
        Tool->ResetSettingsToDefaults();
        EXPECT_EQ(Tool->Settings->TextureSize, 1024);
        Tools->CancelOrCompleteActiveTool(true);
    }
}

TEST_F(MaterialUtilityTool, WithoutASelectedMeshTheToolCannotStart)
{
    AddObject(MakeBox(FVector3d(10, 10, 10)));
    AddObject(MakeBox(FVector3d(10, 10, 10)), FTransform(FVector(0, 50, 0)));
    // Clearing comes after both objects are added, so the null result stems from the empty
    // selection and not from an empty scene.
    Scene->ClearSelection();
    EXPECT_EQ(Tools->BeginToolByName("Mat Util"), nullptr);
}
} // namespace
