#pragma once

// UZVSceneBrowser: the "Scene" window in the bottom-right corner. It lists the scene's mesh objects
// in scene order, each with a visibility check box, and selects them with click, Ctrl+click
// (toggle), Shift+click (the displayed range from the last clicked row), Ctrl+A, Escape and a
// vertical box drag. Every such gesture becomes one undoable selection change, applied later by the
// scene's deferred-action queue, never while the list is drawn.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "ZorvaneUI/Widget.h"

#include "FrameworkUI/ZVSceneListSelection.h"

#include <memory>
#include <vector>

class UZVSceneObject;
class UZVSceneSubsystem;

namespace ZV
{
class ControlPanel;

/** The object table of the scene browser, drawn with Dear ImGui directly. */
class SceneObjectListWidget : public CustomWidget
{
public:
    static constexpr int CustomIdentifier = 29555;

    SceneObjectListWidget();

    /** Draws the table and turns this frame's gestures into one queued selection change. Reads
        the process-wide scene subsystem; draws nothing without one. */
    void Draw() override;

    /** The selection to apply, filled when a change is queued and emptied when it has run. */
    std::vector<UZVSceneObject*> PendingSelection;

private:
    void DrawRows(UZVSceneSubsystem& Scene);
    void DrawRow(UZVSceneObject& Object, int32 Row);
    bool IsDisplayedRowSelected(int32 Row) const;
    void QueueSelectionChange(UZVSceneSubsystem& Scene, const std::vector<FZVSceneListSelection::FRequest>& Requests);

    /** The mesh objects drawn this frame, in display order; reused between frames. */
    std::vector<UZVSceneObject*> DisplayedObjects;
    /** The scene's selection this frame, sorted for lookups while rows are drawn. */
    std::vector<UZVSceneObject*> SortedSelection;
    /** The row whose name the primary button went down on this frame, or -1. */
    int32 PressedRow = -1;
    FZVSceneListSelection Selection;
};
} // namespace ZV

class UZVSceneBrowser : public UObject
{
    OBJECT_BODY(UZVSceneBrowser, UObject)

    UZVSceneBrowser();
    ~UZVSceneBrowser() override;

    /** Creates Panel ("Scene", collapsible) holding ObjectList as its only row. */
    void Initialize();

    std::shared_ptr<ZV::ControlPanel> Panel;
    std::shared_ptr<ZV::SceneObjectListWidget> ObjectList;
};
