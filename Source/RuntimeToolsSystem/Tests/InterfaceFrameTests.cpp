#include "ToolUIFixture.h"

#include "FrameworkUI/ZVMenu.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "MeshScene/SceneMessageBox.h"
#include "MeshScene/ZVSceneTransactionsAPI.h"

#include "HAL/ConsoleManager.h"
#include "InteractiveToolBuilder.h"
#include "Misc/ConfigFile.h"
#include "UObject/Reflection.h"
#include "ZVPlatformSubsystem.h"
#include "ZorvaneUI/ControlPanel.h"

#include "imgui_internal.h"

#include <fstream>
#include <sstream>

namespace
{
/** Names of the tools built, in order. */
std::vector<FString> GBuiltTools;

/** Answers every dialog with "cancelled" and remembers which kind was asked. */
class FRecordingDialogs : public IZVPlatformAPI
{
public:
    bool OpenFileDialog(const FString&, const FString&, const FString&, const FString&, std::vector<FString>&, int32&,
                        uint32) override
    {
        Calls.push_back("open");
        return false;
    }
    bool SaveFileDialog(const FString&, const FString&, const FString&, const FString&, FString&) override
    {
        Calls.push_back("save");
        return false;
    }
    bool SelectFolderDialog(const FString&, const FString&, FString&) override
    {
        Calls.push_back("folder");
        return false;
    }
    std::vector<std::string> Calls;
};

// Returns an empty string when the file does not exist, because nothing can be read from the
// unopened stream. A search for a saved line then fails instead of crashing.
std::string ReadFile(const FString& Path)
{
    std::ifstream File(Path);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

/** A custom widget that takes its own panel out of the root list while it is drawn. */
class FSelfRemovingWidget : public ZV::CustomWidget
{
public:
    FSelfRemovingWidget() : CustomWidget(4711) {}
    void Draw() override
    {
        // Counted before the removal, so the draw that takes the panel out is included. A second
        // draw would raise this to 2.
        ++Draws;
        if (UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance(); UI && Owner.lock())
            UI->RootWidgets->Remove(Owner.lock());
    }
    // Weak because the panel holds this widget; a shared pointer back would form a cycle and keep
    // both alive.
    std::weak_ptr<ZV::Widget> Owner;
    int Draws = 0;
};

class FCountingLog : public FOutputDevice
{
public:
    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName&) override
    {
        // Both conditions are needed: other code may log warnings while the device is attached,
        // and only tagged tool messages count here.
        if (Verbosity == ELogVerbosity::Warning && std::string(Message).find("[ToolMessage] ") != std::string::npos)
            Lines.push_back(Message);
    }
    std::vector<std::string> Lines;
};
} // namespace

class UFrameTestTool : public UInteractiveTool
{
    OBJECT_BODY(UFrameTestTool, UInteractiveTool)
};
class UFrameTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UFrameTestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        // Recorded when the tool is built, not when it is registered, so GBuiltTools shows the
        // order in which tools were started.
        GBuiltTools.push_back(Name);
        return NewObject<UFrameTestTool>(State.ToolManager);
    }
    // Must be set after NewObject and before the first build; RegisterTool does this.
    FString Name;
};
BEGIN_OBJECT_CLASS(UFrameTestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UFrameTestToolBuilder, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

class FInterfaceFrameTest : public FToolUIFixture
{
protected:
    void SetUp() override
    {
        FToolUIFixture::SetUp();
        // The list is global and outlives the fixture, so names from an earlier test would
        // otherwise remain.
        GBuiltTools.clear();
        // The fixture keeps its own reference so that tests can read Calls after the platform
        // layer has used the object.
        Dialogs = std::make_shared<FRecordingDialogs>();
        PushPlatformAPI(Dialogs);
        // Counts every message box, whether it is a question or an error report, and answers Ok so
        // that the operation that asked goes on.
        SetSceneMessageBoxHandler([this](EZVSceneMessageButtons, const FText&) {
            ++Questions;
            return EZVSceneMessageReply::Ok;
        });
        // The message list is shared by the whole process and could still hold entries from
        // another test.
        FZVToolMessages::Get().Clear();
    }
    void TearDown() override
    {
        // The command callbacks capture this fixture, so they have to be gone before it is
        // destroyed.
        for (int32 Id : ConsoleIds)
            IConsoleManager::Get().UnregisterConsoleObject(Id);
        SetSceneMessageBoxHandler(nullptr);
        FZVToolMessages::Get().Clear();
        FToolUIFixture::TearDown();
    }
    // Registers a builder under the same name that it records. An entry in GBuiltTools therefore
    // shows exactly which identifier a menu item asked for.
    void RegisterTool(const char* Name)
    {
        auto* Builder = NewObject<UFrameTestToolBuilder>(GetTransientPackage());
        Builder->Name = Name;
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UFrameTestTool>(), Name, Builder);
    }
    /** Records every run of the console command Name as "Name argument". */
    void RecordConsoleCommand(const char* Name)
    {
        // The callback captures the Name pointer, not a copy of the text, so callers must pass a
        // string that outlives the registration, such as a literal. Only the first argument is
        // kept: "stat unit" is recorded as "stat unit", and a bare "stat" as "stat " with a
        // trailing space.
        ConsoleIds.push_back(IConsoleManager::Get().RegisterConsoleCommand(
            Name, "test", [this, Name](const std::vector<FString>& Arguments) {
                Commands.push_back(std::string(Name) + " " + (Arguments.empty() ? std::string() : std::string(Arguments.front())));
            }));
    }
    static FString SettingsFile() { return FConfigCacheIni::GetConfigFilename("ZorvaneSceneSettings"); }

    std::shared_ptr<FRecordingDialogs> Dialogs;
    int Questions = 0;
    std::vector<int32> ConsoleIds;
    std::vector<std::string> Commands;
};

TEST_F(FInterfaceFrameTest, FileMenuItemsRunTheSceneAndToolOperations)
{
    // The two identifiers differ in spacing, and the menu labels match neither exactly because of
    // their dots. The final comparison pins down these identifiers.
    RegisterTool("Import Mesh");
    RegisterTool("ExportMesh");
    // Gives the scene an unsaved change; without it New Scene would have nothing to ask about.
    AddSquare(FVector(0, 0, 0));
    ASSERT_TRUE(Scene->IsSceneModified());

    ASSERT_TRUE(ChooseMenuItem({"File", "New Scene"}));
    EXPECT_EQ(Questions, 1) << "unsaved changes are asked about first";
    EXPECT_EQ(Scene->GetNumObjects(), 0);

    ASSERT_TRUE(ChooseMenuItem({"File", "Open Scene..."}));
    ASSERT_TRUE(ChooseMenuItem({"File", "Save Scene As..."}));
    // Both dialogs report a cancel, so this checks only that each item opened the right kind of
    // dialog, in order.
    EXPECT_EQ(Dialogs->Calls, (std::vector<std::string>{"open", "save"}));

    ASSERT_TRUE(ChooseMenuItem({"File", "Import Mesh..."}));
    // Ends the import tool so that the export item starts from a state with no active tool.
    Tools->CancelOrCompleteActiveTool(true);
    ASSERT_TRUE(ChooseMenuItem({"File", "Export Mesh..."}));
    EXPECT_EQ(GBuiltTools, (std::vector<FString>{"Import Mesh", "ExportMesh"}));
}

TEST_F(FInterfaceFrameTest, VersionItemsAreGreyedOutWithoutASceneFile)
{
    ASSERT_FALSE(Scene->HaveActiveSceneFile());
    for (const char* Item : {"Quick Version", "Next Version", "Previous Version"})
    {
        SCOPED_TRACE(Item);
        // A true result does not show that the item did anything. The checks after the loop prove
        // that the clicks had no effect.
        ASSERT_TRUE(ChooseMenuItem({"File", Item}));
    }
    EXPECT_TRUE(Dialogs->Calls.empty());
    EXPECT_EQ(Questions, 0);
}

TEST_F(FInterfaceFrameTest, RecentScenesListOnlyTheFilesThatExistNow)
{
    const std::string Existing = (TempDir / "kept.qmk").string();
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the menu looks for it.
    std::ofstream(Existing) << "x";
    const std::string Missing = (TempDir / "gone.qmk").string();
    // The missing file comes first, so the list has to skip it and go on rather than stop there.
    GetMutableDefault<UZVSceneSettings>()->RecentFilesList = {FString(Missing), FString(Existing)};

    DrawFrame();
    ClickAt(FindMenuItem("File"));
    // Hovering is enough to open a submenu. The frame after it draws the entries that are checked
    // next.
    MoveMouse(FindMenuItem("Recent Scenes"));
    DrawFrame();
    EXPECT_TRUE(WasDrawn(Existing.c_str()));
    EXPECT_FALSE(WasDrawn(Missing.c_str()));

    // Choosing the entry opens that file without a dialog; the scene reports that it is no scene file.
    ClickAt(FindMenuItem(Existing.c_str()));
    EXPECT_TRUE(Dialogs->Calls.empty());
    // This one message box is the report about the unreadable file, counted by the same handler as
    // the questions.
    EXPECT_EQ(Questions, 1);
    CloseMenus();
}

TEST_F(FInterfaceFrameTest, UndoAndRedoOfTheEditMenuStepTheHistory)
{
    // The object count goes from 1 to 0 on undo and back to 1 on redo.
    AddSquare(FVector(0, 0, 0));
    ASSERT_TRUE(ChooseMenuItem({"Edit", "Undo"}));
    EXPECT_EQ(Scene->GetNumObjects(), 0);
    ASSERT_TRUE(ChooseMenuItem({"Edit", "Redo"}));
    EXPECT_EQ(Scene->GetNumObjects(), 1);
}

TEST_F(FInterfaceFrameTest, ViewAndSceneTogglesFlipTheSettingsAndSaveThemAtOnce)
{
    struct FToggleCase
    {
        // Does not own its strings' array. Initialising Cases with braces keeps the arrays alive
        // as long as Cases itself; a case copied out of this test would dangle.
        std::initializer_list<const char*> Path;
        bool (*Read)();
        // The text expected after exactly one toggle, so it also fixes the starting value: the
        // gizmo starts off and becomes True, while the others start on and become False.
        const char* SavedLine;
    };
    const FToggleCase Cases[] = {
        {{"View", "Flat Shading"}, &UZVSceneSettings::GetFlatShading, "bFlatShading=False"},
        {{"View", "Show Wireframe [w]"}, &UZVSceneSettings::GetShowWireframe, "bShowWireframe=False"},
        {{"View", "Show Boundaries"}, &UZVSceneSettings::GetShowBoundaries, "bShowBoundaries=False"},
        {{"Scene", "Show Grid"}, &UZVSceneSettings::GetShowGrid, "bShowGrid=False"},
        {{"Scene", "Show Gizmo [g]"}, &UZVSceneSettings::GetShowSelectedObjectsGizmo, "bShowSelectedObjectsGizmo=True"},
    };
    for (const FToggleCase& Case : Cases)
    {
        SCOPED_TRACE(Case.SavedLine);
        const bool bBefore = Case.Read();
        ASSERT_TRUE(ChooseMenuItem(Case.Path));
        EXPECT_NE(Case.Read(), bBefore);
        // Reads the file straight after the click, with no shutdown or explicit save between,
        // which is what proves the setting is written at once.
        EXPECT_NE(ReadFile(SettingsFile()).find(Case.SavedLine), std::string::npos);
    }
}

TEST_F(FInterfaceFrameTest, GroupColorsSwitchesTheColourModeOnAndOff)
{
    // The menu item acts as a switch over one value of an enum: the first choice selects
    // FaceGroups and the second falls back to None.
    ASSERT_TRUE(ChooseMenuItem({"View", "Group Colors"}));
    EXPECT_EQ(UZVSceneSettings::GetMeshColorOverrideMode(), EZVMeshColorOverrideMode::FaceGroups);
    ASSERT_TRUE(ChooseMenuItem({"View", "Group Colors"}));
    EXPECT_EQ(UZVSceneSettings::GetMeshColorOverrideMode(), EZVMeshColorOverrideMode::None);
}

TEST_F(FInterfaceFrameTest, ChoosingTheGizmoFrameAlreadyInForceSavesNothing)
{
    // The first half of the test depends on Local being the starting frame, since choosing it must
    // then change nothing.
    ASSERT_EQ(UZVSceneSettings::GetActiveGizmoCoordSystem(), EToolContextCoordinateSystem::Local);
    ASSERT_TRUE(ChooseMenuItem({"Scene", "Gizmo Frame", "Local"}));
    // The settings file must not exist at this point, so its mere existence later is the evidence
    // of a save.
    EXPECT_FALSE(std::filesystem::exists(std::string(SettingsFile())));

    ASSERT_TRUE(ChooseMenuItem({"Scene", "Gizmo Frame", "World"}));
    EXPECT_EQ(UZVSceneSettings::GetActiveGizmoCoordSystem(), EToolContextCoordinateSystem::World);
    // The change has to reach the tools as well as the stored setting.
    EXPECT_TRUE(Tools->IsWorldCoordinateSystem());
    EXPECT_TRUE(std::filesystem::exists(std::string(SettingsFile())));
}

TEST_F(FInterfaceFrameTest, VisibilityItemsHideAndShowTheSelectionAndEverything)
{
    UDynamicMeshSO* Selected = AddSquare(FVector(0, 0, 0));
    UDynamicMeshSO* Other = AddSquare(FVector(0, 300, 0));
    // Only the first square is selected, so the second one shows whether an item touches more than
    // the selection.
    Scene->SetSelection({Selected});

    ASSERT_TRUE(ChooseMenuItem({"View", "Hide Selected [h]"}));
    EXPECT_FALSE(Selected->IsVisible());
    EXPECT_TRUE(Other->IsVisible());
    ASSERT_TRUE(ChooseMenuItem({"View", "Show Selected"}));
    EXPECT_TRUE(Selected->IsVisible());

    // Hides both directly, while the selection still holds only one, so Show All cannot pass by
    // acting on the selection alone.
    Selected->SetVisible(false);
    Other->SetVisible(false);
    ASSERT_TRUE(ChooseMenuItem({"View", "Show All"}));
    EXPECT_TRUE(Selected->IsVisible() && Other->IsVisible());
}

TEST_F(FInterfaceFrameTest, DebugItemsRunTheirConsoleCommandsInOrder)
{
    RecordConsoleCommand("viewmode");
    RecordConsoleCommand("stat");
    // The order matters, because the recorded commands are compared as one sequence. For example,
    // the fourth label, "Detail Lighting", must give the fourth command, "viewmode
    // lit_detaillighting".
    const char* ViewModes[] = {"Lit",    "Unlit",           "Wireframe",           "Detail Lighting", "Lighting Only",
                               "BaseColor", "Normal", "Player Collision", "Visibility Collision"};
    for (const char* Item : ViewModes)
    {
        SCOPED_TRACE(Item);
        ASSERT_TRUE(ChooseMenuItem({"Debug", "View Mode", Item}));
    }
    ASSERT_TRUE(ChooseMenuItem({"Debug", "Show Stats"}));
    ASSERT_TRUE(ChooseMenuItem({"View", "Toggle Show FPS"}));
    EXPECT_EQ(Commands, (std::vector<std::string>{"viewmode lit", "viewmode unlit", "viewmode wireframe",
                                                  "viewmode lit_detaillighting", "viewmode lightingonly",
                                                  "viewmode basecolor", "viewmode normal", "viewmode collisionpawn",
                                                  "viewmode collisionvisibility", "stat unit", "stat fps"}));
}

TEST_F(FInterfaceFrameTest, ShortcutsAndHistoryItemsToggleTheirWindows)
{
    ASSERT_TRUE(ChooseMenuItem({"View", "Shortcuts"}));
    EXPECT_TRUE(UI->IsShortcutsViewerVisible());
    ASSERT_TRUE(ChooseMenuItem({"Debug", "History"}));
    EXPECT_TRUE(UI->IsHistoryBrowserVisible());
    ASSERT_TRUE(ChooseMenuItem({"Debug", "History"}));
    EXPECT_FALSE(UI->IsHistoryBrowserVisible());
}

TEST_F(FInterfaceFrameTest, ShowFpsTurnsTheFrameRateTextOnLeftOfTheDebugMenu)
{
    // Accepts a label with at least one character before " FPS", such as "60 FPS". "Show FPS"
    // would match as well, so the result means something only in a frame without that item. The
    // pointer refers into MenuItems, so it is looked up again after each frame rather than kept.
    const auto FrameRateText = [this]() -> const FZVMenuItemRect* {
        for (const FZVMenuItemRect& Item : MenuItems)
            if (Item.Label.size() > 4 && Item.Label.ends_with(" FPS"))
                return &Item;
        return nullptr;
    };
    DrawFrame();
    EXPECT_EQ(FrameRateText(), nullptr);
    ASSERT_TRUE(ChooseMenuItem({"Debug", "View Mode", "Show FPS"}));
    EXPECT_TRUE(IsFrameRateShown());
    DrawFrame();
    ASSERT_NE(FrameRateText(), nullptr);
    // Compares the right edge of the text with the position of Debug, so an overlap with that
    // point also fails.
    EXPECT_LT(FrameRateText()->Max.x, FindMenuItem("Debug").x);
    ASSERT_TRUE(ChooseMenuItem({"Debug", "View Mode", "Show FPS"}));
    DrawFrame();
    EXPECT_EQ(FrameRateText(), nullptr);
}

TEST_F(FInterfaceFrameTest, TheBarNamesTheSceneFileAndMarksUnsavedChanges)
{
    // Clears the modified flag without giving the scene a file, so the bar shows the unsaved name
    // without the change marker.
    Scene->MarkSceneSaved();
    DrawFrame();
    EXPECT_TRUE(WasDrawn("(Unsaved) "));
    // Adding an object modifies the scene again, which must bring up the marker.
    AddSquare(FVector(0, 0, 0));
    DrawFrame();
    EXPECT_TRUE(WasDrawn("(Unsaved) [*]"));
    EXPECT_GT(FindMenuItem("(Unsaved) [*]").x, FindMenuItem("View").x);
}

TEST_F(FInterfaceFrameTest, AppMenusAreDrawnAfterViewAndAMenuRegisteredByAnActionWaitsForTheNextFrame)
{
    UZVMenu* Menu = NewObject<UZVMenu>(GetTransientPackage());
    Menu->MenuName = "Tools App";
    int Chosen = 0;
    // The action registers a menu while the interface is in the middle of a frame, so the list of
    // app menus grows while it is in use.
    Menu->Items.push_back({"Register Another", {}, [&] {
                               ++Chosen;
                               UZVMenu* Extra = NewObject<UZVMenu>(GetTransientPackage());
                               Extra->MenuName = "Extra";
                               UI->RegisterAppMenu(Extra);
                           }, {}, {}});
    UI->RegisterAppMenu(Menu);
    DrawFrame();
    ASSERT_TRUE(WasDrawn("View"));
    EXPECT_GT(FindMenuItem("Debug").x, FindMenuItem("View").x);

    ASSERT_TRUE(WasDrawn("Tools App"));
    EXPECT_GT(FindMenuItem("Tools App").x, FindMenuItem("View").x);
    ClickAt(FindMenuItem("Tools App"));
    // Dear ImGui names menu popups by nesting depth, so this is the first-level menu that was just
    // opened.
    ImGuiWindow* Popup = ImGui::FindWindowByName("##Menu_00");
    ASSERT_NE(Popup, nullptr);
    // Aims at the first item by geometry: 20 pixels in from where the popup's content starts, and
    // half a line of text down.
    ClickAt(ImVec2(Popup->DC.CursorStartPos.x + 20.0f, Popup->DC.CursorStartPos.y + ImGui::GetFontSize() * 0.5f));
    EXPECT_EQ(Chosen, 1);
    EXPECT_EQ(UI->RegisteredAppMenus.size(), 2u);
    // Draws once more with both menus registered, to show that the changed list still gives a
    // working frame.
    DrawFrame();
}

TEST_F(FInterfaceFrameTest, AWidgetThatRemovesItsOwnPanelWhileDrawnDoesNotBreakTheFrame)
{
    auto Panel = std::make_shared<ZV::ControlPanel>("Self Removing");
    auto Widget = std::make_shared<FSelfRemovingWidget>();
    Widget->Owner = Panel;
    Panel->AddWidget(Widget);
    auto After = std::make_shared<ZV::ControlPanel>("Drawn After");
    UI->AddPanel(nullptr, Panel, UZVToolUISubsystem::FreePanelPlacement());
    // Added second, so it is drawn after the panel that removes itself and would be skipped if the
    // removal upset the walk over the list.
    UI->AddPanel(nullptr, After, UZVToolUISubsystem::FreePanelPlacement());

    DrawFrame();
    EXPECT_EQ(Widget->Draws, 1);
    const auto Order = RootWidgetOrder();
    EXPECT_EQ(std::count(Order.begin(), Order.end(), Panel), 0);
    EXPECT_NE(ImGui::FindWindowByName("Drawn After"), nullptr) << "the panel after it is still drawn";
    DrawFrame();
    // The count stays at 1 over a second frame, so the removed panel is really no longer drawn.
    EXPECT_EQ(Widget->Draws, 1);
}

TEST_F(FInterfaceFrameTest, TheScrimSitsDirectlyBehindTheLastVisibleModalPanel)
{
    DrawFrame();
    // Without a modal panel the scrim window has never been created, so the lookup finds nothing.
    EXPECT_EQ(ImGui::FindWindowByName(ModalScrimWindowName), nullptr);

    auto First = std::make_shared<ZV::ControlPanel>("Modal One");
    auto Second = std::make_shared<ZV::ControlPanel>("Modal Two");
    First->Modal = Second->Modal = true;
    UI->AddPanel(nullptr, First, UZVToolUISubsystem::FreePanelPlacement());
    UI->AddPanel(nullptr, Second, UZVToolUISubsystem::FreePanelPlacement());
    DrawFrame();
    DrawFrame();

    // Dear ImGui keeps this array in display order from back to front, so a higher index is nearer
    // to the viewer.
    const ImVector<ImGuiWindow*>& Windows = ImGui::GetCurrentContext()->Windows;
    ImGuiWindow* Scrim = ImGui::FindWindowByName(ModalScrimWindowName);
    ImGuiWindow* Top = ImGui::FindWindowByName("Modal Two");
    ASSERT_TRUE(Scrim && Top);
    const int ScrimIndex = Windows.index_from_ptr(Windows.find(Scrim));
    const int TopIndex = Windows.index_from_ptr(Windows.find(Top));
    // If "Modal Two" is at index 5, the scrim must be at 4 and "Modal One" at 3 or lower, which
    // leaves the first modal panel covered too.
    EXPECT_EQ(ScrimIndex + 1, TopIndex);
    EXPECT_LT(Windows.index_from_ptr(Windows.find(ImGui::FindWindowByName("Modal One"))), ScrimIndex);
}

TEST_F(FInterfaceFrameTest, UserErrorsAndNotificationsAreShownOnScreenAndEveryMessageIsLogged)
{
    FCountingLog Log;
    FLogging::AddOutputDevice(&Log);
    FZVSceneTransactionsAPI* Messages = Tools->GetTransactionsAPI();
    Messages->DisplayMessage(FText::FromString("internal detail"), EToolMessageLevel::Internal);
    Messages->DisplayMessage(FText::FromString("Mesh could not be read"), EToolMessageLevel::UserError);
    Messages->DisplayMessage(FText::FromString("Import finished"), EToolMessageLevel::UserNotification);
    // Log lives on the stack, so it must be detached before the test returns. Detaching it here
    // also keeps later messages out of the count.
    FLogging::RemoveOutputDevice(&Log);

    // All three levels reach the log, but the internal one is missing from the on-screen list,
    // hence 3 lines and 2 messages.
    EXPECT_EQ(Log.Lines.size(), 3u);
    ASSERT_EQ(FZVToolMessages::Get().GetMessages().size(), 2u);
    EXPECT_EQ(FZVToolMessages::Get().GetMessages()[0].Text, "Mesh could not be read");

    DrawFrame();
    ImGuiWindow* Window = ImGui::FindWindowByName(FZVToolMessages::WindowName);
    ASSERT_NE(Window, nullptr);
    // Dear ImGui keeps windows it no longer draws, so finding one by name is not enough; Active
    // tells that it was submitted in this frame.
    EXPECT_TRUE(Window->Active);
    DrawFrame(); // the window settles below the menu bar after its first frame

    // A click on the messages dismisses them.
    ClickAt(ImVec2(Window->Pos.x + Window->Size.x * 0.5f, Window->Pos.y + Window->Size.y * 0.5f));
    EXPECT_TRUE(FZVToolMessages::Get().GetMessages().empty());

    // A long message wraps inside the middle half of the view, clear of the statistics overlay in
    // the top-right corner.
    std::string Long;
    // Builds 480 characters, 60 words of 8 including the space, which is too much for one line in
    // half the view.
    for (int Word = 0; Word < 60; ++Word)
        Long += "failure ";
    Messages->DisplayMessage(FText::FromString(Long), EToolMessageLevel::UserError);
    DrawFrame();
    DrawFrame();
    const float ViewWidth = ImGui::GetMainViewport()->WorkSize.x;
    // Window is still valid, since Dear ImGui keeps the object between frames. With a view 1000
    // wide, the left edge must be at 249 or more and the right edge at 751 or less, with one pixel
    // allowed for rounding.
    EXPECT_GE(Window->Pos.x, ViewWidth * 0.25f - 1.0f);
    EXPECT_LE(Window->Pos.x + Window->Size.x, ViewWidth * 0.75f + 1.0f);
    EXPECT_GT(Window->Size.y, 3.0f * ImGui::GetFontSize()) << "the message wraps onto several lines";
}
