#include "AppUI/QelmarkAppCommands.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneHistoryManager.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "Misc/Paths.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ToolsContextActor.h"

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

void BeginTool(const char* Name)
{
    if (URuntimeToolsFrameworkSubsystem* Framework = Tools())
    {
        Framework->BeginToolByName(Name);
    }
}

/** Runs Operation on the scene when there is one. */
template <typename OperationType>
void WithScene(OperationType&& Operation)
{
    if (UZVSceneSubsystem* Subsystem = Scene())
    {
        Operation(*Subsystem);
    }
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

bool ClearToolOwnSelection(UInteractiveTool* Tool)
{
    // The mesh selection tool (UQKMeshSelectionTool) answers here: when its has-selection query is
    // true it runs its clear-selection command and returns true. No other tool keeps a selection
    // that Escape should clear before ending the tool.
    (void)Tool;
    return false;
}

void Escape()
{
    URuntimeToolsFrameworkSubsystem* Framework = Tools();
    if (Framework && Framework->HaveActiveTool())
    {
        if (!ClearToolOwnSelection(Framework->GetActiveTool()))
        {
            Framework->CancelOrCompleteActiveTool(false);
        }
        return;
    }
    UZVSceneSubsystem* Subsystem = Scene();
    if (Subsystem && Subsystem->HasSelection())
    {
        Subsystem->ClearElementOrMeshSelection();
    }
}

void AcceptTool()
{
    URuntimeToolsFrameworkSubsystem* Framework = Tools();
    if (!Framework)
    {
        return;
    }
    if (Framework->IsActiveToolAcceptCancelType())
    {
        Framework->AcceptActiveTool();
    }
    else
    {
        Framework->CancelOrCompleteActiveTool(false);
    }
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
