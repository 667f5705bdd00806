#pragma once

// The settings panel of the mesh export tool: format, transform, the OBJ and GLB content options
// of the chosen format, and the "Export" button, which exports to one file.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UZVAppExportMeshesTool;

class UZVExportMeshesToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVExportMeshesToolUI, UZVInteractiveToolUI)

    /** Fills Panel with widgets bound to Tool's property sets, which must stay the same objects
        while the panel is shown. A null tool builds nothing. */
    virtual void Initialize(UZVAppExportMeshesTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
};

/** The name the application's panel table knows this class by. */
using UZVAppExportMeshesToolUI = UZVExportMeshesToolUI;
