// The primitive shapes UGeneratedMesh appends: each is generated into one temporary mesh in its
// generator's coordinates, moved by the append transform and appended in one step.
#include "GeneratedMesh.h"

#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "Generators/CylinderGenerator.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "Generators/SweepGenerator.h"
#include "MeshTransforms.h"
#include "OrientedBoxTypes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace UE::Geometry;

namespace
{
// Keeps the order of the points, which sets the winding of the cross section.
FPolygon2d ToPolygon(const std::vector<FVector2D>& Points)
{
    FPolygon2d Polygon;
    for (const FVector2D& Point : Points)
        Polygon.AppendVertex(FVector2d(Point.X, Point.Y));
    return Polygon;
}

// A closed circle of Steps points in the XY plane, the first on +X.
std::vector<FVector3d> CirclePath(double Radius, int32 Steps)
{
    std::vector<FVector3d> Path;
    Path.reserve(size_t(Steps));
    for (int32 Index = 0; Index < Steps; ++Index)
    {
        // Dividing by Steps, not Steps - 1, stops one step short of the start, so the first point
        // is not repeated; the looping sweep joins the ends. Radius 10 and 4 steps give (10, 0),
        // (0, 10), (-10, 0) and (0, -10).
        const double Angle = 2.0 * std::numbers::pi * double(Index) / double(Steps);
        Path.emplace_back(Radius * std::cos(Angle), Radius * std::sin(Angle), 0.0);
    }
    return Path;
}
}

UGeneratedMesh* UGeneratedMesh::AppendAxisBox(FVector Min, FVector Max, int32 StepsX, int32 StepsY, int32 StepsZ)
{
    FGridBoxMeshGenerator Box;
    // The oriented box takes a centre and half extents: a side from 2 to 10 becomes centre 6 and
    // half extent 4.
    Box.Box = FOrientedBox3d((Min + Max) * 0.5, (Max - Min) * 0.5);
    // Negative counts are raised to zero before they reach the generator.
    Box.EdgeVertices = FIndex3i(std::max(StepsX, 0), std::max(StepsY, 0), std::max(StepsZ, 0));
    Box.Generate();
    AppendMeshWithAppendTransform(FDynamicMesh3(&Box));
    return this;
}

UGeneratedMesh* UGeneratedMesh::AppendBox(FBox Box, int32 StepsX, int32 StepsY, int32 StepsZ)
{
    return AppendAxisBox(Box.Min, Box.Max, StepsX, StepsY, StepsZ);
}

UGeneratedMesh* UGeneratedMesh::AppendSphereBox(float Radius, int32 Steps)
{
    FBoxSphereGenerator Sphere;
    // Equal extents and equal edge counts treat the three axes alike; the size of the sphere is
    // set by Radius.
    Sphere.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(1, 1, 1));
    const int32 EdgeVertices = std::max(Steps, 0);
    Sphere.EdgeVertices = FIndex3i(EdgeVertices, EdgeVertices, EdgeVertices);
    Sphere.Radius = double(Radius);
    Sphere.Generate();
    AppendMeshWithAppendTransform(FDynamicMesh3(&Sphere));
    return this;
}

UGeneratedMesh* UGeneratedMesh::AppendSphere(float Radius, int32 Slices, int32 Stacks)
{
    FSphereGenerator Sphere;
    Sphere.Radius = double(Radius);
    // Three is the fewest samples that can go round a circle, so smaller or negative requests are
    // raised to it.
    Sphere.NumTheta = std::max(Slices, 3);
    Sphere.NumPhi = std::max(Stacks, 3);
    Sphere.Generate();
    AppendMeshWithAppendTransform(FDynamicMesh3(&Sphere));
    return this;
}

UGeneratedMesh* UGeneratedMesh::AppendCylinder(float Radius, float Height, int32 Slices, int32 Stacks, bool bCapped)
{
    // A cylinder is a cone with two equal radii, so both share one generator setup.
    return AppendCone(Radius, Radius, Height, Slices, Stacks, bCapped);
}

UGeneratedMesh* UGeneratedMesh::AppendCone(float BaseRadius, float TopRadius, float Height, int32 Slices, int32 Stacks, bool bCapped)
{
    FCylinderGenerator Cylinder;
    // Index 0 is the base ring and index 1 the top ring.
    Cylinder.Radius[0] = double(BaseRadius);
    Cylinder.Radius[1] = double(TopRadius);
    Cylinder.Height = double(Height);
    Cylinder.AngleSamples = Slices;
    Cylinder.LengthSamples = Stacks;
    Cylinder.bCapped = bCapped;
    Cylinder.Generate();
    AppendMeshWithAppendTransform(FDynamicMesh3(&Cylinder));
    return this;
}

UGeneratedMesh* UGeneratedMesh::AppendExtrusion(const std::vector<FVector2D>& Polygon, float Height, bool bCapped)
{
    // Fewer than three points enclose no area, so the mesh is returned unchanged.
    if (Polygon.size() < 3)
        return this;
    FGeneralizedCylinderGenerator Sweep;
    Sweep.CrossSection = ToPolygon(Polygon);
    // The path starts at zero, so the solid stands on the XY plane of its own coordinates and is
    // not centred on it: a Height of 50 spans Z from 0 to 50.
    Sweep.Path = {FVector3d(0, 0, 0), FVector3d(0, 0, double(Height))};
    Sweep.InitialFrame = FFrame3d();
    Sweep.bCapped = bCapped;
    Sweep.bLoop = false;
    Sweep.bPolygroupPerQuad = true;
    Sweep.Generate();
    AppendMeshWithAppendTransform(FDynamicMesh3(&Sweep));
    return this;
}

UGeneratedMesh* UGeneratedMesh::AppendRevolvePolygon(const std::vector<FVector2D>& Polygon, float Radius, int32 RevolveSteps)
{
    if (Polygon.size() < 3)
        return this;
    // A circle needs three points to enclose anything; fewer steps would leave the sweep no path.
    const std::vector<FVector3d> Path = CirclePath(double(Radius), std::max(RevolveSteps, 3));
    FGeneralizedCylinderGenerator Sweep;
    Sweep.CrossSection = ToPolygon(Polygon);
    Sweep.Path = Path;
    // Starts the frame at the first circle point, (Radius, 0, 0), so polygon coordinates are
    // offsets from the circle and not from the centre of revolution.
    Sweep.InitialFrame = FFrame3d(Path.front());
    // A closed loop has no ends to cap.
    Sweep.bCapped = false;
    Sweep.bLoop = true;
    Sweep.bPolygroupPerQuad = true;
    Sweep.Generate();
    AppendMeshWithAppendTransform(FDynamicMesh3(&Sweep));
    return this;
}

// Builds a circular section and revolves it. The two counts treat small values differently: a
// SectionSlices below 3 yields too few points and AppendRevolvePolygon appends nothing, while a
// CircleSlices below 3 is raised to 3.
UGeneratedMesh* UGeneratedMesh::AppendTorus(float Radius, float SectionRadius, int32 CircleSlices, int32 SectionSlices)
{
    std::vector<FVector2D> Section;
    for (int32 Index = 0; Index < SectionSlices; ++Index)
    {
        const double Angle = 2.0 * std::numbers::pi * double(Index) / double(SectionSlices);
        Section.emplace_back(double(SectionRadius) * std::cos(Angle), double(SectionRadius) * std::sin(Angle));
    }
    return AppendRevolvePolygon(Section, Radius, CircleSlices);
}

UGeneratedMesh* UGeneratedMesh::AppendTiled(UGeneratedMesh* OtherMesh, const FTransform& Transform, int32 RepeatCount, bool bApplyBefore)
{
    if (!OtherMesh)
        return this;
    // Working on a copy leaves OtherMesh unchanged and lets a mesh be tiled onto itself, since the
    // source does not grow as copies are added.
    FDynamicMesh3 Working(OtherMesh->GetMesh());
    const FTransformSRT3d Step(Transform);
    // The step accumulates in Working. For a translation of 100 along X and three repeats, the
    // copies sit at 0, 100 and 200, or at 100, 200 and 300 with bApplyBefore. A count of zero or
    // less appends nothing.
    for (int32 Copy = 0; Copy < RepeatCount; ++Copy)
    {
        if (bApplyBefore)
            MeshTransforms::ApplyTransform(Working, Step, false);
        FMeshIndexMappings UnusedMaps;
        // Appends straight to the mesh, without the append transform the other shapes go through.
        // That is why this method invalidates the spatial caches itself after the loop.
        FDynamicMeshEditor(Mesh.get()).AppendMesh(&Working, UnusedMaps);
        if (!bApplyBefore)
            MeshTransforms::ApplyTransform(Working, Step, false);
    }
    InvalidateSpatialCaches();
    return this;
}
