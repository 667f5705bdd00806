#pragma once

// The interface frame: once per drawn frame the ImGui integration kit calls the draw callback that
// InstallImGuiHooks adds, which draws the modal scrim, every top-level widget of the tool-UI
// subsystem, runs the edits they queued and draws the main menu bar. Also Dear ImGui's clipboard
// callbacks. Game thread only.

#include "CoreMinimal.h"

#include "imgui.h"

#include <string>
#include <vector>

class UImGuiWidgetView;
class UWorld;

/** Turns the kit's input handling on, sets the clipboard callbacks and adds World's draw callback
    (bound to View), which sets the wants-input flag and then calls DrawMainMenuBar. */
void InstallImGuiHooks(UImGuiWidgetView* View, UWorld* World);

/** The whole interface of one frame, from the tool-UI subsystem's instance; nothing without one.
    The argument (the widget view) is not used. Inside a begun ImGui frame. */
void DrawMainMenuBar(void* View);

/** Whether the interface wanted the mouse or keyboard in its last frame (false once the world it drew
    for is gone). Shortcuts, the active tool's keys and the hotkeys leave input alone while it is true. */
bool IsInterfaceWantingInput();
/** Whether the menu bar shows the frame rate ("Show FPS" of the Debug menu). */
bool IsFrameRateShown();
void SetFrameRateShown(bool bShown);

/** The window that darkens everything behind a modal panel. */
inline constexpr const char* ModalScrimWindowName = "##ZVModalScrim";

// ---- Clipboard ---------------------------------------------------------------------------------------

/** The system clipboard's text as UTF-8; valid until the next call. Empty without a clipboard. */
const char* GetClipboardTextCallback(void* UserData);
/** Puts Text on the system clipboard; null does nothing. */
void SetClipboardTextCallback(void* UserData, const char* Text);

/** Where the clipboard callbacks read and write. The default is the window system's clipboard. */
struct FZVClipboardAccess
{
    FString (*GetText)() = nullptr;
    void (*SetText)(const FString& Text) = nullptr;
};
/** Replaces the clipboard the callbacks use (tests, other window systems); null members restore the
    default. */
void SetClipboardAccess(const FZVClipboardAccess& Access);

// ---- Menu automation -----------------------------------------------------------------------------------

/** Where one item of the main menu bar was drawn (its label as given to Dear ImGui). */
struct FZVMenuItemRect
{
    std::string Label;
    ImVec2 Min;
    ImVec2 Max;
};
/** While Recorder is set, every menu, sub-menu and item the main menu bar draws is appended to it, so
    that scripted input can find them. Null stops recording. */
void SetMainMenuItemRecorder(std::vector<FZVMenuItemRect>* Recorder);
