/*
 * Draws the history list in a headless Dear ImGui frame and checks its text, line order and
 * colours against a real scene history. Tests add transactions made of inert changes, move through
 * them with undo and redo, and run a frame after each change. During that frame the fixture
 * captures the list's text through Dear ImGui's logging, while colours are looked up in the
 * window's vertices. Details inside a transaction are drawn only when its tree nodes are open,
 * which the fixture arranges through stored node state.
 */
#include "PanelsTestFixture.h"

#include "FrameworkUI/ZVHistoryBrowser.h"
#include "MeshScene/SceneHistoryManager.h"
#include "ZorvaneUI/ControlPanel.h"

#include <string>

namespace
{
/** A change that does nothing and expires on request. */
class FTestChange : public FToolCommandChange
{
public:
    explicit FTestChange(const bool* bExpired) : bExpiredFlag(bExpired) {}
    void Apply(UObject*) override {}
    void Revert(UObject*) override {}
    bool HasExpired(UObject*) const override { return *bExpiredFlag; }
    FString ToString() const override { return "FTestChange"; }
    // Points to a flag owned by the test, which must outlive the change. It is read at each query,
    // so a test can let a change expire after it has been recorded.
    const bool* bExpiredFlag;
};

class FHistoryBrowserTest : public FPanelsFixture
{
protected:
    void SetUp() override
    {
        FPanelsFixture::SetUp();
        History = Tools->GetSceneHistory();
        ASSERT_NE(History, nullptr);
        // Drops whatever the set-up may have recorded, so that the first transaction of a test is
        // number 0.
        History->ResetHistory();
        Browser = NewObject<UZVHistoryBrowser>(GetTransientPackage());
        Browser->Initialize();
        // This runs in each frame. The nodes are opened before the list is drawn so that they
        // count in the same frame, and the logged text is copied before LogFinish, which empties
        // the buffer.
        Draw = [this](UIActionList&) {
            OpenTreeNodes();
            ImGui::LogToBuffer(0);
            Browser->HistoryList->Draw();
            Text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        };
    }

    // Records one transaction with a single change. By default the change refers to a constant
    // false flag and so never expires.
    void AddTransaction(const char* Description, UObject* Target, bool bSceneModifying = false,
                        const bool* bExpired = &bNeverExpired)
    {
        History->BeginTransaction(FText::FromString(Description));
        History->AppendChange(Target, std::make_unique<FTestChange>(bExpired), FText::FromString("Record"),
                              bSceneModifying);
        History->EndTransaction();
    }

    /** Opens transaction 0 and its record 0 before the list is drawn, as a user's clicks would. */
    void OpenTreeNodes()
    {
        if (!bOpenFirst)
            return;
        // Dear ImGui keys a node's open state by an ID hashed from the whole ID stack. The pushes
        // must therefore repeat the list's own nesting of transaction index, transaction node,
        // record index and record node; otherwise the state would be stored under an ID that no
        // node reads.
        ImGui::PushID(0);
        ImGui::GetStateStorage()->SetInt(ImGui::GetID("##txn"), 1);
        ImGui::PushID("##txn");
        ImGui::PushID(0);
        ImGui::GetStateStorage()->SetInt(ImGui::GetID("##rec"), 1);
        ImGui::PopID();
        ImGui::PopID();
        ImGui::PopID();
    }

    // Text is drawn as quads whose vertices carry its colour, so finding the packed colour in the
    // window's vertex buffer shows that something was drawn in it.
    bool DrewColor(const float (&Color)[4]) const
    {
        const ImU32 Packed = ImGui::ColorConvertFloat4ToU32(ImVec4(Color[0], Color[1], Color[2], Color[3]));
        const ImGuiWindow* Window = ImGui::FindWindowByName("Test");
        for (const ImDrawVert& Vertex : Window->DrawList->VtxBuffer)
            if (Vertex.col == Packed)
                return true;
        return false;
    }
    bool Shows(const std::string& Line) const { return Text.find(Line) != std::string::npos; }

    static inline const bool bNeverExpired = false;
    // These must equal the list's own colours, because DrewColor looks for an exact match after
    // packing them to 8 bits per channel.
    static constexpr float MarkerColor[4] = {0.4f, 0.85f, 0.45f, 1.0f};
    static constexpr float ExpiredColor[4] = {0.9f, 0.55f, 0.55f, 1.0f};
    static constexpr float NotAppliedColor[4] = {0.55f, 0.55f, 0.55f, 1.0f};

    USceneHistoryManager* History = nullptr;
    UZVHistoryBrowser* Browser = nullptr;
    std::string Text;
    bool bOpenFirst = false;
};
} // namespace

TEST_F(FHistoryBrowserTest, PanelIsACollapsibleClosableHistoryWindowWithTheList)
{
    EXPECT_EQ(Browser->Panel->GetTitle(), "History");
    EXPECT_TRUE(Browser->Panel->Closable);
    EXPECT_TRUE(Browser->Panel->GetFlags() & ZV::Widget::Collapsible);
    ASSERT_EQ(Browser->Panel->Sections.size(), 1u);
    // Compares pointers: the first row has to hold the very list that the browser keeps in
    // HistoryList.
    EXPECT_EQ(Browser->Panel->Sections[0].Rows[0][0], Browser->HistoryList);
    EXPECT_EQ(Browser->HistoryList->GetTypeCode() >> 32, 18516u);
}

TEST_F(FHistoryBrowserTest, EmptyHistoryShowsHeaderMarkerAndEmptyNote)
{
    Step();
    EXPECT_TRUE(Shows("0 transaction(s), current index = 0"));
    EXPECT_TRUE(Shows("---- current position (index 0) ----"));
    EXPECT_TRUE(Shows("(history is empty)"));
}

TEST_F(FHistoryBrowserTest, ListsTransactionsAndMovesTheMarkerWithUndoAndRedo)
{
    AddTransaction("Move", nullptr);
    // The empty description brings out the placeholder text, and the two records bring out the
    // plural form.
    History->BeginTransaction(FText::GetEmpty());
    History->AppendChange(nullptr, std::make_unique<FTestChange>(&bNeverExpired), FText::GetEmpty(), false);
    History->AppendChange(nullptr, std::make_unique<FTestChange>(&bNeverExpired), FText::GetEmpty(), false);
    History->EndTransaction();
    Step();
    EXPECT_TRUE(Shows("2 transaction(s), current index = 2"));
    EXPECT_TRUE(Shows("[0] Move  (1 record)"));
    EXPECT_TRUE(Shows("[1] (no description)  (2 records)"));
    // The marker comes after the applied transactions, so with nothing undone it follows the last
    // one.
    EXPECT_LT(Text.find("[1] (no description)"), Text.find("---- current position (index 2) ----"));
    EXPECT_FALSE(DrewColor(NotAppliedColor));

    History->Undo();
    Step();
    EXPECT_TRUE(Shows("current index = 1"));
    // After one undo the marker sits between transaction 0, still applied, and transaction 1,
    // which is now listed below it in the colour for steps not applied.
    EXPECT_LT(Text.find("[0] Move"), Text.find("(index 1)"));
    EXPECT_LT(Text.find("(index 1)"), Text.find("[1] (no description)"));
    EXPECT_TRUE(DrewColor(NotAppliedColor));

    History->Undo();
    Step();
    EXPECT_LT(Text.find("(index 0)"), Text.find("[0] Move"));
    EXPECT_TRUE(DrewColor(MarkerColor));

    History->Redo();
    History->Redo();
    Step();
    EXPECT_TRUE(Shows("current index = 2"));
    EXPECT_FALSE(DrewColor(NotAppliedColor));
}

TEST_F(FHistoryBrowserTest, ExpiredTransactionIsMarkedInTheExpiredColour)
{
    // The flag is flipped between two frames without touching the history, so the mark must be
    // worked out when the list is drawn and not when the change is recorded.
    bool bExpired = false;
    AddTransaction("Delete", nullptr, false, &bExpired);
    Step();
    EXPECT_FALSE(Shows("[expired]"));
    EXPECT_FALSE(DrewColor(ExpiredColor));

    bExpired = true;
    bOpenFirst = true;
    Step();
    EXPECT_TRUE(Shows("[0] Delete  (1 record)  [expired]"));
    EXPECT_TRUE(Shows("[0] Record  [expired]")) << "the record's own line follows the same rule";
    EXPECT_TRUE(DrewColor(ExpiredColor));
}

TEST_F(FHistoryBrowserTest, OpenTransactionShowsItsRecordsWithTargetAndChange)
{
    UDynamicMeshSO* Object = AddSquare(FVector::ZeroVector);
    // Adding the square may itself leave a transaction behind. Resetting afterwards makes the edit
    // number 0, the only one that OpenTreeNodes opens.
    History->ResetHistory();
    AddTransaction("Edit", Object, true);
    bOpenFirst = true;
    Step();
    EXPECT_TRUE(Shows("[0] Record  [scene-mod]"));
    EXPECT_TRUE(Shows("Target: " + static_cast<UObject*>(Object)->GetName() + "  [" + Object->GetClass()->GetName() + "]"));
    EXPECT_TRUE(Shows("Change: FTestChange"));
}

TEST_F(FHistoryBrowserTest, WithoutToolsFrameworkSaysSo)
{
    // The instance is taken away for a single frame and put back before the check, so that a
    // failure cannot leave later code without it.
    URuntimeToolsFrameworkSubsystem::SetInstance(nullptr);
    Step();
    URuntimeToolsFrameworkSubsystem::SetInstance(Tools);
    EXPECT_TRUE(Shows("(no scene history manager)"));
}
