#pragma once

// The settings panels of the "Pixel Paint" and "Texture Paint" tools, found through their tool
// classes: colours, stroke alpha, brush shape and the stamp picker with its options (texture paint),
// channel mask, filtering, the material slot selector (texture paint, objects with several slots)
// and the "Reset to Defaults" menu.

#include "FrameworkUI/ZVInteractiveToolUI.h"

class UQKRuntimePixelPaintToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKRuntimePixelPaintToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};

class UQKRuntimeTexturePaintToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKRuntimeTexturePaintToolUI, UZVInteractiveToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
