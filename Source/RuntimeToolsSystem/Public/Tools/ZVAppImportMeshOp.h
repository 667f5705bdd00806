#pragma once

// FZVAppImportMeshOp: the import preview's operator. It builds a dynamic mesh from one content record
// on a worker thread with the options its factory copied from the tool: source units (a file in
// centimetres whose largest extent is below 5 units is taken as metres), scale, up axis, handedness,
// pivot, orientation and normals. FZVAppImportMeshOpFactory makes one per computation.

#include "CoreMinimal.h"
#include "ModelingOperators.h"
#include "Tools/ZVAppImportMeshContent.h"

#include <memory>

class UZVAppImportMeshTool;

class FZVAppImportMeshOp : public FDynamicMeshOperator
{
public:
    /** What to build; null means no file was read. */
    std::shared_ptr<const FZVAppImportMeshContent> Content;
    EZVAppImportMeshUpMode UpTransform = EZVAppImportMeshUpMode::Unmodified;
    EZVAppImportMeshHandedMode HandedTransform = EZVAppImportMeshHandedMode::RHStoLHS;
    bool bInvert = true;
    EZVAppImportMeshPivotMode PivotLocation = EZVAppImportMeshPivotMode::FromFile;
    EZVAppImportMeshGroupLayerType GroupMode = EZVAppImportMeshGroupLayerType::FromFile;
    bool bWeldVertices = false;
    EZVAppImportMeshSourceUnits SourceUnits = EZVAppImportMeshSourceUnits::Centimeters;
    double Scale = 1.0;
    /** Set by GenerateMesh: the units after automatic detection, and their factor times Scale. */
    EZVAppImportMeshSourceUnits EffectiveUnits = EZVAppImportMeshSourceUnits::Centimeters;
    double EffectiveScale = 1.0;

    /** Starts from an empty result mesh, runs GenerateMesh and records success or failure. */
    void CalculateResult(FProgressCancel* Progress) override;
    /** Fills Result from the content; false without content, for an unknown format or when the
        format's builder fails (Result then stays empty). */
    virtual bool GenerateMesh(UE::Geometry::FDynamicMesh3& Result, FProgressCancel* Progress);
    virtual bool BuildFromOBJ(UE::Geometry::FDynamicMesh3& Result);
    virtual bool BuildFromGLTF(UE::Geometry::FDynamicMesh3& Result);
    virtual bool BuildFromSTL(UE::Geometry::FDynamicMesh3& Result);

    /** Up axis, handedness mirror, pivot, orientation, and with bInitializeNormals one normal per vertex. */
    void ApplyImportTransforms(UE::Geometry::FDynamicMesh3& Mesh, bool bInitializeNormals) const;
    /** Bounds of the content's coordinates as stored in the file (no node transforms, no scale). */
    UE::Geometry::FAxisAlignedBox3d ComputeContentBounds() const;
};

class FZVAppImportMeshOpFactory : public IDynamicMeshOperatorFactory
{
public:
    explicit FZVAppImportMeshOpFactory(UZVAppImportMeshTool* InTool) : Tool(InTool) {}

    /** A new operator with the current content and a copy of the tool's options (game thread). */
    std::unique_ptr<FDynamicMeshOperator> MakeNewOperator() override;

    UZVAppImportMeshTool* Tool = nullptr;
    /** Replaced by every successful read; operators keep the record they were made with. */
    std::shared_ptr<const FZVAppImportMeshContent> Content;
};
