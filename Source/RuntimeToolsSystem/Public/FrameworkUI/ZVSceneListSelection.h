#pragma once

// FZVSceneListSelection: the multi-selection gestures of the scene browser's list, kept apart from
// the drawing. The list reports each frame what the pointer and keys did over its rows (by display
// position); this turns a finished gesture into selection requests over display positions, and
// applies requests to a selection. A gesture ends on release (click, box drag) or on a key
// (Ctrl+A, Escape), so each gesture is one request batch and so one undoable change.

#include "CoreMinimal.h"
#include "ZorvaneCore/FunctionRef.h"

#include <vector>

class UZVSceneObject;

class FZVSceneListSelection
{
public:
    struct FRequest
    {
        enum class EType : uint8
        {
            /** Deselects everything; when bSelected, then selects every displayed row in order. */
            SetAll,
            /** Selects or deselects the displayed rows from First to Last (either direction). */
            SetRange,
        };
        EType Type = EType::SetAll;
        bool bSelected = false;
        int32 First = 0;
        int32 Last = 0;
        bool operator==(const FRequest&) const = default;
    };

    /** What happened over the list in one frame. Rows are display positions. */
    struct FFrameInput
    {
        bool bCtrl = false;
        bool bShift = false;
        /** The row whose item the primary button went down on this frame, or -1. */
        int32 PressedRow = -1;
        /** The primary button went down over the list but on no item (empty space). */
        bool bPressedInVoid = false;
        /** The primary button came up this frame. */
        bool bReleased = false;
        /** The pointer moved beyond the drag threshold since the press. */
        bool bDragging = false;
        float MouseY = 0.0f;
        /** The list's window has the keyboard focus and no text field is being edited. */
        bool bFocused = false;
        bool bSelectAllPressed = false;
        bool bEscapePressed = false;
    };

    /** Forgets the rows' extents of the last frame; call before reporting this frame's rows. */
    void BeginRows(int32 RowCount);
    /** The vertical extent of a drawn row, in screen pixels. */
    void SetRowExtent(int32 Row, float MinY, float MaxY);
    /** The object id of each displayed row, so the range anchor survives rows moving. */
    void SetRowObjectId(int32 Row, int32 ObjectId);

    /** Ends the frame: the requests of a gesture finished now (empty while none finished).
        IsRowSelected tells the current selection by display position. */
    std::vector<FRequest> EndFrame(const FFrameInput& Input, int32 SelectedCount,
                                   ZV::FunctionRef<bool(int32 Row)> IsRowSelected);

    /** While a box drag is under way: whether Row lies in the box (drawn highlighted). */
    bool IsRowInBox(int32 Row) const;
    bool IsBoxDragging() const { return bBoxActive; }
    /** Whether a box drag adds to the selection instead of replacing it. */
    bool IsBoxAdditive() const { return bBoxAdditive; }

    /** Applies Requests in order to Selection over the displayed objects; a selected object is listed
        once, a deselected one is removed wherever it occurs. Out-of-range rows are skipped. */
    static void ApplyRequests(const std::vector<FRequest>& Requests, const std::vector<UZVSceneObject*>& Displayed,
                              std::vector<UZVSceneObject*>& Selection);

private:
    std::vector<FRequest> ClickRequests(int32 Row, bool bCtrl, bool bShift, bool bRowSelected);
    std::vector<FRequest> BoxRequests(int32 SelectedCount) const;
    /** The anchor's current display position, or -1 when its object is no longer listed. */
    int32 AnchorRow() const;
    void EndPress();

    struct FRowExtent
    {
        float MinY = 0.0f;
        float MaxY = 0.0f;
    };
    std::vector<FRowExtent> RowExtents;
    std::vector<int32> RowObjectIds;

    /** The object of the last plain or Ctrl click; Shift-clicks select from it. */
    int32 AnchorObjectId = -1;
    bool bPressActive = false;
    int32 PressRow = -1;
    bool bBoxActive = false;
    bool bBoxAdditive = false;
    float BoxStartY = 0.0f;
    float BoxEndY = 0.0f;
};
