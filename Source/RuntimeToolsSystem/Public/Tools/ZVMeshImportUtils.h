#pragma once

// The mesh import's conversions from file records to dynamic meshes, its material builders, and the
// resolution of file names found inside model files. Mesh builders run on worker threads and touch
// only their arguments; the material builders create engine objects and run on the game thread.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"
#include "Tools/ZVAppImportMeshContent.h"
#include "Util/UnfilledArray.h"

#include <cstdint>
#include <span>
#include <vector>

class UMaterialInterface;
class UZVMaterial;
class UZVMaterialSet;
class UZVSceneSubsystem;

namespace ZVMeshImportUtils
{
/** A glTF node transform: p maps to Linear * p + Translation (Linear stored by rows). */
struct FGLTFWorldTransform
{
    double Linear[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    FVector3d Translation = FVector3d(0, 0, 0);

    FVector3d TransformPoint(const FVector3d& P) const { return TransformVector(P) + Translation; }
    FVector3d TransformVector(const FVector3d& V) const;
    /** This (parent) applied after Local. */
    FGLTFWorldTransform Compose(const FGLTFWorldTransform& Local) const;
};

/** Builds the mesh of an OBJ file's records: positions times Scale, normals and UVs as overlays,
    material IDs clamped to 0..64, groups by Options.GroupMode, welded on request. Faces with a
    position index outside the positions are skipped. False only when the data exceeds the mesh's
    32-bit id space. */
bool BuildDynamicMeshFromOBJ(const ZV::OBJFormatData& Data, double Scale, const ZV::OBJBuildOptions& Options,
                             UE::Geometry::FDynamicMesh3& Out);

/** The mesh of the first node (depth-first, pre-order, document order) of the document's scene that
    names a valid mesh, with that node's world transform. Each node is expanded once, so cyclic
    "children" end the walk. Without such a node: mesh 0 with the identity when there are meshes,
    else false. */
bool FindFirstGLTFMeshNode(const ZV::GLTF::Document& Document, int32& MeshIndexOut, FGLTFWorldTransform& WorldOut);

/** The node's "matrix", or its rotation × scale with its translation (a zero quaternion is no rotation). */
FGLTFWorldTransform GetGLTFNodeLocalTransform(const ZV::GLTF::Node& Node);

/** The first element of a tightly packed float accessor of ComponentCount components, with its element
    count, or null when the accessor is missing, sparse, not float, not of that size, strided or
    outside its buffer. The bytes need not be aligned: read them with memcpy. */
const uint8_t* GetGLTFFloatAccessorData(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                        int32 AccessorIndex, int32 ComponentCount, int32& CountOut);

/** Builds one glTF mesh: the vertices of every triangle-list, strip or fan primitive (indexed, or its
    vertices in order when it has no "indices") under World, times Scale; normals, UVs and
    colours as the options allow; primitive number as group, its material (clamped 0..64) as material ID.
    Index values outside their primitive's vertices drop that triangle. False only for an invalid mesh
    index or data beyond the mesh's 32-bit id space. */
bool BuildDynamicMeshFromGLTFMesh(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                  int32 MeshIndex, const FGLTFWorldTransform& World, double Scale,
                                  const ZVGLTFImportOptions& Options, UE::Geometry::FDynamicMesh3& Out);

/** Replaces the triangle groups by one group per connected component; with bSplitAtUVSeams, components
    do not cross seams of UV layer 0 (UV islands). */
void SetGroupsFromConnectedTriangles(UE::Geometry::FDynamicMesh3& Mesh, bool bSplitAtUVSeams);

/** Sets the primary normals to one element per vertex: the area- and angle-weighted normal of its
    triangles (computed in parallel). Enables the attribute set when needed. */
void InitializePerVertexNormals(UE::Geometry::FDynamicMesh3& Mesh);
/** The parts of the vertex normals that each triangle of a list gives alone, indexed by list position:
    its area normal (twice its area along its normal) and its three corners' angle weights. */
struct FTriangleNormalTerms
{
    UE::Geometry::TUnfilledArray<FVector3d> AreaNormals;
    UE::Geometry::TUnfilledArray<FVector3f> CornerAngles;
    size_t NumTriangles = 0;
};
/** The terms of Triangles over Positions (every index a position), in parallel. Needs no edges, so it
    may run while a mesh of those positions appends the list. */
void ComputeTriangleNormalTerms(std::span<const FVector3d> Positions, std::span<const UE::Geometry::FIndex3i> Triangles,
                                FTriangleNormalTerms& Out);
/** InitializePerVertexNormals from the terms of the list the mesh was built from, bit for bit the same.
    False, changing nothing, unless the mesh took that whole list (one triangle per term, ids in order). */
bool InitializePerVertexNormals(UE::Geometry::FDynamicMesh3& Mesh, const FTriangleNormalTerms& Terms);
/** The angle (0 to pi) whose sine and cosine are proportional to Sine (>= 0) and Cosine, to within 2e-5
    radians: a corner's weight in the vertex normals. */
double FastAngle(double Sine, double Cosine);

/** Welds coincident boundary edges (ends within 1e-9 of the mesh's size: the larger of its extent and
    its largest coordinate) and compacts the mesh. */
void WeldCoincidentEdges(UE::Geometry::FDynamicMesh3& Mesh, bool bWeldAttributes);

/** Triangulates one polygon face (3 or more corners) by ear clipping in the polygon's own plane,
    keeping its winding; TrianglesOut receives corner triples (indices into Corners). */
void TriangulatePolygon(const std::vector<FVector3d>& Corners, std::vector<UE::Geometry::FIndex3i>& TrianglesOut);

// ---- Materials (game thread) ------------------------------------------------------------------------

/** The scene material set of the OBJ materials that the mesh's triangles use, indexed by material ID
    (entries of IDs without a material are null), and the preview's per-ID materials in ListOut
    (the selection material where an ID has none). Null, with ListOut empty, when nothing is used. */
UZVMaterialSet* BuildOBJMaterialSet(const FZVAppImportMeshContent& Content, const UE::Geometry::FDynamicMesh3& Mesh,
                                    UZVSceneSubsystem* Scene, std::vector<UMaterialInterface*>& ListOut);

/** The same for glTF materials: material ID i is glTF material i. */
UZVMaterialSet* BuildGLTFMaterialSet(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                     const UE::Geometry::FDynamicMesh3& Mesh, UZVSceneSubsystem* Scene,
                                     std::vector<UMaterialInterface*>& ListOut);

/** A new scene material (outer: Set) with the glTF material's name, metallic and roughness values and
    its decoded base-colour texture when there is one. */
UZVMaterial* CreateMaterialFromGLTF(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                    const ZV::GLTF::Material& Material, UZVMaterialSet* Set);

/** The encoded bytes of a glTF image: its buffer view, or the file its "uri" names inside the model's
    folder tree. False for a data uri, a missing link or an unreadable file. */
bool GetGLTFImageBytes(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                       const ZV::GLTF::Image& Image, std::vector<uint8_t>& BytesOut);

// ---- Paths named inside model files ---------------------------------------------------------------

/** Gives every edge-connected fan of triangles around a bowtie vertex (one where fans meet only at
    the point) a vertex of its own at the same position; the fan with the lowest triangle id keeps
    the old vertex. A triangle soup welded at its coincident points becomes one welded at its coincident
    edges this way: shells that only touch at a corner no longer share a vertex (nor its normal).
    Returns the number of vertices added. Finds the bowties in parallel. */
int32 SplitBowtieVertices(UE::Geometry::FDynamicMesh3& Mesh);

/** The regular file that a path written inside a model file names: Written resolved against
    ReferringFolder, or else the bare file name of Written in ReferringFolder and then in ModelFolder.
    Only files inside ModelFolder's tree (links resolved) are accepted; empty when none is. An empty
    folder is the current folder (a model opened by a bare relative name). */
FString ResolveReferencedFile(const FString& ModelFolder, const FString& ReferringFolder, const FString& Written);
} // namespace ZVMeshImportUtils
