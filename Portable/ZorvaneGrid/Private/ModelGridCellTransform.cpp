/*
 * Records translations, scales and rotations in a fixed-size list and replays them in insertion
 * order on points and normals. Neighbouring translations, or neighbouring scales, merge into one
 * entry. When the list is full, an append that needs a new entry returns false and changes
 * nothing. The parity flag is kept up to date as scales arrive.
 */
#include "ZorvaneGrid/ModelGridCellTransform.h"

namespace ZV
{

namespace
{
constexpr double ZeroLength = 0x1p-52;

Vector3d ApplyScaleToNormal(const Vector3d& n, double sx, double sy, double sz)
{
    // Normals scale by the inverse of each factor. Multiplying through by the absolute product
    // avoids the division: scale (-1, 1, 1) turns (1, 0, 0) into (-1, 0, 0) and leaves (0, 1, 0)
    // alone.
    const double product = sx * sy * sz;
    const double sign = product < 0.0 ? -1.0 : (product > 0.0 ? 1.0 : 0.0);
    const Vector3d scaled(sign * sy * sz * n.x, sign * sx * sz * n.y, sign * sx * sy * n.z);
    return scaled.Normalized(ZeroLength);
}
} // namespace

void ModelGridCellTransform::Reset()
{
    NumOperations = 0;
    bParity = false;
}

bool ModelGridCellTransform::Append(const Operation& operation)
{
    if (NumOperations >= MaxOperations)
        return false;
    Operations[NumOperations++] = operation;
    return true;
}

bool ModelGridCellTransform::AppendTranslation(const Vector3d& t)
{
    // Merging needs no new slot, so it succeeds even when the list is full.
    if (NumOperations > 0 && Operations[NumOperations - 1].Kind == EOperation::Translate)
    {
        Operation& last = Operations[NumOperations - 1];
        last.X += t.x;
        last.Y += t.y;
        last.Z += t.z;
        return true;
    }
    return Append({t.x, t.y, t.z, 0.0, EOperation::Translate});
}

bool ModelGridCellTransform::AppendScale(const Vector3d& s)
{
    if (NumOperations > 0 && Operations[NumOperations - 1].Kind == EOperation::Scale)
    {
        Operation& last = Operations[NumOperations - 1];
        last.X *= s.x;
        last.Y *= s.y;
        last.Z *= s.z;
    }
    else if (!Append({s.x, s.y, s.z, 0.0, EOperation::Scale}))
    {
        return false;
    }
    // Tests only the new factors, so merged and appended scales count a reflection alike. Two
    // mirrored axes cancel out, as -1 * -1 * 1 is positive.
    if (s.x * s.y * s.z < 0.0)
        bParity = !bParity;
    return true;
}

bool ModelGridCellTransform::AppendRotation(const Quaterniond& rotation)
{
    Quaterniond q = rotation;
    q.Normalize();
    return Append({q.x, q.y, q.z, q.w, EOperation::Rotate});
}

Vector3d ModelGridCellTransform::TransformPoint(const Vector3d& point) const
{
    Vector3d p = point;
    for (int i = 0; i < NumOperations; ++i)
    {
        const Operation& op = Operations[i];
        switch (op.Kind)
        {
        case EOperation::Translate:
            p += Vector3d(op.X, op.Y, op.Z);
            break;
        case EOperation::Rotate:
            p = Quaterniond(op.X, op.Y, op.Z, op.W).Rotate(p);
            break;
        case EOperation::Scale:
            p = p * Vector3d(op.X, op.Y, op.Z);
            break;
        default:
            break;
        }
    }
    return p;
}

// Translations are passed over, since moving a surface does not turn its normal.
Vector3d ModelGridCellTransform::TransformNormal(const Vector3d& normal) const
{
    Vector3d n = normal;
    for (int i = 0; i < NumOperations; ++i)
    {
        const Operation& op = Operations[i];
        if (op.Kind == EOperation::Rotate)
            n = Quaterniond(op.X, op.Y, op.Z, op.W).Rotate(n);
        else if (op.Kind == EOperation::Scale)
            n = ApplyScaleToNormal(n, op.X, op.Y, op.Z);
    }
    return n;
}

} // namespace ZV
