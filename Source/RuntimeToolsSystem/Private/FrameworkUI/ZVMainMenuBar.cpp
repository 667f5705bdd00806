/*
 * Builds the application's menu bar afresh each frame with Dear ImGui calls and carries out a
 * chosen item within the same pass. DrawApplicationMenuBar looks up the scene subsystem and hands
 * it down; it may be null, in which case the items are still drawn but the scene actions are
 * skipped. Settings toggles such as Show Grid read the current value, let ImGui flip a local copy,
 * and write that copy back. The BeginMenu and MenuItem wrappers also append each label with its
 * rectangle to a shared recorder when one is installed.
 */
#include "ZVMainMenuBar.h"

#include "FrameworkUI/ZVMenu.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVSceneObject.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "ZVPersistentUEToolSettings.h"

#include "Engine/Engine.h"
#include "HAL/ConsoleManager.h"

#include "imgui.h"

#include <filesystem>

namespace
{
// Not owned here. Null turns recording off; otherwise the vector must outlive its installation,
// since drawing appends to it.
std::vector<FZVMenuItemRect>* GMenuRecorder = nullptr;
// Open disabled scopes; only the outermost one starts and ends the greyed-out block.
int32 GDisabledScopes = 0;
// The app menus of the frame: drawing walks this copy, so a menu action that registers another
// menu cannot disturb the walk. The storage is kept between frames.
std::vector<TObjectPtr<UZVMenu>> GAppMenuSnapshot;

// Reads the rectangle of ImGui's last submitted item, so it must run straight after that item and
// before another is drawn.
void RecordLastItem(const char* Label)
{
    if (GMenuRecorder)
    {
        GMenuRecorder->push_back({Label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    }
}

bool BeginMenu(const char* Label)
{
    const bool bOpen = ImGui::BeginMenu(Label);
    // Recorded whether or not the menu opened, so a closed menu's title gets an entry too. Callers
    // owe an ImGui::EndMenu only when this returns true.
    RecordLastItem(Label);
    return bOpen;
}

bool MenuItem(const char* Label, bool* bChecked = nullptr)
{
    // The overload with a pointer draws a check mark and flips the bool when the item is chosen,
    // so after a true result the caller's variable already holds the new value.
    const bool bChosen = bChecked ? ImGui::MenuItem(Label, nullptr, bChecked) : ImGui::MenuItem(Label);
    RecordLastItem(Label);
    return bChosen;
}

// Scopes may nest. With two disabled scopes the count goes 0, 1, 2 and only the first step calls
// BeginDisabled; on the way back only the step from 1 to 0 calls EndDisabled. Each begin needs an
// end with the same argument.
void BeginDisabledScope(bool bDisabled)
{
    if (!bDisabled)
    {
        return;
    }
    if (GDisabledScopes == 0)
    {
        ImGui::BeginDisabled();
    }
    ++GDisabledScopes;
}

void EndDisabledScope(bool bDisabled)
{
    // The flag is tested before the decrement, so closing a scope that was never disabled leaves
    // the count alone.
    if (bDisabled && --GDisabledScopes == 0)
    {
        ImGui::EndDisabled();
    }
}

void RunConsoleCommand(const char* Command)
{
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    // The world stays null when there is no tools framework or its target has gone; the command is
    // still run, without a world.
    UWorld* World = Tools ? Tools->TargetWorld.Get() : nullptr;
    if (GEngine)
    {
        GEngine->Exec(World, Command);
    }
    else
    {
        IConsoleManager::Get().ProcessUserConsoleInput(Command);
    }
}

void BeginToolByName(const char* Name)
{
    if (URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance())
    {
        Tools->BeginToolByName(Name);
    }
}

void ApplySceneSettings()
{
    if (URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance())
    {
        Tools->ApplySceneSettings();
    }
}

void ApplyViewSettingsToMaterials(UZVSceneSubsystem* Scene)
{
    if (Scene)
    {
        Scene->ApplyViewSettingsToMaterials();
    }
}

bool FileExists(const FString& Path)
{
    std::error_code Error;
    // The overload taking an error code returns false when the path cannot be examined, where the
    // other one would throw.
    return std::filesystem::is_regular_file(std::filesystem::path(Path.c_str()), Error);
}

void DrawRecentFiles(UZVSceneSubsystem* Scene)
{
    if (BeginMenu("Recent Scenes"))
    {
        // Choosing an entry may change the list: walk a copy.
        const std::vector<FString> Recent = GetDefault<UZVSceneSettings>()->RecentFilesList;
        for (const FString& Path : Recent)
        {
            // The order matters: a missing file is dropped before its item is drawn, while the
            // scene is tested last so that entries still show without one.
            if (FileExists(Path) && MenuItem(Path.c_str()) && Scene)
            {
                FZVSceneFileOperations::LoadScene(*Scene, Path);
            }
        }
        ImGui::EndMenu();
    }
    if (BeginMenu("Recent Meshes"))
    {
        for (const FString& Path : UZVPersistentUEToolSettings::GetRecentImportedMeshFiles())
        {
            // The scene's import entry says when the file has gone and leaves no request behind.
            if (MenuItem(Path.c_str()) && Scene)
            {
                Scene->ImportMeshFile(Path, true);
            }
        }
        ImGui::EndMenu();
    }
}

void DrawFileMenu(UZVSceneSubsystem* Scene)
{
    if (!BeginMenu("File"))
    {
        return;
    }
    // The item comes first in the test because calling MenuItem is what draws it; testing the
    // scene first would make the entry vanish when there is no scene.
    if (MenuItem("New Scene") && Scene)
        FZVSceneFileOperations::NewScene(*Scene, false);
    if (MenuItem("Open Scene...") && Scene)
        FZVSceneFileOperations::LoadScene(*Scene, FString());
    if (MenuItem("Save Scene") && Scene)
        FZVSceneFileOperations::SaveCurrentScene(*Scene);
    if (MenuItem("Save Scene As...") && Scene)
        FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, FString());
    ImGui::Separator();
    if (MenuItem("Import Mesh..."))
        BeginToolByName("Import Mesh");
    if (MenuItem("Export Mesh..."))
        BeginToolByName("ExportMesh");
    ImGui::Separator();
    // Taken once and used for both ends of the scope. A version action in between could change
    // whether a file is active, and a fresh query at the end could then leave the disabled count
    // unbalanced.
    const bool bNoFile = !Scene || !Scene->HaveActiveSceneFile();
    BeginDisabledScope(bNoFile);
    if (MenuItem("Quick Version") && Scene)
        FZVSceneFileOperations::SaveAsNewVersion(*Scene);
    if (MenuItem("Next Version") && Scene)
        FZVSceneFileOperations::SwitchToVersion(*Scene, false, false);
    if (MenuItem("Previous Version") && Scene)
        FZVSceneFileOperations::SwitchToVersion(*Scene, true, false);
    EndDisabledScope(bNoFile);
    ImGui::Separator();
    DrawRecentFiles(Scene);
    ImGui::EndMenu();
}

void DrawEditMenu()
{
    if (!BeginMenu("Edit"))
    {
        return;
    }
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    USceneHistoryManager* History = Tools ? Tools->GetSceneHistory() : nullptr;
    if (MenuItem("Undo") && History)
        History->Undo();
    if (MenuItem("Redo") && History)
        History->Redo();
    ImGui::EndMenu();
}

void DrawGizmoFrameItem(const char* Label, EToolContextCoordinateSystem System)
{
    bool bChecked = UZVSceneSettings::GetActiveGizmoCoordSystem() == System;
    // The two frames act as a radio pair. ImGui unticks the local copy if the active frame is
    // chosen again, so the stored system is compared instead: choosing Local while Local is active
    // changes nothing.
    if (MenuItem(Label, &bChecked) && UZVSceneSettings::GetActiveGizmoCoordSystem() != System)
    {
        UZVSceneSettings::SetActiveGizmoCoordSystem(System);
        ApplySceneSettings();
    }
}

void DrawSceneMenu()
{
    if (!BeginMenu("Scene"))
    {
        return;
    }
    if (BeginMenu("Gizmo Frame"))
    {
        DrawGizmoFrameItem("Local", EToolContextCoordinateSystem::Local);
        DrawGizmoFrameItem("World", EToolContextCoordinateSystem::World);
        ImGui::EndMenu();
    }
    bool bShowGizmo = UZVSceneSettings::GetShowSelectedObjectsGizmo();
    if (MenuItem("Show Gizmo [g]", &bShowGizmo))
    {
        // The local copy was flipped by the item, so it is stored as it stands before the
        // framework is told to apply the scene settings.
        UZVSceneSettings::SetShowSelectedObjectsGizmo(bShowGizmo);
        ApplySceneSettings();
    }
    bool bShowGrid = UZVSceneSettings::GetShowGrid();
    if (MenuItem("Show Grid", &bShowGrid))
        UZVSceneSettings::SetShowGrid(bShowGrid);
    ImGui::EndMenu();
}

void DrawViewSettingsItems(UZVSceneSubsystem* Scene)
{
    bool bFlat = UZVSceneSettings::GetFlatShading();
    if (MenuItem("Flat Shading", &bFlat))
    {
        UZVSceneSettings::SetFlatShading(bFlat);
        // With no scene the setting is still stored; just the material update is skipped.
        ApplyViewSettingsToMaterials(Scene);
    }
    bool bWireframe = UZVSceneSettings::GetShowWireframe();
    if (MenuItem("Show Wireframe [w]", &bWireframe))
    {
        UZVSceneSettings::SetShowWireframe(bWireframe);
        ApplyViewSettingsToMaterials(Scene);
    }
    bool bBoundaries = UZVSceneSettings::GetShowBoundaries();
    if (MenuItem("Show Boundaries", &bBoundaries))
    {
        UZVSceneSettings::SetShowBoundaries(bBoundaries);
        ApplyViewSettingsToMaterials(Scene);
    }
    bool bGroups = UZVSceneSettings::GetMeshColorOverrideMode() == EZVMeshColorOverrideMode::FaceGroups;
    if (MenuItem("Group Colors", &bGroups))
    {
        // Ticking replaces whichever override mode was set with FaceGroups, and unticking goes to
        // None, not back to an earlier mode.
        UZVSceneSettings::SetMeshColorOverrideMode(bGroups ? EZVMeshColorOverrideMode::FaceGroups
                                                           : EZVMeshColorOverrideMode::None);
        ApplyViewSettingsToMaterials(Scene);
    }
}

void SetVisibility(const std::vector<UZVSceneObject*>& Objects, bool bVisible)
{
    // Objects are used without a test, so the list must hold no null entries.
    for (UZVSceneObject* Object : Objects)
    {
        Object->SetVisible(bVisible);
    }
}

void DrawVisibilityItems(UZVSceneSubsystem* Scene)
{
    // The three results are gathered first so that the items are drawn even without a scene. Each
    // tooltip attaches to the item just before it and must stay next to it.
    const bool bHide = MenuItem("Hide Selected [h]");
    ImGui::SetItemTooltip("%s", "Hide Selected Objets     [h]");
    const bool bShow = MenuItem("Show Selected");
    ImGui::SetItemTooltip("%s", "Show Selected Objets     [shift + h]");
    const bool bShowAll = MenuItem("Show All");
    ImGui::SetItemTooltip("%s", "Show All Objects     [ctrl + shift + h]");
    if (!Scene)
        return;
    // bShow doubles as the target state: choosing Hide leaves it false, which hides the selection,
    // and choosing Show makes it true.
    if (bHide || bShow)
        SetVisibility(Scene->GetSelection(), bShow);
    if (bShowAll)
        SetVisibility(Scene->GetAllObjects(), true);
}

void DrawViewMenu(UZVToolUISubsystem& UI, UZVSceneSubsystem* Scene)
{
    if (!BeginMenu("View"))
    {
        return;
    }
    DrawViewSettingsItems(Scene);
    ImGui::Separator();
    DrawVisibilityItems(Scene);
    ImGui::Separator();
    bool bShortcuts = UI.IsShortcutsViewerVisible();
    // The flipped local copy is ignored here, because the toggle call changes the viewer's state
    // itself.
    if (MenuItem("Shortcuts", &bShortcuts))
        UI.ToggleShortcutsViewer();
    if (MenuItem("Toggle Show FPS"))
        RunConsoleCommand("stat fps");
    ImGui::EndMenu();
}

void DrawAppMenus(UZVToolUISubsystem& UI)
{
    GAppMenuSnapshot.assign(UI.RegisteredAppMenus.begin(), UI.RegisteredAppMenus.end());
    for (const TObjectPtr<UZVMenu>& Menu : GAppMenuSnapshot)
    {
        if (Menu)
        {
            // The title is drawn by the menu's own code; record where it goes.
            const ImVec2 Start = ImGui::GetCursorScreenPos();
            DrawImGuiSubMenu(*Menu);
            if (GMenuRecorder)
            {
                // Built from the position saved before drawing, as the cursor has moved on since.
                // A title 40 wide from x 200 with a frame height of 20 gives a box 200 to 240
                // across and 20 high. The menu's inner items are not recorded.
                const ImVec2 Size(ImGui::CalcTextSize(Menu->MenuName.c_str()).x, ImGui::GetFrameHeight());
                GMenuRecorder->push_back({Menu->MenuName, Start, ImVec2(Start.x + Size.x, Start.y + Size.y)});
            }
        }
    }
    GAppMenuSnapshot.clear();
}

void DrawSceneFileText(UZVSceneSubsystem* Scene)
{
    const bool bHaveFile = Scene && Scene->HaveActiveSceneFile();
    const char* Path = bHaveFile ? Scene->CurrentSceneFilePath.c_str() : "(Unsaved)";
    const bool bModified = Scene && Scene->IsSceneModified();
    ImGui::Text("%s %s", Path, bModified ? "[*]" : "");
    if (GMenuRecorder)
    {
        // Repeats the drawn text, including the space left when nothing is modified: "(Unsaved) "
        // or "(Unsaved) [*]".
        RecordLastItem((std::string(Path) + (bModified ? " [*]" : " ")).c_str());
    }
}

void DrawViewModeMenu()
{
    struct FViewModeItem
    {
        const char* Label;
        const char* Command;
    };
    // Items appear in table order, and the loop below sends the command of the chosen row, so a
    // new mode needs only a new row.
    static constexpr FViewModeItem ShadingModes[] = {
        {"Lit", "viewmode lit"},
        {"Unlit", "viewmode unlit"},
        {"Wireframe", "viewmode wireframe"},
        {"Detail Lighting", "viewmode lit_detaillighting"},
        {"Lighting Only", "viewmode lightingonly"},
        {"BaseColor", "viewmode basecolor"},
        {"Normal", "viewmode normal"},
    };
    static constexpr FViewModeItem CollisionModes[] = {
        {"Player Collision", "viewmode collisionpawn"},
        {"Visibility Collision", "viewmode collisionvisibility"},
    };
    if (!BeginMenu("View Mode"))
    {
        return;
    }
    for (const FViewModeItem& Item : ShadingModes)
        if (MenuItem(Item.Label))
            RunConsoleCommand(Item.Command);
    ImGui::Separator();
    for (const FViewModeItem& Item : CollisionModes)
        if (MenuItem(Item.Label))
            RunConsoleCommand(Item.Command);
    ImGui::Separator();
    bool bShowFps = IsFrameRateShown();
    if (MenuItem("Show FPS", &bShowFps))
        SetFrameRateShown(bShowFps);
    ImGui::EndMenu();
}

void DrawDebugMenu(UZVToolUISubsystem& UI)
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    // Leaves room at the right edge for the padded title and one spacing. In a window 1000 wide,
    // with padding 4, a title of 35 and spacing 8, the menu starts at 1000 - 43 - 8 = 949.
    const float MenuX = ImGui::GetWindowWidth() - (2.0f * Style.FramePadding.x + ImGui::CalcTextSize("Debug").x) -
                        Style.ItemSpacing.x;
    if (IsFrameRateShown())
    {
        char Text[32];
        std::snprintf(Text, sizeof(Text), "%.0f FPS", double(ImGui::GetIO().Framerate));
        // Ends two spacings left of the menu: text 45 wide with the numbers above starts at 949 -
        // 45 - 16 = 888.
        ImGui::SetCursorPosX(MenuX - ImGui::CalcTextSize(Text).x - 2.0f * Style.ItemSpacing.x);
        ImGui::TextUnformatted(Text);
        RecordLastItem(Text);
    }
    // Set after the frame rate text, which moves the cursor when it is shown.
    ImGui::SetCursorPosX(MenuX);
    if (!BeginMenu("Debug"))
    {
        return;
    }
    DrawViewModeMenu();
    if (BeginMenu("Render Info"))
    {
        UZVToolUISubsystem::DrawRenderInfo();
        ImGui::EndMenu();
    }
    // The engine has no in-game console to open, so the item does nothing.
    MenuItem("Console");
    if (MenuItem("Show Stats"))
        RunConsoleCommand("stat unit");
    ImGui::Separator();
    bool bHistory = UI.IsHistoryBrowserVisible();
    if (MenuItem("History", &bHistory))
        UI.ToggleHistoryBrowser();
    ImGui::EndMenu();
}
} // namespace

void SetMainMenuItemRecorder(std::vector<FZVMenuItemRect>* Recorder)
{
    // Stores the pointer and nothing more. Drawing only appends, so a caller that wants a single
    // frame's items must empty the vector between frames.
    GMenuRecorder = Recorder;
}

std::vector<FZVMenuItemRect>* GetMainMenuItemRecorder()
{
    return GMenuRecorder;
}

void DrawApplicationMenuBar(UZVToolUISubsystem& UI)
{
    // EndMainMenuBar may be called only after this returns true, hence the early return.
    if (!ImGui::BeginMainMenuBar())
    {
        return;
    }
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    DrawFileMenu(Scene);
    DrawEditMenu();
    DrawSceneMenu();
    DrawViewMenu(UI, Scene);
    DrawAppMenus(UI);
    ImGui::Spacing();
    ImGui::Spacing();
    DrawSceneFileText(Scene);
    DrawDebugMenu(UI);
    ImGui::EndMainMenuBar();
}
