#pragma once

// A grid into one engine dynamic mesh, through the grid mesher: one chunk mesh per grid block,
// written into the mesh in the mesher's order in one bulk pass.

#include "DynamicMesh/DynamicMesh3.h"
#include "ZorvaneGrid/ModelGrid.h"
#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <memory>

class FProgressCancel;

/** Replaces OutMesh by the mesh of every modified cell of Grid: triangle groups, primary colours and
    normals always, material ids and one UV layer when asked for. MaterialSet maps cell materials to
    material ids (may be empty). When Progress (may be null) reports cancellation, OutMesh is left
    empty with those parts enabled. Runs the mesher's parallel loops; Grid must not change meanwhile. */
void ConvertModelGridToDynamicMesh(const ZV::ModelGrid& Grid, UE::Geometry::FDynamicMesh3& OutMesh, bool bWithMaterialIDs, bool bWithUVs,
                                   std::shared_ptr<const ZV::IModelGridMaterialMap> MaterialSet, FProgressCancel* Progress);
/** The same without a material set. */
void ConvertModelGridToDynamicMesh(const ZV::ModelGrid& Grid, UE::Geometry::FDynamicMesh3& OutMesh, bool bWithMaterialIDs, bool bWithUVs,
                                   FProgressCancel* Progress);
