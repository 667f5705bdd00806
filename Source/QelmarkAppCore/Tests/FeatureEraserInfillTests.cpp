// The feature eraser's infill: the picture and mask it sends, the compositing of an answer into the
// texture (tone transfer, island, dilation limits, distance field), and the whole road through the
// hosted queue against a local fake service that answers with a chosen image: the island's texels
// take the answer, a bleed change recomposites without a new request, and accept and undo carry
// the texture.

#include "FeatureEraserFixture.h"

#include "FalAISubsystem.h"
#include "StableDiffusionCppSubsystem.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "PanelTestUtils.h"
#include "Tools/FeatureEraser/QKFeatureEraserToolUI.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"
#include "HAL/FileManager.h"
#include "Http/HttpModule.h"
#include "Image/ImageUtils.h"
#include "Misc/Paths.h"
#include "Tools/FeatureEraser/QKFeatureEraserFillRegion.h"
#include "Tools/FeatureEraser/QKFeatureEraserInfill.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace UE::Geometry;
using namespace FeatureEraserTest;

namespace
{
// The process id in the name keeps test processes running at the same time out of each other's
// files. Creating a folder that already exists is no error, so each call may simply ask for it
// again.
std::filesystem::path TestFolder()
{
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("qelmark_eraser_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    return Folder;
}

// A flat BGRA8 picture. Copying a whole FColor per pixel puts blue at byte 0 and red at byte 2,
// which is why checks further down read red at offset 2.
FImage Solid(int32 W, int32 H, FColor Colour)
{
    FImage Image(W, H, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // Widening W before the multiplication keeps the pixel count out of 32-bit arithmetic.
    for (size_t P = 0; P < size_t(W) * H; ++P)
        std::memcpy(&Image.RawData[P * 4], &Colour, 4);
    return Image;
}

// Reads one texel from tightly packed rows of four bytes per pixel. There is no bounds check, so X
// and Y must lie inside the image.
FColor At(const FImage& Image, int32 X, int32 Y)
{
    FColor C;
    std::memcpy(&C, &Image.RawData[(size_t(Y) * Image.SizeX + X) * 4], 4);
    return C;
}

/** One fill triangle covering texels x + y < 16 of a 64 x 64 texture, mapped onto the whole picture. */
FQKInfillResult OneTriangleResult(FColor Answer)
{
    // UV 0.25 of a 64-texel side is 16 texels, and the same corners sit at pixel 32 of the
    // 32-pixel picture, so one texel step covers two picture pixels. The known flags and the
    // source picture stay unset; a test that matches tone has to fill them in.
    FQKInfillResult R;
    R.ImageSize = 32;
    R.TextureWidth = R.TextureHeight = 64;
    R.TextureImage = Solid(64, 64, FColor(90, 90, 90, 255));
    R.ResultImage = Solid(32, 32, Answer);
    FQKInfillTriangle T;
    T.UV[0] = FVector2f(0, 0), T.UV[1] = FVector2f(0.25f, 0), T.UV[2] = FVector2f(0, 0.25f);
    T.Pixel[0] = FVector2f(0, 0), T.Pixel[1] = FVector2f(32, 0), T.Pixel[2] = FVector2f(0, 32);
    R.FillTris.push_back(T);
    return R;
}

/** A fake hosted queue: every submit is answered done at once with the chosen PNG. */
class FFakeQueue
{
public:
    // The answer takes a detour through a PNG file because the server has to hand out encoded
    // bytes. The routes then form a chain: the submit reply names a status URL and a response URL,
    // the status is complete at once, the response names the image URL, and that one returns the
    // PNG.
    explicit FFakeQueue(const FImage& Answer)
    {
        const FString Temp = (TestFolder() / "feature_eraser_answer.png").string();
        FImageUtils::SaveImageByExtension(Temp.c_str(), Answer);
        std::ifstream In(Temp, std::ios::binary);
        std::stringstream Bytes;
        Bytes << In.rdbuf();
        Png = Bytes.str();
        // The pattern takes any path below /fal-ai/, so the same fake serves whichever hosted
        // model a test selects. The handler runs on a server thread while the test reads the
        // counter, hence the atomic.
        Server.Post(R"(/fal-ai/(.*))", [this](const httplib::Request&, httplib::Response& Res) {
            ++Submits;
            Res.set_content(R"({"request_id":"r1","status_url":")" + Base() + R"(/requests/r1/status","response_url":")" + Base() +
                                R"(/requests/r1"})",
                            "application/json");
        });
        Server.Get("/requests/r1/status", [](const httplib::Request&, httplib::Response& Res) {
            Res.set_content(R"({"status":"COMPLETED"})", "application/json");
        });
        Server.Get("/requests/r1", [this](const httplib::Request&, httplib::Response& Res) {
            Res.set_content(R"({"images":[{"url":")" + Base() + R"(/image.png"}]})", "application/json");
        });
        Server.Get("/image.png", [this](const httplib::Request&, httplib::Response& Res) { Res.set_content(Png, "image/png"); });
        // With no keep-alive wait an idle client connection does not hold up a server thread when
        // the destructor stops and joins.
        Server.set_keep_alive_timeout(0);
        // The system picks a free port, so parallel runs do not collide. Port has to be set before
        // the listening thread starts, because the handlers build their URLs from it through
        // Base().
        Port = Server.bind_to_any_port("127.0.0.1");
        Thread = std::thread([this] { Server.listen_after_bind(); });
        // Returning only once the server runs means that the first request finds it listening, and
        // that a stop() from a very short test reaches a running server.
        while (!Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The listening call returns only after stop(), so joining first would hang. The join in turn
    // must come before the members go, since the handlers use Png, Port and Submits.
    ~FFakeQueue()
    {
        Server.stop();
        Thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(Port); }
    std::atomic<int32> Submits{0};

private:
    std::string Png;
    httplib::Server Server;
    int Port = 0;
    std::thread Thread;
};

// Adds the hosted service to the eraser fixture. A test creates its fake queue, points the service
// at it, and then alternates HTTP ticks with application frames until the tool has its answer.
class FFeatureEraserInfillFixture : public FFeatureEraserFixture
{
protected:
    void PointHostedServiceAt(const std::string& Base)
    {
        UFalAISubsystem* Hosted = UFalAISubsystem::Get();
        ASSERT_NE(Hosted, nullptr);
        Hosted->QueueEndpoint = Base;
        Hosted->bAllowLoopbackEndpoints = true;
        Hosted->SetAPIKey("test-key");
    }
    /** Frames (HTTP, tickers, tasks) until the tool's request came back, at most 20 s. */
    bool WaitForInfill(UQKFeatureEraserTool* Tool)
    {
        // The deadline turns a request that never returns into a false result instead of a hanging
        // test, so callers assert on the return value before they look at the infill.
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Tool->IsInfillRunning() && std::chrono::steady_clock::now() < Deadline)
        {
            // HTTP is pumped before the frame, so a response that has just arrived can be handled
            // by the tool in the same round. Each of the chained requests needs such rounds before
            // the next can go out.
            FHttpModule::Get().WaitForActivity(2);
            FHttpModule::Get().Tick();
            Frame();
        }
        return !Tool->IsInfillRunning();
    }
};
} // namespace

TEST(FeatureEraserComposite, ToneMatchingShiftsTheAnswerToTheContextStatisticsOnlyWithEnoughKnownPixels)
{
    struct FCase
    {
        bool bTone;
        int32 KnownPixels;
        uint8 Expected;
    };
    // The answer is a flat 150 and the source a flat 100, so matching tone moves the answer by 100
    // - 150 = -50 to exactly 100. With tone matching off, or with only 255 of the 1024 pixels
    // known, it stays at 150.
    for (const FCase& Case : {FCase{false, 1024, 150}, FCase{true, 1024, 100}, FCase{true, 255, 150}})
    {
        FQKInfillResult R = OneTriangleResult(FColor(150, 150, 150, 255));
        R.SourceImage = Solid(32, 32, FColor(100, 100, 100, 255));
        R.KnownFlags.assign(32 * 32, 0);
        // Only the number of known pixels matters here, not their place: both pictures are flat,
        // so any choice of pixels gives the same statistics.
        std::fill(R.KnownFlags.begin(), R.KnownFlags.begin() + Case.KnownPixels, uint8(1));
        const FImage Out = QK::FeatureEraser::CompositeInfill(R, 0, Case.bTone);
        ASSERT_EQ(Out.SizeX, 64);
        // Texel (3, 3) has x + y = 6, well inside the triangle's limit of 16, so it shows the
        // answer itself and not a dilated or blended edge.
        EXPECT_EQ(At(Out, 3, 3).R, Case.Expected) << Case.bTone << " " << Case.KnownPixels;
    }
}

// A bleed distance of 0 switches blending into the surroundings off, which leaves a hard edge
// whose position can be checked to the texel.
TEST(FeatureEraserComposite, WithoutBleedOnlyTheIslandAndItsDilationRingsChange)
{
    for (const int32 Expansion : {0, 5})
    {
        FQKInfillResult R = OneTriangleResult(FColor(0, 200, 0, 255));
        R.MaskExpansionCount = Expansion;
        const FImage Out = QK::FeatureEraser::CompositeInfill(R, 0, false);
        // At least two rings are added even without mask growth. Expansion 0 gives 2 rings, so x =
        // 15 is green and x = 16 still grey; expansion 5 gives 5 rings, so the edge lies between x
        // = 18 and x = 19.
        const int32 Rings = std::max(2, Expansion);
        // Along the row y = 2 the island ends at x = 13; the dilation adds one texel per ring.
        EXPECT_EQ(At(Out, 5, 2), FColor(0, 200, 0, 255));
        EXPECT_EQ(At(Out, 13 + Rings, 2), FColor(0, 200, 0, 255)) << Expansion;
        EXPECT_EQ(At(Out, 14 + Rings, 2), FColor(90, 90, 90, 255)) << Expansion;
        EXPECT_EQ(At(Out, 40, 40), FColor(90, 90, 90, 255));
    }
    // An answer of the wrong size composites nothing.
    FQKInfillResult Bad = OneTriangleResult(FColor(0, 200, 0, 255));
    // ImageSize still says 32, so a 16 x 16 answer does not match the pixel coordinates stored in
    // the triangles. The result is an empty image, which a caller must tell apart from a
    // composited texture.
    Bad.ResultImage = Solid(16, 16, FColor(0, 200, 0, 255));
    EXPECT_EQ(QK::FeatureEraser::CompositeInfill(Bad, 24, true).GetNumPixels(), 0);
}

// In a 5 x 5 grid index 12 is (2, 2). Index 2 is (2, 0), two straight steps away; index 6 is (1,
// 1), one diagonal step; index 0 is the corner, two diagonal steps.
TEST(FeatureEraserComposite, TheChamferDistanceStepsOneStraightAndRootTwoDiagonally)
{
    std::vector<uint8> Seeds(25, 0);
    Seeds[12] = 1; // (2, 2)
    const std::vector<float> D = QK::FeatureEraser::ChamferDistance(Seeds, 5, 5);
    EXPECT_FLOAT_EQ(D[12], 0.0f);
    EXPECT_FLOAT_EQ(D[2], 2.0f);
    EXPECT_NEAR(D[6], 1.4142135f, 1e-6);
    EXPECT_NEAR(D[0], 2 * 1.4142135f, 1e-6);
    // Without a seed there is nothing to measure from, and every distance keeps the start value
    // 1e9. Code that uses the field has to expect that large number.
    EXPECT_FLOAT_EQ(QK::FeatureEraser::ChamferDistance(std::vector<uint8>(4, 0), 2, 2)[3], 1e9f);
}

TEST(FeatureEraserPicture, ThePictureMasksTheFillRegionAndSamplesItsSurroundings)
{
    const FDynamicMesh3 Box = MakeTexturedBox();
    const QK::FeatureEraser::FFillRegionResult Region =
        QK::FeatureEraser::BuildFillRegion(Box, FacePatch(Box), QK::FeatureEraser::FFillRegionOptions(), 128, 128);
    ASSERT_TRUE(Region.bFlattened);
    // Three different channel values make a swap of red and blue visible: a known pixel must read
    // 40 at the red byte, where a swapped one would read 80.
    const FImage Texture = Solid(128, 128, FColor(40, 60, 80, 255));
    const auto Count = [](const std::vector<uint8>& Flags) { return std::count(Flags.begin(), Flags.end(), uint8(1)); };
    const auto MaskPixels = [](const FImage& Mask) {
        int64 N = 0;
        for (size_t P = 0; P < Mask.RawData.size(); P += 4) N += Mask.RawData[P + 2] >= 128;
        return N;
    };

    QK::FeatureEraser::FInfillPictureOptions Options;
    Options.ImageSize = 128;
    Options.MaskExpansion = 0;
    const QK::FeatureEraser::FInfillPicture Plain = QK::FeatureEraser::BuildInfillPicture(*Region.Mesh, Region.FillTriangles, Texture, Options);
    ASSERT_EQ(Plain.Status, QK::FeatureEraser::EInfillPictureStatus::Ok);
    EXPECT_EQ(Plain.FillTris.size(), Region.FillTriangles.size());
    EXPECT_FALSE(Plain.ContextTris.empty());
    EXPECT_GT(MaskPixels(Plain.Mask), 0);
    // More than 256 known pixels also lies above the 255 that the tone matching test treats as too
    // few.
    EXPECT_GT(Count(Plain.KnownFlags), 256);
    EXPECT_EQ(Plain.FillDistance.size(), size_t(128 * 128));
    ASSERT_TRUE(Plain.ContextPatch);
    // A known pixel holds the texture's colour; a masked one is black.
    const size_t Known = size_t(std::find(Plain.KnownFlags.begin(), Plain.KnownFlags.end(), uint8(1)) - Plain.KnownFlags.begin());
    EXPECT_EQ(Plain.Source.RawData[Known * 4 + 2], 40); // red

    // The mask grows outwards over context pixels, so masked pixels rise while known ones fall.
    // The same region and texture are used as before, which makes the two counts comparable.
    Options.MaskExpansion = 100; // clamped to 32 passes
    Options.bPaintMaskOrange = true;
    const QK::FeatureEraser::FInfillPicture Grown = QK::FeatureEraser::BuildInfillPicture(*Region.Mesh, Region.FillTriangles, Texture, Options);
    EXPECT_EQ(Grown.MaskExpansionCount, 32);
    EXPECT_GT(MaskPixels(Grown.Mask), MaskPixels(Plain.Mask));
    EXPECT_LT(Count(Grown.KnownFlags), Count(Plain.KnownFlags));
    // The first masked pixel stands for the rest: red 255 and green 128 show that orange was
    // painted into the source picture where the mask is set.
    for (size_t P = 0; P < Grown.Mask.RawData.size(); P += 4)
        if (Grown.Mask.RawData[P + 2] >= 128)
        {
            EXPECT_EQ(Grown.Source.RawData[P + 2], 255);
            EXPECT_EQ(Grown.Source.RawData[P + 1], 128);
            break;
        }

    // A context radius below 1.25 is taken as 1.25.
    Options = QK::FeatureEraser::FInfillPictureOptions();
    Options.ImageSize = 64;
    Options.ContextRadiusScale = 1.0f;
    const auto Small = QK::FeatureEraser::BuildInfillPicture(*Region.Mesh, Region.FillTriangles, Texture, Options);
    Options.ContextRadiusScale = 1.25f;
    const auto Floor = QK::FeatureEraser::BuildInfillPicture(*Region.Mesh, Region.FillTriangles, Texture, Options);
    EXPECT_EQ(Small.Source.RawData, Floor.Source.RawData);
}

// Follows one answer from the request to the undone texture. The service returns a plain green 64
// x 64 image, much smaller than the 1024 picture size, and the colour must still reach the island
// unchanged.
TEST_F(FFeatureEraserInfillFixture, AHostedAnswerPaintsTheIslandAndAcceptAndUndoCarryTheTexture)
{
    const FImage Answer = Solid(64, 64, FColor(0, 200, 0, 255));
    FFakeQueue Queue(Answer);
    PointHostedServiceAt(Queue.Base());
    UDynamicMeshSO* Object = AddBoxWithPatch(256, 256);
    const FImage TextureBefore = MaterialOf(Object)->BaseColorImage;
    UQKFeatureEraserTool* Tool = StartEraser();
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->InfillModel = EQKFeatureEraserInfillModel::FalBria;
    // Tone matching would pull the green towards the grey surroundings, and the exact colour
    // comparisons below would no longer hold.
    Tool->Settings->bToneMatchInfill = false;
    Frame();
    EXPECT_EQ(Tool->GetInfillImageSize(), 1024);

    Tool->GenerateInfill();
    EXPECT_TRUE(Tool->IsInfillRunning());
    // The second call comes before any frame has run, so the tool has to refuse it by its own
    // running state. The submit count of 1 further down proves that it did.
    Tool->GenerateInfill(); // ignored while one is out
    ASSERT_TRUE(WaitForInfill(Tool));
    ASSERT_TRUE(Tool->HasInfillResult());
    EXPECT_EQ(Queue.Submits.load(), 1);

    // Every island texel holds the answer.
    const FQKInfillResult& Result = Tool->GetInfillResult();
    ASSERT_FALSE(Result.FillTris.empty());
    const FQKInfillTriangle& Tri = Result.FillTris[0];
    const FVector2f Centre = (Tri.UV[0] + Tri.UV[1] + Tri.UV[2]) / 3.0f;
    // The triangle's centroid lies inside it, so this texel belongs to the island whatever its
    // place in the texture. CX and CY are kept as plain numbers because they are needed again
    // after the tool has been accepted.
    const int32 CX = int32(Centre.X * 256), CY = int32(Centre.Y * 256);
    EXPECT_EQ(At(Tool->GetWorkingTexture(), CX, CY), FColor(0, 200, 0, 255));
    // Texel (20, 20) is about UV (0.08, 0.08), inside the box's own UVs and away from the island,
    // so it must keep the texture's grey.
    EXPECT_EQ(At(Tool->GetWorkingTexture(), 20, 20), FColor(90, 90, 90, 255));

    // The bleed distance recomposites from the stored answer without asking again.
    const FImage Bled = Tool->GetWorkingTexture();
    Tool->Settings->TextureBleedDistance = 0;
    // The changed setting is picked up during a frame, not at the assignment.
    Frame();
    EXPECT_NE(Tool->GetWorkingTexture().RawData, Bled.RawData);
    EXPECT_EQ(Queue.Submits.load(), 1);

    Accept();
    EXPECT_EQ(At(MaterialOf(Object)->BaseColorImage, CX, CY), FColor(0, 200, 0, 255));
    // Accepting writes the texture into the material as an undoable step. The comparison covers
    // all bytes, so the undo must also bring back the space beside the UVs where the island was
    // painted.
    History()->Undo();
    Frame();
    EXPECT_EQ(MaterialOf(Object)->BaseColorImage.RawData, TextureBefore.RawData);
}

TEST_F(FFeatureEraserInfillFixture, DebugImagesAreWrittenOnlyIntoANamedFolder)
{
    FFakeQueue Queue(Solid(32, 32, FColor(0, 0, 200, 255)));
    PointHostedServiceAt(Queue.Base());
    AddBoxWithPatch(128, 128);
    const std::filesystem::path Folder = TestFolder() / "eraser_debug";
    std::filesystem::remove_all(Folder);
    // The unnamed run must come first: the named one leaves its pictures in the folder, and the
    // checks for absent files would then fail.
    for (const bool bNamed : {false, true})
    {
        UQKFeatureEraserTool* Tool = StartEraser();
        ASSERT_NE(Tool, nullptr);
        Tool->Settings->InfillModel = EQKFeatureEraserInfillModel::FalQwen;
        Tool->Settings->DebugImageFolder = bNamed ? Folder.string() : "";
        Tool->GenerateInfill();
        ASSERT_TRUE(WaitForInfill(Tool));
        EXPECT_EQ(std::filesystem::exists(Folder / "feature_eraser_output.png"), bNamed);
        EXPECT_EQ(std::filesystem::exists(Folder / "feature_eraser_source.png"), bNamed);
        EXPECT_FALSE(std::filesystem::exists("C:/scratch"));
        // Ending the tool inside the loop lets the next round start a new one on the same object
        // and selection.
        Tools->CancelOrCompleteActiveTool(true);
        Frame();
    }
    std::filesystem::remove_all(Folder);
}

TEST_F(FFeatureEraserInfillFixture, WithoutAKeyOrAFillRegionNothingIsSent)
{
    FFakeQueue Queue(Solid(32, 32, FColor(0, 0, 200, 255)));
    PointHostedServiceAt(Queue.Base());
    // The key is cleared after the service was pointed at the fake, which sets one. The endpoint
    // works and the fill region is built, so the missing key is what holds the request back.
    UFalAISubsystem::Get()->SetAPIKey("");
    AddBoxWithPatch(128, 128);
    UQKFeatureEraserTool* Tool = StartEraser();
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->InfillModel = EQKFeatureEraserInfillModel::FalNanoBanana;
    Tool->GenerateInfill();
    EXPECT_FALSE(Tool->IsInfillRunning());
    // A submit that had been queued by mistake gets some frames to go out before the counter is
    // read.
    for (int32 I = 0; I < 10; ++I)
        Frame();
    EXPECT_EQ(Queue.Submits.load(), 0);
    EXPECT_FALSE(Tool->HasInfillResult());
    Tools->CancelOrCompleteActiveTool(true);
}

TEST_F(FFeatureEraserInfillFixture, ThePanelDrivesTheSettingsAndTheGenerateButtonIsBusyWhileARequestIsOut)
{
    FFakeQueue Queue(Solid(32, 32, FColor(0, 0, 200, 255)));
    PointHostedServiceAt(Queue.Base());
    AddBoxWithPatch(128, 128);
    UQKFeatureEraserTool* Tool = StartEraser();
    ASSERT_NE(Tool, nullptr);
    UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_NE(UI, nullptr);
    // The panel classes must be registered before CreateToolUI can find the one that belongs to
    // the tool's class.
    UI->RegisterToolUIClasses();
    UZVInteractiveToolUI* PanelUI = UI->CreateToolUI(UQKFeatureEraserTool::StaticClass(), GetTransientPackage());
    ASSERT_NE(PanelUI, nullptr);
    EXPECT_EQ(PanelUI->GetClass(), UQKFeatureEraserToolUI::StaticClass());
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    PanelUI->InitializeUI(Tool, Panel);
    for (const char* Label : {"Smoothness", "Density", "UV Density", "Margin", "Context"})
        EXPECT_TRUE(FindWidget<ZV::RealSlider>(*Panel, Label)) << Label;
    for (const char* Label : {"Normal Smooth", "Mask Grow", "Bleed"})
        EXPECT_TRUE(FindWidget<ZV::IntSlider>(*Panel, Label)) << Label;

    // "Grow" grows the erase list at once.
    auto Grow = FindWidget<ZV::ActionButton>(*Panel, "Grow");
    ASSERT_TRUE(Grow);
    const size_t Before = Tool->GetEraseSelection().size();
    Grow->Execute();
    // Checked without a frame in between, so the button has to change the list directly. The
    // larger list starts a new fill region, which is awaited before an infill is requested from
    // it.
    EXPECT_GT(Tool->GetEraseSelection().size(), Before);
    ASSERT_TRUE(WaitForFillRegion(Tool));

    Tool->Settings->InfillModel = EQKFeatureEraserInfillModel::FalQwen;
    auto Generate = FindWidget<ZV::ActionButton>(*Panel, "Generate Infill");
    ASSERT_TRUE(Generate);
    EXPECT_TRUE(Generate->IsEnabled());
    Generate->Execute();
    ASSERT_TRUE(Tool->IsInfillRunning());
    EXPECT_FALSE(Generate->IsEnabled());
    // A search limited to position 0 is a prefix test, so the busy label may carry further text
    // after "Generating".
    EXPECT_EQ(Generate->GetLabel().rfind("Generating", 0), 0u);
    ASSERT_TRUE(WaitForInfill(Tool));
    EXPECT_TRUE(Generate->IsEnabled());
    EXPECT_EQ(Generate->GetLabel(), "Generate Infill");
    Tools->CancelOrCompleteActiveTool(true);
    Frame();
    // Once the tool is gone the buttons do nothing.
    Grow->Execute();
    EXPECT_FALSE(Generate->IsEnabled());
}

TEST_F(FFeatureEraserInfillFixture, AFailedLocalRequestKeepsTheOrangeIslandAndAllowsAnotherTry)
{
    // The local diffusion library is not installed here, so every local request fails.
    AddBoxWithPatch(128, 128);
    UQKFeatureEraserTool* Tool = StartEraser();
    ASSERT_NE(Tool, nullptr);
    // The local models share the picture size 512, against 1024 for the hosted model above. The
    // last one, LocalKlein, stays selected for the request below.
    for (const EQKFeatureEraserInfillModel Model :
         {EQKFeatureEraserInfillModel::SD2, EQKFeatureEraserInfillModel::Flux, EQKFeatureEraserInfillModel::LocalKlein})
    {
        Tool->Settings->InfillModel = Model;
        EXPECT_EQ(Tool->GetInfillImageSize(), 512) << int32(Model);
    }
    // The island is already painted orange before any infill, which is why the working texture
    // counts as changed. This copy is what a failed request must leave untouched, byte for byte.
    const FImage Orange = Tool->GetWorkingTexture();
    ASSERT_TRUE(Tool->IsWorkingTextureDirty());
    Tool->GenerateInfill();
    // Without the local service there is no request to wait for. The check stands after
    // GenerateInfill, so calling it in that situation is still exercised.
    if (!UStableDiffusionCppSubsystem::Get())
        GTEST_SKIP() << "no local diffusion service";
    ASSERT_TRUE(WaitForInfill(Tool));
    EXPECT_FALSE(Tool->HasInfillResult());
    EXPECT_EQ(Tool->GetWorkingTexture().RawData, Orange.RawData);
    // A failed infill does not block the tool: the filled mesh with its orange island can still be
    // accepted.
    EXPECT_TRUE(Tool->CanAccept());
    Tools->CancelOrCompleteActiveTool(true);
}
