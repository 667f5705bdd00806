// The colour-painting tools' shared shut-down, reset and actions.

#include "Tools/TexturePaint/QKRuntimeColorPaintTool.h"

#include "UObject/Reflection.h"

// Gives the painting tools their common behaviour around a stroke: saving settings at shut-down,
// restoring defaults through a callback, flipping the texture filter and binding keys. The
// settings object, the filter flag and the reset callback are tested before use, so a tool that
// has not supplied them gets no action instead of a crash.
BEGIN_OBJECT_CLASS(UQKRuntimeColorPaintTool, "QelmarkAppCore")
    CLASS_FLAGS(CLASS_Abstract)
END_OBJECT_CLASS()

void UQKRuntimeColorPaintTool::Shutdown(EToolShutdownType ShutdownType)
{
    // Saved for a cancel as well: discarding texture edits does not discard the chosen colours and
    // options.
    if (ColorPaintSettings)
        ColorPaintSettings->SaveProperties(this);
    bInStroke = false;
    UQKRuntimeBaseTextureEditTool::Shutdown(ShutdownType);
}

void UQKRuntimeColorPaintTool::ResetSettingsToDefaults()
{
    if (ResetColorPaintSettings)
        ResetColorPaintSettings();
}

void UQKRuntimeColorPaintTool::ToggleNearestFilter()
{
    if (!NearestFilterSetting || !ColorPaintSettings)
        return;
    *NearestFilterSetting = !*NearestFilterSetting;
    // The filter is applied directly here. The silent update then makes the watchers accept the
    // new value without reporting it as a change, and the notification tells the user interface.
    SetNearestFilter(*NearestFilterSetting);
    ColorPaintSettings->SilentUpdateWatched();
    NotifyOfPropertyChangeByTool(ColorPaintSettings.Get());
}

void UQKRuntimeColorPaintTool::RegisterActions(FInteractiveToolActionSet& ActionSet)
{
    // The texts belong to each tool's own localisation namespace.
    const FString Namespace = GetTextNamespace();
    ActionSet.RegisterAction(this, 10100, "ToggleNearest", FText(Namespace, "ToggleNearest", "Toggle Nearest Filtering"),
                             FText(Namespace, "ToggleNearest_Tooltip", "Toggle the active filtering mode between Nearest and texture default"),
                             EModifierKey::None, FKey("N"), [this]() { ToggleNearestFilter(); });
    // This action and the next share the G key and differ by Control; the flag passed on decides
    // which of the two colours receives the sample.
    ActionSet.RegisterAction(this, 10200, "PickColor", FText(Namespace, "PickColor", "Pick Paint Color"),
                             FText(Namespace, "PickColor_Tooltip", "Sample the color under the cursor as the Paint color"),
                             EModifierKey::Shift, FKey("G"), [this]() { PickColorUnderCursor(false); });
    ActionSet.RegisterAction(this, 10201, "PickErase", FText(Namespace, "PickErase", "Pick Erase Color"),
                             FText(Namespace, "PickErase_Tooltip", "Sample the color under the cursor as the Erase color"),
                             EModifierKey::Control | EModifierKey::Shift, FKey("G"), [this]() { PickColorUnderCursor(true); });
}
