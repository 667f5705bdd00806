// The application subsystem's life: start-up order, the per-frame tick and the confirmation requests.
// Its menus are in AppUI/QelmarkAppMenus.cpp, its Meshmixer link in QelmarkAppMeshmixer.cpp.

#include "QelmarkAppSubsystem.h"

#include "Dialogs/QKAPIKeysManager.h"
#include "Dialogs/QKConfirmationDialog.h"
#include "Dialogs/QKCSharpErrorDialog.h"
#include "Engine/World.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "Misc/App.h"
#include "Sam3CppSubsystem.h"
#include "StampBrowser/QKStampBrowser.h"
#include "StampBrowser/QKStampTextGenerator.h"
#include "UObject/Reflection.h"
#include "Weights/QKWeightsManager.h"
#include "ZVCSharpSubsystem.h"

// Sets up the application's shared services once a world is known, then drives them from the frame
// tick until shutdown. InitializeApp stores the world and registers hotkeys, text generator,
// menus, statistics line and drop handler in that order; Tick then feeds the confirmation dialog
// and dropped files, and polls Meshmixer while the application has focus. A file-level pointer
// gives other code the current instance, and Deinitialize undoes the registrations that would
// outlive this object.
BEGIN_OBJECT_CLASS(UQelmarkAppSubsystem, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
UQelmarkAppSubsystem* GAppInstance = nullptr;
/** The statistics line is registered once per process; 0 while it is not. */
int32 GStatsOverlayProviderId = 0;

/** A probe while Meshmixer was found comes after this long; one while it was not, after a second. */
constexpr double MeshmixerFoundPollSeconds = 5.0;
constexpr double MeshmixerMissingPollSeconds = 1.0;
constexpr double LinkPollSeconds = 1.0;
} // namespace

void UQelmarkAppSubsystem::SetInstance(UQelmarkAppSubsystem* Subsystem)
{
    GAppInstance = Subsystem;
}

UQelmarkAppSubsystem* UQelmarkAppSubsystem::Get()
{
    return GAppInstance;
}

int32 UQelmarkAppSubsystem::GetStatsOverlayProviderId()
{
    return GStatsOverlayProviderId;
}

// Every release is guarded by its own handle or pointer and resets it, so a second call, or one
// without InitializeApp before it, finds nothing left to undo. The base class goes last, after
// this object's own links are cut.
void UQelmarkAppSubsystem::Deinitialize()
{
    DropHandler.reset();
    if (GStatsOverlayProviderId != 0)
    {
        UZVToolUISubsystem::RemoveStatsOverlayProvider(GStatsOverlayProviderId);
        GStatsOverlayProviderId = 0;
    }
    if (RuntimeErrorHandle.IsValid())
    {
        if (UZVCSharpSubsystem* CSharp = UZVCSharpSubsystem::Get())
            CSharp->OnRuntimeError.Remove(RuntimeErrorHandle);
        RuntimeErrorHandle.Reset();
    }
    // Another subsystem may have been made current through SetInstance; its pointer must survive
    // this one's end.
    if (GAppInstance == this)
    {
        GAppInstance = nullptr;
    }
    UGameInstanceSubsystem::Deinitialize();
}

void UQelmarkAppSubsystem::InitializeApp(UWorld* World)
{
    TargetWorld = World;
    RegisterAppHotkeys();
    // The stamp browser, made with the menus, asks the local text generator for file names.
    if (!UQKStampBrowser::GetTextGenerator().IsBound())
        UQKStampBrowser::SetTextGenerator(QK::MakeLocalStampTextGenerator());
    RegisterAppMenus();
    if (GStatsOverlayProviderId == 0)
    {
        GStatsOverlayProviderId = UZVToolUISubsystem::AddStatsOverlayProvider(
            [](std::vector<FString>& Lines) { Lines.push_back(USam3CppSubsystem::GetBackendDescription()); });
    }
    if (!DropHandler)
    {
        DropHandler = std::make_unique<FQKMeshFileDropHandler>();
    }
}

UWorld* UQelmarkAppSubsystem::GetTargetWorld() const
{
    return TargetWorld.Get();
}

void UQelmarkAppSubsystem::SubscribeToRuntimeErrors()
{
    UZVCSharpSubsystem* CSharp = UZVCSharpSubsystem::Get();
    // A valid handle means the handler is already attached; binding again would show each error
    // twice and lose the first handle.
    if (!CSharp || RuntimeErrorHandle.IsValid())
        return;
    // The lambda keeps the dialog that exists at this moment, so CSharpErrorDialog must be set
    // before this call. The weak pointer lets errors arrive after the dialog has gone, when they
    // are dropped.
    TWeakObjectPtr<UQKCSharpErrorDialog> WeakDialog(CSharpErrorDialog.Get());
    RuntimeErrorHandle = CSharp->OnRuntimeError.AddWeakLambda(this, [WeakDialog](const FString& Text) {
        if (UQKCSharpErrorDialog* Dialog = WeakDialog.Get())
            Dialog->ShowError(Text);
    });
}

void UQelmarkAppSubsystem::Tick(float DeltaTime)
{
    if (ConfirmationDialog)
    {
        ConfirmationDialog->Tick();
    }
    if (DropHandler)
    {
        DropHandler->Pump();
    }
    // Meshmixer is polled only while the user works in this application.
    if (!FApp::HasFocus())
    {
        return;
    }
    // The clock adds up only frames with focus, so time spent in another application does not
    // count towards the next probe.
    MeshmixerPollClock += DeltaTime;
    const double MeshmixerInterval = IsMeshmixerAvailable() ? MeshmixerFoundPollSeconds : MeshmixerMissingPollSeconds;
    // A negative last time means no probe has run yet, so the first focused frame starts one at
    // once. Afterwards, with Meshmixer found and the last probe at 12.0, the next one starts when
    // the clock passes 17.0.
    if (LastMeshmixerPoll < 0.0 || MeshmixerPollClock - LastMeshmixerPoll > MeshmixerInterval)
    {
        LastMeshmixerPoll = MeshmixerPollClock;
        StartMeshmixerProbe();
    }
    LinkPollClock += DeltaTime;
    if (LastLinkPoll < 0.0 || LinkPollClock - LastLinkPoll > LinkPollSeconds)
    {
        LastLinkPoll = LinkPollClock;
        UpdateMeshmixerLinks();
    }
}

bool UQelmarkAppSubsystem::RequestConfirmation(const FString& Title, const FString& Message, const FString& ConfirmText,
                                               const FString& CancelText, std::function<void(bool)> OnResult)
{
    // False tells the caller that no dialog took the request; OnResult is then not called from
    // here.
    if (!ConfirmationDialog)
        return false;
    return ConfirmationDialog->Open(Title, Message, ConfirmText, CancelText, std::move(OnResult));
}

void UQelmarkAppSubsystem::DismissConfirmation()
{
    if (ConfirmationDialog)
        ConfirmationDialog->Dismiss();
}
