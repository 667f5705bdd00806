/*
 * Checks that choosing a gizmo coordinate system writes it to the settings file at once and that
 * loading the settings brings it back.
 */
#include "SceneTestFixture.h"

#include "Misc/ConfigFile.h"

#include <fstream>
#include <sstream>

using SceneGizmoSettingsTest = FSceneTestFixture;

TEST_F(SceneGizmoSettingsTest, TheGizmoCoordinateSystemIsWrittenAndReadBack)
{
    UZVSceneSettings::SetActiveGizmoCoordSystem(EToolContextCoordinateSystem::World);
    std::ifstream File(std::string(FConfigCacheIni::GetConfigFilename("ZorvaneSceneSettings")));
    std::stringstream Text;
    Text << File.rdbuf();
    EXPECT_NE(Text.str().find("ActiveGizmoCoordSystem=World"), std::string::npos) << Text.str();

    ResetSettingsToDefaults();
    // Drops the cached copy, so LoadConfig has to read the file again.
    GConfig->Flush(true, "ZorvaneSceneSettings");
    GetMutableDefault<UZVSceneSettings>()->LoadConfig();
    EXPECT_EQ(UZVSceneSettings::GetActiveGizmoCoordSystem(), EToolContextCoordinateSystem::World);
}
