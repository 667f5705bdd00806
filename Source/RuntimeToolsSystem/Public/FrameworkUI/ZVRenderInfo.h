#pragma once

// The lines of the Debug menu's "Render Info": viewport and render size, frame rate, process memory,
// graphics memory and the lines of the registered providers. Collecting the figures and forming the
// lines are apart, so that the lines can be formed from any figures.

#include "CoreMinimal.h"

#include <optional>
#include <string>
#include <vector>

/** Memory of the process and the machine, in bytes. */
struct FZVProcessMemoryStats
{
    uint64 UsedPhysical = 0;
    uint64 PeakUsedPhysical = 0;
    uint64 UsedVirtual = 0;
    uint64 PeakUsedVirtual = 0;
    uint64 AvailablePhysical = 0;
    uint64 TotalPhysical = 0;
};

/** What the graphics driver reports, in bytes; a figure it does not report stays absent. */
struct FZVGpuMemoryStats
{
    std::optional<uint64> DedicatedVideoMemory;
    std::optional<uint64> CurrentUsage;
    std::optional<uint64> Budget;
    std::optional<uint64> FreeTextureMemory;
};

/** Every figure the block is formed from. */
struct FZVRenderInfoFigures
{
    FIntPoint ViewportSize = FIntPoint(0, 0);
    /** The screen-percentage settings; absent when the engine has none. */
    std::optional<float> ScreenPercentage;
    std::optional<float> DefaultScreenPercentage;
    float FrameRate = 0.0f;
    /** Absent when the process figures cannot be read: their lines are left out. */
    std::optional<FZVProcessMemoryStats> Memory;
    FZVGpuMemoryStats Gpu;
    std::vector<FString> ProviderLines;
};

/** One line of the block: a separator, or a text drawn as it stands. */
struct FZVRenderInfoLine
{
    bool bSeparator = false;
    std::string Text;
};

/** Forms the block's lines from Figures into Lines (replacing its content). */
void BuildRenderInfoLines(const FZVRenderInfoFigures& Figures, std::vector<FZVRenderInfoLine>& Lines);

/** The process's memory from /proc/self/status and the machine's from /proc/meminfo; absent when
    either cannot be read. */
std::optional<FZVProcessMemoryStats> ReadProcessMemoryStats();
/** Parses the text of a /proc status or meminfo file: the "kB" value of Key ("VmRSS"), in bytes. */
std::optional<uint64> FindProcMemoryValue(const char* Text, size_t Length, const char* Key);

/** What the OpenGL driver reports through its memory extensions; all absent without a GL context. */
FZVGpuMemoryStats ReadGpuMemoryStats();

/** Runs every statistics provider, in registration order, appending to Lines. */
void AppendStatsOverlayProviderLines(std::vector<FString>& Lines);

/** Collects the figures of this frame, the providers' lines included. */
FZVRenderInfoFigures CollectRenderInfoFigures();
