// The .NET-runtime error dialog and the search for an installed .NET 8 runtime.

#include "Dialogs/QKCSharpErrorDialog.h"

#include "Misc/Paths.h"
#include "UObject/Reflection.h"

#include "ImGuiCompat.h"
#include "imgui.h"

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Shows an error text together with whether a .NET 8 runtime was found, and offers a download
// link. ShowError stores the text, searches the runtime folders once and shows the panel; drawing
// then uses the stored result, so the disk is not scanned each frame. The search picks the highest
// 8.x version by comparing its parts as numbers.
extern char** environ;

BEGIN_OBJECT_CLASS(UQKCSharpErrorDialog, "QelmarkAppCore")
END_OBJECT_CLASS()

namespace
{
constexpr int32 CSharpErrorWidgetId = 17221;

/** The number made of the leading decimal digits of Part; 0 without any. */
int64 LeadingNumber(std::string_view Part, bool& bHasDigits)
{
    int64 Value = 0;
    size_t Index = 0;
    // Nine digits at most are read, which keeps Value far from overflow however long the name is.
    // "21-rc" gives 21; "rc" gives 0 with bHasDigits false, which tells it from a real "0".
    for (; Index < Part.size() && Part[Index] >= '0' && Part[Index] <= '9' && Index < 9; ++Index)
        Value = Value * 10 + (Part[Index] - '0');
    bHasDigits = Index > 0;
    return Value;
}

// "8.0.21" gives "8", "0" and "21"; empty pieces are dropped, so "8..1" gives "8" and "1". The
// parts are views into Name, whose characters must outlive them.
std::vector<std::string_view> SplitDots(std::string_view Name)
{
    std::vector<std::string_view> Parts;
    while (!Name.empty())
    {
        const size_t Dot = Name.find('.');
        if (Dot != 0)
            Parts.push_back(Name.substr(0, Dot));
        Name = Dot == std::string_view::npos ? std::string_view() : Name.substr(Dot + 1);
    }
    return Parts;
}

/** Opens Url in the desktop's browser through an argument vector (no shell). */
void LaunchURL(const FString& Url)
{
    const char* Arguments[] = {"xdg-open", Url.c_str(), nullptr};
    pid_t Child = 0;
    // The child is looked up on PATH and gets this process's environment. If it cannot be started,
    // nothing opens and there is no thread to reap it.
    if (::posix_spawnp(&Child, "xdg-open", nullptr, nullptr, const_cast<char* const*>(Arguments), environ) == 0)
    {
        // Reaped off the game thread: some desktops keep xdg-open running until the browser is up.
        std::thread([Child] {
            // Without waitpid the finished child would stay as a zombie process. The thread
            // captures only the process ID, so it can run detached.
            int Status = 0;
            ::waitpid(Child, &Status, 0);
        }).detach();
    }
}
} // namespace

namespace QK
{
// Returns the folder name of the highest 8.x runtime under Root, or nothing. Numbers decide, not
// text: 8.0.21 beats 8.0.4 although "4" sorts after "2".
std::optional<FString> FindDotNet8Runtime(const FString& Root)
{
    if (Root.empty())
        return std::nullopt;
    std::error_code Error;
    const std::filesystem::path Folder = std::filesystem::path(Root.c_str()) / "shared" / "Microsoft.NETCore.App";
    // The error-code form makes a missing folder an ordinary "none found" instead of an exception.
    std::filesystem::directory_iterator It(Folder, Error);
    if (Error)
        return std::nullopt;
    std::optional<FString> Best;
    // Starting below zero lets even 8.0.0 win against no candidate.
    int64 BestMinor = -1;
    int64 BestPatch = -1;
    for (const std::filesystem::directory_entry& Entry : It)
    {
        const FString Name = Entry.path().filename().string();
        if (!Entry.is_directory(Error) || Name.rfind("8.", 0) != 0)
            continue;
        // The parts point into Name, which lives until the end of this pass.
        const std::vector<std::string_view> Parts = SplitDots(Name);
        bool bDigits = false;
        if (Parts.empty() || LeadingNumber(Parts[0], bDigits) != 8 || !bDigits)
            continue;
        // A missing minor or patch number counts as 0, so "8.1" is compared as 8.1.0.
        const int64 Minor = Parts.size() > 1 ? LeadingNumber(Parts[1], bDigits) : 0;
        const int64 Patch = Parts.size() > 2 ? LeadingNumber(Parts[2], bDigits) : 0;
        // The patch matters only between equal minors. On a full tie the folder met first is kept.
        if (Minor > BestMinor || (Minor == BestMinor && Patch > BestPatch))
        {
            Best = Name;
            BestMinor = Minor;
            BestPatch = Patch;
        }
    }
    return Best;
}

// DOTNET_ROOT comes before ProgramFiles, and a variable set to nothing counts as unset. With
// neither, the empty result makes FindDotNet8Runtime report no version.
FString GetDotNetRoot()
{
    if (const char* Root = std::getenv("DOTNET_ROOT"); Root && *Root)
        return Root;
    if (const char* ProgramFiles = std::getenv("ProgramFiles"); ProgramFiles && *ProgramFiles)
        return FPaths::Combine(ProgramFiles, "dotnet");
    return FString();
}
} // namespace QK

// Holds no trailing slash, because GetDownloadURL appends a path that begins with one.
FString UQKCSharpErrorDialog::DownloadHost = "https://builds.dotnet.microsoft.com";

FString UQKCSharpErrorDialog::GetDownloadURL()
{
    return DownloadHost + "/dotnet/Runtime/8.0.21/dotnet-runtime-8.0.21-win-x64.exe";
}

void UQKCSharpErrorDialog::Initialize()
{
    CreatePanel("C# Runtime Error", CSharpErrorWidgetId, /*bClosable=*/true, /*bModal=*/false);
    Hide();
}

void UQKCSharpErrorDialog::ShowError(const FString& Text)
{
    ErrorText = Text;
    CheckDotNetRuntime();
    Show();
}

void UQKCSharpErrorDialog::CheckDotNetRuntime()
{
    const std::optional<FString> Version = QK::FindDotNet8Runtime(QK::GetDotNetRoot());
    bDotNetInstalled = Version.has_value();
    DotNetVersion = Version.value_or(FString());
}

void UQKCSharpErrorDialog::DrawContents()
{
    ImGui::PushID("QKCSharpErrorDialog");
    ImGui::PushTextWrapPos(0.0f);
    // Drawn unformatted, so a percent sign in the error text is not taken as a format.
    ImGui::TextUnformatted(ErrorText.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    ImGui::TextUnformatted(".NET 8 Runtime appears to be:");
    ImGui::SameLine();
    if (bDotNetInstalled)
        ImGui::TextColored(ImVec4(0.45f, 0.85f, 0.45f, 1.0f), "Installed (Version %s)", DotNetVersion.c_str());
    else
        ImGui::TextColored(ImVec4(0.95f, 0.55f, 0.35f, 1.0f), "Not Installed");
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    const char* DownloadLabel = "Download .NET 8 Runtime";
    // A button is as wide as its text plus the padding on both sides. It is worked out beforehand
    // because the shift needs it: text 160 and padding 4 give 168, and with a spacing of 8 and the
    // 96 of OK the pair takes 272.
    const float DownloadWidth = ImGui::CalcTextSize(DownloadLabel).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    const float Shift = ImGui::GetContentRegionAvail().x - (DownloadWidth + ImGui::GetStyle().ItemSpacing.x + 96.0f);
    if (Shift > 0.0f)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + Shift);
    if (ImGui::Button(DownloadLabel, ImVec2(DownloadWidth, 0.0f)))
        LaunchURL(GetDownloadURL());
    ImGui::SetItemTooltip("Download the .NET 8 Runtime installer from Microsoft (opens in your browser).");
    ImGui::SameLine();
    if (ImGui::Button("OK", ImVec2(96.0f, 0.0f)))
        Hide();
    ImGui::PopID();
}
