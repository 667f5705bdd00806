// The procedural-mesh component: checked section storage, the convex collision list, and its proxy
// and bounds.

#include "Components/ProceduralMeshComponent.h"

#include "UObject/Reflection.h"

#include <algorithm>

BEGIN_OBJECT_CLASS(UProceduralMeshComponent, "ProceduralMeshComponent")
    OBJECT_PROPERTY(bUseComplexAsSimpleCollision, CPF_Edit)
    OBJECT_PROPERTY(bUseAsyncCooking, CPF_Edit)
END_OBJECT_CLASS()

std::function<FPrimitiveSceneProxy*(UProceduralMeshComponent*)> UProceduralMeshComponent::SceneProxyFactory;

namespace
{
// Caps the section array, whose length follows from the caller's index; 4095 is the last index
// accepted.
constexpr int32 MaxSections = 4096;

// The attribute arrays may be empty or shorter than the vertex array; vertices past their end get
// the default instead of reading out of range.
template <typename T>
T ValueOr(const std::vector<T>& Values, size_t Index, const T& Default)
{
    return Index < Values.size() ? Values[Index] : Default;
}
} // namespace

// Replaces a whole section: the separate arrays are merged into one vertex buffer, the indices are
// filtered, and a local box is built. Bounds and render state are refreshed last, once the section
// is complete.
void UProceduralMeshComponent::CreateMeshSection_LinearColor(int32 SectionIndex, const std::vector<FVector>& Vertices,
                                                             const std::vector<int32>& Triangles, const std::vector<FVector>& Normals,
                                                             const std::vector<FVector2D>& UV0, const std::vector<FVector2D>& UV1,
                                                             const std::vector<FVector2D>& UV2, const std::vector<FVector2D>& UV3,
                                                             const std::vector<FLinearColor>& VertexColors,
                                                             const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision,
                                                             bool bSRGBConversion)
{
    if (SectionIndex < 0 || SectionIndex >= MaxSections)
    {
        return;
    }
    if (size_t(SectionIndex) >= Sections.size())
    {
        // Index 5 with two sections present also creates 2, 3 and 4 as empty sections. They draw
        // nothing but count as material slots.
        Sections.resize(size_t(SectionIndex) + 1);
    }
    // Taken after the resize, which may move the sections in memory.
    FProcMeshSection& Section = Sections[size_t(SectionIndex)];
    // The box below only grows and the indices are appended, so remains of the previous mesh would
    // otherwise survive.
    Section.Reset();
    Section.ProcVertexBuffer.resize(Vertices.size());
    const FVector2D NoUV(0, 0);
    for (size_t Index = 0; Index < Vertices.size(); ++Index)
    {
        FProcMeshVertex& Vertex = Section.ProcVertexBuffer[Index];
        Vertex.Position = Vertices[Index];
        Vertex.Normal = ValueOr(Normals, Index, FVector(0, 0, 1));
        Vertex.Tangent = ValueOr(Tangents, Index, FProcMeshTangent());
        Vertex.Color = ValueOr(VertexColors, Index, FLinearColor(1, 1, 1, 1)).ToFColor(bSRGBConversion);
        Vertex.UV0 = ValueOr(UV0, Index, NoUV);
        Vertex.UV1 = ValueOr(UV1, Index, NoUV);
        Vertex.UV2 = ValueOr(UV2, Index, NoUV);
        Vertex.UV3 = ValueOr(UV3, Index, NoUV);
        // Every vertex widens the box, even one that no triangle uses.
        Section.SectionLocalBox += Vertex.Position;
    }
    const size_t VertexCount = Vertices.size();
    // Integer division drops an incomplete last triangle: 8 indices give 6. This also keeps Corner
    // + 2 inside the array.
    const size_t WholeTriangles = Triangles.size() / 3 * 3;
    Section.ProcIndexBuffer.reserve(WholeTriangles);
    for (size_t Corner = 0; Corner < WholeTriangles; Corner += 3)
    {
        const int32 A = Triangles[Corner], B = Triangles[Corner + 1], C = Triangles[Corner + 2];
        const auto InRange = [VertexCount](int32 Index) { return Index >= 0 && size_t(Index) < VertexCount; };
        // One bad corner drops the whole triangle. Leaving out just that index would shift each
        // later corner into the wrong triangle.
        if (InRange(A) && InRange(B) && InRange(C))
        {
            Section.ProcIndexBuffer.insert(Section.ProcIndexBuffer.end(), {uint32(A), uint32(B), uint32(C)});
        }
    }
    Section.bEnableCollision = bCreateCollision;
    UpdateBounds();
    MarkRenderStateDirty();
}

void UProceduralMeshComponent::ClearMeshSection(int32 SectionIndex)
{
    if (SectionIndex >= 0 && size_t(SectionIndex) < Sections.size())
    {
        // The section is emptied, not erased, so later sections keep their index and with it their
        // material slot.
        Sections[size_t(SectionIndex)].Reset();
        UpdateBounds();
        MarkRenderStateDirty();
    }
}

void UProceduralMeshComponent::ClearAllMeshSections()
{
    // Override materials stay, so the slot count falls back to what UMeshComponent reports.
    Sections.clear();
    UpdateBounds();
    MarkRenderStateDirty();
}

void UProceduralMeshComponent::SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility)
{
    // The comparison avoids a rebuild when nothing changes. Bounds are left alone because
    // CalcBounds counts hidden sections too.
    if (SectionIndex >= 0 && size_t(SectionIndex) < Sections.size() && Sections[size_t(SectionIndex)].bSectionVisible != bNewVisibility)
    {
        Sections[size_t(SectionIndex)].bSectionVisible = bNewVisibility;
        MarkRenderStateDirty();
    }
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32 SectionIndex) const
{
    // The pointer refers into Sections and dangles once that array grows or is cleared.
    return SectionIndex >= 0 && size_t(SectionIndex) < Sections.size() ? &Sections[size_t(SectionIndex)] : nullptr;
}

void UProceduralMeshComponent::ClearCollisionConvexMeshes()
{
    CollisionConvexMeshes.clear();
}

void UProceduralMeshComponent::AddCollisionConvexMesh(std::vector<FVector> ConvexVerts)
{
    // Fewer than four points enclose nothing.
    if (ConvexVerts.size() >= 4)
    {
        CollisionConvexMeshes.push_back(std::move(ConvexVerts));
    }
}

int32 UProceduralMeshComponent::GetNumMaterials() const
{
    // Covers both sources of slots: three sections with five overrides report 5.
    return std::max(int32(Sections.size()), UMeshComponent::GetNumMaterials());
}

FPrimitiveSceneProxy* UProceduralMeshComponent::CreateSceneProxy()
{
    // With no visible section that has triangles there is nothing to draw, and the factory is not
    // asked for a proxy.
    const bool bAnyTriangles = std::any_of(Sections.begin(), Sections.end(), [](const FProcMeshSection& Section) {
        return Section.bSectionVisible && !Section.ProcIndexBuffer.empty();
    });
    return SceneProxyFactory && bAnyTriangles ? SceneProxyFactory(this) : nullptr;
}

FBoxSphereBounds UProceduralMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
    // Section boxes are merged in local space and transformed once at the end. The box starts out
    // invalid, so if no section has vertices the base class's bounds are used.
    FBox LocalBox(ForceInit);
    for (const FProcMeshSection& Section : Sections)
    {
        if (Section.SectionLocalBox.IsValid)
        {
            LocalBox += Section.SectionLocalBox;
        }
    }
    return LocalBox.IsValid ? FBoxSphereBounds(LocalBox).TransformBy(LocalToWorld) : UMeshComponent::CalcBounds(LocalToWorld);
}
