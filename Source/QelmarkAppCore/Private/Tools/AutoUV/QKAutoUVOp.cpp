// The automatic UV pass (whole mesh or unset triangles only) and its background operator.

#include "Tools/AutoUV/QKAutoUVOp.h"

#include "DynamicMesh/CompactMaps.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicSubmesh3.h"
#include "Parameterization/PatchBasedMeshUVGenerator.h"
#include "Selections/MeshConnectedComponents.h"
#include "Tools/AutoUV/QKAutoUVTool.h"

#include <cmath>
#include <numeric>
#include <unordered_map>

using namespace UE::Geometry;

namespace
{
// Computes automatic UVs in layer 0, for the whole mesh or just for triangles that have none, and
// wraps the work in an operator for background use. The factory copies the tool's settings into
// each new operator, which copies the source mesh and passes that copy to GenerateAutoUVs. Both
// modes configure their generator through MakeGenerator and differ in the patch count and the mesh
// they feed it. Progress may be null, and cancelling leaves a partial mesh that the operator
// reports as cancelled.
FPatchBasedMeshUVGenerator MakeGenerator(const FQKAutoUVOp& Op, int32 PatchCount)
{
    FPatchBasedMeshUVGenerator Generator;
    // The count is a parameter and not read from Op because the unset-only mode gives each
    // component its own share.
    Generator.TargetPatchCount = PatchCount;
    Generator.bNormalWeightedPatches = true;
    Generator.PatchNormalWeight = Op.PatchNormalWeight;
    Generator.MinPatchSize = 2;
    Generator.MergingThreshold = Op.MergingDistortionThreshold;
    Generator.CompactnessThreshold = 9999999.0;
    Generator.MaxNormalDeviationDeg = Op.MergingAngleThreshold;
    Generator.NormalSmoothingRounds = Op.SmoothingSteps;
    Generator.NormalSmoothingAlpha = Op.SmoothingAlpha;
    Generator.bAutoAlignPatches = true;
    Generator.bAutoPack = true;
    Generator.PackingTextureResolution = 256;
    Generator.PackingGutterWidth = 1.0;
    return Generator;
}

// Rounded to the nearest integer the way the patch share has always been taken: half of round(2x + 0.5).
int32 PatchShare(double Value) { return int32(std::round(2.0 * Value + 0.5)) / 2; }
} // namespace

// Works on a copy, so the source mesh stays unchanged and can serve the next run after a settings
// change.
void FQKAutoUVOp::CalculateResult(FProgressCancel* Progress)
{
    if (!SourceMesh)
    {
        SetResultInfo(FGeometryResult(EGeometryResultType::Failure));
        return;
    }
    *ResultMesh = *SourceMesh;
    QK::GenerateAutoUVs(*this, *ResultMesh, Progress);
    SetResultInfo(FGeometryResult(Progress && Progress->Cancelled() ? EGeometryResultType::Cancelled : EGeometryResultType::Success));
}

// Settings are copied by value, so an edit made while an operator runs takes effect only in the
// next one. Without a tool or settings, the operator keeps its own defaults.
std::unique_ptr<FDynamicMeshOperator> FQKAutoUVOpFactory::MakeNewOperator()
{
    auto Op = std::make_unique<FQKAutoUVOp>();
    Op->SourceMesh = SourceMesh;
    if (Tool && Tool->Settings)
    {
        const UQKAutoUVToolSettings& S = *Tool->Settings;
        Op->TargetPatchCount = S.TargetPatchCount;
        Op->PatchNormalWeight = S.PatchNormalWeight;
        Op->SmoothingSteps = S.SmoothingSteps;
        Op->SmoothingAlpha = S.SmoothingAlpha;
        Op->MergingDistortionThreshold = S.MergingDistortionThreshold;
        Op->MergingAngleThreshold = S.MergingAngleThreshold;
        // The unset-only layout needs unset triangles to lay out: on a fully laid-out mesh the flag
        // means a full layout.
        Op->bRegenerateUnsetOnly = S.bRegenerateUnsetOnly && Tool->bMeshHasUnsetUVs;
    }
    Op->SetResultTransform(ResultTransform);
    return Op;
}

namespace QK
{
bool GenerateAutoUVs(const FQKAutoUVOp& Op, FDynamicMesh3& Mesh, FProgressCancel* Progress)
{
    // Compacting comes first because the identity maps built below assume vertex and triangle ids
    // that no longer move.
    if (!Mesh.IsCompact()) Mesh.CompactInPlace();
    if (!Mesh.HasAttributes()) Mesh.EnableAttributes();
    FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->GetUVLayer(0);
    if (!UVs) return false;
    if (Op.bRegenerateUnsetOnly)
        GenerateAutoUVsForUnsetTriangles(Op, Mesh, Progress);
    else
        MakeGenerator(Op, Op.TargetPatchCount).AutoComputeUVs(Mesh, *UVs, Progress);
    // Cancelling also returns true, with the clean-up skipped; false means only that there was no
    // UV layer.
    if (Progress && Progress->Cancelled()) return true;
    UVs->FreeUnusedElements();
    // The mesh itself is already compact, so every vertex and triangle maps to itself (four
    // vertices give 0, 1, 2, 3) and only the overlay's elements are renumbered.
    FCompactMaps Identity;
    Identity.MapV.resize(size_t(Mesh.MaxVertexID()));
    std::iota(Identity.MapV.begin(), Identity.MapV.end(), 0);
    Identity.MapT.resize(size_t(Mesh.MaxTriangleID()));
    std::iota(Identity.MapT.begin(), Identity.MapT.end(), 0);
    UVs->CompactInPlace(Identity);
    return true;
}

// Groups the unset triangles into connected components, lays each one out as a separate sub-mesh
// and copies the UVs back under the base triangle ids.
void GenerateAutoUVsForUnsetTriangles(const FQKAutoUVOp& Op, FDynamicMesh3& Mesh, FProgressCancel* Progress)
{
    FDynamicMeshUVOverlay* UVs = Mesh.HasAttributes() ? Mesh.Attributes()->GetUVLayer(0) : nullptr;
    if (!UVs) return;
    std::vector<int32> Unset;
    for (int32 Tid : Mesh.TriangleIndicesItr())
        if (!UVs->IsSetTriangle(Tid)) Unset.push_back(Tid);
    if (Unset.empty()) return;
    double TotalArea = 0;
    for (int32 Tid : Mesh.TriangleIndicesItr()) TotalArea += Mesh.GetTriArea(Tid);
    // Written as a negated test so that a NaN area stops here too, as well as a zero that would
    // break the division below.
    if (!(TotalArea > 0)) return;

    FMeshConnectedComponents Components(&Mesh);
    Components.FindConnectedTriangles(Unset);
    for (int32 C = 0; C < Components.Num(); ++C)
    {
        if (Progress && Progress->Cancelled()) return;
        const std::vector<int32>& Triangles = Components[C].Indices;
        double Area = 0;
        for (int32 Tid : Triangles) Area += Mesh.GetTriArea(Tid);
        // Each component gets patches by its share of the whole mesh's area. With a target of 100,
        // a component covering 10% gets 10: round(20.5) is 21, halved to 10. One covering 1% works
        // out at 1 and is raised to the minimum of 3.
        const int32 PatchCount = std::max(3, PatchShare(Area / TotalArea * Op.TargetPatchCount));
        FMeshIndexMappings Maps;
        FDynamicMesh3 Submesh = ExtractSubmesh(Mesh, Triangles, &Maps);
        if (!Submesh.HasAttributes()) Submesh.EnableAttributes();
        FDynamicMeshUVOverlay* SubUVs = Submesh.Attributes()->GetUVLayer(0);
        // A component that fails is skipped: its triangles stay unset and the others are still
        // processed.
        if (!SubUVs || !MakeGenerator(Op, PatchCount).AutoComputeUVs(Submesh, *SubUVs, Progress).bSuccess) continue;
        // Each sub-mesh element becomes one new base element; existing base elements are never touched.
        std::unordered_map<int32, int32> BaseElement;
        for (int32 Tid : Triangles)
        {
            const int32 SubTid = Maps.GetNewTriangle(Tid);
            if (SubTid < 0 || !SubUVs->IsSetTriangle(SubTid)) continue;
            const FIndex3i SubElements = SubUVs->GetTriangle(SubTid);
            FIndex3i Elements;
            for (int32 J = 0; J < 3; ++J)
            {
                // The -1 is a placeholder, replaced the first time an element is seen. Two
                // triangles using elements 0, 1, 2 and 2, 1, 3 append four base elements, not six,
                // so their common edge stays joined in UV space.
                auto [It, bNew] = BaseElement.emplace(SubElements[J], -1);
                if (bNew) It->second = UVs->AppendElement(SubUVs->GetElement(SubElements[J]));
                Elements[J] = It->second;
            }
            UVs->SetTriangle(Tid, Elements);
        }
    }
}
} // namespace QK
