/*
 * Checks how the scene turns materials into render instances and keeps them up to date. A
 * UZVMaterial has one cached instance that its users share, while derived instances are new on
 * each call and followed by the scene until they are released. Changed material values reach the
 * cached instance through UpdateMaterialInstance, and view switches such as the wireframe go to
 * cached, derived and standard instances alike. Further tests cover the conversion of images to
 * textures and the fate of cached instances when an object is deleted and restored.
 */
#include "SceneTestFixture.h"

#include "Engine/Texture2D.h"

using SceneMaterialsTest = FSceneTestFixture;

namespace
{
// Passes -1 because it lies outside the 0 to 1 values expected here and so cannot be mistaken for
// one of them.
float Param(UMaterialInstanceDynamic* Instance, const char* Name)
{
    return Instance->GetScalarParameterValue(FName(Name), -1.0f);
}
}

TEST_F(SceneMaterialsTest, StandardMaterialsLoadAsInstancesAndTheWireframeAsItself)
{
    for (UMaterialInstanceDynamic* Standard : {Scene->StandardMeshMaterial.Get(), Scene->StandardModelGridMaterial.Get(),
                                               Scene->SelectedMaterial.Get(), Scene->MeshSelectionMaterial.Get(),
                                               Scene->SectionPlaneMaterial.Get()})
    {
        ASSERT_NE(Standard, nullptr);
        EXPECT_NE(Standard->Parent, nullptr);
    }
    // Loading the same path again gives the same object, so equality shows that the scene uses the
    // asset directly and not an instance of it.
    EXPECT_EQ(Scene->WireframeMaterial.Get(),
              LoadObject<UMaterialInterface>(nullptr, "/Game/RuntimeToolsFrameworkMaterials/WireframeMaterial"));
    EXPECT_EQ(ZV::GetSceneSelectedMaterial(), Scene->SelectedMaterial.Get());
}

// Sharing means that a second request for the same material returns the same pointer. Derived
// instances must differ from each other and from the cached one, so that changing one does not
// affect the rest.
TEST_F(SceneMaterialsTest, CachedInstancesAreSharedAndDerivedOnesAreNew)
{
    UZVMaterial* Material = NewObject<UZVMaterial>(Scene.Get());
    Material->Roughness = 0.25f;
    UMaterialInstanceDynamic* Cached = Scene->FindOrCreateMaterialInstance(Material);
    ASSERT_NE(Cached, nullptr);
    EXPECT_EQ(Scene->FindOrCreateMaterialInstance(Material), Cached);
    EXPECT_FLOAT_EQ(Param(Cached, "RoughnessVal"), 0.25f);
    EXPECT_FLOAT_EQ(Param(Cached, "EnableWireframe"), 1.0f);
    EXPECT_FLOAT_EQ(Param(Cached, "EnableVertexColor"), 0.0f);

    UMaterialInstanceDynamic* DerivedA = Scene->CreateDerivedMaterialInstance(Material);
    UMaterialInstanceDynamic* DerivedB = Scene->CreateDerivedMaterialInstance(Material);
    EXPECT_NE(DerivedA, DerivedB);
    EXPECT_NE(DerivedA, Cached);
    // No material gives no instance, so callers with an empty slot get null back.
    EXPECT_EQ(Scene->FindOrCreateMaterialInstance(nullptr), nullptr);
}

TEST_F(SceneMaterialsTest, BaseColorAppearsOnlyOnceTheImageHasPixels)
{
    UZVMaterial* Material = NewObject<UZVMaterial>(Scene.Get());
    UMaterialInstanceDynamic* Instance = Scene->FindOrCreateMaterialInstance(Material);
    EXPECT_EQ(Instance->GetTextureParameterValue(FName("BaseColor")), nullptr);

    // Init gives the image its 3 x 2 pixels; before that the texture parameter was null.
    Material->BaseColorImage.Init(3, 2, ERawImageFormat::BGRA8);
    Material->Metallic = 0.75f;
    // The instance obtained earlier is updated in place, so whatever already draws with it sees
    // the new values.
    Scene->UpdateMaterialInstance(Material);
    EXPECT_NE(Instance->GetTextureParameterValue(FName("BaseColor")), nullptr);
    EXPECT_FLOAT_EQ(Param(Instance, "MetallicVal"), 0.75f);
}

TEST_F(SceneMaterialsTest, SixteenBitImagesBecomeEightBitBGRATextures)
{
    FImage Image(2, 2, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    // RGBA16 stores four 16-bit channels per pixel, so pixel i starts at element i * 4 and the
    // four pixels fill 16 elements.
    uint16* Pixels = reinterpret_cast<uint16*>(Image.RawData.data());
    for (int32 i = 0; i < 4; ++i)
    {
        Pixels[i * 4 + 0] = 65535;  // red
        Pixels[i * 4 + 1] = 0;
        Pixels[i * 4 + 2] = 0;
        Pixels[i * 4 + 3] = 65535;
    }
    UTexture2D* Texture = UZVSceneSubsystem::CreateTextureFromImage(Image);
    ASSERT_NE(Texture, nullptr);
    EXPECT_EQ(Texture->GetSizeX(), 2);
    EXPECT_EQ(Texture->GetSizeY(), 2);
    // Full 16-bit 65535 becomes 255. Looking at the last of the four pixels also shows that the
    // step from pixel to pixel is right, and pure red would turn blue if the channels were
    // swapped.
    EXPECT_EQ(Texture->GetPixels()[3], FColor(255, 0, 0, 255));
    // An image without pixels gives null and not an empty texture.
    EXPECT_EQ(UZVSceneSubsystem::CreateTextureFromImage(FImage()), nullptr);
}

// The three instances start with the wireframe parameter at 1, and one is released before the
// switch.
TEST_F(SceneMaterialsTest, ViewSwitchesReachCachedAndTrackedInstancesButNotReleasedOnes)
{
    UZVMaterial* Material = NewObject<UZVMaterial>(Scene.Get());
    UMaterialInstanceDynamic* Cached = Scene->FindOrCreateMaterialInstance(Material);
    UMaterialInstanceDynamic* Tracked = Scene->CreateDerivedMaterialInstance(Material);
    UMaterialInstanceDynamic* Released = Scene->CreateDerivedMaterialInstance(Material);
    Scene->ReleaseDerivedMaterialInstance(Released);

    UZVSceneSettings::SetShowWireframe(false);
    EXPECT_FLOAT_EQ(Param(Cached, "EnableWireframe"), 0.0f);
    EXPECT_FLOAT_EQ(Param(Tracked, "EnableWireframe"), 0.0f);
    EXPECT_FLOAT_EQ(Param(Scene->StandardMeshMaterial.Get(), "EnableWireframe"), 0.0f);
    // The released instance keeps the 1 it was created with, because the scene no longer updates
    // it.
    EXPECT_FLOAT_EQ(Param(Released, "EnableWireframe"), 1.0f);
}

// Deletion drops the cached instance, so the undo has to give the restored object a new one. If
// the object kept the old instance, it would draw with one that the cache no longer knows.
TEST_F(SceneMaterialsTest, TakingAnObjectOutDropsTheCachedInstancesOfItsSet)
{
    UDynamicMeshSO* Object = AddPlane();
    UZVMaterialSet* Set = NewObject<UZVMaterialSet>(Scene.Get());
    UZVMaterial* Material = NewObject<UZVMaterial>(Scene.Get());
    // The null entry still takes up a slot, so the object reports two materials.
    Set->Materials = {Material, nullptr};
    Object->SetMaterialSet(Set);
    UMaterialInstanceDynamic* Before = Scene->FindOrCreateMaterialInstance(Material);
    ASSERT_EQ(Object->GetMaterials().size(), 2u);
    // Before the deletion the object draws with the cached instance itself and not with a copy.
    EXPECT_EQ(Object->GetMaterials()[0].Get(), Before);

    Scene->DeleteSceneObject(Object);
    History->Undo();
    UMaterialInstanceDynamic* After = Scene->FindOrCreateMaterialInstance(Material);
    EXPECT_NE(After, Before) << "a restored object gets a fresh instance";
    EXPECT_EQ(Object->GetMaterials()[0].Get(), After) << "and draws with it, so the view switches reach it";
    UZVSceneSettings::SetShowWireframe(false);
    EXPECT_FLOAT_EQ(Param(After, "EnableWireframe"), 0.0f);
}
