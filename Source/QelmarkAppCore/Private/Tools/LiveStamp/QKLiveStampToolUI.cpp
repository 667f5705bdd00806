// The live stamp panel.

#include "Tools/LiveStamp/QKLiveStampToolUI.h"

#include "Tools/LiveStamp/QKLiveStampTool.h"
#include "Tools/Stamps/QKStampPickerWidget.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

// Fills the live stamp tool's panel with widgets that edit the tool's settings object or call back
// into the tool. InitializeUI runs against an already set-up tool, because it needs Settings to
// exist. The picker and the Apply button reach the tool through a weak pointer and do nothing
// useful once it is gone, while the sliders and the checkbox write straight into the settings.
BEGIN_OBJECT_CLASS(UQKLiveStampToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

UClass* UQKLiveStampToolUI::GetToolClass() const { return UQKLiveStampTool::StaticClass(); }

void UQKLiveStampToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* StampTool = Cast<UQKLiveStampTool>(Tool);
    // A tool of another class, a null panel or a tool without settings leaves the panel untouched,
    // before SetControlPanel is called.
    if (!StampTool || !Panel || !StampTool->Settings)
        return;
    SetControlPanel(Panel);
    UQKLiveStampToolSettings* Settings = StampTool->Settings.Get();
    // The callbacks below can outlive this call, so they hold the tool weakly and test it each
    // time: a dead tool yields an empty library and index -1.
    TWeakObjectPtr<UQKLiveStampTool> WeakTool(StampTool);

    Panel->AddSection("Stamp");
    Panel->AddWidget(std::make_shared<QK::StampPickerWidget>(
        [WeakTool]() { return WeakTool.IsValid() ? WeakTool->GetStampLibrary() : std::shared_ptr<FQKStampLibrary>(); },
        [WeakTool]() { return WeakTool.IsValid() && WeakTool->Settings ? WeakTool->Settings->ActiveStampIndex : -1; },
        [WeakTool](int32 Index) {
            if (WeakTool.IsValid())
                WeakTool->SetActiveStampIndex(Index);
        }));
    // Bound by address, so the settings object has to live as long as this widget does.
    Panel->AddWidget(SliderFloat("Radius", &Settings->StampRadius, {1.0, 1000.0}, {1.0, 1000.0}, {})
                         .SetTooltip("Radius of the stamp patch on the mesh, in world units")
                         .Get());
    Panel->AddWidget(SliderFloat("Rotation", &Settings->StampRotation, {-180.0, 180.0}, {-180.0, 180.0}, {})
                         .SetTooltip("Rotation of the stamp around the surface normal, in degrees")
                         .Get());
    Panel->AddWidget(Button("Apply Stamp",
                            [WeakTool]() {
                                if (WeakTool.IsValid())
                                    WeakTool->ApplyStamp();
                            },
                            {})
                         .SetTooltip("Composite the active stamp into the texture at the current ROI")
                         .Get());
    Panel->AddSection("Debug");
    Panel->AddWidget(Checkbox("Show Center", &Settings->bShowCenter, {}).Get());
    ZV::SetResetToDefaultsMenu(*Panel, StampTool);
}
