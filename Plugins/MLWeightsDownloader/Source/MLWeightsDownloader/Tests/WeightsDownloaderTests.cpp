// The weights downloader against a local server: present files, streamed downloads with throttled
// progress, shared downloads, HTTP failures, incomplete bodies kept for a resume, cancels that
// resume with a range request, error pages and changed files that never reach the result, files
// of a known size, and multi-file chains.

#include "MLWeightsDownloaderSubsystem.h"

#include "Engine/Engine.h"
#include "HAL/FileManager.h"
#include "Http/HttpModule.h"
#include "LocalHttpServer.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
// Reads the file in binary mode, so the bytes can be compared one to one with the server's
// pattern. A file that can't be opened gives an empty string, which shows up as a failed
// comparison.
std::string ReadAll(const FString& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::stringstream Buffer;
    Buffer << File.rdbuf();
    return Buffer.str();
}

// Gives each test its own data folder, engine and local server, so no weights file or partial file
// carries over from one test to the next.
class WeightsDownloader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char Template[] = "/tmp/qelmark-weights-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        DataHome = Template;
        // Points the user's data folder at the temporary directory before the subsystems start.
        // The last argument replaces the value an earlier test left in the process.
        setenv("XDG_DATA_HOME", Template, 1);
        Engine = NewObject<UEngine>();
        // The fixture holds the engine by a raw pointer the garbage collector doesn't see; rooting
        // keeps it alive until TearDown.
        Engine->AddToRoot();
        GEngine = Engine;
        Engine->InitializeSubsystems();
        Downloader = UMLWeightsDownloaderSubsystem::Get();
        ASSERT_NE(Downloader, nullptr);
    }
    void TearDown() override
    {
        // The subsystems shut down while GEngine is still set, and the root flag goes before the
        // engine is marked as garbage. The data folder is deleted last, once the downloader that
        // writes into it has been shut down.
        Engine->DeinitializeSubsystems();
        GEngine = nullptr;
        Engine->RemoveFromRoot();
        Engine->MarkAsGarbage();
        IFileManager::Get().DeleteDirectory(DataHome.c_str(), false, true);
    }

    /** Records every report; Final is the last Completed or Failed. */
    struct FReports
    {
        std::vector<FMLWeightsDownloadResult> All;
        std::optional<FMLWeightsDownloadResult> Final;
        FMLWeightsDownloadCallback Callback()
        {
            // The callback captures this, so a FReports must stay in place until its download has
            // reported the end. Final stays empty through Started and Progress, which lets the
            // tests use it as their condition to stop pumping.
            return [this](const FMLWeightsDownloadResult& R) {
                All.push_back(R);
                if (R.Status == EMLWeightsDownloadStatus::Completed || R.Status == EMLWeightsDownloadStatus::Failed)
                    Final = R;
            };
        }
        int32 Count(EMLWeightsDownloadStatus Status) const
        {
            return int32(std::count_if(All.begin(), All.end(), [&](const auto& R) { return R.Status == Status; }));
        }
    };

    static FString Path(const char* Name) { return UMLWeightsDownloaderSubsystem::GetWeightFilePath(Name); }
    static bool Exists(const FString& P) { return FPaths::FileExists(P); }

    FLocalHttpServer Server;
    FString DataHome;
    UEngine* Engine = nullptr;
    UMLWeightsDownloaderSubsystem* Downloader = nullptr;
};

TEST_F(WeightsDownloader, DownloadsStreamToThePartialFileAndTakeTheirNameWhenWhole)
{
    FReports Reports;
    Downloader->RequestDownload(Server.URL("/file/4000000"), "model.bin", Reports.Callback());
    // Checked before anything is pumped: the download counts as running as soon as the request
    // returns.
    EXPECT_TRUE(Downloader->IsDownloading(Server.URL("/file/4000000")));
    ASSERT_TRUE(PumpHttpUntil([&] { return Reports.Final.has_value(); }));
    ASSERT_EQ(Reports.Final->Status, EMLWeightsDownloadStatus::Completed) << Reports.Final->Error;
    EXPECT_EQ(Reports.Final->LocalPath, Path("model.bin"));
    EXPECT_EQ(ReadAll(Path("model.bin")), FLocalHttpServer::Pattern(4000000));
    EXPECT_FALSE(Exists(Path("model.bin") + ".part"));
    EXPECT_EQ(Reports.All.front().Status, EMLWeightsDownloadStatus::Started);
    const int32 Progress = Reports.Count(EMLWeightsDownloadStatus::Progress);
    EXPECT_GE(Progress, 1);
    // Steps of five percent give at most 21 values, 0, 5, and so on up to 100. For this file one
    // step is 200,000 bytes.
    EXPECT_LE(Progress, 21) << "throttled to steps of five percent";

    // Present now: reported at once, without asking the server.
    const size_t Requests = Server.RangeHeaders().size();
    FReports Again;
    Downloader->RequestDownload(Server.URL("/file/4000000"), "model.bin", Again.Callback());
    // No pumping here: for a present file the final report has to arrive before RequestDownload
    // returns.
    ASSERT_TRUE(Again.Final.has_value());
    EXPECT_EQ(Again.Final->Status, EMLWeightsDownloadStatus::Completed);
    EXPECT_EQ(Again.Final->Progress, 1.0f);
    // The server records one entry per request, with an empty string where no range was asked for,
    // so an unchanged size means no request was made.
    EXPECT_EQ(Server.RangeHeaders().size(), Requests);
}

TEST_F(WeightsDownloader, RequestsForOneFileShareADownloadButOtherFilesAreFetched)
{
    FReports First, Second, OtherAddress, OtherFile;
    Downloader->RequestDownload(Server.URL("/file/300000"), "a.bin", First.Callback());
    Downloader->RequestDownload(Server.URL("/FILE/300000"), "a.bin", Second.Callback());  // addresses compare without case
    // Another address for the same file (a mirror) must not become a second writer of its partial file.
    Downloader->RequestDownload(Server.URL("/file/300001"), "a.bin", OtherAddress.Callback());
    // Same address as the first request but another file name. Downloads are shared by name, so
    // this one needs a transfer of its own.
    Downloader->RequestDownload(Server.URL("/file/300000"), "b.bin", OtherFile.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return First.Final && Second.Final && OtherAddress.Final && OtherFile.Final; }));
    EXPECT_EQ(First.Final->Status, EMLWeightsDownloadStatus::Completed);
    EXPECT_EQ(Second.Final->Status, EMLWeightsDownloadStatus::Completed);
    EXPECT_EQ(OtherAddress.Final->Status, EMLWeightsDownloadStatus::Completed);
    EXPECT_EQ(Second.Final->FileName, "a.bin");
    // The content has the length of the first address, 300000 and not 300001: the request with the
    // other address joined the running download and its own address was not fetched.
    EXPECT_EQ(ReadAll(Path("a.bin")), FLocalHttpServer::Pattern(300000));
    EXPECT_EQ(OtherFile.Final->Status, EMLWeightsDownloadStatus::Completed);
    EXPECT_TRUE(Exists(Path("a.bin")));
    EXPECT_TRUE(Exists(Path("b.bin"))) << "a second file under the same address is not skipped";
    // Four requests make two transfers, one for a.bin and one for b.bin.
    EXPECT_EQ(Server.RangeHeaders().size(), 2u);
}

TEST_F(WeightsDownloader, FailuresSayWhyAndKeepOnlyResumablePartialFiles)
{
    struct FCase
    {
        const char* Path;
        const char* Error;
        bool bPartKept;
    };
    // The status decides whether the partial file stays. A 404 leaves nothing to resume, and a 204
    // is a failure too although it lies in the success range. A 200 whose connection drops before
    // the end leaves valid leading bytes, so those are kept.
    const FCase Cases[] = {
        {"/missing", "HTTP 404 (connected=1)", false},
        {"/nocontent", "HTTP 204 (connected=1)", false},
        {"/short/100000", "HTTP 200 (connected=0)", true},
    };
    for (const FCase& Case : Cases)
    {
        FReports Reports;
        Downloader->RequestDownload(Server.URL(Case.Path), "f.bin", Reports.Callback());
        ASSERT_TRUE(PumpHttpUntil([&] { return Reports.Final.has_value(); })) << Case.Path;
        EXPECT_EQ(Reports.Final->Status, EMLWeightsDownloadStatus::Failed) << Case.Path;
        EXPECT_EQ(Reports.Final->Error, Case.Error) << Case.Path;
        EXPECT_FALSE(Exists(Path("f.bin"))) << Case.Path;
        EXPECT_EQ(Exists(Path("f.bin") + ".part"), Case.bPartKept) << Case.Path;
        // The cases share one file name, so a partial file left here would turn the next request
        // into a resume.
        IFileManager::Get().Delete((Path("f.bin") + ".part").c_str());
    }

    // A file name the folder cannot hold fails before any transfer.
    FFileHelper::SaveStringToFile("not a folder", *Path("blocker"));
    // The name blocker is now a regular file, so no folder of that name can be made to hold x.bin.
    // The failure is reported before the call returns, without pumping.
    FReports Blocked;
    Downloader->RequestDownload(Server.URL("/file/10"), "blocker/x.bin", Blocked.Callback());
    ASSERT_TRUE(Blocked.Final.has_value());
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(Blocked.Final->Error.rfind("failed to open file for writing: ", 0), 0u);
}

TEST_F(WeightsDownloader, ACancelledDownloadResumesWhereItStopped)
{
    // Large enough that the transfer is still running at the first progress report; a step of five
    // percent is 3,000,000 bytes.
    const FString URL = Server.URL("/file/60000000");
    FReports Cancelled;
    bool bCancelRequested = false;
    Downloader->RequestDownload(URL, "big.bin", [&](const FMLWeightsDownloadResult& R) {
        Cancelled.Callback()(R);
        if (R.Status == EMLWeightsDownloadStatus::Progress && !bCancelRequested)
        {
            // The flag limits the cancelling to the first progress report, whatever reports
            // follow. The second CancelDownload checks that cancelling twice does no harm and
            // still ends in a single "cancelled" failure.
            bCancelRequested = true;
            Downloader->CancelDownload(URL);
            Downloader->CancelDownload(URL);
        }
    });
    ASSERT_TRUE(PumpHttpUntil([&] { return Cancelled.Final.has_value(); }, 30));
    ASSERT_EQ(Cancelled.Final->Status, EMLWeightsDownloadStatus::Failed);
    EXPECT_EQ(Cancelled.Final->Error, "cancelled");
    const int64 Partial = IFileManager::Get().FileSize((Path("big.bin") + ".part").c_str());
    // Both bounds are needed for the second half to be a real resume: some bytes are on disk, but
    // not all of them.
    ASSERT_GT(Partial, 0);
    ASSERT_LT(Partial, 60000000);

    FReports Resumed;
    Downloader->RequestDownload(URL, "big.bin", Resumed.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Resumed.Final.has_value(); }, 30));
    ASSERT_EQ(Resumed.Final->Status, EMLWeightsDownloadStatus::Completed) << Resumed.Final->Error;
    // With N bytes on disk, offsets 0 to N-1 are held, so the request starts at offset N. For
    // example, 3,000,000 bytes held give "bytes=3000000-".
    EXPECT_EQ(Server.RangeHeaders().back(), "bytes=" + std::to_string(Partial) + "-");
    // Comparing the whole content shows that the two parts join without a gap or an overlap, which
    // the length alone would not prove.
    EXPECT_EQ(ReadAll(Path("big.bin")), FLocalHttpServer::Pattern(60000000));

    Downloader->CancelDownload(URL);  // nothing in flight: nothing happens
}

TEST_F(WeightsDownloader, AnErrorPageCutMidBodyNeverBecomesPartOfTheFile)
{
    const FString URL = Server.URL("/flaky/200000");
    FReports Failed;
    Downloader->RequestDownload(URL, "page.bin", Failed.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Failed.Final.has_value(); }));
    EXPECT_EQ(Failed.Final->Status, EMLWeightsDownloadStatus::Failed);
    // The connection drops as in the short 200 answer of the failure test, but here the status is
    // an error, so no partial file may remain.
    EXPECT_EQ(Failed.Final->Error, "HTTP 503 (connected=0)");
    EXPECT_FALSE(Exists(Path("page.bin") + ".part"));

    FReports Retried;
    Downloader->RequestDownload(URL, "page.bin", Retried.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Retried.Final.has_value(); }));
    ASSERT_EQ(Retried.Final->Status, EMLWeightsDownloadStatus::Completed) << Retried.Final->Error;
    EXPECT_EQ(Server.RangeHeaders().back(), "") << "nothing of the error page is resumed";
    EXPECT_EQ(ReadAll(Path("page.bin")), FLocalHttpServer::Pattern(200000));
}

TEST_F(WeightsDownloader, AResumeOfAFileThatChangedMeanwhileFetchesTheNewVersionWhole)
{
    const FString URL = Server.URL("/file/60000000");
    FReports Cancelled;
    Downloader->RequestDownload(URL, "changing.bin", [&](const FMLWeightsDownloadResult& R) {
        Cancelled.Callback()(R);
        // Without a flag, a cancel is requested at every progress report that still arrives.
        if (R.Status == EMLWeightsDownloadStatus::Progress)
            Downloader->CancelDownload(URL);
    });
    ASSERT_TRUE(PumpHttpUntil([&] { return Cancelled.Final.has_value(); }, 30));
    const int64 Partial = IFileManager::Get().FileSize((Path("changing.bin") + ".part").c_str());
    ASSERT_GT(Partial, 0);
    ASSERT_LT(Partial, 60000000);

    // The new version has the same length but other bytes, so a size check can't tell them apart.
    // Only the validator sent with the range request makes the server answer with the whole new
    // file.
    Server.SetFileVersion(7);
    FReports Resumed;
    Downloader->RequestDownload(URL, "changing.bin", Resumed.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Resumed.Final.has_value(); }, 30));
    ASSERT_EQ(Resumed.Final->Status, EMLWeightsDownloadStatus::Completed) << Resumed.Final->Error;
    EXPECT_EQ(Server.RangeHeaders().back(), "bytes=" + std::to_string(Partial) + "-") << "a resume was asked for";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 60 MB.
    EXPECT_TRUE(ReadAll(Path("changing.bin")) == FLocalHttpServer::Pattern(60000000, 7)) << "not half old, half new";
}

TEST_F(WeightsDownloader, AFileOfAnotherSizeThanTheKnownOneIsNotTheFile)
{
    // Present but truncated: absent, fetched again.
    FFileHelper::SaveStringToFile("truncated", *Path("sized.bin"));
    FReports Refetched;
    // The file on disk has 9 bytes and the record says 5000, so it counts as absent and is
    // replaced.
    Downloader->RequestDownload({Server.URL("/file/5000"), "sized.bin", 5000}, Refetched.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Refetched.Final.has_value(); }));
    ASSERT_EQ(Refetched.Final->Status, EMLWeightsDownloadStatus::Completed) << Refetched.Final->Error;
    EXPECT_EQ(ReadAll(Path("sized.bin")), FLocalHttpServer::Pattern(5000));
    // Presence depends on name and size, so the address can stay empty. One byte of difference,
    // 5001, is enough to make the file absent.
    EXPECT_TRUE(UMLWeightsDownloaderSubsystem::IsFilePresent({"", "sized.bin", 5000}));
    EXPECT_FALSE(UMLWeightsDownloaderSubsystem::IsFilePresent({"", "sized.bin", 5001}));

    // The server sends another file than the one asked for: it never takes the name.
    FReports Wrong;
    Downloader->RequestDownload({Server.URL("/file/4000"), "wrong.bin", 5000}, Wrong.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Wrong.Final.has_value(); }));
    EXPECT_EQ(Wrong.Final->Status, EMLWeightsDownloadStatus::Failed);
    EXPECT_EQ(Wrong.Final->Error.rfind("wrong size", 0), 0u) << Wrong.Final->Error;
    EXPECT_FALSE(Exists(Path("wrong.bin")));
    // Unlike after a dropped connection, the partial file goes as well: its bytes belong to
    // another file, and a resume would build on them.
    EXPECT_FALSE(Exists(Path("wrong.bin") + ".part"));

    FReports Chain;
    // sized.bin is whole from the first part of this test, so only the second entry is left to
    // fetch and counted.
    Downloader->EnsureFiles({{Server.URL("/file/5000"), "sized.bin", 5000}, {Server.URL("/file/10"), "sized.bin.copy", 10}},
                            Chain.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Chain.Final.has_value(); }));
    EXPECT_EQ(Chain.Final->FileCount, 1) << "the whole file is present, the other is missing";
}

TEST_F(WeightsDownloader, ChainsFetchTheMissingFilesInOrderAndStopAtTheFirstFailure)
{
    // The list gives no size for two.bin, so any content counts as present. Its address would
    // answer 404, so the chain can complete only if that entry is skipped.
    FFileHelper::SaveStringToFile("already here", *Path("two.bin"));
    FReports Chain;
    Downloader->EnsureFiles({{Server.URL("/file/200000"), "one.bin"}, {Server.URL("/missing"), "two.bin"},
                             {Server.URL("/file/300000"), "three.bin"}},
                            Chain.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Chain.Final.has_value(); }));
    ASSERT_EQ(Chain.Final->Status, EMLWeightsDownloadStatus::Completed) << Chain.Final->Error;
    EXPECT_EQ(Chain.Final->FileCount, 2);
    // The last report has an index one past the last file: the two missing files are 0 and 1, and
    // 2 means the list is done.
    EXPECT_EQ(Chain.Final->FileIndex, 2);
    float Last = 0.0f;
    std::set<int32> Indices;
    for (const FMLWeightsDownloadResult& R : Chain.All)
    {
        EXPECT_EQ(R.FileCount, 2);
        // Progress covers the whole list, so it must not fall back when the second file starts.
        EXPECT_GE(R.Progress, Last);
        Last = R.Progress;
        Indices.insert(R.FileIndex);
    }
    EXPECT_TRUE(Indices.count(0) && Indices.count(1));
    EXPECT_TRUE(Exists(Path("one.bin")) && Exists(Path("three.bin")));

    FReports Broken;
    Downloader->EnsureFiles({{Server.URL("/missing"), "four.bin"}, {Server.URL("/file/10"), "five.bin"}}, Broken.Callback());
    ASSERT_TRUE(PumpHttpUntil([&] { return Broken.Final.has_value(); }));
    EXPECT_EQ(Broken.Final->Status, EMLWeightsDownloadStatus::Failed);
    EXPECT_EQ(Broken.Final->FileIndex, 0);
    // The condition is never true, so this pumps until its time limit. A wrongly started download
    // of five.bin would get the chance to finish, which gives the next check its meaning.
    PumpHttpUntil([] { return false; }, 0.1);
    EXPECT_FALSE(Exists(Path("five.bin")));

    FReports Empty;
    Downloader->EnsureFiles({}, Empty.Callback());
    // With nothing to fetch, the final report comes before EnsureFiles returns, so a caller
    // waiting for it doesn't hang on an empty list.
    ASSERT_TRUE(Empty.Final.has_value());
    EXPECT_EQ(Empty.Final->FileCount, 0);
}
} // namespace
