#pragma once

// UZVHistoryBrowser: the "History" window (shown from the Debug menu) listing the undo history's
// transactions and their change records, with a marker at the current position. It only reads the
// history.

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "ZorvaneUI/Widget.h"

#include <memory>

class USceneHistoryManager;

namespace ZV
{
class ControlPanel;

/** The transaction list of the history browser, drawn with Dear ImGui directly. */
class HistoryListWidget : public CustomWidget
{
public:
    static constexpr int CustomIdentifier = 18516;

    HistoryListWidget();

    /** Draws the tools framework's undo history, or "(no scene history manager)" without one. */
    void Draw() override;

private:
    void DrawHistory(const USceneHistoryManager& History);
};
} // namespace ZV

class UZVHistoryBrowser : public UObject
{
    OBJECT_BODY(UZVHistoryBrowser, UObject)

    UZVHistoryBrowser();
    ~UZVHistoryBrowser() override;

    /** Creates Panel ("History", collapsible and closable) holding HistoryList as its only row. */
    void Initialize();

    std::shared_ptr<ZV::ControlPanel> Panel;
    std::shared_ptr<ZV::HistoryListWidget> HistoryList;
};
