#pragma once

#include "ZorvaneUI/Widget.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ZV
{

// The chained configuration calls shared by the builders. Each returns the builder itself, so a
// panel is written as one expression per widget:
//   panel->AddWidget(WidgetFactory::SliderDouble("Dimension", &size, {5, 250}, {0.1, 1000}, {})
//                        .SetTooltip("Size of the box")
//                        .Get());
template <class WidgetClass, class Builder>
class BasicWidgetBuilder
{
public:
    explicit BasicWidgetBuilder(std::shared_ptr<WidgetClass> widget)
        : WidgetPtr(std::move(widget))
    {
    }

    Builder& SetTooltip(const std::string& text)
    {
        WidgetPtr->Tooltip = text;
        return Self();
    }

    Builder& SetVisibleIf(std::function<bool()> predicate)
    {
        WidgetPtr->VisibleIf = std::move(predicate);
        return Self();
    }

    // Sets or clears the Advanced flag, leaving the other flags as they are.
    Builder& SetAdvanced(bool advanced)
    {
        const std::uint8_t others = WidgetPtr->GetFlags() & static_cast<std::uint8_t>(~Widget::Advanced);
        WidgetPtr->SetFlags(advanced ? static_cast<std::uint8_t>(others | Widget::Advanced) : others);
        return Self();
    }

    // The widget, as panels take it.
    std::shared_ptr<Widget> Get() const { return WidgetPtr; }

    // The new widget; callers may configure it directly.
    std::shared_ptr<WidgetClass> WidgetPtr;

private:
    Builder& Self() { return static_cast<Builder&>(*this); }
};

// The builder of most factories.
template <class WidgetClass>
class WidgetBuilder : public BasicWidgetBuilder<WidgetClass, WidgetBuilder<WidgetClass>>
{
public:
    using BasicWidgetBuilder<WidgetClass, WidgetBuilder<WidgetClass>>::BasicWidgetBuilder;
};

// The builder of the enum factories, which adds the change callback.
template <class WidgetClass>
class ValueWidgetBuilder : public BasicWidgetBuilder<WidgetClass, ValueWidgetBuilder<WidgetClass>>
{
public:
    using BasicWidgetBuilder<WidgetClass, ValueWidgetBuilder<WidgetClass>>::BasicWidgetBuilder;

    // Copies callback into the widget's OnValueChanged, replacing any earlier one.
    ValueWidgetBuilder& SetOnValueChanged(std::function<void()> callback)
    {
        this->WidgetPtr->OnValueChanged = callback;
        return *this;
    }
};

} // namespace ZV
