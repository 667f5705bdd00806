/*
 * Shows the scene's change history as a tree inside a closable, collapsible panel. Initialize
 * builds the panel around a custom widget, whose Draw fetches the history anew from the subsystem
 * and lists transactions, their records and a marker at the current position. One string is passed
 * down through the drawing functions as scratch space, so a line must be handed to Dear ImGui
 * before a nested call overwrites it.
 */
#include "FrameworkUI/ZVHistoryBrowser.h"

#include "MeshScene/SceneHistoryManager.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"

#include "ImGuiCompat.h"
#include "imgui.h"

#include <cstdarg>
#include <cstdio>
#include <string>

BEGIN_OBJECT_CLASS(UZVHistoryBrowser, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
const ImVec4 MarkerColor(0.4f, 0.85f, 0.45f, 1.0f);
const ImVec4 ExpiredColor(0.9f, 0.55f, 0.55f, 1.0f);
const ImVec4 NotAppliedColor(0.55f, 0.55f, 0.55f, 1.0f);

/** printf into Out, however long the texts from the history are. */
void FormatInto(std::string& Out, const char* Format, ...) IM_FMTARGS(2);
// Formats twice, first to measure and then to write. The arguments must not point into Out, which
// is resized between the two passes.
void FormatInto(std::string& Out, const char* Format, ...)
{
    va_list Arguments;
    va_start(Arguments, Format);
    va_list Copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves the original
    // for the writing pass.
    va_copy(Copy, Arguments);
    const int Needed = std::vsnprintf(nullptr, 0, Format, Copy);
    va_end(Copy);
    // A formatting error gives a negative length and leaves Out empty. For "abc" Needed is 3, and
    // the second pass gets size 4 to fit the terminator.
    Out.resize(Needed > 0 ? static_cast<size_t>(Needed) : 0);
    if (Needed > 0)
        std::vsnprintf(Out.data(), Out.size() + 1, Format, Arguments);
    va_end(Arguments);
}

const char* OrNoDescription(const FText& Text)
{
    return Text.IsEmpty() ? "(no description)" : Text.ToString().c_str();
}

void DrawMarker(int32 Index)
{
    ImGui::TextColored(MarkerColor, "---- current position (index %d) ----", Index);
}

void DrawRecordDetails(const FChangeHistoryRecord& Record, std::string& Line)
{
    // The target may no longer exist, so it is resolved on the spot and shown as "(null)" when
    // gone.
    if (UObject* Target = Record.TargetObject.Get())
        FormatInto(Line, "%s  [%s]", Target->GetName().c_str(), Target->GetClass()->GetName().c_str());
    else
        Line = "(null)";
    ImGui::BulletText("Target: %s", Line.c_str());
    ImGui::BulletText("Change: %s", Record.Change ? Record.Change->ToString().c_str() : "(null change)");
}

void DrawRecord(const FChangeHistoryRecord& Record, int32 RecordIndex, std::string& Line)
{
    // The tree node's label is the same for all records, so the pushed index is what keeps their
    // open states apart.
    ImGui::PushID(RecordIndex);
    const bool bExpired = Record.HasExpired();
    FormatInto(Line, "[%d] %s%s%s", RecordIndex, OrNoDescription(Record.Description),
               Record.bIsSceneModificationChange ? "  [scene-mod]" : "", bExpired ? "  [expired]" : "");
    if (ImGui::TreeNodeEx("##rec", ImGuiTreeNodeFlags_SpanAvailWidth, "%s", Line.c_str()))
    {
        // Overwrites Line, which is fine only because the node's text has already been submitted.
        DrawRecordDetails(Record, Line);
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void DrawTransaction(const FChangeHistoryTransaction& Transaction, int32 Index, int32 CurrentIndex, std::string& Line)
{
    ImGui::PushID(Index);
    const bool bExpired = Transaction.HasExpired();
    const int32 RecordCount = static_cast<int32>(Transaction.Records.size());
    FormatInto(Line, "[%d] %s  (%d record%s)%s", Index, OrNoDescription(Transaction.Description), RecordCount,
               RecordCount == 1 ? "" : "s", bExpired ? "  [expired]" : "");

    // Transactions from the current index on are not applied. With five transactions and index 3,
    // numbers 0 to 2 keep the normal colour and 3 and 4 turn grey; an expired one takes the
    // expired colour on either side.
    const bool bColored = bExpired || Index >= CurrentIndex;
    if (bColored)
        ImGui::PushStyleColor(ImGuiCol_Text, bExpired ? ExpiredColor : NotAppliedColor);
    const bool bOpen = ImGui::TreeNodeEx("##txn", ImGuiTreeNodeFlags_SpanAvailWidth, "%s", Line.c_str());
    // Popped before the records are drawn, so that they keep the normal text colour.
    if (bColored)
        ImGui::PopStyleColor();
    if (bOpen)
    {
        for (int32 RecordIndex = 0; RecordIndex < RecordCount; ++RecordIndex)
            DrawRecord(Transaction.Records[static_cast<size_t>(RecordIndex)], RecordIndex, Line);
        // TreePop belongs only to a node that reported itself open.
        ImGui::TreePop();
    }
    ImGui::PopID();
}
} // namespace

namespace ZV
{
HistoryListWidget::HistoryListWidget()
    : CustomWidget(CustomIdentifier)
{
}

void HistoryListWidget::Draw()
{
    URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
    const USceneHistoryManager* History = Tools ? Tools->GetSceneHistory() : nullptr;
    if (!History)
    {
        ImGui::TextDisabled("(no scene history manager)");
        return;
    }
    DrawHistory(*History);
}

// The marker stands before the transaction at the current index. If the index equals the count, as
// when everything is applied, no loop step matches and the marker follows the list; an empty
// history at index 0 shows the marker and then the empty note.
void HistoryListWidget::DrawHistory(const USceneHistoryManager& History)
{
    const std::vector<FChangeHistoryTransaction>& Transactions = History.GetTransactions();
    const int32 Count = static_cast<int32>(Transactions.size());
    const int32 CurrentIndex = History.GetCurrentIndex();
    ImGui::Text("%d transaction(s), current index = %d", Count, CurrentIndex);
    ImGui::Separator();

    std::string Line;
    for (int32 Index = 0; Index < Count; ++Index)
    {
        if (Index == CurrentIndex)
            DrawMarker(Index);
        DrawTransaction(Transactions[static_cast<size_t>(Index)], Index, CurrentIndex, Line);
    }
    if (CurrentIndex >= Count)
        DrawMarker(CurrentIndex);
    if (Count == 0)
        ImGui::TextDisabled("(history is empty)");
}
} // namespace ZV

UZVHistoryBrowser::UZVHistoryBrowser() = default;

UZVHistoryBrowser::~UZVHistoryBrowser() = default;

void UZVHistoryBrowser::Initialize()
{
    Panel = std::make_shared<ZV::ControlPanel>("History");
    // Adds to the flags the panel already has instead of replacing them.
    Panel->SetFlags(Panel->GetFlags() | ZV::Widget::Collapsible);
    Panel->Closable = true;
    HistoryList = std::make_shared<ZV::HistoryListWidget>();
    Panel->AddWidget(HistoryList);
}
