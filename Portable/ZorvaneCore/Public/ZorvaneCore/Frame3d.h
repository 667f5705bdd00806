#pragma once

#include "ZorvaneCore/Quaterniond.h"
#include "ZorvaneCore/Vector3.h"

namespace ZV
{

// Placed coordinate frame: origin, then rotation of the frame's axes. Defaults to the world frame.
struct Frame3d
{
    Vector3d Origin;
    Quaterniond Rotation;

    // A point given in frame coordinates, in world coordinates.
    Vector3d ToWorldPoint(const Vector3d& local) const { return Origin + Rotation.Rotate(local); }
    // A world point in frame coordinates.
    Vector3d ToFramePoint(const Vector3d& world) const { return Rotation.InverseRotate(world - Origin); }
};

} // namespace ZV
