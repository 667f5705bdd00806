#pragma once

// UQKWeightsManager: the "Weights Manager" dialog. It lists the weight files that were downloaded
// into the weights folder (QKWeightsList.h), with kind and size, and deletes the selected one; a
// deleted file is downloaded again the next time a tool needs it. Downloads themselves belong to
// the tools that need the files. Game thread only.

#include "Dialogs/QKAppDialog.h"
#include "Weights/QKWeightsList.h"

class UQKWeightsManager : public UQKAppDialog
{
    OBJECT_BODY(UQKWeightsManager, UQKAppDialog)

    /** Creates the hidden panel "Weights Manager" (closable, modal). */
    void Initialize();
    /** Re-reads the weights folder; keeps the selection in range (-1 when the list is empty). */
    void Refresh();
    /** Deletes the selected file when it exists (read-only too), then refreshes. True when deleted. */
    bool DeleteSelected();

    const FQKWeightsList& GetList() const { return List; }
    int32 GetSelectedEntryIndex() const { return SelectedEntryIndex; }
    void SetSelectedEntryIndex(int32 Index) { SelectedEntryIndex = Index; }
    /** The summary line: "%d file%s    %s total". */
    FString GetSummary() const;

    void DrawContents() override;
    bool WantsKeyboard() const override;

private:
    void DrawTable();
    void DrawButtons();

    FQKWeightsList List;
    int32 SelectedEntryIndex = -1;
};
