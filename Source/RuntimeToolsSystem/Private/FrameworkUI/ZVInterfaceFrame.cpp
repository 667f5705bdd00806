#include "FrameworkUI/ZVInterfaceFrame.h"

#include "FrameworkUI/ImGuiWidgetView.h"
#include "FrameworkUI/PanelWindows.h"
#include "FrameworkUI/ToolsContextHUD.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "ZVMainMenuBar.h"

#include "Engine/World.h"
#include "ImGuiModule.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RootWidgetList.h"

#include "imgui.h"
#include "imgui_internal.h"

namespace
{
bool GInterfaceWantsInput = false;
// The world whose interface set the flag: once it is gone (an application shut down), nothing wants
// input any more.
TWeakObjectPtr<UWorld> GInterfaceWorld;
bool GShowFrameRate = false;

// The root entries of the frame being drawn. Drawing walks this copy, so a widget that edits the
// root list while it draws cannot disturb the walk; the storage is kept, so an idle frame allocates
// nothing.
std::vector<std::shared_ptr<ZV::RootWidgetListEntry>> GRootSnapshot;

/** The last visible modal control panel of the list, or null. */
ZV::ControlPanel* FindModalPanel(const std::vector<std::shared_ptr<ZV::RootWidgetListEntry>>& Entries)
{
    ZV::ControlPanel* Modal = nullptr;
    for (const auto& Entry : Entries)
    {
        ZV::Widget* Widget = Entry ? Entry->Widget.get() : nullptr;
        if (Widget && Widget->ShouldDraw() && Widget->GetKind() == ZV::WidgetKind::ControlPanel &&
            static_cast<ZV::ControlPanel*>(Widget)->Modal)
        {
            Modal = static_cast<ZV::ControlPanel*>(Widget);
        }
    }
    return Modal;
}

void DrawModalScrim()
{
    const ImGuiViewport* Viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(Viewport->Pos);
    ImGui::SetNextWindowSize(Viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.45f));
    const ImGuiWindowFlags Flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavInputs |
                                   ImGuiWindowFlags_NoNavFocus;
    ImGui::Begin(ModalScrimWindowName, nullptr, Flags);
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

/** Puts the modal panel's window in front and the scrim directly behind it. */
void OrderModalWindows(const ZV::ControlPanel& Modal)
{
    char Name[PanelWindowNameSize];
    FormatPanelWindowName(Name, "panel", Modal.GetTitle(), &Modal);
    ImGuiWindow* ModalWindow = ImGui::FindWindowByName(Name);
    ImGuiWindow* Scrim = ImGui::FindWindowByName(ModalScrimWindowName);
    if (ModalWindow && Scrim)
    {
        ImGui::BringWindowToDisplayFront(ModalWindow);
        ImGui::BringWindowToDisplayBehind(Scrim, ModalWindow);
    }
}

void DrawInterfaceFrame(UImGuiWidgetView* View, AToolsContextHUD* HUD, UWorld* World)
{
    const ImGuiIO& IO = ImGui::GetIO();
    GInterfaceWantsInput = IO.WantCaptureMouse || IO.WantCaptureKeyboard;
    GInterfaceWorld = World;
    if (HUD)
    {
        RunToolsContextHUDPass(*HUD, FImGuiModule::Get().GetContextManager().GetDisplayScale());
    }
    DrawMainMenuBar(View);
}
} // namespace

bool IsInterfaceWantingInput()
{
    return GInterfaceWantsInput && GInterfaceWorld.IsValid();
}

bool IsFrameRateShown()
{
    return GShowFrameRate;
}

void SetFrameRateShown(bool bShown)
{
    GShowFrameRate = bShown;
}

void InstallImGuiHooks(UImGuiWidgetView* View, UWorld* World)
{
    FImGuiModule& Kit = FImGuiModule::Get();
    Kit.GetProperties().SetInputEnabled(true);
    Kit.GetContextManager().SetClipboardCallbacks(&GetClipboardTextCallback, &SetClipboardTextCallback, nullptr);
    TWeakObjectPtr<UImGuiWidgetView> WeakView(View);
    // The HUD belongs to the world it draws, and goes with it.
    TWeakObjectPtr<AToolsContextHUD> WeakHUD(World ? World->SpawnActor<AToolsContextHUD>() : nullptr);
    TWeakObjectPtr<UWorld> WeakWorld(World);
    GInterfaceWantsInput = false;
    Kit.AddWorldDrawCallback(World, FImGuiDrawDelegate::CreateLambda([WeakView, WeakHUD, WeakWorld] {
        DrawInterfaceFrame(WeakView.Get(), WeakHUD.Get(), WeakWorld.Get());
    }));
}

void DrawMainMenuBar(void*)
{
    UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance();
    if (!UI)
    {
        return;
    }
    GRootSnapshot.clear();
    if (UI->RootWidgets)
    {
        GRootSnapshot.assign(UI->RootWidgets->begin(), UI->RootWidgets->end());
    }
    // Held for the frame, so an action that drops the modal panel cannot free it before it is ordered.
    std::shared_ptr<ZV::Widget> ModalHold;
    ZV::ControlPanel* Modal = FindModalPanel(GRootSnapshot);
    if (Modal)
    {
        ModalHold = Modal->shared_from_this();
        DrawModalScrim();
    }
    UIActionList Actions;
    for (const auto& Entry : GRootSnapshot)
    {
        if (Entry)
        {
            DrawTopLevelWidget(Entry, Actions);
        }
    }
    GRootSnapshot.clear();
    Actions.RunAll();
    FZVToolMessages::Get().Draw();
    DrawApplicationMenuBar(*UI);
    if (Modal)
    {
        OrderModalWindows(*Modal);
    }
}
