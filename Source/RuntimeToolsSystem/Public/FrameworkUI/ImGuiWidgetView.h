#pragma once

// The widget view: draws the ZorvaneUI widget model with Dear ImGui once per frame. Every function
// here runs on the game thread inside a begun ImGui frame, with the window it draws into current.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "ZorvaneUI/RootWidgetList.h"
#include "ZorvaneUI/Widget.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

/** The edits of one frame. Drawers never change a value while a window is drawn: they append an
    action here, and the owner runs all actions in order after the frame's last window. */
struct UIActionList
{
    std::vector<std::function<void()>> Actions;

    /** Runs every action in the order added, including actions appended while running, then empties
        the list. */
    void RunAll();
};

/** How a value drawer lays out its label. */
struct DrawWidgetState
{
    /** Label in a left column of LabelColumnWidth pixels, control filling the rest of the row. */
    bool UseLabelColumn = false;
    int32 LabelColumnWidth = 0;
};

/** The interface's widget view; the interface hooks draw the frame on its behalf. */
class UImGuiWidgetView : public UObject
{
    OBJECT_BODY(UImGuiWidgetView, UObject)
};

/** Draws one root entry as its window (control panel, toolbar or hotkey table). The widget is kept
    alive for the call, so an edit that removes the entry from its list cannot free it mid-draw. */
void DrawTopLevelWidget(const std::shared_ptr<ZV::RootWidgetListEntry>& Entry, UIActionList& ActionList);

/** Draws one widget of any kind that may stand inside a window; disabled widgets are greyed out. */
void DrawWidget(ZV::Widget& Widget, UIActionList& ActionList, const DrawWidgetState& State);

/** Draws one row of a panel section: a lone widget directly, several in a table of equal columns.
    Absent and undrawable widgets take no space. */
void DrawWidgetRow(std::span<const std::shared_ptr<ZV::Widget>> Row, UIActionList& ActionList,
                   const DrawWidgetState& State);

/** Opens the label table of a value widget when State uses a label column; then draws Label in the
    left cell and rewrites Label to "##" + Label so the control keeps its identifier without text.
    Pair it with EndLabelledWidgetRow after the control. */
void BeginLabelledWidgetRow(std::string& Label, const DrawWidgetState& State);
/** Ends the label table that BeginLabelledWidgetRow opened, if it opened one. */
void EndLabelledWidgetRow();
/** True between a BeginLabelledWidgetRow that opened a table and its EndLabelledWidgetRow. */
bool IsLabelRowOpen();

/** Shows Widget's Tooltip while the last drawn item is hovered. */
void DrawWidgetTooltip(ZV::Widget& Widget);

/** The width Widget needs in one row, in whole pixels; writes its label's width to LabelWidth for the
    kinds that have a label column (and 0 for buttons). */
float MeasureWidgetWidth(ZV::Widget& Widget, float& LabelWidth);
/** The width of Widget's label text for the kinds whose labels form the label column, else 0. */
float MeasureWidgetLabel(ZV::Widget& Widget);
