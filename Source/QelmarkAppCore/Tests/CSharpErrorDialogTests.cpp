// The .NET-runtime error dialog: the runtime's errors reach it, and it finds the greatest installed
// .NET 8 runtime.

#include "AppDialogsFixture.h"

#include "Dialogs/QKCSharpErrorDialog.h"
#include "ZVCSharpSubsystem.h"

#include <cstdlib>
#include <fstream>

namespace
{
/** A runtime folder with the given version folders (and a file that looks like one). */
FString MakeRuntimeRoot(const std::filesystem::path& Root, std::initializer_list<const char*> Versions)
{
    // Every case reuses the same root, so version folders left by the previous case must go first.
    std::filesystem::remove_all(Root);
    const std::filesystem::path Shared = Root / "shared" / "Microsoft.NETCore.App";
    std::filesystem::create_directories(Shared);
    for (const char* Version : Versions)
        std::filesystem::create_directories(Shared / Version);
    // A plain file whose name would beat every 8.x version used in these tests. A search that
    // didn't check for folders would return 8.9.9.
    std::ofstream((Shared / "8.9.9").string()) << "not a folder";
    return Root.string();
}
} // namespace

TEST(DotNetRuntimeSearch, FindsTheGreatestInstalledEightRuntime)
{
    struct FCase
    {
        std::initializer_list<const char*> Versions;
        std::optional<FString> Expected;
    };
    // The parts compare as numbers: 21 beats 9, though as text "8.0.9" would win. A shorter "8.1"
    // beats "8.0.21", a suffix such as "-preview" stays in the result, and "80.0.1" must not pass
    // as major version 8.
    const FCase Cases[] = {
        {{"8.0.9", "8.0.21"}, FString("8.0.21")},
        {{"8.0.21", "8.1"}, FString("8.1")},
        {{"9.0.0", "7.0.5"}, std::nullopt},
        {{"8.0.3-preview", "8.0.2"}, FString("8.0.3-preview")},
        {{"80.0.1"}, std::nullopt},
        {{}, std::nullopt},
    };
    // The process ID keeps test runs going on at the same time out of each other's folders.
    const std::filesystem::path Root = std::filesystem::temp_directory_path() / ("qk_dotnet_" + std::to_string(::getpid()));
    for (const FCase& Case : Cases)
        EXPECT_EQ(QK::FindDotNet8Runtime(MakeRuntimeRoot(Root, Case.Versions)), Case.Expected) << *Case.Versions.begin();
    EXPECT_EQ(QK::FindDotNet8Runtime(""), std::nullopt);
    EXPECT_EQ(QK::FindDotNet8Runtime((Root / "missing").string()), std::nullopt);
    std::filesystem::remove_all(Root);
}

TEST_F(FAppDialogsFixture, ARuntimeErrorOpensTheErrorDialogWithTheInstalledRuntime)
{
    UQKCSharpErrorDialog* Dialog = AppSubsystem->GetCSharpErrorDialog();
    UZVCSharpSubsystem* CSharp = UZVCSharpSubsystem::Get();
    ASSERT_TRUE(Dialog && CSharp);
    EXPECT_FALSE(Dialog->IsShown());

    ::setenv("DOTNET_ROOT", MakeRuntimeRoot(TempDir / "dotnet", {"8.0.9", "8.0.21"}).c_str(), 1);
    // DOTNET_ROOT is set before this call because the search runs as part of handling the error.
    // No frame follows, so the dialog must open within the broadcast itself.
    CSharp->OnRuntimeError.Broadcast("The .NET runtime could not bind AutoRepairMesh.");
    EXPECT_TRUE(Dialog->IsShown());
    EXPECT_EQ(Dialog->GetErrorText(), "The .NET runtime could not bind AutoRepairMesh.");
    EXPECT_TRUE(Dialog->IsDotNetInstalled());
    EXPECT_EQ(Dialog->GetDotNetVersion(), "8.0.21");
    // ImGui items have positions only once they are drawn, so the dialog is drawn before its
    // button is looked up and clicked.
    DrawDialog(*Dialog);
    const ImVec2 OK = FindItem(*Dialog, "QKCSharpErrorDialog", "OK");
    ASSERT_GE(OK.x, 0.0f);
    ClickAt(*Dialog, OK);
    EXPECT_FALSE(Dialog->IsShown());

    // Each error checks again: without DOTNET_ROOT and ProgramFiles nothing is installed.
    ::unsetenv("DOTNET_ROOT");
    ::unsetenv("ProgramFiles");
    // The dialog was closed by OK, so this also checks that a later error opens it again.
    CSharp->OnRuntimeError.Broadcast("again");
    EXPECT_TRUE(Dialog->IsShown());
    EXPECT_FALSE(Dialog->IsDotNetInstalled());
    EXPECT_EQ(UQKCSharpErrorDialog::GetDownloadURL(),
              UQKCSharpErrorDialog::DownloadHost + "/dotnet/Runtime/8.0.21/dotnet-runtime-8.0.21-win-x64.exe");
}
