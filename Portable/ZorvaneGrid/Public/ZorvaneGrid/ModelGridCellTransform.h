#pragma once

#include "ZorvaneCore/Quaterniond.h"
#include "ZorvaneCore/Vector3.h"

#include <cstdint>

namespace ZV
{

// A short list of operations applied to points in order: how a unit shape built at the grid's
// cell size is placed in its cell. A shape transform needs at most 5 operations after merging.
class ModelGridCellTransform
{
public:
    enum class EOperation : uint8_t
    {
        None = 0,
        Translate = 1,  // by (X, Y, Z)
        Rotate = 2,     // by the unit quaternion (X, Y, Z, W)
        Scale = 3       // by (X, Y, Z)
    };

    struct Operation
    {
        double X = 0.0;
        double Y = 0.0;
        double Z = 0.0;
        double W = 0.0;
        EOperation Kind = EOperation::None;
    };

    static constexpr int MaxOperations = 12;

    Operation Operations[MaxOperations] = {};
    uint16_t NumOperations = 0;
    // True when the transform mirrors (an odd number of negative scale factors).
    bool bParity = false;

    // Removes every operation and clears the parity flag.
    void Reset();

    // Each append returns false, changing nothing, when all operation slots are in use.
    // A translation right after a translation is added to it.
    bool AppendTranslation(const Vector3d& translation);
    // A scale right after a scale multiplies it; a scale whose component product is negative
    // toggles the parity flag.
    bool AppendScale(const Vector3d& scale);
    // Stored normalised (all zero when its length is at most 2^-52).
    bool AppendRotation(const Quaterniond& rotation);

    // Applies every operation in order.
    Vector3d TransformPoint(const Vector3d& point) const;
    // Applies rotations and scales in order: a scale s maps n to
    // normalise(sign(sx sy sz) (sy sz nx, sx sz ny, sx sy nz)), zero below length 2^-52.
    Vector3d TransformNormal(const Vector3d& normal) const;

private:
    bool Append(const Operation& operation);
};

} // namespace ZV
