#pragma once

// The settings panel of the ModelGrid editor: the editing mode and the Model settings (cell type,
// draw mode, edit type, work plane, orientation), all bound to the tool's fields, which the tool
// reads itself; and a palette of draw modes pinned centred at the top of the viewport.

#include "FrameworkUI/ZVInteractiveToolUI.h"

#include <memory>

class UModelGridEditorTool;

namespace ZV
{
class Toolbar;
}

class UZVModelGridEditorToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UZVModelGridEditorToolUI, UZVInteractiveToolUI)

    /** Builds the panel into Panel, then the palette. A tool without settings builds nothing. */
    virtual void Initialize(UModelGridEditorTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel);
    /** Replaces the palette: one toggle per draw mode, on while Model mode draws in that mode. */
    virtual void MakeSubToolsPalette(UModelGridEditorTool* Tool);
    /** Offers the palette, anchored at the top centre of the viewport. */
    void AddExtraPanels(const FAddPanelFunction& AddPanel) override;

    std::shared_ptr<ZV::Toolbar> SubToolsPalette;
};
