#pragma once

// The headless application with the tools framework and the tool-UI subsystem's instance, a few
// test tools, and a Dear ImGui context of its own (no window) in which a panel's widget is drawn
// inside a fixed window at the top-left, frame by frame with synthetic mouse and keys.

#include "ToolsFrameworkFixture.h"

#include "FrameworkUI/ImGuiWidgetView.h"
#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "FrameworkUI/ZVInteractiveToolUI.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "InteractiveToolBuilder.h"
#include "Tools/ZVAppExportMeshTool.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <functional>

/** A tool that may or may not have an accept step. */
class UPanelsTestTool : public UInteractiveTool
{
    OBJECT_BODY(UPanelsTestTool, UInteractiveTool)
    bool HasAccept() const override { return bHasAccept; }
    bool HasCancel() const override { return bHasAccept; }
    bool CanAccept() const override { return bCanAccept; }
    void Shutdown(EToolShutdownType Type) override { LastShutdown = int32(Type); }
    bool bHasAccept = true;
    bool bCanAccept = true;
    static inline int32 LastShutdown = -1;
};

/** Is-a UPanelsTestTool, but has no settings panel registered for its own class. */
class UPanelsDerivedTestTool : public UPanelsTestTool
{
    OBJECT_BODY(UPanelsDerivedTestTool, UPanelsTestTool)
};

/** The settings panel registered for UPanelsTestTool: one text row and one extra toolbar. */
class UPanelsTestToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UPanelsTestToolUI, UZVInteractiveToolUI)
    UClass* GetToolClass() const override;
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
    void AddExtraPanels(const FAddPanelFunction& AddPanel) override;
    std::shared_ptr<ZV::Widget> ExtraToolbar;
};

/** Is-a tool of the typed settings-panel table. */
class UPanelsDerivedExportTool : public UZVAppExportMeshesTool
{
    OBJECT_BODY(UPanelsDerivedExportTool, UZVAppExportMeshesTool)
};

/** Registered for UPanelsDerivedExportTool, which the typed table also serves. */
class UPanelsExportRegisteredUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UPanelsExportRegisteredUI, UZVInteractiveToolUI)
    UClass* GetToolClass() const override { return UPanelsDerivedExportTool::StaticClass(); }
};

class UPanelsTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UPanelsTestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override;
    bool bHasAccept = true;
    bool bDerived = false;
};

class FPanelsFixture : public FToolsFrameworkFixture
{
protected:
    static constexpr float WindowWidth = 600.0f;
    static constexpr float WindowHeight = 600.0f;

    void SetUp() override;
    void TearDown() override;

    /** Registers a test tool type with its palette category and sort key. */
    void RegisterTool(const FString& Name, bool bHasAccept = true, uint8 Category = 1, int32 SortKey = 0,
                      bool bDerived = false);
    UPanelsTestTool* BeginTool(const FString& Name) { return Cast<UPanelsTestTool>(Tools->BeginToolByName(Name)); }

    /** One ImGui frame with Draw inside the fixed window, then the frame's queued edits. */
    void Step();
    void Steps(int32 Count);
    void MoveMouse(ImVec2 Position) { ImGui::GetIO().MousePos = Position; }
    void SetMouseDown(bool bDown) { ImGui::GetIO().MouseDown[0] = bDown; }
    void SetModifiers(bool bCtrl, bool bShift);
    /** Hover, press and release at Position over three frames. */
    void Click(ImVec2 Position);
    /** Press at From, move to To over Moves frames, release there. */
    void DragTo(ImVec2 From, ImVec2 To, int32 Moves = 4);
    /** Presses and releases Key over two frames. */
    void PressKey(ImGuiKey_ Key);

    ImGuiContext* ImContext = nullptr;
    UZVToolUISubsystem* ToolUI = nullptr;
    UZVHotkeySubsystem* Hotkeys = nullptr;
    std::function<void(UIActionList&)> Draw = [](UIActionList&) {};
    /** Where the window's content started in the last frame. */
    ImVec2 ContentStart;
};
