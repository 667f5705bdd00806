#pragma once

#include "ZorvaneUI/EnumSource.h"
#include "ZorvaneUI/TextAccessor.h"
#include "ZorvaneUI/ValueSources.h"
#include "ZorvaneUI/Widget.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ZV
{

// The shared base of the widgets that show one value through a source. GetValue always asks the
// source's getter; SetValue (per class) writes through the setter, refreshes the source's cache
// and then calls NotifyValueChanged.
template <class SourceType, class ValueType>
class ValueWidget : public Widget
{
public:
    // Calls OnValueChanged when it is set.
    virtual void NotifyValueChanged()
    {
        if (OnValueChanged)
            OnValueChanged();
    }

    virtual ValueType GetValue() const { return Source->Getter(); }
    virtual void SetValue(ValueType value) = 0;
    virtual const std::string& GetLabel() const { return Label->GetText(); }

    // Enabled and the source's enabled predicate.
    bool IsEnabled() const override { return Enabled && IsSourceEnabled(*Source); }

    std::function<void()> OnValueChanged;
    std::shared_ptr<SourceType> Source;
    std::shared_ptr<TextAccessor> Label;

protected:
    ValueWidget(WidgetKind kind, const std::string& label, std::shared_ptr<SourceType> source)
        : Widget(kind)
        , Source(std::move(source))
        , Label(MakeStaticText(label))
    {
    }

    // Writes value through the typed source's setter, refreshes its cache and notifies.
    void StoreValue(const ValueType& value)
    {
        Source->Setter(value);
        Source->Value = Source->Getter();
        NotifyValueChanged();
    }
};

} // namespace ZV
