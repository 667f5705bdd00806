// FCylinderGenerator: a cylinder or cone frustum along +Z from Z = 0 (radius Radius[0]) to Z = Height
// (radius Radius[1]), with AngleSamples points per ring (at least 3), LengthSamples extra rings between
// the ends, and optional end caps (a fan around a centre vertex). Side normals follow the slope; the
// side has one polygroup (or one per quad), each cap its own.
#pragma once

#include "Generators/MeshShapeGenerator.h"

namespace UE::Geometry
{
class FCylinderGenerator : public FMeshShapeGenerator
{
public:
    double Radius[2] = {1.0, 1.0};
    double Height = 1.0;
    int32_t AngleSamples = 16;
    int32_t LengthSamples = 0;
    bool bCapped = false;
    bool bPolygroupPerQuad = false;

    FMeshShapeGenerator& Generate() override;
};

// FRectangleMeshGenerator: a flat grid centred on Origin spanning Width along axis IndicesMap.A and
// Height along IndicesMap.B, facing Normal (the cross of those axes must match it; +Z for the default
// axes X and Y). Vertex counts below 2 are raised to 2 (one quad, two triangles).
class FRectangleMeshGenerator : public FMeshShapeGenerator
{
public:
    FVector3d Origin = FVector3d::Zero();
    double Width = 100.0;
    double Height = 100.0;
    int32_t WidthVertexCount = 8;
    int32_t HeightVertexCount = 8;
    FVector3f Normal = FVector3f(0, 0, 1);
    FIndex2i IndicesMap = FIndex2i(0, 1);
    bool bScaleUVByAspectRatio = true;
    bool bSinglePolygroup = false;

    FMeshShapeGenerator& Generate() override;
};
} // namespace UE::Geometry
