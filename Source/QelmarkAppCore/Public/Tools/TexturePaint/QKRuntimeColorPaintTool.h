#pragma once

// UQKRuntimeColorPaintTool: what the two colour-painting tools ("Pixel Paint", "Texture Paint")
// share on top of the texture-edit base: the modifier keys, the settings object restored at set-up
// and saved at shut-down with its nearest-filter flag bound to the working texture, "Reset to
// Defaults" (colours and channel mask included), the three actions (toggle nearest filtering, pick
// the paint or the erase colour) and the stroke flag. A subclass creates its settings once with
// CreateColorPaintSettings and keeps the typed pointer; its settings class has the fields PaintColor,
// EraseColor, ChannelFilter and bNearestFilter.

#include "InteractiveToolBuilder.h"
#include "InteractiveToolPropertySet.h"
#include "Tools/QKToolTargets.h"
#include "Tools/Common/QKModifierInputTargets.h"
#include "Tools/TexturePaint/QKRuntimeBaseTextureEditTool.h"
#include "UObject/SoftObjectPtr.h"
#include "Tools/ZVToolPanelUtils.h"

#include <functional>

class UQKRuntimeColorPaintTool : public UQKRuntimeBaseTextureEditTool, public FQKModifierInputTargets
{
    OBJECT_BODY(UQKRuntimeColorPaintTool, UQKRuntimeBaseTextureEditTool)

public:
    /** Saves the settings and ends the stroke flag, then shuts the base down; subclasses release
        their own parts first. */
    void Shutdown(EToolShutdownType ShutdownType) override;
    void RegisterActions(FInteractiveToolActionSet& ActionSet) override;
    /** Every setting back to its class default (colours and mask included). */
    void ResetSettingsToDefaults() override;
    void OnBeginHover(const FInputDeviceRay& Ray) override { OnUpdateHover(Ray); }

    /** Takes the colour under the cursor as the paint (or erase) colour. */
    virtual void PickColorUnderCursor(bool bErase) { (void)bErase; }
    bool IsInStroke() const { return bInStroke; }

protected:
    /** The localisation namespace of the tool's texts (its class name). */
    virtual FString GetTextNamespace() const { return "UQKRuntimeColorPaintTool"; }
    /** Creates the tool's settings (restored from the last run, shown in the panel, the nearest
        filter following them) and remembers them for the shared parts. Call once, in Setup, after
        the base's Setup. */
    template <class TSettings> TSettings* CreateColorPaintSettings()
    {
        auto* Created = NewObject<TSettings>(this);
        Created->RestoreProperties(this);
        AddToolPropertySource(Created);
        Created->template WatchProperty<bool>(Created->bNearestFilter, [this](bool bNearest) { SetNearestFilter(bNearest); });
        SetNearestFilter(Created->bNearestFilter);
        ColorPaintSettings = Created;
        NearestFilterSetting = &Created->bNearestFilter;
        // The generic reset leaves structures alone, so the colours and the mask are copied here.
        ResetColorPaintSettings = [Created] {
            ZV::ResetPropertySetToDefaults(Created);
            const TSettings* Defaults = GetDefault<TSettings>();
            Created->PaintColor = Defaults->PaintColor;
            Created->EraseColor = Defaults->EraseColor;
            Created->ChannelFilter = Defaults->ChannelFilter;
        };
        return Created;
    }

    bool bInStroke = false;

public:
    /** The builders' part: a tool of class TTool on the single selected mesh object, its working
        texture made from MaterialPath's material at InitialSize. */
    template <class TTool>
    static UInteractiveTool* BuildOnSelectedMesh(const FToolBuilderState& SceneState, const FSoftObjectPath& MaterialPath, int32 InitialSize)
    {
        auto* Tool = NewObject<TTool>(SceneState.ToolManager);
        Tool->InitializeFromTarget(SceneState.World, QK::GetSingleSelectedMeshSO(), MaterialPath.ToString(), InitialSize);
        return Tool;
    }

private:
    void ToggleNearestFilter();

    TObjectPtr<UInteractiveToolPropertySet> ColorPaintSettings;
    bool* NearestFilterSetting = nullptr;
    std::function<void()> ResetColorPaintSettings;
};
