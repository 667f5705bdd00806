// The stamp browser in a real window under Xvfb, read back from the drawn pixels: chosen from the
// "Qelmark" menu it shows a thumbnail of every stamp in the user's stamps folder (one magenta, one
// cyan), a selected stamp fills the detail pane, the Vibe pane shows the generated image's preview,
// and choosing the item again closes it. A generation's file name comes from the local text model
// through the llama.cpp the build laid out beside the application.

#include "WindowTestApplication.h"
#include "XvfbDisplay.h"

#include "Application/EngineApplication.h"
#include "Image/ImageUtils.h"
#include "LlamaCppModels.h"
#include "LlamaCppModule.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "OpenGLRenderer.h"
#include "QelmarkAppSubsystem.h"
#include "ScreenshotFiles.h"
#include "StampBrowser/QKStampBrowser.h"
#include "StampBrowser/QKStampBrowserView.h"
#include "StampBrowser/QKStampTextGenerator.h"
#include "TinyLlamaModel.h"
#include "Tools/Stamps/QKStampFileName.h"
#include "Tools/Stamps/QKStampLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

namespace
{
bool IsMagenta(const FColor& C) { return C.R > 200 && C.G < 60 && C.B > 200; }
bool IsCyan(const FColor& C) { return C.R < 60 && C.G > 200 && C.B > 200; }
bool IsYellow(const FColor& C) { return C.R > 200 && C.G > 200 && C.B < 60; }

/** A stamp pair of one colour in the browser's own format. */
void WriteSolidStamp(const FString& Folder, const FString& Name, FColor Color)
{
    FImage Image(32, 32, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int64 I = 0; I < Image.GetNumPixels(); ++I)
        std::memcpy(&Image.RawData[size_t(I) * 4], &Color, 4);
    ASSERT_TRUE(FImageUtils::SaveImageByExtension((Folder + "/" + Name + ".png").c_str(), Image));
    ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"type\": \"FullRGBA\", \"primary_image\": \"" + Name + ".png\"}",
                                              (Folder + "/" + Name + ".json").c_str()));
}

class FStampBrowserWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Display.Start())
            GTEST_SKIP() << "No Xvfb binary or display";
        Folders = std::make_unique<FWindowTestUserFolders>("stampbrowser");
        App = StartWindowApplication();
        ASSERT_NE(App, nullptr);
        App->RunFrames(5);
        Renderer = FOpenGLRenderer::Get();
        AppSubsystem = UQelmarkAppSubsystem::Get();
        ASSERT_TRUE(Renderer && AppSubsystem && AppSubsystem->GetStampBrowser());
    }
    void TearDown() override
    {
        if (App)
            App->Shutdown();
        Folders.reset();
    }
    /** The whole window after the next frames, kept as Screenshots/Name. */
    std::vector<FColor> Capture(const char* Name)
    {
        App->RunFrames(3);
        std::vector<FColor> Pixels;
        FIntPoint Size;
        Renderer->RequestPixelCapture(FIntRect(0, 0, 1 << 16, 1 << 16), [&](const std::vector<FColor>& Captured, FIntPoint CapturedSize) {
            Pixels = Captured;
            Size = CapturedSize;
        });
        App->RunFrames(1);
        std::filesystem::create_directories("Screenshots");
        SaveScreenshotPng(FString((std::filesystem::path("Screenshots") / Name).string()), Pixels, Size);
        return Pixels;
    }
    static size_t Count(const std::vector<FColor>& Pixels, bool (*Test)(const FColor&))
    {
        return size_t(std::count_if(Pixels.begin(), Pixels.end(), Test));
    }
    const FZVMenuItem& MenuItem() const
    {
        for (const FZVMenuItem& Item : AppSubsystem->GetAppMenu()->Items)
            if (Item.Label == "Stamp Browser...")
                return Item;
        ADD_FAILURE() << "no Stamp Browser item";
        return AppSubsystem->GetAppMenu()->Items.front();
    }

    FXvfbDisplay Display;
    std::unique_ptr<FWindowTestUserFolders> Folders;
    std::unique_ptr<FEngineApplication> App;
    FOpenGLRenderer* Renderer = nullptr;
    UQelmarkAppSubsystem* AppSubsystem = nullptr;
};
} // namespace

TEST_F(FStampBrowserWindowTest, TheMenuShowsAThumbnailOfEveryStampAndTheSelectedOneInDetail)
{
    const FString Folder = QK::GetStampsFolderPath();
    std::filesystem::create_directories(Folder.c_str());
    WriteSolidStamp(Folder, "Berry", FColor(255, 0, 255, 255));
    WriteSolidStamp(Folder, "Sky", FColor(0, 255, 255, 255));

    const std::vector<FColor> Closed = Capture("stamp_browser_closed.png");
    EXPECT_LT(Count(Closed, IsMagenta) + Count(Closed, IsCyan), 50u);

    MenuItem().OnSelected();
    UQKStampBrowser* Browser = AppSubsystem->GetStampBrowser();
    ASSERT_TRUE(Browser->IsShown());
    ASSERT_EQ(Browser->GetStampLibrary()->Num(), 2);
    const std::vector<FColor> Open = Capture("stamp_browser_open.png");
    // Each thumbnail is a square of about 3.75 frame heights less the padding: well over 40 x 40.
    EXPECT_GT(Count(Open, IsMagenta), 1600u);
    EXPECT_GT(Count(Open, IsCyan), 1600u);
    EXPECT_LT(Count(Open, IsCyan), 20000u) << "nothing is selected, so no detail image yet";

    Browser->SelectedStampIndex = 1;
    const std::vector<FColor> Selected = Capture("stamp_browser_selected.png");
    EXPECT_GT(Count(Selected, IsCyan), 100000u) << "the detail pane's 400 x 400 image";

    // The Vibe pane shows the generated image's preview in its 400 x 400 square.
    FImage Generated(64, 64, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int64 I = 0; I < Generated.GetNumPixels(); ++I)
    {
        const FColor Yellow(255, 255, 0, 255);
        std::memcpy(&Generated.RawData[size_t(I) * 4], &Yellow, 4);
    }
    Browser->ShowGeneratedImage(Generated);
    Browser->bVibeMode = true;
    EXPECT_GT(Count(Capture("stamp_browser_vibe.png"), IsYellow), 100000u);

    MenuItem().OnSelected();
    const std::vector<FColor> Again = Capture("stamp_browser_closed_again.png");
    EXPECT_LT(Count(Again, IsMagenta) + Count(Again, IsYellow), 50u);
}

TEST_F(FStampBrowserWindowTest, GenerateNamesTheStampThroughTheLocalTextModel)
{
    const FLlamaCppModule* Llama = FLlamaCppModule::GetLoaded();
    ASSERT_NE(Llama, nullptr);
    if (!Llama->IsNativeLoaded())
        GTEST_SKIP() << "llama.cpp is not laid out beside the application; scripts/setup.sh installs it and the build lays it out";
    // A model that answers every chat with "Alpha", "Beta", "Gamma" and ends.
    const FTinyLlamaModel Model{{{"<0x0A>", "Alpha"}, {"Alpha", "Beta"}, {"Beta", "Gamma"}, {"Gamma", "</s>"}},
                                FTinyLlamaModel::ChatMarkerTemplate()};
    const FString ModelFile = FindLlamaCppModelFile(ELlamaCppModel::Qwen3_4B_Instruct_2507_Q4_K_M)->FileName;
    IFileManager::Get().MakeDirectory(UMLWeightsDownloaderSubsystem::GetWeightsDirectory().c_str(), true);
    ASSERT_TRUE(Model.Write(UMLWeightsDownloaderSubsystem::GetWeightFilePath(ModelFile)));

    // The browser's generator is process-wide and the first application of this test process bound
    // it to that application's service: bind it to this one's, as a fresh start of qelmark does.
    UQKStampBrowser::SetTextGenerator(QK::MakeLocalStampTextGenerator());
    // Generate asks for the name beside the image, and the image library is not installed here, so
    // the name is asked of the browser's generator directly, as Generate would.
    FQKStampTextRequest Request;
    Request.UserPrompt = "Name this stamp: a red apple on a white plate";
    std::optional<FString> Answer;
    UQKStampBrowser::GetTextGenerator().RequestGenerateText(Request, [&Answer](bool bSuccess, const FString& Text) {
        Answer = bSuccess ? Text : FString();
    });
    // A bound, not a speed.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!Answer && std::chrono::steady_clock::now() < Deadline)
        App->RunFrames(1);
    ASSERT_TRUE(Answer.has_value());
    EXPECT_EQ(QK::SanitizeStampFileName(*Answer), FString("AlphaBetaGamma"));
}
