#pragma once

// Turns one dynamic mesh with its scene materials into a glTF 2.0 document and the bytes of its
// binary chunk, ready for ZV::GLTF::WriteGLBFile: one scene, one node, one mesh, one primitive per
// material group, a shared vertex set of positions, normals, first UVs and, when the mesh has
// colours, COLOR_0 (32-bit floats), 32-bit indices, and base-colour textures stored in the binary
// chunk as JPEG or PNG.

#include "CoreMinimal.h"
#include "ZorvaneIO/GLTFDocument.h"

#include <cstdint>
#include <vector>

class FImage;
class UZVMaterialSet;
namespace UE::Geometry
{
class FDynamicMesh3;
}
namespace ZV
{
class ResultMessages;
}

/** One exported vertex: 32 bytes, tightly packed. */
struct FGLBExportVertex
{
    float Position[3];
    float Normal[3];
    float UV[2];
};
static_assert(sizeof(FGLBExportVertex) == 32);

/** The welded vertex set of a mesh and its triangles. */
struct FGLBExportVertexBuffers
{
    std::vector<FGLBExportVertex> Vertices;
    /** Three per triangle, indices into Vertices. */
    std::vector<uint32> TriangleIndices;
    /** One per triangle: its material ID; 0 when the mesh has no material IDs, as it is drawn
        with its first material. */
    std::vector<int32> TriangleMaterialIDs;
    /** One RGBA colour per vertex when the mesh has a primary colour overlay (white where a triangle
        has no colour elements); empty otherwise. */
    std::vector<FVector4f> Colors;
};

/** Fills Buffers (cleared first) with one vertex per distinct (vertex, normal element, UV element,
    colour element) corner, in order of first use over the triangles in increasing ID. A corner
    without a normal element gets its triangle's face normal and is never shared with another
    triangle; a corner without a UV element gets (0, 0). The face normal points to the triangle's
    front as the engine sees it, (C - A) x (B - A); bMirrored tells that the positions were mirrored
    since (the handedness conversion, a negative scale), which turns that into (B - A) x (C - A). */
void BuildExportVertexBuffers(const UE::Geometry::FDynamicMesh3& Mesh, FGLBExportVertexBuffers& Buffers,
                              bool bMirrored = false);

/** "image/jpeg" when bJPEG, else "image/png". */
const char* GetImageMimeType(bool bJPEG);

/** Encodes Image (any pixel format, converted to 8-bit BGRA sRGB) as JPEG (quality 90) or PNG
    into Bytes (cleared first). False, with Bytes empty, for an image without pixels or when
    encoding fails. */
bool EncodeBaseColorImage(const FImage& Image, bool bJPEG, std::vector<uint8>& Bytes);

/** Builds Document (reset first) and BinaryData (cleared first) from Mesh. Materials and their
    base-colour textures are written only when bMaterials is set and MaterialSet (may be null)
    holds materials; the mesh's material IDs index MaterialSet->Materials. Adds to Messages an
    error for an empty mesh or one too large for a GLB file (then returns false and leaves the
    document without content) and a warning for each texture that cannot be encoded. bMirrored as
    for BuildExportVertexBuffers. */
bool BuildGLBExportDocument(const UE::Geometry::FDynamicMesh3& Mesh, const UZVMaterialSet* MaterialSet, bool bMaterials,
                            bool bJPEG, ZV::GLTF::Document& Document, std::vector<uint8>& BinaryData,
                            ZV::ResultMessages& Messages, bool bMirrored = false);
