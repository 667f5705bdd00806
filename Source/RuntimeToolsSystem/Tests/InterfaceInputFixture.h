#pragma once

// The headless application with the whole input path of the window: synthetic events go through the
// ImGui kit's input forwarding and the hotkeys' pre-processor into the engine's input state, the
// tools framework routes them, and every frame the kit draws the real interface (menu bar, panels,
// the active tool's settings) in the game world's ImGui context, 800 x 600 like the viewport.
//
// The test tool UInputTestTool has accept and cancel; its settings panel holds a text field "Name"
// (row 0) and a drop-down "Mode" (row 1).

#include "ToolsFrameworkFixture.h"

#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "FrameworkUI/ZVInteractiveToolUI.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "InteractiveTool.h"
#include "InteractiveToolBuilder.h"

#include "imgui.h"

#include <memory>
#include <string>


class UInputTestTool : public UInteractiveTool
{
    OBJECT_BODY(UInputTestTool, UInteractiveTool)
    bool HasAccept() const override { return true; }
    bool HasCancel() const override { return true; }
    bool CanAccept() const override { return true; }
};

class UInputTestToolBuilder : public UInteractiveToolBuilder
{
    OBJECT_BODY(UInputTestToolBuilder, UInteractiveToolBuilder)
    bool CanBuildTool(const FToolBuilderState&) const override { return true; }
    UInteractiveTool* BuildTool(const FToolBuilderState& State) const override;
};

class UInputTestToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UInputTestToolUI, UZVInteractiveToolUI)
    UClass* GetToolClass() const override { return UInputTestTool::StaticClass(); }
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;

    /** What the settings panel's widgets edit, and the panel of the last run. */
    static inline std::string Name;
    static inline int Mode = 0;
    static inline std::weak_ptr<ZV::ControlPanel> LastPanel;
};

class FInterfaceInputFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** The application frame, the tools-framework tick, then the kit's interface frame. */
    void Frame() override;

    void QueueKey(EApplicationInputEventType Type, const char* Key, bool bControl = false);
    /** Key-down and key-up, in one frame or in two. */
    void Tap(const char* Key, bool bOneFrame = true);
    void TypeText(const char* Text);

    void StartTestTool();
    /** The centre of the value part (right of the label column) of the settings panel's row; (-1, -1)
        while the panel has no window. */
    FVector2D SettingsRowCenter(int Row);
    bool IsAnyPopupOpen();
    /** Moves the cursor to a spot of the view that no interface window covers and returns it. */
    FVector2D MoveToOpenView();
    bool WantsTextInput() const;

    UZVHotkeySubsystem* Hotkeys = nullptr;
    UZVToolUISubsystem* UI = nullptr;

private:
    /** The world's ImGui context of the kit (made on first use). */
    ImGuiContext* InterfaceContext() const;
};
