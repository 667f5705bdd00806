#pragma once

// One drawer per widget kind, called by DrawWidget. A drawer never writes a value while it draws:
// a change becomes an action in the frame's UIActionList that holds its widget weakly, so it is
// dropped when an earlier action of the frame released the widget. Game thread, inside a frame.

#include "FrameworkUI/ImGuiWidgetView.h"
#include "ZorvaneCore/Vector4.h"

#include <vector>

namespace ZV
{
class ActionButton;
class Checkbox;
class ColorPicker;
class EnumButtonSet;
class EnumComboSelector;
class IntSlider;
class IntTextEntry;
class PromptEntry;
class RealSlider;
class RealTextEntry;
class TextEntry;
class TextView;
class ToggleButton;
class ToggleButtonSet;
} // namespace ZV

/** Commits when the box is clicked. */
void DrawCheckBox(ZV::Checkbox& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** Slides the double itself over the soft range, so values keep their full precision; commits every
    frame in which a drag changes the value. */
void DrawRealSlider(ZV::RealSlider& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** As DrawRealSlider, for ints. */
void DrawIntSlider(ZV::IntSlider& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** Edits the double as text shown with "%.8f"; commits on Enter, an empty field as 0. */
void DrawRealTextEntry(ZV::RealTextEntry& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** Edits the int as text; commits on Enter, an empty field as 0. */
void DrawIntTextEntry(ZV::IntTextEntry& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** Edits at most 1022 bytes of text (cut at a character boundary); commits when the edited field is
    left (Enter, Tab, a click elsewhere), not on Escape. */
void DrawTextEntry(ZV::TextEntry& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** Shows the text read-only; never commits. */
void DrawTextView(ZV::TextView& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** A three-line preview box; a click opens a large editor (2047 bytes) that commits on Enter or on
    losing focus after an edit, and closes without committing on Escape. */
void DrawPromptEntry(ZV::PromptEntry& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** Swatch, inline editor and a popup with picker, editors and the recent colours; commits red, green
    and blue with the alpha read at the start of the draw. */
void DrawColorPicker(ZV::ColorPicker& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** Commits the chosen item's index when it differs from the current one. */
void DrawEnumComboSelector(ZV::EnumComboSelector& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** One button per item, the current one green; commits a pressed other item. */
void DrawEnumButtonSet(ZV::EnumButtonSet& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** One button per item, green while on; each press flips its item. */
void DrawToggleButtonSet(ZV::ToggleButtonSet& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** A full-width button whose press runs Execute after the frame. */
void DrawActionButton(ZV::ActionButton& Widget, UIActionList& ActionList, const DrawWidgetState& State);
/** A full-width button, green while on, whose press flips the value. */
void DrawToggleButton(ZV::ToggleButton& Widget, UIActionList& ActionList, const DrawWidgetState& State);

/** Puts Color first among the recent colours shared by all pickers, replacing an entry within 1/512
    in each of red, green and blue, and keeps at most RecentColorLimit entries. */
void AddRecentColor(const ZV::Vector4<float>& Color);
/** The recent colours, most recent first. */
const std::vector<ZV::Vector4<float>>& GetRecentColors();
/** Forgets every recent colour. */
void ClearRecentColors();

inline constexpr int RecentColorLimit = 36;
