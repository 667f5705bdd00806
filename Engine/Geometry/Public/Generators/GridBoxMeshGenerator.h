// FGridBoxMeshGenerator: an oriented box whose six faces are grids of quads, with positions shared
// along the box edges, separate normals and UVs per face, and one polygroup per face (or per quad).
// EdgeVertices gives the vertex count along X, Y and Z, each at least 2.
// FBoxSphereGenerator maps such a box onto a sphere of Radius.
#pragma once

#include "Generators/MeshShapeGenerator.h"
#include "OrientedBoxTypes.h"

namespace UE::Geometry
{
class FGridBoxMeshGenerator : public FMeshShapeGenerator
{
public:
    FOrientedBox3d Box;
    FIndex3i EdgeVertices = FIndex3i(8, 8, 8);
    bool bPolygroupPerQuad = false;
    // UVs of each face keep the face's aspect ratio (the longest side spans 0..1).
    bool bScaleUVByAspectRatio = true;

    FMeshShapeGenerator& Generate() override;

protected:
    // Hook for subclasses: final position and normal of a vertex from its box-frame point (in [-1, 1] per axis).
    virtual void MapVertex(const FVector3d& UnitBoxPoint, FVector3d& PositionOut, FVector3f* NormalOut) const;
};

class FBoxSphereGenerator : public FGridBoxMeshGenerator
{
public:
    double Radius = 1.0;

protected:
    // Cube-to-sphere mapping that spreads the grid evenly; the normal is the radial direction.
    void MapVertex(const FVector3d& UnitBoxPoint, FVector3d& PositionOut, FVector3f* NormalOut) const override;
};

// Eight vertices and twelve triangles, with per-face normals, UVs and polygroups.
class FMinimalBoxMeshGenerator : public FMeshShapeGenerator
{
public:
    FOrientedBox3d Box;
    FMeshShapeGenerator& Generate() override;
};
} // namespace UE::Geometry
