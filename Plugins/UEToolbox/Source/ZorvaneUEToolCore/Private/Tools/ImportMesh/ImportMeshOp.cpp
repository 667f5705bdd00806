// The import preview's operator and factory: the OBJ records as a mesh, then groups, axes, handedness,
// pivot, orientation and normals in that order.
#include "Tools/ImportMesh/ImportMeshOp.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "MeshTransforms.h"
#include "Polygroups/PolygroupsGenerator.h"
#include "Tools/ImportMesh/ImportMeshTool.h"
#include "Tools/ImportMesh/OBJMeshBuilder.h"

#include <numbers>

using namespace UE::Geometry;

namespace
{
double GetSourceUnitFactor(EImportMeshToolSourceUnits Units)
{
    switch (Units)
    {
    // Factors lead to centimetres, the opposite way from the exporter: 2 metres in the file become
    // 200 units. Centimetres fall under the default.
    case EImportMeshToolSourceUnits::Meters: return 100.0;
    case EImportMeshToolSourceUnits::Millimeters: return 0.1;
    case EImportMeshToolSourceUnits::Inches: return 2.54;
    case EImportMeshToolSourceUnits::Feet: return 30.48;
    default: return 1.0;
    }
}

/** One group per edge-connected region, not crossing seams of the UV layers when asked. Every dot
    product of unit normals exceeds -1, so a tolerance of 3 lets a region take all its neighbours. */
void SetConnectedGroups(FDynamicMesh3& Mesh, bool bRespectUVSeams)
{
    FPolygroupsGenerator Generator(&Mesh);
    Generator.FindPolygroupsFromFaceNormals(3.0, bRespectUVSeams, false);
    Generator.CopyPolygroupsToMesh(Mesh);
}

void MirrorX(FDynamicMesh3& Mesh)
{
    MeshTransforms::ApplyTransform(
        Mesh, [](const FVector3d& P) { return FVector3d(-P.X, P.Y, P.Z); },
        [](const FVector3f& N) { return FVector3f(-N.X, N.Y, N.Z); });
}

void RotateYUpToZUp(FDynamicMesh3& Mesh)
{
    // A quaternion holds the sine and cosine of half the angle, so 45 degrees here makes a quarter
    // turn about X. It takes (x, y, z) to (x, -z, y), so a file's up (0, 1, 0) becomes (0, 0, 1).
    const double HalfAngle = std::numbers::pi / 4.0;
    const FQuat Rotation(std::sin(HalfAngle), 0.0, 0.0, std::cos(HalfAngle));
    MeshTransforms::ApplyTransform(Mesh, FTransformSRT3d(FTransform(Rotation)), false);
}

void MovePivot(FDynamicMesh3& Mesh, EImportMeshToolPivotMode Pivot)
{
    // A mesh without vertices has no usable bounds to take a pivot from.
    if (Pivot == EImportMeshToolPivotMode::FromFile || Mesh.VertexCount() == 0)
    {
        return;
    }
    const FAxisAlignedBox3d Bounds = Mesh.GetBounds(true);
    FVector3d Origin = (Bounds.Min + Bounds.Max) * 0.5;
    // Base keeps the centre in X and Y but takes the lowest Z. Bounds from (0, 0, 2) to (4, 4, 10)
    // give the origin (2, 2, 6) for the centre and (2, 2, 2) for the base, so the mesh then stands
    // on Z = 0.
    if (Pivot == EImportMeshToolPivotMode::Base)
    {
        Origin.Z = Bounds.Min.Z;
    }
    MeshTransforms::Translate(Mesh, -Origin);
}

void ComputeVertexNormals(FDynamicMesh3& Mesh)
{
    FMeshNormals::QuickComputeVertexNormals(Mesh, false);
    // The shading reads the normal overlay, so it gets the same per-vertex normals.
    if (Mesh.HasAttributes())
    {
        // The second argument makes the overlay take the vertex normals already on the mesh, so
        // they must be computed first.
        FMeshNormals::InitializeOverlayToPerVertexNormals(Mesh.Attributes()->PrimaryNormals(), true);
    }
}
} // namespace

bool FImportMeshOp::GenerateMesh(FDynamicMesh3& TargetMesh, FProgressCancel* Progress)
{
    (void)Progress;
    // No file has been read yet, so there is nothing to build.
    if (!Content)
    {
        return false;
    }
    const ZV::OBJFormatData& Data = Content->OBJData;
    const auto Groups = static_cast<EImportMeshToolGroupLayerType>(GroupMode);
    FOBJMeshBuildOptions Options;
    Options.bPerPolygonGroups = Groups == EImportMeshToolGroupLayerType::PerPolygon;
    // Built in a local mesh, so a failed build leaves TargetMesh as it was.
    FDynamicMesh3 Mesh;
    if (!BuildDynamicMeshFromOBJData(Data, UnitScale, Options, Mesh))
    {
        return false;
    }
    if (Groups == EImportMeshToolGroupLayerType::ConnectedComponents)
    {
        SetConnectedGroups(Mesh, false);
    }
    else if (Groups == EImportMeshToolGroupLayerType::UVIslands)
    {
        // Without UVs in the file there are no seams to stop at, and the result is the same as for
        // connected components.
        SetConnectedGroups(Mesh, !Data.UVs.empty());
    }

    const bool bMirror = static_cast<EImportMeshHandedMode>(HandedMode) == EImportMeshHandedMode::RHStoLHS;
    if (static_cast<EImportMeshToolUpMode>(UpMode) == EImportMeshToolUpMode::YUpToZUp)
    {
        RotateYUpToZUp(Mesh);
    }
    if (bMirror)
    {
        MirrorX(Mesh);
    }
    // Comes after the axis changes, so the base is found along the final Z axis and not along the
    // file's.
    MovePivot(Mesh, static_cast<EImportMeshToolPivotMode>(PivotMode));
    // Reverses the triangles when exactly one of the two is set. With both, the reversals cancel
    // out and the order stays as built.
    if (bInvert != bMirror)
    {
        Mesh.ReverseOrientation(true);
    }
    // The file's own normals are kept if it has any. Otherwise they are computed last, because
    // they depend on the final triangle order.
    if (Data.Normals.empty())
    {
        ComputeVertexNormals(Mesh);
    }
    TargetMesh = std::move(Mesh);
    return true;
}

std::unique_ptr<FDynamicMeshOperator> FImportMeshOpFactory::MakeNewOperator()
{
    auto Op = std::make_unique<FImportMeshOp>();
    Op->Content = Content;
    // Settings are copied into the operator as plain values, so it works with the options as they
    // were when it was made. Without a tool or option set the operator keeps its defaults.
    if (Tool && Tool->TransformOptions)
    {
        const UImportMeshTool_TransformOptions& Transform = *Tool->TransformOptions;
        // Inches with a scale of 2 give 2.54 * 2 = 5.08 units for each unit in the file.
        Op->UnitScale = GetSourceUnitFactor(Transform.SourceUnits) * Transform.Scale;
        Op->UpMode = int32(Transform.UpTransform);
        Op->HandedMode = int32(Transform.HandedTransform);
        Op->bInvert = Transform.bInvert;
        Op->PivotMode = int32(Transform.PivotLocation);
    }
    if (Tool && Tool->OBJFormatOptions)
    {
        Op->GroupMode = int32(Tool->OBJFormatOptions->GroupMode);
    }
    // The mesh stays in its own space; the tool places it through the preview's transform.
    Op->SetResultTransform(FTransformSRT3d::Identity());
    return Op;
}
