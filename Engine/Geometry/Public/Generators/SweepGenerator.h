// FGeneralizedCylinderGenerator: sweeps a 2D cross-section along a 3D path.
// The section's X and Y map to the X and Y axes of a frame that travels along the path: it starts as
// InitialFrame turned so that its Z follows the path's first tangent, and is carried from point to point
// by the smallest rotation between successive tangents. A looped path closes on itself (no caps);
// otherwise both ends are capped when bCapped. Triangles face away from the path whichever way the
// section is wound.
#pragma once

#include "Generators/MeshShapeGenerator.h"
#include "Math/Frame3.h"
#include "Polygon/Polygon2.h"

#include <vector>

namespace UE::Geometry
{
class FGeneralizedCylinderGenerator : public FMeshShapeGenerator
{
public:
    FPolygon2d CrossSection;
    std::vector<FVector3d> Path;
    FFrame3d InitialFrame;
    bool bCapped = false;
    bool bLoop = false;
    bool bPolygroupPerQuad = false;

    // Needs at least 3 section points and 2 path points; otherwise it generates nothing.
    FMeshShapeGenerator& Generate() override;
};
} // namespace UE::Geometry
