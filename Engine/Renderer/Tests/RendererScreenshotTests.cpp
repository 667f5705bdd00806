// Screenshots: captured pixels to PNG files, from the renderer's next frame, with or without the
// overlays, and the numbered high-resolution screenshots of the console command.

#include "Application/ApplicationWindowHooks.h"
#include "Application/EngineApplication.h"
#include "Application/GlfwApplicationPlatform.h"
#include "HAL/ConsoleManager.h"
#include "Image/ImageUtils.h"
#include "OpenGLRenderer.h"
#include "ScreenshotFiles.h"
#include "XvfbDisplay.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// A temporary folder for one test, named after the process id and the running test so that
// parallel runs do not collide. Build it only inside a test body, because current_test_info() is
// null elsewhere, and only once per test, because a second instance gets the same path and wipes
// the first.
class FScratchFolder
{
public:
    FScratchFolder()
    {
        Path = fs::temp_directory_path() / ("qelmark-screenshot-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from a crashed run with the same process id and test name would otherwise
        // count as written files.
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~FScratchFolder() { fs::remove_all(Path); }
    FString File(const char* Name) const { return (Path / Name).string(); }

    fs::path Path;
};

bool Exists(const FString& Filename)
{
    return fs::exists(Filename.c_str());
}

// A failed load is recorded with EXPECT, so the caller goes on with whatever the image then holds.
FImage LoadPng(const FString& Filename)
{
    FImage Image;
    EXPECT_TRUE(FImageUtils::LoadImage(Filename.c_str(), Image)) << Filename;
    return Image;
}

// RawData holds four bytes per pixel in the order blue, green, red, alpha, while FColor takes red
// first, hence the swapped indices. In an image 3 wide, pixel (1, 1) starts at byte (1 * 3 + 1) *
// 4 = 16. X and Y are not range checked.
FColor PixelOf(const FImage& Image, int32 X, int32 Y)
{
    const uint8* P = &Image.RawData[(size_t(Y) * size_t(Image.SizeX) + size_t(X)) * 4];
    return FColor(P[2], P[1], P[0], P[3]);
}
} // namespace

TEST(ScreenshotFiles, WritesOpaquePixelsRowsTopFirst)
{
    FScratchFolder Folder;
    // All six colours differ, so a flipped or mirrored image fails the comparison. The mixed
    // alphas show that the file stores 255 whatever the capture held.
    const std::vector<FColor> Pixels = {FColor(255, 0, 0, 10), FColor(0, 255, 0, 255), FColor(0, 0, 255, 0),
                                        FColor(1, 2, 3, 128), FColor(200, 100, 50, 255), FColor(9, 9, 9, 9)};
    // The scratch folder has no "nested" subfolder yet, so saving must create it; the upper-case
    // extension must be accepted too.
    const FString Filename = Folder.File("nested/shot.PNG");
    ASSERT_TRUE(SaveScreenshotPng(Filename, Pixels, FIntPoint(3, 2)));
    const FImage Image = LoadPng(Filename);
    ASSERT_EQ(Image.SizeX, 3);
    ASSERT_EQ(Image.SizeY, 2);
    for (int32 Index = 0; Index < 6; ++Index)
    {
        // Index runs along the rows from the top: index 4 is column 1 of row 1, the colour (200,
        // 100, 50).
        EXPECT_EQ(PixelOf(Image, Index % 3, Index / 3), Pixels[size_t(Index)].WithAlpha(255)) << "pixel " << Index;
    }
}

TEST(ScreenshotFiles, RefusesWhatCannotBeAPngScreenshot)
{
    FScratchFolder Folder;
    const std::vector<FColor> FourPixels(4, FColor(10, 20, 30));
    // Each case breaks one rule. The negative size matters because -2 * -2 is 4, exactly the
    // number of pixels, so comparing the product alone would let it through; likewise the empty
    // capture matches its 0 by 0 size and must still be refused.
    const struct
    {
        const char* Label;
        const char* Name;
        std::vector<FColor> Pixels;
        FIntPoint Size;
    } Cases[] = {
        {"another extension", "shot.jpg", FourPixels, {2, 2}},
        {"no extension", "shot", FourPixels, {2, 2}},
        {"size larger than the pixels", "big.png", FourPixels, {3, 2}},
        {"size smaller than the pixels", "small.png", FourPixels, {1, 2}},
        {"empty capture", "empty.png", {}, {0, 0}},
        {"negative size", "negative.png", FourPixels, {-2, -2}},
    };
    for (const auto& Case : Cases)
    {
        const FString Filename = Folder.File(Case.Name);
        EXPECT_FALSE(SaveScreenshotPng(Filename, Case.Pixels, Case.Size)) << Case.Label;
        // A refusal must leave no file behind, not just return false.
        EXPECT_FALSE(Exists(Filename)) << Case.Label;
    }
}

TEST(ScreenshotFiles, NumbersSkipTakenFilesAndAdvance)
{
    FScratchFolder Folder;
    const FString Base = Folder.Path.string() + "/";
    std::ofstream(Folder.File("Screenshot00000.png").c_str()) << "taken";
    std::ofstream(Folder.File("Screenshot00001.png").c_str()) << "taken";
    // Index is both input and output: the search starts at it, and afterwards it is one past the
    // number handed out. With 0 and 1 taken, the call returns 2 and leaves 3.
    int32 Index = 0;
    EXPECT_EQ(FindNextScreenshotFilename(Base, Index), Base + "Screenshot00002.png");
    EXPECT_EQ(Index, 3);
    // Numbers already handed out are not offered again, even before their files exist.
    EXPECT_EQ(FindNextScreenshotFilename(Base, Index), Base + "Screenshot00003.png");
    // Five digits end at 99999. That number is still handed out, and the call after it returns an
    // empty name.
    Index = 99999;
    EXPECT_EQ(FindNextScreenshotFilename(Base, Index), Base + "Screenshot99999.png");
    EXPECT_TRUE(FindNextScreenshotFilename(Base, Index).empty());
}

// Runs the engine with a hidden window on a virtual display and draws a plain blue frame, so any
// pixel that is not pure blue comes from something the test added.
class RendererScreenshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Display.Start())
        {
            GTEST_SKIP() << "No Xvfb binary or display";
        }
        FWindowSettings WindowSettings;
        WindowSettings.Size = FIntPoint(160, 120);
        WindowSettings.bVisible = false;
        auto Platform = FGlfwApplicationPlatform::Create(WindowSettings);
        ASSERT_NE(Platform, nullptr);
        // The raw pointers are taken before ownership moves into the application, and stay usable
        // only while the application holds both objects.
        Window = Platform.get();
        auto RendererOwner = std::make_unique<FOpenGLRenderer>();
        Renderer = RendererOwner.get();
        Application = std::make_unique<FEngineApplication>(FApplicationSettings(), std::move(RendererOwner), std::move(Platform));
        ASSERT_TRUE(Application->Startup());
        Renderer->GetGridSettings().bVisible = false;
        Renderer->BackgroundColor = FLinearColor(0.0f, 0.0f, 1.0f, 1.0f);
        Application->RunFrames(1);
    }
    void TearDown() override
    {
        // TearDown also runs after a skip or a failed assertion in SetUp, when the application may
        // not have been created.
        if (Application)
        {
            Application->Shutdown();
        }
    }

    // Declared first so that it is destroyed last, after the application and the window that uses
    // the display.
    FXvfbDisplay Display;
    std::unique_ptr<FEngineApplication> Application;
    FOpenGLRenderer* Renderer = nullptr;
    FGlfwApplicationPlatform* Window = nullptr;
};

TEST_F(RendererScreenshot, WritesTheNextFrameOrARectangleOfIt)
{
    FScratchFolder Folder;
    // The callbacks hold this by reference and run during RunFrames, so it must outlive that call.
    std::vector<bool> Results;
    Renderer->RequestScreenshot(Folder.File("whole.png"), std::nullopt, true, [&](bool bWritten) { Results.push_back(bWritten); });
    // The rectangle reaches past the right and bottom edges: a viewport of 160 by 120 leaves 10 by
    // 20 pixels of it.
    Renderer->RequestScreenshot(Folder.File("part.png"), FIntRect(150, 100, 400, 300), true,
                                [&](bool bWritten) { Results.push_back(bWritten); });
    Renderer->RequestScreenshot(Folder.File("wrong.bmp"), std::nullopt, true, [&](bool bWritten) { Results.push_back(bWritten); });
    EXPECT_TRUE(Results.empty()) << "nothing is written before a frame is drawn";
    Application->RunFrames(1);
    // One frame serves all three requests in the order they were made. The unsupported extension
    // is reported through the callback as well, not at the time of the request.
    EXPECT_EQ(Results, (std::vector<bool>{true, true, false}));

    const FIntPoint Size = Window->GetViewportSize();
    const FImage Whole = LoadPng(Folder.File("whole.png"));
    EXPECT_EQ(FIntPoint(Whole.SizeX, Whole.SizeY), Size);
    EXPECT_EQ(PixelOf(Whole, Size.X / 2, Size.Y / 2), FColor(0, 0, 255, 255));
    // Clipped to the viewport.
    const FImage Part = LoadPng(Folder.File("part.png"));
    EXPECT_EQ(FIntPoint(Part.SizeX, Part.SizeY), FIntPoint(Size.X - 150, Size.Y - 100));
    EXPECT_FALSE(Exists(Folder.File("wrong.bmp")));

    // One request, one file: the next frame writes nothing again.
    fs::remove(Folder.File("whole.png").c_str());
    Application->RunFrames(1);
    EXPECT_FALSE(Exists(Folder.File("whole.png")));
}

TEST_F(RendererScreenshot, OverlaysAppearOnlyWhenAskedFor)
{
    // The overlay paints the whole frame red, as a UI layer drawing over the scene would.
    const int32 Overlay = FApplicationWindowHooks::Get().AddOverlayDrawCallback([](FIntPoint) {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    FScratchFolder Folder;
    // Both requests are served by the same frame, so the scene pixels have to be read before the
    // overlay callback paints and the others after it.
    Renderer->RequestScreenshot(Folder.File("scene.png"), FIntRect(0, 0, 8, 8), false);
    Renderer->RequestScreenshot(Folder.File("ui.png"), FIntRect(0, 0, 8, 8), true);
    Application->RunFrames(1);
    // The hooks are shared by the whole process; a callback left registered would paint the frames
    // of later tests red.
    FApplicationWindowHooks::Get().RemoveOverlayDrawCallback(Overlay);
    EXPECT_EQ(PixelOf(LoadPng(Folder.File("scene.png")), 4, 4), FColor(0, 0, 255, 255));
    EXPECT_EQ(PixelOf(LoadPng(Folder.File("ui.png")), 4, 4), FColor(255, 0, 0, 255));
}

TEST_F(RendererScreenshot, HighResShotWritesNumberedFilesInTheScreenshotFolder)
{
    FScratchFolder DataHome;
    const char* PreviousDataHome = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may not survive the setenv below.
    const std::string SavedDataHome = PreviousDataHome ? PreviousDataHome : "";
    setenv("XDG_DATA_HOME", DataHome.Path.c_str(), 1);
    const FString ScreenshotFolder = GetScreenshotFolder();
    fs::create_directories(ScreenshotFolder.c_str());
    std::ofstream((ScreenshotFolder + "Screenshot00000.png").c_str()) << "an earlier session's";

    std::vector<FString> Written;
    Renderer->RequestHighResScreenshot([&](const FString& Filename, bool bWritten) {
        if (bWritten)
        {
            Written.push_back(Filename);
        }
    });
    // This second request has no callback, so its file is checked on disk only. EXPECT rather than
    // ASSERT keeps the test running to the lines that restore the environment.
    EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("HighResShot"));
    Application->RunFrames(1);
    // Restored only after the frame has run. A variable that was unset is unset again, since an
    // empty value is not the same as none.
    if (PreviousDataHome)
    {
        setenv("XDG_DATA_HOME", SavedDataHome.c_str(), 1);
    }
    else
    {
        unsetenv("XDG_DATA_HOME");
    }

    // Number 0 is taken, so the direct request gets 1 and the console command 2. Only the first
    // reports to Written.
    EXPECT_EQ(Written, (std::vector<FString>{ScreenshotFolder + "Screenshot00001.png"}));
    const FImage Shot = LoadPng(ScreenshotFolder + "Screenshot00002.png");
    EXPECT_EQ(FIntPoint(Shot.SizeX, Shot.SizeY), Window->GetViewportSize());
    EXPECT_TRUE(Exists(ScreenshotFolder + "Screenshot00001.png"));
}
