#pragma once

// FZVMeshConversionOp: a grid into a finished triangle mesh. The grid is meshed, chunk seams are
// welded, and the chosen clean-up steps follow in a fixed order: coincident face pairs, hidden
// geometry, planar simplification with planar UVs, orientation flip, a second weld, polygroups by
// face angle, and the UV treatment of layer 0.

#include "ZVMeshGeneratorOp.h"

#include "ZorvaneGrid/ModelGrid.h"

#include <memory>

class FZVMeshConversionOp : public FZVMeshGeneratorOp
{
public:
    enum EUVMode : int32_t
    {
        UVKeep = 0,
        UVClear = 1,
        UVPack = 2,
        UVGridAtlas = 3,
    };

    /** The grid to mesh; read only, and nobody may edit it while the operator runs. */
    std::shared_ptr<ZV::ModelGrid> SourceGrid;
    bool bFlipOrientation = false;
    bool bRemoveFacePairs = false;
    /** Merges the mesh with itself (self-union) so that faces hidden inside it go; kept only when the union is whole. */
    bool bRemoveHiddenGeometry = false;
    bool bSimplifyPlanar = false;
    /** Simplification keeps edges across which the colour changes. */
    bool bKeepColorBorders = false;
    /** Simplification keeps edges across which the material id changes. */
    bool bKeepMaterialBorders = false;
    bool bGeneratePolygroups = false;
    /** Face-angle tolerance of the polygroups, degrees. */
    float PolygroupAngle = 2.0f;
    /** One of EUVMode; other values leave the UVs alone. */
    int32_t UVMode = UVKeep;
    /** Texture resolution of UVPack. */
    int32_t PackResolution = 512;
    /** UVGridAtlas: texels along the shortest cell side, clamped to [1, 2048]. */
    int32_t AtlasTexelsPerCell = 16;
    /** UVGridAtlas: gap between islands in texels, clamped to [0, 64]. */
    int32_t AtlasPadding = 2;
    /** UVGridAtlas output: both receive the atlas size in texels when the atlas succeeds. */
    int32_t AtlasSizeOut = 0;
    int32_t AtlasSizeOut2 = 0;

    /** Builds the mesh into a local mesh and copies it into TargetMesh. Progress (may be null) is
        polled between steps: when it asks to stop, TargetMesh is left untouched and false returned.
        False also without a source grid. */
    bool GenerateMesh(UE::Geometry::FDynamicMesh3& TargetMesh, FProgressCancel* Progress) override;

private:
    void ApplyUVMode(UE::Geometry::FDynamicMesh3& Mesh);
};
