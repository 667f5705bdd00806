// The stamp browser's life: set-up, opening, the stamp list and its selection, deleting, the menu
// bar and the weights-download reports. Generation and stamp writing are in
// QKStampBrowserGeneration.cpp, drawing in QKStampBrowserView.cpp.

#include "StampBrowser/QKStampBrowser.h"

#include "StampBrowser/QKStampBrowserView.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "ONNXProcessingCppSubsystem.h"
#include "StableDiffusionCppSubsystem.h"
#include "UObject/Reflection.h"

#include "imgui.h"

// Owns the stamp browser's state and keeps its list, selection and download display consistent.
// Initialize builds the library, the panel and the view, then subscribes to three sources of
// weights-download reports that all end in HandleWeightsDownload. Each change to the stamp files
// goes through RefreshStamps, which rescans, drops the cached thumbnails and brings the selection
// back into range. The view reads and writes these fields directly while it draws, so a change
// made here shows the next time it is drawn.
BEGIN_OBJECT_CLASS(UQKStampBrowser, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
// A function-local static is built on first use, so the generator can be set before any browser
// exists. All browsers share it.
FQKStampTextGenerator& TextGenerator()
{
    static FQKStampTextGenerator Generator;
    return Generator;
}
} // namespace

void UQKStampBrowser::SetTextGenerator(FQKStampTextGenerator Generator)
{
    TextGenerator() = std::move(Generator);
}

const FQKStampTextGenerator& UQKStampBrowser::GetTextGenerator()
{
    return TextGenerator();
}

std::shared_ptr<QK::FStampBrowserView> UQKStampBrowser::GetView() const
{
    // The static cast is unchecked: View must never hold anything but the FStampBrowserView that
    // Initialize puts there. Before Initialize the result is null.
    return std::static_pointer_cast<QK::FStampBrowserView>(View);
}

void UQKStampBrowser::Initialize()
{
    StampLibrary = std::make_shared<FQKStampLibrary>();
    StampLibrary->TypeFilter = EQKStampTypeFilter::All;
    QK::AddUserStampsFolder(StampLibrary->Folders);
    StampLibrary->Rescan();

    Panel = std::make_shared<ZV::ControlPanel>(FString("Stamps"));
    Panel->SetFlags(Panel->GetFlags() | ZV::Widget::Collapsible);
    Panel->Closable = true;
    Panel->Modal = false;
    Panel->ShowTitleBarMenu = false;
    // The panel and the subscriptions below keep their callbacks for an unknown time, so they hold
    // the browser weakly and do nothing once it is gone.
    TWeakObjectPtr<UQKStampBrowser> WeakThis(this);
    Panel->MenuBar = [WeakThis] {
        if (UQKStampBrowser* Browser = WeakThis.Get())
            Browser->DrawMenuBar();
    };
    View = std::make_shared<QK::FStampBrowserView>(this);
    Panel->AddWidget(View);

    if (UStableDiffusionCppSubsystem* Diffusion = UStableDiffusionCppSubsystem::Get())
        Diffusion->OnWeightsDownloadProgress.AddWeakLambda(this, [WeakThis](const FMLWeightsDownloadResult& Report) {
            if (UQKStampBrowser* Browser = WeakThis.Get())
                Browser->HandleWeightsDownload(Report);
        });
    if (UONNXProcessingCppSubsystem* Matting = UONNXProcessingCppSubsystem::Get())
        Matting->OnWeightsDownloadProgress.AddWeakLambda(this, [WeakThis](const FMLWeightsDownloadResult& Report) {
            if (UQKStampBrowser* Browser = WeakThis.Get())
                Browser->HandleWeightsDownload(Report);
        });
    // This hook takes a plain function with no owner object, so the weak pointer inside is its
    // only guard. The generator must be set before Initialize, as the subscription is made only
    // here.
    if (GetTextGenerator().SubscribeToDownloads)
        GetTextGenerator().SubscribeToDownloads([WeakThis](const FMLWeightsDownloadResult& Report) {
            if (UQKStampBrowser* Browser = WeakThis.Get())
                Browser->HandleWeightsDownload(Report);
        });

    // Fills size, steps and guidance from the model's defaults, so the first request does not
    // depend on the user picking a model.
    SelectVibeModel(VibeModel);
}

void UQKStampBrowser::SelectVibeModel(uint8 Model)
{
    VibeModel = Model;
    const FStableDiffusionModelInfo Info = UStableDiffusionCppSubsystem::GetModelInfo(EStableDiffusionModel(Model));
    VibeSize = Info.DefaultSize;
    VibeSteps = Info.DefaultSteps;
    VibeCfg = Info.DefaultCfg;
}

void UQKStampBrowser::Open()
{
    RefreshStamps();
    Show();
}

void UQKStampBrowser::RefreshStamps()
{
    if (StampLibrary)
        StampLibrary->Rescan();
    // Thumbnails are cached by list index, and after a rescan an index may belong to another
    // stamp.
    ReleaseThumbnails();
    ClampSelection();
}

// Keeps the index either -1, for no selection, or within the list. With five stamps and the last
// one (4) deleted, Count is 4 and the selection moves to 3; deleting stamp 2 leaves 2, now the
// stamp that followed it.
void UQKStampBrowser::ClampSelection()
{
    const int32 Count = StampLibrary ? StampLibrary->Num() : 0;
    if (Count == 0 || SelectedStampIndex < 0)
        SelectedStampIndex = -1;
    else if (SelectedStampIndex >= Count)
        SelectedStampIndex = Count - 1;
}

void UQKStampBrowser::ReleaseThumbnails()
{
    if (const std::shared_ptr<QK::FStampBrowserView> BrowserView = GetView())
        BrowserView->ReleaseThumbnails();
}

void UQKStampBrowser::DeleteSelectedStamp()
{
    const std::shared_ptr<FQKStamp> Stamp = StampLibrary ? StampLibrary->GetStamp(SelectedStampIndex) : nullptr;
    if (!Stamp || Stamp->JsonPath.empty() || !FPaths::FileExists(Stamp->JsonPath))
        return;
    // Only the description goes: the library lists descriptions, and the image may be shared.
    IFileManager::Get().Delete(Stamp->JsonPath.c_str());
    RefreshStamps();
}

void UQKStampBrowser::HandleWeightsDownload(const FMLWeightsDownloadResult& Report)
{
    // Any status other than these two ends the display, failure included. The sources share one
    // set of fields, so the latest report replaces what another one wrote.
    bDownloadingWeights = Report.Status == EMLWeightsDownloadStatus::Started || Report.Status == EMLWeightsDownloadStatus::Progress;
    DownloadFileName = Report.FileName;
    DownloadFileIndex = Report.FileIndex;
    DownloadFileCount = Report.FileCount;
    DownloadBytesReceived = Report.BytesReceived;
    DownloadTotalBytes = Report.TotalBytes;
    DownloadProgress = Report.Progress;
    if (Report.Status == EMLWeightsDownloadStatus::Failed)
        UE_LOG(LogTemp, Error, "QKStampBrowser: weights download failed (%s): %s", Report.FileName.c_str(), Report.Error.c_str());
}

void UQKStampBrowser::DrawContents()
{
    if (View)
        View->Draw();
}

void UQKStampBrowser::DrawMenuBar()
{
    // The index alone is not enough: the library has to return a stamp for it.
    const bool bHasSelection = StampLibrary && StampLibrary->GetStamp(SelectedStampIndex) != nullptr;
    if (ImGui::MenuItem("Delete Stamp", nullptr, false, bHasSelection && !bVibeMode))
        DeleteSelectedStamp();
    ImGui::MenuItem("Show Checker", nullptr, &bShowChecker);
    if (ImGui::MenuItem("Vibe Stamp", nullptr, false, !bVibeMode))
        bVibeMode = true;
    // The toggle below belongs to the detail pane, which is not drawn in Vibe mode.
    if (bVibeMode)
        return;
    const char* Toggle = bShowDetails ? "<" : ">";
    const ImGuiStyle& Style = ImGui::GetStyle();
    const float ItemWidth = ImGui::CalcTextSize(Toggle).x + 2.0f * Style.ItemSpacing.x;
    // Pushes the toggle to the right edge: with a content edge at 600, a 7 wide label and spacing
    // of 8, the item takes 23 and starts at 577. On a bar too narrow for that it stays behind the
    // other items instead of covering them.
    const float Right = ImGui::GetWindowContentRegionMax().x - ItemWidth;
    if (Right > ImGui::GetCursorPosX())
        ImGui::SetCursorPosX(Right);
    if (ImGui::MenuItem(Toggle))
        bShowDetails = !bShowDetails;
}

bool UQKStampBrowser::WantsKeyboard() const
{
    // The context is tested first because IsAnyItemActive needs one. While an ImGui item is
    // active, such as the prompt being typed into, the browser makes no claim on the keyboard.
    return IsShown() && !(ImGui::GetCurrentContext() && ImGui::IsAnyItemActive());
}
