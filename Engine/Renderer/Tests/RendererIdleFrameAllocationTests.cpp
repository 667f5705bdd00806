// An idle frame (a mesh drawn, lines added, nothing changed) allocates nothing in the window's message
// pump and the renderer once the first frames have sized their reusable storage. Every operator new of
// the process is counted here.

#include "Actors/DynamicMeshActor.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "OpenGLRenderer.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Counting is off by default, so startup, the test framework and the scene setup allocate freely
// without touching the total.
std::atomic<bool> GCountAllocations{false};
std::atomic<int64> GAllocations{0};

// Out of line so a debugger can stop on the allocations that are counted.
[[gnu::noinline]] void RecordAllocation()
{
    // Relaxed ordering is enough because neither atomic publishes other data; each needs only its
    // own reads and writes to be whole.
    if (GCountAllocations.load(std::memory_order_relaxed))
    {
        GAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void* CountedAllocate(std::size_t Size)
{
    RecordAllocation();
    // malloc(0) may return null, which would be taken for exhaustion and throw, so an empty
    // request asks for one byte instead.
    if (void* Memory = std::malloc(Size ? Size : 1))
    {
        return Memory;
    }
    throw std::bad_alloc();
}

void* CountedAllocateAligned(std::size_t Size, std::align_val_t Alignment)
{
    RecordAllocation();
    // posix_memalign rejects alignments smaller than a pointer, so a request for 4 is raised to 8
    // on a 64-bit build.
    const std::size_t Align = std::max(sizeof(void*), static_cast<std::size_t>(Alignment));
    void* Memory = nullptr;
    // Failure comes back as the return value, and Memory must not be used then.
    if (posix_memalign(&Memory, Align, Size ? Size : 1) != 0)
    {
        throw std::bad_alloc();
    }
    return Memory;
}
} // namespace

// These replacements apply to the whole process, libraries included. The array and aligned forms
// are replaced too, so that they pass through the same counter.
void* operator new(std::size_t Size) { return CountedAllocate(Size); }
void* operator new[](std::size_t Size) { return CountedAllocate(Size); }
void* operator new(std::size_t Size, std::align_val_t Alignment) { return CountedAllocateAligned(Size, Alignment); }
void* operator new[](std::size_t Size, std::align_val_t Alignment) { return CountedAllocateAligned(Size, Alignment); }
// Memory from malloc and from posix_memalign is both released with free, which is why all the
// delete forms can share one body.
void operator delete(void* Memory) noexcept { std::free(Memory); }
void operator delete[](void* Memory) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::size_t) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::align_val_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::align_val_t) noexcept { std::free(Memory); }
void operator delete(void* Memory, std::size_t, std::align_val_t) noexcept { std::free(Memory); }
void operator delete[](void* Memory, std::size_t, std::align_val_t) noexcept { std::free(Memory); }

TEST(RendererIdleFrame, AllocatesNothingAfterTheFirstFrames)
{
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    FWindowSettings WindowSettings;
    WindowSettings.Size = FIntPoint(320, 240);
    WindowSettings.bVisible = false;
    auto Platform = FGlfwApplicationPlatform::Create(WindowSettings);
    ASSERT_NE(Platform, nullptr);
    // The raw pointers are taken before ownership moves into the application and stay usable only
    // as long as it keeps both objects.
    FGlfwApplicationPlatform* Window = Platform.get();
    auto RendererOwner = std::make_unique<FOpenGLRenderer>();
    FOpenGLRenderer* Renderer = RendererOwner.get();
    FEngineApplication Application(FApplicationSettings(), std::move(RendererOwner), std::move(Platform));
    ASSERT_TRUE(Application.Startup());
    Renderer->ViewProvider = [](FSceneViewDesc& View) {
        View.Location = FVector(-600, 0, 300);
        View.Rotation = FRotator(-25, 0, 0);
        return true;
    };
    ADynamicMeshActor* Actor = Application.GetWorld()->SpawnActor<ADynamicMeshActor>();
    ASSERT_NE(Actor, nullptr);
    UE::Geometry::FGridBoxMeshGenerator Box;
    Box.Box = UE::Geometry::FOrientedBox3d(FVector(0, 0, 50), FVector(50, 50, 50));
    Actor->GetDynamicMeshComponent()->SetMesh(UE::Geometry::FDynamicMesh3(&Box.Generate()));
    Actor->GetDynamicMeshComponent()->SetEnableWireframeRenderPass(true);

    // What tools and gizmos add every frame.
    auto AddLines = [Renderer] {
        // Each call adds the same 100 lines and 50 points, so storage sized by the first frames is
        // large enough for the later ones.
        FRenderLineBatch& Lines = Renderer->GetLineBatch();
        for (int32 Index = 0; Index < 50; ++Index)
        {
            const double Offset = Index * 10.0;
            Lines.DrawLine(FVector(Offset, 0, 0), FVector(Offset, 200, 0), FColor(255, 255, 0), 0, 2.0f);
            Lines.DrawLine(FVector(0, Offset, 0), FVector(0, Offset, 200), FColor(0, 255, 255), 1, 1.0f);
            Lines.DrawPoint(FVector(Offset, Offset, 100), FColor(255, 0, 255), 6.0f, 1);
        }
    };
    // A viewport capture every frame, as tools that watch the image do.
    int64 CapturedPixels = 0;
    auto RequestCapture = [Renderer, &CapturedPixels] {
        Renderer->RequestPixelCapture(FIntRect(0, 0, 200, 100),
                                      [&CapturedPixels](const std::vector<FColor>& Pixels, FIntPoint) { CapturedPixels += int64(Pixels.size()); });
    };
    // Two uncounted frames with the full load let the reusable buffers grow to their final size.
    for (int32 Frame = 0; Frame < 2; ++Frame)
    {
        AddLines();
        RequestCapture();
        Application.TickFrame();
    }
    for (int32 Frame = 0; Frame < 5; ++Frame)
    {
        // The world's own tick runs outside the counted part: it is the game's, not the window's or the
        // renderer's.
        Application.TickFrame();
        GAllocations = 0;
        GCountAllocations = true;
        // The pump and the draw are called directly rather than through TickFrame, which keeps the
        // world's tick out of the count.
        Window->PumpMessages();
        AddLines();
        RequestCapture();
        Renderer->DrawFrame(Application.GetViewportClient());
        // Counting stops before the expectation, since building a failure message allocates.
        GCountAllocations = false;
        EXPECT_EQ(GAllocations.load(), 0) << "idle frame " << Frame;
    }
    // Two warm-up and five counted frames request a capture of 200 by 100 pixels, 140000 in total.
    // A lower sum would mean the counted frames had skipped capture work.
    EXPECT_EQ(CapturedPixels, 7 * 200 * 100);
    Application.Shutdown();
}
