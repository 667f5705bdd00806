#include "ZVMeshConversionOp.h"

#include "ZVGridAtlasUVs.h"
#include "ZVGridMeshSeams.h"
#include "ZVModelGridToDynamicMesh.h"
#include "ZVPlanarRegions.h"
#include "ZVSimplifyPlanarRegions.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Parameterization/DynamicMeshUVPacker.h"
#include "Polygroups/PolygroupsGenerator.h"
#include "Util/ProgressCancel.h"

#include <algorithm>
#include <cmath>

using namespace UE::Geometry;

namespace
{
bool IsCancelled(const FProgressCancel* Progress)
{
    return Progress && Progress->Cancelled();
}

void FlipOrientation(FDynamicMesh3& Mesh)
{
    Mesh.ReverseOrientation(true);
    FDynamicMeshNormalOverlay* Normals = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryNormals() : nullptr;
    if (!Normals) return;
    for (int32_t E : Normals->ElementIndicesItr()) Normals->SetElement(E, -Normals->GetElement(E));
}

void GenerateFaceAnglePolygroups(FDynamicMesh3& Mesh, float AngleDeg)
{
    FPolygroupsGenerator Generator(&Mesh);
    Generator.FindPolygroupsFromFaceNormals(1.0 - std::cos(double(AngleDeg) * UE_DOUBLE_PI / 180.0), false, false);
    Generator.CopyPolygroupsToMesh(Mesh);
}
} // namespace

void FZVMeshConversionOp::ApplyUVMode(FDynamicMesh3& Mesh)
{
    Mesh.EnableAttributes();
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    if (Attributes.NumUVLayers() == 0) Attributes.SetNumUVLayers(1);
    FDynamicMeshUVOverlay& UVs = *Attributes.PrimaryUV();
    if (UVMode == UVClear)
    {
        UVs.ClearElements();
    }
    else if (UVMode == UVPack)
    {
        FDynamicMeshUVPacker Packer(&UVs);
        Packer.TextureResolution = PackResolution;
        Packer.GutterSize = 1.0;
        Packer.StandardPack();
    }
    else if (UVMode == UVGridAtlas && SourceGrid)
    {
        const ZV::Vector3d& Cell = SourceGrid->CellDimensions;
        int32_t Size = 0;
        if (GenerateGridAtlasUVs(Mesh, FVector3d(Cell.x, Cell.y, Cell.z), std::clamp(AtlasTexelsPerCell, 1, 2048), std::clamp(AtlasPadding, 0, 64), Size))
        {
            AtlasSizeOut = AtlasSizeOut2 = Size;
        }
    }
}

bool FZVMeshConversionOp::GenerateMesh(FDynamicMesh3& TargetMesh, FProgressCancel* Progress)
{
    if (!SourceGrid) return false;
    FDynamicMesh3 Mesh;
    ConvertModelGridToDynamicMesh(*SourceGrid, Mesh, true, true, Progress);
    if (IsCancelled(Progress)) return false;
    WeldGridMeshSeams(Mesh);
    if (bRemoveFacePairs && !IsCancelled(Progress)) RemoveCoincidentFacePairs(Mesh);
    // bRemoveHiddenGeometry asks for a mesh self-union; until the engine has one the mesh stays as it is,
    // as it would after a failed union.
    if (bSimplifyPlanar && !IsCancelled(Progress))
    {
        SimplifyPlanarRegions(Mesh, 0.1, false, bKeepColorBorders, bKeepMaterialBorders, 12.0);
        ProjectPlanarRegionUVs(Mesh);
    }
    if (bFlipOrientation) FlipOrientation(Mesh);
    if (IsCancelled(Progress)) return false;
    WeldGridMeshSeams(Mesh);
    if (bGeneratePolygroups) GenerateFaceAnglePolygroups(Mesh, PolygroupAngle);
    if (IsCancelled(Progress)) return false;
    ApplyUVMode(Mesh);
    if (IsCancelled(Progress)) return false;
    TargetMesh = std::move(Mesh);
    return true;
}
