/*
 * Supplies a panel test with tools to start and a Dear ImGui context that advances one frame per
 * Step call. RegisterTool stores its flags on a builder, and BuildTool later copies them onto the
 * tool it creates. Input helpers write mouse and key state into ImGui's IO, then call Step so that
 * the next frame sees the change. SetUp must come first, since it finds the subsystems and
 * prepares the fonts and key map that those frames rely on.
 */
#include "PanelsTestFixture.h"

#include "UObject/Reflection.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/Toolbar.h"

BEGIN_OBJECT_CLASS(UPanelsTestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UPanelsDerivedTestTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UPanelsTestToolUI, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UPanelsDerivedExportTool, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UPanelsExportRegisteredUI, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()
BEGIN_OBJECT_CLASS(UPanelsTestToolBuilder, "RuntimeToolsSystemTests")
END_OBJECT_CLASS()

UClass* UPanelsTestToolUI::GetToolClass() const
{
    return UPanelsTestTool::StaticClass();
}

void UPanelsTestToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    // IsA also accepts subclasses, so a UPanelsDerivedTestTool gets this panel too. A null or
    // unrelated tool leaves the panel untouched.
    if (!Tool || !Tool->IsA(UPanelsTestTool::StaticClass()))
        return;
    SetControlPanel(Panel);
    Panel->AddSection("Options");
    Panel->AddWidget(std::make_shared<ZV::ActionButton>("Do It", std::make_shared<ZV::ActionSource>()));
}

void UPanelsTestToolUI::AddExtraPanels(const FAddPanelFunction& AddPanel)
{
    ExtraToolbar = std::make_shared<ZV::Toolbar>("SubTools");
    ZV::PanelPlacement Placement;
    Placement.Mode = 1;
    AddPanel(ExtraToolbar, Placement);
}

UInteractiveTool* UPanelsTestToolBuilder::BuildTool(const FToolBuilderState& State) const
{
    UPanelsTestTool* Tool = bDerived ? NewObject<UPanelsDerivedTestTool>(State.ToolManager)
                                     : NewObject<UPanelsTestTool>(State.ToolManager);
    // This one flag drives both HasAccept and HasCancel on the tool.
    Tool->bHasAccept = bHasAccept;
    return Tool;
}

void FPanelsFixture::SetUp()
{
    FToolsFrameworkFixture::SetUp();
    // The value is static and would otherwise carry over from an earlier test; -1 means no
    // shutdown has been recorded.
    UPanelsTestTool::LastShutdown = -1;
    ToolUI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    Hotkeys = App->GetGameInstance()->GetSubsystem<UZVHotkeySubsystem>();
    ASSERT_TRUE(ToolUI && Hotkeys);
    Hotkeys->InitializeHotkeys();
    UZVToolUISubsystem::SetInstance(ToolUI);

    ImContext = ImGui::CreateContext();
    ImGui::SetCurrentContext(ImContext);
    ImGuiIO& IO = ImGui::GetIO();
    // A null name stops ImGui from loading or saving window layout, so no layout carries over
    // between runs.
    IO.IniFilename = nullptr;
    IO.DisplaySize = ImVec2(1600.0f, 900.0f);
    IO.DeltaTime = 1.0f / 60.0f;
    unsigned char* Pixels = nullptr;
    int Width = 0, Height = 0;
    // Asking for the pixels builds the font atlas, which NewFrame needs when no renderer does it;
    // the pixels themselves are not used.
    IO.Fonts->GetTexDataAsRGBA32(&Pixels, &Width, &Height);
    // The identity mapping lets PressKey index KeysDown directly with an ImGuiKey value.
    for (int Key = 0; Key < ImGuiKey_COUNT; ++Key)
        IO.KeyMap[Key] = Key;
}

void FPanelsFixture::TearDown()
{
    ImGui::DestroyContext(ImContext);
    UZVToolUISubsystem::SetInstance(nullptr);
    FToolsFrameworkFixture::TearDown();
}

void FPanelsFixture::RegisterTool(const FString& Name, bool bHasAccept, uint8 Category, int32 SortKey, bool bDerived)
{
    UPanelsTestToolBuilder* Builder = NewObject<UPanelsTestToolBuilder>(GetTransientPackage());
    Builder->bHasAccept = bHasAccept;
    Builder->bDerived = bDerived;
    // The default object is UPanelsTestTool's even when bDerived is set; the builder alone decides
    // which class is created.
    Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UPanelsTestTool>(), Name, Builder, Category,
                                                      SortKey);
}

void FPanelsFixture::Step()
{
    ImGui::SetCurrentContext(ImContext);
    ImGui::NewFrame();
    UIActionList Actions;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(WindowWidth, WindowHeight));
    ImGui::Begin("Test", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoTitleBar);
    ContentStart = ImGui::GetCursorScreenPos();
    Draw(Actions);
    ImGui::End();
    ImGui::Render();
    // Queued edits run after the frame is finished, so they cannot change the widgets while Draw
    // is still walking them.
    Actions.RunAll();
}

void FPanelsFixture::Steps(int32 Count)
{
    for (int32 Index = 0; Index < Count; ++Index)
        Step();
}

void FPanelsFixture::SetModifiers(bool bCtrl, bool bShift)
{
    ImGui::GetIO().KeyCtrl = bCtrl;
    ImGui::GetIO().KeyShift = bShift;
}

void FPanelsFixture::Click(ImVec2 Position)
{
    // ImGui detects clicks by comparing the button state between frames, so hover, press and
    // release each need their own Step.
    MoveMouse(Position);
    Step();
    SetMouseDown(true);
    Step();
    SetMouseDown(false);
    Step();
}

void FPanelsFixture::DragTo(ImVec2 From, ImVec2 To, int32 Moves)
{
    MoveMouse(From);
    Step();
    SetMouseDown(true);
    Step();
    // With 4 moves, T is 0.25, 0.5, 0.75 and 1, so the last move lands exactly on To. With 0 moves
    // the button is released at From.
    for (int32 Move = 1; Move <= Moves; ++Move)
    {
        const float T = float(Move) / float(Moves);
        MoveMouse(ImVec2(From.x + (To.x - From.x) * T, From.y + (To.y - From.y) * T));
        Step();
    }
    SetMouseDown(false);
    Step();
}

void FPanelsFixture::PressKey(ImGuiKey_ Key)
{
    ImGui::GetIO().KeysDown[Key] = true;
    Step();
    ImGui::GetIO().KeysDown[Key] = false;
    Step();
}
