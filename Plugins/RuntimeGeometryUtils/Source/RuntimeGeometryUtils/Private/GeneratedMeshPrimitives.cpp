// The primitive shapes UGeneratedMesh appends.
#include "GeneratedMesh.h"

#include "Generators/SphereGenerator.h"

#include <algorithm>

using namespace UE::Geometry;

UGeneratedMesh* UGeneratedMesh::AppendSphere(float Radius, int32 Slices, int32 Stacks)
{
    FSphereGenerator Sphere;
    Sphere.Radius = double(Radius);
    Sphere.NumTheta = std::max(Slices, 3);
    Sphere.NumPhi = std::max(Stacks, 3);
    Sphere.Generate();
    AppendMeshWithAppendTransform(FDynamicMesh3(&Sphere));
    return this;
}
