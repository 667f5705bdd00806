// The process-wide list of "Render Info" providers and the drawing of the block.

#include "FrameworkUI/ZVRenderInfo.h"
#include "FrameworkUI/ZVToolUISubsystem.h"

#include "imgui.h"

#include <algorithm>

namespace
{
struct FStatsOverlayProviderEntry
{
    int32 Id = 0;
    FZVStatsOverlayProvider Provider;
};

std::vector<FStatsOverlayProviderEntry>& StatsOverlayProviders()
{
    static std::vector<FStatsOverlayProviderEntry> Providers;
    return Providers;
}

// Starts at 1 so that 0 never names a provider.
int32 GNextStatsOverlayProviderId = 1;
} // namespace

int32 UZVToolUISubsystem::AddStatsOverlayProvider(FZVStatsOverlayProvider Provider)
{
    if (!Provider)
    {
        return 0;
    }
    const int32 Id = GNextStatsOverlayProviderId++;
    StatsOverlayProviders().push_back({Id, std::move(Provider)});
    return Id;
}

void UZVToolUISubsystem::RemoveStatsOverlayProvider(int32 Id)
{
    if (Id == 0)
    {
        return;
    }
    std::erase_if(StatsOverlayProviders(), [Id](const FStatsOverlayProviderEntry& Entry) { return Entry.Id == Id; });
}

void AppendStatsOverlayProviderLines(std::vector<FString>& Lines)
{
    // A provider may add or remove providers while it runs: walk a copy.
    const std::vector<FStatsOverlayProviderEntry> Snapshot = StatsOverlayProviders();
    for (const FStatsOverlayProviderEntry& Entry : Snapshot)
    {
        Entry.Provider(Lines);
    }
}

void UZVToolUISubsystem::DrawRenderInfo()
{
    std::vector<FZVRenderInfoLine> Lines;
    BuildRenderInfoLines(CollectRenderInfoFigures(), Lines);
    for (const FZVRenderInfoLine& Line : Lines)
    {
        if (Line.bSeparator)
        {
            ImGui::Separator();
        }
        else
        {
            ImGui::TextUnformatted(Line.Text.c_str());
        }
    }
}
