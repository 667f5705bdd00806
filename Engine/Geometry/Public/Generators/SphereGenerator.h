// FSphereGenerator: a latitude-longitude sphere centred on the origin.
// NumPhi rings from pole to pole (poles included) and NumTheta points per ring, each at least 3:
// (NumPhi - 2) * NumTheta + 2 vertices, 2 * NumTheta * (NumPhi - 2) triangles, one normal per vertex,
// and 2 * NumTheta + (NumPhi - 2) * (NumTheta + 1) UV elements (the seam column is doubled, each pole
// triangle has its own pole UV).
#pragma once

#include "Generators/MeshShapeGenerator.h"

namespace UE::Geometry
{
class FSphereGenerator : public FMeshShapeGenerator
{
public:
    double Radius = 1.0;
    int32_t NumPhi = 8;    // rings from pole to pole, poles counted
    int32_t NumTheta = 16; // points around each ring
    bool bPolygroupPerQuad = false;

    FMeshShapeGenerator& Generate() override;
};
} // namespace UE::Geometry
