#pragma once

// UZVToolPalette: the column of tool buttons at the top-left of the window, on the tabs "Model"
// and "Texture". Each button starts its tool by its registered name. The rows are rebuilt from the
// tool manager's registered tools whenever the tool set changes or the user switches tabs.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>

class UZVToolManager;

namespace ZV
{
class ControlPanel;
}

class UZVToolPalette : public UObject
{
    OBJECT_BODY(UZVToolPalette, UObject)

    UZVToolPalette();
    ~UZVToolPalette() override;

    /** Shows Manager's tools (null allowed: the panel keeps its tabs and stays empty). Always
        replaces Panel by a new panel, so the caller must put the new Panel in the root list. */
    void UpdateToolSet(UZVToolManager* Manager);
    /** Refills Panel with the current tab's buttons in sort-key order, with gaps between the key
        bands. Does nothing without a panel or once the tool manager is gone. */
    void RebuildToolList();

    /** The tab's category bit in the tool records: 2 for "Texture" (tab 1), 1 otherwise. */
    static uint8 CategoryBitForTab(int32 Tab);

    /** The palette's top-level widget; replaced by every UpdateToolSet. */
    std::shared_ptr<ZV::ControlPanel> Panel;
    TWeakObjectPtr<UZVToolManager> ToolManager;
    /** 0 "Model", 1 "Texture". */
    int32 CurrentTab = 0;
};
