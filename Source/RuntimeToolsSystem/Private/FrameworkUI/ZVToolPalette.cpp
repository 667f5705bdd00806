/*
 * Builds a tabbed panel of buttons that start the registered tools. UpdateToolSet makes a fresh
 * panel and remembers the manager weakly; RebuildToolList then fills the panel for the current tab
 * and runs again when a tab is picked. Tools and gap rows are merged into one list and ordered by
 * sort key.
 */
#include "FrameworkUI/ZVToolPalette.h"

#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "RuntimeToolsFramework/ZVToolManager.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"

#include <algorithm>
#include <array>
#include <span>

BEGIN_OBJECT_CLASS(UZVToolPalette, "RuntimeToolsSystem")
END_OBJECT_CLASS()

namespace
{
// A gap row goes at each of these keys, so tools fall into bands by sort key.
constexpr std::array<int32, 6> ModelTabGapKeys = {-1, 59, 169, 189, 299, 999};
constexpr std::array<int32, 5> TextureTabGapKeys = {-1, 59, 199, 299, 999};
constexpr float GapHeightInLines = 0.05f;

struct FPaletteEntry
{
    std::shared_ptr<ZV::Widget> Button; // null for a gap
    int32 SortKey = 0;
};

std::span<const int32> GapKeysForTab(int32 Tab)
{
    // Tabs other than 1 fall back to the model keys, matching CategoryBitForTab.
    if (Tab == 1)
        return TextureTabGapKeys;
    return ModelTabGapKeys;
}

std::shared_ptr<ZV::Widget> MakeToolButton(const FString& ToolName)
{
    auto Action = std::make_shared<ZV::ActionSource>();
    // The subsystem is looked up at the click, so the button holds nothing but a copy of the name.
    Action->Action = [ToolName]() {
        if (URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance())
            Tools->BeginToolByName(ToolName);
    };
    // Engine strings are UTF-8 already, so the name is the label as it stands.
    return std::make_shared<ZV::ActionButton>(ToolName, std::move(Action));
}
} // namespace

UZVToolPalette::UZVToolPalette() = default;

UZVToolPalette::~UZVToolPalette() = default;

uint8 UZVToolPalette::CategoryBitForTab(int32 Tab)
{
    // Category is a bit mask, so a tool with the value 3 appears on both tabs.
    return Tab == 1 ? 2 : 1;
}

void UZVToolPalette::UpdateToolSet(UZVToolManager* Manager)
{
    ToolManager = Manager;
    Panel = std::make_shared<ZV::ControlPanel>("##ZVToolPalette");
    Panel->SetTabs({"Model", "Texture"}, CurrentTab);
    // Weak, because the panel is shared and its callback may outlive the palette.
    TWeakObjectPtr<UZVToolPalette> WeakThis(this);
    Panel->OnTabSelected = [WeakThis](int Tab) {
        if (UZVToolPalette* Palette = WeakThis.Get())
        {
            Palette->CurrentTab = Tab;
            Palette->RebuildToolList();
        }
    };
    RebuildToolList();
}

void UZVToolPalette::RebuildToolList()
{
    UZVToolManager* Manager = ToolManager.Get();
    // If the manager is gone, the panel keeps its present contents.
    if (!Panel || !Manager)
        return;

    const uint8 TabBit = CategoryBitForTab(CurrentTab);
    Panel->Clear();
    Panel->AddSection("");
    Panel->FitWidthOnce = true;

    const std::span<const int32> GapKeys = GapKeysForTab(CurrentTab);
    std::vector<FPaletteEntry> Entries;
    Entries.reserve(Manager->RegisteredTools.size() + GapKeys.size());
    for (const UZVToolManager::FToolInfoExt& Tool : Manager->RegisteredTools)
    {
        if (Tool.Category & TabBit)
            Entries.push_back({MakeToolButton(Tool.Name), Tool.SortKey});
    }
    // Added after the tools, which is what lets the stable sort put a tool before a gap of equal
    // key. Model tools with keys 10, 59 and 60 come out as gap, 10, 59, gap, 60, then the
    // remaining gaps.
    for (int32 Key : GapKeys)
        Entries.push_back({nullptr, Key});

    // Stable, so a tool whose key equals a gap key stays before that gap, and equal keys keep
    // their registration order.
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const FPaletteEntry& A, const FPaletteEntry& B) { return A.SortKey < B.SortKey; });

    for (FPaletteEntry& Entry : Entries)
    {
        if (Entry.Button)
            Panel->AddWidget(std::move(Entry.Button));
        else
            Panel->AddWidget(std::make_shared<ZV::Spacer>(GapHeightInLines));
    }
}
