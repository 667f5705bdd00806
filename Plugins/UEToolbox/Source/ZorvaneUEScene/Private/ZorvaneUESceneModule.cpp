/*
 * Registers class and struct redirects at module start-up, so that content saved with the old
 * /Script/ZorvaneScene paths still finds its types. For example, a saved reference to
 * /Script/ZorvaneScene.ZVModelGrid resolves to /Script/ZorvaneUEScene.ZVModelGrid.
 */
#include "ZorvaneUESceneModule.h"

#include "Modules/ModuleManager.h"
#include "UObject/CoreRedirects.h"

void FZorvaneUESceneModule::StartupModule()
{
    // The world-grid subsystems belong to a module outside this application; their entries only
    // rename saved references.
    const std::vector<FCoreRedirect> Redirects = {
        {ECoreRedirectFlags::Type_Class, "/Script/ZorvaneScene.WorldGridSettingsSubsystem", "/Script/ZorvaneWorldGrid.WorldGridSettingsSubsystem"},
        {ECoreRedirectFlags::Type_Class, "/Script/ZorvaneScene.WorldGridSubsystem", "/Script/ZorvaneWorldGrid.WorldGridSubsystem"},
        {ECoreRedirectFlags::Type_Class, "/Script/ZorvaneScene.ZVModelGrid", "/Script/ZorvaneUEScene.ZVModelGrid"},
        {ECoreRedirectFlags::Type_Class, "/Script/ZorvaneScene.ZVModelGridAsset", "/Script/ZorvaneUEScene.ZVModelGridAsset"},
        {ECoreRedirectFlags::Type_Class, "/Script/ZorvaneScene.ZVModelGridComponent", "/Script/ZorvaneUEScene.ZVModelGridComponent"},
        {ECoreRedirectFlags::Type_Class, "/Script/ZorvaneScene.ZVModelGridActor", "/Script/ZorvaneUEScene.ZVModelGridActor"},
        {ECoreRedirectFlags::Type_Class, "/Script/ZorvaneScene.ZVGridMaterialSet", "/Script/ZorvaneUEScene.ZVGridMaterialSet"},
        {ECoreRedirectFlags::Type_Struct, "/Script/ZorvaneScene.ZVGridMaterialID", "/Script/ZorvaneUEScene.ZVGridMaterialID"},
        {ECoreRedirectFlags::Type_Struct, "/Script/ZorvaneScene.ZVGridExternalMaterial", "/Script/ZorvaneUEScene.ZVGridExternalMaterial"},
    };
    // A redirect affects only lookups made after it is added, so this belongs in start-up, ahead
    // of loading content that uses the old paths. The second argument just labels where the
    // redirects came from.
    FCoreRedirects::AddRedirectList(Redirects, "ZorvaneScene");
}

// The second argument has to match the module's name, by which the module manager finds it.
IMPLEMENT_MODULE(FZorvaneUESceneModule, ZorvaneUEScene);
