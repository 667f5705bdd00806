// The segmentation panel's widgets. Closures that read or drive the tool hold a weak reference and
// answer false, an empty text or the idle label once the tool has gone; closures that only read
// settings hold the settings object, which the tool owns for as long as the panel lives.

#include "Tools/Segmentation/QKMeshSegmentToolUI.h"

#include "Misc/App.h"
#include "Tools/Segmentation/QKMeshSegmentTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

#include <cmath>
#include <cstdio>

// Builds the segmentation tool's control panel and ties its widgets to a running tool.
// InitializeUI adds four groups in turn: modes, actions, markers with selection edits, and info.
// Setting widgets write straight into the settings object, while commands reach the tool through
// Call and conditions read it through Ask. The main and capture buttons poll the tool's state
// flags for their label and tint, so the tool never has to notify the panel when work starts or
// finishes. The Add and Subtract buttons are different: a watch on MainMode switches their
// visibility.
BEGIN_OBJECT_CLASS(UQKMeshSegmentToolUI, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
using namespace ZV::WidgetFactory;
using FWeakTool = TWeakObjectPtr<UQKMeshSegmentTool>;

const ZV::Vector4<float> BusyColor{0.95f, 0.55f, 0.1f, 1.0f};

bool IsStreamMode(EQKMeshSegmentMode Mode)
{
    return Mode == EQKMeshSegmentMode::StreamAuto || Mode == EQKMeshSegmentMode::StreamManual;
}

/** "Text" followed by one to three dots, cycling twice a second. */
std::string WithDots(const char* Text)
{
    // The count steps every half second, so a full round of three takes 1.5 seconds. At 10.6 s,
    // floor(21.2) is 21, 21 % 3 is 0 and one dot shows; at 11.0 s, 22 % 3 is 1 and two dots show.
    const int Dots = int(std::floor(2.0 * FApp::GetCurrentTime())) % 3 + 1;
    return std::string(Text) + std::string(size_t(Dots), '.');
}

std::string Format(const char* Pattern, int A, int B)
{
    char Buffer[96];
    // Longer text is cut to fit the buffer and still terminated. The pattern may use at most two
    // int values; if it uses fewer, the surplus arguments are ignored.
    std::snprintf(Buffer, sizeof(Buffer), Pattern, A, B);
    return Buffer;
}

/** A button whose label, enabled state and tint are asked for every time it is drawn. */
std::shared_ptr<ZV::ActionButton> DynamicButton(std::function<std::string()> Label, std::function<void()> Run,
                                                std::function<bool()> Enabled, std::function<bool(ZV::Vector4<float>&)> Tint)
{
    auto Text = std::make_shared<ZV::TextAccessor>();
    // Filled once here so that the accessor holds a valid text from the start. This has to come
    // before Label is moved into the getter below.
    Text->Text = Label();
    // The getter lives inside the accessor it rewrites, so the raw pointer cannot dangle.
    Text->Getter = [Raw = Text.get(), Label = std::move(Label)]() -> const std::string& {
        // Returns a reference to the accessor's own string, which stays valid until the next call
        // rewrites it. Capturing the shared pointer instead of the raw one would make the accessor
        // own itself, and it would never be freed.
        Raw->Text = Label();
        return Raw->Text;
    };
    auto Action = std::make_shared<ZV::ActionSource>();
    Action->Action = std::move(Run);
    Action->EnabledIf = std::move(Enabled);
    auto Button = std::make_shared<ZV::ActionButton>(Text, Action);
    Button->Tint = std::move(Tint);
    return Button;
}

void SetFullWidth(const std::shared_ptr<ZV::Widget>& Widget) { Widget->SetFlags(Widget->GetFlags() | ZV::Widget::HideLabel); }

/** Runs Command on the tool while it lives. */
std::function<void()> Call(FWeakTool Tool, void (UQKMeshSegmentTool::*Command)())
{
    return [Tool, Command]() {
        if (UQKMeshSegmentTool* Live = Tool.Get())
            (Live->*Command)();
    };
}

/** Asks Query of the tool; false once it has gone. */
std::function<bool()> Ask(FWeakTool Tool, std::function<bool(const UQKMeshSegmentTool&)> Query)
{
    return [Tool, Query = std::move(Query)]() {
        const UQKMeshSegmentTool* Live = Tool.Get();
        // Settings is tested before the query runs, so the queries passed in can use T.Settings
        // without a check of their own.
        return Live && Live->Settings && Query(*Live);
    };
}

bool HasPromptFor(const UQKMeshSegmentTool& T)
{
    // Bounds mode needs a finished box; the other modes go by the prompt text. Settings must be
    // set, which holds for the callers here because they come through Ask.
    return T.Settings->MainMode == EQKMeshSegmentMode::Bounds ? T.bHasBox : !T.Settings->Prompt.empty();
}

void AddModeWidgets(ZV::ControlPanel& Panel, UQKMeshSegmentToolSettings* Settings)
{
    Panel.AddWidget(EnumDropDown("Mode", &Settings->MainMode,
                                 {{0, "Prompt (SAM3)", ""}, {1, "Bounds (SAM2)", ""}, {2, "Stream (Auto)", ""}, {3, "Stream (Manual)", ""}},
                                 {})
                        .Get());
    // The leading number of each entry is the value to store, not its place in the list, as 1, 2
    // and 4 show. It has to stay in step with the enum, as do 0, 1 and 3 for the track model.
    Panel.AddWidget(EnumDropDown("Downsample", &Settings->Downsample, {{1, "1x", ""}, {2, "2x", ""}, {4, "4x", ""}}, {}).Get());
    Panel.AddWidget(EnumDropDown("Track Model", &Settings->StreamModel, {{0, "SAM2.1 HieraTiny", ""}, {1, "SAM3", ""}, {3, "EdgeTAM", ""}},
                                 [Settings]() { return IsStreamMode(Settings->MainMode); })
                        .SetAdvanced(true)
                        .Get());
    auto Prompt = PromptEntry("Prompt", QK::WidgetTextFromSettingsString(Settings, &Settings->Prompt),
                              QK::SetSettingsStringFromWidgetText(Settings, &Settings->Prompt),
                              [Settings]() { return Settings->MainMode == EQKMeshSegmentMode::Prompt; })
                      .SetAdvanced(true)
                      .Get();
    SetFullWidth(Prompt);
    Panel.AddWidget(Prompt);
    Panel.AddWidget(SliderFloat("Confidence", &Settings->MinConfidence, {0.0, 1.0}, {0.0, 1.0},
                                [Settings]() { return Settings->MainMode == EQKMeshSegmentMode::Prompt; })
                        .SetAdvanced(true)
                        .Get());
}

// One button serves as Segment, Start and Stop. The label, action, enabled state and tint each
// work out the current role for themselves from the mode and the state flags, so a new state has
// to be added to all four.
std::shared_ptr<ZV::ActionButton> MakeMainButton(FWeakTool Tool)
{
    const auto Label = [Tool]() -> std::string {
        const UQKMeshSegmentTool* T = Tool.Get();
        if (!T || !T->Settings)
            return "Segment";
        if (!IsStreamMode(T->Settings->MainMode))
            return T->bSegmentInFlight ? WithDots("Computing") : "Segment";
        // Tested before bStreamBusy, so a running stream that is busy with a capture still reads
        // "Stop" and not "Starting".
        if (T->bStreamActive)
            return "Stop";
        return T->bStreamBusy ? WithDots("Starting") : "Start";
    };
    const auto Run = [Tool]() {
        UQKMeshSegmentTool* T = Tool.Get();
        if (!T || !T->Settings)
            return;
        // Follows the same order of tests as the label, so a click does what the button says. It
        // does not check the busy flags; the enabled state below does that.
        if (!IsStreamMode(T->Settings->MainMode))
            T->SegmentReplace();
        else if (T->bStreamActive)
            T->EndStream();
        else
            T->BeginStream();
    };
    const auto Enabled = Ask(Tool, [](const UQKMeshSegmentTool& T) {
        // A new request has to wait until the last one is done, and it needs a box or a prompt to
        // work from.
        if (!IsStreamMode(T.Settings->MainMode))
            return !T.bSegmentInFlight && HasPromptFor(T);
        // Stopping is possible whenever a stream is active, even a busy one. Starting needs a box
        // or some selected triangles to track, and no start already under way: with a box drawn
        // but bStreamBusy set, the button is disabled.
        return T.bStreamActive || ((T.bHasBox || !T.SelectedTriangles.empty()) && !T.bStreamBusy);
    });
    const auto Tint = [Tool](ZV::Vector4<float>& Color) {
        const UQKMeshSegmentTool* T = Tool.Get();
        if (!T || !T->Settings)
            return false;
        // The tint applies only when the function returns true, and Color is written only in that
        // case. An active stream that is capturing shows "Stop" in the busy colour.
        const bool bBusy = IsStreamMode(T->Settings->MainMode) ? T->bStreamBusy : T->bSegmentInFlight;
        if (bBusy)
            Color = BusyColor;
        return bBusy;
    };
    return DynamicButton(Label, Run, Enabled, Tint);
}

void AddActionWidgets(ZV::ControlPanel& Panel, FWeakTool Tool, UQKMeshSegmentToolSettings* Settings)
{
    Panel.AddWidget(MakeMainButton(Tool));

    // Adding and subtracting need a selection to combine with, which the plain Segment button does
    // not ask for.
    const auto CanCombine = Ask(Tool, [](const UQKMeshSegmentTool& T) {
        return !T.bSegmentInFlight && !T.SelectedTriangles.empty() && HasPromptFor(T);
    });
    auto Add = Button("Add", Call(Tool, &UQKMeshSegmentTool::SegmentAdd), CanCombine)
                   .SetTooltip("Run another segment and union its result into the current selection")
                   .Get();
    auto Subtract = Button("Subtract", Call(Tool, &UQKMeshSegmentTool::SegmentSubtract), CanCombine)
                        .SetTooltip("Run another segment and remove its result from the current selection")
                        .Get();
    // Sets the visibility for the mode the panel is built in; the watch below handles later mode
    // changes.
    const bool bVisible = !IsStreamMode(Settings->MainMode);
    Add->SetVisible(bVisible);
    Subtract->SetVisible(bVisible);
    Panel.AddRow(Add, Subtract, nullptr);
    // The watch is held by the settings object, which can outlive these widgets. Strong pointers
    // would keep the buttons alive with it; with weak ones the callback skips a button that is
    // gone.
    std::weak_ptr<ZV::Widget> WeakAdd = Add, WeakSubtract = Subtract;
    Settings->WatchProperty<EQKMeshSegmentMode>(Settings->MainMode, [WeakAdd, WeakSubtract](EQKMeshSegmentMode Mode) {
        for (const auto& Weak : {WeakAdd, WeakSubtract})
            if (auto Widget = Weak.lock())
                Widget->SetVisible(!IsStreamMode(Mode));
    });

    auto Capture = DynamicButton(
        [Tool]() -> std::string {
            const UQKMeshSegmentTool* T = Tool.Get();
            // Covers a missing tool too: the label then falls back to the idle text.
            return T && T->bStreamBusy ? WithDots("Capturing") : "Add Capture";
        },
        Call(Tool, &UQKMeshSegmentTool::AddCapture),
        Ask(Tool, [](const UQKMeshSegmentTool& T) { return T.Settings->MainMode == EQKMeshSegmentMode::StreamManual && T.bStreamActive; }),
        [Tool](ZV::Vector4<float>& Color) {
            const UQKMeshSegmentTool* T = Tool.Get();
            if (!T || !T->bStreamBusy)
                return false;
            Color = BusyColor;
            return true;
        });
    Capture->SetFlags(Capture->GetFlags() | ZV::Widget::Advanced);
    Panel.AddWidget(Capture);

    Panel.AddWidget(Button("Clear",
                           [Tool]() {
                               UQKMeshSegmentTool* T = Tool.Get();
                               if (!T)
                                   return;
                               // In a stream mode the stream is ended before the selection is
                               // emptied, whether or not it has become active. No undo step comes
                               // from clearing there, because EmitSelectionChange records nothing
                               // in stream modes.
                               if (T->Settings && IsStreamMode(T->Settings->MainMode))
                                   T->EndStream();
                               T->ClearSelection();
                           },
                           {})
                        .Get());
}

void AddMarkerAndEditWidgets(ZV::ControlPanel& Panel, FWeakTool Tool)
{
    // Shared by the button and the count line, so the count appears exactly when there is
    // something to clear.
    const auto HasMarkers = Ask(Tool, [](const UQKMeshSegmentTool& T) { return !T.PositiveMarkers.empty() || !T.NegativeMarkers.empty(); });
    Panel.AddSection("Markers");
    Panel.AddWidget(Button("Clear Markers", Call(Tool, &UQKMeshSegmentTool::ClearMarkers), HasMarkers)
                        .SetTooltip("Remove all positive/negative point markers (Shift+click adds positive, Ctrl+click adds negative)")
                        .Get());
    auto Count = TextView("MarkerCount",
                          [Tool]() -> std::string {
                              const UQKMeshSegmentTool* T = Tool.Get();
                              // The sizes are cast because the pattern's %d expects int, and
                              // size_t would not match it.
                              return T ? Format("%d Positive, %d Negative", int(T->PositiveMarkers.size()), int(T->NegativeMarkers.size()))
                                       : std::string();
                          },
                          false)
                     .SetVisibleIf(HasMarkers)
                     .Get();
    SetFullWidth(Count);
    Panel.AddWidget(Count);

    Panel.AddSection("Selection Edits");
    // Neither button has an enabled condition. Both commands return at once when nothing is
    // selected, so a click is then harmless.
    Panel.AddRow(Button("Filter", Call(Tool, &UQKMeshSegmentTool::FilterSelection), {})
                     .SetTooltip("Reduce the selection to its largest connected component")
                     .Get(),
                 Button("Fill Holes", Call(Tool, &UQKMeshSegmentTool::FillSmallHoles), {})
                     .SetTooltip("Add small non-selected regions adjacent to the selection (each under 25% of selection size)")
                     .Get(),
                 nullptr);
}

void AddInfoWidgets(ZV::ControlPanel& Panel, FWeakTool Tool, UQKMeshSegmentToolSettings* Settings)
{
    Panel.AddSection("Info");
    // Writes the setting directly. The watch that the tool registers in Setup picks the change up
    // and updates the plane's visibility.
    Panel.AddWidget(Checkbox("Show Plane", &Settings->bShowCapturePlane, {}).Get());
    auto Resolution = TextView("Resolution",
                               [Tool]() -> std::string {
                                   const UQKMeshSegmentTool* T = Tool.Get();
                                   if (!T)
                                       return {};
                                   // Format takes two numbers, so the line is built from two
                                   // calls, for example "(1920 x 1080) -> (960 x 540)". It stays
                                   // hidden until both widths are above zero.
                                   return Format("(%d x %d)", T->ViewportSize.X, T->ViewportSize.Y) + " -> " +
                                          Format("(%d x %d)", T->ImageSize.X, T->ImageSize.Y);
                               },
                               false)
                          .SetVisibleIf(Ask(Tool, [](const UQKMeshSegmentTool& T) { return T.ViewportSize.X > 0 && T.ImageSize.X > 0; }))
                          .Get();
    SetFullWidth(Resolution);
    Panel.AddWidget(Resolution);
    auto Result = TextView("SegmentResult",
                           [Tool]() -> std::string {
                               const UQKMeshSegmentTool* T = Tool.Get();
                               if (!T)
                                   return {};
                               // Below 1 covers both "none dropped" and the -1 that ClearSelection
                               // sets. Counts of 5 and 2 read "5 masks (2 filtered)", while 5 and
                               // 0 read "5 masks". With a mask count of -1 the whole line is
                               // hidden, so that value is not shown.
                               return T->LastDroppedMaskCount < 1 ? Format("%d masks", T->LastMaskCount, 0)
                                                                  : Format("%d masks (%d filtered)", T->LastMaskCount, T->LastDroppedMaskCount);
                           },
                           false)
                      .SetVisibleIf(Ask(Tool, [](const UQKMeshSegmentTool& T) { return T.LastMaskCount >= 0; }))
                      .Get();
    SetFullWidth(Result);
    Panel.AddWidget(Result);
}
} // namespace

UClass* UQKMeshSegmentToolUI::GetToolClass() const { return UQKMeshSegmentTool::StaticClass(); }

void UQKMeshSegmentToolUI::InitializeUI(UInteractiveTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    auto* Segment = Cast<UQKMeshSegmentTool>(Tool);
    // All three are needed by the widget builders, which do not check them again. If one is
    // missing, the panel is left untouched.
    if (!Segment || !Panel || !Segment->Settings)
        return;
    SetControlPanel(Panel);
    UQKMeshSegmentToolSettings* Settings = Segment->Settings.Get();
    // The closures share this weak handle instead of a raw tool pointer, so a widget drawn after
    // the tool has gone finds nothing and falls back to its idle answer.
    const FWeakTool Weak(Segment);
    AddModeWidgets(*Panel, Settings);
    AddActionWidgets(*Panel, Weak, Settings);
    AddMarkerAndEditWidgets(*Panel, Weak);
    AddInfoWidgets(*Panel, Weak, Settings);
    ZV::SetResetToDefaultsMenu(*Panel, Segment);
    DownloadDialog = QK::CreateSegmentationWeightsDialog(this);
}
