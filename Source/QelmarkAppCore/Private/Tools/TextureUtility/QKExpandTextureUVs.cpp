// The UV side of the texture utility's Expand (UVs for unset triangles, the split of elements
// shared across materials, the scale, the strip packing) and filled images.

#include "Tools/TextureUtility/QKTextureUtilityTool.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Parameterization/PatchBasedMeshUVGenerator.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshUVOverlay;
using UE::Geometry::FIndex3i;

namespace
{
// A mesh without a material ID attribute counts as wholly made of the edited material, so this
// returns true for each of its triangles. Attributes must already be enabled, because the set is
// dereferenced without a test.
bool IsEditedMaterial(const FDynamicMesh3& Mesh, int32 Triangle, int32 MaterialID)
{
    const auto* MaterialIDs = Mesh.Attributes()->GetMaterialID();
    return !MaterialIDs || MaterialIDs->GetValue(Triangle) == MaterialID;
}

// Lays out the unset triangles of the edited material on a mesh of their own and gives them the
// resulting elements; returns the new elements in ascending order.
std::vector<int32> GenerateUnsetTriangleUVs(FDynamicMesh3& Mesh, FDynamicMeshUVOverlay& Layer, int32 MaterialID)
{
    FDynamicMesh3 Patch;
    // Creates the UV overlay that PrimaryUV returns below and the generator fills.
    Patch.EnableAttributes();
    std::unordered_map<int32, int32> PatchVertexOf;
    std::vector<int32> SourceTriangles;
    for (int32 Triangle : Mesh.TriangleIndicesItr())
    {
        if (Layer.IsSetTriangle(Triangle) || !IsEditedMaterial(Mesh, Triangle, MaterialID))
            continue;
        const FIndex3i Corners = Mesh.GetTriangle(Triangle);
        FIndex3i PatchCorners;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // Each source vertex is copied once and then reused, which keeps neighbouring
            // triangles joined in the patch. Triangles (4,7,9) and (7,4,12) become (0,1,2) and
            // (1,0,3), sharing an edge; with fresh vertices per triangle each would be an island
            // of its own.
            auto [Found, bNew] = PatchVertexOf.try_emplace(Corners[Corner], -1);
            if (bNew)
                Found->second = Patch.AppendVertex(Mesh.GetVertex(Corners[Corner]));
            PatchCorners[Corner] = Found->second;
        }
        // AppendTriangle returns a negative code for a triangle it refuses, such as one that would
        // make an edge non-manifold. Recording only accepted ones keeps SourceTriangles aligned
        // with the patch's triangle ids; a refused triangle stays unset in the layer.
        if (Patch.AppendTriangle(PatchCorners) >= 0)
            SourceTriangles.push_back(Triangle);
    }
    if (SourceTriangles.empty())
        return {};
    UE::Geometry::FPatchBasedMeshUVGenerator Generator;
    Generator.TargetPatchCount = 100;
    Generator.PatchNormalWeight = 1.0;
    Generator.NormalSmoothingRounds = 5;
    Generator.NormalSmoothingAlpha = 0.25;
    Generator.MergingThreshold = 1.5;
    Generator.MaxNormalDeviationDeg = 45.0;
    FDynamicMeshUVOverlay& PatchUVs = *Patch.Attributes()->PrimaryUV();
    // On failure nothing has been added to Layer yet, so the triangles stay unset and the caller
    // has nothing to pack.
    if (!Generator.AutoComputeUVs(Patch, PatchUVs).bSuccess)
        return {};
    std::unordered_map<int32, int32> ElementOf;
    std::vector<int32> NewElements;
    // Patch triangles were appended in SourceTriangles order, so patch triangle i is SourceTriangles[i].
    for (int32 PatchTriangle = 0; PatchTriangle < int32(SourceTriangles.size()); ++PatchTriangle)
    {
        if (!PatchUVs.IsSetTriangle(PatchTriangle))
            continue;
        const FIndex3i PatchElements = PatchUVs.GetTriangle(PatchTriangle);
        FIndex3i Elements;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // Copies each patch element once, so corners that share an element in the patch share
            // one in the layer too, and the seams the generator cut stay cut.
            auto [Found, bNew] = ElementOf.try_emplace(PatchElements[Corner], -1);
            if (bNew)
            {
                const FVector2f UV = PatchUVs.GetElement(PatchElements[Corner]);
                const float Value[2] = {UV.X, UV.Y};
                Found->second = Layer.AppendElement(Value);
                NewElements.push_back(Found->second);
            }
            Elements[Corner] = Found->second;
        }
        Layer.SetTriangle(SourceTriangles[size_t(PatchTriangle)], Elements);
    }
    std::sort(NewElements.begin(), NewElements.end());
    return NewElements;
}

// Gives triangles of other materials their own copies of elements they share with the edited
// material, so scaling the edited material's UVs leaves theirs alone.
void SplitSharedElements(FDynamicMesh3& Mesh, FDynamicMeshUVOverlay& Layer, int32 MaterialID)
{
    if (!Mesh.Attributes()->GetMaterialID())
        return;
    // The first pass collects the edited material's elements, the second finds the other triangles
    // using them. If element 5 serves edited triangle 1 and foreign triangles 2 and 3,
    // OtherUsers[5] is {2, 3}, and those two move together to one new copy.
    std::unordered_set<int32> EditedElements;
    for (int32 Triangle : Mesh.TriangleIndicesItr())
        if (Layer.IsSetTriangle(Triangle) && IsEditedMaterial(Mesh, Triangle, MaterialID))
        {
            const FIndex3i Elements = Layer.GetTriangle(Triangle);
            EditedElements.insert({Elements.A, Elements.B, Elements.C});
        }
    std::unordered_map<int32, std::vector<int32>> OtherUsers;
    for (int32 Triangle : Mesh.TriangleIndicesItr())
        if (Layer.IsSetTriangle(Triangle) && !IsEditedMaterial(Mesh, Triangle, MaterialID))
        {
            const FIndex3i Elements = Layer.GetTriangle(Triangle);
            for (int32 Corner = 0; Corner < 3; ++Corner)
                if (EditedElements.count(Elements[Corner]))
                    OtherUsers[Elements[Corner]].push_back(Triangle);
        }
    // Splitting waits until the scan is over, so the triangles' elements do not change while they
    // are being read.
    for (const auto& [Element, Triangles] : OtherUsers)
        Layer.SplitElement(Element, Triangles);
}
} // namespace

namespace QK
{
// The order matters: split shared elements, mark the old ones, generate new ones, scale the marked
// ones, then pack the new ones beside them. New elements must not be marked, or they would be
// scaled as if they belonged to the old texture.
void ScaleUVsForExpandedTexture(FDynamicMesh3& Mesh, double ScaleU, double ScaleV, bool bAutoUVUnset, int32 MaterialID)
{
    // Compaction can renumber triangles and vertices, so ids taken before this call may no longer
    // be valid after it.
    if (!Mesh.IsCompact())
        Mesh.CompactInPlace();
    if (!Mesh.HasAttributes())
        Mesh.EnableAttributes();
    FDynamicMeshUVOverlay* Layer = Mesh.Attributes()->GetUVLayer(0);
    if (!Layer)
        return;
    SplitSharedElements(Mesh, *Layer, MaterialID);

    // The elements the edited material's triangles use, before new ones are added.
    std::vector<char> Scaled(size_t(Layer->MaxElementID()), 0);
    for (int32 Triangle : Mesh.TriangleIndicesItr())
        if (Layer->IsSetTriangle(Triangle) && IsEditedMaterial(Mesh, Triangle, MaterialID))
        {
            const FIndex3i Elements = Layer->GetTriangle(Triangle);
            // Marking by element and not by triangle makes sure a shared element is scaled once.
            // At a scale of 0.5, scaling per triangle would shrink an element used by two
            // triangles to 0.25.
            Scaled[size_t(Elements.A)] = Scaled[size_t(Elements.B)] = Scaled[size_t(Elements.C)] = 1;
        }
    const std::vector<int32> NewElements = bAutoUVUnset ? GenerateUnsetTriangleUVs(Mesh, *Layer, MaterialID) : std::vector<int32>();

    for (int32 Element = 0; Element < int32(Scaled.size()); ++Element)
        if (Scaled[size_t(Element)] && Layer->IsElement(Element))
        {
            const FVector2f UV = Layer->GetElement(Element);
            // With ScaleU 0.25 and ScaleV 0.5, the UV (0.8, 0.4) becomes (0.2, 0.2).
            const float Value[2] = {float(UV.X * ScaleU), float(UV.Y * ScaleV)};
            Layer->SetElement(Element, Value);
        }

    // The free strip runs from ScaleU to the right edge with a margin of 0.005 at both ends:
    // ScaleU 0.5 leaves 0.505 to 0.995. When ScaleU is 1 there is no strip, and new elements keep
    // the coordinates they were generated with.
    const float StripStart = float(ScaleU) + 0.005f;
    if (NewElements.empty() || 0.995f - StripStart <= 0.0f)
        return;
    float MinU = 1e30f, MaxU = -1e30f, MinV = 1e30f, MaxV = -1e30f;
    for (int32 Element : NewElements)
    {
        const FVector2f UV = Layer->GetElement(Element);
        MinU = std::min(MinU, UV.X), MaxU = std::max(MaxU, UV.X);
        MinV = std::min(MinV, UV.Y), MaxV = std::max(MaxV, UV.Y);
    }
    // One factor for both axes keeps the layout's proportions. For a 1 by 1 box and ScaleU 0.5 it
    // is min(0.49, 0.99) = 0.49, filling U 0.505 to 0.995 and V 0.005 to 0.495. The floor of
    // 0.000001 avoids dividing by zero when the box has no width or height.
    const double S = std::min((0.995 - StripStart) / std::max(double(MaxU - MinU), 0.000001), 0.99 / std::max(double(MaxV - MinV), 0.000001));
    for (int32 Element : NewElements)
    {
        const FVector2f UV = Layer->GetElement(Element);
        const float Value[2] = {float((UV.X - MinU) * S + StripStart), float((UV.Y - MinV) * S + 0.005)};
        Layer->SetElement(Element, Value);
    }
}

FImage MakeFilledImage(int32 Width, int32 Height, uint32 Color)
{
    FImage Image(Width, Height, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // Color is copied byte for byte, so its bytes in memory must already be in B, G, R, A order.
    // Testing Byte + 4 also copes with an empty image, where size minus 4 would wrap around.
    for (size_t Byte = 0; Byte + 4 <= Image.RawData.size(); Byte += 4)
        std::memcpy(&Image.RawData[Byte], &Color, 4);
    return Image;
}
} // namespace QK
