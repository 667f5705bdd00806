// Sub-mesh extraction: a new mesh holding some triangles of a source mesh with every attribute
// they carry (per-vertex normals, colours and UVs, triangle groups, every UV and normal layer,
// colours, material ids and polygroup layers), in the source's attribute layout.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/MeshIndexMappings.h"

#include <cstdint>
#include <vector>

namespace UE::Geometry
{
/** Gives Target the per-vertex layers, triangle groups and attribute layers of Source (cleared). */
void EnableMatchingMeshLayout(FDynamicMesh3& Target, const FDynamicMesh3& Source);

/** A compact mesh of Triangles of Source (ids that are not triangles are skipped), in the order
    given, with only the vertices and attribute elements they use. Triangle groups keep their ids.
    MapsOut, when given, receives the source-to-submesh index maps. */
FDynamicMesh3 ExtractSubmesh(const FDynamicMesh3& Source, const std::vector<int32_t>& Triangles,
                             FMeshIndexMappings* MapsOut = nullptr);
} // namespace UE::Geometry
