// What the Meshmixer live link reads from outside, as hostile bytes. The first byte picks the
// reader: a reply datagram parsed into a request's results (which must then read back within
// their fields), or a live-mesh file read from disk and built into a mesh that must hold together.
#include "MeshmixerCommands.h"
#include "MeshmixerLiveMesh.h"

#include "DynamicMesh/DynamicMesh3.h"

#include "FuzzScratch.h"

#include <cstdlib>

namespace
{
void ParseReply(const uint8* Data, size_t Size)
{
    // A reply may answer only the commands sent: send enough of each kind for long replies.
    FMeshmixerCommandList Request;
    for (int32 Round = 0; Round < 4; ++Round)
    {
        Request.ListAllObjects();
        Request.GetObjectName(Round);
        Request.SelectObjects({1, 2, Round});
        Request.IsMeshObject(Round);
    }
    if (!Request.ParseReply(Data, Size))
        return;
    for (int32 Index = 0; Index < Request.Num(); ++Index)
    {
        int32 Value = 0;
        std::vector<int32> Values;
        FString Text;
        Request.GetResultInt(Index, Value);
        Request.GetResultInts(Index, Values);
        Request.GetResultString(Index, Text);
        if (Values.size() > size_t(FMeshmixerCommand::MaxInts) || Text.size() > size_t(FMeshmixerCommand::MaxStringBytes))
            std::abort();
    }
}

void ReadLiveMeshFile(const uint8* Data, size_t Size)
{
    static const std::string Path = QelmarkFuzzing::ScratchFile("live.mesh");
    if (!QelmarkFuzzing::WriteFile(Path, Data, Size))
        std::abort();
    FPackedLiveMesh Packed;
    if (!ReadPackedLiveMesh(Path.c_str(), Packed))
        return;
    UE::Geometry::FDynamicMesh3 Mesh;
    BuildMeshFromPackedLiveMesh(Packed, Mesh);
    if (!Mesh.CheckValidity())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    if (Data[0] & 1)
        ReadLiveMeshFile(Data + 1, Size - 1);
    else
        ParseReply(Data + 1, Size - 1);
    return 0;
}
