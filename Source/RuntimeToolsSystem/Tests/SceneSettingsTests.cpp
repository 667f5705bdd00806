/*
 * Checks that the scene settings are kept in their config file and take effect in the scene. The
 * setters are static and work on one shared settings object, which saves itself and passes the
 * change on to cached material instances, mesh components, edge displays and listeners for the
 * gizmo settings. The tests set a value and then look at the file or at the scene objects. A last
 * test covers the folder in which the scene dialogs start, which depends on HOME.
 */
#include "SceneTestFixture.h"

#include "HAL/PlatformProcess.h"
#include "MeshScene/SceneFileOperations.h"
#include "Misc/ConfigFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using SceneSettingsTest = FSceneTestFixture;

namespace
{
// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// search in the caller.
std::string ReadFile(const FString& Path)
{
    std::ifstream File(Path);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}
const char* const ConfigName = "ZorvaneSceneSettings";
}

TEST_F(SceneSettingsTest, EverySetterSavesAtOnceAndTheValuesComeBackFromTheFile)
{
    const FString Path = FConfigCacheIni::GetConfigFilename(ConfigName);
    ASSERT_NE(Path.find(TempDir.string()), std::string::npos) << "tests must write under their own folder";

    UZVSceneSettings::SetShowWireframe(true);  // unchanged: nothing is written
    EXPECT_FALSE(std::filesystem::exists(std::string(Path)));

    UZVSceneSettings::SetShowWireframe(false);
    UZVSceneSettings::SetShowGrid(false);
    UZVSceneSettings::SetMeshColorOverrideMode(EZVMeshColorOverrideMode::FaceGroups);
    UZVSceneSettings::SetShowSelectedObjectsGizmo(true);
    UZVSceneSettings::SetActiveGizmoCoordSystem(EToolContextCoordinateSystem::World);
    // The list is assigned directly, which saves nothing by itself. The setter on the next line
    // writes the whole settings object and takes the list along, so it has to come after this.
    GetMutableDefault<UZVSceneSettings>()->RecentFilesList = {"/tmp/a.qmk", "/tmp/b.qmk"};
    UZVSceneSettings::SetFlatShading(false);
    const std::string Text = ReadFile(Path);
    EXPECT_NE(Text.find("[/Script/RuntimeToolsSystem.ZVSceneSettings]"), std::string::npos) << Text;
    EXPECT_NE(Text.find("bShowWireframe=False"), std::string::npos) << Text;

    ResetSettingsToDefaults();
    // The reset alone is not enough: the cached copy of the file is dropped too, so that
    // LoadConfig has to read the values from disk.
    GConfig->Flush(true, ConfigName);
    GetMutableDefault<UZVSceneSettings>()->LoadConfig();
    EXPECT_FALSE(UZVSceneSettings::GetShowWireframe());
    EXPECT_FALSE(UZVSceneSettings::GetShowGrid());
    EXPECT_FALSE(UZVSceneSettings::GetFlatShading());
    EXPECT_TRUE(UZVSceneSettings::GetShowSelectedObjectsGizmo());
    EXPECT_EQ(UZVSceneSettings::GetMeshColorOverrideMode(), EZVMeshColorOverrideMode::FaceGroups);
    EXPECT_EQ(GetDefault<UZVSceneSettings>()->RecentFilesList, (std::vector<FString>{"/tmp/a.qmk", "/tmp/b.qmk"}));
    // This one was never set above, so it must still have its default after the load.
    EXPECT_TRUE(UZVSceneSettings::GetShowBoundaries());
}

TEST_F(SceneSettingsTest, GroupColoursReachEveryCachedInstanceAndMeshComponent)
{
    UDynamicMeshSO* Object = AddPlane();
    // The instance is made before the mode changes, so its parameter can only become 1 if the
    // setter goes through the instances that already exist.
    UMaterialInstanceDynamic* Cached = Scene->FindOrCreateMaterialInstance(NewObject<UZVMaterial>(Scene.Get()));
    UZVSceneSettings::SetMeshColorOverrideMode(EZVMeshColorOverrideMode::FaceGroups);
    EXPECT_FLOAT_EQ(Cached->GetScalarParameterValue(FName("EnableVertexColor")), 1.0f);
    EXPECT_EQ(Object->GetDynamicMeshComponent()->GetColorOverrideMode(), EDynamicMeshComponentColorOverrideMode::Polygroups);
    UZVSceneSettings::SetMeshColorOverrideMode(EZVMeshColorOverrideMode::None);
    EXPECT_EQ(Object->GetDynamicMeshComponent()->GetColorOverrideMode(), EDynamicMeshComponentColorOverrideMode::None);
}

TEST_F(SceneSettingsTest, BoundariesSwitchHidesEdgeDisplaysAndLeavesTheWireframeParameter)
{
    UDynamicMeshSO* Object = AddPlane();
    EXPECT_TRUE(Object->GetWireframeComponent()->GetVisibleFlag());
    UZVSceneSettings::SetShowBoundaries(false);
    EXPECT_FALSE(Object->GetWireframeComponent()->GetVisibleFlag());
    // Boundaries and wireframe are separate switches: hiding the edge displays must not touch the
    // material parameter.
    EXPECT_FLOAT_EQ(Scene->StandardMeshMaterial->GetScalarParameterValue(FName("EnableWireframe")), 1.0f);
    EXPECT_FALSE(AddPlane()->GetWireframeComponent()->GetVisibleFlag()) << "new objects get the current settings";
}

TEST_F(SceneSettingsTest, GizmoSettingsTellTheToolsFrameworkOnlyWhenTheyChange)
{
    int32 Notified = 0;
    const FDelegateHandle Handle = UZVSceneSettings::OnGizmoSettingsModified().AddLambda([&] { ++Notified; });
    UZVSceneSettings::SetActiveGizmoCoordSystem(EToolContextCoordinateSystem::Local);
    UZVSceneSettings::SetActiveGizmoCoordSystem(EToolContextCoordinateSystem::World);
    UZVSceneSettings::SetShowSelectedObjectsGizmo(true);
    // Three calls but two notices: Local is already the active system, so the first call changes
    // nothing.
    EXPECT_EQ(Notified, 2);
    // The handler refers to a local counter and the delegate outlives this test, so it has to be
    // removed.
    UZVSceneSettings::OnGizmoSettingsModified().Remove(Handle);
}

TEST_F(SceneSettingsTest, ScenesDialogsStartInTheHomeFolderElseTheCurrentOneNeverAFolderThatIsNotThere)
{
    const char* Saved = std::getenv("HOME");
    const std::optional<std::string> KeptHome = Saved ? std::optional<std::string>(Saved) : std::nullopt;
    ::unsetenv("HOME");
    std::error_code Error;
    // The account's own home folder, as the password database gives it.
    const FString AccountHome = FPlatformProcess::HomeDir();
    const FString Current = std::filesystem::current_path().string();
    // Repeats the expected choice for a HOME that gives no usable path: the account's folder if it
    // exists, else the current one. The overload with an error code does not throw on a bad path.
    const FString NoHomeFallback = std::filesystem::is_directory(std::string(AccountHome), Error) ? AccountHome : Current;
    const std::filesystem::path UserHome = TempDir / "user home";
    std::filesystem::create_directories(UserHome);
    struct FCase
    {
        const char* Home;
        FString Expected;
    };
    // Unset, empty and relative values count as no HOME and lead to the account's folder. An
    // absolute path that does not exist is taken as given, so it falls through to the current
    // folder instead.
    const FCase Cases[] = {
        {UserHome.c_str(), UserHome.string()},
        {nullptr, NoHomeFallback},
        {"", NoHomeFallback},
        {"relative/home", NoHomeFallback},
        {"/no/such/home", Current},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Home ? Case.Home : "(unset)");
        Case.Home ? ::setenv("HOME", Case.Home, 1) : ::unsetenv("HOME");
        // A remembered folder would otherwise be able to answer in place of HOME.
        GetMutableDefault<UZVSceneSettings>()->LastSceneFolder.clear();
        // An EXPECT lets the loop run on after a failure, so the line that restores HOME is still
        // reached.
        EXPECT_EQ(FZVSceneFileOperations::GetDefaultSceneFolder(), Case.Expected);
    }
    KeptHome ? ::setenv("HOME", KeptHome->c_str(), 1) : ::unsetenv("HOME");
}
