// Writers that hand a dynamic mesh to the engine's other mesh components: flattened into one
// procedural section (three vertices per triangle, so every corner keeps its own normal and UV), or
// baked into a static mesh asset through a mesh description and the static-mesh build.
#pragma once

#include "Components/ProceduralMeshComponent.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Engine/StaticMesh.h"

namespace RTGUtils
{
/** Replaces the component's sections by section 0 made from Mesh. Normals come from the primary normal
    layer, else per-vertex from area- and angle-weighted triangle normals, or face normals where
    bUseFaceNormals or the mesh has attributes but no normal layer. */
void WriteMeshToProceduralComponent(UProceduralMeshComponent* Component, const UE::Geometry::FDynamicMesh3& Mesh, bool bUseFaceNormals,
                                    bool bUseUV0, bool bUseVertexColors, bool bCreateCollision);

/** Rebuilds the asset's render mesh from Mesh. */
void WriteMeshToStaticMesh(UStaticMesh* StaticMesh, const UE::Geometry::FDynamicMesh3& Mesh);
} // namespace RTGUtils
