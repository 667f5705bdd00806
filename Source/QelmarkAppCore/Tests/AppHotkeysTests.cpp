// The application's global shortcuts on the running application: undo and redo, the view toggles,
// Escape and A around tools and selections, the object and miscellaneous commands, the tool chords,
// what the shortcuts viewer lists, and keys typed into a focused text field.

#include "AppHotkeysFixture.h"

#include "AppUI/QelmarkAppCommands.h"

#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "FrameworkUI/ZVShortcutsViewer.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "HAL/ConsoleManager.h"
#include "ImGuiModule.h"
#include "InteractiveToolBuilder.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/SceneMessageBox.h"
#include "MeshScene/ZVSceneSettings.h"
#include "Misc/ConfigFile.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "Tools/Selection/QKMeshSelectionTool.h"
#include "Tools/ZVAppImportMeshTool.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/HotkeyTable.h"

#include "imgui.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

/** A tool that records how it ended; with or without accept and cancel. */
class UHotkeyTestTool : public UInteractiveTool
{
    OBJECT_BODY(UHotkeyTestTool, UInteractiveTool)
    bool HasAccept() const override { return bHasAccept; }
    // One flag answers for accept and cancel alike, so a tool offers both or neither.
    bool HasCancel() const override { return bHasAccept; }
    bool CanAccept() const override { return bHasAccept; }
    void Shutdown(EToolShutdownType Type) override { LastShutdown = int32(Type); }

    bool bHasAccept = true;
    // Static because a test reads it after the tool has ended, without holding a pointer to the
    // tool. It stays -1 until some tool has been shut down.
    static inline int32 LastShutdown = -1;
};

// Passes its own flag on to each tool it builds. Registering two builders under different names
// thus gives two kinds of tool from a single tool class.
class UHotkeyTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UHotkeyTestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override
    {
        UHotkeyTestTool* Tool = NewObject<UHotkeyTestTool>(State.ToolManager);
        Tool->bHasAccept = bHasAccept;
        return Tool;
    }
    bool bHasAccept = true;
};

BEGIN_OBJECT_CLASS(UHotkeyTestTool, "QelmarkAppCoreTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UHotkeyTestToolBuilder, "QelmarkAppCoreTests")
END_OBJECT_CLASS()

namespace
{
constexpr EModifierKey::Type NoKeys = EModifierKey::None;
constexpr EModifierKey::Type Ctrl = EModifierKey::Control;
constexpr EModifierKey::Type Shift = EModifierKey::Shift;
constexpr EModifierKey::Type CtrlShift = EModifierKey::Control | EModifierKey::Shift;

// Returns the whole file as text. A file that cannot be opened gives an empty string, so a search
// in it finds nothing and the calling check fails.
std::string ReadFile(const FString& Path)
{
    std::ifstream File(Path);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

class FAppHotkeysTest : public FAppHotkeysFixture
{
protected:
    void SetUp() override
    {
        // The base must run first, because registering a tool needs the Tools pointer it fills in.
        FAppHotkeysFixture::SetUp();
        RegisterTestTool("AcceptCancelTool", true);
        RegisterTestTool("CompleteTool", false);
        // The static outlives each test, so a value left by the previous one is cleared here.
        UHotkeyTestTool::LastShutdown = -1;
    }

    void RegisterTestTool(const FString& Name, bool bHasAccept)
    {
        UHotkeyTestToolBuilder* Builder = NewObject<UHotkeyTestToolBuilder>(GetTransientPackage());
        Builder->bHasAccept = bHasAccept;
        Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UHotkeyTestTool>(), Name, Builder);
    }

    int32 NumTransactions() const { return int32(Tools->GetSceneHistory()->GetTransactions().size()); }
};

TEST_F(FAppHotkeysTest, CtrlZUndoesAndCtrlYRedoesASceneChange)
{
    // Adding the square is one undoable step, so a single undo takes the object count from 1 to 0
    // and a single redo brings it back to 1.
    AddSquare();
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    Press(EKeys::Z);
    EXPECT_EQ(Scene->GetNumObjects(), 1) << "Z without Ctrl is no shortcut";
    Press(EKeys::Z, Ctrl);
    EXPECT_EQ(Scene->GetNumObjects(), 0);
    Press(EKeys::Y, Ctrl);
    EXPECT_EQ(Scene->GetNumObjects(), 1);
}

TEST_F(FAppHotkeysTest, EachViewToggleFlipsAndSavesItsSettingAndASecondPressRestoresIt)
{
    struct FCase
    {
        FKey Key;
        EModifierKey::Type Modifiers;
        // A pointer to the static getter lets the loop read the live setting again after each
        // press.
        bool (*Get)();
        const char* ConfigKey;
    };
    const FCase Cases[] = {
        {EKeys::W, NoKeys, &UZVSceneSettings::GetShowWireframe, "bShowWireframe"},
        {EKeys::G, NoKeys, &UZVSceneSettings::GetShowSelectedObjectsGizmo, "bShowSelectedObjectsGizmo"},
        {EKeys::B, CtrlShift, &UZVSceneSettings::GetShowBoundaries, "bShowBoundaries"},
        {EKeys::G, CtrlShift, &UZVSceneSettings::GetShowGrid, "bShowGrid"},
    };
    const FString ConfigPath = FConfigCacheIni::GetConfigFilename("ZorvaneSceneSettings");
    // Stops the test if the settings file lies outside the temporary folder, as the presses below
    // would then be saved somewhere else.
    ASSERT_NE(ConfigPath.find(TempDir.string()), std::string::npos);
    // Builds the entry as the settings file spells it: "bShowGrid" with false gives
    // "bShowGrid=False".
    const auto Stored = [](const char* Key, bool bValue) { return FString(Key) + (bValue ? "=True" : "=False"); };
    for (const FCase& Case : Cases)
    {
        // The starting value is read, not assumed, so the test holds whatever the defaults are. If
        // it is true, the first press must give false in memory and "=False" in the file, and the
        // second press must bring both back to true.
        const bool bBefore = Case.Get();
        Press(Case.Key, Case.Modifiers);
        EXPECT_EQ(Case.Get(), !bBefore) << Case.ConfigKey;
        // The file is read straight after the press, so the setting has to be saved within that
        // press's own frame and not at shutdown.
        EXPECT_NE(ReadFile(ConfigPath).find(Stored(Case.ConfigKey, !bBefore)), std::string::npos) << Case.ConfigKey;
        Press(Case.Key, Case.Modifiers);
        EXPECT_EQ(Case.Get(), bBefore) << Case.ConfigKey;
        EXPECT_NE(ReadFile(ConfigPath).find(Stored(Case.ConfigKey, bBefore)), std::string::npos) << Case.ConfigKey;
    }
}

TEST_F(FAppHotkeysTest, EscapeWithoutToolOrSelectionChangesNothing)
{
    AddSquare();
    const int32 Transactions = NumTransactions();
    // The count alone would miss an Escape that moved the current position in the history without
    // adding an entry, so the index is compared too.
    const int32 Index = Tools->GetSceneHistory()->GetCurrentIndex();
    Press(EKeys::Escape);
    EXPECT_FALSE(Tools->HaveActiveTool());
    EXPECT_FALSE(Scene->HasSelection());
    EXPECT_EQ(NumTransactions(), Transactions);
    EXPECT_EQ(Tools->GetSceneHistory()->GetCurrentIndex(), Index);
    EXPECT_EQ(Scene->GetNumObjects(), 1);
}

TEST_F(FAppHotkeysTest, EscapeClearsTheSelectionWithoutAToolAndEndsARunningToolFirst)
{
    UDynamicMeshSO* Object = AddSquare();
    // With no tool running, Escape falls through to the selection and clears it. The cases below
    // run the same key with a tool active.
    Scene->SetSelected(Object);
    ASSERT_TRUE(Scene->HasSelection());
    Press(EKeys::Escape);
    EXPECT_FALSE(Scene->HasSelection());

    struct FCase
    {
        const char* Tool;
        EToolShutdownType Expected;
    };
    for (const FCase& Case : {FCase{"AcceptCancelTool", EToolShutdownType::Cancel},
                              FCase{"CompleteTool", EToolShutdownType::Completed}})
    {
        // The Escape above emptied the selection, and the last check of this loop needs one that
        // could have been lost.
        Scene->SetSelected(Object);
        ASSERT_NE(Tools->BeginToolByName(Case.Tool), nullptr);
        Press(EKeys::Escape);
        EXPECT_FALSE(Tools->HaveActiveTool()) << Case.Tool;
        // The tool that has a cancel must end with Cancel, the one without must end with
        // Completed. The two values differ, so a value left over from the first round cannot
        // satisfy the second.
        EXPECT_EQ(UHotkeyTestTool::LastShutdown, int32(Case.Expected)) << Case.Tool;
        EXPECT_TRUE(Scene->HasSelection()) << "a running tool is ended and the selection kept: " << Case.Tool;
    }
}

TEST_F(FAppHotkeysTest, EscapeInTheSelectToolClearsItsTrianglesUndoablyThenEndsTheTool)
{
    UDynamicMeshSO* Object = AddSquare();
    Scene->SetSelected(Object);
    // The cast gives null if the name started a tool of another class, and the assertion below
    // catches that as well as a tool that did not start.
    auto* Select = Cast<UQKMeshSelectionTool>(Tools->BeginToolByName("Select"));
    ASSERT_NE(Select, nullptr);
    Select->SelectAll();
    ASSERT_TRUE(Object->HasElementSelection());

    Press(EKeys::Escape);
    EXPECT_TRUE(Tools->HaveActiveTool()) << "the first Escape only clears the triangles";
    EXPECT_FALSE(Object->HasElementSelection());
    // The undo runs while the tool is still active, so the triangle selection has to come back
    // without the tool being restarted.
    Press(EKeys::Z, Ctrl);
    EXPECT_TRUE(Object->HasElementSelection()) << "the clear is one undoable step";

    // The undo has just restored the triangles. They are cleared by a direct call here so that the
    // next Escape finds nothing to clear and goes on to end the tool.
    Select->ClearSelection();
    Press(EKeys::Escape);
    EXPECT_FALSE(Tools->HaveActiveTool()) << "with nothing selected Escape ends the tool";
    EXPECT_EQ(Scene->GetNumObjects(), 1);
}

TEST_F(FAppHotkeysTest, AAcceptsAnAcceptCancelToolAndCompletesAnyOther)
{
    struct FCase
    {
        const char* Tool;
        EToolShutdownType Expected;
    };
    for (const FCase& Case : {FCase{"AcceptCancelTool", EToolShutdownType::Accept},
                              FCase{"CompleteTool", EToolShutdownType::Completed}})
    {
        // Each press of A must end the tool before the next round starts another one. Nothing is
        // selected here, so accepting does not depend on a selection.
        ASSERT_NE(Tools->BeginToolByName(Case.Tool), nullptr);
        Press(EKeys::A);
        EXPECT_FALSE(Tools->HaveActiveTool()) << Case.Tool;
        EXPECT_EQ(UHotkeyTestTool::LastShutdown, int32(Case.Expected)) << Case.Tool;
    }
}

TEST_F(FAppHotkeysTest, CtrlIStartsImportMeshAndACancelledDialogEndsIt)
{
    UClass* StartedClass = nullptr;
    // The tool may be over before the test can look at it, so its class is noted at the moment it
    // starts. The lambda refers to a local variable, which is why the handle is kept and removed
    // further down.
    const FDelegateHandle Started = Tools->OnToolStarted.AddLambda(
        [&](UZVToolManager*, UInteractiveTool* Tool) { StartedClass = Tool ? Tool->GetClass() : nullptr; });
    Press(EKeys::I, Ctrl);
    // The tool need not end in the frame that starts it, so frames are run until it does. The
    // ten-second limit turns a tool that never ends into a failed check instead of a hang.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Tools->HaveActiveTool() && std::chrono::steady_clock::now() < Deadline)
    {
        App->TickFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Tools->OnToolStarted.Remove(Started);
    // Checked after the loop, so it holds even though the tool is no longer active.
    EXPECT_EQ(StartedClass, UZVAppImportMeshTool::StaticClass());
    EXPECT_EQ(Dialogs->OpenCalls, 1);
    EXPECT_FALSE(Tools->HaveActiveTool()) << "the cancelled dialog ends the tool";
    EXPECT_EQ(Scene->GetNumObjects(), 0);
}

TEST_F(FAppHotkeysTest, ObjectChordsSelectDuplicateHideShowAndDelete)
{
    // The squares are 100 wide and centred at Y -100 and Y 100, so they cover -150 to -50 and 50
    // to 150 and do not overlap.
    UDynamicMeshSO* First = AddSquare(FVector(0, -100, 0));
    UDynamicMeshSO* Second = AddSquare(FVector(0, 100, 0));
    Press(EKeys::A, Ctrl);
    EXPECT_EQ(Scene->GetSelection().size(), 2u);
    EXPECT_FALSE(Tools->HaveActiveTool()) << "Ctrl+A is not the accept key";

    Scene->SetSelected(First);
    Press(EKeys::H);
    EXPECT_FALSE(First->IsVisible());
    EXPECT_TRUE(Second->IsVisible());
    Press(EKeys::H, Shift);
    EXPECT_TRUE(First->IsVisible());
    // First is hidden again and then Second, leaving both hidden with only Second selected.
    // Ctrl+Shift+H must bring back both, which shows that it ignores the selection, unlike
    // Shift+H.
    Press(EKeys::H);
    Scene->SetSelected(Second);
    Press(EKeys::H);
    Press(EKeys::H, CtrlShift);
    EXPECT_TRUE(First->IsVisible() && Second->IsVisible());

    // Second is still selected, so exactly one copy is made and the count goes from 2 to 3.
    Press(EKeys::D, Ctrl);
    ASSERT_EQ(Scene->GetNumObjects(), 3);
    const std::vector<UZVSceneObject*> Copies = Scene->GetSelection();
    ASSERT_EQ(Copies.size(), 1u);
    EXPECT_NE(Copies[0], Second) << "the copy is selected";
    // Delete acts on the selection, which is now the copy. The count returns to 2 and both
    // original objects must still be there.
    Press(EKeys::Delete);
    EXPECT_EQ(Scene->GetNumObjects(), 2);
    EXPECT_TRUE(Scene->ContainsObject(First) && Scene->ContainsObject(Second));
}

TEST_F(FAppHotkeysTest, FocusFramesTheSelection)
{
    // Placed well away from the origin, so a camera that merely looks at the origin does not pass.
    UDynamicMeshSO* Object = AddSquare(FVector(0, 2000, 0));
    Scene->SetSelected(Object);
    AToolsContextActor* Actor = Tools->ContextActor;
    ASSERT_NE(Actor, nullptr);
    Press(EKeys::F);
    const FTransform Camera = Actor->GetCameraTransform();
    const FVector Forward = Camera.GetRotation().GetAxisX();
    // The vector from the camera to the square's centre. Its length must equal the orbit distance.
    const FVector ToCentre = FVector(0, 2000, 0) - Camera.GetLocation();
    EXPECT_NEAR(ToCentre.Size(), Actor->CameraOrbitDistance, 1e-6);
    // The operator | is the dot product. With Forward of length one it equals the full distance
    // only if the square lies exactly along the view direction; at 60 degrees off it would be half
    // of that.
    EXPECT_NEAR((ToCentre | Forward), ToCentre.Size(), 1e-6) << "the square lies straight ahead";
}

TEST_F(FAppHotkeysTest, MiscellaneousChordsToggleTheViewerImportTheBunnyAndTakeAScreenshot)
{
    UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance();
    ASSERT_NE(UI, nullptr);
    const bool bViewerVisible = UI->IsShortcutsViewerVisible();
    // The chord with Ctrl must not also trigger the plain key's command, so the viewer has to stay
    // as it was.
    Press(FKey("Equals"), Ctrl);
    EXPECT_EQ(UI->IsShortcutsViewerVisible(), bViewerVisible) << "Ctrl+= only logs the history";
    Press(FKey("Equals"));
    EXPECT_EQ(UI->IsShortcutsViewerVisible(), !bViewerVisible);

    std::vector<FString> Messages;
    // Stands in for the message box and answers Ok at once, so nothing waits for a user. It writes
    // to a local vector and is therefore taken out again right after the press.
    SetSceneMessageBoxHandler([&](EZVSceneMessageButtons, const FText& Message) {
        Messages.push_back(Message.ToString());
        return EZVSceneMessageReply::Ok;
    });
    Press(EKeys::B, Ctrl);
    SetSceneMessageBoxHandler(nullptr);
    ASSERT_EQ(Messages.size(), 1u);
    // The expected message is the one for a missing file, so this check relies on the sample mesh
    // not being present where the tests run.
    EXPECT_EQ(Messages[0], "Mesh file " + QelmarkAppCommands::GetSampleBunnyPath() + " does not exist");
    EXPECT_NE(QelmarkAppCommands::GetSampleBunnyPath().find("Content/SampleOBJFiles/bunny.obj"), std::string::npos);
    EXPECT_FALSE(Tools->HaveActiveTool());

    int32 Screenshots = 0;
    // A command of the same name that only counts its calls takes the place of a real screenshot.
    // It captures a local counter, so it is unregistered before the test ends.
    const int32 Command = IConsoleManager::Get().RegisterConsoleCommand(
        "HighResShot", "test", [&](const std::vector<FString>&) { ++Screenshots; });
    Press(EKeys::F10);
    Press(EKeys::F10, Shift);
    IConsoleManager::Get().UnregisterConsoleObject(Command);
    // F10 alone must do nothing and Shift+F10 must run the command once, so two presses give a
    // count of 1.
    EXPECT_EQ(Screenshots, 1);
}

TEST_F(FAppHotkeysTest, ShortcutsViewerListsTheSceneGroupByCategory)
{
    UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance();
    ASSERT_TRUE(UI && UI->ShortcutsViewer && UI->ShortcutsViewer->Table);
    std::vector<std::string> Lines;
    // Flattens the table into lines in the order it is walked: sections in square brackets, groups
    // in angle brackets, and rows as chord and description.
    UI->ShortcutsViewer->Table->ForEach(
        [&](const ZV::HotkeyTable::Section& Section) { Lines.push_back("[" + Section.Name + "]"); },
        [&](const ZV::HotkeyTable::Group& Group) { Lines.push_back("<" + Group.Name + ">"); },
        [&](const ZV::HotkeyTable::Row& Row) {
            char Chord[ZV::KeyChord::TextBufferSize];
            // Only the first chord of a row goes into its line; further chords are not compared.
            Row.Chords[0].ToText(Chord);
            Lines.push_back(std::string(Chord) + " : " + Row.Description);
        });
    const std::vector<std::string> Expected = {
        "[Scene]",
        "Ctrl + Z : Undo",
        "Ctrl + Y : Redo",
        "Ctrl + S : Save the current Scene",
        "Ctrl + Shift + S : Save the current Scene with a new filename",
        "Ctrl + O : Open an existing .qmk Scene file",
        "Ctrl + N : Create a new empty Scene",
        "<Versioning>",
        "Ctrl + Page Down : Open the Next version of the current scene file (saved by QuickVersion)",
        "Ctrl + Page Up : Open the Previous version of the current scene file (saved by QuickVersion)",
        "<Import / Export>",
        "Ctrl + I : Import a Mesh file into the current Scene",
        "Ctrl + E : Export current selection/scene as new file",
        "<Object-Related>",
        "Ctrl + A : Select all objects",
        "Ctrl + D : Duplicate the selected objects",
        "Delete : Delete the selected objects",
        "H : Hide the selected objects",
        "Shift + H : Show the selected objects",
        "Ctrl + Shift + H : Show/Un-Hide all objects",
        "<View-Related>",
        "W : Toggle Mesh Wireframe display on/off",
        "Ctrl + Shift + B : Toggle Mesh Boundaries display on/off",
        "G : Show the scene/object transformation gizmo",
        "Ctrl + Shift + G : Show/hide the scene grid",
        "F : Focus camera on current scene/selection",
        "C : Center the camera at the point under the cursor",
        "<Tool-Related>",
        "Escape : Cancel/Complete the current Tool, or clear the active Selection",
        "A : Accept/Complete the active Tool",
        "S : Mesh Selection Tool",
        "R : Remesh Tool",
        "<Miscellaneous>",
        "= : Toggle the Shortcuts Viewer",
        "Ctrl + B : Import a standard Bunny mesh",
        "Shift + F10 : Capture a high-res screenshot",
    };
    // Comparing the vectors checks order as well as content, so a shortcut that is added, moved or
    // reworded needs the same change in the list above.
    EXPECT_EQ(Lines, Expected);

    // The texts are localisable: label key = label text, description key = label key + "Desc".
    const FZVHotkeyGroup& Group = UZVHotkeySubsystem::GetInstance()->GetGroups().back();
    ASSERT_EQ(Group.Name, "Scene");
    // The 29 rows listed above plus DumpHistory, which has no texts and does not appear in the
    // viewer.
    ASSERT_EQ(Group.Actions.size(), 30u);
    for (const auto& Action : Group.Actions)
    {
        if (Action->Name == "DumpHistory")
        {
            EXPECT_TRUE(Action->ShortName.IsEmpty() && Action->Description.IsEmpty());
            continue;
        }
        EXPECT_EQ(Action->ShortName.GetNamespace(), "QelmarkHotkeys") << Action->Name;
        EXPECT_EQ(Action->ShortName.GetKey(), Action->ShortName.ToString()) << Action->Name;
        EXPECT_EQ(Action->Description.GetKey(), Action->ShortName.GetKey() + "Desc") << Action->Name;
        // A category may be empty, so its namespace is checked only where there is a text.
        if (!Action->Category.IsEmpty())
        {
            EXPECT_EQ(Action->Category.GetNamespace(), "QelmarkHotkeys") << Action->Name;
        }
    }
}

/** A text field that asks for the keyboard focus until it has it. */
class FFocusedTextField : public ZV::CustomWidget
{
public:
    FFocusedTextField() : ZV::CustomWidget(1) {}
    void Draw() override
    {
        if (!bFocused)
        {
            // ImGui gives the focus to the next widget drawn, so this has to come before the text
            // field.
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::InputText("##name", Buffer, sizeof(Buffer));
        // Refers to the item drawn last, so it must directly follow the text field. If the field
        // loses the focus, the flag drops back to false and the next frame asks again.
        bFocused = ImGui::IsItemActive();
    }
    bool bFocused = false;
    char Buffer[32] = "";
};

TEST_F(FAppHotkeysTest, KeysTypedIntoAFocusedTextFieldRunNoShortcut)
{
    UWorld* World = App->GetWorld();
    auto Panel = std::make_shared<ZV::ControlPanel>("Name Entry");
    Panel->AddWidget(std::make_shared<FFocusedTextField>());
    UZVToolUISubsystem::GetInstance()->AddPanel(nullptr, Panel, ZV::PanelPlacement());
    FImGuiModule& Interface = FImGuiModule::Get();
    // The focus arrives a frame after it is asked for and is reported a frame after that.
    const auto DrawInterface = [&] {
        // Five frames leave some room beyond the two that the focus needs to arrive and be
        // reported.
        for (int32 Frame = 0; Frame < 5; ++Frame)
        {
            Interface.DrawWorldFrame(World, FVector2D(800, 600), 1.0f / 60.0f);
        }
    };
    DrawInterface();
    // Without this the next check could pass for the wrong reason, such as a field that never got
    // the focus.
    ASSERT_TRUE(Interface.WantsTextInput(World));

    const bool bWireframe = UZVSceneSettings::GetShowWireframe();
    Press(EKeys::W);
    EXPECT_EQ(UZVSceneSettings::GetShowWireframe(), bWireframe);

    // A hidden panel no longer draws the field, so the interface should give up the keyboard
    // within the frames that follow.
    Panel->SetVisible(false);
    DrawInterface();
    ASSERT_FALSE(Interface.WantsTextInput(World));
    Press(EKeys::W);
    // The same key now flips the setting, which shows that it was the focused field that held it
    // back before.
    EXPECT_EQ(UZVSceneSettings::GetShowWireframe(), !bWireframe) << "without the field the shortcut runs";
}
} // namespace
