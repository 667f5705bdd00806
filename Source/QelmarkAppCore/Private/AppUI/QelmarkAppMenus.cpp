// The application's dialogs and its two menus: "Qelmark" opens and closes the dialogs (the stamp
// browser first), "Sync" talks to a running Meshmixer and is greyed out while none is found.

#include "QelmarkAppSubsystem.h"

#include "Dialogs/QKAPIKeysManager.h"
#include "Dialogs/QKConfirmationDialog.h"
#include "Dialogs/QKCSharpErrorDialog.h"
#include "FrameworkUI/ZVMenu.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "StampBrowser/QKStampBrowser.h"
#include "Weights/QKWeightsManager.h"

namespace
{
/** Centred on the viewport, WidthPercent of its width wide, as tall as the contents. */
ZV::PanelPlacement CentredDialogPlacement(int32 WidthPercent)
{
    ZV::PanelPlacement Placement;
    Placement.Mode = 1;
    // Anchor and pivot are both one half, which puts the panel's middle on the viewport's middle.
    Placement.Anchor = {0.5f, 0.5f};
    Placement.Pivot = {0.5f, 0.5f};
    // The cast comes before the division: 45 gives 0.45, whereas dividing the integers would give
    // 0.
    Placement.WidthFraction = static_cast<float>(WidthPercent) / 100.0f;
    Placement.AutoWidth = true;
    Placement.AutoHeight = true;
    return Placement;
}

/** Where the user puts it, as wide and tall as its contents. */
ZV::PanelPlacement FreeDialogPlacement()
{
    ZV::PanelPlacement Placement;
    Placement.Mode = 0;
    Placement.AutoWidth = true;
    Placement.AutoHeight = true;
    return Placement;
}

// Without the tool interface no panel is added, though the dialog object itself still exists.
void RegisterDialogPanel(UQKAppDialog* Dialog, int32 WidthPercent)
{
    if (UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance())
        UI->AddPanel(Dialog, Dialog->GetDialogPanel(), CentredDialogPlacement(WidthPercent));
}

/** A menu item that closes its dialog when open and otherwise runs Open; nothing once the dialog is gone. */
template <class TDialog>
FZVMenuItem DialogItem(const char* Label, FText Tooltip, TDialog* Dialog, void (*Open)(TDialog&))
{
    FZVMenuItem Item;
    Item.Label = Label;
    Item.Tooltip = std::move(Tooltip);
    // A weak pointer, so the menu neither keeps the dialog alive nor calls into a destroyed one.
    // Open is a plain function pointer, so it cannot bring in a captured reference that might go
    // stale.
    TWeakObjectPtr<TDialog> WeakDialog(Dialog);
    Item.OnSelected = [WeakDialog, Open] {
        TDialog* Live = WeakDialog.Get();
        if (!Live)
            return;
        if (Live->IsShown())
            Live->Hide();
        else
            Open(*Live);
    };
    return Item;
}

// IsEnabled decides whether the item can be chosen. OnSelected may be null for an item that only
// holds children.
FZVMenuItem MeshmixerItem(const char* Label, FText Tooltip, std::function<bool()> IsEnabled, std::function<void()> OnSelected)
{
    FZVMenuItem Item;
    Item.Label = Label;
    Item.Tooltip = std::move(Tooltip);
    Item.IsEnabled = std::move(IsEnabled);
    Item.OnSelected = std::move(OnSelected);
    return Item;
}
} // namespace

// Creates the dialogs first and the menus after them, an order the menu items depend on: each
// takes its dialog pointer while the menu is being built, and one built earlier would hold null
// and do nothing for good.
void UQelmarkAppSubsystem::RegisterAppMenus()
{
    if (bAppMenusRegistered)
        return;
    // Set before any work, so a nested or repeated call cannot create a second set of dialogs.
    bAppMenusRegistered = true;

    StampBrowser = NewObject<UQKStampBrowser>(this);
    StampBrowser->Initialize();
    // Hidden before its panel is added, so the browser does not start out open; its menu item
    // opens it.
    StampBrowser->Hide();
    if (UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance())
        UI->AddPanel(StampBrowser.Get(), StampBrowser->GetDialogPanel(), FreeDialogPlacement());

    WeightsManager = NewObject<UQKWeightsManager>(this);
    WeightsManager->Initialize();
    RegisterDialogPanel(WeightsManager.Get(), 50);

    APIKeysManager = NewObject<UQKAPIKeysManager>(this);
    // This dialog is told which file to work on when it is initialized, before its panel is added.
    APIKeysManager->Initialize(UQKAPIKeysManager::GetKeysFilePath());
    RegisterDialogPanel(APIKeysManager.Get(), 40);

    // This dialog and the confirmation dialog get a panel but no entry in the menus built below,
    // so other code has to show them.
    CSharpErrorDialog = NewObject<UQKCSharpErrorDialog>(this);
    CSharpErrorDialog->Initialize();
    RegisterDialogPanel(CSharpErrorDialog.Get(), 45);

    ConfirmationDialog = NewObject<UQKConfirmationDialog>(this);
    ConfirmationDialog->Initialize();
    RegisterDialogPanel(ConfirmationDialog.Get(), 40);

    // Comes after the error dialog has been created, so the dialog exists before the subscription
    // begins.
    SubscribeToRuntimeErrors();

    AppMenu = BuildAppMenu();
    MeshmixerMenu = BuildMeshmixerMenu();
    // The registration order is "Qelmark", then "Sync".
    if (UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance())
    {
        UI->RegisterAppMenu(AppMenu.Get());
        UI->RegisterAppMenu(MeshmixerMenu.Get());
    }
}

UZVMenu* UQelmarkAppSubsystem::BuildAppMenu()
{
    UZVMenu* Menu = NewObject<UZVMenu>(this);
    Menu->MenuName = "Qelmark";
    // The dialog type is spelled out because it cannot be deduced from a lambda. Once it is given,
    // the lambda converts to the plain function pointer DialogItem takes, which works only while
    // the lambda captures nothing.
    Menu->Items.push_back(DialogItem<UQKStampBrowser>(
        "Stamp Browser...",
        NSLOCTEXT("UQelmarkAppSubsystem", "StampBrowserMenu", "Open the Stamp Browser to view available image stamps"),
        StampBrowser.Get(), [](UQKStampBrowser& Dialog) { Dialog.Open(); }));
    Menu->Items.push_back(DialogItem<UQKWeightsManager>(
        "Weights Manager...",
        NSLOCTEXT("UQelmarkAppSubsystem", "WeightsManagerMenu",
                  "Open the Weights Manager to view and delete downloaded ML weight files"),
        WeightsManager.Get(), [](UQKWeightsManager& Dialog) {
            // Refreshed before it is shown, so each opening from the menu starts from current
            // contents.
            Dialog.Refresh();
            Dialog.Show();
        }));
    Menu->Items.push_back(DialogItem<UQKAPIKeysManager>(
        "API Keys...",
        NSLOCTEXT("UQelmarkAppSubsystem", "APIKeysMenu",
                  "Set the keys of hosted services (the fal.ai image-generation queue). They are stored privately in "
                  "apikeys.ini in the Qelmark2 folder of your user data folder."),
        APIKeysManager.Get(), [](UQKAPIKeysManager& Dialog) { Dialog.Open(); }));
    return Menu;
}

UZVMenu* UQelmarkAppSubsystem::BuildMeshmixerMenu()
{
    UZVMenu* Menu = NewObject<UZVMenu>(this);
    Menu->MenuName = "Sync";
    Menu->Items.reserve(5);
    TWeakObjectPtr<UQelmarkAppSubsystem> WeakThis(this);
    // Asked through a weak pointer whenever the menu needs the state, so the answer follows
    // Meshmixer coming and going, and is false once the subsystem is gone.
    const auto Available = [WeakThis] {
        const UQelmarkAppSubsystem* App = WeakThis.Get();
        return App && App->IsMeshmixerAvailable();
    };
    // Syncing also needs at least one object linked to Meshmixer, while importing only needs the
    // application itself.
    const auto AvailableAndLinked = [WeakThis] {
        const UQelmarkAppSubsystem* App = WeakThis.Get();
        return App && App->IsMeshmixerAvailable() && App->HasMeshmixerLinkedObjects();
    };
    // Wraps a member function without arguments into a menu action that does nothing once the
    // subsystem is gone. The imports take an argument, so they have lambdas of their own.
    const auto Run = [WeakThis](void (UQelmarkAppSubsystem::*Action)()) {
        return [WeakThis, Action] {
            if (UQelmarkAppSubsystem* App = WeakThis.Get())
                (App->*Action)();
        };
    };

    // Only opens its submenu, so it has no action of its own.
    FZVMenuItem Import = MeshmixerItem("Import from MM", FText(), Available, nullptr);
    Import.Children.push_back(MeshmixerItem(
        "All Meshes",
        NSLOCTEXT("MeshimxerSync", "ImportAllMeshesMenu", "Import All Mesh objects from the active Meshmixer application"),
        Available, [WeakThis] {
            // The argument limits the import to Meshmixer's selection: false takes all meshes,
            // true the selected ones.
            if (UQelmarkAppSubsystem* App = WeakThis.Get())
                App->ImportFromMeshmixer(false);
        }));
    Import.Children.push_back(MeshmixerItem(
        "Selected Meshes",
        NSLOCTEXT("MeshimxerSync", "ImportSelectedMeshesMenu", "Import Selected Mesh objects from the active Meshmixer application"),
        Available, [WeakThis] {
            if (UQelmarkAppSubsystem* App = WeakThis.Get())
                App->ImportFromMeshmixer(true);
        }));
    // Moved into the menu only after both children were added; adding to Import afterwards would
    // not reach the menu.
    Menu->Items.push_back(std::move(Import));
    Menu->Items.push_back(MeshmixerItem(
        "Sync From MM",
        NSLOCTEXT("MeshimxerSync", "SyncFromMMMenu",
                  "Update Mesh Objects previously Imported from Meshmixer with current Meshmixer data"),
        AvailableAndLinked, Run(&UQelmarkAppSubsystem::SyncFromMeshmixer)));
    Menu->Items.push_back(MeshmixerItem(
        "Sync To MM",
        NSLOCTEXT("MeshimxerSync", "SyncToMMMenu",
                  "Update Meshmixer with changes made to Mesh Objects previously Imported from Meshmixer"),
        AvailableAndLinked, Run(&UQelmarkAppSubsystem::SyncToMeshmixer)));
    return Menu;
}
