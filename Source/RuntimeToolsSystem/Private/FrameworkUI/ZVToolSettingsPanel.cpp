/*
 * Picks and creates the settings UI for the tool that is running and keeps its windows in the root
 * widget list. OnToolStarted resets the shared Panel, chooses a UI and collects its extra panels;
 * OnToolEnded drops the UI and hands the extra panels over for removal. Neither touches the root
 * list: they set bPanelsDirty, and Update, which receives the list, does the adding and removing.
 */
#include "FrameworkUI/ZVToolSettingsPanel.h"

#include "FrameworkUI/ZVInteractiveToolUI.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "InteractiveTool.h"
#include "Tools/ZVAddBoxPrimitiveTool.h"
#include "Tools/ZVAddBoxPrimitiveToolUI.h"
#include "Tools/ZVAppExportMeshTool.h"
#include "Tools/ZVAppExportMeshesToolUI.h"
#include "Tools/Sculpt/ZVDynamicMeshSculptTool.h"
#include "Tools/Sculpt/ZVDynamicMeshSculptToolUI.h"
#include "Tools/Boolean/ZVMeshBooleanTool.h"
#include "Tools/Boolean/ZVMeshBooleanToolUI.h"
#include "Tools/AutoRepair/ZVMeshAutoRepairTool.h"
#include "Tools/AutoRepair/ZVMeshAutoRepairToolUI.h"
#include "Tools/MakeSolid/ZVMakeSolidTool.h"
#include "Tools/MakeSolid/ZVMakeSolidToolUI.h"
#include "Tools/Remesh/ZVRemeshMeshTool.h"
#include "Tools/Remesh/ZVRemeshMeshToolUI.h"
#include "Tools/ZVPlaneCutTool.h"
#include "Tools/ZVPlaneCutToolUI.h"
#include "Tools/TriSelect/ZVTriSelectTool.h"
#include "Tools/TriSelect/ZVTriSelectToolUI.h"
#include "Tools/ModelGridCreate/RuntimeCreateModelGridTool.h"
#include "Tools/ModelGridCreate/ZVCreateModelGridToolUI.h"
#include "Tools/ModelGridEditor/ModelGridEditorTool.h"
#include "Tools/ModelGridEditor/ZVModelGridEditorToolUI.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/RootWidgetList.h"

#include <array>
#include <span>

BEGIN_OBJECT_CLASS(UZVToolSettingsPanel, "RuntimeToolsSystem")
    OBJECT_PROPERTY(ActiveTool)
    OBJECT_PROPERTY(ActiveToolUI)
END_OBJECT_CLASS()

namespace
{
// One row of the typed settings panels: tools that are-a ToolClass get a panel made by Create.
struct FTypedToolUIRow
{
    // A function pointer and not a class pointer, so the table can be constexpr and the class
    // object is fetched when a row is tested.
    UClass* (*ToolClass)();
    UZVInteractiveToolUI* (*Create)(UInteractiveTool* Tool, UObject* Outer, std::shared_ptr<ZV::ControlPanel> Panel);
};

// Typed panels take their tool by its own class, so each row casts before it initialises.
template <typename TTool, typename TToolUI>
UZVInteractiveToolUI* CreateTypedPanel(UInteractiveTool* Tool, UObject* Outer, std::shared_ptr<ZV::ControlPanel> Panel)
{
    TToolUI* ToolUI = NewObject<TToolUI>(Outer);
    // The cast fits because CreateTypedToolUI calls a row's Create only after IsA has matched that
    // row's tool class.
    ToolUI->Initialize(Cast<TTool>(Tool), std::move(Panel));
    return ToolUI;
}

// Tested in order; the first row whose tool class the tool is-a wins. Rows are added here as the
// tools and their typed panels join the application.
constexpr FTypedToolUIRow TypedToolUIRows[] = {
    {&UModelGridEditorTool::StaticClass, &CreateTypedPanel<UModelGridEditorTool, UZVModelGridEditorToolUI>},
    {&UZVMeshBooleanTool::StaticClass, &CreateTypedPanel<UZVMeshBooleanTool, UZVMeshBooleanToolUI>},
    {&UZVAddBoxPrimitiveTool::StaticClass, &CreateTypedPanel<UZVAddBoxPrimitiveTool, UZVAddBoxPrimitiveToolUI>},
    {&UZVMakeSolidTool::StaticClass, &CreateTypedPanel<UZVMakeSolidTool, UZVMakeSolidToolUI>},
    {&UZVMeshAutoRepairTool::StaticClass, &CreateTypedPanel<UZVMeshAutoRepairTool, UZVMeshAutoRepairToolUI>},
    {&UZVRemeshMeshTool::StaticClass, &CreateTypedPanel<UZVRemeshMeshTool, UZVRemeshMeshToolUI>},
    {&UZVDynamicMeshSculptTool::StaticClass, &CreateTypedPanel<UZVDynamicMeshSculptTool, UZVDynamicMeshSculptToolUI>},
    {&UZVPlaneCutTool::StaticClass, &CreateTypedPanel<UZVPlaneCutTool, UZVPlaneCutToolUI>},
    {&UZVTriSelectTool::StaticClass, &CreateTypedPanel<UZVTriSelectTool, UZVTriSelectToolUI>},
    {&UZVAppExportMeshesTool::StaticClass, &CreateTypedPanel<UZVAppExportMeshesTool, UZVExportMeshesToolUI>},
};

std::span<const FTypedToolUIRow> GetTypedToolUIRows()
{
    return TypedToolUIRows;
}
} // namespace

UZVToolSettingsPanel::UZVToolSettingsPanel() = default;

UZVToolSettingsPanel::~UZVToolSettingsPanel() = default;

void UZVToolSettingsPanel::ResetPanel()
{
    if (!Panel)
        return;
    // The same panel serves one tool after another, so the options and title bar menu of the
    // previous tool must be cleared along with its widgets.
    Panel->Clear();
    Panel->HasAdvancedOptions = false;
    Panel->TitleBarMenu.reset();
    Panel->ShowTitleBarMenu = false;
}

// Returns null when there is no UI subsystem or when it makes no UI for the tool's class;
// OnToolStarted then goes on to its other choices.
UZVInteractiveToolUI* UZVToolSettingsPanel::CreateRegisteredToolUI(UInteractiveTool* Tool)
{
    UZVToolUISubsystem* ToolUI = UZVToolUISubsystem::GetInstance();
    if (!ToolUI)
        return nullptr;
    UZVInteractiveToolUI* Created = ToolUI->CreateToolUI(Tool->GetClass(), this);
    if (Created)
        Created->InitializeUI(Tool, Panel);
    return Created;
}

UZVInteractiveToolUI* UZVToolSettingsPanel::CreateTypedToolUI(UInteractiveTool* Tool)
{
    for (const FTypedToolUIRow& Row : GetTypedToolUIRows())
    {
        // IsA also accepts derived classes, so a row for a subclass has to stand before the row
        // for its base or it would not be reached.
        if (Tool->IsA(Row.ToolClass()))
            return Row.Create(Tool, this, Panel);
    }
    return nullptr;
}

void UZVToolSettingsPanel::OnToolStarted(UInteractiveTool* Tool)
{
    // Must precede the creation of a UI, since the new UI is given this same panel to fill.
    ResetPanel();
    ActiveToolUI = nullptr;
    ActiveTool = Tool;
    // A null tool leaves an emptied panel and no active UI.
    if (!Tool)
        return;

    ActiveToolUI = CreateRegisteredToolUI(Tool);
    // The create-grid tool's panel has its own rule, taken only when no registered panel serves it.
    if (!ActiveToolUI)
    {
        if (URuntimeCreateModelGridTool* CreateGridTool = Cast<URuntimeCreateModelGridTool>(Tool))
        {
            UZVCreateModelGridToolUI* CreateGridUI = NewObject<UZVCreateModelGridToolUI>(this);
            CreateGridUI->Initialize(CreateGridTool, Panel);
            ActiveToolUI = CreateGridUI;
        }
    }
    // A typed panel knows its tool better than a registered one, so it replaces it.
    if (UZVInteractiveToolUI* Typed = CreateTypedToolUI(Tool))
        ActiveToolUI = Typed;

    if (!ActiveToolUI)
        return;
    // The panels are only collected here along with their placement; Update puts them into the
    // root list.
    ActiveToolUI->AddExtraPanels([this](std::shared_ptr<ZV::Widget> Widget, const ZV::PanelPlacement& Placement) {
        ExtraPanels.push_back({std::move(Widget), Placement});
    });
    bPanelsDirty = true;
}

void UZVToolSettingsPanel::OnToolEnded(UInteractiveTool* Tool)
{
    (void)Tool;
    // Handed to Update because there is no root list at this point. ExtraPanels is emptied so that
    // the next tool starts its own set.
    PanelsToRemove = ExtraPanels;
    ExtraPanels.clear();
    if (Panel)
        Panel->Clear();
    ActiveToolUI = nullptr;
    ActiveTool = nullptr;
    bPanelsDirty = true;
}

void UZVToolSettingsPanel::Update(ZV::RootWidgetList& Root)
{
    // The flag is not cleared in this method, so once it is set the work below is repeated on each
    // call.
    if (!bPanelsDirty)
        return;
    // Done before the early return further down, so the windows of an ended tool go away even when
    // no other tool has started.
    for (const FExtraPanel& Extra : PanelsToRemove)
        Root.Remove(Extra.Widget);
    PanelsToRemove.clear();
    // Taken out and added again every frame, so the tool's windows are drawn over the others.
    Root.Remove(Panel);
    for (const FExtraPanel& Extra : ExtraPanels)
        Root.Remove(Extra.Widget);
    // The main panel was taken out just above, so returning here leaves it hidden while there is
    // no tool UI.
    if (!ActiveToolUI || !Panel)
        return;
    Root.FindOrAdd(Panel, UZVToolUISubsystem::ToolSettingsPlacement());
    for (const FExtraPanel& Extra : ExtraPanels)
        Root.FindOrAdd(Extra.Widget, Extra.Placement);
}
