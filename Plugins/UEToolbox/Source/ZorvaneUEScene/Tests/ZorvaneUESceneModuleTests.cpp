// Module start-up: reflected types of the package and the redirects of the former packages.

#include "GridActor/ModelGridCollisionModes.h"
#include "GridActor/ZVGridMaterialTypes.h"
#include "ZVJobSubsystem.h"
#include "ZVTemporarySubsystem.h"

#include "Modules/ModuleManager.h"
#include "UObject/CoreRedirects.h"

#include <gtest/gtest.h>

namespace
{
TEST(ZorvaneUESceneModule, StartUpRedirectsTheFormerPackages)
{
    // Loading comes first because the redirects checked below are expected to be in place through
    // the start-up of the module.
    ASSERT_NE(FModuleManager::Get().LoadModule(FName("ZorvaneUEScene")), nullptr);
    // Pairs of former and present path. The type name stays the same and only the package changes:
    // the two world grid subsystems go to ZorvaneWorldGrid, the other seven to ZorvaneUEScene.
    const std::pair<const char*, const char*> Expected[] = {
        {"/Script/ZorvaneScene.WorldGridSettingsSubsystem", "/Script/ZorvaneWorldGrid.WorldGridSettingsSubsystem"},
        {"/Script/ZorvaneScene.WorldGridSubsystem", "/Script/ZorvaneWorldGrid.WorldGridSubsystem"},
        {"/Script/ZorvaneScene.ZVModelGrid", "/Script/ZorvaneUEScene.ZVModelGrid"},
        {"/Script/ZorvaneScene.ZVModelGridAsset", "/Script/ZorvaneUEScene.ZVModelGridAsset"},
        {"/Script/ZorvaneScene.ZVModelGridComponent", "/Script/ZorvaneUEScene.ZVModelGridComponent"},
        {"/Script/ZorvaneScene.ZVModelGridActor", "/Script/ZorvaneUEScene.ZVModelGridActor"},
        {"/Script/ZorvaneScene.ZVGridMaterialSet", "/Script/ZorvaneUEScene.ZVGridMaterialSet"},
        {"/Script/ZorvaneScene.ZVGridMaterialID", "/Script/ZorvaneUEScene.ZVGridMaterialID"},
        {"/Script/ZorvaneScene.ZVGridExternalMaterial", "/Script/ZorvaneUEScene.ZVGridExternalMaterial"},
    };
    for (const auto& [Old, New] : Expected)
    {
        EXPECT_EQ(FCoreRedirects::RedirectPath(Old), New) << Old;
    }
    // The redirects work per type and not for the whole package: a path that isn't listed comes
    // back unchanged.
    EXPECT_EQ(FCoreRedirects::RedirectPath("/Script/ZorvaneScene.SomethingElse"), "/Script/ZorvaneScene.SomethingElse");
}

TEST(ZorvaneUESceneModule, ReflectedTypesLiveInThePackageOfTheModule)
{
    for (UClass* Class : {UZVJobSubsystem::StaticClass(), UBaseZVJobManager::StaticClass(), UStandardZVJobManager::StaticClass(),
                          UZVTemporarySubsystem::StaticClass()})
    {
        // Looked up by full path, so a class registered under another package is not found here
        // even when its name is right.
        EXPECT_EQ(FindObject<UClass>(nullptr, "/Script/ZorvaneUEScene." + Class->GetName()), Class) << Class->GetName();
    }
    // The base manager can't be instantiated; the standard one must not inherit that flag, since
    // the subsystem creates an instance of it.
    EXPECT_TRUE(UBaseZVJobManager::StaticClass()->HasAnyClassFlags(CLASS_Abstract));
    EXPECT_FALSE(UStandardZVJobManager::StaticClass()->HasAnyClassFlags(CLASS_Abstract));

    UEnum* MeshMode = StaticEnum<EModelGridMeshCollisionMode>();
    // Fixes the pairing of value and name, so reordering the enumerators fails here.
    EXPECT_EQ(MeshMode->GetNameStringByValue(1), "ComplexAsSimple");
    EXPECT_EQ(StaticEnum<EModelGridComponentCollisionMode>()->GetNameStringByValue(1), "GridCollider");
    // Checked at compile time: both enums must keep an underlying type of one byte.
    static_assert(sizeof(EModelGridMeshCollisionMode) == 1 && sizeof(EModelGridComponentCollisionMode) == 1);

    // A default-made ID has index -1, which no valid array position can equal.
    EXPECT_EQ(FZVGridMaterialID().Index, -1);
    EXPECT_EQ(FZVGridMaterialID().ReferenceType, 0);
    EXPECT_EQ(FindObject<UScriptStruct>(nullptr, "/Script/ZorvaneUEScene.ZVGridExternalMaterial"), FZVGridExternalMaterial::StaticStruct());
}
}
