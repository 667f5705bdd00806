/*
 * Gathers viewport, frame rate, memory and GPU figures and turns them into the text lines of a
 * statistics block. CollectRenderInfoFigures does the reading, from the engine, ImGui, /proc and
 * OpenGL, while BuildRenderInfoLines formats the struct it is handed and reads nothing itself.
 * Memory and GPU figures that cannot be read travel as empty optionals, and their lines are then
 * left out. Memory sizes are held in bytes from the readers up to the point where a line is
 * formatted in megabytes.
 */
#include "FrameworkUI/ZVRenderInfo.h"

#include "Engine/Engine.h"
#include "Engine/GameViewportClient.h"
#include "Math/MathUtility.h"
#include "OpenGLRenderer.h"

#include "imgui.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

namespace
{
constexpr double BytesPerMegabyte = 1024.0 * 1024.0;

// Extension tokens of GL_NVX_gpu_memory_info and GL_ATI_meminfo (values in KiB).
constexpr GLenum GpuMemoryDedicatedNVX = 0x9047;
constexpr GLenum GpuMemoryTotalAvailableNVX = 0x9048;
constexpr GLenum GpuMemoryCurrentAvailableNVX = 0x9049;
constexpr GLenum TextureFreeMemoryATI = 0x87FC;

double Megabytes(uint64 Bytes)
{
    return double(Bytes) / BytesPerMegabyte;
}

// Formats into a fixed buffer, so a line longer than 255 characters is cut. The values go through
// C varargs: their types must match the conversions in Format, which is why callers widen float to
// double themselves.
void AddText(std::vector<FZVRenderInfoLine>& Lines, const char* Format, auto... Values)
{
    char Buffer[256];
    std::snprintf(Buffer, sizeof(Buffer), Format, Values...);
    Lines.push_back({false, Buffer});
}

void AddSeparator(std::vector<FZVRenderInfoLine>& Lines)
{
    Lines.push_back({true, {}});
}

void AddViewportLines(const FZVRenderInfoFigures& Figures, std::vector<FZVRenderInfoLine>& Lines)
{
    float Percentage = Figures.ScreenPercentage.value_or(0.0f);
    // Written as a negated comparison so that NaN counts as unset, along with zero and negative
    // values.
    const bool bDefault = !(Percentage > 0.0f);
    if (bDefault)
    {
        const float Fallback = Figures.DefaultScreenPercentage.value_or(0.0f);
        // The last resort is 100, which makes the render size equal the viewport size.
        Percentage = Fallback > 0.0f ? Fallback : 100.0f;
    }
    const FIntPoint Size = Figures.ViewportSize;
    AddText(Lines, "Viewport:   %d x %d", Size.X, Size.Y);
    AddText(Lines, "Screen %%:    %.1f%%%s", double(Percentage), bDefault ? "  (default)" : "");
    // For example, a 1920 x 1080 viewport at 50% gives 960 x 540.
    const int32 RenderX = int32(FMath::RoundToFloat(float(Size.X) * Percentage * 0.01f));
    const int32 RenderY = int32(FMath::RoundToFloat(float(Size.Y) * Percentage * 0.01f));
    AddText(Lines, "Render:     %d x %d", RenderX, RenderY);
}

void AddMemoryLines(const FZVProcessMemoryStats& Memory, std::vector<FZVRenderInfoLine>& Lines)
{
    AddText(Lines, "Process Phys:  %.0f MB  (peak %.0f MB)", Megabytes(Memory.UsedPhysical),
            Megabytes(Memory.PeakUsedPhysical));
    AddText(Lines, "Process Virt:  %.0f MB  (peak %.0f MB)", Megabytes(Memory.UsedVirtual),
            Megabytes(Memory.PeakUsedVirtual));
    AddText(Lines, "Phys Avail:    %.0f MB / %.0f MB", Megabytes(Memory.AvailablePhysical),
            Megabytes(Memory.TotalPhysical));
}

void AddGpuLines(const FZVGpuMemoryStats& Gpu, std::vector<FZVRenderInfoLine>& Lines)
{
    // Zero is treated like a missing value, since KibToBytes also yields 0 when the driver
    // reported nothing usable.
    if (Gpu.DedicatedVideoMemory && *Gpu.DedicatedVideoMemory > 0)
    {
        AddText(Lines, "GPU VRAM:      %.0f MB total", Megabytes(*Gpu.DedicatedVideoMemory));
    }
    // Usage is printed against the budget, so one without the other gives no line.
    if (Gpu.CurrentUsage && Gpu.Budget)
    {
        AddText(Lines, "GPU Usage:     %.0f MB / %.0f MB budget", Megabytes(*Gpu.CurrentUsage),
                Megabytes(*Gpu.Budget));
    }
    if (Gpu.FreeTextureMemory)
    {
        AddText(Lines, "GPU Free:      %.0f MB", Megabytes(*Gpu.FreeTextureMemory));
    }
}

/** Reads a small /proc file whole into Buffer; the length read, 0 on failure. */
size_t ReadProcFile(const char* Path, char* Buffer, size_t Capacity)
{
    FILE* File = std::fopen(Path, "r");
    if (!File)
    {
        // Buffer is left unwritten here, so callers must go by the returned length and not look
        // for a terminator.
        return 0;
    }
    // One byte is held back for the terminator, so Capacity must be at least 1 and a longer file
    // is cut at Capacity - 1 bytes.
    const size_t Length = std::fread(Buffer, 1, Capacity - 1, File);
    std::fclose(File);
    Buffer[Length] = '\0';
    return Length;
}

uint64 KibToBytes(GLint Kib)
{
    // Widened before multiplying, because the product can pass 32 bits: 4194304 KiB is 4294967296
    // bytes. Negative readings become 0.
    return Kib > 0 ? uint64(Kib) * 1024u : 0u;
}
} // namespace

void BuildRenderInfoLines(const FZVRenderInfoFigures& Figures, std::vector<FZVRenderInfoLine>& Lines)
{
    Lines.clear();
    AddViewportLines(Figures, Lines);
    AddSeparator(Lines);
    const float Rate = Figures.FrameRate;
    // A rate of zero prints 0.00 ms instead of dividing by it; a rate of 60 prints 16.67 ms.
    AddText(Lines, "FPS:        %.1f  (%.2f ms)", double(Rate), Rate > 0.0f ? 1000.0 / double(Rate) : 0.0);
    AddSeparator(Lines);
    if (Figures.Memory)
    {
        AddMemoryLines(*Figures.Memory, Lines);
    }
    AddSeparator(Lines);
    AddGpuLines(Figures.Gpu, Lines);
    if (!Figures.ProviderLines.empty())
    {
        AddSeparator(Lines);
        for (const FString& Line : Figures.ProviderLines)
        {
            // Added directly and not through AddText, so a percent sign in provider text is not
            // read as a format and long lines are not cut.
            Lines.push_back({false, Line});
        }
    }
}

// Walks the text line by line and returns the value of the first line that starts with Key and a
// colon, converted from KiB to bytes. With Key "VmRSS", the line "VmRSS:  2048 kB" gives 2097152.
// Text need not be terminated, as reads stay below Length.
std::optional<uint64> FindProcMemoryValue(const char* Text, size_t Length, const char* Key)
{
    const size_t KeyLength = std::strlen(Key);
    size_t LineStart = 0;
    while (LineStart < Length)
    {
        const void* End = std::memchr(Text + LineStart, '\n', Length - LineStart);
        const size_t LineEnd = End ? size_t(static_cast<const char*>(End) - Text) : Length;
        // The length test comes first so that the compare and the colon read stay inside the line.
        // The colon keeps a key from matching a longer name that merely begins with it.
        if (LineEnd - LineStart > KeyLength && std::memcmp(Text + LineStart, Key, KeyLength) == 0 &&
            Text[LineStart + KeyLength] == ':')
        {
            uint64 Kib = 0;
            bool bDigits = false;
            for (size_t Index = LineStart + KeyLength + 1; Index < LineEnd; ++Index)
            {
                const char C = Text[Index];
                if (C >= '0' && C <= '9')
                {
                    // Leaves room for one more digit and for the later multiplication: below this
                    // limit Kib * 10 + 9 is at most UINT64_MAX / 1024, so Kib * 1024 cannot wrap.
                    if (Kib > (UINT64_MAX / 1024u - 9u) / 10u)
                    {
                        return std::nullopt;
                    }
                    Kib = Kib * 10u + uint64(C - '0');
                    bDigits = true;
                }
                else if (bDigits || (C != ' ' && C != '\t'))
                {
                    // Blanks are skipped before the first digit; after it, the first character
                    // that is not a digit ends the number, so the unit is ignored.
                    break;
                }
            }
            return bDigits ? std::optional<uint64>(Kib * 1024u) : std::nullopt;
        }
        LineStart = LineEnd + 1;
    }
    return std::nullopt;
}

std::optional<FZVProcessMemoryStats> ReadProcessMemoryStats()
{
    char Buffer[8192];
    size_t Length = ReadProcFile("/proc/self/status", Buffer, sizeof(Buffer));
    const auto Rss = FindProcMemoryValue(Buffer, Length, "VmRSS");
    const auto PeakRss = FindProcMemoryValue(Buffer, Length, "VmHWM");
    const auto Virtual = FindProcMemoryValue(Buffer, Length, "VmSize");
    const auto PeakVirtual = FindProcMemoryValue(Buffer, Length, "VmPeak");
    // The same buffer is used again, which is fine because the values above were already parsed
    // into integers.
    Length = ReadProcFile("/proc/meminfo", Buffer, sizeof(Buffer));
    const auto Available = FindProcMemoryValue(Buffer, Length, "MemAvailable");
    const auto Total = FindProcMemoryValue(Buffer, Length, "MemTotal");
    // All or nothing: one missing value drops the whole memory section. A file that fails to open
    // ends up here too, since its length of 0 finds no keys.
    if (!Rss || !PeakRss || !Virtual || !PeakVirtual || !Available || !Total)
    {
        return std::nullopt;
    }
    return FZVProcessMemoryStats{*Rss, *PeakRss, *Virtual, *PeakVirtual, *Available, *Total};
}

FZVGpuMemoryStats ReadGpuMemoryStats()
{
    FZVGpuMemoryStats Stats;
    // Only a running OpenGL renderer guarantees a current context to ask.
    if (!FOpenGLRenderer::Get())
    {
        return Stats;
    }
    // The ATI query is a fallback, asked when the NVX extension is absent, so a result carries
    // either usage and budget or free texture memory, not both.
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info"))
    {
        GLint Dedicated = 0, TotalAvailable = 0, CurrentAvailable = 0;
        glGetIntegerv(GpuMemoryDedicatedNVX, &Dedicated);
        glGetIntegerv(GpuMemoryTotalAvailableNVX, &TotalAvailable);
        glGetIntegerv(GpuMemoryCurrentAvailableNVX, &CurrentAvailable);
        Stats.DedicatedVideoMemory = KibToBytes(Dedicated);
        // Usage is derived as total minus available, so inconsistent readings are rejected before
        // they give a negative difference. With 8388608 KiB in total and 6291456 available, the
        // budget is 8192 MB and the usage 2048 MB.
        if (TotalAvailable > 0 && CurrentAvailable >= 0 && CurrentAvailable <= TotalAvailable)
        {
            Stats.Budget = KibToBytes(TotalAvailable);
            Stats.CurrentUsage = KibToBytes(TotalAvailable - CurrentAvailable);
        }
    }
    else if (epoxy_has_gl_extension("GL_ATI_meminfo"))
    {
        // This query writes four integers, so the array must hold four even though just the first,
        // the total free memory of the pool, is used.
        GLint Free[4] = {0, 0, 0, 0};
        glGetIntegerv(TextureFreeMemoryATI, Free);
        Stats.FreeTextureMemory = KibToBytes(Free[0]);
    }
    return Stats;
}

FZVRenderInfoFigures CollectRenderInfoFigures()
{
    FZVRenderInfoFigures Figures;
    if (GEngine && GEngine->GameViewport)
    {
        Figures.ViewportSize = GEngine->GameViewport->GetViewportSizeXY();
    }
    // The engine has no screen-percentage settings, so the block shows the default.
    Figures.FrameRate = ImGui::GetIO().Framerate;
    Figures.Memory = ReadProcessMemoryStats();
    Figures.Gpu = ReadGpuMemoryStats();
    AppendStatsOverlayProviderLines(Figures.ProviderLines);
    return Figures;
}
