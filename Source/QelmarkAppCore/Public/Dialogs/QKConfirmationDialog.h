#pragma once

// UQKConfirmationDialog: a yes/no question put on behalf of a tool. The answer (a button, Enter or
// Escape) is recorded while drawing and delivered once, from the application tick (Tick), never from
// inside the drawing. Enter and Escape are ignored for the first frames so that the key press that
// opened the question cannot answer it. Game thread only.

#include "Dialogs/QKAppDialog.h"

#include <functional>

class UQKConfirmationDialog : public UQKAppDialog
{
    OBJECT_BODY(UQKConfirmationDialog, UQKAppDialog)

    using FResultCallback = std::function<void(bool bConfirmed)>;

    /** Creates the hidden panel whose title is read from Title each frame (modal, no close button). */
    void Initialize();
    /** Puts the question when the dialog is hidden and holds no undelivered answer: stores the texts
        and OnResult, shows the panel, true. Otherwise OnResult is dropped uncalled and false. */
    bool Open(const FString& InTitle, const FString& InMessage, const FString& InConfirmLabel,
              const FString& InCancelLabel, FResultCallback OnResult);
    /** Delivers a recorded answer: the callback leaves the dialog and runs once. */
    void Tick();
    /** Drops the callback and any recorded answer uncalled and hides the panel. */
    void Dismiss();

    bool HasPendingResult() const { return bResultPending; }
    int32 GetGraceFrames() const { return GraceFrames; }
    /** Where the confirm (bConfirm) or cancel button was drawn last, in window pixels; empty before
        the first drawing. */
    FIntRect GetButtonRect(bool bConfirm) const { return bConfirm ? ConfirmRect : CancelRect; }

    void DrawContents() override;
    void HandleEscape() override;

private:
    void Answer(bool bConfirmed);

    std::shared_ptr<ZV::TextAccessor> TitleText;
    FString Message;
    FString ConfirmLabel;
    FString CancelLabel;
    FResultCallback OnResult;
    bool bResultPending = false;
    bool bResult = false;
    int32 GraceFrames = 0;
    FIntRect ConfirmRect = FIntRect(0, 0, 0, 0);
    FIntRect CancelRect = FIntRect(0, 0, 0, 0);
};
