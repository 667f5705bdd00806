// The size model-relative tolerances are measured against (see ToleranceScale.h).

#include "Util/ToleranceScale.h"

#include "DynamicMesh/DynamicMesh3.h"

#include <algorithm>

namespace UE::Geometry
{
double ToleranceScaleOf(const FAxisAlignedBox3d& Box)
{
    if (Box.IsEmpty()) return 0.0;
    return std::max({Box.MaxDim(), Box.Min.GetAbsMax(), Box.Max.GetAbsMax()});
}

double ToleranceScaleOf(const FDynamicMesh3& Mesh) { return ToleranceScaleOf(Mesh.GetBounds(true)); }
} // namespace UE::Geometry
