// The dynamic-mesh actor's life: settings, the rebuild from them, and the edit path that keeps the
// query trees, the subclass's component and the listeners in step with the mesh.
#include "DynamicMeshBaseActor.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/MeshNormals.h"
#include "DynamicMeshOBJReader.h"
#include "GeneratedMeshPool.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "HAL/FileManager.h"
#include "Logging/Log.h"
#include "MeshTransforms.h"
#include "Misc/Paths.h"
#include "OrientedBoxTypes.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

using namespace UE::Geometry;

IMPLEMENT_ENUM(EDynamicMeshActorSourceType, "RuntimeGeometryUtils", Primitive, ImportedMesh, ExternallyGenerated)
IMPLEMENT_ENUM(EDynamicMeshActorPrimitiveType, "RuntimeGeometryUtils", Sphere, Box)
IMPLEMENT_ENUM(EDynamicMeshActorNormalsMode, "RuntimeGeometryUtils", SplitNormals, PerVertexNormals, FaceNormals)
IMPLEMENT_ENUM(EDynamicMeshActorCollisionMode, "RuntimeGeometryUtils", NoCollision, ComplexAsSimple, ComplexAsSimpleAsync, SimpleConvexHull)
IMPLEMENT_ENUM(EDynamicMeshActorBooleanOperation, "RuntimeGeometryUtils", Union, Subtraction, Intersection)

BEGIN_OBJECT_CLASS(ADynamicMeshBaseActor, "RuntimeGeometryUtils")
    CLASS_FLAGS(CLASS_Abstract)
    OBJECT_PROPERTY(SourceType, CPF_Edit)
    OBJECT_PROPERTY(NormalsMode, CPF_Edit)
    OBJECT_PROPERTY(Material, CPF_Edit)
    OBJECT_PROPERTY(bRegenerateOnTick, CPF_Edit)
    OBJECT_PROPERTY(ImportPath, CPF_Edit)
    OBJECT_PROPERTY(bReverseOrientation, CPF_Edit)
    OBJECT_PROPERTY(bCenterPivot, CPF_Edit)
    OBJECT_PROPERTY(ImportScale, CPF_Edit)
    OBJECT_PROPERTY(PrimitiveType, CPF_Edit)
    OBJECT_PROPERTY(TessellationLevel, CPF_Edit)
    OBJECT_PROPERTY(MinimumRadius, CPF_Edit)
    OBJECT_PROPERTY(BoxDepthRatio, CPF_Edit)
    OBJECT_PROPERTY(VariableRadius, CPF_Edit)
    OBJECT_PROPERTY(PulseSpeed, CPF_Edit)
    OBJECT_PROPERTY(bEnableSpatialQueries, CPF_Edit)
    OBJECT_PROPERTY(bEnableInsideQueries, CPF_Edit)
    OBJECT_PROPERTY(CollisionMode, CPF_Edit)
    OBJECT_PROPERTY(MaxHullTriangles, CPF_Edit)
    OBJECT_PROPERTY(MeshPool, CPF_Transient)
    OBJECT_PROPERTY(bEnableComputeMeshPool, CPF_Edit)
    OBJECT_FUNCTION(AllocateComputeMesh)
    OBJECT_FUNCTION(BooleanWithMesh)
    OBJECT_FUNCTION(ContainsPoint)
    OBJECT_FUNCTION(CopyFromMesh)
    OBJECT_FUNCTION(CopyFromMeshActor)
    OBJECT_FUNCTION(DistanceToPoint)
    OBJECT_FUNCTION(FreeAllComputeMeshes)
    OBJECT_FUNCTION(GetTriangleCount)
    OBJECT_FUNCTION(GetTriNormal)
    OBJECT_FUNCTION(ImportMesh)
    OBJECT_FUNCTION(IntersectRay)
    OBJECT_FUNCTION(IntersectWithMesh)
    OBJECT_FUNCTION(NearestPoint)
    OBJECT_FUNCTION(ReleaseAllComputeMeshes)
    OBJECT_FUNCTION(ReleaseComputeMesh)
    OBJECT_FUNCTION(ReleaseComputeMeshes)
    OBJECT_FUNCTION(SimplifyMeshToTriCount)
    OBJECT_FUNCTION(SolidifyMesh)
    OBJECT_FUNCTION(SubtractMesh)
    OBJECT_FUNCTION(UnionWithMesh)
END_OBJECT_CLASS()

namespace
{
// Absolute: "/…", "\\…" or a drive letter and a colon.
bool IsAbsolutePath(const FString& Path)
{
    if (Path.empty())
        return false;
    // Windows network paths count as absolute on every platform.
    if (Path[0] == '/' || (Path.size() >= 2 && Path[0] == '\\' && Path[1] == '\\'))
        return true;
    // The cast matters because isalpha is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    return Path.size() >= 2 && std::isalpha(static_cast<unsigned char>(Path[0])) && Path[1] == ':';
}

// Stands in for an import that could not be read, so the actor still shows something; its 8 x 8
// tessellation ignores TessellationLevel.
void BuildFallbackSphere(FDynamicMesh3& Mesh, double Radius)
{
    FSphereGenerator Sphere;
    Sphere.Radius = Radius;
    Sphere.NumPhi = Sphere.NumTheta = 8;
    Mesh.Copy(&Sphere.Generate());
}
}

// The box tree keeps the address of CurrentMesh and the winding tree that of MeshTree, so edits
// must change CurrentMesh in place, and the winding tree depends on the box tree being up to date.
ADynamicMeshBaseActor::ADynamicMeshBaseActor() : MeshTree(&CurrentMesh, true)
{
    WindingTree = std::make_unique<FFastWindingTree>(&MeshTree, false);
    PrimaryActorTick.bCanEverTick = true;
    MeshPool = CreateDefaultSubobject<UGeneratedMeshPool>(FName("MeshPool"));
}

void ADynamicMeshBaseActor::PostLoad()
{
    Super::PostLoad();
    RebuildFromSettings();
}

// Spawned actors come through here and loaded ones through PostLoad, so both get their mesh before
// play begins.
void ADynamicMeshBaseActor::PostActorCreated()
{
    Super::PostActorCreated();
    RebuildFromSettings();
}

void ADynamicMeshBaseActor::BeginPlay()
{
    Super::BeginPlay();
    // Restarts the pulse, so the first mesh in play has the radius for time zero.
    PulseTime = 0.0;
    RebuildFromSettings();
}

void ADynamicMeshBaseActor::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    // Time runs on even while regeneration is off, so switching it on later joins the pulse at its
    // current phase.
    PulseTime += double(DeltaSeconds);
    // Only primitives are rebuilt per tick; an imported mesh would be read from disk every frame.
    if (bRegenerateOnTick && SourceType == EDynamicMeshActorSourceType::Primitive)
        RebuildFromSettings();
}

// The order is edit, trees, notification, so that listeners which query the actor find trees that
// match the new mesh. Code that changes CurrentMesh should go through here.
void ADynamicMeshBaseActor::ApplyMeshEdit(TFunctionRef<void(FDynamicMesh3&)> EditFunc)
{
    EditFunc(CurrentMesh);
    // With both settings off the trees are not rebuilt on each edit; UpdateQueryTrees can catch up
    // later. Inside queries need both trees, the box tree first.
    if (bEnableSpatialQueries || bEnableInsideQueries)
    {
        MeshTree.Build();
        if (bEnableInsideQueries)
            WindingTree->Build();
    }
    NotifyMeshEdited();
}

void ADynamicMeshBaseActor::CopyCurrentMesh(FDynamicMesh3& Out) const
{
    Out.Copy(CurrentMesh);
}

void ADynamicMeshBaseActor::RebuildFromSettings()
{
    // An externally generated mesh has no settings to build from, so it is left as it is and no
    // notification goes out.
    if (SourceType == EDynamicMeshActorSourceType::ExternallyGenerated)
        return;
    ApplyMeshEdit([this](FDynamicMesh3& Mesh) { BuildMeshFromSettings(Mesh); });
}

void ADynamicMeshBaseActor::BuildMeshFromSettings(FDynamicMesh3& Mesh)
{
    if (SourceType == EDynamicMeshActorSourceType::Primitive)
    {
        // The radius swings between MinimumRadius and MinimumRadius + 2 * VariableRadius. With 50
        // and 10 it starts at 60 and moves between 50 and 70, so it never falls below the minimum
        // for a positive VariableRadius.
        const double Radius = std::sin(double(PulseSpeed) * PulseTime) * double(VariableRadius) + double(MinimumRadius + VariableRadius);
        if (PrimitiveType == EDynamicMeshActorPrimitiveType::Box)
        {
            FGridBoxMeshGenerator Box;
            // The extents are half sizes: a radius of 50 gives a box 100 wide, and BoxDepthRatio
            // scales its height along Z only.
            Box.Box = FOrientedBox3d(FVector3d(0, 0, 0), FVector3d(Radius, Radius, Radius * double(BoxDepthRatio)));
            // An edge needs at least its two end vertices; the upper limit bounds the cost of a
            // rebuild, which may happen every tick.
            const int32 EdgeVertices = std::clamp(TessellationLevel, 2, 50);
            Box.EdgeVertices = FIndex3i(EdgeVertices, EdgeVertices, EdgeVertices);
            Mesh.Copy(&Box.Generate());
        }
        else
        {
            FSphereGenerator Sphere;
            Sphere.Radius = Radius;
            Sphere.NumPhi = Sphere.NumTheta = std::clamp(TessellationLevel, 3, 50);
            Mesh.Copy(&Sphere.Generate());
        }
    }
    else if (SourceType == EDynamicMeshActorSourceType::ImportedMesh)
    {
        FString Path = ImportPath;
        // A relative path is first tried as given, against the working directory, and only then
        // below the project's content directory.
        if (!IsAbsolutePath(Path) && !FPaths::FileExists(Path))
            Path = FPaths::ProjectContentDir() + ImportPath;
        Mesh.Clear();
        if (!RTGUtils::ReadOBJMesh(Path, Mesh, true, true, true, bReverseOrientation))
        {
            UE_LOG(LogTemp, Warning, "Error reading mesh file %s", Path.c_str());
            // The fallback then passes through centring and scaling like an imported mesh.
            BuildFallbackSphere(Mesh, double(MinimumRadius));
        }
        // Centring comes before scaling because the scale is taken about the origin, so a centred
        // mesh stays centred.
        if (bCenterPivot)
            MeshTransforms::Translate(Mesh, -Mesh.GetBounds().Center());
        if (ImportScale != 1.0f)
            MeshTransforms::Scale(Mesh, FVector3d(ImportScale, ImportScale, ImportScale), FVector3d(0, 0, 0), false);
    }
    // Runs last, so that normals are computed from the final positions.
    ApplyNormalsMode(Mesh);
}

void ADynamicMeshBaseActor::ApplyNormalsMode(FDynamicMesh3& Mesh)
{
    // Split normals means keeping what the generator or the file supplied.
    if (NormalsMode == EDynamicMeshActorNormalsMode::SplitNormals)
        return;
    // The normals are stored in an overlay of the attribute set, so a mesh without one gets it
    // first.
    if (!Mesh.HasAttributes())
        Mesh.EnableAttributes();
    FDynamicMeshNormalOverlay* Normals = Mesh.Attributes()->PrimaryNormals();
    if (!Normals)
        return;
    if (NormalsMode == EDynamicMeshActorNormalsMode::PerVertexNormals)
        FMeshNormals::InitializeOverlayToPerVertexNormals(Normals, false);
    else
        FMeshNormals::InitializeOverlayToPerTriangleNormals(Normals);
}

void ADynamicMeshBaseActor::NotifyMeshEdited()
{
    OnActorMeshChanged.Broadcast(this);
}

// The constructor already makes a pool; this creates a new one if the property has since become
// null, so callers always get a pool.
UGeneratedMeshPool* ADynamicMeshBaseActor::EnsureMeshPool()
{
    if (!MeshPool)
        MeshPool = NewObject<UGeneratedMeshPool>(this);
    return MeshPool.Get();
}

FTransform ADynamicMeshBaseActor::GetMeshTransform() const
{
    const USceneComponent* Root = GetRootComponent();
    // Without a root component, mesh space is taken to be world space.
    return Root ? Root->GetComponentTransform() : FTransform::Identity;
}

// Rebuilds only what is out of date, so repeated calls on an unchanged mesh cost little. The box
// tree goes first because the winding tree is built on it.
void ADynamicMeshBaseActor::UpdateQueryTrees()
{
    if (!MeshTree.IsValid())
        MeshTree.Build();
    if (!WindingTree->IsValid())
        WindingTree->Build();
}
