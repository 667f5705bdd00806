#pragma once

// The "Feature Eraser" panel: grow or shrink the erased region, the hole-fill and UV-island settings
// (each change rebuilds the fill region through the tool's watchers), the infill model with its
// context, mask, bleed and tone settings and prompt, the "Generate Infill" button that reads
// "Generating" while a request is out, and the exponential-map patch overlay. It keeps no state of
// its own: widgets bind to the tool's settings or call the tool through a weak reference.

#include "Tools/Common/QKModelToolUI.h"

class UQKFeatureEraserToolUI : public UQKModelToolUI
{
    OBJECT_BODY(UQKFeatureEraserToolUI, UQKModelToolUI)

    UClass* GetToolClass() const override;
    /** Builds the panel; does nothing for a tool of another class. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
