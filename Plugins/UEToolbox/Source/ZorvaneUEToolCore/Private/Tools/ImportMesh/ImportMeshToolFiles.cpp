// UImportMeshTool's file side: choosing a file (the given path or the open-file dialog), reading it
// as OBJ into a new shared record, and remembering the file and its folder in the persistent settings.
#include "Tools/ImportMesh/ImportMeshTool.h"

#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Tools/ImportMesh/ImportMeshOp.h"
#include "ZVPersistentUEToolSettings.h"
#include "ZVPlatformSubsystem.h"
#include "ZorvaneIO/OBJReader.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
bool IsExistingFile(const FString& Path)
{
    std::error_code Error;
    return !Path.empty() && fs::is_regular_file(fs::path(Path.c_str()), Error);
}

bool IsExistingFolder(const FString& Path)
{
    std::error_code Error;
    return !Path.empty() && fs::is_directory(fs::path(Path.c_str()), Error);
}

bool HasOBJExtension(const FString& Path)
{
    const FString Extension = fs::path(Path.c_str()).extension().string();
    return StringUtil::EqualsIgnoreCase(Extension, ".obj");
}
} // namespace

void UImportMeshTool::SelectFile(FString Path)
{
    FString Chosen;
    if (IsExistingFile(Path))
    {
        Chosen = Path;
    }
    else
    {
        SetToolPropertySourceEnabled(OBJFormatOptions, false);
        std::vector<FString> Files;
        int32 FilterIndex = -1;
        const bool bChosen = GetActivePlatformAPI()->OpenFileDialog("Select File to Import", UZVPersistentUEToolSettings::GetLastMeshImportFolder(),
                                                                    FString(), "OBJ File (*.obj)|*.obj", Files, FilterIndex, 0);
        // A dialog that reports a choice but names no file counts as cancelled.
        if (!bChosen || Files.empty() || Files.front().empty())
        {
            return;
        }
        Chosen = Files.front();
    }

    CurrentFilePath = Chosen;
    // Files of any other kind are neither read nor reported.
    bool bRead = false;
    if (IsCurrentFileOBJ())
    {
        FormatType = EImportMeshToolFormatType::OBJFormat;
        bRead = LoadOBJFile();
    }
    if (bRead)
    {
        EditCompute->InvalidateResult();
        SetToolPropertySourceEnabled(OBJFormatOptions, true);
        const fs::path File(CurrentFilePath.c_str());
        ImportFunctions->CurFileName = File.filename().string();
        OutputTypeProperties->ActorName = File.stem().string();
        OutputTypeProperties->AssetName = "SM_" + OutputTypeProperties->ActorName;
        if (bAutoPlaceOnLoad) bPendingAutoPlacement = true;
        UZVPersistentUEToolSettings::AddRecentImportedMeshFile(CurrentFilePath);
    }

    const FString Folder = fs::path(CurrentFilePath.c_str()).parent_path().string();
    if (Path.empty() && IsExistingFolder(Folder))
    {
        // Stores the folder and saves the configuration, the recent files with it.
        UZVPersistentUEToolSettings::SetLastMeshImportFolder(Folder);
    }
    else if (bRead)
    {
        // The recent-files list is not saved by itself; without this an import of a given path
        // would be forgotten at the next start.
        GetMutableDefault<UZVPersistentUEToolSettings>()->SaveConfig();
    }
}

bool UImportMeshTool::IsCurrentFileOBJ() const { return HasOBJExtension(CurrentFilePath); }

bool UImportMeshTool::LoadOBJFile()
{
    ZV::OBJFormatData Data;
    if (!ZV::ReadOBJFile(CurrentFilePath, Data, ZV::OBJReadOptions{true, true, true, true}))
    {
        return false;
    }
    auto Content = std::make_shared<FImportMeshContent>();
    Content->OBJData = std::move(Data);
    OperatorFactory->Content = std::move(Content);
    return true;
}
