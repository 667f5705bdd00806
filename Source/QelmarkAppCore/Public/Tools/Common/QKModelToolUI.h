#pragma once

// UQKModelToolUI: the base of the settings panels of the tools that run downloadable models
// (segmentation, feature eraser, projection edit, stamp-based edit). Each holds the weights download
// dialog of its model's service, made at the end of its InitializeUI, and hands it to the panel host
// as an extra panel centred on the viewport's work area; the dialog itself decides when it shows.
// The QK functions make those dialogs and bind a panel's prompt entry to a settings string.

#include "FrameworkUI/ZVInteractiveToolUI.h"
#include "UObject/ObjectPtr.h"

#include <functional>
#include <string>

class UQKWeightsDownloadDialog;

class UQKModelToolUI : public UZVInteractiveToolUI
{
    OBJECT_BODY(UQKModelToolUI, UZVInteractiveToolUI)

    /** Hands DownloadDialog's panel to the host; nothing when there is no dialog or no panel. */
    void AddExtraPanels(const FAddPanelFunction& AddPanel) override;

    /** The download dialog of this panel's model service; null when that service is missing. */
    TObjectPtr<UQKWeightsDownloadDialog> DownloadDialog;
};

namespace QK
{
/** A dialog following the segmentation service's weights downloads, whose Cancel cancels them;
    null when the service is not running. */
UQKWeightsDownloadDialog* CreateSegmentationWeightsDialog(UObject* Outer);
/** The same for the local diffusion service. */
UQKWeightsDownloadDialog* CreateDiffusionWeightsDialog(UObject* Outer);

/** The getter and setter a panel gives a prompt entry for the string field *Field of Owner; both
    do nothing (the getter answers "") once Owner is gone. Neither records undo. */
std::function<std::string()> WidgetTextFromSettingsString(UObject* Owner, FString* Field);
std::function<void(std::string)> SetSettingsStringFromWidgetText(UObject* Owner, FString* Field);
} // namespace QK
