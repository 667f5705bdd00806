/*
 * Declares the checkbox widget, which edits a bool through a shared BoolSource.
 */
#pragma once

#include "ZorvaneUI/ValueWidget.h"

namespace ZV
{

// A bool value.
class Checkbox : public ValueWidget<BoolSource, bool>
{
public:
    Checkbox(const std::string& label, std::shared_ptr<BoolSource> source);

    void SetValue(bool value) override;
};

} // namespace ZV
