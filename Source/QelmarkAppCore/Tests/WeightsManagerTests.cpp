// The weights manager: how files are classified, sized and ordered, the known files that are not
// downloaded yet, deleting, and downloads from a local model hub with progress, cancel, resume and
// failure.

#include "AppDialogsFixture.h"

#include "Http/HttpModule.h"
#include "LocalHttpServer.h"
#include "Misc/Paths.h"
#include "MLWeightsDownloaderSubsystem.h"
#include "Weights/QKWeightsDownloadDialog.h"
#include "Weights/QKWeightsManager.h"

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace
{
void WriteBytes(const FString& Path, size_t Size)
{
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
    Settings.BaseAddress = "http://mirror.test/";
    Settings.SamWeightsAccount = "samacct";
    std::set<std::string> Names;
    for (const FQKWeightFileInfo& File : QK::GetKnownWeightFiles())
    {
        EXPECT_TRUE(Names.insert(FString(File.FileName)).second) << File.FileName;
        const FString URL = QK::GetWeightFileURL(File, Settings);
        EXPECT_EQ(URL.rfind("http://mirror.test/", 0), 0u) << URL;
        EXPECT_NE(URL.find("/resolve/main/"), FString::npos) << URL;
        EXPECT_EQ(URL.find("//", 8), FString::npos) << URL;
    }
    // Every file the services name is known, with the kind the manager shows it under.
    for (const char* Name : {"sd_xl_turbo_1.0_fp16.safetensors", "z_image_ae.safetensors", "t5xxl_fp16.safetensors",
                             "flux1-kontext-dev-Q3_K_M.gguf", "sam2.1_hiera_tiny_f16.ggml", "edgetam_f16.ggml",
                             "rmbg_1_4_model.onnx", "Qwen3-4B-Instruct-2507-Q4_K_M.gguf"})
        EXPECT_TRUE(Names.count(Name)) << Name;
    EXPECT_EQ(QK::GetWeightFileURL(*QK::FindKnownWeightFile("sam3-f16.ggml"), Settings),
              "http://mirror.test/samacct/sam3.cpp/resolve/main/sam3-f16.ggml");
    EXPECT_EQ(QK::GetWeightFileURL(*QK::FindKnownWeightFile("z_image_ae.safetensors"), Settings),
              "http://mirror.test/Comfy-Org/z_image_turbo/resolve/main/split_files/vae/ae.safetensors");
    EXPECT_EQ(QK::GetWeightFileURL(*QK::FindKnownWeightFile("rmbg_1_4_model.onnx"), Settings),
              "http://mirror.test/briaai/RMBG-1.4/resolve/main/onnx/model.onnx");
}

class WeightsManager : public FAppDialogsFixture
{
protected:
    void SetUp() override
    {
        FAppDialogsFixture::SetUp();
        Manager = AppSubsystem->GetWeightsManager();
        ASSERT_NE(Manager, nullptr);
        Folder = UMLWeightsDownloaderSubsystem::GetWeightsDirectory();
        SavedHub = FQKModelHubSettings::Get();
    }
    void TearDown() override
    {
        FQKModelHubSettings::Get() = SavedHub;
        FAppDialogsFixture::TearDown();
    }
    /** The entries as "name:kind:present". */
    std::vector<std::string> Rows(bool bPresentOnly) const
    {
        std::vector<std::string> Result;
        for (const FQKWeightsFileEntry& Entry : Manager->GetList().Entries)
            if (Entry.bPresent || !bPresentOnly)
                Result.push_back(Entry.FileName + ":" + QK::GetWeightsKindLabel(Entry.Category) + (Entry.bPresent ? "" : ":absent"));
        return Result;
    }
    int32 IndexOf(const char* Name) const
    {
        const auto& Entries = Manager->GetList().Entries;
        for (size_t Index = 0; Index < Entries.size(); ++Index)
            if (Entries[Index].FileName == Name)
                return int32(Index);
        return -1;
    }
    /** Points the hub at the local server: every address becomes the served file of Size bytes (the
        hub path rides along as a query the server ignores). */
    void ServeFilesOf(const char* ServerPath)
    {
        FQKModelHubSettings::Get().BaseAddress = Server.URL(ServerPath) + "?hub=";
    }
    bool PumpUntil(const std::function<bool()>& Done, double Seconds = 30.0)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            FHttpModule::Get().WaitForActivity(5);
            App->TickFrame();
        }
        return true;
    }

    FLocalHttpServer Server;
    UQKWeightsManager* Manager = nullptr;
    FString Folder;
    FQKModelHubSettings SavedHub;
};

TEST_F(WeightsManager, TheMenuListsFilesOnDiskAndEveryKnownFileInKindAndNameOrder)
{
    std::filesystem::create_directories(Folder.c_str());
    WriteBytes(Folder + "/sam3-f16.ggml", 1024);
    WriteBytes(Folder + "/sam3-visual-f16.ggml.part", 10);  // still downloading
    WriteBytes(Folder + "/B-custom.GGUF", 1023);
    WriteBytes(Folder + "/a-custom.gguf", 2048);
    WriteBytes(Folder + "/zz.txt", 5);
    std::filesystem::create_directories((Folder + "/folder.gguf").c_str());

    const FZVMenuItem* Item = FindItem(*AppSubsystem->GetAppMenu(), "Weights Manager...");
    ASSERT_NE(Item, nullptr);
    Item->OnSelected();
    ASSERT_TRUE(Manager->IsShown());

    EXPECT_EQ(Rows(true), (std::vector<std::string>{"a-custom.gguf:Image Generation", "B-custom.GGUF:Image Generation",
                                                    "sam3-f16.ggml:Segmentation", "zz.txt:Unknown"}));
    EXPECT_EQ(Manager->GetSummary(), "4 files    4.0 KB total");
    // Known files not on disk are listed too, absent, the partial one marked for a resume.
    const std::vector<std::string> All = Rows(false);
    EXPECT_EQ(All.size(), 4 + QK::GetKnownWeightFiles().size() - 1);
    EXPECT_TRUE(std::is_sorted(Manager->GetList().Entries.begin(), Manager->GetList().Entries.end(),
                               [](const FQKWeightsFileEntry& A, const FQKWeightsFileEntry& B) { return A.Category < B.Category; }));
    ASSERT_GE(IndexOf("sam3-visual-f16.ggml"), 0);
    EXPECT_TRUE(Manager->GetList().Entries[size_t(IndexOf("sam3-visual-f16.ggml"))].bPartial);
    EXPECT_EQ(std::count(All.begin(), All.end(), "sam3-f16.ggml:Segmentation"), 1);

    Item->OnSelected();
    EXPECT_FALSE(Manager->IsShown());
}

TEST_F(WeightsManager, DeletingKeepsTheSelectionInTheList)
{
    std::filesystem::create_directories(Folder.c_str());
    WriteBytes(Folder + "/only.txt", 3);
    ::chmod((Folder + "/only.txt").c_str(), 0444);
    Manager->Refresh();
    EXPECT_EQ(Manager->GetSummary(), "1 file    3 B total");
    const int32 Last = int32(Manager->GetList().Entries.size()) - 1;
    ASSERT_EQ(Manager->GetList().Entries[size_t(Last)].FileName, "only.txt");  // Unknown sorts last

    // An absent known file cannot be deleted.
    Manager->SetSelectedEntryIndex(0);
    EXPECT_FALSE(Manager->DeleteSelected());

    Manager->SetSelectedEntryIndex(Last);
    EXPECT_TRUE(Manager->DeleteSelected());
    EXPECT_FALSE(FPaths::FileExists(Folder + "/only.txt"));
    EXPECT_EQ(Manager->GetSelectedEntryIndex(), int32(Manager->GetList().Entries.size()) - 1);
    EXPECT_EQ(Manager->GetSummary(), "0 files    0 B total");

    // A missing folder lists only the known files; without them the list is empty and nothing is selected.
    std::filesystem::remove_all(Folder.c_str());
    const FQKWeightsList Empty = QK::BuildWeightsList(Folder, /*bIncludeKnown=*/false);
    EXPECT_TRUE(Empty.Entries.empty());
}

TEST_F(WeightsManager, ADownloadShowsProgressAndTheFileIsListedWhenComplete)
{
    ServeFilesOf("/stream/120000000");
    Manager->Refresh();
    const int32 Index = IndexOf("rmbg_1_4_model.onnx");
    ASSERT_GE(Index, 0);
    ASSERT_TRUE(Manager->StartDownload(Index));
    EXPECT_FALSE(Manager->StartDownload(IndexOf("sam3-f16.ggml"))) << "one download at a time";

    std::vector<FString> Lines;
    float LastProgress = 0.0f;
    bool bMonotonic = true;
    ASSERT_TRUE(PumpUntil([&] {
        const FString Line = Manager->GetDownloadDialog()->GetStatusLine();
        if (Lines.empty() || Lines.back() != Line)
            Lines.push_back(Line);
        bMonotonic &= Manager->GetDownloadDialog()->GetProgress() >= LastProgress || !Manager->IsDownloading();
        LastProgress = Manager->GetDownloadDialog()->GetProgress();
        return !Manager->IsDownloading();
    }));
    EXPECT_TRUE(bMonotonic);
    EXPECT_TRUE(std::any_of(Lines.begin(), Lines.end(), [](const FString& L) {
        return L.find("1/1  rmbg_1_4_model.onnx") == 0 && L.find("/ 114.4 MB") != FString::npos;
    })) << (Lines.empty() ? FString() : Lines.front());
    EXPECT_TRUE(Manager->GetLastError().empty()) << Manager->GetLastError();
    EXPECT_FALSE(Manager->GetDownloadDialog()->IsShown());
    const FQKWeightsFileEntry& Entry = Manager->GetList().Entries[size_t(IndexOf("rmbg_1_4_model.onnx"))];
    EXPECT_TRUE(Entry.bPresent);
    EXPECT_EQ(Entry.FileSize, 120000000);
}

TEST_F(WeightsManager, ACancelledDownloadResumesFromItsPartialFile)
{
    ServeFilesOf("/file/60000000");
    Manager->Refresh();
    const int32 Index = IndexOf("sam3-f16.ggml");
    ASSERT_TRUE(Manager->StartDownload(Index));
    // The user presses "Cancel" in the progress once bytes have arrived.
    ASSERT_TRUE(PumpUntil([&] { return Manager->GetDownloadDialog()->GetProgress() > 0.0f; }));
    Manager->GetDownloadDialog()->Cancel();
    ASSERT_TRUE(PumpUntil([&] { return !Manager->IsDownloading(); }));
    EXPECT_NE(Manager->GetLastError().find("cancelled"), FString::npos) << Manager->GetLastError();
    const FQKWeightsFileEntry& Partial = Manager->GetList().Entries[size_t(IndexOf("sam3-f16.ggml"))];
    EXPECT_FALSE(Partial.bPresent);
    EXPECT_TRUE(Partial.bPartial);
    const int64 PartBytes = int64(std::filesystem::file_size((Folder + "/sam3-f16.ggml.part").c_str()));
    ASSERT_GT(PartBytes, 0);

    ASSERT_TRUE(Manager->StartDownload(IndexOf("sam3-f16.ggml")));
    ASSERT_TRUE(PumpUntil([&] { return !Manager->IsDownloading(); }));
    EXPECT_TRUE(Manager->GetLastError().empty()) << Manager->GetLastError();
    EXPECT_EQ(Server.RangeHeaders().back(), "bytes=" + std::to_string(PartBytes) + "-");
    EXPECT_TRUE(Manager->GetList().Entries[size_t(IndexOf("sam3-f16.ggml"))].bPresent);
    EXPECT_EQ(std::filesystem::file_size((Folder + "/sam3-f16.ggml").c_str()), 60000000u);
}

TEST_F(WeightsManager, AFailedDownloadSaysWhyAndLeavesNoFile)
{
    for (const char* Path : {"/missing", "/short/100000"})
    {
        ServeFilesOf(Path);
        Manager->Refresh();
        ASSERT_TRUE(Manager->StartDownload(IndexOf("edgetam_f16.ggml"))) << Path;
        ASSERT_TRUE(PumpUntil([&] { return !Manager->IsDownloading(); })) << Path;
        EXPECT_EQ(Manager->GetLastError().rfind("Download of edgetam_f16.ggml failed: ", 0), 0u) << Manager->GetLastError();
        EXPECT_GT(Manager->GetLastError().size(), std::strlen("Download of edgetam_f16.ggml failed: ")) << Path;
        EXPECT_FALSE(FPaths::FileExists(Folder + "/edgetam_f16.ggml")) << Path;
        EXPECT_NE(Log.Get().find("QKMeshSegmentDownloadDialog: download failed (edgetam_f16.ggml)"), std::string::npos);
    }
}

TEST(WeightsDownloadDialog, FollowsTheReportsOfADownload)
{
    UQKWeightsDownloadDialog* Dialog = NewObject<UQKWeightsDownloadDialog>(GetTransientPackage());
    Dialog->Initialize();
    int32 Cancels = 0;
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
    Report.FileIndex = 1;
    Report.FileCount = 2;
    Report.BytesReceived = 1 << 20;
    Report.TotalBytes = 4 << 20;
    Report.Progress = 0.25f;
    Dialog->OnDownloadProgress(Report);
    EXPECT_EQ(Dialog->GetStatusLine(), "2/2  b.ggml   1.0 / 4.0 MB");

    Dialog->Cancel();
    EXPECT_EQ(Cancels, 1);
    EXPECT_FALSE(Dialog->IsShown());
    // A later report of the same download shows it again; its end hides it.
    Dialog->OnDownloadProgress(Report);
    EXPECT_TRUE(Dialog->IsShown());
    Report.Status = EMLWeightsDownloadStatus::Failed;
    Dialog->OnDownloadProgress(Report);
    EXPECT_FALSE(Dialog->IsShown() || Dialog->WantsFocus());
    Dialog->MarkAsGarbage();
}
