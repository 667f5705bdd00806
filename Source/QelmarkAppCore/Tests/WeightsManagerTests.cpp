// The weight files: one table whose addresses the services and the manager share, honouring a
// mirror; the weights manager: how the files on disk are classified, sized and ordered, what it
// shows without any, and deleting; and the download progress dialog the tools show.

#include "AppDialogsFixture.h"

#include "LlamaCppModels.h"
#include "Misc/Paths.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "ONNXProcessingCppSubsystem.h"
#include "Sam3CppModels.h"
#include "StableDiffusionModels.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "Weights/QKWeightsManager.h"

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace
{
// Tests the weight file table, the manager that lists and deletes those files, and the dialog that
// follows a download. The table tests compare file names, kinds and addresses, with the hub
// settings pointed at a test mirror. The manager tests write small files into the real weights
// folder path and then read back rows, summary text and selection. The dialog test feeds hand-made
// reports to the dialog in the order a download would send them, and nothing is fetched.
void WriteBytes(const FString& Path, size_t Size)
{
    // The temporary stream closes at the end of the statement, so the full size is on disk before
    // the next line runs. The folder must already exist, as opening a file does not create it.
    std::ofstream(Path.c_str(), std::ios::binary) << std::string(Size, 'w');
}
} // namespace

TEST(WeightsList, ClassifiesByKnownNameThenByExtension)
{
    struct FCase
    {
        const char* Name;
        EQKWeightsFileKind Kind;
    };
    // A known language model and an unknown file can both end in .gguf but differ in kind, so the
    // name has to be looked up before the extension is considered. The mixed-case entries require
    // both steps to ignore case.
    const FCase Cases[] = {
        {"Qwen3-4B-Q4_K_M.gguf", EQKWeightsFileKind::LanguageModel},
        {"qwen3-4b-instruct-2507-q4_k_m.GGUF", EQKWeightsFileKind::LanguageModel},
        {"flux_ae.safetensors", EQKWeightsFileKind::ImageGeneration},
        {"mystery.GGUF", EQKWeightsFileKind::ImageGeneration},
        {"other.SafeTensors", EQKWeightsFileKind::ImageGeneration},
        {"sam3-f16.ggml", EQKWeightsFileKind::Segmentation},
        {"custom.ggml", EQKWeightsFileKind::Segmentation},
        {"rmbg_1_4_model.onnx", EQKWeightsFileKind::ImageProcessing},
        {"any.ONNX", EQKWeightsFileKind::ImageProcessing},
        {"notes.txt", EQKWeightsFileKind::Unknown},
        {"noextension", EQKWeightsFileKind::Unknown},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(QK::ClassifyWeightsFile(Case.Name), Case.Kind) << Case.Name;
}

TEST(WeightsList, FormatsSizesInPowersOf1024)
{
    // The unit changes exactly at 1024: 1023 stays in bytes, and 1536 / 1024 gives 1.5 KB.
    // Gigabytes carry two decimals where KB and MB carry one, and a negative size is shown as
    // unknown.
    const std::pair<int64, const char*> Cases[] = {
        {-1, "?"}, {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"},
        {int64(1) << 20, "1.0 MB"}, {int64(3) << 30, "3.00 GB"},
    };
    for (const auto& [Bytes, Text] : Cases)
        EXPECT_EQ(QK::FormatByteSize(Bytes), Text) << Bytes;
}

TEST(WeightsList, EveryKnownFileHasOneRowAndAHubAddress)
{
    FQKModelHubSettings Settings;
    // The trailing slash is deliberate input: the base is joined to a path below, and the result
    // must not contain a doubled slash. The mirror test further down uses a base without one.
    Settings.ModelHubBaseAddress = "http://mirror.test/";
    Settings.SamWeightsAccount = "samacct";
    std::set<std::string> Names;
    for (const FQKWeightFileInfo& File : QK::GetKnownWeightFiles())
    {
        // insert reports false in second when the name is already in the set, which catches a file
        // listed twice.
        EXPECT_TRUE(Names.insert(FString(File.FileName)).second) << File.FileName;
        const FString URL = QK::GetWeightFileURL(File, Settings);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(URL.rfind("http://mirror.test/", 0), 0u) << URL;
        EXPECT_NE(URL.find("/resolve/main/"), FString::npos) << URL;
        EXPECT_EQ(URL.find("//", 8), FString::npos) << URL;
    }
    // Every file the services name is known, with the kind the manager shows it under.
    for (const char* Name : {"sd_xl_turbo_1.0_fp16.safetensors", "z_image_ae.safetensors", "t5xxl_fp16.safetensors",
                             "flux1-kontext-dev-Q3_K_M.gguf", "sam2.1_hiera_tiny_f16.ggml", "edgetam_f16.ggml",
                             "rmbg_1_4_model.onnx", "Qwen3-4B-Instruct-2507-Q4_K_M.gguf"})
        EXPECT_TRUE(Names.count(Name)) << Name;
    // The account from the settings becomes the first path segment for this file, while the two
    // files below keep fixed accounts.
    EXPECT_EQ(QK::GetWeightFileURL(*QK::FindKnownWeightFile("sam3-f16.ggml"), Settings),
              "http://mirror.test/samacct/sam3.cpp/resolve/main/sam3-f16.ggml");
    // The name on the hub can differ from the name on disk: z_image_ae.safetensors is stored there
    // as split_files/vae/ae.safetensors. Building the address from the local name alone would give
    // a wrong path.
    EXPECT_EQ(QK::GetWeightFileURL(*QK::FindKnownWeightFile("z_image_ae.safetensors"), Settings),
              "http://mirror.test/Comfy-Org/z_image_turbo/resolve/main/split_files/vae/ae.safetensors");
    EXPECT_EQ(QK::GetWeightFileURL(*QK::FindKnownWeightFile("rmbg_1_4_model.onnx"), Settings),
              "http://mirror.test/briaai/RMBG-1.4/resolve/main/onnx/model.onnx");
}

TEST(WeightFiles, TheServicesFetchEachFileFromTheAddressTheTableGivesUnderTheMirrorSetting)
{
    // Get returns the shared settings, so a copy is kept and the changes below affect whatever
    // reads them until it is put back.
    const FQKModelHubSettings Saved = FQKModelHubSettings::Get();
    FQKModelHubSettings::Get().ModelHubBaseAddress = "http://mirror.test";
    FQKModelHubSettings::Get().SamWeightsAccount = "samacct";
    std::vector<FMLWeightFile> Asked;
    for (ESam3Model Model : {ESam3Model::SAM2_1_HieraTiny, ESam3Model::SAM3_Visual, ESam3Model::SAM3_Full, ESam3Model::EdgeTAM})
        Asked.push_back(FindSam3ModelFile(Model));
    Asked.push_back(*FindLlamaCppModelFile(ELlamaCppModel::Qwen3_4B_Instruct_2507_Q4_K_M));
    // The models are enumerated by casting 0 to 8, so a model with a higher value is covered only
    // once this bound is raised.
    for (int32 Model = 0; Model < 9; ++Model)
        for (const FStableDiffusionWeightFile& File : GetStableDiffusionModelFiles(EStableDiffusionModel(Model)))
            Asked.push_back({File.URL, File.FileName});
    Asked.push_back({UONNXProcessingCppSubsystem::WeightFileURL(), UONNXProcessingCppSubsystem::WeightFileName});
    // The settings are restored before the first assertion, because a failing ASSERT returns at
    // once and would otherwise leave the mirror set for later tests.
    FQKModelHubSettings::Get() = Saved;

    FQKModelHubSettings Mirror;
    Mirror.ModelHubBaseAddress = "http://mirror.test";
    Mirror.SamWeightsAccount = "samacct";
    // Keeps the loop below from passing merely because few or no files were collected.
    ASSERT_GE(Asked.size(), 20u);
    for (const FMLWeightFile& File : Asked)
    {
        const FQKWeightFileInfo* Known = QK::FindKnownWeightFile(File.FileName);
        // Must be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(Known, nullptr) << File.FileName;
        EXPECT_EQ(File.URL, QK::GetWeightFileURL(*Known, Mirror)) << File.FileName;
    }
}

// Gives the manager tests the application's own weights manager and the folder it lists, plus
// helpers that turn its entries into comparable text or an index.
class WeightsManager : public FAppDialogsFixture
{
protected:
    void SetUp() override
    {
        // AppSubsystem is inherited, so the base setup has to run before it is read.
        FAppDialogsFixture::SetUp();
        Manager = AppSubsystem->GetWeightsManager();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // Manager without checking it again.
        ASSERT_NE(Manager, nullptr);
        Folder = UMLWeightsDownloaderSubsystem::GetWeightsDirectory();
    }
    /** The entries as "name:kind". */
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> Result;
        for (const FQKWeightsFileEntry& Entry : Manager->GetList().Entries)
            Result.push_back(Entry.FileName + ":" + QK::GetWeightsKindLabel(Entry.Category));
        return Result;
    }
    // Finds an entry by exact, case-sensitive name and returns -1 when the list has none.
    int32 IndexOf(const char* Name) const
    {
        const auto& Entries = Manager->GetList().Entries;
        for (size_t Index = 0; Index < Entries.size(); ++Index)
            if (Entries[Index].FileName == Name)
                return int32(Index);
        return -1;
    }
    UQKWeightsManager* Manager = nullptr;
    FString Folder;
};

TEST_F(WeightsManager, TheMenuListsTheFilesOnDiskInKindAndNameOrderAndSaysWhenThereAreNone)
{
    // No weights yet: the dialog says so instead of offering anything to fetch.
    const FZVMenuItem* Item = FindItem(*AppSubsystem->GetAppMenu(), "Weights Manager...");
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->Tooltip.ToString(), "Open the Weights Manager to view and delete downloaded ML weight files");
    Item->OnSelected();
    ASSERT_TRUE(Manager->IsShown());
    EXPECT_TRUE(Manager->GetList().Entries.empty());
    const std::string Empty = DrawnText(*Manager);
    EXPECT_NE(Empty.find("(no weights files on disk)"), std::string::npos) << Empty;
    EXPECT_NE(Empty.find("ML weights are downloaded on demand the first time you use a tool that needs them."), std::string::npos);
    EXPECT_NE(Empty.find("0 files    0 B total"), std::string::npos) << Empty;
    // The menu item toggles the dialog. This closes it, so that the next selection opens it again
    // and has to pick up the files written in between.
    Item->OnSelected();

    std::filesystem::create_directories(Folder.c_str());
    WriteBytes(Folder + "/sam3-f16.ggml", 1024);
    WriteBytes(Folder + "/sam3-visual-f16.ggml.part", 10);  // still downloading
    // Chosen to test the ordering: by byte value 'B' comes before 'a', but the expected rows put
    // a-custom first, so names are compared without case.
    WriteBytes(Folder + "/B-custom.GGUF", 1023);
    WriteBytes(Folder + "/a-custom.gguf", 2048);
    WriteBytes(Folder + "/zz.txt", 5);
    // A directory with a weights extension must not be taken for a file.
    std::filesystem::create_directories((Folder + "/folder.gguf").c_str());

    // The record beside a partial download is left out of the list, just like the partial file
    // itself.
    WriteBytes(Folder + "/sam3-visual-f16.ggml.part.validator", 6);
    Item->OnSelected();
    ASSERT_TRUE(Manager->IsShown());

    EXPECT_EQ(Rows(), (std::vector<std::string>{"a-custom.gguf:Image Generation", "B-custom.GGUF:Image Generation",
                                                "sam3-f16.ggml:Segmentation", "zz.txt:Unknown"}));
    // The listed files add up to 1024 + 1023 + 2048 + 5 = 4100 bytes, which rounds to 4.0 KB. The
    // partial files would not alter the rounded size, so it is the count of 4 that shows they are
    // left out.
    EXPECT_EQ(Manager->GetSummary(), "4 files    4.0 KB total");
    EXPECT_EQ(Manager->GetList().Entries[size_t(IndexOf("sam3-f16.ggml"))].FilePath,
              UMLWeightsDownloaderSubsystem::GetWeightFilePath("sam3-f16.ggml"));
    const std::string Listed = DrawnText(*Manager);
    EXPECT_EQ(Listed.find("(no weights files on disk)"), std::string::npos) << Listed;
    EXPECT_EQ(Listed.find("Download"), std::string::npos) << "nothing to fetch from here: " << Listed;

    Item->OnSelected();
    EXPECT_FALSE(Manager->IsShown());
}

TEST_F(WeightsManager, DeletingKeepsTheSelectionInTheList)
{
    std::filesystem::create_directories(Folder.c_str());
    WriteBytes(Folder + "/edgetam_f16.ggml", 5);
    WriteBytes(Folder + "/only.txt", 3);
    ::chmod((Folder + "/only.txt").c_str(), 0444);
    // Rereads the folder without opening the dialog.
    Manager->Refresh();
    EXPECT_EQ(Manager->GetSummary(), "2 files    8 B total");
    // The selection below uses index 1 directly, so the test stops here if the order is different.
    ASSERT_EQ(Manager->GetList().Entries[1].FileName, "only.txt");  // Unknown sorts last

    // Deleting the last row selects the new last row; deleting the only row leaves no selection.
    Manager->SetSelectedEntryIndex(1);
    // The file was made read-only above and must still go. On POSIX systems, removing a file
    // depends on the permissions of its folder, not on its own.
    EXPECT_TRUE(Manager->DeleteSelected());
    EXPECT_FALSE(FPaths::FileExists(Folder + "/only.txt"));
    EXPECT_EQ(Manager->GetSelectedEntryIndex(), 0);
    EXPECT_EQ(Manager->GetSummary(), "1 file    5 B total");
    EXPECT_TRUE(Manager->DeleteSelected());
    EXPECT_EQ(Manager->GetSelectedEntryIndex(), -1);
    // With nothing selected the call reports false and the summary stays as it was.
    EXPECT_FALSE(Manager->DeleteSelected());
    EXPECT_EQ(Manager->GetSummary(), "0 files    0 B total");

    // A missing folder gives an empty list.
    std::filesystem::remove_all(Folder.c_str());
    Manager->Refresh();
    EXPECT_TRUE(Manager->GetList().Entries.empty());
    EXPECT_EQ(Manager->GetSelectedEntryIndex(), -1);
}

TEST(WeightsDownloadDialog, FollowsTheReportsOfADownload)
{
    UQKWeightsDownloadDialog* Dialog = NewObject<UQKWeightsDownloadDialog>(GetTransientPackage());
    Dialog->Initialize();
    int32 Cancels = 0;
    // The callback captures a local by reference, so it must not be called after this test
    // returns.
    Dialog->OnCancel = [&] { ++Cancels; };
    EXPECT_FALSE(Dialog->IsShown());
    EXPECT_EQ(Dialog->GetStatusLine(), "(connecting...)");

    FMLWeightsDownloadResult Report;
    Report.Status = EMLWeightsDownloadStatus::Started;
    Dialog->OnDownloadProgress(Report);
    EXPECT_TRUE(Dialog->IsShown() && Dialog->WantsFocus());
    EXPECT_EQ(Dialog->GetStatusLine(), "1/1  (starting)...");

    Report.Status = EMLWeightsDownloadStatus::Progress;
    Report.FileName = "b.ggml";
    // The index counts from zero and the status line from one, so index 1 of 2 reads as 2/2.
    Report.FileIndex = 1;
    Report.FileCount = 2;
    // 1 << 20 is 1048576 bytes, shown as 1.0, and 4 << 20 is shown as 4.0; the unit is written
    // once, after the total.
    Report.BytesReceived = 1 << 20;
    Report.TotalBytes = 4 << 20;
    Report.Progress = 0.25f;
    Dialog->OnDownloadProgress(Report);
    EXPECT_EQ(Dialog->GetStatusLine(), "2/2  b.ggml   1.0 / 4.0 MB");

    Dialog->Cancel();
    // Cancelling calls the callback exactly once and also hides the dialog, without waiting for a
    // final report.
    EXPECT_EQ(Cancels, 1);
    EXPECT_FALSE(Dialog->IsShown());
    // A later report of the same download shows it again; its end hides it.
    Dialog->OnDownloadProgress(Report);
    EXPECT_TRUE(Dialog->IsShown());
    // Only the status changes; the file name and byte counts stay from the last report, so the
    // hiding comes from the status alone.
    Report.Status = EMLWeightsDownloadStatus::Failed;
    Dialog->OnDownloadProgress(Report);
    EXPECT_FALSE(Dialog->IsShown() || Dialog->WantsFocus());
    Dialog->MarkAsGarbage();
}
