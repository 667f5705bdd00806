/*
 * Turns a handle id into world-space geometry and measures how close the pointer comes to it.
 * BuildFrame fixes the origin, the axes and an arrow length that depends on the view; BuildShape
 * places a handle's points with that frame; MeasureShape projects those points and returns a view
 * distance and a ray depth. FamilyOf and AxisOf sort the ids, and the other functions branch on
 * their answers. Nothing is kept between calls, so a frame has to be rebuilt when the view or the
 * target moves, and used only if BuildFrame returned true.
 */
#include "TransformGizmoHandles.h"

#include <cmath>
#include <limits>

namespace TransformGizmoHandles
{
namespace
{
using EHandle = ETransformGizmoHandle;

// Relies on the enum listing each family's handles next to each other, as X, Y, Z or XY, XZ, YZ.
// Reordering the enum would silently give wrong axes here.
int32 Offset(EHandle Handle, EHandle First)
{
    return static_cast<int32>(Handle) - static_cast<int32>(First);
}

// The corners run round the outline: (min, min), (max, min), (max, max), (min, max). MeasureShape
// needs this order, because it treats neighbours as edges and takes the normal from points 1 and 3
// around point 0. With a Length of 10, the translate quad spans 2.5 to 4.5 along both axes.
void AddQuad(const FGizmoFrame& Frame, const std::array<FVector, 3>& Axes, int32 First, int32 Second, double Min,
             double Max, FHandleShape& Out)
{
    const FVector A = Axes[First] * (Min * Frame.Length);
    const FVector B = Axes[Second] * (Min * Frame.Length);
    const FVector C = Axes[First] * (Max * Frame.Length);
    const FVector D = Axes[Second] * (Max * Frame.Length);
    Out.Kind = EShapeKind::Quad;
    Out.Points[0] = Frame.Origin + A + B;
    Out.Points[1] = Frame.Origin + C + B;
    Out.Points[2] = Frame.Origin + C + D;
    Out.Points[3] = Frame.Origin + A + D;
    Out.NumPoints = 4;
}

// The point is inside when it lies on the same side of each edge. Only agreement between the signs
// counts, so both windings work, which matters because a quad seen from behind projects with its
// winding reversed. A point exactly on an edge's line gives 0 and leaves the decision to the other
// edges.
bool PointInConvexPolygon(const std::array<FVector2D, 4>& Polygon, const FVector2D& P)
{
    int32 Sign = 0;
    for (size_t Index = 0; Index < Polygon.size(); ++Index)
    {
        const FVector2D& A = Polygon[Index];
        const FVector2D& B = Polygon[(Index + 1) % Polygon.size()];
        const double Cross = (B.X - A.X) * (P.Y - A.Y) - (B.Y - A.Y) * (P.X - A.X);
        const int32 Side = Cross > 0 ? 1 : (Cross < 0 ? -1 : 0);
        if (Side != 0)
        {
            if (Sign != 0 && Side != Sign)
            {
                return false;
            }
            Sign = Side;
        }
    }
    return true;
}

double RayDepthOfPlane(const FRay& Ray, const FVector& PlanePoint, const FVector& PlaneNormal, const FVector& Fallback)
{
    // Solves Origin + t * Direction for the plane. A ray starting 10 above a plane and pointing
    // straight at it gives -10 / -1 = 10. When the ray runs almost parallel to the plane, or the
    // normal is zero, the division would blow up, so the depth of the fallback point is used.
    const double Denominator = Ray.Direction | PlaneNormal;
    if (std::abs(Denominator) > 1e-8)
    {
        return ((PlanePoint - Ray.Origin) | PlaneNormal) / Denominator;
    }
    return Ray.GetParameter(Fallback);
}
}

EFamily FamilyOf(ETransformGizmoHandle Handle)
{
    switch (Handle)
    {
    case EHandle::TranslateX:
    case EHandle::TranslateY:
    case EHandle::TranslateZ:
        return EFamily::TranslateAxis;
    case EHandle::TranslateXY:
    case EHandle::TranslateXZ:
    case EHandle::TranslateYZ:
        return EFamily::TranslatePlane;
    case EHandle::RotateX:
    case EHandle::RotateY:
    case EHandle::RotateZ:
        return EFamily::RotateAxis;
    case EHandle::ScaleX:
    case EHandle::ScaleY:
    case EHandle::ScaleZ:
        return EFamily::ScaleAxis;
    case EHandle::ScaleXY:
    case EHandle::ScaleXZ:
    case EHandle::ScaleYZ:
        return EFamily::ScalePlane;
    case EHandle::ScaleUniform:
        return EFamily::ScaleUniform;
    // Ids not listed above become None, which BuildShape turns into an empty shape and
    // MeasureShape then rejects.
    default:
        return EFamily::None;
    }
}

int32 AxisOf(ETransformGizmoHandle Handle)
{
    switch (FamilyOf(Handle))
    {
    case EFamily::TranslateAxis:
        return Offset(Handle, EHandle::TranslateX);
    case EFamily::RotateAxis:
        return Offset(Handle, EHandle::RotateX);
    case EFamily::ScaleAxis:
        return Offset(Handle, EHandle::ScaleX);
    case EFamily::TranslatePlane:
    case EFamily::ScalePlane:
    {
        // XY, XZ, YZ have the normals Z, Y, X.
        const int32 Index = FamilyOf(Handle) == EFamily::TranslatePlane ? Offset(Handle, EHandle::TranslateXY)
                                                                        : Offset(Handle, EHandle::ScaleXY);
        return 2 - Index;
    }
    default:
        // The uniform scale handle and None have no axis. Zero merely keeps the result a valid
        // index, so callers must check the family before giving it a meaning.
        return 0;
    }
}

void PlaneAxesOf(ETransformGizmoHandle Handle, int32& OutFirst, int32& OutSecond)
{
    // Gives the two axes other than the normal, lower one first: normal 0 gives 1 and 2, normal 1
    // gives 0 and 2, normal 2 gives 0 and 1.
    const int32 Normal = AxisOf(Handle);
    OutFirst = Normal == 0 ? 1 : 0;
    OutSecond = Normal == 2 ? 1 : 2;
}

bool BuildFrame(const FTransform& Transform, bool bLocalFrame, const FGizmoViewProjection& View, FGizmoFrame& OutFrame)
{
    const FQuat Rotation = Transform.GetRotation();
    OutFrame.Origin = Transform.GetLocation();
    for (int32 Axis = 0; Axis < 3; ++Axis)
    {
        FVector Unit(0, 0, 0);
        Unit[Axis] = 1.0;
        OutFrame.ScaleAxes[Axis] = Rotation.RotateVector(Unit);
        OutFrame.Axes[Axis] = bLocalFrame ? OutFrame.ScaleAxes[Axis] : Unit;
    }
    // Needs the origin set above, since the world size of a view fraction depends on where it is
    // measured. OutFrame is filled in even when the result is false, so callers must test the
    // return value and not the frame.
    OutFrame.Length = View.WorldSizeOfViewFraction(OutFrame.Origin, ArrowViewFraction);
    return OutFrame.Length > 0.0;
}

void BuildShape(ETransformGizmoHandle Handle, const FGizmoFrame& Frame, FHandleShape& Out)
{
    const int32 Axis = AxisOf(Handle);
    int32 First = 0;
    int32 Second = 1;
    PlaneAxesOf(Handle, First, Second);
    switch (FamilyOf(Handle))
    {
    case EFamily::TranslateAxis:
        Out.Kind = EShapeKind::Segment;
        Out.Points[0] = Frame.Origin + Frame.Axes[Axis] * (TranslateAxisStart * Frame.Length);
        Out.Points[1] = Frame.Origin + Frame.Axes[Axis] * (TranslateAxisEnd * Frame.Length);
        Out.NumPoints = 2;
        break;
    case EFamily::TranslatePlane:
        AddQuad(Frame, Frame.Axes, First, Second, TranslatePlaneMin, TranslatePlaneMax, Out);
        break;
    case EFamily::ScalePlane:
        AddQuad(Frame, Frame.ScaleAxes, First, Second, ScalePlaneMin, ScalePlaneMax, Out);
        break;
    case EFamily::RotateAxis:
    {
        // The ring lies in the plane of the two other axes.
        const FVector U = Frame.Axes[(Axis + 1) % 3];
        // For the Z ring (axis 2) the remainders give U = X and V = Y.
        const FVector V = Frame.Axes[(Axis + 2) % 3];
        const double Radius = RingRadius * Frame.Length;
        Out.Kind = EShapeKind::Ring;
        // Stops one step short of the full turn: 48 steps of 7.5 degrees end at 352.5.
        // MeasureShape closes the ring by joining the last point to the first.
        for (int32 Step = 0; Step < RingSegments; ++Step)
        {
            const double Angle = 2.0 * UE_DOUBLE_PI * Step / RingSegments;
            Out.Points[Step] = Frame.Origin + (U * std::cos(Angle) + V * std::sin(Angle)) * Radius;
        }
        Out.NumPoints = RingSegments;
        break;
    }
    case EFamily::ScaleAxis:
        Out.Kind = EShapeKind::Point;
        Out.Points[0] = Frame.Origin + Frame.ScaleAxes[Axis] * (ScaleAxisPosition * Frame.Length);
        Out.NumPoints = 1;
        break;
    case EFamily::ScaleUniform:
        Out.Kind = EShapeKind::Point;
        Out.Points[0] = Frame.Origin;
        Out.NumPoints = 1;
        break;
    case EFamily::None:
        // Kind and Points keep their old contents here, so NumPoints is what tells a reader that
        // the shape is empty.
        Out.NumPoints = 0;
        break;
    }
}

FLinearColor ColorOf(ETransformGizmoHandle Handle)
{
    static const FLinearColor AxisColors[3] = {FLinearColor(1, 0, 0), FLinearColor(0, 1, 0), FLinearColor(0, 0, 1)};
    switch (FamilyOf(Handle))
    {
    case EFamily::ScaleUniform:
        return FLinearColor::White;
    case EFamily::None:
        return FLinearColor::Gray;
    default:
        // Plane handles take the colour of their normal, so XY is blue like Z.
        return AxisColors[AxisOf(Handle)];
    }
}

// The two outputs are written only when the result is true.
bool MeasureShape(const FHandleShape& Shape, const FGizmoViewProjection& View, const FVector2D& Pointer,
                  const FRay& Ray, double& OutViewDistance, double& OutRayDepth)
{
    if (Shape.NumPoints == 0)
    {
        return false;
    }
    if (Shape.Kind == EShapeKind::Point)
    {
        FVector2D Projected;
        if (!View.Project(Shape.Points[0], Projected))
        {
            return false;
        }
        OutViewDistance = FVector2D::Distance(Projected, Pointer);
        OutRayDepth = Ray.GetParameter(Shape.Points[0]);
        return true;
    }
    const bool bClosed = Shape.Kind != EShapeKind::Segment;
    // An open segment of 2 points has 1 edge; closed outlines have as many edges as points, the
    // last one wrapping to point 0.
    const int32 NumEdges = bClosed ? Shape.NumPoints : Shape.NumPoints - 1;
    double Best = std::numeric_limits<double>::max();
    FVector BestPoint = Shape.Points[0];
    for (int32 Edge = 0; Edge < NumEdges; ++Edge)
    {
        const FVector& A = Shape.Points[Edge];
        const FVector& B = Shape.Points[(Edge + 1) % Shape.NumPoints];
        FVector2D ProjectedA;
        FVector2D ProjectedB;
        if (!View.Project(A, ProjectedA) || !View.Project(B, ProjectedB))
        {
            // An edge with one end that cannot be projected is skipped whole. A ring partly behind
            // the camera can still be hit on its remaining edges.
            continue;
        }
        double T = 0.0;
        const double Distance = FGizmoViewProjection::DistanceToSegment(Pointer, ProjectedA, ProjectedB, T);
        if (Distance < Best)
        {
            Best = Distance;
            // T comes from the projected edge but is applied to the world edge, so under
            // perspective this point is a close approximation.
            BestPoint = A + (B - A) * T;
        }
    }
    if (Best == std::numeric_limits<double>::max())
    {
        return false;
    }
    OutViewDistance = Best;
    OutRayDepth = Ray.GetParameter(BestPoint);
    if (Shape.Kind == EShapeKind::Quad)
    {
        std::array<FVector2D, 4> Polygon;
        for (int32 Corner = 0; Corner < 4; ++Corner)
        {
            if (!View.Project(Shape.Points[Corner], Polygon[Corner]))
            {
                // With a corner out of view there is no polygon to test, so the edge result
                // written above stands.
                return true;
            }
        }
        // Inside the quad the distance is zero, however far the edges are. The depth then comes
        // from the plane under the pointer, because the nearest edge point could be noticeably
        // nearer or farther.
        if (PointInConvexPolygon(Polygon, Pointer))
        {
            const FVector Normal = ((Shape.Points[1] - Shape.Points[0]) ^ (Shape.Points[3] - Shape.Points[0])).GetSafeNormal();
            OutViewDistance = 0.0;
            OutRayDepth = RayDepthOfPlane(Ray, Shape.Points[0], Normal, BestPoint);
        }
    }
    return true;
}
} // namespace TransformGizmoHandles
