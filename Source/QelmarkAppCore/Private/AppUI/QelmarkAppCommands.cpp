/*
 * Carries out the application's commands by looking up the process-wide subsystems at the moment
 * they are needed and skipping the work when one is absent. Commands that touch the scene go
 * through WithScene, and those that start or end tools go through AfterStroke, so both wait until
 * the mouse is released. Undo, redo, the view toggles, the camera commands and the screenshot act
 * at once. Escape and AcceptTool postpone their whole decision, so they judge the tool and the
 * selection as they are after the stroke.
 */
#include "AppUI/QelmarkAppCommands.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Misc/Paths.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"
#include "Tools/Selection/QKMeshSelectionTool.h"

namespace
{
URuntimeToolsFrameworkSubsystem* Tools()
{
    return URuntimeToolsFrameworkSubsystem::GetInstance();
}

UZVSceneSubsystem* Scene()
{
    return UZVSceneSubsystem::GetInstance();
}

// Null when either the framework or its history is missing, so callers need a single check.
USceneHistoryManager* History()
{
    URuntimeToolsFrameworkSubsystem* Framework = Tools();
    return Framework ? Framework->GetSceneHistory() : nullptr;
}

AToolsContextActor* ContextActor()
{
    URuntimeToolsFrameworkSubsystem* Framework = Tools();
    return Framework ? Framework->ContextActor.Get() : nullptr;
}

/** Runs Command now, or after the stroke the mouse holds: a command that edits the scene, saves it
    or starts and ends tools in the middle of a stroke would land outside the stroke's record. */
void AfterStroke(std::function<void()> Command)
{
    if (URuntimeToolsFrameworkSubsystem* Framework = Tools())
    {
        // Command may run after the caller has returned, so whatever it captures must be owned by
        // it or live long enough.
        Framework->RunWhenInputReleased(std::move(Command));
    }
    else
    {
        // Without the framework there is no input to wait for, so the command runs straight away.
        Command();
    }
}

// Name is kept as a bare pointer until the command runs, so it must be a string literal or live as
// long. It is the name the framework looks the tool up by, not a label.
void BeginTool(const char* Name)
{
    AfterStroke([Name] {
        if (URuntimeToolsFrameworkSubsystem* Framework = Tools())
        {
            Framework->BeginToolByName(Name);
        }
    });
}

/** Runs Operation on the scene when there is one, once no stroke holds the mouse. */
template <typename OperationType>
void WithScene(OperationType&& Operation)
{
    // Stores the operation inside the lambda instead of referring to it, since the caller's
    // temporary is gone by the time a postponed command runs. The scene is looked up only then, so
    // one that vanished in the meantime is skipped.
    AfterStroke([Operation = std::forward<OperationType>(Operation)] {
        if (UZVSceneSubsystem* Subsystem = Scene())
        {
            Operation(*Subsystem);
        }
    });
}
} // namespace

namespace QelmarkAppCommands
{
void Undo()
{
    if (USceneHistoryManager* Manager = History())
    {
        Manager->Undo();
    }
}

void Redo()
{
    if (USceneHistoryManager* Manager = History())
    {
        Manager->Redo();
    }
}

void DumpHistory()
{
    if (USceneHistoryManager* Manager = History())
    {
        Manager->DebugPrint();
    }
}

void SaveScene()
{
    WithScene([](UZVSceneSubsystem& S) { FZVSceneFileOperations::SaveCurrentScene(S); });
}

void SaveSceneAs()
{
    WithScene([](UZVSceneSubsystem& S) { FZVSceneFileOperations::SaveCurrentSceneAs(S, FString()); });
}

void OpenScene()
{
    WithScene([](UZVSceneSubsystem& S) { FZVSceneFileOperations::LoadScene(S, FString()); });
}

void NewScene()
{
    WithScene([](UZVSceneSubsystem& S) { FZVSceneFileOperations::NewScene(S, false); });
}

void OpenNextVersion()
{
    // The second argument picks the direction: false for the next version, true for the previous
    // one.
    WithScene([](UZVSceneSubsystem& S) { FZVSceneFileOperations::SwitchToVersion(S, false, true); });
}

void OpenPreviousVersion()
{
    WithScene([](UZVSceneSubsystem& S) { FZVSceneFileOperations::SwitchToVersion(S, true, true); });
}

void BeginImportTool()
{
    BeginTool("Import Mesh");
}

void BeginExportTool()
{
    BeginTool("ExportMesh");
}

FString GetSampleBunnyPath()
{
    return FPaths::Combine(FPaths::ProjectContentDir(), "SampleOBJFiles", "bunny.obj");
}

void ImportSampleBunny()
{
    WithScene([](UZVSceneSubsystem& S) { S.ImportMeshFile(GetSampleBunnyPath(), false); });
}

void SelectAll()
{
    WithScene([](UZVSceneSubsystem& S) { S.SelectAll(); });
}

void DuplicateSelected()
{
    WithScene([](UZVSceneSubsystem& S) { S.DuplicateSelectedSceneObjects(); });
}

void DeleteSelected()
{
    WithScene([](UZVSceneSubsystem& S) { S.DeleteSelectedSceneObjects(); });
}

void HideSelected()
{
    WithScene([](UZVSceneSubsystem& S) { S.SetSelectedObjectsVisibility(false); });
}

void ShowSelected()
{
    WithScene([](UZVSceneSubsystem& S) { S.SetSelectedObjectsVisibility(true); });
}

void ShowAll()
{
    WithScene([](UZVSceneSubsystem& S) { S.ShowAllObjects(); });
}

void ToggleWireframe()
{
    // Reads the stored setting and writes back its opposite, so no scene instance is needed.
    UZVSceneSettings::SetShowWireframe(!UZVSceneSettings::GetShowWireframe());
}

void ToggleBoundaries()
{
    UZVSceneSettings::SetShowBoundaries(!UZVSceneSettings::GetShowBoundaries());
}

void ToggleGizmo()
{
    UZVSceneSettings::SetShowSelectedObjectsGizmo(!UZVSceneSettings::GetShowSelectedObjectsGizmo());
}

void ToggleGrid()
{
    UZVSceneSettings::SetShowGrid(!UZVSceneSettings::GetShowGrid());
}

void FocusCamera()
{
    if (AToolsContextActor* Actor = ContextActor())
    {
        Actor->FocusCameraOnBounds();
    }
}

void CenterCamera()
{
    if (AToolsContextActor* Actor = ContextActor())
    {
        Actor->FocusCameraOnCursorPoint();
    }
}

// Returns false for a null Tool as well, because Cast passes null through.
bool ClearToolOwnSelection(UInteractiveTool* Tool)
{
    // Only the mesh selection tool keeps a selection that Escape clears before it ends the tool.
    UQKMeshSelectionTool* SelectionTool = Cast<UQKMeshSelectionTool>(Tool);
    if (!SelectionTool || !SelectionTool->HasSelection())
    {
        return false;
    }
    SelectionTool->ClearSelection();
    return true;
}

// Does one step per key press. With triangles selected in the mesh selection tool and objects
// selected in the scene, the first press clears the triangles, the second asks the framework to
// end the tool, and a press with no tool active clears the scene's selection.
static void EscapeNow()
{
    URuntimeToolsFrameworkSubsystem* Framework = Tools();
    if (Framework && Framework->HaveActiveTool())
    {
        if (!ClearToolOwnSelection(Framework->GetActiveTool()))
        {
            Framework->CancelOrCompleteActiveTool(false);
        }
        // Leaves the scene's selection alone while a tool is active, even if the tool has just
        // been ended.
        return;
    }
    UZVSceneSubsystem* Subsystem = Scene();
    if (Subsystem && Subsystem->HasSelection())
    {
        Subsystem->ClearElementOrMeshSelection();
    }
}

static void AcceptToolNow()
{
    URuntimeToolsFrameworkSubsystem* Framework = Tools();
    if (!Framework)
    {
        return;
    }
    // Tools without an accept step have nothing to accept, so they take the same ending call that
    // Escape uses.
    if (Framework->IsActiveToolAcceptCancelType())
    {
        Framework->AcceptActiveTool();
    }
    else
    {
        Framework->CancelOrCompleteActiveTool(false);
    }
}

void Escape()
{
    // Passes the function itself, so the active tool is examined when the stroke is over and not
    // when the key goes down.
    AfterStroke(&EscapeNow);
}

void AcceptTool()
{
    AfterStroke(&AcceptToolNow);
}

void BeginSelectTool()
{
    BeginTool("Select");
}

void BeginRemeshTool()
{
    BeginTool("Remesh");
}

void ToggleShortcutsViewer()
{
    if (UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance())
    {
        UI->ToggleShortcutsViewer();
    }
}

void CaptureScreenshot()
{
    if (URuntimeToolsFrameworkSubsystem* Framework = Tools())
    {
        Framework->CaptureScreenshot();
    }
}
} // namespace QelmarkAppCommands
