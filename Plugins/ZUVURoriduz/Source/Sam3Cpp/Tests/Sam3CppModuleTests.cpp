// The module's start on the fake libraries and without them: the start-up report, the backend
// description, and a service that fails every job clearly when the SAM library is not there.

#include "Sam3CppTestFixture.h"

#include "DllDirectoryStack.h"

// Starts and unloads the module once per case on one shared log, so the counts after the loop are
// totals over the three starts.
TEST_F(Sam3CppTest, StartupReportAndBackendDescriptionNameTheDevices)
{
    // Asked before StartModule, when there is no library to describe yet.
    EXPECT_EQ(USam3CppSubsystem::GetBackendDescription(), "SAM3 backend: ggml not loaded");
    struct FCase
    {
        const char* Name;
        bool bHasGpu, bGpuWithoutDescription;
        FString Description;
        FString DeviceLine;
    };
    // Without a description the summary falls back to the device name, while the log line simply
    // ends after the bracket and its space.
    const std::vector<FCase> Cases = {
        {"CPU only", false, false, "SAM3 backend: CPU  (no GPU backend loaded)", "Sam3Cpp:   device 0: CPU [CPU] Fake processor"},
        {"GPU", true, false, "SAM3 backend: FakeCUDA  (Fake graphics card)", "Sam3Cpp:   device 1: GPU [FakeGPU0] Fake graphics card"},
        {"GPU without description", true, true, "SAM3 backend: FakeCUDA  (FakeGPU0)", "Sam3Cpp:   device 1: GPU [FakeGPU0] "},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Ggml->bHasGpu = Case.bHasGpu;
        Ggml->bGpuWithoutDescription = Case.bGpuWithoutDescription;
        ASSERT_TRUE(StartModule());
        EXPECT_EQ(USam3CppSubsystem::GetBackendDescription(), Case.Description);
        // At least one rather than exactly one, because lines of earlier cases are still in the
        // log and the third case's line is also the beginning of the second's.
        EXPECT_GE(Log.Count("LogSam3Cpp", Case.DeviceLine), 1);
        // Without the unload the next case could not start the module afresh under its own
        // switches.
        FModuleManager::Get().UnloadModule("Sam3Cpp");
    }
    EXPECT_EQ(Log.Count("LogSam3Cpp", "Sam3Cpp (backend=Auto, lib=loaded)"), 3);
    // Two of the three cases have a graphics card, and each of those reports processor plus card.
    EXPECT_EQ(Log.Count("LogSam3Cpp", "Sam3Cpp: ggml registry reports 2 device(s)"), 2);
    EXPECT_EQ(Log.Count("LogSam3Cpp", "ggml: loaded"), 0) << "back ends already registered are not loaded again";
}

TEST_F(Sam3CppTest, WithoutTheLibraryEveryJobFailsWithTheRuntimeMessage)
{
    const FString EmptyDir = DataHome + "/empty";
    IFileManager::Get().MakeDirectory(EmptyDir.c_str(), true);
    struct FCase
    {
        const char* Name;
        std::function<void(FZUVURoriduzSettings&)> Configure;
        FString Message;
    };
    const std::vector<FCase> Cases = {
        {"library missing", [&](FZUVURoriduzSettings& S) { S.LibraryDirectories["Sam3Cpp"] = EmptyDir; },
         "Failed to load libsam3.so from " + EmptyDir},
        {"library folder missing", [&](FZUVURoriduzSettings& S) { S.LibraryDirectories["Sam3Cpp"] = DataHome + "/none"; },
         "sam3 library directory not present: " + DataHome + "/none"},
        {"plug-in missing", [&](FZUVURoriduzSettings& S) { S.PluginBaseDir = DataHome + "/no-plugin"; }, "ZUVURoriduz plugin not found"},
    };
    // With weights in place, a missing file cannot be what fails the jobs.
    WriteWeights(ESam3Model::SAM2_1_HieraTiny);
    const FZUVURoriduzSettings Working = FZUVURoriduzSettings::Get();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Puts the whole settings object back, so a case changes one thing and does not inherit
        // the folder set by the case before.
        FZUVURoriduzSettings::Get() = Working;
        Case.Configure(FZUVURoriduzSettings::Get());
        // The start may push library folders before it fails; comparing sizes shows that it took
        // them off again.
        const size_t PushedBefore = FDllDirectoryStack::Get().size();
        EXPECT_FALSE(StartModule());
        EXPECT_EQ(Log.Count("LogSam3Cpp", Case.Message), 1);
        EXPECT_EQ(FDllDirectoryStack::Get().size(), PushedBefore) << "no folder stays pushed";
        EXPECT_EQ(USam3CppSubsystem::GetBackendDescription(), "SAM3 backend: ggml not loaded");

        FSam3SegmentRequest Request;
        Request.PositivePoints = {FVector2f(5, 5)};
        // Both kinds of work are tried, a one-shot request and a session, and each has to answer
        // its completion even though neither can run.
        FSegmentOutcome Segment, Begun;
        Service->RequestSegment(TestImage(), Request, Record(Segment));
        ASSERT_TRUE(PumpUntilCalled(Segment));
        const int32 SessionId = Service->BeginSession(TestImage(), FBox2f(), FSam3SessionParams(), RecordBegin(Begun));
        ASSERT_TRUE(PumpUntilCalled(Begun));
        EXPECT_FALSE(Segment.bSuccess);
        EXPECT_FALSE(Begun.bSuccess);
        EXPECT_FALSE(Service->IsSessionActive(SessionId));
        FModuleManager::Get().UnloadModule("Sam3Cpp");
    }
    EXPECT_EQ(Log.Count("LogSam3Cpp", "Sam3Cpp (backend=Auto, lib=FAILED)"), 3);
    // Three cases with two jobs each make six.
    EXPECT_EQ(Log.Count("LogSam3CppSubsystem", "Sam3Cpp runtime not ready"), 6);
    // The count stays 0 because the jobs stop before a model is loaded.
    EXPECT_EQ(Fake->LoadCalls, 0);
}
