// FMeshNormals: vertex, triangle and overlay normals of a dynamic mesh, and the standard ways of
// setting up a normal overlay (one element per vertex, per triangle, or split at sharp edges or
// polygroup borders). Weighting by area uses the triangle's area; by angle, its interior angle at the vertex.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <vector>

namespace UE::Geometry
{
class FMeshNormals
{
public:
    FMeshNormals() = default;
    explicit FMeshNormals(const FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    void SetMesh(const FDynamicMesh3* InMesh) { Mesh = InMesh; }
    // Indexed by vertex id, triangle id or element id, depending on the last Compute call.
    const std::vector<FVector3d>& GetNormals() const { return Normals; }
    std::vector<FVector3d>& GetNormals() { return Normals; }
    const FVector3d& operator[](int32_t Index) const { return Normals[size_t(Index)]; }

    // One normal per vertex id from its triangles (zero for unused vertices).
    void ComputeVertexNormals(bool bWeightByArea = true, bool bWeightByAngle = true);
    // One unit normal per triangle id.
    void ComputeTriangleNormals();
    // One normal per element id of the overlay, from the triangles that use the element.
    void ComputeOverlayNormals(const FDynamicMeshNormalOverlay* NormalOverlay, bool bWeightByArea = true, bool bWeightByAngle = true);
    // Writes vertex normals into the mesh's per-vertex normals (enabling them).
    void CopyToVertexNormals(FDynamicMesh3* TargetMesh, bool bInvert = false) const;
    // Writes element normals (from ComputeOverlayNormals) into the overlay.
    void CopyToOverlay(FDynamicMeshNormalOverlay* NormalOverlay, bool bInvert = false) const;

    static FVector3d ComputeVertexNormal(const FDynamicMesh3& Mesh, int32_t VertexID, bool bWeightByArea = true, bool bWeightByAngle = true);
    static FVector3d ComputeOverlayNormal(const FDynamicMesh3& Mesh, const FDynamicMeshNormalOverlay* NormalOverlay, int32_t ElementID);
    // Computes and stores per-vertex normals on the mesh.
    static void QuickComputeVertexNormals(FDynamicMesh3& Mesh, bool bInvert = false);
    // Recomputes every element of the primary normal overlay; false when the mesh has none.
    static bool QuickRecomputeOverlayNormals(FDynamicMesh3& Mesh, bool bInvert = false, bool bWeightByArea = true, bool bWeightByAngle = true);
    // Replaces the overlay's contents with one element per vertex, holding the mesh's per-vertex normals
    // when it has them (and bUseMeshVertexNormalsIfAvailable), else computed ones.
    static void InitializeOverlayToPerVertexNormals(FDynamicMeshNormalOverlay* NormalOverlay, bool bUseMeshVertexNormalsIfAvailable = true);
    // Replaces the overlay's contents with three elements per triangle, all holding its face normal.
    static void InitializeOverlayToPerTriangleNormals(FDynamicMeshNormalOverlay* NormalOverlay);
    // Enables the attribute set when needed and makes the primary normals flat per triangle.
    static void InitializeMeshToPerTriangleNormals(FDynamicMesh3* Mesh);
    // Rebuilds the overlay's elements so that triangles share a normal across an edge only when the angle
    // between their face normals is at most AngleThresholdDeg; values are then computed.
    static void InitializeOverlayTopologyFromOpeningAngle(const FDynamicMesh3* Mesh, FDynamicMeshNormalOverlay* NormalOverlay, double AngleThresholdDeg);
    // Enables the attribute set when needed and splits the primary normals at edges sharper than AngleThresholdDeg.
    static void InitializeMeshToAngleThresholdNormals(FDynamicMesh3* Mesh, double AngleThresholdDeg);
    // The same with sharing only between triangles of the same triangle group.
    static void InitializeOverlayTopologyFromFaceGroups(const FDynamicMesh3* Mesh, FDynamicMeshNormalOverlay* NormalOverlay);

private:
    const FDynamicMesh3* Mesh = nullptr;
    std::vector<FVector3d> Normals;
};
} // namespace UE::Geometry
