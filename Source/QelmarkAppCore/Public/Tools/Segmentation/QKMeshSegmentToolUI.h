#pragma once

// The settings panel of the segmentation tool: the mode, downsampling and tracking model, the text
// prompt and its confidence, the main Segment / Start / Stop button with Add and Subtract, the
// stream's Add Capture, the marker and selection-edit rows and what the last capture and result
// were. Widgets read the tool's state every frame and reach the tool through a weak reference; the
// weights download dialog of the segmentation service sits beside the panel.

#include "Tools/Common/QKModelToolUI.h"

class UQKMeshSegmentToolUI : public UQKModelToolUI
{
    OBJECT_BODY(UQKMeshSegmentToolUI, UQKModelToolUI)

    UClass* GetToolClass() const override;
    /** Builds nothing unless Tool is a UQKMeshSegmentTool. */
    void InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel) override;
};
