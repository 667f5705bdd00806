#pragma once

// The proxies of the static-mesh and procedural-mesh components: each draws a geometry mesh (the
// asset's render mesh, or one made from the visible sections) through the dynamic-mesh proxy, so all
// three mesh components look alike. The factories are set while a renderer is initialised.

#include "Components/ProceduralMeshComponent.h"
#include "DynamicMesh/DynamicMesh3.h"

void RegisterMeshComponentProxyFactories();
void UnregisterMeshComponentProxyFactories();

/** The visible sections as one mesh: triangle material ids are section indices, per-vertex normals,
    UV0 and colours become overlay elements; a triangle the mesh refuses gets its own vertices. */
UE::Geometry::FDynamicMesh3 MakeProceduralSectionsMesh(const UProceduralMeshComponent& Component);
