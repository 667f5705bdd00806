/*
 * Turns the edges of a mesh into coloured lines and hands them to the renderer's line batch on
 * each tick while visible. TickComponent calls AddLinesToBatch, which takes the lines from
 * GetLines; that rebuilds them through UpdateWireframe only when bLinesDirty is set. The mesh is
 * reached through a provider callback, and the cached lines stay in the mesh's own space. Colour
 * and base thickness are fixed at rebuild, while the component transform, thickness scale and
 * depth priority are applied at submission, so changing those costs no rebuild.
 */
#include "Drawing/MeshWireframeComponent.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Materials/MaterialInterface.h"
#include "OpenGLRenderer.h"
#include "RenderLineBatch.h"
#include "UObject/Reflection.h"

BEGIN_OBJECT_CLASS(UMeshWireframeComponent, "ModelingComponents")
    OBJECT_PROPERTY(bEnableWireframe)
    OBJECT_PROPERTY(WireframeThickness)
    OBJECT_PROPERTY(bEnableBoundaryEdges)
    OBJECT_PROPERTY(BoundaryEdgeThickness)
    OBJECT_PROPERTY(bEnableUVSeams)
    OBJECT_PROPERTY(UVSeamThickness)
    OBJECT_PROPERTY(bEnableNormalSeams)
    OBJECT_PROPERTY(NormalSeamThickness)
    OBJECT_PROPERTY(bEnableTangentSeams)
    OBJECT_PROPERTY(TangentSeamThickness)
    OBJECT_PROPERTY(bEnableColorSeams)
    OBJECT_PROPERTY(ColorSeamThickness)
    OBJECT_PROPERTY(ThicknessScale)
    OBJECT_PROPERTY(LineMaterial)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FDynamicMeshAttributeSet;

UMeshWireframeComponent::UMeshWireframeComponent()
{
    // The lines are submitted from TickComponent, so without ticking nothing would be drawn.
    PrimaryComponentTick.bCanEverTick = true;
}

void UMeshWireframeComponent::SetWireframeSourceProvider(FMeshAccessFunction Provider)
{
    MeshSource = std::move(Provider);
    // Lines cached from the previous provider must not be shown for the new one.
    bLinesDirty = true;
}

void UMeshWireframeComponent::UpdateWireframe()
{
    Lines.clear();
    // The flag is cleared even without a provider, so an empty result is cached as well and not
    // rebuilt on each call.
    bLinesDirty = false;
    if (MeshSource)
    {
        MeshSource([this](const FDynamicMesh3& Mesh) { AppendEdgeLines(Mesh); });
    }
}

const std::vector<FMeshWireframeLine>& UMeshWireframeComponent::GetLines()
{
    if (bLinesDirty)
    {
        UpdateWireframe();
    }
    return Lines;
}

void UMeshWireframeComponent::AppendEdgeLines(const FDynamicMesh3& Mesh)
{
    // Attributes are optional: a mesh without them can still show its wireframe and borders, but
    // no seams.
    const FDynamicMeshAttributeSet* Attributes = Mesh.HasAttributes() ? Mesh.Attributes() : nullptr;
    const auto* UVs = Attributes ? Attributes->PrimaryUV() : nullptr;
    const auto* Normals = Attributes ? Attributes->PrimaryNormals() : nullptr;
    // Tangents are read from the normal layer with index 1.
    const auto* Tangents = Attributes ? Attributes->GetNormalLayer(1) : nullptr;
    const auto* Colors = Attributes ? Attributes->PrimaryColors() : nullptr;
    // Each of these flags also covers the null check of its layer, which is why the loop can use
    // the layer pointer once the flag is true.
    const bool bUV = bEnableUVSeams && UVs;
    const bool bNormal = bEnableNormalSeams && Normals;
    const bool bTangent = bEnableTangentSeams && Tangents;
    const bool bColor = bEnableColorSeams && Colors;
    if (bEnableWireframe)
    {
        // Room for one wireframe line per edge; border and seam lines come on top and may make the
        // vector grow.
        Lines.reserve(size_t(Mesh.EdgeCount()));
    }

    auto Emit = [this](const FVector& A, const FVector& B, FColor Color, float Thickness, EMeshWireframeLineType Type) {
        Lines.push_back(FMeshWireframeLine{A, B, Color, Thickness, Type});
    };
    for (int32 EdgeID : Mesh.EdgeIndicesItr())
    {
        const auto EdgeV = Mesh.GetEdgeV(EdgeID);
        const FVector A = Mesh.GetVertex(EdgeV.A);
        const FVector B = Mesh.GetVertex(EdgeV.B);
        // One edge can yield several lines in the same place. With everything enabled, an interior
        // edge that is both a UV and a normal seam gives three: wireframe, UV seam and normal
        // seam.
        if (bEnableWireframe)
        {
            Emit(A, B, WireframeColor, WireframeThickness, EMeshWireframeLineType::Wireframe);
        }
        if (Mesh.IsBoundaryEdge(EdgeID))
        {
            // An open edge is a boundary, not a seam: overlays split there trivially.
            if (bEnableBoundaryEdges)
            {
                Emit(A, B, BoundaryEdgeColor, BoundaryEdgeThickness, EMeshWireframeLineType::BoundaryEdge);
            }
            // Skips the seam tests even when borders are switched off, so an open edge is never
            // shown as a seam.
            continue;
        }
        if (bUV && UVs->IsSeamEdge(EdgeID))
        {
            Emit(A, B, UVSeamColor, UVSeamThickness, EMeshWireframeLineType::UVSeam);
        }
        if (bNormal && Normals->IsSeamEdge(EdgeID))
        {
            Emit(A, B, NormalSeamColor, NormalSeamThickness, EMeshWireframeLineType::NormalSeam);
        }
        if (bTangent && Tangents->IsSeamEdge(EdgeID))
        {
            Emit(A, B, TangentSeamColor, TangentSeamThickness, EMeshWireframeLineType::TangentSeam);
        }
        if (bColor && Colors->IsSeamEdge(EdgeID))
        {
            Emit(A, B, ColorSeamColor, ColorSeamThickness, EMeshWireframeLineType::ColorSeam);
        }
    }
}

void UMeshWireframeComponent::AddLinesToBatch(FRenderLineBatch& Batch)
{
    const FTransform& ToWorld = GetComponentTransform();
    for (const FMeshWireframeLine& Line : GetLines())
    {
        // The scale multiplies the thickness stored in the line: 2 with a scale of 1.5 is drawn at
        // 3.
        Batch.DrawLine(ToWorld.TransformPosition(Line.Start), ToWorld.TransformPosition(Line.End), Line.Color,
                       DepthPriority, Line.Thickness * ThicknessScale);
    }
}

void UMeshWireframeComponent::TickComponent(float DeltaTime, ELevelTick TickType,
                                            FActorComponentTickFunction* ThisTickFunction)
{
    UPrimitiveComponent::TickComponent(DeltaTime, TickType, ThisTickFunction);
    // The batch is emptied after every drawn frame, so the lines are handed over each tick.
    FOpenGLRenderer* Renderer = FOpenGLRenderer::Get();
    // While hidden or without a renderer, GetLines is not called from here, so a pending rebuild
    // waits until the lines are needed.
    if (Renderer && IsVisible())
    {
        AddLinesToBatch(Renderer->GetLineBatch());
    }
}
