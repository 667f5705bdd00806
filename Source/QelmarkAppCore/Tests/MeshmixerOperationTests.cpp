// Imports and syncs with a slow Meshmixer on loopback UDP (the stand-in the live link's own tests
// use): frames keep coming while Meshmixer is waited for and the message strip says so, the result
// lands in the scene when it arrives, a second request meanwhile is refused, and an application that
// shuts down before the answer comes is left alone by it.

#include "AppDialogsFixture.h"
#include "SlowMeshmixer.h"

#include "Async/Async.h"
#include "FrameworkUI/ZVToolMessages.h"
#include "MeshScene/DynamicMeshSO.h"

namespace
{
class MeshmixerOperation : public FAppDialogsFixture
{
protected:
    void SetUp() override
    {
        FAppDialogsFixture::SetUp();
        UQelmarkAppSubsystem::SetMeshmixerLink({});  // the live link over loopback UDP
        FZVToolMessages::Get().Clear();
        Meshmixer = std::make_unique<FSlowMeshmixer>();
    }
    void TearDown() override
    {
        // The task must be done with the stand-in before it goes.
        Meshmixer->bHold = false;
        if (App)
            TickUntil([&] { return !AppSubsystem->IsMeshmixerOperationRunning(); });
        Meshmixer.reset();
        FMeshmixerLinkSettings::Get() = Saved;
        FZVToolMessages::Get().Clear();
        FAppDialogsFixture::TearDown();
    }
    /** Ticks frames until Done (at most half a minute); false when it never came. */
    bool TickUntil(const std::function<bool()>& Done)
    {
        const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > Until)
                return false;
            App->TickFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static bool Shown(const std::string& Text)
    {
        for (const FZVToolMessage& Message : FZVToolMessages::Get().GetMessages())
            if (Message.Text.find(Text) != std::string::npos)
                return true;
        return false;
    }
    /** Each linked object as "name#id:size". */
    std::vector<FString> LinkedObjects()
    {
        std::vector<FString> Linked;
        Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
            const int32 ID = AppSubsystem->GetMeshmixerObjectID(Object);
            double Size = 0.0;
            Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Size = Mesh.GetVertex(1).X; });
            if (ID >= 0)
                Linked.push_back(Object->GetName().GetDisplayText() + "#" + std::to_string(ID) + ":" + std::to_string(int(Size)));
        });
        return Linked;
    }

    const FMeshmixerLinkSettings Saved = FMeshmixerLinkSettings::Get();
    std::unique_ptr<FSlowMeshmixer> Meshmixer;
};
} // namespace

TEST_F(MeshmixerOperation, FramesKeepComingWhileMeshmixerIsWaitedForAndASecondRequestIsRefused)
{
    // Each operation, held at Meshmixer's first answer; the scene it leaves once let go.
    struct FCase
    {
        const char* Name;
        std::function<void(UQelmarkAppSubsystem&)> Start;
        std::map<int32, double> MeshmixerScene;
        std::vector<FString> Linked;
    };
    const std::vector<FCase> Cases = {
        {"import", [](UQelmarkAppSubsystem& App) { App.ImportFromMeshmixer(false); }, {{7, 1.0}, {9, 2.0}}, {"mm7#7:1", "mm9#9:2"}},
        {"sync to", [](UQelmarkAppSubsystem& App) { App.SyncToMeshmixer(); }, {{7, 1.0}, {9, 2.0}}, {"mm7#100:1", "mm9#101:2"}},
        {"sync from", [](UQelmarkAppSubsystem& App) { App.SyncFromMeshmixer(); }, {{100, 5.0}, {101, 6.0}}, {"mm7#100:5", "mm9#101:6"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Meshmixer->SetObjects(Case.MeshmixerScene);
        Meshmixer->bHold = true;
        Case.Start(*AppSubsystem);
        ASSERT_TRUE(AppSubsystem->IsMeshmixerOperationRunning());
        ASSERT_TRUE(TickUntil([&] { return Meshmixer->Waiting > 0; })) << "the request reaches Meshmixer while frames go on";
        for (int32 i = 0; i < 20; ++i)
            App->TickFrame(1.0f);
        EXPECT_GT(Meshmixer->Waiting, 0) << "all those frames came while Meshmixer held its answer";
        EXPECT_TRUE(Shown("Meshmixer...")) << "the strip says what is waited for";

        const size_t Codes = Meshmixer->Codes().size();
        AppSubsystem->ImportFromMeshmixer(true);
        AppSubsystem->SyncToMeshmixer();
        EXPECT_TRUE(Shown("Still waiting for Meshmixer"));

        Meshmixer->bHold = false;
        ASSERT_TRUE(TickUntil([&] { return !AppSubsystem->IsMeshmixerOperationRunning(); }));
        EXPECT_EQ(LinkedObjects(), Case.Linked);
        EXPECT_FALSE(Shown("Meshmixer...")) << "the notice is taken back with the result";
        const std::vector<int32> Sent = Meshmixer->Codes();
        EXPECT_EQ(std::count(Sent.begin() + Codes, Sent.end(), 6), 0) << "the refused import never went out";
    }
}

TEST_F(MeshmixerOperation, FailuresAreSaidAndLeaveTheScene)
{
    Meshmixer->SetObjects({});
    AppSubsystem->ImportFromMeshmixer(false);
    ASSERT_TRUE(TickUntil([&] { return !AppSubsystem->IsMeshmixerOperationRunning(); }));
    EXPECT_TRUE(Shown("nothing was imported"));
    int32 Objects = 0;
    Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO*) { ++Objects; });
    EXPECT_EQ(Objects, 0);

    // Linked objects whose Meshmixer objects are gone: the reads fail and the meshes stay.
    Meshmixer->SetObjects({{7, 1.0}, {9, 2.0}});
    AppSubsystem->ImportFromMeshmixer(false);
    ASSERT_TRUE(TickUntil([&] { return !AppSubsystem->IsMeshmixerOperationRunning(); }));
    Meshmixer->SetObjects({{9, 4.0}});
    AppSubsystem->SyncFromMeshmixer();
    ASSERT_TRUE(TickUntil([&] { return !AppSubsystem->IsMeshmixerOperationRunning(); }));
    EXPECT_EQ(LinkedObjects(), (std::vector<FString>{"mm7#7:1", "mm9#9:4"}));
    EXPECT_TRUE(Shown("1 of 2 objects could not be read"));
}

TEST_F(MeshmixerOperation, AnAnswerAfterShutDownTouchesNothing)
{
    Meshmixer->bHold = true;
    AppSubsystem->ImportFromMeshmixer(false);
    ASSERT_TRUE(TickUntil([&] { return Meshmixer->Waiting > 0; }));
    PopPlatformAPI();
    App->Shutdown();
    App.reset();

    // Meshmixer answers now; the task ends and queues its result for a game thread whose
    // application is gone.
    Meshmixer->bHold = false;
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (FGameThreadTasks::NumPending() == 0 && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(FGameThreadTasks::NumPending(), 0);
    FGameThreadTasks::ProcessPending();
    EXPECT_TRUE(Shown("Importing from Meshmixer...")) << "no subsystem took the result";
}
