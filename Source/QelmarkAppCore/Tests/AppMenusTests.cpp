// The application's menus on the headless application: "Qelmark" opens and closes each dialog,
// "Sync" follows a (fake) Meshmixer found by a probe that runs on a worker task, and imports and
// syncs keep the scene objects linked to Meshmixer's objects.

#include "AppDialogsFixture.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "MeshmixerConnection.h"
#include "Misc/App.h"
#include "ZorvaneUI/RootWidgetList.h"

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
/** A Meshmixer stand-in: its objects are triangles of a given size, keyed by id. */
struct FFakeMeshmixer
{
    // Atomic because the probe reads and counts on a worker thread while the test changes the
    // values on its own.
    std::atomic<bool> bRunning{true};
    std::atomic<bool> bBlockProbe{false};
    std::atomic<int32> Probes{0};
    // The map is walked in order of id, so an import always delivers 7 before 9 and the tests can
    // compare names in a fixed order.
    std::map<int32, double> Objects{{7, 1.0}, {9, 2.0}};
    int32 NextID = 100;
    std::vector<int32> Synced;

    // Vertex 1 lies at (Size, 0, 0), so its X coordinate tells which object a mesh came from.
    static UE::Geometry::FDynamicMesh3 Triangle(double Size)
    {
        UE::Geometry::FDynamicMesh3 Mesh;
        Mesh.AppendVertex(FVector(0, 0, 0));
        Mesh.AppendVertex(FVector(Size, 0, 0));
        Mesh.AppendVertex(FVector(0, Size, 0));
        Mesh.AppendTriangle(0, 1, 2);
        return Mesh;
    }

    // The callbacks hold a pointer to this object, so the link must be replaced before the object
    // is destroyed.
    FQKMeshmixerLink Link()
    {
        FQKMeshmixerLink Link;
        Link.IsRunning = [this] {
            // Counted before the wait, so a probe that hangs is counted too.
            ++Probes;
            while (bBlockProbe)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return bRunning.load();
        };
        Link.Read = [this](bool, int32 Single, std::vector<UE::Geometry::FDynamicMesh3>& Meshes, std::vector<int32>& IDs,
                           std::vector<FString>& Names) {
            for (const auto& [ID, Size] : Objects)
            {
                // A negative id asks for all objects. An id that is not in the map adds nothing,
                // yet the read still reports success.
                if (Single >= 0 && Single != ID)
                    continue;
                Meshes.push_back(Triangle(Size));
                IDs.push_back(ID);
                Names.push_back("mm" + std::to_string(ID));
            }
            return true;
        };
        // Ignores the mesh, records the id it was given and hands out a new one. The first sync of
        // object 11 therefore leaves 11 in Synced and returns 100.
        Link.Sync = [this](const UE::Geometry::FDynamicMesh3&, int32 ID, int32& NewID) {
            Synced.push_back(ID);
            NewID = NextID++;
            return true;
        };
        return Link;
    }
};

class AppMenus : public FAppDialogsFixture
{
protected:
    void SetUp() override
    {
        FAppDialogsFixture::SetUp();
        UQelmarkAppSubsystem::SetMeshmixerLink(Meshmixer.Link());
    }
    void TearDown() override
    {
        // The order matters: a blocked probe has to be released before it can be waited for, and
        // it must have finished before the link and this fixture go away.
        Meshmixer.bBlockProbe = false;
        WaitForProbe();
        UQelmarkAppSubsystem::SetMeshmixerLink({});
        // The focus flag belongs to the whole process, so a test that turned it off must not pass
        // that on to the next.
        FApp::SetHasFocus(true);
        FAppDialogsFixture::TearDown();
    }
    /** Ticks (one second each) until the probe reports bAvailable. */
    bool TickUntilAvailable(bool bAvailable)
    {
        for (int32 Tries = 0; Tries < 200; ++Tries)
        {
            // The 1.1 seconds are simulated time handed to the application. Real time passes only
            // while waiting for a probe.
            App->TickFrame(1.1f);
            WaitForProbe();
            if (AppSubsystem->IsMeshmixerAvailable() == bAvailable)
                return true;
        }
        return false;
    }
    void WaitForProbe()
    {
        // Gives up after about two seconds without reporting it, so a probe that never ends shows
        // up in the caller's own checks.
        for (int32 Tries = 0; Tries < 2000 && Probing(); ++Tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool Probing() const { return AppSubsystem->IsMeshmixerProbeRunning(); }
    /** Ticks until the running import or sync has been applied. */
    void FinishOperation()
    {
        // Frames have to keep running here, because sleeping alone would not apply the result. The
        // limit of 20000 rounds keeps a stuck operation from hanging the test.
        for (int32 Tries = 0; Tries < 20000 && AppSubsystem->IsMeshmixerOperationRunning(); ++Tries)
        {
            App->TickFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<FString> ObjectNames()
    {
        std::vector<FString> Names;
        Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
            // Joins name and linked id, as in "mm7#7". An object without a link shows -1.
            Names.push_back(Object->GetName().GetDisplayText() + "#" + std::to_string(AppSubsystem->GetMeshmixerObjectID(Object)));
        });
        return Names;
    }

    FFakeMeshmixer Meshmixer;
};
} // namespace

TEST_F(AppMenus, TheAppMenuOpensAndClosesEachDialogAndBothMenusAreRegistered)
{
    UZVToolUISubsystem* UI = UZVToolUISubsystem::GetInstance();
    ASSERT_NE(UI, nullptr);
    std::vector<FString> Menus;
    for (const auto& Menu : UI->RegisteredAppMenus)
        Menus.push_back(Menu->MenuName);
    // Exactly one of each, so a menu that is registered twice fails as well as one that is
    // missing.
    EXPECT_EQ(std::count(Menus.begin(), Menus.end(), "Qelmark"), 1);
    EXPECT_EQ(std::count(Menus.begin(), Menus.end(), "Sync"), 1);

    struct FCase
    {
        const char* Label;
        UQKAppDialog* Dialog;
    };
    const FCase Cases[] = {{"Weights Manager...", AppSubsystem->GetWeightsManager()},
                           {"API Keys...", AppSubsystem->GetAPIKeysManager()}};
    for (const FCase& Case : Cases)
    {
        const FZVMenuItem* Item = FindItem(*AppSubsystem->GetAppMenu(), Case.Label);
        ASSERT_TRUE(Item && Case.Dialog) << Case.Label;
        EXPECT_FALSE(Item->Tooltip.ToString().empty());
        // The dialog's panel is a top-level window of the interface, hidden until chosen.
        bool bInRootList = false;
        for (const auto& Entry : *UI->RootWidgets)
            bInRootList |= Entry->Widget == Case.Dialog->GetDialogPanel();
        EXPECT_TRUE(bInRootList) << Case.Label;
        EXPECT_FALSE(Case.Dialog->IsShown());
        // Calls the item's callback directly, without drawing the menu. The same callback must
        // open the dialog the first time and close it the second.
        Item->OnSelected();
        EXPECT_TRUE(Case.Dialog->IsShown()) << Case.Label;
        Item->OnSelected();
        EXPECT_FALSE(Case.Dialog->IsShown()) << Case.Label;
    }
    // The other two dialogs are panels too and start hidden.
    EXPECT_FALSE(AppSubsystem->GetCSharpErrorDialog()->IsShown());
    EXPECT_FALSE(AppSubsystem->GetConfirmationDialog()->IsShown());
}

TEST_F(AppMenus, SyncIsGreyedOutUntilAProbeFindsMeshmixerAndAnObjectIsLinked)
{
    const UZVMenu& Sync = *AppSubsystem->GetMeshmixerMenu();
    Meshmixer.bRunning = false;
    App->TickFrame();
    WaitForProbe();
    for (const char* Label : {"Import from MM", "All Meshes", "Selected Meshes", "Sync From MM", "Sync To MM"})
        EXPECT_FALSE(IsEnabled(*FindItem(Sync, Label))) << Label;

    Meshmixer.bRunning = true;
    ASSERT_TRUE(TickUntilAvailable(true));
    // Importing needs only a running Meshmixer, while syncing also needs a linked object, so the
    // two items differ at this point.
    EXPECT_TRUE(IsEnabled(*FindItem(Sync, "All Meshes")));
    EXPECT_FALSE(IsEnabled(*FindItem(Sync, "Sync To MM"))) << "no object is linked yet";

    FindItem(Sync, "All Meshes")->OnSelected();
    FinishOperation();
    App->TickFrame(1.1f);
    EXPECT_TRUE(IsEnabled(*FindItem(Sync, "Sync From MM")));
    EXPECT_TRUE(IsEnabled(*FindItem(Sync, "Sync To MM")));

    // The imported objects are still in the scene, so it is the lost connection that has to grey
    // the item out.
    Meshmixer.bRunning = false;
    ASSERT_TRUE(TickUntilAvailable(false));
    EXPECT_FALSE(IsEnabled(*FindItem(Sync, "Sync To MM")));
}

TEST_F(AppMenus, TheProbeRunsOnATaskOnlyWhileFocusedAndNeverHoldsUpAFrame)
{
    ASSERT_TRUE(TickUntilAvailable(true));
    // Found: the next probe comes more than five seconds of focused time later.
    const int32 Before = Meshmixer.Probes;
    // Four frames of 1.0 second stay below the five-second wait. The further 1.5 seconds make 5.5,
    // and exactly one new probe is due.
    for (int32 Frame = 0; Frame < 4; ++Frame)
        App->TickFrame(1.0f);
    // Lets a probe that was started too early finish and be counted before the comparison.
    WaitForProbe();
    EXPECT_EQ(Meshmixer.Probes, Before);
    App->TickFrame(1.5f);
    WaitForProbe();
    EXPECT_EQ(Meshmixer.Probes, Before + 1);

    // In the background nothing is probed however long it stays there.
    FApp::SetHasFocus(false);
    // Twenty simulated seconds, far beyond the five that bring on a probe while focused.
    for (int32 Frame = 0; Frame < 10; ++Frame)
        App->TickFrame(2.0f);
    WaitForProbe();
    EXPECT_EQ(Meshmixer.Probes, Before + 1);
    FApp::SetHasFocus(true);

    // A probe that hangs does not hold up frames, and no second probe piles up behind it.
    Meshmixer.bBlockProbe = true;
    const auto Start = std::chrono::steady_clock::now();
    // Twenty frames of 6 seconds would each be long enough for a new probe, but the first one is
    // still hanging, so at most one is added to the count.
    for (int32 Frame = 0; Frame < 20; ++Frame)
        App->TickFrame(6.0f);
    // Measured in real time: a frame that waited for the blocked probe would not return, as it is
    // released only at the end.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
    EXPECT_LE(Meshmixer.Probes, Before + 2);
    // While the probe hangs, the last known answer stays in force.
    EXPECT_TRUE(AppSubsystem->IsMeshmixerAvailable());
    Meshmixer.bBlockProbe = false;
}

TEST_F(AppMenus, ImportsLinkOnlyTheLatestObjectsAndSyncsFollowTheLinks)
{
    ASSERT_TRUE(TickUntilAvailable(true));
    AddSquare();  // a scene object Meshmixer knows nothing about
    AppSubsystem->ImportFromMeshmixer(false);
    FinishOperation();
    EXPECT_EQ(ObjectNames(), (std::vector<FString>{"Mesh#-1", "mm7#7", "mm9#9"}));

    Meshmixer.Objects = {{11, 3.0}};
    AppSubsystem->ImportFromMeshmixer(true);
    FinishOperation();
    // The second import takes the links from mm7 and mm9, which stay in the scene as plain
    // objects, and only mm11 is linked.
    EXPECT_EQ(ObjectNames(), (std::vector<FString>{"Mesh#-1", "mm7#-1", "mm9#-1", "mm11#11"}));

    AppSubsystem->SyncToMeshmixer();
    FinishOperation();
    // The scene holds four objects, but only the linked one is sent.
    EXPECT_EQ(Meshmixer.Synced, std::vector<int32>{11});
    // The link follows the id returned by the sync, so 11 becomes 100.
    EXPECT_EQ(ObjectNames().back(), "mm11#100");

    // Meshmixer's object 100 now holds a larger triangle: syncing from it replaces the mesh.
    Meshmixer.Objects = {{100, 5.0}};
    AppSubsystem->SyncFromMeshmixer();
    FinishOperation();
    double MaxX = 0.0;
    Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
        // If no object is linked to 100, MaxX stays 0. If the mesh is not replaced, it is 3, the
        // size imported before. Only a completed sync gives 5.
        if (AppSubsystem->GetMeshmixerObjectID(Object) == 100)
            Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { MaxX = Mesh.GetVertex(1).X; });
    });
    EXPECT_DOUBLE_EQ(MaxX, 5.0);
}

TEST_F(AppMenus, TheLiveLinkFindsAProgramHoldingMeshmixersPort)
{
    UQelmarkAppSubsystem::SetMeshmixerLink({});  // the live link over loopback UDP
    // A copy of the process-wide settings, put back at the end because the port is changed below.
    const FMeshmixerLinkSettings Saved = FMeshmixerLinkSettings::Get();
    const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(Socket, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so the system picks a free one, and getsockname below reads back
    // which. Nothing ever reads from the socket; holding the port is enough to be found.
    ASSERT_EQ(::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
    socklen_t Length = sizeof(Address);
    ASSERT_EQ(::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length), 0);
    // The socket address stores the port in network byte order, so it is converted for the
    // settings.
    FMeshmixerLinkSettings::Get().SendPort = ntohs(Address.sin_port);

    EXPECT_TRUE(TickUntilAvailable(true));
    EXPECT_TRUE(IsEnabled(*FindItem(*AppSubsystem->GetMeshmixerMenu(), "All Meshes")));
    ::close(Socket);
    // With the socket closed nobody holds the port, and a later probe must report Meshmixer as
    // gone.
    EXPECT_TRUE(TickUntilAvailable(false));
    FMeshmixerLinkSettings::Get() = Saved;
}
