// The shared dialog body: panel creation, show and hide, and the view that draws a live dialog.

#include "Dialogs/QKAppDialog.h"

#include "UObject/Reflection.h"

// Joins a dialog object to the panel that shows it. CreatePanel builds the panel and gives it a
// view, which forwards drawing, Escape and the keyboard question to the dialog. Until CreatePanel
// has run, Show and Hide do nothing.
BEGIN_OBJECT_CLASS(UQKAppDialog, "QelmarkAppCore")
END_OBJECT_CLASS()

void UQKAppDialog::Show()
{
    if (Panel)
    {
        Panel->SetVisible(true);
    }
}

void UQKAppDialog::Hide()
{
    if (Panel)
    {
        Panel->SetVisible(false);
    }
}

void UQKAppDialog::CreatePanel(const FString& Title, int32 WidgetId, bool bClosable, bool bModal)
{
    CreatePanel(ZV::MakeStaticText(Title), WidgetId, bClosable, bModal);
}

void UQKAppDialog::CreatePanel(std::shared_ptr<ZV::TextAccessor> Title, int32 WidgetId, bool bClosable, bool bModal)
{
    Panel = std::make_shared<ZV::ControlPanel>(std::move(Title));
    // Clears the one flag and keeps the panel's others.
    Panel->SetFlags(Panel->GetFlags() & ~ZV::Widget::Collapsible);
    Panel->Closable = bClosable;
    Panel->Modal = bModal;
    Panel->ShowTitleBarMenu = false;
    View = std::make_shared<QK::FAppDialogView>(WidgetId, this);
    Panel->AddWidget(View);
}

namespace QK
{
void FAppDialogView::Draw()
{
    // The dialog is fetched anew on each call. When there is none, nothing is drawn, Escape is
    // ignored and the keyboard is not claimed.
    if (UQKAppDialog* Live = Dialog.Get())
    {
        Live->DrawContents();
    }
}

bool FAppDialogView::CapturesKeyboard() const
{
    const UQKAppDialog* Live = Dialog.Get();
    return Live && Live->WantsKeyboard();
}

void FAppDialogView::OnEscape()
{
    if (UQKAppDialog* Live = Dialog.Get())
    {
        Live->HandleEscape();
    }
}
} // namespace QK
