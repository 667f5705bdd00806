// The hot-spot layout. Level t has a square of side D(t) on the diagonal (D(1) = a/2, halving each
// level, the repeated last level keeping its size) and n = m + r − t pairs of strips beside and
// above it, of halving widths. The quads are built in a private mesh, moved to centre the layout,
// mirrored on request (keeping them facing +Z), given UVs ((x + a/2)/a, (y + a/2)/a) in the unit
// square, and appended to the target in one edit.

#include "ZVHotSpotTexturing.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "DynamicMesh/MeshIndexMappings.h"
#include "GeometryScript/GeometryScriptDebug.h"
#include "MeshTransforms.h"
#include "UDynamicMesh.h"
#include "UObject/Reflection.h"

#include <algorithm>

// Adds a set of padded rectangles with matching UVs to a dynamic mesh. The entry point first reads
// the target so that BuildLayout can match its attribute layers, then appends the finished layout
// in a separate edit. BuildLayout turns the output of LayoutRectangles into quads, centres and
// mirrors them, and assigns UVs last, because the UVs are derived from the final vertex positions.
BEGIN_OBJECT_CLASS(UZorvaneScriptLibrary_HotSpotTexturing, "ZorvaneScript")
    OBJECT_STATIC_FUNCTION(AppendHotSpotRectangleGridV1)
END_OBJECT_CLASS()

using UE::Geometry::FDynamicMesh3;

namespace
{
// Low corner and size in coordinates before centring, where the whole square runs from 0 to a on
// both axes.
struct FRect
{
    double X, Y, Width, Height;
};

std::vector<FRect> LayoutRectangles(double A, int32 Subdivisions, bool bRepeatLast)
{
    const int32 M = Subdivisions, R = bRepeatLast ? 1 : 0;
    // At least one level is made, so zero subdivisions without the repeat still give one square of
    // half the side.
    const int32 Levels = std::max(1, M + R);
    std::vector<FRect> Rects;
    // The side before level 1 counts as a, so a repeated first level (m = 0) covers the square.
    double Side = A, Corner = 0;
    for (int32 T = 1; T <= Levels; ++T)
    {
        const bool bRepeatedLevel = R == 1 && T == M + 1;
        if (!bRepeatedLevel)
            Side /= 2;
        Rects.push_back({Corner, Corner, Side, Side});
        const int32 Strips = bRepeatedLevel ? 0 : M + R - T;
        double Width = Side / 2, Offset = 0;
        for (int32 K = 1; K <= Strips; ++K)
        {
            // With the repeat on, the last strip keeps the previous width, which closes the gap to
            // the far edge. For a = 512 and m = 2, level 1 has side 256 and two strips of 128,
            // ending at 512; without the repeat it has one strip and ends at 384.
            if (K > 1 && !(R == 1 && K == Strips))
                Width /= 2;
            // A single strip has no earlier width to repeat, so it takes the full side: level 2 of
            // the same example starts at 256 and reaches 256 + 128 + 128 = 512.
            if (R == 1 && K == Strips && K == 1)
                Width = Side;
            Rects.push_back({Corner + Side + Offset, Corner, Width, Side});
            Rects.push_back({Corner, Corner + Side + Offset, Side, Width});
            Offset += Width;
        }
        Corner += Side;
    }
    return Rects;
}

void AppendQuad(FDynamicMesh3& Mesh, const FRect& Rect, float Padding)
{
    // Padding comes off all four edges while the centre stays put: with padding 2, a 128 by 256
    // rectangle becomes 124 by 252.
    const double Shrink = double(2.0f * Padding);
    const double CX = Rect.X + Rect.Width / 2, CY = Rect.Y + Rect.Height / 2;
    const double HX = (Rect.Width - Shrink) / 2, HY = (Rect.Height - Shrink) / 2;
    const int32 V00 = Mesh.AppendVertex(FVector3d(CX - HX, CY - HY, 0));
    const int32 V10 = Mesh.AppendVertex(FVector3d(CX + HX, CY - HY, 0));
    const int32 V11 = Mesh.AppendVertex(FVector3d(CX + HX, CY + HY, 0));
    const int32 V01 = Mesh.AppendVertex(FVector3d(CX - HX, CY + HY, 0));
    const int32 Group = Mesh.AllocateTriangleGroup();
    Mesh.AppendTriangle(V00, V01, V11, Group);
    Mesh.AppendTriangle(V00, V11, V10, Group);
}

/** UV layer 0 from the planar projection onto XY, rescaled into the unit square; normals +Z. */
void SetLayoutAttributes(FDynamicMesh3& Mesh, float A)
{
    UE::Geometry::FDynamicMeshUVOverlay* UVs = Mesh.Attributes()->PrimaryUV();
    UE::Geometry::FDynamicMeshNormalOverlay* Normals = Mesh.Attributes()->PrimaryNormals();
    const float Half = A / 2, Inverse = 1.0f / A;
    std::vector<int32> VertexElement(size_t(Mesh.MaxVertexID()), -1);
    for (int32 Vertex : Mesh.VertexIndicesItr())
    {
        const FVector3d P = Mesh.GetVertex(Vertex);
        // One UV element per vertex is enough because the quads share no vertices. With A = 512, x
        // from -256 to 256 maps to 0 to 1.
        VertexElement[size_t(Vertex)] = UVs->AppendElement(FVector2f((float(P.X) + Half) * Inverse, (float(P.Y) + Half) * Inverse));
    }
    const int32 Up = Normals ? Normals->AppendElement(FVector3f(0, 0, 1)) : -1;
    for (int32 Triangle : Mesh.TriangleIndicesItr())
    {
        const UE::Geometry::FIndex3i T = Mesh.GetTriangle(Triangle);
        UVs->SetTriangle(Triangle, UE::Geometry::FIndex3i(VertexElement[size_t(T.A)], VertexElement[size_t(T.B)],
                                                          VertexElement[size_t(T.C)]));
        if (Normals)
            Normals->SetTriangle(Triangle, UE::Geometry::FIndex3i(Up, Up, Up));
    }
}

FDynamicMesh3 BuildLayout(const FDynamicMesh3& Target, float A, int32 Subdivisions, float Padding, bool bFlipX, bool bFlipY,
                          bool bRepeatLast)
{
    FDynamicMesh3 Layout;
    Layout.EnableTriangleGroups();
    Layout.EnableAttributes();
    if (Target.HasAttributes())
        Layout.Attributes()->EnableMatchingAttributes(*Target.Attributes(), true);
    // SetLayoutAttributes uses the primary UV layer without a null test, so one must exist even
    // when the target has none.
    if (Layout.Attributes()->NumUVLayers() == 0)
        Layout.Attributes()->SetNumUVLayers(1);
    for (const FRect& Rect : LayoutRectangles(double(A), Subdivisions, bRepeatLast))
        AppendQuad(Layout, Rect, Padding);
    UE::Geometry::MeshTransforms::Translate(Layout, FVector3d(-double(A) / 2, -double(A) / 2, 0));
    // Mirroring about the origin keeps the layout in place only because it was centred just
    // before. The last argument lets Scale reverse the triangles when a single flip would turn
    // them over; two flips amount to a half turn.
    if (bFlipX || bFlipY)
        UE::Geometry::MeshTransforms::Scale(Layout, FVector3d(bFlipX ? -1 : 1, bFlipY ? -1 : 1, 1), FVector3d(0, 0, 0), true);
    SetLayoutAttributes(Layout, A);
    return Layout;
}
} // namespace

UDynamicMesh* UZorvaneScriptLibrary_HotSpotTexturing::AppendHotSpotRectangleGridV1(UDynamicMesh* TargetMesh, float PixelDimension,
                                                                                   int32 Subdivisions, float PaddingPixelWidth,
                                                                                   bool bFlipX, bool bFlipY, bool bRepeatLast,
                                                                                   UGeometryScriptDebug* Debug)
{
    if (!TargetMesh)
    {
        if (Debug)
            Debug->AppendError(EGeometryScriptErrorType::InvalidInputs,
                               NSLOCTEXT("UZorvaneScriptLibrary_HotSpotTexturing", "HotSpotTexturing_AppendHotSpotRectangleGrid",
                                         "AppendHotSpotRectangleGrid: TargetMesh is Null"));
        return nullptr;
    }
    FDynamicMesh3 Layout;
    TargetMesh->ProcessMesh([&](const FDynamicMesh3& Target) {
        Layout = BuildLayout(Target, PixelDimension, Subdivisions, PaddingPixelWidth, bFlipX, bFlipY, bRepeatLast);
    });
    // The layout is complete before this edit begins, so the append is the only change made to the
    // target. The index mappings are filled for AppendMesh and then dropped.
    TargetMesh->EditMesh([&](FDynamicMesh3& Target) {
        UE::Geometry::FMeshIndexMappings Mappings;
        UE::Geometry::FDynamicMeshEditor(&Target).AppendMesh(&Layout, Mappings);
    });
    return TargetMesh;
}
