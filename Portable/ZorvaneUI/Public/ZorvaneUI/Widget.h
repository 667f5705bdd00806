#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ZV
{

// The kind of a widget: the low half of its type code, on which the view dispatches.
enum class WidgetKind : std::uint32_t
{
    Checkbox = 1,
    RealSlider = 2,
    IntSlider = 3,
    EnumComboSelector = 20,
    EnumButtonSet = 21,
    TextEntry = 30,
    RealTextEntry = 31,
    IntTextEntry = 32,
    PromptEntry = 33,
    TextView = 40,
    ColorPicker = 50,
    ActionButton = 100,
    ToggleButton = 101,
    ToggleButtonSet = 102,
    Spacer = 110,
    Separator = 111,
    ControlPanel = 1000,
    Toolbar = 1001,
    HotkeyTable = 1002,
    Custom = 0x10000,
};

// The base of every widget; a plain Widget of kind Separator is a separator line. Widgets are
// created with std::make_shared and held through std::shared_ptr: edits queued while a frame is
// drawn hold their widget weakly (see DeferredWidgetEdit.h), which needs that shared ownership.
class Widget : public std::enable_shared_from_this<Widget>
{
public:
    // Flag bits.
    // Advanced: while disabled, the widget is left out of drawing instead of drawn greyed out.
    static constexpr std::uint8_t Advanced = 1u << 0;
    // Collapsible: a top-level panel's window may be collapsed.
    static constexpr std::uint8_t Collapsible = 1u << 1;
    // HideLabel: a value widget or button set is drawn without its label.
    static constexpr std::uint8_t HideLabel = 1u << 2;

    explicit Widget(std::uint64_t typeCode);
    explicit Widget(WidgetKind kind);
    virtual ~Widget() = default;

    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // VisibleIf() when it is set, otherwise Visible.
    virtual bool IsVisible() const;
    // Sets Visible; has no effect on IsVisible while VisibleIf is set.
    virtual void SetVisible(bool visible);
    // Enabled; widgets with sources also ask their source's enabled predicate.
    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool enabled);
    virtual std::uint8_t GetFlags() const;
    virtual void SetFlags(std::uint8_t flags);
    // IsVisible() and (Advanced is clear or IsEnabled()).
    virtual bool ShouldDraw() const;

    // Moves predicate into VisibleIf and returns this widget.
    Widget& SetVisibleIf(std::function<bool()> predicate);

    std::uint64_t GetTypeCode() const { return TypeCode; }
    WidgetKind GetKind() const { return static_cast<WidgetKind>(static_cast<std::uint32_t>(TypeCode)); }

    const std::uint64_t TypeCode;
    bool Enabled = true;
    bool Visible = true;
    std::uint8_t Flags = 0;
    std::string Tooltip;
    std::function<bool()> VisibleIf;
};

// A vertical gap of HeightInLines times the current font size.
class Spacer : public Widget
{
public:
    explicit Spacer(float heightInLines = 0.0f);

    float HeightInLines;
};

// A widget drawn by the application's own code. Its type code holds Custom in the low half and
// the application's identifier for the subclass in the high half.
class CustomWidget : public Widget
{
public:
    explicit CustomWidget(int identifier);

    // Called by the view every frame; draws the widget and applies its own edits.
    virtual void Draw();
    // While true, the view claims the keyboard for the next frame and forwards Escape to OnEscape.
    virtual bool CapturesKeyboard() const;
    virtual void OnEscape();

    // The application's identifier from the high half of the type code.
    int GetIdentifier() const { return static_cast<int>(static_cast<std::uint32_t>(TypeCode >> 32)); }
};

} // namespace ZV
