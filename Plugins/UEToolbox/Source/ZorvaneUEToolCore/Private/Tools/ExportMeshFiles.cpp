// Conversion, OBJ writing and unique naming for the mesh export tools.
#include "Tools/ExportMeshFiles.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "Misc/Paths.h"
#include "ZVDynamicMeshToPolyMesh.h"
#include "ZorvaneCore/FileTextOutputStream.h"
#include "ZorvaneCore/PolyMesh.h"
#include "ZorvaneCore/ResultMessages.h"
#include "ZorvaneIO/OBJWriter.h"

namespace
{
bool HasFaceConversionRecord(const ZV::ResultMessages& Messages)
{
    for (const ZV::ResultMessage& Message : Messages)
    {
        // Either code makes ConvertMeshForOBJExport add its general warning about changed faces.
        if (Message.Code == 0 || Message.Code == 1)
        {
            return true;
        }
    }
    return false;
}

bool IsPathTaken(const std::vector<FString>& Paths, const FString& Candidate)
{
    for (const FString& Path : Paths)
    {
        // Empty entries belong to targets without a path. Case is ignored because "Cube.obj" and
        // "cube.obj" are the same file on a file system that does not tell case apart.
        if (!Path.empty() && StringUtil::EqualsIgnoreCase(Path, Candidate))
        {
            return true;
        }
    }
    return false;
}
} // namespace

bool ConvertMeshForOBJExport(const UE::Geometry::FDynamicMesh3& Mesh, bool bGroupsAsPolygons, ZV::PolyMesh& Out,
                             ZV::ResultMessages& Messages)
{
    // Kept apart from Messages, which may already hold code 0 entries from earlier meshes. Those
    // would look like face records of this mesh.
    ZV::ResultMessages ConversionMessages;
    // The plain triangle route reports no result, so for it this stays true and the face count at
    // the end decides.
    bool bConverted = true;
    if (bGroupsAsPolygons)
    {
        bConverted = ConvertDynamicMeshToPolyMesh(Mesh, Out, &ConversionMessages);
    }
    else
    {
        ConvertDynamicMeshToZVMesh(Mesh, Out);
    }
    for (const ZV::ResultMessage& Message : ConversionMessages)
    {
        Messages.AddMessage(Message.Code, Message.Severity, Message.Text.c_str(), Message.Value);
    }
    if (HasFaceConversionRecord(ConversionMessages))
    {
        Messages.AddMessage(0, ZV::ResultMessage::Warning,
                            "Some faces in the source mesh may be modified or missing in the output");
    }
    // A conversion that leaves no faces counts as failed, so callers do not write an empty file.
    return bConverted && Out.NumFaces() > 0;
}

bool WritePolyMeshToOBJFile(const ZV::PolyMesh& Mesh, const FString& Path, const ZV::OBJWriteOptions& Options)
{
    ZV::OBJFormatData Data;
    ZV::BuildOBJFormatData(Mesh, Data);
    ZV::FileTextOutputStream Stream(Path);
    // Covers a path that cannot be opened, before any writing is tried.
    if (Stream.HasFailed())
    {
        return false;
    }
    const bool bWritten = ZV::WriteOBJFile(Stream, Data, Options);
    // Closed before the stream is asked for errors, so that a failure while finishing the file
    // counts too.
    Stream.Close();
    // The writer cannot see a full disk; the stream can.
    return bWritten && !Stream.HasFailed();
}

FString MakeUniqueExportPath(const std::vector<FString>& TakenPaths, const FString& Folder, const FString& Name,
                             const FString& Extension)
{
    FString Candidate = FPaths::Combine(Folder, Name + Extension);
    // Tries "Cube.obj", "Cube_1.obj", "Cube_2.obj" and so on. Only the given list is searched, not
    // the disk, so a file left by an earlier export keeps its name and is overwritten.
    for (int32 Suffix = 1; IsPathTaken(TakenPaths, Candidate); ++Suffix)
    {
        Candidate = FPaths::Combine(Folder, Name + FString::Printf("_%d%s", Suffix, Extension.c_str()));
    }
    return Candidate;
}
