// The four deformers. Each computes every live vertex's new position in a parallel loop into a buffer
// of its own, then writes the buffer back on the calling thread, skipping positions that are not
// finite: no body ever reads a vertex that another one moves.
#include "GeneratedMeshDeformersLibrary.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/MeshNormals.h"
#include "Math/MathUtility.h"
#include "Math/PerlinNoise.h"
#include "UObject/Reflection.h"

#include <algorithm>
#include <cmath>

using namespace UE::Geometry;

BEGIN_OBJECT_CLASS(UGeneratedMeshDeformersLibrary, "RuntimeGeometryUtils")
    OBJECT_STATIC_FUNCTION(DeformMeshAxisSinWave1D)
    OBJECT_STATIC_FUNCTION(DeformMeshAxisSinWaveRadial)
    OBJECT_STATIC_FUNCTION(DeformMeshPerlinNoiseNormal)
    OBJECT_STATIC_FUNCTION(SmoothMeshUniform)
END_OBJECT_CLASS()

namespace
{
// A direction no longer than 1e-4 (squared length 1e-8) comes back unchanged, which avoids
// dividing by zero. A zero axis therefore stays zero rather than becoming NaN.
FVector NormalizedOrAsIs(const FVector& Direction)
{
    const double LengthSquared = Direction.SizeSquared();
    return LengthSquared > 1e-8 ? Direction / std::sqrt(LengthSquared) : Direction;
}

// MoveVertices asks this before storing a position, so one NaN or infinite component is enough to
// keep the vertex where it was.
bool IsFinite(const FVector3d& P)
{
    return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z);
}

/** New position of every live vertex from Move (in parallel), written back in id order. */
template <typename MoveFunction>
void MoveVertices(FDynamicMesh3& Mesh, std::vector<FVector3d>& Buffer, MoveFunction&& Move)
{
    const int32 MaxVertexID = Mesh.MaxVertexID();
    // Sized by the highest id, not by the vertex count, because ids can have gaps. Slots of dead
    // ids hold leftover or zero values, which is why both loops test IsVertex before touching a
    // slot.
    Buffer.resize(size_t(MaxVertexID));
    // Each task writes just the slot of its own id, so the tasks need no lock. Move runs on
    // several threads at once and must not change shared state.
    ParallelFor("ParallelFor Task", MaxVertexID, 1, [&](int32 VertexID) {
        if (Mesh.IsVertex(VertexID))
            Buffer[size_t(VertexID)] = Move(VertexID, Mesh.GetVertex(VertexID));
    });
    // Writing starts after ParallelFor has returned. A Move that looks at other vertices, as the
    // smoothing one does, therefore sees the old positions throughout.
    for (int32 VertexID = 0; VertexID < MaxVertexID; ++VertexID)
    {
        if (Mesh.IsVertex(VertexID) && IsFinite(Buffer[size_t(VertexID)]))
            Mesh.SetVertex(VertexID, Buffer[size_t(VertexID)]);
    }
}

// Overload for a Move that needs just the id and position. It supplies a buffer for a single pass
// and runs inside EditMeshInPlace; SmoothMeshUniform calls the template directly so that its
// passes can share one buffer.
void MoveVertices(UGeneratedMesh& Mesh, const std::function<FVector3d(int32, const FVector3d&)>& Move)
{
    std::vector<FVector3d> Buffer;
    Mesh.EditMeshInPlace([&](FDynamicMesh3& Target) { MoveVertices(Target, Buffer, Move); });
}
}

UGeneratedMesh* UGeneratedMeshDeformersLibrary::DeformMeshAxisSinWave1D(UGeneratedMesh* Mesh, float Magnitude, float Frequency,
                                                                        float FrequencyShift, FVector Axis, FVector UpVector)
{
    if (!Mesh)
        return nullptr;
    const FVector A = NormalizedOrAsIs(Axis), Up = NormalizedOrAsIs(UpVector);
    MoveVertices(*Mesh, [&](int32, const FVector3d& P) {
        // The shift is added to the distance along the axis before the frequency multiplies it, so
        // it is a length and not an angle. With Magnitude 10, Frequency 0.5, no shift and a vertex
        // pi units along the axis, the sine is sin(pi / 2) = 1 and the vertex moves 10 along Up.
        return P + Up * (double(Magnitude) * std::sin(((P | A) + double(FrequencyShift)) * double(Frequency)));
    });
    return Mesh;
}

UGeneratedMesh* UGeneratedMeshDeformersLibrary::DeformMeshAxisSinWaveRadial(UGeneratedMesh* Mesh, float Magnitude, float Frequency,
                                                                            float FrequencyShift, FVector Axis)
{
    if (!Mesh)
        return nullptr;
    const FVector A = NormalizedOrAsIs(Axis);
    // The axis frame's Z, taken back from the rotation that turns +Z onto the axis.
    const FVector Z = FQuat::FindBetweenNormals(FVector(0, 0, 1), A).RotateVector(FVector(0, 0, 1));
    MoveVertices(*Mesh, [&](int32, const FVector3d& P) {
        // The shift counts twice here, unlike in DeformMeshAxisSinWave1D: a FrequencyShift of 5
        // slides the wave by 10 units along the axis.
        const double Wave = double(Magnitude) * std::sin(((P | A) + 2.0 * double(FrequencyShift)) * double(Frequency));
        // Removing the part of P along Z leaves the direction straight out from the axis line
        // through the origin. For Z = (0, 0, 1), P = (3, 4, 7) leaves (3, 4, 0), which normalizes
        // to (0.6, 0.8, 0). A vertex on the axis has no such direction, gets a zero vector and
        // stays in place.
        const FVector Radial = NormalizedOrAsIs(P - Z * (P | Z));
        return P + Radial * Wave;
    });
    return Mesh;
}

UGeneratedMesh* UGeneratedMeshDeformersLibrary::DeformMeshPerlinNoiseNormal(UGeneratedMesh* Mesh, float Magnitude, float Frequency,
                                                                            FVector FrequencyShift, int32 RandomSeed)
{
    if (!Mesh)
        return nullptr;
    // Seeding immediately before the one draw makes the offset depend on RandomSeed alone, so
    // equal seeds and settings give equal noise. This resets the shared SRand stream for other
    // users too.
    FMath::SRandInit(RandomSeed);
    const float Shift = FMath::SRand() * 10000.0f;
    const FVector Offset = FrequencyShift + FVector(Shift, Shift, Shift);
    FMeshNormals Normals(&Mesh->GetMesh());
    // The normals are taken from the undeformed mesh, weighted by area and angle, before a vertex
    // moves. They are indexed by vertex id and are not refreshed during the deformation.
    Normals.ComputeVertexNormals(true, true);
    // The frequency acts squared: 0.1 scales positions by 0.01, so 100 mesh units span one unit of
    // noise space. The offset is added before this scaling and is therefore in mesh units.
    const double Scale = double(Frequency) * double(Frequency);
    MoveVertices(*Mesh, [&](int32 VertexID, const FVector3d& P) {
        const FVector3f NoisePoint((P + Offset) * Scale);
        const float Displacement = UE::Math::PerlinNoise3D(NoisePoint) * Magnitude;
        return P + Normals[VertexID] * double(Displacement);
    });
    return Mesh;
}

UGeneratedMesh* UGeneratedMeshDeformersLibrary::SmoothMeshUniform(UGeneratedMesh* Mesh, float Alpha, int32 Iterations)
{
    if (!Mesh)
        return nullptr;
    // Keeps the blend between 0 and 1: an Alpha of 1.5 acts as 1, while -0.2 and NaN act as 0. NaN
    // needs its own test because it fails each comparison.
    const double Weight = std::isnan(Alpha) || Alpha < 0.0f ? 0.0 : std::min(double(Alpha), 1.0);
    const int32 Passes = std::clamp(Iterations, 0, 100);
    // Declared outside the passes so that its storage is allocated once and reused by each of
    // them.
    std::vector<FVector3d> Buffer;
    // All passes run inside one edit, and each starts from the positions the pass before it wrote.
    Mesh->EditMeshInPlace([&](FDynamicMesh3& Target) {
        for (int32 Pass = 0; Pass < Passes; ++Pass)
        {
            MoveVertices(Target, Buffer, [&](int32 VertexID, const FVector3d& P) {
                FVector3d Sum(0, 0, 0);
                int32 Count = 0;
                Target.EnumerateVertexVertices(VertexID, [&](int32 Neighbour) {
                    Sum += Target.GetVertex(Neighbour);
                    ++Count;
                });
                const FVector3d Centroid = Count > 0 ? Sum / double(Count) : FVector3d(0, 0, 0);
                // Moves the vertex the given fraction of the way to the plain average of its
                // neighbours. With P = (0, 0, 0), a centroid of (4, 0, 0) and a weight of 0.25,
                // the result is (1, 0, 0).
                return Centroid * Weight + P * (1.0 - Weight);
            });
        }
    });
    return Mesh;
}
