// The line trace end points; see ZVMathFunctions.h.

#include "ZVMathFunctions.h"

#include "UObject/Reflection.h"
#include "ZorvaneLog.h"

#include <algorithm>
#include <cmath>

// Normalises a ray direction and walks two distances along it from a position, giving both ends of
// a line trace. A direction without usable length puts both ends on the position and logs a
// warning.
BEGIN_OBJECT_CLASS(UZVScriptLibrary_MathFunctions, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(CalcLineTraceStartEnd)
END_OBJECT_CLASS()

void UZVScriptLibrary_MathFunctions::CalcLineTraceStartEnd(FVector Position, FVector Direction, double StartDist, double EndDist,
                                                           FVector& StartPoint, FVector& EndPoint)
{
    const double Length = Direction.Size();
    // The guard avoids dividing by zero: a zero or NaN length leaves D zero, which the tolerance
    // test below then rejects.
    const FVector D = Length > 0.0 ? Direction / Length : FVector(0, 0, 0);
    constexpr float Tolerance = 0.0001f;
    const bool bValid = std::fabs(float(D.X)) > Tolerance || std::fabs(float(D.Y)) > Tolerance || std::fabs(float(D.Z)) > Tolerance;
    if (!bValid)
    {
        StartPoint = EndPoint = Position;
        UE_LOG(LogZorvane, Warning, "CalcLineTraceStartEnd: ray direction (%f,%f,%f) is invalid", Direction.X, Direction.Y,
               Direction.Z);
        return;
    }
    // Clamping keeps an infinite distance from producing infinite points. Direction (0,0,2) with
    // StartDist 10 gives Position + (0,0,10).
    constexpr double Limit = 4.611685743549481e18;
    StartPoint = Position + D * std::clamp(StartDist, -Limit, Limit);
    EndPoint = Position + D * std::clamp(EndDist, -Limit, Limit);
}
