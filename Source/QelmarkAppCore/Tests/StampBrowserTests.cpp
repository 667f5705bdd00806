// The stamp browser on the headless application: a prompt travels through the local image service's
// stand-in library, the matte and the text generator's file name into a stamp pair that the stamp
// reader loads; mattes and output types; names sanitised, made unique and written as UTF-8; stale
// file-name answers; deleting; the menu, Escape and the weights-download reports; the thumbnail and
// preview handles; the "rand()" seed; and the statistics line of the segmentation back end.

#include "StampBrowserFixture.h"

#include "FrameworkUI/ZVRenderInfo.h"
#include "Sam3CppSubsystem.h"
#include "StampBrowser/QKStampFiles.h"
#include "StampFileWriter.h"
#include "Tools/Stamps/QKStampLibrary.h"
#include "UObject/Package.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace
{
// The expected request is this text with the prompt appended, compared character for character, so
// a changed word or a lost trailing space in the browser's instruction fails the first test.
const char* const FileNameLead =
    "Generate a filename from the following text prompt used to create an image. The filename should be 1-3 words, in "
    "PascalCase. Only return the filename, no other text. The prompt is: ";

// Returns the member names in the order they stand in the file. This needs ordered_json: the plain
// json type sorts its keys, so "primary_image" would come before "type" whatever the writer did.
std::vector<std::string> MemberNames(const std::string& Json)
{
    std::vector<std::string> Names;
    // Empty or malformed text makes parse throw, which fails the calling test without a separate
    // check.
    const nlohmann::ordered_json Object = nlohmann::ordered_json::parse(Json);
    for (const auto& Member : Object.items())
        Names.push_back(Member.key());
    return Names;
}

// Gives the first stamp with exactly this name, or null when there is none. The returned pointer
// shares ownership, so the stamp stays alive even if the library rescans while a test still looks
// at it.
std::shared_ptr<FQKStamp> FindStamp(const FQKStampLibrary& Library, const FString& Name)
{
    for (const std::shared_ptr<FQKStamp>& Stamp : Library.Stamps)
        if (Stamp->Name == Name)
            return Stamp;
    return nullptr;
}
} // namespace

// Follows one prompt from the button to the files on disk. The text generator only records its
// requests, so the image is finished first and the name is answered afterwards by hand.
TEST_F(FStampBrowserFixture, APromptBecomesAStampPairThatTheStampReaderLoads)
{
    Browser->Open();
    Browser->bVibeMode = true;
    Browser->VibeMatte = EQKStampMatte::None;
    Browser->VibeSeed = 77;
    const FStableDiffusionModelInfo Info = UStableDiffusionCppSubsystem::GetModelInfo(EStableDiffusionModel(Browser->VibeModel));
    EXPECT_EQ(Browser->VibeSize, Info.DefaultSize);
    EXPECT_EQ(Browser->VibeSteps, Info.DefaultSteps);

    // The percent signs are deliberate: a prompt passed through a printf-style format would lose
    // or garble "% g" and "%s", and the comparison with the recorded request would show it.
    View->SetPrompt("a mossy rock, 100% green %s");
    View->PressGenerate();
    EXPECT_TRUE(Browser->bGenerating);
    // Pressed before any frame runs, so the first job is still pending. The second press must add
    // neither an image job nor a text request; both counts are checked next.
    View->PressGenerate();
    EXPECT_EQ(UStableDiffusionCppSubsystem::Get()->GetPendingJobCount(), 1) << "a second Generate waits for the first";
    ASSERT_EQ(TextGenerator.Requests.size(), 1u);
    // A reference into the generator's vector, valid only until another request is pushed, so it
    // is read in full before anything else is generated.
    const FQKStampTextRequest& Asked = TextGenerator.Requests[0].Request;
    EXPECT_EQ(Asked.UserPrompt, FString(FileNameLead) + "a mossy rock, 100% green %s") << "the prompt is appended, never a format";
    EXPECT_EQ(Asked.MaxTokens, 64);
    EXPECT_EQ(Asked.Temperature, 0.0f);
    EXPECT_EQ(Asked.ContextSize, 4096);
    EXPECT_TRUE(Asked.SystemPrompt.empty());

    ASSERT_TRUE(Pump([&] { return !Browser->bGenerating; }));
    ASSERT_TRUE(Browser->HasValidGeneratedImage());
    EXPECT_EQ(Browser->GeneratedWidth, Info.DefaultSize);
    EXPECT_EQ(Browser->GeneratedHeight, Info.DefaultSize);
    // The image is square, so one index serves for the last column and the last row. The red and
    // green ramps both reach 255 there.
    const int32 Last = Browser->GeneratedWidth - 1;
    EXPECT_EQ(GeneratedPixel(0, 0), FColor(0, 0, 77, 255)) << "blue carries the seed; no matte keeps alpha 255";
    EXPECT_EQ(GeneratedPixel(Last, Last), FColor(255, 255, 77, 255));
    EXPECT_NE(Browser->PreviewTexture.Get(), nullptr);
    EXPECT_EQ(Browser->PreviewRevision, 1);

    // The lead-in "Filename: " must be cut off, leaving only the name itself.
    TextGenerator.Answer(0, true, "Filename: MossyRock");
    EXPECT_EQ(Browser->SuggestedFileName, "MossyRock");
    // The view copies the suggestion into its field while it draws, so a frame has to be drawn
    // before the field is read.
    DrawDialog(*Browser);
    EXPECT_EQ(View->GetFileName(), "MossyRock") << "the empty field takes the suggestion";

    ASSERT_TRUE(View->PressCreate());
    const std::string Json = ReadFile(StampFile("MossyRock.json"));
    EXPECT_EQ(MemberNames(Json), (std::vector<std::string>{"type", "primary_image"}));
    EXPECT_EQ(nlohmann::json::parse(Json)["type"], "FullRGBA");
    EXPECT_EQ(nlohmann::json::parse(Json)["primary_image"], "MossyRock.png");

    // The browser lists it at once, unselected; a library of its own reads the same pixels back.
    EXPECT_EQ(Browser->SelectedStampIndex, -1);
    ASSERT_NE(FindStamp(*Browser->GetStampLibrary(), "MossyRock"), nullptr);
    // This library knows nothing of the browser's memory and can only read the folder, so a match
    // proves the written pair and not a cached image. PNG is lossless, so the pixels are compared
    // exactly.
    FQKStampLibrary Reader;
    Reader.Folders = {StampsFolder()};
    Reader.Rescan();
    const std::shared_ptr<FQKStamp> Stamp = FindStamp(Reader, "MossyRock");
    ASSERT_NE(Stamp, nullptr);
    EXPECT_EQ(Stamp->Type, EQKStampType::FullRGBA);
    EXPECT_EQ(Stamp->Width, Browser->GeneratedWidth);
    EXPECT_TRUE(Stamp->Pixels == Browser->GeneratedPixels);
}

// Runs each matte with one output type and checks the alpha twice: in the generated pixels and
// again in the stamp read back from disk.
TEST_F(FStampBrowserFixture, MattesShapeTheAlphaAndTheOutputTypeTheDescription)
{
    struct FCase
    {
        const char* Name;
        EQKStampMatte Matte;
        bool bRuntimeFails;
        EQKStampOutputType Output;
        /** Expected alpha at the left and right ends of the top row (red 0 and 255). */
        int32 LeftAlpha, RightAlpha;
    };
    // The top row has green 0 and blue 9, with red running from 0 to 255. Value takes the largest
    // channel: max(0, 0, 9) = 9 on the left and 255 on the right. RemBG follows red alone, giving
    // 0 and 255. With no matte, or when the runtime fails, alpha stays 255. The failing case
    // stands last because its log message is searched for in the whole log.
    const FCase Cases[] = {
        {"None", EQKStampMatte::None, false, EQKStampOutputType::RGB, 255, 255},
        {"Value", EQKStampMatte::Value, false, EQKStampOutputType::Alpha, 9, 255},
        {"RemBG", EQKStampMatte::RemBG, false, EQKStampOutputType::Alpha, 0, 255},
        {"RemBGFails", EQKStampMatte::RemBG, true, EQKStampOutputType::RGB, 255, 255},
    };
    // A small seed other than zero separates the two mattes on the left: 9 for Value against 0 for
    // RemBG, further apart than the tolerance of 2.
    Browser->VibeSeed = 9;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Browser->VibeMatte = Case.Matte;
        Browser->VibeOutputType = Case.Output;
        // Set before generating, since the runtime's instances hold a reference to this flag and
        // read it when they run, possibly on another thread; hence the atomic.
        MatteRuntime->bFail = Case.bRuntimeFails;
        ASSERT_TRUE(GenerateAndWait("slime"));
        const int32 Last = Browser->GeneratedWidth - 1;
        EXPECT_NEAR(GeneratedPixel(0, 0).A, Case.LeftAlpha, 2);
        EXPECT_NEAR(GeneratedPixel(Last, 0).A, Case.RightAlpha, 2);
        EXPECT_EQ(GeneratedPixel(Last, 0).R, 255) << "the colours stay as generated";
        EXPECT_EQ(Log.Get().find("ONNX background removal failed; using raw SD image") != std::string::npos, Case.bRuntimeFails);

        ASSERT_TRUE(Browser->CreateStamp(Case.Name));
        const std::string Json = ReadFile(StampFile(FString(Case.Name) + ".json"));
        const bool bAlpha = Case.Output == EQKStampOutputType::Alpha;
        // An alpha stamp has one more member, and its place between the other two is checked as
        // well.
        EXPECT_EQ(MemberNames(Json), bAlpha ? (std::vector<std::string>{"type", "use_as_alpha_channel", "primary_image"})
                                            : (std::vector<std::string>{"type", "primary_image"}));
        const std::shared_ptr<FQKStamp> Stamp = FindStamp(*Browser->GetStampLibrary(), Case.Name);
        ASSERT_NE(Stamp, nullptr);
        EXPECT_EQ(Stamp->Type, bAlpha ? EQKStampType::AlphaMask : EQKStampType::FullRGBA);
        EXPECT_EQ(Stamp->AlphaChannel, EQKStampAlphaChannel::A);
        EXPECT_NEAR(Stamp->Pixels[0].A, Case.LeftAlpha, 2) << "the saved PNG keeps the matte";
    }
}

// Checks how a requested name, the suggestion and the files already in the folder together decide
// the final name, and which bytes reach the description.
TEST_F(FStampBrowserFixture, NamesAreSanitisedMadeUniqueAndWrittenAsUtf8)
{
    EXPECT_FALSE(Browser->CreateStamp("Nothing")) << "no image yet";
    EXPECT_FALSE(std::filesystem::exists(StampFile("Nothing.png").c_str()));
    // Hands the browser an image directly, so this test needs neither the image service nor a
    // prompt.
    Browser->ShowGeneratedImage(Solid(4, 4, FColor(10, 200, 30, 255)));

    // Requested is what the caller asks for, Suggested the text generator's proposal, and Expected
    // the base name of both files.
    struct FCase
    {
        const char* Requested;
        const char* Suggested;
        const char* Expected;
    };
    // The order matters, because each case leaves files that later ones must avoid. "CON", a
    // reserved device name on Windows, falls back to VibeStamp; the plain name, 1 and 3 are then
    // taken by stamps and 2 by the stray image, so it becomes VibeStamp4. A name of blanks counts
    // as empty and gives way to the suggestion, while dots, slashes and inner spaces are dropped.
    const FCase Cases[] = {
        {"", "", "VibeStamp"},
        {"", "", "VibeStamp1"},
        {"", "", "VibeStamp3"}, // a stray VibeStamp2.png is written before this one
        {"  ", "GreenSlime", "GreenSlime"},
        {"../../outside/Evil", "", "outsideEvil"},
        {"CON", "", "VibeStamp4"},
        {"Grüner Schleim", "", "GrünerSchleim"},
        {"日本 の 苔", "", "日本の苔"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Requested);
        // Compared as a std::string, since == on two char pointers would compare addresses. The
        // stray file has to appear only now: earlier, it would not yet stand in the way of the
        // next free number.
        if (std::string(Case.Expected) == "VibeStamp3")
            std::ofstream(StampFile("VibeStamp2.png").c_str()) << "stray";
        // Assigned in every round, also when empty, so that no suggestion carries over into the
        // next case.
        Browser->SuggestedFileName = Case.Suggested;
        ASSERT_TRUE(Browser->CreateStamp(Case.Requested));
        EXPECT_TRUE(std::filesystem::exists(StampFile(FString(Case.Expected) + ".png").c_str()));
        const std::string Json = ReadFile(StampFile(FString(Case.Expected) + ".json"));
        ASSERT_FALSE(Json.empty());
        // A UTF-8 byte-order mark starts with 0xEF. Where char is signed that byte reads as -17,
        // so without the cast the comparison could never find it.
        EXPECT_NE(static_cast<unsigned char>(Json[0]), 0xEF) << "no byte-order mark";
        EXPECT_EQ(Json.find('\0'), std::string::npos) << "never UTF-16";
        EXPECT_NE(Json.find(std::string(Case.Expected) + ".png"), std::string::npos) << "the name as plain UTF-8 bytes";
        EXPECT_NE(FindStamp(*Browser->GetStampLibrary(), Case.Expected), nullptr) << "the reader loads it";
    }
    EXPECT_FALSE(std::filesystem::exists((StampsFolder() + "/../outside").c_str()));
    EXPECT_FALSE(std::filesystem::exists(StampFile("VibeStamp2.json").c_str())) << "the stray image is left alone";
}

// Answers are held back and given out of order to show which request may set the suggestion, then
// the suggestion is set against a name typed by the user.
TEST_F(FStampBrowserFixture, OnlyTheLatestPromptsAnswerNamesTheStampAndEditsAreKept)
{
    Browser->VibeMatte = EQKStampMatte::None;
    ASSERT_TRUE(GenerateAndWait("first prompt"));
    ASSERT_TRUE(GenerateAndWait("second prompt"));
    // Both requests are still open here; index 0 belongs to the first prompt and index 1 to the
    // second.
    ASSERT_EQ(TextGenerator.Requests.size(), 2u);
    TextGenerator.Answer(0, true, "Stale");
    EXPECT_TRUE(Browser->SuggestedFileName.empty()) << "an answer to an older prompt is dropped";
    TextGenerator.Answer(1, true, "!!!");
    EXPECT_TRUE(Browser->SuggestedFileName.empty()) << "punctuation gives no suggestion";

    ASSERT_TRUE(GenerateAndWait("SECOND PROMPT"));
    ASSERT_EQ(TextGenerator.Requests.size(), 3u) << "no suggestion yet: asked again";
    // Blanks, double quotes and single quotes are nested around the name, and all the layers must
    // come off.
    TextGenerator.Answer(2, true, "  \"'SecondPrompt'\"  ");
    EXPECT_EQ(Browser->SuggestedFileName, "SecondPrompt");
    ASSERT_TRUE(GenerateAndWait("second PROMPT"));
    EXPECT_EQ(TextGenerator.Requests.size(), 3u) << "the same prompt, ignoring case, keeps its suggestion";

    // A name the user typed survives Generate and Create; Done forgets it.
    View->SetFileName("MyOwn");
    // The prompt is still the last one, so "SecondPrompt" remains the suggestion and competes with
    // the typed name.
    View->PressGenerate();
    ASSERT_TRUE(Pump([&] { return !Browser->bGenerating; }));
    DrawDialog(*Browser);
    EXPECT_EQ(View->GetFileName(), "MyOwn");
    ASSERT_TRUE(View->PressCreate());
    EXPECT_TRUE(std::filesystem::exists(StampFile("MyOwn.json").c_str()));
    Browser->bVibeMode = true;
    View->PressDone();
    EXPECT_FALSE(Browser->bVibeMode);
    EXPECT_FALSE(View->IsFileNameEdited());
    Browser->bVibeMode = true;
    // Done only clears the field and its edited mark; the suggestion returns with this drawn
    // frame.
    DrawDialog(*Browser);
    EXPECT_EQ(View->GetFileName(), "SecondPrompt") << "the cleared field takes the suggestion again";
}

TEST_F(FStampBrowserFixture, FailuresKeepThePreviewAndDownloadsAreReported)
{
    Browser->VibeMatte = EQKStampMatte::None;
    ASSERT_TRUE(GenerateAndWait("ok"));
    // The revision goes up with each image shown, so an unchanged number after the failure proves
    // that the preview was not replaced.
    const int32 Revision = Browser->PreviewRevision;
    SetReturnNull(1);
    ASSERT_TRUE(GenerateAndWait("fails"));
    // The switch belongs to the loaded library and not to the fixture, so it is turned off as soon
    // as the failing run is over.
    SetReturnNull(0);
    EXPECT_NE(Log.Get().find("QKStampBrowser: SD generation failed"), std::string::npos);
    EXPECT_EQ(Browser->PreviewRevision, Revision);
    EXPECT_TRUE(Browser->HasValidGeneratedImage());

    // The services' reports reach the browser through its subscriptions.
    FMLWeightsDownloadResult Report;
    Report.Status = EMLWeightsDownloadStatus::Progress;
    Report.FileName = "model.gguf";
    Report.FileIndex = 1;
    Report.FileCount = 3;
    Report.BytesReceived = 1 << 20;
    Report.TotalBytes = 4 << 20;
    Report.Progress = 0.25f;
    // Broadcast calls the subscribers before it returns, so the browser's fields can be read
    // without running a frame.
    UStableDiffusionCppSubsystem::Get()->OnWeightsDownloadProgress.Broadcast(Report);
    EXPECT_TRUE(Browser->bDownloadingWeights);
    EXPECT_EQ(Browser->DownloadFileName, "model.gguf");
    EXPECT_EQ(Browser->DownloadFileCount, 3);
    EXPECT_EQ(Browser->DownloadTotalBytes, 4 << 20);
    Browser->bVibeMode = true;
    // Draws once while a download is under way, so the view also passes through that state.
    DrawDialog(*Browser);
    Report.Status = EMLWeightsDownloadStatus::Failed;
    Report.FileName = "rmbg.onnx";
    Report.Error = "HTTP 404 %s";
    // The failure comes from the other service than the progress did, yet it ends the same
    // download state. The "%s" in its error must reach the log as plain text.
    UONNXProcessingCppSubsystem::Get()->OnWeightsDownloadProgress.Broadcast(Report);
    EXPECT_FALSE(Browser->bDownloadingWeights);
    EXPECT_NE(Log.Get().find("QKStampBrowser: weights download failed (rmbg.onnx): HTTP 404 %s"), std::string::npos);
}

// Both stamps are written straight to disk before the browser is shown, so finding them depends on
// the rescan at opening.
TEST_F(FStampBrowserFixture, TheMenuOpensTheBrowserAndDeletingKeepsTheImage)
{
    const FImage Red = Solid(8, 8, FColor(255, 0, 0, 255));
    ASSERT_TRUE(StampFiles::WriteStamp(StampsFolder(), "Alpha", Red, false));
    ASSERT_TRUE(StampFiles::WriteStamp(StampsFolder(), "Beta", Red, true));
    const FZVMenuItem* Item = FindItem(*AppSubsystem->GetAppMenu(), "Stamp Browser...");
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->Tooltip.ToString(), "Open the Stamp Browser to view available image stamps");
    EXPECT_FALSE(Browser->IsShown());
    Item->OnSelected();
    ASSERT_TRUE(Browser->IsShown());
    ASSERT_EQ(Browser->GetStampLibrary()->Num(), 2) << "opening rescans the folder";

    // Drawn once, each stamp holds one registered thumbnail; more frames register nothing new.
    DrawDialog(*Browser);
    ASSERT_EQ(View->GetThumbnailCacheSize(), 2);
    // Index 1 is "Beta", the stamp deleted below. The handle is kept to compare it with the one
    // returned after another frame.
    const FImGuiTextureHandle First = View->GetThumbnail(1, Browser->GetStampLibrary()->GetStamp(1));
    EXPECT_TRUE(First.IsValid());
    DrawDialog(*Browser);
    EXPECT_EQ(View->GetThumbnail(1, Browser->GetStampLibrary()->GetStamp(1)), First);

    Browser->SelectedStampIndex = 1;
    // Mode 0444 removes the write permission from the description, which a delete that respects
    // read-only files would refuse.
    ASSERT_EQ(::chmod(StampFile("Beta.json").c_str(), 0444), 0);
    Browser->DeleteSelectedStamp();
    EXPECT_FALSE(std::filesystem::exists(StampFile("Beta.json").c_str())) << "read-only descriptions go too";
    EXPECT_TRUE(std::filesystem::exists(StampFile("Beta.png").c_str()));
    // Beta.png is still in the folder, but an image without a description is not a stamp.
    EXPECT_EQ(Browser->GetStampLibrary()->Num(), 1);
    // Index 1 no longer exists in a list of one, so the selection moves down to 0.
    EXPECT_EQ(Browser->SelectedStampIndex, 0) << "the selection stays in range";
    EXPECT_EQ(View->GetThumbnailCacheSize(), 0) << "a rescan drops the thumbnails";

    EXPECT_TRUE(Browser->WantsKeyboard());
    DrawDialog(*Browser, /*bEscape=*/true);
    EXPECT_FALSE(Browser->IsShown()) << "Escape hides it";
    Item->OnSelected();
    EXPECT_TRUE(Browser->IsShown());
    Item->OnSelected();
    EXPECT_FALSE(Browser->IsShown()) << "choosing the item again closes it";
}

// Drawing the same image again must reuse its handle, while a new image must replace it; the
// revision number tells the two apart.
TEST_F(FStampBrowserFixture, ThePreviewIsRegisteredOncePerGeneratedImage)
{
    Browser->bVibeMode = true;
    Browser->ShowGeneratedImage(Solid(16, 16, FColor(0, 0, 255, 255)));
    DrawDialog(*Browser);
    const FImGuiTextureHandle First = View->GetPreviewHandle();
    EXPECT_TRUE(First.IsValid());
    EXPECT_EQ(View->GetPreviewHandleRevision(), Browser->PreviewRevision);
    DrawDialog(*Browser);
    EXPECT_EQ(View->GetPreviewHandle(), First);
    Browser->ShowGeneratedImage(Solid(16, 16, FColor(0, 255, 0, 255)));
    DrawDialog(*Browser);
    EXPECT_NE(View->GetPreviewHandle(), First);
    // First is only a copy, yet it turns invalid: validity depends on the registration behind the
    // handle, not on the value stored in it.
    EXPECT_FALSE(First.IsValid()) << "the old preview's handle is released";
}

TEST_F(FStampBrowserFixture, TheStatisticsShowTheSegmentationBackEndOnce)
{
    // Collects the lines afresh on each call and counts exact matches, so a second registration
    // would show as 2.
    const auto Lines = [] {
        std::vector<FString> Out;
        AppendStatsOverlayProviderLines(Out);
        return std::count(Out.begin(), Out.end(), USam3CppSubsystem::GetBackendDescription());
    };
    EXPECT_NE(UQelmarkAppSubsystem::GetStatsOverlayProviderId(), 0);
    EXPECT_EQ(Lines(), 1);
    // The fixture has already initialised the subsystem, so this is a repeated call in the same
    // process.
    AppSubsystem->InitializeApp(App->GetWorld());
    EXPECT_EQ(Lines(), 1) << "registered once per process";
}

// Works without the fixture because it has to end the subsystem itself and look at the statistics
// afterwards.
TEST(StampBrowserStatistics, TheLineGoesWithTheSubsystem)
{
    // The process id keeps test processes running side by side out of each other's folder. The two
    // variables must be set before InitializeApp, so that settings and data looked up from then on
    // land there and not in the user's own folders.
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("qelmark_stamp_stats_" + std::to_string(::getpid()));
    ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (Folder / "data").c_str(), 1);
    UQelmarkAppSubsystem* App = NewObject<UQelmarkAppSubsystem>(GetTransientPackage());
    App->InitializeApp(nullptr);
    std::vector<FString> Lines;
    AppendStatsOverlayProviderLines(Lines);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), USam3CppSubsystem::GetBackendDescription()), 1);
    App->Deinitialize();
    EXPECT_EQ(UQelmarkAppSubsystem::GetStatsOverlayProviderId(), 0);
    // The provider call appends to the list, so the line found before Deinitialize would otherwise
    // be counted again.
    Lines.clear();
    AppendStatsOverlayProviderLines(Lines);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), USam3CppSubsystem::GetBackendDescription()), 0);
    App->MarkAsGarbage();
    // With an error code remove_all reports a failure instead of throwing, so a clean-up problem
    // does not fail the test.
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
}

TEST(StampBrowserSeed, TheRandButtonAlwaysGivesAPositiveSeed)
{
    // The expected values fit (Rand & 32767) * 65538 + 1. For 1 that is 65539; for 32767 it is
    // 2147483646 + 1 = 2147483647, the largest int32, so nothing overflows. 32768 has its low 15
    // bits clear and gives 1 again, which covers platforms whose rand() returns more than 15 bits.
    // The added 1 keeps the seed from being zero.
    const std::pair<int, int32> Cases[] = {{0, 1}, {1, 65539}, {32767, 2147483647}, {32768, 1}, {0x7FFFFFFF, 2147483647}};
    for (const auto& [Rand, Seed] : Cases)
        EXPECT_EQ(QK::MakeStampSeed(Rand), Seed) << Rand;
}
