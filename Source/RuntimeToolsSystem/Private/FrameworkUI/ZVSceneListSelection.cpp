/*
 * Turns mouse and key input on a list of rows into selection requests, knowing rows by position
 * and object id alone. A frame must call BeginRows, then set the extents and ids of the rows, then
 * call EndFrame. A press opens a gesture that stays open across frames until the button is
 * released, when it becomes a click or a box. ApplyRequests is the separate second half, which
 * replays the requests on a vector of objects.
 */
#include "FrameworkUI/ZVSceneListSelection.h"

#include <algorithm>

namespace
{
using FRequest = FZVSceneListSelection::FRequest;

FRequest SetAll(bool bSelected)
{
    return {FRequest::EType::SetAll, bSelected, 0, 0};
}

// First may be greater than Last; ApplyRequests then walks upwards through the rows.
FRequest SetRange(int32 First, int32 Last, bool bSelected)
{
    return {FRequest::EType::SetRange, bSelected, First, Last};
}

void SelectOnce(std::vector<UZVSceneObject*>& Selection, UZVSceneObject* Object)
{
    if (std::find(Selection.begin(), Selection.end(), Object) == Selection.end())
        Selection.push_back(Object);
}

void DeselectEverywhere(std::vector<UZVSceneObject*>& Selection, UZVSceneObject* Object)
{
    Selection.erase(std::remove(Selection.begin(), Selection.end(), Object), Selection.end());
}
} // namespace

void FZVSceneListSelection::BeginRows(int32 RowCount)
{
    RowExtents.assign(static_cast<size_t>(std::max(RowCount, 0)), FRowExtent{});
    // -1 stands for a row without an object. AnchorRow relies on it by never searching for a
    // negative id.
    RowObjectIds.assign(static_cast<size_t>(std::max(RowCount, 0)), -1);
}

void FZVSceneListSelection::SetRowExtent(int32 Row, float MinY, float MaxY)
{
    if (Row >= 0 && Row < static_cast<int32>(RowExtents.size()))
        RowExtents[static_cast<size_t>(Row)] = {MinY, MaxY};
}

void FZVSceneListSelection::SetRowObjectId(int32 Row, int32 ObjectId)
{
    if (Row >= 0 && Row < static_cast<int32>(RowObjectIds.size()))
        RowObjectIds[static_cast<size_t>(Row)] = ObjectId;
}

std::vector<FRequest> FZVSceneListSelection::EndFrame(const FFrameInput& Input, int32 SelectedCount,
                                                      ZV::FunctionRef<bool(int32 Row)> IsRowSelected)
{
    std::vector<FRequest> Requests;
    // A new press replaces a gesture that is still open, so a release that was not seen cannot
    // leave the old one stuck.
    if (Input.PressedRow >= 0 || Input.bPressedInVoid)
    {
        bPressActive = true;
        PressRow = Input.PressedRow;
        bBoxActive = false;
        // A box takes its modifiers from the moment of the press, whereas a click uses those held
        // at release.
        bBoxAdditive = Input.bCtrl || Input.bShift;
        BoxStartY = BoxEndY = Input.MouseY;
    }
    if (bPressActive)
    {
        BoxEndY = Input.MouseY;
        // Latched: once a drag has begun the gesture remains a box, even on the release frame,
        // when ImGui no longer reports dragging.
        bBoxActive = bBoxActive || Input.bDragging;
        // While the button is held nothing is requested, and the keyboard shortcuts below are not
        // reached either.
        if (!Input.bReleased)
            return Requests;
        if (bBoxActive)
            Requests = BoxRequests(SelectedCount);
        else if (PressRow >= 0 && PressRow < static_cast<int32>(RowExtents.size()))
            Requests = ClickRequests(PressRow, Input.bCtrl, Input.bShift, IsRowSelected(PressRow));
        // Comes after the requests are built, because BoxRequests still reads the box flags that
        // this resets.
        EndPress();
        return Requests;
    }
    // Focus matters for the keys alone; mouse gestures were handled above without it.
    if (!Input.bFocused)
        return Requests;
    if (Input.bCtrl && Input.bSelectAllPressed)
        Requests.push_back(SetAll(true));
    else if (Input.bEscapePressed && SelectedCount > 0)
        Requests.push_back(SetAll(false));
    return Requests;
}

bool FZVSceneListSelection::IsRowInBox(int32 Row) const
{
    if (!bBoxActive || Row < 0 || Row >= static_cast<int32>(RowExtents.size()))
        return false;
    const float Top = std::min(BoxStartY, BoxEndY);
    const float Bottom = std::max(BoxStartY, BoxEndY);
    const FRowExtent& Extent = RowExtents[static_cast<size_t>(Row)];
    // Touching counts as inside. A drag from y 130 up to 95 gives Top 95 and Bottom 130, so a row
    // from 90 to 110 is in the box and one from 131 to 150 is not.
    return Extent.MaxY >= Top && Extent.MinY <= Bottom;
}

std::vector<FRequest> FZVSceneListSelection::ClickRequests(int32 Row, bool bCtrl, bool bShift, bool bRowSelected)
{
    // Shift extends from the anchor without moving it. After a plain click on row 2, Shift+click
    // on row 5 selects 2 to 5, and a further Shift+click on row 0 selects 2 to 0.
    if (bShift)
    {
        const int32 Anchor = AnchorRow();
        const int32 From = Anchor >= 0 ? Anchor : Row;
        if (bCtrl)
            return {SetRange(From, Row, true)};
        return {SetAll(false), SetRange(From, Row, true)};
    }
    // Kept as an object id, so the anchor still points at the same object after rows are added,
    // removed or reordered. Row must be in range, which EndFrame has checked.
    AnchorObjectId = RowObjectIds[static_cast<size_t>(Row)];
    if (bCtrl)
        return {SetRange(Row, Row, !bRowSelected)};
    return {SetAll(false), SetRange(Row, Row, true)};
}

std::vector<FRequest> FZVSceneListSelection::BoxRequests(int32 SelectedCount) const
{
    std::vector<FRequest> Requests;
    // Asked for even when the box holds no rows, so dragging a plain box over empty space clears
    // the selection.
    if (!bBoxAdditive && SelectedCount > 0)
        Requests.push_back(SetAll(false));
    // Rows stack vertically, so the rows in the box are one run of display positions.
    int32 First = -1;
    int32 Last = -1;
    for (int32 Row = 0; Row < static_cast<int32>(RowExtents.size()); ++Row)
    {
        if (!IsRowInBox(Row))
            continue;
        if (First < 0)
            First = Row;
        Last = Row;
    }
    if (First >= 0)
        Requests.push_back(SetRange(First, Last, true));
    return Requests;
}

int32 FZVSceneListSelection::AnchorRow() const
{
    if (AnchorObjectId < 0)
        return -1;
    const auto Found = std::find(RowObjectIds.begin(), RowObjectIds.end(), AnchorObjectId);
    // An anchor whose object has left the list counts as no anchor, and the Shift+click then
    // starts at its own row.
    return Found == RowObjectIds.end() ? -1 : static_cast<int32>(Found - RowObjectIds.begin());
}

void FZVSceneListSelection::EndPress()
{
    // AnchorObjectId is deliberately not reset here, since the next Shift+click needs it.
    bPressActive = false;
    PressRow = -1;
    bBoxActive = false;
    bBoxAdditive = false;
}

void FZVSceneListSelection::ApplyRequests(const std::vector<FRequest>& Requests,
                                          const std::vector<UZVSceneObject*>& Displayed,
                                          std::vector<UZVSceneObject*>& Selection)
{
    const int32 Count = static_cast<int32>(Displayed.size());
    for (const FRequest& Request : Requests)
    {
        if (Request.Type == FRequest::EType::SetAll)
        {
            // Cleared in both cases, so selecting all yields exactly the displayed objects in
            // display order and drops selected ones that are not displayed.
            Selection.clear();
            if (Request.bSelected)
                Selection.insert(Selection.end(), Displayed.begin(), Displayed.end());
            continue;
        }
        // Without this test, clamping would move a range lying wholly outside the list onto its
        // first or last row.
        if (std::max(Request.First, Request.Last) < 0 || std::min(Request.First, Request.Last) >= Count)
            continue;
        // Walked in the request's direction, so selected rows are appended in that order.
        const int32 First = std::clamp(Request.First, 0, Count - 1);
        const int32 Last = std::clamp(Request.Last, 0, Count - 1);
        const int32 Step = Last >= First ? 1 : -1;
        // Ends on equality and not on a bound, so one loop serves both directions and a single
        // row: First 5 and Last 2 visits 5, 4, 3, 2.
        for (int32 Row = First;; Row += Step)
        {
            UZVSceneObject* Object = Displayed[static_cast<size_t>(Row)];
            if (Request.bSelected)
                SelectOnce(Selection, Object);
            else
                DeselectEverywhere(Selection, Object);
            if (Row == Last)
                break;
        }
    }
}
