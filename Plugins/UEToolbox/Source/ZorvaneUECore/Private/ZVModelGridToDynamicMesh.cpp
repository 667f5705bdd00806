// The grid mesher writes each block into a flat chunk recording; the recordings then go into the
// target mesh in one bulk write, which gives the mesh that appending per-block dynamic meshes one
// by one would, in a fraction of the time.

#include "ZVModelGridToDynamicMesh.h"

#include "ZVModelGridChunkRecording.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Util/ProgressCancel.h"
#include "ZorvaneGrid/ModelGridMesher.h"

using namespace UE::Geometry;

namespace
{
// Enables on Mesh the parts every grid mesh has, adding only what is missing.
void EnableGridMeshParts(FDynamicMesh3& Mesh, bool bWithMaterialIDs, bool bWithUVs)
{
    if (!Mesh.HasTriangleGroups())
    {
        Mesh.EnableTriangleGroups(0);
    }
    if (!Mesh.HasAttributes())
    {
        Mesh.EnableAttributes();
    }
    FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
    Attributes->EnablePrimaryColors();
    if (bWithMaterialIDs)
    {
        Attributes->EnableMaterialID();
    }
    if (bWithUVs && Attributes->NumUVLayers() == 0)
    {
        Attributes->SetNumUVLayers(1);
    }
}

bool IsCancelled(const FProgressCancel* Progress)
{
    return Progress && Progress->Cancelled();
}

// The world box over the cells of the lowest and highest modified keys.
ZV::AxisBox3d ModifiedCellsBox(const ZV::ModelGrid& Grid)
{
    const ZV::AxisBox3i Keys = Grid.GetModifiedKeyBounds(0);
    ZV::AxisBox3d Box;
    if (!Keys.IsEmpty())
    {
        Box.Contain(Grid.GetCellBox(Keys.Min));
        Box.Contain(Grid.GetCellBox(Keys.Max));
    }
    return Box;
}
}

void ConvertModelGridToDynamicMesh(const ZV::ModelGrid& Grid, FDynamicMesh3& OutMesh, bool bWithMaterialIDs, bool bWithUVs,
                                   std::shared_ptr<const ZV::IModelGridMaterialMap> MaterialSet, FProgressCancel* Progress)
{
    OutMesh.Clear();
    EnableGridMeshParts(OutMesh, bWithMaterialIDs, bWithUVs);

    FZVModelGridChunkRecordingFactory Factory;
    ZV::ModelGridMesher Mesher;
    Mesher.Initialize(Grid.CellDimensions, Factory);
    if (MaterialSet)
    {
        Mesher.SetMaterialSet(std::move(MaterialSet));
    }
    if (IsCancelled(Progress))
    {
        return;
    }
    const ZV::AxisBox3d Box = ModifiedCellsBox(Grid);
    if (!Box.IsEmpty())
    {
        Mesher.AppendMeshForBox(Grid, Box, [](uint64_t) {});
    }
    if (IsCancelled(Progress))
    {
        return;
    }
    OutMesh.Clear();
    EnableGridMeshParts(OutMesh, bWithMaterialIDs, bWithUVs);
    FZVModelGridChunkRecordingWriter Writer(OutMesh, {.bUVs = bWithUVs, .bMaterialIDs = bWithMaterialIDs});
    Mesher.ForEachChunkMesh(Writer);
    Writer.Finish();
}

void ConvertModelGridToDynamicMesh(const ZV::ModelGrid& Grid, FDynamicMesh3& OutMesh, bool bWithMaterialIDs, bool bWithUVs, FProgressCancel* Progress)
{
    ConvertModelGridToDynamicMesh(Grid, OutMesh, bWithMaterialIDs, bWithUVs, nullptr, Progress);
}
