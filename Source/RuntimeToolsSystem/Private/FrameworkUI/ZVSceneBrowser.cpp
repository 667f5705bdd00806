/*
 * Shows the scene's dynamic mesh objects as a list with a visibility check box and a name per row,
 * and turns gestures on it into selection changes. Draw takes a snapshot of objects and selection,
 * draws the rows, then hands the frame's input to the Selection helper, which answers with
 * requests. Those requests are worked out against the scene's current selection and queued on the
 * scene subsystem, so the selection changes when the deferred action runs and not during drawing.
 * UZVSceneBrowser puts the list widget into a collapsible panel.
 */
#include "FrameworkUI/ZVSceneBrowser.h"

#include "MeshScene/DynamicMeshSO.h"
#include "MeshScene/ZVSceneObject.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneUI/ControlPanel.h"

#include "ImGuiCompat.h"
#include "imgui.h"

#include <algorithm>
#include <cstdio>

BEGIN_OBJECT_CLASS(UZVSceneBrowser, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
using FRequest = FZVSceneListSelection::FRequest;

/** Applies one gesture's selection on the scene as one undoable change. */
void ApplySelectionChange(UZVSceneSubsystem& Scene, const std::vector<TWeakObjectPtr<UZVSceneObject>>& Wanted)
{
    // Objects deleted since the gesture are left out rather than selected.
    std::vector<UZVSceneObject*> Selection;
    Selection.reserve(Wanted.size());
    for (const TWeakObjectPtr<UZVSceneObject>& Weak : Wanted)
    {
        UZVSceneObject* Object = Weak.Get();
        // An object can still be alive yet no longer belong to the scene, so a valid pointer alone
        // is not enough.
        if (Object && Scene.ContainsObject(Object))
            Selection.push_back(Object);
    }
    Scene.BeginSelectionChange(true);
    // An object is passed as the exception when it is the sole one selected; with none or several
    // the argument is null.
    Scene.ClearElementSelectionExcept(Selection.size() == 1 ? Selection.front() : nullptr);
    Scene.SetSelectionInternal(Selection);
    Scene.EndSelectionChange(true);
}
} // namespace

namespace ZV
{
SceneObjectListWidget::SceneObjectListWidget()
    : CustomWidget(CustomIdentifier)
{
}

void SceneObjectListWidget::Draw()
{
    UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance();
    if (!Scene)
        return;

    const ImGuiTableFlags TableFlags = ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoBordersInBody;
    const float TableTop = ImGui::GetCursorScreenPos().y;
    // ImGui wants EndTable called only after BeginTable returned true, hence the return before it.
    if (!ImGui::BeginTable("scene_objects", 2, TableFlags))
        return;
    ImGui::TableSetupColumn("visibility", ImGuiTableColumnFlags_WidthFixed, ImGui::GetFrameHeight());
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch, 0.0f);
    // Must come before the input is gathered: it sets PressedRow, the row extents and
    // SortedSelection, which are all read below.
    DrawRows(*Scene);
    ImGui::EndTable();

    const ImGuiIO& IO = ImGui::GetIO();
    FZVSceneListSelection::FFrameInput Input;
    Input.bCtrl = IO.KeyCtrl;
    Input.bShift = IO.KeyShift;
    Input.PressedRow = PressedRow;
    // Empty space below the rows starts a box too; the title bar and other widgets do not.
    Input.bPressedInVoid = PressedRow < 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                           ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() && IO.MousePos.y >= TableTop;
    Input.bReleased = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    Input.bDragging = ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    Input.MouseY = IO.MousePos.y;
    Input.bFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    // The false turns off key repeat, so holding the key down does not send a request on each
    // repeat.
    Input.bSelectAllPressed = ImGui::IsKeyPressed(ImGuiKey_A, false);
    Input.bEscapePressed = ImGui::IsKeyPressed(ImGuiKey_Escape, false);

    // The count covers the scene's whole selection, including any selected object that has no row
    // here.
    const std::vector<FRequest> Requests =
        Selection.EndFrame(Input, static_cast<int32>(SortedSelection.size()),
                           [this](int32 Row) { return IsDisplayedRowSelected(Row); });
    if (!Requests.empty())
        QueueSelectionChange(*Scene, Requests);
}

void SceneObjectListWidget::DrawRows(UZVSceneSubsystem& Scene)
{
    // Rows are drawn from a snapshot: a check box may change the scene while the list is walked.
    DisplayedObjects.clear();
    // The index in DisplayedObjects is the row number used by the selection helper, so the list
    // must stay unchanged until the requests have been applied.
    Scene.ForEachDynamicMeshSO([this](UDynamicMeshSO* Object) { DisplayedObjects.push_back(Object); });
    SortedSelection = Scene.GetSelection();
    // Sorted by address purely for the binary search in IsDisplayedRowSelected; the scene's own
    // order is read afresh when a change is queued.
    std::sort(SortedSelection.begin(), SortedSelection.end());

    // DrawRow sets this just for the row being pressed, so last frame's value has to be cleared
    // first.
    PressedRow = -1;
    Selection.BeginRows(static_cast<int32>(DisplayedObjects.size()));
    for (int32 Row = 0; Row < static_cast<int32>(DisplayedObjects.size()); ++Row)
        DrawRow(*DisplayedObjects[static_cast<size_t>(Row)], Row);
}

void SceneObjectListWidget::DrawRow(UZVSceneObject& Object, int32 Row)
{
    const int32 ObjectId = Object.GetObjectID();
    char IdText[32];
    // The ImGui ID comes from the object and not from the row, so widget state follows an object
    // whose row shifts, and objects with equal names do not clash.
    std::snprintf(IdText, sizeof(IdText), "sceneobject_%d", ObjectId);

    bool bHighlighted = IsDisplayedRowSelected(Row);
    if (Selection.IsBoxDragging())
        bHighlighted = Selection.IsRowInBox(Row) || (Selection.IsBoxAdditive() && bHighlighted);

    ImGui::TableNextRow();
    ImGui::PushID(IdText);
    ImGui::TableSetColumnIndex(0);
    bool bVisible = Object.IsVisible();
    if (ImGui::Checkbox("##Visibility", &bVisible))
        Object.SetVisible(bVisible);
    ImGui::TableSetColumnIndex(1);
    const FString Name = Object.GetName().GetDisplayText();
    // The selectable spans both columns, so it must allow overlap or it would take the clicks
    // meant for the check box.
    ImGui::Selectable(Name.c_str(), bHighlighted,
                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap, ImVec2(0.0f, 0.0f));
    // Activation happens on mouse down, while Selectable itself reports a click later. The press
    // is needed at once because it may turn into a box drag.
    if (ImGui::IsItemActivated())
        PressedRow = Row;
    // Reads the rectangle of the last item, so no other widget may be placed between the
    // selectable and this call.
    Selection.SetRowExtent(Row, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().y);
    Selection.SetRowObjectId(Row, ObjectId);
    ImGui::PopID();
}

bool SceneObjectListWidget::IsDisplayedRowSelected(int32 Row) const
{
    if (Row < 0 || Row >= static_cast<int32>(DisplayedObjects.size()))
        return false;
    return std::binary_search(SortedSelection.begin(), SortedSelection.end(), DisplayedObjects[static_cast<size_t>(Row)]);
}

void SceneObjectListWidget::QueueSelectionChange(UZVSceneSubsystem& Scene, const std::vector<FRequest>& Requests)
{
    // Starting from the scene's selection lets a Ctrl+click alter one row and keep the rest: with
    // A and B selected, Ctrl+click on B leaves A.
    PendingSelection = Scene.GetSelection();
    FZVSceneListSelection::ApplyRequests(Requests, DisplayedObjects, PendingSelection);

    // Each queued change carries its own copy, so two gestures queued before the next tick each
    // apply what they asked for; weak, since objects may be deleted before the action runs.
    std::vector<TWeakObjectPtr<UZVSceneObject>> Wanted(PendingSelection.begin(), PendingSelection.end());
    // Weak, so a queued action does not keep a closed list alive; the action checks it before
    // clearing the pending selection.
    std::weak_ptr<Widget> WeakList = weak_from_this();
    const bool bQueued = Scene.EnqueueDeferredAction([Wanted = std::move(Wanted), WeakList]() {
        if (UZVSceneSubsystem* Target = UZVSceneSubsystem::GetInstance())
            ApplySelectionChange(*Target, Wanted);
        if (std::shared_ptr<Widget> List = WeakList.lock())
            static_cast<SceneObjectListWidget&>(*List).PendingSelection.clear();
    });
    // A full queue drops the change; the next gesture starts again from the scene's selection.
    if (!bQueued)
        PendingSelection.clear();
}
} // namespace ZV

UZVSceneBrowser::UZVSceneBrowser() = default;

UZVSceneBrowser::~UZVSceneBrowser() = default;

void UZVSceneBrowser::Initialize()
{
    Panel = std::make_shared<ZV::ControlPanel>("Scene");
    ObjectList = std::make_shared<ZV::SceneObjectListWidget>();
    Panel->AddWidget(ObjectList);
    // Or-ed in, so the flags the panel already has are kept.
    Panel->SetFlags(Panel->GetFlags() | ZV::Widget::Collapsible);
}
