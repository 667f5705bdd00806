// The application's global shortcuts: one hotkey group "Scene" above the base group, in the order
// and with the categories the shortcuts viewer shows them.

#include "QelmarkAppSubsystem.h"

#include "AppUI/QelmarkAppCommands.h"

#include "FrameworkUI/ZVHotkeySubsystem.h"

namespace
{
// The text namespace shared by the labels, descriptions and category names; together with a key it
// identifies one translatable text, so changing it detaches existing translations.
constexpr const char* HotkeysNamespace = "QelmarkHotkeys";
constexpr EModifierKey::Type None = EModifierKey::None;
constexpr EModifierKey::Type Ctrl = EModifierKey::Control;
constexpr EModifierKey::Type Shift = EModifierKey::Shift;
// Both modifiers at once. The table gives one key several meanings this way: H alone hides the
// selection, Shift+H shows it and Ctrl+Shift+H shows everything.
constexpr EModifierKey::Type CtrlShift = EModifierKey::Control | EModifierKey::Shift;

// One row of the table below. Rows are filled by position, so a new field belongs at the end with
// a default, or every row has to change.
struct FAppHotkey
{
    /** Set on the first action of a category: the category text's key and text. */
    const char* CategoryKey;
    // Read only when CategoryKey is set, so the two are given together or both left null.
    const char* CategoryText;
    // The action's own name, independent of its label: the row named "Import" has the label word
    // "ImportMesh".
    const char* Name;
    // The key's name, from which FKey is built at registration.
    const char* Key;
    EModifierKey::Type Modifiers;
    /** The label's key and text; its description's key adds "Desc". Null: no texts at all. */
    const char* LabelWord;
    // Must be set whenever LabelWord is, because the description text is then built from it. It is
    // not touched when LabelWord is null.
    const char* Description;
    // A plain function without state. It finds the instances it needs by itself, so the table can
    // be constant.
    void (*Command)();
    // Zero for rows that leave it out; DumpHistory sets it to stay out of the viewer.
    int32 Flags = 0;
};

using namespace QelmarkAppCommands;

// clang-format off
const FAppHotkey AppHotkeys[] = {
    {nullptr, nullptr, "Undo", "Z", Ctrl, "Undo", "Undo", &Undo},
    {nullptr, nullptr, "Redo", "Y", Ctrl, "Redo", "Redo", &Redo},
    {nullptr, nullptr, "DumpHistory", "Equals", Ctrl, nullptr, nullptr, &DumpHistory, FZVHotkeyAction::HiddenFromViewer},
    {nullptr, nullptr, "Save", "S", Ctrl, "Save", "Save the current Scene", &SaveScene},
    {nullptr, nullptr, "SaveAs", "S", CtrlShift, "SaveAs", "Save the current Scene with a new filename", &SaveSceneAs},
    {nullptr, nullptr, "OpenScene", "O", Ctrl, "OpenScene", "Open an existing .qmk Scene file", &OpenScene},
    {nullptr, nullptr, "NewScene", "N", Ctrl, "NewScene", "Create a new empty Scene", &NewScene},
    {"VersionGroup", "Versioning", "NextVersion", "PageDown", Ctrl, "NextVersion",
     "Open the Next version of the current scene file (saved by QuickVersion)", &OpenNextVersion},
    {nullptr, nullptr, "PreviousVersion", "PageUp", Ctrl, "PreviousVersion",
     "Open the Previous version of the current scene file (saved by QuickVersion)", &OpenPreviousVersion},
    {"ImportExportGroup", "Import / Export", "Import", "I", Ctrl, "ImportMesh", "Import a Mesh file into the current Scene",
     &BeginImportTool},
    {nullptr, nullptr, "Export", "E", Ctrl, "Export", "Export current selection/scene as new file", &BeginExportTool},
    {"ObjectGroup", "Object-Related", "SelectAll", "A", Ctrl, "SelectAll", "Select all objects", &SelectAll},
    {nullptr, nullptr, "DuplicateSelected", "D", Ctrl, "DuplicateSelected", "Duplicate the selected objects",
     &DuplicateSelected},
    {nullptr, nullptr, "DeleteSelected", "Delete", None, "DeleteSelected", "Delete the selected objects", &DeleteSelected},
    {nullptr, nullptr, "HideSelected", "H", None, "HideSelected", "Hide the selected objects", &HideSelected},
    {nullptr, nullptr, "ShowSelected", "H", Shift, "ShowSelected", "Show the selected objects", &ShowSelected},
    {nullptr, nullptr, "ShowAll", "H", CtrlShift, "ShowAll", "Show/Un-Hide all objects", &ShowAll},
    {"ViewGroup", "View-Related", "ToggleWireframe", "W", None, "ToggleWireframe", "Toggle Mesh Wireframe display on/off",
     &ToggleWireframe},
    {nullptr, nullptr, "ToggleBoundaries", "B", CtrlShift, "ToggleBoundaries", "Toggle Mesh Boundaries display on/off",
     &ToggleBoundaries},
    {nullptr, nullptr, "ToggleGizmo", "G", None, "ToggleGizmo", "Show the scene/object transformation gizmo", &ToggleGizmo},
    {nullptr, nullptr, "ToggleGrid", "G", CtrlShift, "ToggleGrid", "Show/hide the scene grid", &ToggleGrid},
    {nullptr, nullptr, "FocusCamera", "F", None, "FocusCamera", "Focus camera on current scene/selection", &FocusCamera},
    {nullptr, nullptr, "CenterCamera", "C", None, "CenterCamera", "Center the camera at the point under the cursor",
     &CenterCamera},
    {"ToolsGroup", "Tool-Related", "Escape", "Escape", None, "Escape",
     "Cancel/Complete the current Tool, or clear the active Selection", &Escape},
    {nullptr, nullptr, "AcceptTool", "A", None, "AcceptTool", "Accept/Complete the active Tool", &AcceptTool},
    {nullptr, nullptr, "SelectTool", "S", None, "SelectTool", "Mesh Selection Tool", &BeginSelectTool},
    {nullptr, nullptr, "RemeshTool", "R", None, "RemeshTool", "Remesh Tool", &BeginRemeshTool},
    {"MiscGroup", "Miscellaneous", "ToggleShortcuts", "Equals", None, "ToggleShortcuts", "Toggle the Shortcuts Viewer",
     &ToggleShortcutsViewer},
    {nullptr, nullptr, "BunnyKey", "B", Ctrl, "BunnyKey", "Import a standard Bunny mesh", &ImportSampleBunny},
    {nullptr, nullptr, "CaptureScreenshot", "F10", Shift, "CaptureScreenshot", "Capture a high-res screenshot",
     &CaptureScreenshot},
};
// clang-format on

FText HotkeyText(const FString& Key, const FString& Source)
{
    // Key identifies the text for translation, and Source is the English wording.
    return FText(HotkeysNamespace, Key, Source);
}

// Turns one row into a registered action. The rows have to arrive in table order, because a
// category is announced only by its first row and the ones after it rely on that.
void RegisterAppHotkey(UZVHotkeySubsystem& Hotkeys, const FAppHotkey& Hotkey)
{
    // The first seven rows, Undo to NewScene, come before any category is named; "VersionGroup" is
    // the first, set by the NextVersion row.
    if (Hotkey.CategoryKey)
    {
        Hotkeys.SetCurrentCategoryText(HotkeyText(Hotkey.CategoryKey, Hotkey.CategoryText));
    }
    // The label word serves as both key and wording, so "SaveAs" is looked up as "SaveAs", and its
    // description as "SaveAsDesc". Changing the word therefore changes both keys.
    const FText Label = Hotkey.LabelWord ? HotkeyText(Hotkey.LabelWord, Hotkey.LabelWord) : FText::GetEmpty();
    const FText Description = Hotkey.LabelWord
                                  ? HotkeyText(FString(Hotkey.LabelWord) + "Desc", Hotkey.Description)
                                  : FText::GetEmpty();
    // The condition passed here always holds; a command whose instance is missing simply does
    // nothing when it runs.
    Hotkeys.RegisterHotkeyAction(Hotkey.Name, FKey(Hotkey.Key), Hotkey.Modifiers, Hotkey.Command, [] { return true; },
                                 Label, Description, Hotkey.Flags, nullptr);
}
} // namespace

// Can be called repeatedly: the table is registered by the first call that finds the hotkey
// subsystem.
void UQelmarkAppSubsystem::RegisterAppHotkeys()
{
    UZVHotkeySubsystem* Hotkeys = UZVHotkeySubsystem::GetInstance();
    // Leaves the flag unset when the subsystem is missing, so a later call can still do the work.
    if (!Hotkeys || bAppHotkeysRegistered)
    {
        return;
    }
    // Comes before the loop so that the actions land in the "Scene" group and not in the one below
    // it.
    Hotkeys->PushHotkeyGroup("Scene");
    for (const FAppHotkey& Hotkey : AppHotkeys)
    {
        RegisterAppHotkey(*Hotkeys, Hotkey);
    }
    // Set last, once the whole table has been handed over, and keeps a second call from pushing
    // another group with the same actions.
    bAppHotkeysRegistered = true;
}
