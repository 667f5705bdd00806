#pragma once

// The commands behind the application's global shortcuts. Each one reaches the scene, the undo
// history, the tools framework, the scene settings or the tool interface through their process-wide
// instances and does nothing when the instance it needs is missing. Game thread only.

#include "CoreMinimal.h"

class UInteractiveTool;

namespace QelmarkAppCommands
{
// ---- Versioning and scene files ------------------------------------------------------------------
void Undo();
void Redo();
/** Writes the undo history to the log. */
void DumpHistory();
void SaveScene();
/** Asks for a new file name first. */
void SaveSceneAs();
/** Asks for the file to open. */
void OpenScene();
/** Asks before discarding unsaved changes. */
void NewScene();
/** Silent when there is no such version. */
void OpenNextVersion();
void OpenPreviousVersion();

// ---- Import and export ---------------------------------------------------------------------------
void BeginImportTool();
void BeginExportTool();
/** Imports the sample mesh without asking; the scene reports a missing file. */
void ImportSampleBunny();
/** The sample mesh's path: the project content folder, "SampleOBJFiles", "bunny.obj". */
FString GetSampleBunnyPath();

// ---- Objects ------------------------------------------------------------------------------------
void SelectAll();
void DuplicateSelected();
void DeleteSelected();
void HideSelected();
void ShowSelected();
void ShowAll();

// ---- View ---------------------------------------------------------------------------------------
// Each toggle flips one stored scene setting, which the settings save at once.
void ToggleWireframe();
void ToggleBoundaries();
void ToggleGizmo();
void ToggleGrid();
/** Frames the active tool's focus box, else the selection or the whole scene. */
void FocusCamera();
/** Centres the camera on the point under the cursor. */
void CenterCamera();

// ---- Tools --------------------------------------------------------------------------------------
/** Clears the active tool's own selection when it has one, else ends the tool (cancel or complete);
    with no tool, clears the scene's selection when there is one. */
void Escape();
/** Accepts a tool that has accept and cancel; otherwise cancels or completes it. */
void AcceptTool();
void BeginSelectTool();
void BeginRemeshTool();

// ---- Miscellaneous ------------------------------------------------------------------------------
void ToggleShortcutsViewer();
void CaptureScreenshot();

/** Clears the selection a tool keeps of its own (the mesh selection tool's triangles); true when it
    did, so that Escape stops there. */
bool ClearToolOwnSelection(UInteractiveTool* Tool);
} // namespace QelmarkAppCommands
