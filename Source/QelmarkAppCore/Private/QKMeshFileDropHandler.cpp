/*
 * Queues mesh files dropped on the window and imports them one after another. The window hook
 * passes the dropped paths to HandleDroppedFiles, which keeps the mesh files and starts the first
 * at once if none were waiting. Pump imports the rest whenever IsBusy allows it, and has to be
 * called again for files still waiting. Both the import and the busy test can be supplied by the
 * caller.
 */
#include "QKMeshFileDropHandler.h"

#include "Application/ApplicationWindowHooks.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"

#include <array>
#include <string_view>

namespace
{
constexpr std::array<std::string_view, 4> MeshFileExtensions = {"obj", "stl", "gltf", "glb"};

bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (size_t Index = 0; Index < A.size(); ++Index)
    {
        // Only A to Z are changed: 'G' becomes 'a' + 6, which is 'g'. Other bytes must match
        // exactly, whatever the locale.
        const auto Lower = [](char C) { return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C; };
        if (Lower(A[Index]) != Lower(B[Index]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

// The active-tool test is filled in only along with the default import. A caller that passes its
// own import and no busy test is never held back, and its queue empties in one go.
FQKMeshFileDropHandler::FQKMeshFileDropHandler(FImportFunction InImport, FBusyFunction InIsBusy)
    : IsBusy(std::move(InIsBusy))
{
    if (!InImport)
    {
        Import = &FQKMeshFileDropHandler::ImportThroughScene;
        if (!IsBusy)
        {
            IsBusy = [] {
                const URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
                return Tools && Tools->HaveActiveTool();
            };
        }
    }
    else
    {
        Import = std::move(InImport);
    }
    // The lambda holds a bare this pointer, so the destructor must remove it before the object is
    // gone.
    DropHandle = FApplicationWindowHooks::Get().OnFilesDropped.AddLambda(
        [this](const std::vector<FString>& Paths) { HandleDroppedFiles(Paths); });
}

FQKMeshFileDropHandler::~FQKMeshFileDropHandler()
{
    FApplicationWindowHooks::Get().OnFilesDropped.Remove(DropHandle);
}

// Looks only behind the last slash, so a dot in a folder name does not count: "/a.obj/readme" is
// refused. "Part.STL" is accepted through its ending "STL", while "model." has an empty ending and
// is not.
bool FQKMeshFileDropHandler::IsMeshFile(const FString& Path)
{
    const std::string_view Name(Path);
    const size_t Slash = Name.find_last_of('/');
    const std::string_view FileName = Slash == std::string_view::npos ? Name : Name.substr(Slash + 1);
    const size_t Dot = FileName.rfind('.');
    if (Dot == std::string_view::npos)
    {
        return false;
    }
    const std::string_view Extension = FileName.substr(Dot + 1);
    for (std::string_view Known : MeshFileExtensions)
    {
        if (EqualsIgnoringAsciiCase(Extension, Known))
        {
            return true;
        }
    }
    return false;
}

void FQKMeshFileDropHandler::HandleDroppedFiles(std::span<const FString> Paths)
{
    // Collected first: an import may start a tool that changes what the window reports.
    std::vector<FString> MeshFiles;
    for (const FString& Path : Paths)
    {
        if (IsMeshFile(Path))
        {
            MeshFiles.push_back(Path);
        }
    }
    // Must be read before the new files are added. Files dropped while others wait go to the end
    // of the queue and do not jump ahead.
    const bool bWasIdle = PendingDropFiles.empty();
    PendingDropFiles.insert(PendingDropFiles.end(), MeshFiles.begin(), MeshFiles.end());
    if (bWasIdle && !PendingDropFiles.empty())
    {
        // The first file of a drop starts at once, as a single dropped file always did, even over a
        // running tool; the rest follow it.
        FString First = std::move(PendingDropFiles.front());
        PendingDropFiles.pop_front();
        Import(First, true);
    }
    Pump();
}

void FQKMeshFileDropHandler::Pump()
{
    // IsBusy is asked again before each file, since an import may start a tool. After a drop of
    // a.obj and b.stl, b.stl stays queued while the tool for a.obj is active.
    while (!PendingDropFiles.empty() && !(IsBusy && IsBusy()))
    {
        // Taken off the queue before Import runs, so a nested call to Pump cannot import the same
        // file twice.
        FString Next = std::move(PendingDropFiles.front());
        PendingDropFiles.pop_front();
        Import(Next, true);
    }
}

// Without a scene subsystem the file is skipped silently; it has already left the queue and is not
// tried again.
void FQKMeshFileDropHandler::ImportThroughScene(const FString& Path, bool bInteractive)
{
    if (UZVSceneSubsystem* Scene = UZVSceneSubsystem::GetInstance())
    {
        Scene->ImportMeshFile(Path, bInteractive);
    }
}
