#pragma once

// The preview computation of the tool core's mesh import: the shared record of a read OBJ file, the
// operator that builds a dynamic mesh from it with a snapshot of the import options (units and
// scale, up axis, handedness, orientation, pivot, polygroup source), and the factory that makes one
// operator per computation. An operator reads only its snapshot and its own reference to the record,
// so a new file may be read while it runs on a worker thread.

#include "CoreMinimal.h"
#include "ModelingOperators.h"
#include "ZVMeshGeneratorOp.h"
#include "ZorvaneIO/OBJFormatData.h"

#include <memory>

class UImportMeshTool;

/** One read OBJ file; never changed once made. */
struct FImportMeshContent
{
    ZV::OBJFormatData OBJData;
};

class FImportMeshOp : public FZVMeshGeneratorOp
{
public:
    std::shared_ptr<const FImportMeshContent> Content;
    int32 UpMode = 0;     // EImportMeshToolUpMode
    int32 HandedMode = 1; // EImportMeshHandedMode
    double UnitScale = 1.0;
    bool bInvert = true;
    int32 PivotMode = 0; // EImportMeshToolPivotMode
    int32 GroupMode = 0; // EImportMeshToolGroupLayerType

    /** False, leaving TargetMesh alone, when there is no content. */
    bool GenerateMesh(UE::Geometry::FDynamicMesh3& TargetMesh, FProgressCancel* Progress) override;
};

class FImportMeshOpFactory : public IDynamicMeshOperatorFactory
{
public:
    explicit FImportMeshOpFactory(UImportMeshTool* InTool) : Tool(InTool) {}

    /** An operator with the tool's current options and content; identity result transform. */
    std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override;

    UImportMeshTool* Tool = nullptr;
    /** Null until a file has been read. */
    std::shared_ptr<const FImportMeshContent> Content;
};
