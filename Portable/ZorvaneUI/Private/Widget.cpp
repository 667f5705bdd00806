/*
 * Holds the state widgets share (type code, visibility, enabled state and flags) and combines it
 * in ShouldDraw.
 */
#include "ZorvaneUI/Widget.h"

namespace ZV
{

Widget::Widget(std::uint64_t typeCode)
    : TypeCode(typeCode)
{
}

Widget::Widget(WidgetKind kind)
    : Widget(static_cast<std::uint64_t>(kind))
{
}

bool Widget::IsVisible() const
{
    // A set VisibleIf wins over Visible, so SetVisible has no effect on the result until the
    // predicate is cleared.
    return VisibleIf ? VisibleIf() : Visible;
}

void Widget::SetVisible(bool visible)
{
    Visible = visible;
}

bool Widget::IsEnabled() const
{
    return Enabled;
}

void Widget::SetEnabled(bool enabled)
{
    Enabled = enabled;
}

std::uint8_t Widget::GetFlags() const
{
    return Flags;
}

void Widget::SetFlags(std::uint8_t flags)
{
    Flags = flags;
}

bool Widget::ShouldDraw() const
{
    // An Advanced widget disappears when disabled, while other widgets are still drawn.
    return IsVisible() && ((GetFlags() & Advanced) == 0 || IsEnabled());
}

Widget& Widget::SetVisibleIf(std::function<bool()> predicate)
{
    VisibleIf = std::move(predicate);
    return *this;
}

Spacer::Spacer(float heightInLines)
    : Widget(WidgetKind::Spacer)
    , HeightInLines(heightInLines)
{
}

// The identifier goes into the upper 32 bits of the type code, so identifier 1 adds 0x100000000 to
// the Custom kind.
CustomWidget::CustomWidget(int identifier)
    : Widget((static_cast<std::uint64_t>(static_cast<std::uint32_t>(identifier)) << 32) |
             static_cast<std::uint64_t>(WidgetKind::Custom))
{
}

void CustomWidget::Draw()
{
}

bool CustomWidget::CapturesKeyboard() const
{
    return false;
}

void CustomWidget::OnEscape()
{
}

} // namespace ZV
