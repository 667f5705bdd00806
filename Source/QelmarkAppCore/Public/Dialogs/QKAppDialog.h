#pragma once

// UQKAppDialog: the shape every application dialog shares. A dialog is an engine object that owns
// one root control panel (registered once with the tool UI and then only shown and hidden) holding
// one custom widget that draws the dialog's contents with Dear ImGui each frame. The widget holds the
// dialog weakly, so a dialog that is gone draws nothing. Game thread only.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/Widget.h"

#include <memory>

class UQKAppDialog : public UObject
{
    OBJECT_BODY(UQKAppDialog, UObject)

    /** The root panel; null before the dialog's Initialize. */
    std::shared_ptr<ZV::ControlPanel> GetDialogPanel() const { return Panel; }
    bool IsShown() const { return Panel && Panel->IsVisible(); }
    virtual void Show();
    virtual void Hide();

    /** Draws the contents; called by the view inside the panel's window. */
    virtual void DrawContents() {}
    /** While true the view takes the keyboard and forwards Escape to HandleEscape. */
    virtual bool WantsKeyboard() const { return IsShown(); }
    virtual void HandleEscape() { Hide(); }

protected:
    /** Creates Panel titled Title (not collapsible, no title-bar menu) holding a view of this dialog. */
    void CreatePanel(const FString& Title, int32 WidgetId, bool bClosable, bool bModal);
    /** As above with a title read from Title each frame. */
    void CreatePanel(std::shared_ptr<ZV::TextAccessor> Title, int32 WidgetId, bool bClosable, bool bModal);

    std::shared_ptr<ZV::ControlPanel> Panel;
    std::shared_ptr<ZV::CustomWidget> View;
};

namespace QK
{
/** The custom widget of a dialog: draws it while it lives. */
class FAppDialogView : public ZV::CustomWidget
{
public:
    FAppDialogView(int32 WidgetId, UQKAppDialog* InDialog) : CustomWidget(WidgetId), Dialog(InDialog) {}
    void Draw() override;
    bool CapturesKeyboard() const override;
    void OnEscape() override;

private:
    TWeakObjectPtr<UQKAppDialog> Dialog;
};
} // namespace QK
