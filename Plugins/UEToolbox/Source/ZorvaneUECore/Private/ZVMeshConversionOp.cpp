/*
 * Turns a model grid into a finished mesh through a fixed chain: convert, weld, optional clean-up
 * and simplification, optional flip, weld again, polygroups, UVs. The chain works on a local mesh
 * that is moved to the target only at the end, so a cancelled run leaves the target untouched.
 * Cancellation is polled between steps, and optional steps are skipped once it is raised.
 */
#include "ZVMeshConversionOp.h"

#include "ZVGridAtlasUVs.h"
#include "ZVGridMeshSeams.h"
#include "ZVModelGridToDynamicMesh.h"
#include "ZVPlanarRegions.h"
#include "ZVSimplifyPlanarRegions.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Operations/Boolean/MeshSelfUnion.h"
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
    // This turns the triangles and any per-vertex normals; normals in the overlay are stored
    // separately and are negated below, or shading would point inwards.
    Mesh.ReverseOrientation(true);
    FDynamicMeshNormalOverlay* Normals = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryNormals() : nullptr;
    if (!Normals) return;
    for (int32_t E : Normals->ElementIndicesItr()) Normals->SetElement(E, -Normals->GetElement(E));
}

// The self-union keeps only the outer surface. Its result replaces the mesh only when it is whole:
// a union that left cut edges open would lose more than the hidden faces it removed.
void RemoveHiddenGeometry(FDynamicMesh3& Mesh, FProgressCancel* Progress)
{
    // The union edits a copy, so returning early leaves Mesh as it was.
    FDynamicMesh3 Union = Mesh;
    FMeshSelfUnion SelfUnion(&Union);
    SelfUnion.Options.WindingThreshold = 0.5;
    SelfUnion.Progress = Progress;
    if (SelfUnion.Compute().Status != EMeshBooleanStatus::Succeeded) return;
    Union.CompactInPlace();
    Mesh = std::move(Union);
}

void GenerateFaceAnglePolygroups(FDynamicMesh3& Mesh, float AngleDeg)
{
    FPolygroupsGenerator Generator(&Mesh);
    // The angle becomes a tolerance on the dot product of face normals: 60 degrees gives 1 - 0.5 =
    // 0.5, and 0 degrees gives 0.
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
    // A mode not handled here keeps the UVs the mesh already has.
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
        // The atlas size outputs change only when the atlas was generated; otherwise they keep
        // their earlier values.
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
    // Each grid block brings its own vertices, so neighbouring blocks meet in duplicate open edges
    // until they are welded.
    WeldGridMeshSeams(Mesh);
    if (bRemoveFacePairs && !IsCancelled(Progress)) RemoveCoincidentFacePairs(Mesh);
    if (bRemoveHiddenGeometry && !IsCancelled(Progress)) RemoveHiddenGeometry(Mesh, Progress);
    if (bSimplifyPlanar && !IsCancelled(Progress))
    {
        SimplifyPlanarRegions(Mesh, 0.1, false, bKeepColorBorders, bKeepMaterialBorders, 12.0);
        ProjectPlanarRegionUVs(Mesh);
    }
    if (bFlipOrientation) FlipOrientation(Mesh);
    if (IsCancelled(Progress)) return false;
    WeldGridMeshSeams(Mesh);
    // Overwrites the triangle groups that came from the grid conversion.
    if (bGeneratePolygroups) GenerateFaceAnglePolygroups(Mesh, PolygroupAngle);
    if (IsCancelled(Progress)) return false;
    // Runs last because it must lay out the final triangles; it may replace the UVs projected
    // after simplification.
    ApplyUVMode(Mesh);
    if (IsCancelled(Progress)) return false;
    TargetMesh = std::move(Mesh);
    return true;
}
