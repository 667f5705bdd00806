// The game mode's start of play: the order in which it wires the subsystems, and the state it leaves.

#include "ShellFixture.h"

#include "QelmarkAppSubsystem.h"

#include "Camera/PlayerCameraManager.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "GameFramework/PlayerController.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "UObject/Reflection.h"

#include <fstream>

namespace
{
/** What was already wired, and what not yet, when the tools were registered. */
struct FWiringAtToolRegistration
{
    // Each flag starts at the opposite of what the test expects: the first five must turn true,
    // the last two must turn false. A probe that did not run therefore cannot pass.
    bool bRecorded = false;
    bool bInstancesSet = false;
    bool bHotkeysActive = false;
    bool bToolsContextBuilt = false;
    bool bSceneHasWorld = false;
    bool bPanelsCreated = true;
    bool bAppStarted = true;
};
// A global, because the game mode is created from its class inside Start and the test holds no
// instance to record into beforehand.
FWiringAtToolRegistration GAtRegistration;
} // namespace

/** The application's game mode, looking around at the moment the tools are registered. */
class AWiringProbeGameMode : public AToolsFrameworkDemoGameModeBase
{
    // The base class calls RegisterAppTools after InitializeScene and before InitializePanels, so
    // this override sees the wiring half done and can tell which steps came earlier.
    OBJECT_BODY(AWiringProbeGameMode, AToolsFrameworkDemoGameModeBase)
    void RegisterAppTools() override
    {
        FWiringAtToolRegistration& At = GAtRegistration;
        At.bRecorded = true;
        UGameInstance* GameInstance = GetGameInstance();
        // Each member is also tested for null, since two null pointers would compare equal and
        // pass for a wired subsystem. The hotkey instance gets its null check in the next step.
        At.bInstancesSet = UZVHotkeySubsystem::GetInstance() == GameInstance->GetSubsystem<UZVHotkeySubsystem>() &&
                           UZVSceneSubsystem::GetInstance() == SceneSystem.Get() && SceneSystem &&
                           URuntimeToolsFrameworkSubsystem::GetInstance() == ToolsSystem.Get() && ToolsSystem &&
                           UZVToolUISubsystem::GetInstance() == ToolUISystem.Get() && ToolUISystem &&
                           UQelmarkAppSubsystem::GetInstance() == AppSubsystem.Get() && AppSubsystem;
        UZVHotkeySubsystem* Hotkeys = UZVHotkeySubsystem::GetInstance();
        // The emptiness check guards front(); the first group has to be the set called "Default".
        At.bHotkeysActive = Hotkeys && !Hotkeys->GetGroups().empty() && Hotkeys->GetGroups().front().Name == "Default";
        At.bToolsContextBuilt = ToolsSystem && ToolsSystem->ToolsContext && ToolsSystem->GetToolManager();
        // Compares with this game mode's own world, so a scene started on another world would not
        // count.
        At.bSceneHasWorld = SceneSystem && SceneSystem->TargetWorld.Get() == GetWorld();
        At.bPanelsCreated = ToolUISystem && ToolUISystem->ToolPalette;
        // A target world would mean that InitializeApp had already run, which belongs after the
        // registration.
        At.bAppStarted = AppSubsystem && AppSubsystem->GetTargetWorld();
        // The base call does the real registration; without it the tool lookups in the test would
        // find nothing.
        AToolsFrameworkDemoGameModeBase::RegisterAppTools();
    }
};

BEGIN_OBJECT_CLASS(AWiringProbeGameMode, "ToolsFrameworkDemoTests")
END_OBJECT_CLASS()

namespace
{
TEST_F(FShellFixture, StartOfPlayWiresTheSubsystemsInOrder)
{
    // Clears what an earlier start in the same process may have recorded.
    GAtRegistration = FWiringAtToolRegistration();
    // Starts the application with the probe in place of its usual game mode; everything but the
    // recording is inherited.
    Start(AWiringProbeGameMode::StaticClass());

    // Steps 1 and 2: camera and frame rate, then the process-wide instances and the hotkey set.
    APlayerController* Player = App->GetWorld()->GetFirstPlayerController();
    // Fatal on failure, because the next line reads through both pointers.
    ASSERT_TRUE(Player && Player->PlayerCameraManager);
    EXPECT_FLOAT_EQ(Player->PlayerCameraManager->GetFOVAngle(), 45.0f);
    EXPECT_FLOAT_EQ(App->GetMaxFPS(), 60.0f);

    // Steps 2 to 4 happen before the tools are registered (step 5), steps 6 and 7 after.
    ASSERT_TRUE(GAtRegistration.bRecorded);
    // Instances are published at the top of InitializeAppSubsystems, ahead of the first step that
    // uses them.
    EXPECT_TRUE(GAtRegistration.bInstancesSet);
    EXPECT_TRUE(GAtRegistration.bHotkeysActive);
    EXPECT_TRUE(GAtRegistration.bToolsContextBuilt);
    EXPECT_TRUE(GAtRegistration.bSceneHasWorld);
    // These two must still be false: panels and application start after the tools are registered,
    // so that the palette can be built from a full list.
    EXPECT_FALSE(GAtRegistration.bPanelsCreated);
    EXPECT_FALSE(GAtRegistration.bAppStarted);

    // Step 5: the palette's tools, with their tabs and sort keys.
    UZVToolManager* Manager = GameMode->ToolsSystem->GetToolManager();
    ASSERT_NE(Manager, nullptr);
    struct FExpectedTool
    {
        const char* Name;
        int32 SortKey;
        uint8 Category;
    };
    // Category 3 is 1 and 2 together, a tool on both tabs, such as "Select". Sort keys may repeat
    // across tabs: "Make Solid" and "Pixel Paint" both use 200. "Import Mesh" at -1000 and
    // "ExportMesh" at 1000 hold the lowest and highest keys listed.
    for (const FExpectedTool Expected : {FExpectedTool{"Import Mesh", -1000, 3}, FExpectedTool{"Add Box", -20, 1},
                                         FExpectedTool{"Plane Cut", 180, 1}, FExpectedTool{"Boolean", 181, 1},
                                         FExpectedTool{"Remesh", 190, 1}, FExpectedTool{"Make Solid", 200, 1},
                                         FExpectedTool{"Fill Holes", 215, 1}, FExpectedTool{"AutoRepair", 220, 1},
                                         FExpectedTool{"Measure", 300, 1}, FExpectedTool{"Section", 301, 1},
                                         FExpectedTool{"Compare", 302, 1},
                                         FExpectedTool{"Auto UV", 100, 2},
                                         FExpectedTool{"Tex Util", 105, 2}, FExpectedTool{"Pixel Paint", 200, 2},
                                         FExpectedTool{"Texture Paint", 201, 2},
                                         FExpectedTool{"Live Stamp", 300, 2},
                                         FExpectedTool{"AI Stamp Edit", 301, 2},
                                         FExpectedTool{"AI Project Edit", 302, 2},
                                         FExpectedTool{"Feature Eraser", 320, 2},
                                         FExpectedTool{"Duplicate", 30, 1}, FExpectedTool{"Combine", 31, 1},
                                         FExpectedTool{"Split", 32, 1}, FExpectedTool{"Weld", 210, 1},
                                         FExpectedTool{"Label", 303, 1},
                                         FExpectedTool{"Mat Util", 106, 2},
                                         FExpectedTool{"Select", 60, 3},
                                         FExpectedTool{"AI Select", 61, 3},
                                         FExpectedTool{"Edit Grid", 250, 1},
                                         FExpectedTool{"ExportMesh", 1000, 3}})
    {
        // Looks each tool up by name, so neither registration order nor additional tools affect
        // the result. The name is also what a tool is started by, so a renamed row fails here.
        const auto Found = std::find_if(Manager->RegisteredTools.begin(), Manager->RegisteredTools.end(),
                                        [&](const UZVToolManager::FToolInfoExt& Info) { return Info.Name == Expected.Name; });
        // Has to stop the test on failure, because the end iterator must not be dereferenced
        // below.
        ASSERT_NE(Found, Manager->RegisteredTools.end()) << Expected.Name;
        EXPECT_EQ(Found->Category, Expected.Category) << Expected.Name;
        EXPECT_EQ(Found->SortKey, Expected.SortKey) << Expected.Name;
        EXPECT_TRUE(Found->ToolDefaultObject) << Expected.Name;
    }

    // Steps 6 to 8: panels and widget view, the application, and an empty unsaved scene.
    EXPECT_TRUE(GameMode->ToolUISystem->ToolPalette);
    // The palette comes from InitializePanels and the view is expected from InitializeWidgetView,
    // so both calls are covered.
    EXPECT_TRUE(GameMode->ToolUISystem->ImGuiView);
    EXPECT_EQ(GameMode->AppSubsystem->GetTargetWorld(), App->GetWorld());
    EXPECT_TRUE(GameMode->AppSubsystem->HasDropHandler());
    // Both flags start as true, the opposite of the expected values, so an output that
    // GetSceneInfo leaves unwritten is noticed.
    bool bHaveFile = true;
    bool bModified = true;
    FString Name;
    FString Path;
    GameMode->SceneSystem->GetSceneInfo(bHaveFile, Name, Path, bModified);
    EXPECT_FALSE(bHaveFile);
    EXPECT_EQ(Name, "(Unsaved)");
    // Setting up the empty scene must not itself count as a change to it.
    EXPECT_FALSE(bModified);
    EXPECT_EQ(GameMode->SceneSystem->GetNumObjects(), 0);

    // Runs the ticks of a wired application that has an empty scene and no tool started, and
    // expects it to stay up.
    App->RunFrames(3);
    EXPECT_TRUE(App->IsRunning());
}

TEST_F(FShellFixture, ShutDownClearsTheInstancesAndSavesWindowedSettings)
{
    Start();
    UGameUserSettings* Settings = App->GetEngine()->GetGameUserSettings();
    ASSERT_NE(Settings, nullptr);
    // Changes the mode after the start, so that windowed mode in the saved file can be credited to
    // EndPlay rather than to Init.
    Settings->SetFullscreenMode(EWindowMode::Fullscreen);
    // The file is written during EndPlay, so the shutdown has to come before the file is read.
    App->Shutdown();
    App.reset();

    // Pointers left behind here would outlive the application that owned the subsystems.
    EXPECT_EQ(URuntimeToolsFrameworkSubsystem::GetInstance(), nullptr);
    EXPECT_EQ(UZVToolUISubsystem::GetInstance(), nullptr);
    EXPECT_EQ(UQelmarkAppSubsystem::GetInstance(), nullptr);
    // The settings are looked up under the fixture's temporary directory, which ties the check to
    // this run's configuration.
    const std::filesystem::path Saved = TempDir / "config" / "Qelmark2" / "GameUserSettings.ini";
    ASSERT_TRUE(std::filesystem::exists(Saved));
    std::ifstream File(Saved);
    const std::string Text((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // Windowed is stored as 2. EndPlay sets the mode before saving; with those two steps reversed,
    // the file would hold the fullscreen value set above.
    EXPECT_NE(Text.find("FullscreenMode=2"), std::string::npos) << Text;
}
} // namespace
