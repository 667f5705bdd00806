// What the runtime tools module sets up at program start: the first recent colours of every colour
// picker, and the old name of the scene subsystem's class.

#include "ShellFixture.h"

#include "FrameworkUI/WidgetDrawers.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Modules/ModuleManager.h"
#include "UObject/ObjectGlobals.h"

namespace
{
// Runs before anything in this process picks a colour.
TEST(RuntimeToolsModule, PickersStartWithElevenRecentColoursRedFirstBlackLast)
{
    const std::vector<ZV::Vector4<float>> Expected = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},
        {1, 1, 1, 1}, {0.75f, 0.75f, 0.75f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 1}, {0, 0, 0, 1},
    };
    const std::vector<ZV::Vector4<float>>& Colors = GetRecentColors();
    ASSERT_EQ(Colors.size(), Expected.size());
    for (size_t Index = 0; Index < Expected.size(); ++Index)
    {
        EXPECT_EQ(Colors[Index].x, Expected[Index].x) << Index;
        EXPECT_EQ(Colors[Index].y, Expected[Index].y) << Index;
        EXPECT_EQ(Colors[Index].z, Expected[Index].z) << Index;
        EXPECT_EQ(Colors[Index].w, Expected[Index].w) << Index;
    }
}

TEST_F(FShellFixture, TheSceneSubsystemsFormerClassPathFindsItsClass)
{
    Start();
    EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded("RuntimeToolsSystem"));
    EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded("ToolsFrameworkDemo"));
    UObject* Found = StaticFindObject(UClass::StaticClass(), nullptr, "/Script/RuntimeToolsSystem.RuntimeMeshSceneSubsystem");
    EXPECT_EQ(Found, UZVSceneSubsystem::StaticClass());
}
} // namespace
