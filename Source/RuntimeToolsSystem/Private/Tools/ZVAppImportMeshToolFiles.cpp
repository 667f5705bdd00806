// The import tool's file side: choosing a file, reading it with the format readers into a new content
// record, and taking that record up. A failed read changes nothing but the message.

#include "Tools/ZVAppImportMeshTool.h"

#include "InteractiveToolManager.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "Tools/ZVAppImportMeshOp.h"
#include "Tools/ZVMeshImportUtils.h"
#include "ZVPersistentUEToolSettings.h"
#include "ZVPlatformSubsystem.h"
#include "ZorvaneIO/GLTFFile.h"
#include "ZorvaneIO/OBJReader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#define LOCTEXT_NAMESPACE "UZVAppImportMeshTool"

namespace fs = std::filesystem;

namespace
{
// Entries alternate between a label and its patterns, split by a bar, and the patterns within one
// entry are split by semicolons. The last entry lets the user pick any file, so SelectFile still
// has to turn away extensions it does not know.
const char* const ImportFileTypes = "Supported Types (*.obj, *.stl, *.gltf, *.glb)|*.obj;*.stl;*.gltf;*.glb|OBJ File (*.obj)|*.obj|"
                                    "STL File (*.stl)|*.stl|glTF File (*.gltf)|*.gltf|GLB File (*.glb)|*.glb|All Files (*.*)|*.*";

// Takes the text after the last dot of the file name and lowers it, so "Part.OBJ" gives "obj" and
// "a.tar.gz" gives "gz". A name without a dot, or one ending in a dot, gives "".
FString LowerExtension(const FString& Path)
{
    // The folder is cut off first, as a dot in it would otherwise count: "v1.2/mesh" has no
    // extension, not "2/mesh".
    const FString Name = fs::path(Path.c_str()).filename().string();
    const size_t Dot = Name.rfind('.');
    FString Extension = Dot == FString::npos ? FString() : FString(Name.substr(Dot + 1));
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 become where char is signed.
    std::transform(Extension.begin(), Extension.end(), Extension.begin(), [](unsigned char C) { return char(std::tolower(C)); });
    return Extension;
}

/** The file name without folder and extension ("" for a name that is only an extension). */
FString BaseNameOf(const FString& Path)
{
    // Only the last extension goes: "chair.v2.obj" becomes "chair.v2". A name without a dot is
    // kept whole.
    const FString Name = fs::path(Path.c_str()).filename().string();
    const size_t Dot = Name.rfind('.');
    return Dot == FString::npos ? Name : FString(Name.substr(0, Dot));
}

// Gives "" for a bare file name, as such a path has no parent.
FString FolderOf(const FString& Path) { return fs::path(Path.c_str()).parent_path().string(); }

// False for an empty path, a folder or a missing file. The error_code overload makes a failed
// status query come back as false instead of an exception.
bool IsExistingFile(const FString& Path)
{
    std::error_code Error;
    return !Path.empty() && fs::is_regular_file(fs::path(Path.c_str()), Error);
}
} // namespace

// Enables the one set that equals the argument and disables the others; nullptr disables all
// three. The casts give the initializer list a single element type.
void UZVAppImportMeshTool::SetFormatSetsEnabled(UInteractiveToolPropertySet* Enabled)
{
    for (UInteractiveToolPropertySet* Set : {static_cast<UInteractiveToolPropertySet*>(OBJFormatOptions.Get()),
                                             static_cast<UInteractiveToolPropertySet*>(STLFormatOptions.Get()),
                                             static_cast<UInteractiveToolPropertySet*>(GLTFFormatOptions.Get())})
    {
        SetToolPropertySourceEnabled(Set, Set == Enabled);
    }
}

// Uses Path directly when it names an existing file and otherwise asks the user. The extension
// then picks the reader, and the follow-up work (option set, base name, placement, recent list) is
// done only after a successful read.
void UZVAppImportMeshTool::SelectFile(const FString& Path)
{
    // No format's options are on while the choice is open; a successful read below turns the
    // matching set on.
    SetFormatSetsEnabled(nullptr);
    FString Chosen;
    if (IsExistingFile(Path))
    {
        Chosen = Path;
    }
    else
    {
        std::vector<FString> Files;
        int32 FilterIndex = -1;
        const bool bChosen = GetActivePlatformAPI()->OpenFileDialog("Select File to Import", UZVPersistentUEToolSettings::GetLastMeshImportFolder(),
                                                                    FString(), ImportFileTypes, Files, FilterIndex, 0);
        // A dialog that reports a choice but names no file counts as cancelled.
        if (!bChosen || Files.empty() || Files.front().empty())
        {
            // Both ways out of a cancelled dialog leave the current path, format and content as
            // they were; the flag only decides whether the tool is also asked to shut down.
            if (bCancelOnDialogCancel) GetToolManager()->PostActiveToolShutdownRequest(this, EToolShutdownType::Cancel, false);
            return;
        }
        Chosen = Files.front();
    }

    CurrentFilePath = Chosen;
    // The format follows the extension, not the dialog's FilterIndex, so an OBJ file picked under
    // "All Files" still loads as OBJ.
    const FString Extension = LowerExtension(CurrentFilePath);
    UInteractiveToolPropertySet* FormatSet = nullptr;
    bool bRead = false;
    if (Extension == "obj")
    {
        FormatType = EZVAppImportMeshFormatType::OBJFormat;
        bRead = LoadOBJFile();
        if (bRead) InvalidatePreview();
        FormatSet = OBJFormatOptions;
    }
    else if (Extension == "stl")
    {
        FormatType = EZVAppImportMeshFormatType::STLFormat;
        bRead = LoadSTLFile();
        if (bRead) InvalidatePreview();
        FormatSet = STLFormatOptions;
    }
    else if (Extension == "gltf" || Extension == "glb")
    {
        FormatType = Extension == "gltf" ? EZVAppImportMeshFormatType::GLTFFormat : EZVAppImportMeshFormatType::GLBFormat;
        // The glTF standard fixes Y up, right-handed axes and metres, so these are preset here,
        // while OBJ and STL files keep the user's current transform settings. The presets come
        // before the read because SetGLTFContent copies bWeldVertices into the record and
        // ReloadFile invalidates the preview itself.
        TransformOptions->UpTransform = EZVAppImportMeshUpMode::YUpToZUp;
        TransformOptions->HandedTransform = EZVAppImportMeshHandedMode::RHStoLHS;
        TransformOptions->SourceUnits = EZVAppImportMeshSourceUnits::Meters;
        GLTFFormatOptions->bWeldVertices = true;
        bRead = ReloadFile();
        FormatSet = GLTFFormatOptions;
    }
    else
    {
        ReportError(FText::Format(LOCTEXT("UnsupportedFormat", "{0} is not an OBJ, STL, glTF or GLB file"), FText::FromString(CurrentFilePath)));
    }

    if (bRead)
    {
        SetFormatSetsEnabled(FormatSet);
        ObjectBaseName = BaseNameOf(CurrentFilePath);
        if (bAutoPlaceOnLoad) bPendingAutoPlacement = true;
        UZVPersistentUEToolSettings::AddRecentImportedMeshFile(CurrentFilePath);
    }
    // An empty Path means the user browsed for the file, so its folder becomes the place where the
    // next dialog opens, even if the read failed.
    if (Path.empty())
        UZVPersistentUEToolSettings::SetLastMeshImportFolder(FolderOf(CurrentFilePath));
    else if (bRead)
        GetMutableDefault<UZVPersistentUEToolSettings>()->SaveConfig();  // else the recent file is forgotten at the next start
}

// Reads CurrentFilePath again with the reader for FormatType, without a dialog and without
// touching the transform presets. The preview is invalidated only when new content was taken up.
bool UZVAppImportMeshTool::ReloadFile()
{
    bool bRead = false;
    switch (FormatType)
    {
    case EZVAppImportMeshFormatType::OBJFormat: bRead = LoadOBJFile(); break;
    case EZVAppImportMeshFormatType::STLFormat: bRead = LoadSTLFile(); break;
    case EZVAppImportMeshFormatType::GLTFFormat: bRead = LoadGLTFFile(); break;
    case EZVAppImportMeshFormatType::GLBFormat: bRead = LoadGLBFile(); break;
    }
    if (bRead) InvalidatePreview();
    return bRead;
}

// The one place where a finished record replaces the old one. The pointer is to const, so a record
// must be complete before it gets here. Callers invalidate the preview afterwards, as this does
// not.
void UZVAppImportMeshTool::TakeUpNewContent(std::shared_ptr<const FZVAppImportMeshContent> Content)
{
    OperatorFactory->Content = std::move(Content);
    ++ContentVersion;
    bAwaitingFirstResult = true;
}

bool UZVAppImportMeshTool::IsGLTF2(const ZV::GLTF::Document& Document)
{
    // Accepts "2" and anything that starts with "2.", such as "2.0" or "2.1". The dot matters:
    // "20.0" is refused, as are "1.0" and an empty version.
    if (Document.asset.version.rfind("2.", 0) == 0 || Document.asset.version == "2") return true;
    ReportError(FText::Format(LOCTEXT("GLTFVersion", "{0} is a glTF {1} file; only glTF 2.0 files can be imported"),
                              FText::FromString(CurrentFilePath), FText::FromString(Document.asset.version)));
    return false;
}

void UZVAppImportMeshTool::ReportReadFailure()
{
    ReportError(FText::Format(LOCTEXT("ReadFailed", "Could not read the mesh file {0}: it is missing, unreadable or not a valid file of its type"),
                              FText::FromString(CurrentFilePath)));
}

// Everything is gathered in locals and handed over at the end, so a failed read returns before the
// operator's current content is touched.
bool UZVAppImportMeshTool::LoadOBJFile()
{
    ZV::OBJFormatData Data;
    if (!ZV::ReadOBJFile(CurrentFilePath, Data, ZV::OBJReadOptions{true, true, true, true}))
    {
        ReportReadFailure();
        return false;
    }
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    Content->Format = EZVAppImportMeshFormatType::OBJFormat;
    const FString ModelFolder = FolderOf(CurrentFilePath);
    // Materials of all libraries go into one list, in the order the libraries are named. A library
    // that cannot be found or read is skipped, and the mesh still imports without it.
    for (const std::string& Library : Data.MaterialLibraries)
    {
        const FString LibraryPath = ZVMeshImportUtils::ResolveReferencedFile(ModelFolder, ModelFolder, Library);
        ZV::MTLFormatData Materials;
        if (LibraryPath.empty() || !ZV::ReadMTLFile(LibraryPath, Materials)) continue;
        const FString LibraryFolder = FolderOf(LibraryPath);
        for (ZV::OBJMaterial& Material : Materials.Materials)
        {
            if (!Material.DiffuseTexture.empty())
            {
                // Texture names are resolved with the library's own folder, which may differ from
                // the model's. The result replaces the written name.
                Material.DiffuseTexture = ZVMeshImportUtils::ResolveReferencedFile(ModelFolder, LibraryFolder, Material.DiffuseTexture);
            }
            Content->OBJMaterials.push_back(std::move(Material));
        }
    }
    // The colours' own switch: the conversion would otherwise always take them when present.
    if (OBJFormatOptions && OBJFormatOptions->bIgnoreColors) Data.Colors.clear();
    // Data is moved from here, so the library loop and the colour switch have to come before it.
    Content->OBJData = std::move(Data);
    TakeUpNewContent(std::move(Content));
    return true;
}

bool UZVAppImportMeshTool::LoadSTLFile()
{
    ZV::STLFormatData Data;
    if (!ZV::ReadSTLFile(CurrentFilePath, Data))
    {
        ReportReadFailure();
        return false;
    }
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    Content->Format = EZVAppImportMeshFormatType::STLFormat;
    Content->STLData = std::move(Data);
    // The option's value is copied at read time; ticking the box later does not alter a record
    // already taken up.
    Content->bSTLWeldVertices = STLFormatOptions->bWeldVertices;
    TakeUpNewContent(std::move(Content));
    return true;
}

bool UZVAppImportMeshTool::LoadGLTFFile()
{
    ZV::GLTF::Document Document;
    std::vector<std::vector<uint8_t>> Buffers;
    if (!ZV::GLTF::ReadGLTFFile(CurrentFilePath, Document, Buffers, ZV::GLTF::ReadOptions{}))
    {
        ReportReadFailure();
        return false;
    }
    // The version is known only once the document has been read. IsGLTF2 reports its own message,
    // so no read failure is reported on top.
    if (!IsGLTF2(Document)) return false;
    SetGLTFContent(EZVAppImportMeshFormatType::GLTFFormat, std::move(Document), std::move(Buffers));
    return true;
}

bool UZVAppImportMeshTool::LoadGLBFile()
{
    ZV::GLTF::Document Document;
    std::vector<std::vector<uint8_t>> Buffers;
    if (!ZV::GLTF::ReadGLBFile(CurrentFilePath, Document, Buffers, ZV::GLTF::ReadOptions{}))
    {
        ReportReadFailure();
        return false;
    }
    if (!IsGLTF2(Document)) return false;
    SetGLTFContent(EZVAppImportMeshFormatType::GLBFormat, std::move(Document), std::move(Buffers));
    return true;
}

// Shared last step of the .gltf and .glb readers; both arguments are moved from and must not be
// used by the caller afterwards.
void UZVAppImportMeshTool::SetGLTFContent(EZVAppImportMeshFormatType Format, ZV::GLTF::Document&& Document,
                                          std::vector<std::vector<uint8_t>>&& Buffers)
{
    auto Content = std::make_shared<FZVAppImportMeshContent>();
    Content->Format = Format;
    Content->GLTFDocument = std::move(Document);
    Content->GLTFBuffers = std::move(Buffers);
    // The four flags are matched by position. All are bools, so a swapped pair would still compile
    // and quietly change what is ignored.
    Content->GLTFOptions = ZVGLTFImportOptions{GLTFFormatOptions->bIgnoreColors, GLTFFormatOptions->bIgnoreNormals,
                                               GLTFFormatOptions->bIgnoreUVs, GLTFFormatOptions->bWeldVertices};
    TakeUpNewContent(std::move(Content));
}

#undef LOCTEXT_NAMESPACE
