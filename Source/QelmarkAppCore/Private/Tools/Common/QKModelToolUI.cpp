// The shared pieces of the model-driven tool panels: the download dialog as an extra panel, the
// two services' dialogs, and the prompt bindings.

#include "Tools/Common/QKModelToolUI.h"

#include "Sam3CppSubsystem.h"
#include "StableDiffusionCppSubsystem.h"
#include "UObject/Reflection.h"
#include "UObject/WeakObjectPtr.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "ZorvaneUI/ControlPanel.h"

// Gives model-driven tool panels a weights download dialog and text bindings for their settings
// strings. AddExtraPanels hands the dialog's panel to the host, while the two Create functions
// share one template that wires a service's progress to the dialog and the dialog's cancel button
// back to the service. The links between dialog and service, and from the bindings to the settings
// owner, are weak, so either side may go away first.
BEGIN_OBJECT_CLASS(UQKModelToolUI, "QelmarkAppCore")
    OBJECT_PROPERTY(DownloadDialog)
END_OBJECT_CLASS()

void UQKModelToolUI::AddExtraPanels(const FAddPanelFunction& AddPanel)
{
    if (!DownloadDialog || !AddPanel)
        return;
    std::shared_ptr<ZV::ControlPanel> DialogPanel = DownloadDialog->GetDialogPanel();
    if (!DialogPanel)
        return;
    AddPanel(DialogPanel, QK::MakeDownloadDialogPlacement());
}

namespace
{
// A dialog that follows Progress and calls Cancel on its button; the subscription ends with the
// dialog (a weak binding).
template <typename ServiceType>
UQKWeightsDownloadDialog* CreateServiceWeightsDialog(UObject* Outer, ServiceType* Service)
{
    // Without the service there is nothing to follow or cancel, so the caller gets null and must
    // allow for it.
    if (!Service)
        return nullptr;
    UQKWeightsDownloadDialog* Dialog = NewObject<UQKWeightsDownloadDialog>(Outer ? Outer : GetTransientPackage());
    Dialog->Initialize();
    Service->OnWeightsDownloadProgress.AddWeakLambda(
        Dialog, [Dialog](const FMLWeightsDownloadResult& Report) { Dialog->OnDownloadProgress(Report); });
    // The dialog may outlive the service; pressing cancel then does nothing.
    TWeakObjectPtr<ServiceType> WeakService(Service);
    Dialog->OnCancel = [WeakService] {
        if (ServiceType* Live = WeakService.Get())
            Live->CancelWeightsDownload();
    };
    return Dialog;
}
} // namespace

UQKWeightsDownloadDialog* QK::CreateSegmentationWeightsDialog(UObject* Outer)
{
    return CreateServiceWeightsDialog(Outer, USam3CppSubsystem::Get());
}

UQKWeightsDownloadDialog* QK::CreateDiffusionWeightsDialog(UObject* Outer)
{
    return CreateServiceWeightsDialog(Outer, UStableDiffusionCppSubsystem::Get());
}

std::function<std::string()> QK::WidgetTextFromSettingsString(UObject* Owner, FString* Field)
{
    // Field is a raw pointer guarded only by the check on Owner, so it must point into Owner or
    // live at least as long. Once the owner is gone, the widget reads empty text.
    TWeakObjectPtr<UObject> WeakOwner(Owner);
    return [WeakOwner, Field]() -> std::string {
        if (!WeakOwner.IsValid() || !Field)
            return {};
        return std::string(*Field);
    };
}

std::function<void(std::string)> QK::SetSettingsStringFromWidgetText(UObject* Owner, FString* Field)
{
    TWeakObjectPtr<UObject> WeakOwner(Owner);
    return [WeakOwner, Field](std::string Text) {
        // Text that arrives after the owner is gone is dropped.
        if (WeakOwner.IsValid() && Field)
            *Field = FString(std::move(Text));
    };
}
