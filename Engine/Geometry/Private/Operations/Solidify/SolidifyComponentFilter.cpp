// Part filtering: volumes per connected part, then an enclosure probe by winding number just outside
// each remaining part's surface.
#include "SolidifyComponentFilter.h"

#include "Async/ParallelFor.h"
#include "Selections/MeshConnectedComponents.h"
#include "Spatial/DynamicMeshAABBTree3.h"
#include "Spatial/FastWindingTree.h"

#include <algorithm>
#include <cmath>

namespace UE::Geometry::Solidify
{
namespace
{
double ComponentVolume(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Triangles)
{
    double Volume = 0;
    for (int32_t Tid : Triangles)
    {
        FVector3d A, B, C;
        Mesh.GetTriVertices(Tid, A, B, C);
        Volume += (A | (C ^ B)) / 6.0;
    }
    return Volume;
}

// A part is enclosed when points just off its outer side are inside the rest of the solid. Three
// probes, the majority decides, so one probe in a crease does not decide alone.
bool IsEnclosed(const FDynamicMesh3& Mesh, const FFastWindingTree& Winding, const std::vector<int32_t>& Triangles, double ProbeOffset)
{
    int32_t InsideVotes = 0;
    const size_t Count = Triangles.size();
    for (int32_t Probe = 0; Probe < 3; ++Probe)
    {
        const int32_t Tid = Triangles[(Count * size_t(Probe)) / 3];
        const FVector3d P = Mesh.GetTriCentroid(Tid) + Mesh.GetTriNormal(Tid) * ProbeOffset;
        InsideVotes += Winding.FastWindingNumber(P) > 0.5;
    }
    return InsideVotes >= 2;
}
} // namespace

int32_t RemoveFilteredComponents(FDynamicMesh3& Mesh, bool bRemoveEnclosed, double MinVolume, double ProbeOffset)
{
    if (!bRemoveEnclosed && !(MinVolume > 0)) return 0;
    FMeshConnectedComponents Components(&Mesh);
    Components.FindConnectedTriangles();
    const int32_t Num = Components.Num();
    std::vector<double> Volumes(static_cast<size_t>(Num));
    ParallelFor("SolidifyPartVolumes", Num, 1, [&](int32_t C) { Volumes[size_t(C)] = ComponentVolume(Mesh, Components[C].Indices); });

    std::vector<bool> Remove(size_t(Num), false);
    for (int32_t C = 0; C < Num; ++C)
    {
        // An inward-facing part is the wall of a cavity: removing it fills the cavity.
        if (bRemoveEnclosed && Volumes[size_t(C)] < 0) Remove[size_t(C)] = true;
        if (MinVolume > 0 && std::abs(Volumes[size_t(C)]) < MinVolume) Remove[size_t(C)] = true;
    }
    if (bRemoveEnclosed && Num > 1)
    {
        // The probe asks the winding number of the parts that stay after the cavities went.
        FDynamicMesh3 Kept;
        for (int32_t C = 0; C < Num; ++C)
        {
            if (Remove[size_t(C)]) continue;
            for (int32_t Tid : Components[C].Indices)
            {
                FVector3d A, B, CC;
                Mesh.GetTriVertices(Tid, A, B, CC);
                const int32_t V0 = Kept.AppendVertex(A), V1 = Kept.AppendVertex(B), V2 = Kept.AppendVertex(CC);
                Kept.AppendTriangle(V0, V1, V2);
            }
        }
        const FDynamicMeshAABBTree3 Spatial(&Kept);
        const FFastWindingTree Winding(&Spatial);
        std::vector<uint8_t> Enclosed(size_t(Num), 0);
        ParallelFor("SolidifyEnclosure", Num, 1, [&](int32_t C) {
            if (!Remove[size_t(C)]) Enclosed[size_t(C)] = IsEnclosed(Mesh, Winding, Components[C].Indices, ProbeOffset);
        });
        for (int32_t C = 0; C < Num; ++C)
            if (Enclosed[size_t(C)]) Remove[size_t(C)] = true;
    }

    int32_t Removed = 0;
    for (int32_t C = 0; C < Num; ++C)
    {
        if (!Remove[size_t(C)]) continue;
        ++Removed;
        for (int32_t Tid : Components[C].Indices) Mesh.RemoveTriangle(Tid, true, false);
    }
    if (Removed > 0) Mesh.CompactInPlace();
    return Removed;
}
} // namespace UE::Geometry::Solidify
