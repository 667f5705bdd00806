#pragma once

// The settings panel of the "Measure" tool: mode, direction, axes, snapping and decimals; the
// current, average, minimum and maximum texts; saving, clearing and naming measurements; CSV
// export; and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"
#include "UObject/WeakObjectPtr.h"

class UQKMeasureTool;

class UQKMeasureToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKMeasureToolUI, UZVInteractiveToolUI)

public:
    UClass* GetToolClass() const override;
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;

    /** Asks for a file and writes the saved measurements as CSV; nothing when there are none or the
        tool is gone; a failed write shows "Error writing CSV to file <path>". */
    void ExportMeasurementsCSV();

    TWeakObjectPtr<UQKMeasureTool> ToolWeakPtr;
};
