/*
 * Checks the text of the render statistics overlay and the figures behind it. Most tests fill an
 * FZVRenderInfoFigures by hand, let BuildRenderInfoLines turn it into lines and compare the plain
 * strings. Extra lines come from providers registered through static functions, so a test that
 * adds some must take them out again. The last test covers the source of the memory figures, first
 * with a made-up status text and then with the running process.
 */
#include "FrameworkUI/ZVRenderInfo.h"
#include "FrameworkUI/ZVToolUISubsystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Flattens the lines to strings, with "---" for a separator, so that a whole overlay can be
// compared with one vector.
std::vector<std::string> Texts(const std::vector<FZVRenderInfoLine>& Lines)
{
    std::vector<std::string> Out;
    for (const FZVRenderInfoLine& Line : Lines)
        Out.push_back(Line.bSeparator ? "---" : Line.Text);
    return Out;
}

// Starts from an empty vector on each call, so results for different figures can be compared by
// size.
std::vector<std::string> LinesFor(const FZVRenderInfoFigures& Figures)
{
    std::vector<FZVRenderInfoLine> Lines;
    BuildRenderInfoLines(Figures, Lines);
    return Texts(Lines);
}

/** Removes every provider a test added. */
struct FProviderScope
{
    // Registered providers outlive the test body, so they are removed here even when an ASSERT
    // leaves the test early. An id that the test has already removed is passed a second time,
    // which removal has to tolerate.
    ~FProviderScope()
    {
        for (int32 Id : Ids)
            UZVToolUISubsystem::RemoveStatsOverlayProvider(Id);
    }
    int32 Add(FZVStatsOverlayProvider Provider)
    {
        const int32 Id = UZVToolUISubsystem::AddStatsOverlayProvider(std::move(Provider));
        Ids.push_back(Id);
        return Id;
    }
    std::vector<int32> Ids;
};
} // namespace

// A percentage counts only when it is present and above zero. Otherwise the default is used under
// the same condition, and after that 100; both fallbacks carry the "(default)" mark.
TEST(RenderInfo, ScreenPercentageScalesTheRenderSizeAndFallsBackToTheMarkedDefault)
{
    struct FCase
    {
        std::optional<float> Percentage;
        std::optional<float> Default;
        const char* ScreenLine;
        const char* RenderLine;
    };
    // With a 1920 x 1080 viewport, 50 percent gives 960 x 540 and a default of 75 gives 1440 x
    // 810. The fourth case has both values present but unusable (-5 and 0), so it ends at 100.
    const FCase Cases[] = {
        {50.0f, std::nullopt, "Screen %:    50.0%", "Render:     960 x 540"},
        {0.0f, std::nullopt, "Screen %:    100.0%  (default)", "Render:     1920 x 1080"},
        {std::nullopt, 75.0f, "Screen %:    75.0%  (default)", "Render:     1440 x 810"},
        {-5.0f, 0.0f, "Screen %:    100.0%  (default)", "Render:     1920 x 1080"},
        // 1919 x 0.5 = 959.5 rounds up.
        {50.0f, std::nullopt, "Screen %:    50.0%", "Render:     960 x 540"},
    };
    for (size_t Index = 0; Index < std::size(Cases); ++Index)
    {
        SCOPED_TRACE(Index);
        FZVRenderInfoFigures Figures;
        // The last case uses an odd size: 1079 x 0.5 = 539.5 becomes 540. Cutting the fraction
        // would give 959 x 539 and fail.
        Figures.ViewportSize = Index == 4 ? FIntPoint(1919, 1079) : FIntPoint(1920, 1080);
        Figures.ScreenPercentage = Cases[Index].Percentage;
        Figures.DefaultScreenPercentage = Cases[Index].Default;
        const auto Lines = LinesFor(Figures);
        ASSERT_GE(Lines.size(), 3u);
        EXPECT_EQ(Lines[1], Cases[Index].ScreenLine);
        EXPECT_EQ(Lines[2], Cases[Index].RenderLine);
    }
}

TEST(RenderInfo, LinesComeInOrderAndFiguresNotReportedAreLeftOut)
{
    FZVRenderInfoFigures Figures;
    Figures.ViewportSize = FIntPoint(800, 600);
    Figures.ScreenPercentage = 100.0f;
    // 50 frames a second is 1000 / 50 = 20 ms a frame, the second number on the FPS line.
    Figures.FrameRate = 50.0f;
    // Each figure is different, so two swapped fields would show in the text. Shifting by 20 turns
    // megabytes into bytes; the larger values need the ull suffix because 4096 << 20 does not fit
    // in 32 bits.
    Figures.Memory = FZVProcessMemoryStats{100u << 20, 200u << 20, 300u << 20, 400u << 20, 1024ull << 20, 2048ull << 20};
    Figures.Gpu.DedicatedVideoMemory = 4096ull << 20;
    Figures.Gpu.CurrentUsage = 512u << 20;
    Figures.Gpu.Budget = 4000ull << 20;
    EXPECT_EQ(LinesFor(Figures), (std::vector<std::string>{
                                     "Viewport:   800 x 600", "Screen %:    100.0%", "Render:     800 x 600", "---",
                                     "FPS:        50.0  (20.00 ms)", "---",
                                     "Process Phys:  100 MB  (peak 200 MB)", "Process Virt:  300 MB  (peak 400 MB)",
                                     "Phys Avail:    1024 MB / 2048 MB", "---", "GPU VRAM:      4096 MB total",
                                     "GPU Usage:     512 MB / 4000 MB budget"}));

    // A frame rate of zero must print 0.00 ms and not divide by it. The separators stay when the
    // memory and GPU lines are left out, which is why two stand together at the end.
    FZVRenderInfoFigures Bare;
    EXPECT_EQ(LinesFor(Bare), (std::vector<std::string>{"Viewport:   0 x 0", "Screen %:    100.0%  (default)",
                                                        "Render:     0 x 0", "---", "FPS:        0.0  (0.00 ms)", "---",
                                                        "---"}));
}

TEST(RenderInfo, ProviderLinesFollowOneSeparatorAndRemovedProvidersAddNothing)
{
    FProviderScope Providers;
    // An empty function is refused with id 0, an id no real provider gets, and removing 0 must be
    // harmless.
    EXPECT_EQ(UZVToolUISubsystem::AddStatsOverlayProvider({}), 0);
    UZVToolUISubsystem::RemoveStatsOverlayProvider(0);

    Providers.Add([](std::vector<FString>&) {});
    FZVRenderInfoFigures Figures;
    AppendStatsOverlayProviderLines(Figures.ProviderLines);
    const size_t WithoutLines = LinesFor(Figures).size();
    EXPECT_EQ(WithoutLines, LinesFor(FZVRenderInfoFigures()).size()) << "an empty provider adds no separator";

    // The percent signs would be altered or read missing arguments if a provider's line were ever
    // used as a format string.
    const int32 First = Providers.Add([](std::vector<FString>& Lines) { Lines.push_back("first %s"); });
    const int32 Second = Providers.Add([](std::vector<FString>& Lines) { Lines.push_back("second %d"); });
    EXPECT_GT(First, 0);
    EXPECT_GT(Second, First);
    UZVToolUISubsystem::RemoveStatsOverlayProvider(First);

    Figures.ProviderLines.clear();
    AppendStatsOverlayProviderLines(Figures.ProviderLines);
    const auto Lines = LinesFor(Figures);
    // The two extra lines are one separator and the line of the second provider.
    ASSERT_EQ(Lines.size(), WithoutLines + 2);
    EXPECT_EQ(Lines[WithoutLines], "---");
    EXPECT_EQ(Lines.back(), "second %d") << "provider lines are taken as they stand";
}

TEST(RenderInfo, ProcMemoryValuesAreReadInBytesAndMalformedOnesAreAbsent)
{
    // Covers a number, a longer key that begins with VmRSS, a value that is no number, one too
    // large for 64 bits and a key cut off before its colon. The first 26 bytes end after the
    // digits "20" of 204800, so the shortened read at the end yields 20 kB.
    const char Status[] = "Name:\tqelmark\nVmPeak:\t  204800 kB\nVmSize:\t  102400 kB\nVmRSS:\t 2048 kB\n"
                          "VmRSSX:\t1 kB\nVmHWM:\tlots kB\nVmHuge:\t99999999999999999999999 kB\nVmLck";
    const size_t Length = std::strlen(Status);
    EXPECT_EQ(FindProcMemoryValue(Status, Length, "VmPeak"), std::optional<uint64>(204800ull * 1024));
    EXPECT_EQ(FindProcMemoryValue(Status, Length, "VmRSS"), std::optional<uint64>(2048ull * 1024));
    EXPECT_EQ(FindProcMemoryValue(Status, Length, "VmHWM"), std::nullopt);
    EXPECT_EQ(FindProcMemoryValue(Status, Length, "VmHuge"), std::nullopt);
    EXPECT_EQ(FindProcMemoryValue(Status, Length, "VmLck"), std::nullopt);
    EXPECT_EQ(FindProcMemoryValue(Status, Length, "VmSwap"), std::nullopt);
    // Only the bytes given are read.
    EXPECT_EQ(FindProcMemoryValue(Status, 26, "VmPeak"), std::optional<uint64>(20ull * 1024));

    // The real values differ between machines and runs, so only relations that must hold between
    // them are checked.
    const auto Memory = ReadProcessMemoryStats();
    ASSERT_TRUE(Memory.has_value());
    EXPECT_GT(Memory->UsedPhysical, 0u);
    EXPECT_GE(Memory->PeakUsedPhysical, Memory->UsedPhysical);
    EXPECT_GE(Memory->TotalPhysical, Memory->AvailablePhysical);
}
