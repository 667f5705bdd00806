// The drag half of the combined transform gizmo: what a drag of each handle does to the target's
// transform, and the undo transaction around it.

#include "BaseGizmos/CombinedTransformGizmo.h"

#include "InteractiveGizmoManager.h"
#include "TransformGizmoHandles.h"

#include <algorithm>
#include <cmath>

#define LOCTEXT_NAMESPACE "UCombinedTransformGizmo"

using namespace TransformGizmoHandles;

namespace
{
// Scaling stops at this factor so that a drag through the centre cannot collapse or mirror the target.
constexpr double MinimumScaleFactor = 1e-3;

/** Parameter along the line (Origin, unit Direction) of the point nearest to the ray; none when parallel. */
std::optional<double> LineParameterNearestRay(const FVector& Origin, const FVector& Direction, const FRay& Ray)
{
    // For unit directions B is the cosine of the angle between the lines and the denominator its
    // squared sine. Below 1e-6, roughly 0.06 degrees, the lines count as parallel and the division
    // would be unstable.
    const double B = Direction | Ray.Direction;
    const double Denominator = 1.0 - B * B;
    if (Denominator < 1e-6)
    {
        return std::nullopt;
    }
    const FVector W = Origin - Ray.Origin;
    // For a line along X through the origin and a ray from (5, -10, 0) along Y, B is 0 and W is
    // (-5, 10, 0), giving parameter 5. The ray is treated as an endless line, so there is no check
    // for points behind its start.
    return (B * (Ray.Direction | W) - (Direction | W)) / Denominator;
}

// Gives no point when the ray runs almost parallel to the plane or the plane lies behind the ray's
// origin.
std::optional<FVector> IntersectRayPlane(const FRay& Ray, const FVector& PlanePoint, const FVector& PlaneNormal)
{
    const double Denominator = Ray.Direction | PlaneNormal;
    if (std::abs(Denominator) < 1e-8)
    {
        return std::nullopt;
    }
    const double T = ((PlanePoint - Ray.Origin) | PlaneNormal) / Denominator;
    if (T < 0.0)
    {
        return std::nullopt;
    }
    return Ray.PointAt(T);
}

// Compares without a tolerance, so even a tiny net movement is recorded as a change.
bool SameTransform(const FTransform& A, const FTransform& B)
{
    return A.GetLocation() == B.GetLocation() && A.GetRotation() == B.GetRotation() &&
           A.GetScale3D() == B.GetScale3D();
}
}

// A null result means no undo recording. Otherwise the provider given with the target is preferred
// and the gizmo manager is the fallback.
IToolContextTransactionProvider* UCombinedTransformGizmo::GetTransactionProvider() const
{
    if (!bRecordUndoTransactions)
    {
        return nullptr;
    }
    return TransactionProvider ? TransactionProvider : GetGizmoManager();
}

// Takes a snapshot of the start transform, gizmo frame and grab position, against which
// ComputeDragTransform measures each later ray. An unusable start clears Drag.bValid but still
// sets DragHandle and opens the transaction, so EndDrag always has a matching begin to close.
void UCombinedTransformGizmo::BeginDrag(ETransformGizmoHandle Handle, const FRay& Ray)
{
    const FGizmoViewProjection View = GetViewProjection();
    FGizmoFrame Frame;
    Drag = FDragState();
    Drag.StartTransform = GetGizmoTransform();
    Drag.bValid = BuildFrame(Drag.StartTransform, GetActiveCoordinateSystem() == EToolContextCoordinateSystem::Local,
                             View, Frame);
    Drag.Origin = Frame.Origin;
    Drag.GizmoLength = Frame.Length;
    const EFamily Family = FamilyOf(Handle);
    if (Family == EFamily::TranslatePlane || Family == EFamily::ScalePlane)
    {
        // For a plane handle these are the two axes lying in the plane, while AxisOf, used further
        // down, gives the index of its normal.
        PlaneAxesOf(Handle, Drag.AxisIndex, Drag.SecondAxisIndex);
    }
    else
    {
        Drag.AxisIndex = AxisOf(Handle);
    }
    std::optional<double> StartParam;
    std::optional<FVector> StartPoint;
    switch (Family)
    {
    case EFamily::TranslateAxis:
        Drag.Axis = Frame.Axes[Drag.AxisIndex];
        StartParam = LineParameterNearestRay(Drag.Origin, Drag.Axis, Ray);
        break;
    case EFamily::ScaleAxis:
        Drag.Axis = Frame.ScaleAxes[Drag.AxisIndex];
        StartParam = LineParameterNearestRay(Drag.Origin, Drag.Axis, Ray);
        break;
    case EFamily::TranslatePlane:
        Drag.PlaneNormal = Frame.Axes[AxisOf(Handle)];
        StartPoint = IntersectRayPlane(Ray, Drag.Origin, Drag.PlaneNormal);
        break;
    case EFamily::RotateAxis:
        Drag.PlaneNormal = Frame.Axes[Drag.AxisIndex];
        StartPoint = IntersectRayPlane(Ray, Drag.Origin, Drag.PlaneNormal);
        break;
    case EFamily::ScalePlane:
        Drag.PlaneNormal = Frame.ScaleAxes[AxisOf(Handle)];
        // Plane scaling is measured along the diagonal between its two axes, so a pull along
        // either one changes both by the same factor.
        Drag.Axis = (Frame.ScaleAxes[Drag.AxisIndex] + Frame.ScaleAxes[Drag.SecondAxisIndex]).GetSafeNormal();
        StartPoint = IntersectRayPlane(Ray, Drag.Origin, Drag.PlaneNormal);
        break;
    case EFamily::ScaleUniform:
        // Uniform scaling has no axis of its own, so it uses a plane facing the camera and
        // measures along the camera's up direction: dragging up grows the target, dragging down
        // shrinks it, and sideways motion has no effect.
        Drag.PlaneNormal = -View.Camera.Forward();
        Drag.Axis = View.Camera.Up();
        StartPoint = IntersectRayPlane(Ray, Drag.Origin, Drag.PlaneNormal);
        break;
    case EFamily::None:
        break;
    }
    if (StartPoint)
    {
        Drag.StartPoint = *StartPoint;
        // Only the scale handles read this value back; plane translation and rotation work from
        // StartPoint.
        Drag.StartParam = (*StartPoint - Drag.Origin) | Drag.Axis;
    }
    else if (StartParam)
    {
        Drag.StartParam = *StartParam;
    }
    const bool bNeedsRatio = Family == EFamily::ScaleAxis || Family == EFamily::ScalePlane;
    // Axis and plane scaling later divide by StartParam, so a grab almost at the origin is
    // rejected. Uniform scaling divides by the gizmo length and does not need this check.
    Drag.bValid = Drag.bValid && (StartParam || StartPoint) && (!bNeedsRatio || std::abs(Drag.StartParam) > 1e-9);
    if (Family == EFamily::RotateAxis && StartPoint)
    {
        // A grab at the centre of rotation has no direction from which to measure an angle.
        Drag.bValid = Drag.bValid && (*StartPoint - Drag.Origin).SizeSquared() > 1e-12;
    }

    DragHandle = Handle;
    // The transaction opens before the edit sequence starts, and EndDrag closes them in the
    // reverse order.
    if (IToolContextTransactionProvider* Provider = GetTransactionProvider())
    {
        Provider->BeginUndoTransaction(LOCTEXT("TransformGizmoTransaction", "Transform"));
    }
    if (ActiveTarget)
    {
        ActiveTarget->BeginTransformEditSequence();
    }
}

// Works out the transform for the current ray from the snapshot, not from the target's present
// state, so rounding errors do not build up over many moves. An empty result leaves the target
// where it is.
std::optional<FTransform> UCombinedTransformGizmo::ComputeDragTransform(const FRay& Ray) const
{
    if (!Drag.bValid)
    {
        return std::nullopt;
    }
    FTransform Result = Drag.StartTransform;
    const FVector StartLocation = Drag.StartTransform.GetLocation();
    FVector Aligned;
    // The two callbacks must both be set, and the ray cast runs only if alignment is currently
    // wanted. Only the translate cases below use the aligned point.
    const bool bAlign = ShouldAlignTranslationFunc && AlignmentRayCasterFunc && ShouldAlignTranslationFunc() &&
                        AlignmentRayCasterFunc(Ray, Aligned);
    switch (FamilyOf(DragHandle))
    {
    case EFamily::TranslateAxis:
    {
        if (bAlign)
        {
            // Only the part of the aligned point along the axis is used: from start (0, 0, 0) on
            // the X axis, an aligned point (3, 4, 0) moves the target to (3, 0, 0).
            Result.SetLocation(StartLocation + Drag.Axis * ((Aligned - StartLocation) | Drag.Axis));
            return Result;
        }
        const std::optional<double> Param = LineParameterNearestRay(Drag.Origin, Drag.Axis, Ray);
        if (!Param)
        {
            return std::nullopt;
        }
        // Subtracting the start parameter keeps the grab offset and avoids a jump: grabbed at 30
        // and now at 45, the target moves by 15.
        Result.SetLocation(StartLocation + Drag.Axis * (*Param - Drag.StartParam));
        return Result;
    }
    case EFamily::TranslatePlane:
    {
        if (bAlign)
        {
            // Removing the offset along the normal keeps the target in the plane it started in.
            Result.SetLocation(Aligned - Drag.PlaneNormal * ((Aligned - StartLocation) | Drag.PlaneNormal));
            return Result;
        }
        const std::optional<FVector> Hit = IntersectRayPlane(Ray, Drag.Origin, Drag.PlaneNormal);
        if (!Hit)
        {
            return std::nullopt;
        }
        Result.SetLocation(StartLocation + (*Hit - Drag.StartPoint));
        return Result;
    }
    case EFamily::RotateAxis:
    {
        const std::optional<FVector> Hit = IntersectRayPlane(Ray, Drag.Origin, Drag.PlaneNormal);
        if (!Hit || (*Hit - Drag.Origin).SizeSquared() < 1e-12)
        {
            return std::nullopt;
        }
        const FVector From = Drag.StartPoint - Drag.Origin;
        const FVector To = *Hit - Drag.Origin;
        // The signed angle from the grab direction to the current one, measured about the plane
        // normal: with normal Z, going from X to Y gives atan2(1, 0), or 90 degrees. Using atan2
        // keeps the sign and covers the whole turn.
        const double Angle = std::atan2(Drag.PlaneNormal | (From ^ To), From | To);
        // The drag rotation is multiplied on the left so that it turns about the world-space plane
        // normal after the starting rotation.
        Result.SetRotation((FQuat(Drag.PlaneNormal, Angle) * Drag.StartTransform.GetRotation()).GetNormalized());
        return Result;
    }
    case EFamily::ScaleAxis:
    {
        const std::optional<double> Param = LineParameterNearestRay(Drag.Origin, Drag.Axis, Ray);
        if (!Param)
        {
            return std::nullopt;
        }
        FVector Scale = Drag.StartTransform.GetScale3D();
        // The ratio of distances is the factor: grabbed at 50 and now at 75 gives 1.5. Crossing
        // the origin makes the ratio negative, and it is then held at the minimum.
        Scale[Drag.AxisIndex] *= std::max(*Param / Drag.StartParam, MinimumScaleFactor);
        Result.SetScale3D(Scale);
        return Result;
    }
    case EFamily::ScalePlane:
    case EFamily::ScaleUniform:
    {
        const std::optional<FVector> Hit = IntersectRayPlane(Ray, Drag.Origin, Drag.PlaneNormal);
        if (!Hit)
        {
            return std::nullopt;
        }
        const double Param = (*Hit - Drag.Origin) | Drag.Axis;
        FVector Scale = Drag.StartTransform.GetScale3D();
        if (FamilyOf(DragHandle) == EFamily::ScalePlane)
        {
            const double Factor = std::max(Param / Drag.StartParam, MinimumScaleFactor);
            Scale[Drag.AxisIndex] *= Factor;
            Scale[Drag.SecondAxisIndex] *= Factor;
        }
        else
        {
            // One gizmo length of travel adds 1 to the factor: with length 100, moving up 100
            // doubles the scale and moving down 50 halves it.
            Scale *= std::max(1.0 + (Param - Drag.StartParam) / Drag.GizmoLength, MinimumScaleFactor);
        }
        Result.SetScale3D(Scale);
        return Result;
    }
    case EFamily::None:
        break;
    }
    return std::nullopt;
}

// Closes the edit sequence and transaction opened by BeginDrag. It may be called without a drag,
// as ClearActiveTarget does, and then returns at once.
void UCombinedTransformGizmo::EndDrag()
{
    if (DragHandle == ETransformGizmoHandle::None)
    {
        return;
    }
    // Cleared before the calls below, so a nested EndDrag returns early and does not close the
    // transaction twice.
    DragHandle = ETransformGizmoHandle::None;
    IToolContextTransactionProvider* Provider = GetTransactionProvider();
    if (ActiveTarget)
    {
        const FTransform EndTransform = ActiveTarget->GetTransform();
        // A press that leaves the transform as it was adds no change, though the transaction is
        // still closed.
        if (Provider && !SameTransform(EndTransform, Drag.StartTransform))
        {
            Provider->AppendChange(ActiveTarget, std::make_unique<FTransformProxyChange>(Drag.StartTransform, EndTransform),
                                   LOCTEXT("TransformGizmoChange", "Transform"));
        }
        ActiveTarget->EndTransformEditSequence();
    }
    if (Provider)
    {
        Provider->EndUndoTransaction();
    }
}

#undef LOCTEXT_NAMESPACE
