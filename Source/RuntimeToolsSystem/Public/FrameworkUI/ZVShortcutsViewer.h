#pragma once

// UZVShortcutsViewer: the floating "Shortcuts" window listing every shortcut in force, one section
// per hotkey group from the top of the stack down. Rebuilt whenever a tool starts or ends, since a
// running tool pushes its own group.

#include "CoreMinimal.h"
#include "UObject/Object.h"

#include <memory>

namespace ZV
{
class HotkeyTable;
}

class UZVShortcutsViewer : public UObject
{
    OBJECT_BODY(UZVShortcutsViewer, UObject)

    UZVShortcutsViewer();
    ~UZVShortcutsViewer() override;

    /** Empties Table and refills it from the process-wide hotkey subsystem (left empty when there
        is none). Keeps the table's visibility. Does nothing without a table. */
    void Rebuild();

    /** Made by the tool-UI subsystem ("Shortcuts", collapsible) and kept for the viewer's life. */
    std::shared_ptr<ZV::HotkeyTable> Table;
};
