// The grid meshing function: the script options become the conversion operator's settings (UV
// generation off), the operator runs once on a private copy of the grid, and the result replaces
// the target's mesh in one edit.

#include "ModelGridMeshingFunctions.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/MeshNormals.h"
#include "GridActor/ZVModelGrid.h"
#include "UDynamicMesh.h"
#include "UObject/Reflection.h"
#include "ZVMeshConversionOp.h"
#include "ZVScriptSupport.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <memory>

BEGIN_OBJECT_CLASS(UZVScriptLibrary_ModelGridMeshing, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(GenerateMeshForModelGridV1)
END_OBJECT_CLASS()

using namespace ZVScript;

namespace
{
void ConfigureConversion(FZVMeshConversionOp& Op, const FModelGridMeshingOptionsV1& Options)
{
    const int32 Removal = int32(Options.HiddenRemoval);
    Op.bFlipOrientation = false;
    Op.bRemoveFacePairs = Removal >= int32(EModelGridHiddenRemovalStrategy::RemoveIdenticalFacePairs);
    Op.bRemoveHiddenGeometry = Options.HiddenRemoval == EModelGridHiddenRemovalStrategy::RemoveAllHiddenAreas;
    Op.bSimplifyPlanar = Options.bSimplifyMesh;
    Op.bKeepColorBorders = Options.bPreserveColorBorders;
    Op.bKeepMaterialBorders = Options.bPreserveMaterialBorders;
    Op.UVMode = FZVMeshConversionOp::UVKeep;
    Op.PackResolution = 512;
}
} // namespace

UZVModelGrid* UZVScriptLibrary_ModelGridMeshing::GenerateMeshForModelGridV1(UZVModelGrid* TargetGrid, UDynamicMesh* TargetMesh,
                                                                           const FModelGridMeshingOptionsV1& Options)
{
    if (!TargetGrid)
    {
        WarnTargetGridNull("GenerateMeshForModelGridV1");
        return nullptr;
    }
    if (!TargetMesh)
    {
        WarnParameterNull("GenerateMeshForModelGridV1", "TargetMesh");
        return TargetGrid;
    }
    auto GridCopy = std::make_shared<ZV::ModelGrid>();
    TargetGrid->ProcessGrid([&](const ZV::ModelGrid& Cells) { GridCopy->CopyFrom(Cells); });

    FZVMeshConversionOp Op;
    Op.SourceGrid = GridCopy;
    ConfigureConversion(Op, Options);
    UE::Geometry::FDynamicMesh3 Result;
    Op.GenerateMesh(Result, nullptr);
    // Only a simplification invalidates the normals the conversion wrote; they are split where
    // faces meet at more than two degrees, so flat regions stay flat.
    if (Options.bSimplifyMesh)
        UE::Geometry::FMeshNormals::InitializeMeshToAngleThresholdNormals(&Result, 2.0);
    TargetMesh->EditMesh([&](UE::Geometry::FDynamicMesh3& Mesh) { Mesh = std::move(Result); });
    return TargetGrid;
}
