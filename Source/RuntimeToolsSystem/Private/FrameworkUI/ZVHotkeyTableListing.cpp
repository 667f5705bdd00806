/*
 * Fills a hotkey table from the subsystem's groups: a section for each group that has actions, a
 * heading where the category changes, and a row for each action not marked hidden.
 */
#include "FrameworkUI/ZVHotkeyKeyText.h"
#include "FrameworkUI/ZVHotkeySubsystem.h"

#include "ZorvaneUI/HotkeyTable.h"

void UZVHotkeySubsystem::AddHotkeysToTable(ZV::HotkeyTable& Table) const
{
    // Walks from the last group to the first. The decrement sits in the test because the index is
    // unsigned: three groups give 2, 1, 0, and none gives no pass.
    for (size_t GroupIndex = Groups.size(); GroupIndex-- > 0;)
    {
        const FZVHotkeyGroup& Group = Groups[GroupIndex];
        if (Group.Actions.empty())
        {
            continue;
        }
        Table.AddSection(Group.Name);
        FText RowCategory = FText::GetEmpty();
        for (const std::shared_ptr<FZVHotkeyAction>& Action : Group.Actions)
        {
            if (Action->Flags & FZVHotkeyAction::HiddenFromViewer)
            {
                continue;
            }
            // Only neighbours are compared, so a category that returns later gets a second
            // heading.
            if (!Action->Category.EqualTo(RowCategory))
            {
                Table.AddGroup(Action->Category.ToString());
                RowCategory = Action->Category;
            }
            bool bShift = (Action->Modifiers & EModifierKey::Shift) != 0;
            const std::string KeyText = ZV::KeyToDisplayString(Action->Key, bShift);
            // The Command modifier has no place in the chord's text.
            ZV::HotkeyTable::Row Row;
            Row.Chords[0] = ZV::KeyChord(KeyText, bShift, (Action->Modifiers & EModifierKey::Control) != 0,
                                         (Action->Modifiers & EModifierKey::Alt) != 0);
            Row.Description = Action->Description.ToString();
            Table.AddRow(Row);
        }
    }
}
