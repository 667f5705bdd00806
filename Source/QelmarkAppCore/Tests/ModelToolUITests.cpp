// The shared pieces of the model-driven tool panels: the download dialog that follows a service's
// weights downloads and is handed to the panel host, its Cancel, and the prompt bindings.

#include "AppHotkeysFixture.h"

#include "Sam3CppSubsystem.h"
#include "StableDiffusionCppSubsystem.h"
#include "Tools/Common/QKModelToolUI.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "UObject/ObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneUI/ControlPanel.h"

namespace
{
// The panel host's side of AddExtraPanels: what it was handed.
struct FHandedPanels
{
    std::vector<std::pair<std::shared_ptr<ZV::Widget>, ZV::PanelPlacement>> Panels;
    UZVInteractiveToolUI::FAddPanelFunction Callback()
    {
        // The callback captures this, so the FHandedPanels must outlive it. Panels are stored in
        // the order they were added.
        return [this](std::shared_ptr<ZV::Widget> Panel, const ZV::PanelPlacement& Placement) {
            Panels.emplace_back(std::move(Panel), Placement);
        };
    }
};

// Sets only the status and a file name; the other fields keep their defaults.
FMLWeightsDownloadResult MakeReport(EMLWeightsDownloadStatus Status)
{
    FMLWeightsDownloadResult Report;
    Report.Status = Status;
    Report.FileName = "model.gguf";
    return Report;
}
} // namespace

using FModelToolUITest = FAppHotkeysFixture;

// DownloadDialog is left unset here, which is the case of a tool panel with no weights to
// download.
TEST_F(FModelToolUITest, APanelWithoutAServiceDialogAddsNoPanel)
{
    UQKModelToolUI* Panel = NewObject<UQKModelToolUI>(GetTransientPackage());
    FHandedPanels Host;
    Panel->AddExtraPanels(Host.Callback());
    EXPECT_TRUE(Host.Panels.empty());
    Panel->MarkAsGarbage();
}

// Two panels with dialogs for different services are alive together, so a report reaching the
// wrong dialog would show up.
TEST_F(FModelToolUITest, EachServiceDialogFollowsItsOwnDownloadsAndSitsAtTheViewCentre)
{
    USam3CppSubsystem* Segmentation = USam3CppSubsystem::Get();
    UStableDiffusionCppSubsystem* Diffusion = UStableDiffusionCppSubsystem::Get();
    ASSERT_TRUE(Segmentation && Diffusion);

    // Held strongly: a collection releases free-standing objects that nothing holds.
    TObjectPtr<UQKModelToolUI> SegmentPanel = NewObject<UQKModelToolUI>(GetTransientPackage());
    SegmentPanel->DownloadDialog = QK::CreateSegmentationWeightsDialog(SegmentPanel);
    TObjectPtr<UQKModelToolUI> DiffusionPanel = NewObject<UQKModelToolUI>(GetTransientPackage());
    DiffusionPanel->DownloadDialog = QK::CreateDiffusionWeightsDialog(DiffusionPanel);
    ASSERT_TRUE(SegmentPanel->DownloadDialog && DiffusionPanel->DownloadDialog);

    FHandedPanels Host;
    SegmentPanel->AddExtraPanels(Host.Callback());
    ASSERT_EQ(Host.Panels.size(), 1u);
    // Compares pointers: the host must receive the dialog's own panel, not a copy or a wrapper.
    EXPECT_EQ(Host.Panels[0].first, SegmentPanel->DownloadDialog->GetDialogPanel());
    const ZV::PanelPlacement Centre = QK::MakeDownloadDialogPlacement();
    EXPECT_EQ(Host.Panels[0].second.Pivot.x, Centre.Pivot.x);
    EXPECT_EQ(Host.Panels[0].second.Anchor.y, Centre.Anchor.y);

    Segmentation->OnWeightsDownloadProgress.Broadcast(MakeReport(EMLWeightsDownloadStatus::Started));
    EXPECT_TRUE(SegmentPanel->DownloadDialog->IsShown());
    // The diffusion dialog stays hidden, since only the segmentation service has reported.
    EXPECT_FALSE(DiffusionPanel->DownloadDialog->IsShown());

    // Cancel hides the dialog at once, before the service reports anything.
    SegmentPanel->DownloadDialog->Cancel();
    EXPECT_FALSE(SegmentPanel->DownloadDialog->IsShown());

    Diffusion->OnWeightsDownloadProgress.Broadcast(MakeReport(EMLWeightsDownloadStatus::Started));
    EXPECT_TRUE(DiffusionPanel->DownloadDialog->IsShown());
    // A completed download closes the dialog without any call to Cancel.
    Diffusion->OnWeightsDownloadProgress.Broadcast(MakeReport(EMLWeightsDownloadStatus::Completed));
    EXPECT_FALSE(DiffusionPanel->DownloadDialog->IsShown());

    // A dialog that is gone no longer hears its service.
    TWeakObjectPtr<UQKWeightsDownloadDialog> GoneDialog(SegmentPanel->DownloadDialog.Get());
    SegmentPanel->DownloadDialog->MarkAsGarbage();
    SegmentPanel->DownloadDialog = nullptr;
    CollectGarbage();
    ASSERT_FALSE(GoneDialog.IsValid());
    // No expectation follows: the check is that broadcasting with the former listener destroyed
    // does no harm.
    Segmentation->OnWeightsDownloadProgress.Broadcast(MakeReport(EMLWeightsDownloadStatus::Started));
    SegmentPanel->MarkAsGarbage();
    DiffusionPanel->MarkAsGarbage();
}

// The bindings get the owner as well as the string's address, and the test shows that the owner's
// lifetime decides whether they act.
TEST_F(FModelToolUITest, PromptBindingsKeepNonAsciiTextAndStopWithTheirOwner)
{
    UQKModelToolUI* Owner = NewObject<UQKModelToolUI>(GetTransientPackage());
    FString Prompt;
    auto Get = QK::WidgetTextFromSettingsString(Owner, &Prompt);
    auto Set = QK::SetSettingsStringFromWidgetText(Owner, &Prompt);
    EXPECT_EQ(Get(), "");
    // Umlauts, Japanese characters and a dash take several bytes each in UTF-8, so a conversion
    // that loses or cuts bytes would fail the comparison.
    const std::string Text = "rote Tür, 青い扉 — ok";
    Set(Text);
    EXPECT_EQ(Get(), Text);
    EXPECT_EQ(Prompt, FString(Text));

    // Prompt is a local that is still alive, so only the owner has gone. Set must then leave the
    // string alone, and Get returns empty text although Prompt still holds the earlier words.
    Owner->MarkAsGarbage();
    CollectGarbage();
    Set("after");
    EXPECT_EQ(Get(), "");
    EXPECT_EQ(Prompt, FString(Text));
}
