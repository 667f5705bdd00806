/*
 * Moves a mesh's positions and normals together, by given functions or by a transform, scale,
 * rotation or change of frame. The specific operations express their maths as two functions and
 * pass them to the first ApplyTransform, which updates the vertices, then the per-vertex normals
 * and the normal overlay layers. Transforms that can mirror may also reverse the triangle winding
 * as a last step.
 */
#include "MeshTransforms.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace UE::Geometry::MeshTransforms
{
namespace
{
// Small ranges run in order on the calling thread; from 20000 ids on, blocks run in parallel in no
// fixed order. Func must therefore tolerate concurrent calls with different ids.
template <typename FuncType> void ParallelIDs(int32_t Count, FuncType&& Func)
{
    if (Count < 20000)
    {
        for (int32_t I = 0; I < Count; ++I) Func(I);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, Count, 4096), [&](const tbb::blocked_range<int32_t>& R) {
        for (int32_t I = R.begin(); I < R.end(); ++I) Func(I);
    });
}

void TransformNormalLayers(FDynamicMesh3& Mesh, const std::function<FVector3f(const FVector3f&)>& NormalTransform)
{
    if (Mesh.HasVertexNormals())
    {
        for (int32_t Vid : Mesh.VertexIndicesItr()) Mesh.SetVertexNormal(Vid, NormalTransform(Mesh.GetVertexNormal(Vid)));
    }
    if (!Mesh.HasAttributes()) return;
    for (int32_t Layer = 0; Layer < Mesh.Attributes()->NumNormalLayers(); ++Layer)
    {
        FDynamicMeshNormalOverlay* Overlay = Mesh.Attributes()->GetNormalLayer(Layer);
        ParallelIDs(Overlay->MaxElementID(), [&](int32_t ElementID) {
            // Element ids can have gaps, hence the check. Each call writes only its own element,
            // so no lock is needed, but NormalTransform may run on several threads at once.
            if (Overlay->IsElement(ElementID)) Overlay->SetElement(ElementID, NormalTransform(Overlay->GetElement(ElementID)));
        });
    }
}
} // namespace

void ApplyTransform(FDynamicMesh3& Mesh, const std::function<FVector3d(const FVector3d&)>& PositionTransform,
                    const std::function<FVector3f(const FVector3f&)>& NormalTransform)
{
    // An empty function skips its half of the work; Translate relies on this, since shifting
    // leaves normals as they are.
    if (PositionTransform) Mesh.TransformVertices(PositionTransform);
    if (NormalTransform) TransformNormalLayers(Mesh, NormalTransform);
}

void ApplyTransform(FDynamicMesh3& Mesh, const FTransformSRT3d& Transform, bool bReverseOrientationIfNeeded)
{
    ApplyTransform(
        Mesh, [&Transform](const FVector3d& P) { return Transform.TransformPosition(P); },
        [&Transform](const FVector3f& N) { return FVector3f(Transform.TransformNormal(FVector3d(N))); });
    if (bReverseOrientationIfNeeded) ReverseOrientationIfNeeded(Mesh, Transform);
}

void ApplyTransformInverse(FDynamicMesh3& Mesh, const FTransformSRT3d& Transform, bool bReverseOrientationIfNeeded)
{
    ApplyTransform(
        Mesh, [&Transform](const FVector3d& P) { return Transform.InverseTransformPosition(P); },
        [&Transform](const FVector3f& N) { return FVector3f(Transform.InverseTransformNormal(FVector3d(N))); });
    // The inverse of a mirroring transform mirrors too, so the forward transform's test serves
    // here as well.
    if (bReverseOrientationIfNeeded) ReverseOrientationIfNeeded(Mesh, Transform);
}

void ReverseOrientationIfNeeded(FDynamicMesh3& Mesh, const FTransformSRT3d& Transform)
{
    // A scale of (-1, 1, 1), for instance, mirrors the mesh; with the old winding its faces would
    // turn inside out.
    if (Transform.ReversesOrientation()) Mesh.ReverseOrientation(false);
}

void Translate(FDynamicMesh3& Mesh, const FVector3d& Translation)
{
    ApplyTransform(Mesh, [&Translation](const FVector3d& P) { return P + Translation; }, nullptr);
}

void Scale(FDynamicMesh3& Mesh, const FVector3d& ScaleFactors, const FVector3d& Origin, bool bReverseOrientationIfNeeded)
{
    // Origin affects positions only, so normals go through a transform holding just the scale.
    // With origin X 10 and factor 2, X 12 moves to 14 while 10 stays put.
    const FTransformSRT3d ScaleOnly(FQuat::Identity, FVector3d::Zero(), ScaleFactors);
    ApplyTransform(
        Mesh, [&](const FVector3d& P) { return (P - Origin) * ScaleFactors + Origin; },
        [&ScaleOnly](const FVector3f& N) { return FVector3f(ScaleOnly.TransformNormal(FVector3d(N))); });
    if (bReverseOrientationIfNeeded) ReverseOrientationIfNeeded(Mesh, ScaleOnly);
}

void Rotate(FDynamicMesh3& Mesh, const FRotator& Rotation, const FVector3d& RotationOrigin)
{
    const FQuat Q = Rotation.Quaternion();
    ApplyTransform(
        Mesh, [&](const FVector3d& P) { return Q.RotateVector(P - RotationOrigin) + RotationOrigin; },
        [&Q](const FVector3f& N) { return FVector3f(Q.RotateVector(FVector3d(N))); });
}

// Positions take the frame's origin and axes, normals only its axes. WorldToFrameCoords undoes
// this for the same frame.
void FrameCoordsToWorld(FDynamicMesh3& Mesh, const FFrame3d& Frame)
{
    ApplyTransform(
        Mesh, [&Frame](const FVector3d& P) { return Frame.FromFramePoint(P); },
        [&Frame](const FVector3f& N) { return FVector3f(Frame.FromFrameVector(FVector3d(N))); });
}

void WorldToFrameCoords(FDynamicMesh3& Mesh, const FFrame3d& Frame)
{
    ApplyTransform(
        Mesh, [&Frame](const FVector3d& P) { return Frame.ToFramePoint(P); },
        [&Frame](const FVector3f& N) { return FVector3f(Frame.ToFrameVector(FVector3d(N))); });
}
} // namespace UE::Geometry::MeshTransforms
