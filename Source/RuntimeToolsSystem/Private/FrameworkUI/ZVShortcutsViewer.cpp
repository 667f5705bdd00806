/*
 * Refills the shortcuts table from the hotkey subsystem, clearing it first so that repeated
 * rebuilds do not pile up rows; without a subsystem the table is left empty.
 */
#include "FrameworkUI/ZVShortcutsViewer.h"

#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/HotkeyTable.h"

BEGIN_OBJECT_CLASS(UZVShortcutsViewer, "RuntimeToolsSystem")
END_OBJECT_CLASS()

UZVShortcutsViewer::UZVShortcutsViewer() = default;

UZVShortcutsViewer::~UZVShortcutsViewer() = default;

void UZVShortcutsViewer::Rebuild()
{
    if (!Table)
        return;
    Table->Clear();
    if (const UZVHotkeySubsystem* Hotkeys = UZVHotkeySubsystem::GetInstance())
        Hotkeys->AddHotkeysToTable(*Table);
}
