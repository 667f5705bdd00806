// The static- and procedural-mesh proxies: the mesh each component draws, its slot materials, and the
// factories the renderer sets while it runs.
#include "MeshComponentProxies.h"

#include "Components/StaticMeshComponent.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMeshSceneProxy.h"
#include "Materials/Material.h"

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

namespace
{
// Entry N is the material of slot N. An empty slot stays in the list as null, since skipping it
// would shift the later materials to the wrong slot.
std::vector<UMaterialInterface*> SlotMaterials(const UMeshComponent& Component)
{
    std::vector<UMaterialInterface*> Materials;
    for (int32 Slot = 0; Slot < Component.GetNumMaterials(); ++Slot)
    {
        Materials.push_back(Component.GetMaterial(Slot));
    }
    return Materials;
}

// One wireframe material is enough to turn corner numbers on for the whole mesh, because the mesh
// is built once with a single set of options. The other options keep their defaults.
FMeshRenderBuildOptions OptionsFor(const std::vector<UMaterialInterface*>& Materials)
{
    FMeshRenderBuildOptions Options;
    for (UMaterialInterface* Material : Materials)
    {
        // Materials with their wireframe switch on read corner numbers from the vertices.
        Options.bCornerNumbers = Options.bCornerNumbers || FGLResources::WantsWireframe(Cast<UMaterial>(Material));
    }
    return Options;
}

// The caller receives a raw pointer to a new proxy and owns it. In the procedural case Mesh is a
// temporary that dies when the factory returns, so a reference to it must not outlive the
// constructor.
FPrimitiveSceneProxy* MakeProxy(UMeshComponent* Component, const FDynamicMesh3& Mesh)
{
    const std::vector<UMaterialInterface*> Materials = SlotMaterials(*Component);
    return new FDynamicMeshSceneProxy(Component, Mesh, Materials, OptionsFor(Materials));
}

/** The section's per-vertex elements in one overlay, made on first use. */
template <typename OverlayType>
class FVertexElements
{
public:
    // Elements is indexed by the section's own vertex number, not the mesh's vertex id; -1 means
    // no element has been appended for that vertex yet.
    FVertexElements(OverlayType* InOverlay, size_t Count) : Overlay(InOverlay), Elements(Count, -1) {}
    // Later calls for the same vertex return the first element's id and ignore Value. Triangles
    // that share a section vertex therefore share its element, and no seam appears between them.
    template <typename ValueType>
    int32 Get(size_t Vertex, const ValueType& Value)
    {
        if (Elements[Vertex] < 0)
            Elements[Vertex] = Overlay->AppendElement(Value);
        return Elements[Vertex];
    }

    // Public because AppendSection also sets triangles on the overlay and appends unshared
    // elements to it directly.
    OverlayType* Overlay;

private:
    std::vector<int32> Elements;
};

void AppendSection(const FProcMeshSection& Section, int32 SectionIndex, FDynamicMesh3& Mesh)
{
    auto* Attributes = Mesh.Attributes();
    // Must be read before the vertices go in. The mesh is only appended to, so the section's
    // vertices get consecutive ids from here: with FirstVertex 100, section index 2 becomes mesh
    // vertex 102.
    const int32 FirstVertex = Mesh.MaxVertexID();
    for (const FProcMeshVertex& Vertex : Section.ProcVertexBuffer)
    {
        Mesh.AppendVertex(Vertex.Position);
    }
    const size_t Count = Section.ProcVertexBuffer.size();
    FVertexElements Normals(Attributes->PrimaryNormals(), Count);
    FVertexElements UVs(Attributes->PrimaryUV(), Count);
    FVertexElements Colors(Attributes->PrimaryColors(), Count);
    auto NormalOf = [&](uint32 V) { return FVector3f(Section.ProcVertexBuffer[V].Normal); };
    auto UVOf = [&](uint32 V) { return FVector2f(Section.ProcVertexBuffer[V].UV0); };
    // Bytes are scaled to 0..1 without any colour-space conversion, so 255 becomes 1 and 128 about
    // 0.502.
    auto ColorOf = [&](uint32 V) {
        const FColor& C = Section.ProcVertexBuffer[V].Color;
        return FVector4f(C.R / 255.0f, C.G / 255.0f, C.B / 255.0f, C.A / 255.0f);
    };
    const std::vector<uint32>& Indices = Section.ProcIndexBuffer;
    // Adding to Corner rather than subtracting from the unsigned size keeps an empty list from
    // wrapping round. Leftover indices are ignored: seven indices give two triangles.
    for (size_t Corner = 0; Corner + 2 < Indices.size(); Corner += 3)
    {
        const uint32 Local[3] = {Indices[Corner], Indices[Corner + 1], Indices[Corner + 2]};
        FIndex3i Tri(FirstVertex + int32(Local[0]), FirstVertex + int32(Local[1]), FirstVertex + int32(Local[2]));
        int32 TriangleID = Mesh.AppendTriangle(Tri);
        bool bOwnVertices = false;
        // The mesh allows at most two triangles on an edge and no triangle twice. Three fresh
        // copies of the positions share no edge with anything, so the second attempt can't fail
        // for those reasons.
        if (TriangleID == FDynamicMesh3::NonManifoldID || TriangleID == FDynamicMesh3::DuplicateTriangleID)
        {
            Tri = FIndex3i(Mesh.AppendVertex(Mesh.GetVertex(Tri.A)), Mesh.AppendVertex(Mesh.GetVertex(Tri.B)),
                           Mesh.AppendVertex(Mesh.GetVertex(Tri.C)));
            TriangleID = Mesh.AppendTriangle(Tri);
            bOwnVertices = true;
        }
        if (TriangleID < 0)
        {
            continue;  // degenerate
        }
        // An overlay element belongs to one mesh vertex. The copied vertices therefore need
        // elements of their own; those from Get are tied to the original vertices.
        if (bOwnVertices)
        {
            Normals.Overlay->SetTriangle(TriangleID, FIndex3i(Normals.Overlay->AppendElement(NormalOf(Local[0])),
                                                              Normals.Overlay->AppendElement(NormalOf(Local[1])),
                                                              Normals.Overlay->AppendElement(NormalOf(Local[2]))));
            UVs.Overlay->SetTriangle(TriangleID, FIndex3i(UVs.Overlay->AppendElement(UVOf(Local[0])), UVs.Overlay->AppendElement(UVOf(Local[1])),
                                                          UVs.Overlay->AppendElement(UVOf(Local[2]))));
            Colors.Overlay->SetTriangle(TriangleID, FIndex3i(Colors.Overlay->AppendElement(ColorOf(Local[0])),
                                                             Colors.Overlay->AppendElement(ColorOf(Local[1])),
                                                             Colors.Overlay->AppendElement(ColorOf(Local[2]))));
        }
        else
        {
            Normals.Overlay->SetTriangle(TriangleID, FIndex3i(Normals.Get(Local[0], NormalOf(Local[0])), Normals.Get(Local[1], NormalOf(Local[1])),
                                                              Normals.Get(Local[2], NormalOf(Local[2]))));
            UVs.Overlay->SetTriangle(TriangleID, FIndex3i(UVs.Get(Local[0], UVOf(Local[0])), UVs.Get(Local[1], UVOf(Local[1])),
                                                          UVs.Get(Local[2], UVOf(Local[2]))));
            Colors.Overlay->SetTriangle(TriangleID, FIndex3i(Colors.Get(Local[0], ColorOf(Local[0])), Colors.Get(Local[1], ColorOf(Local[1])),
                                                             Colors.Get(Local[2], ColorOf(Local[2]))));
        }
        Attributes->GetMaterialID()->SetValue(TriangleID, SectionIndex);
    }
}
} // namespace

FDynamicMesh3 MakeProceduralSectionsMesh(const UProceduralMeshComponent& Component)
{
    FDynamicMesh3 Mesh;
    // AppendSection uses the normal, UV, colour and material layers without testing for them, so
    // they must all exist before the first section is added.
    Mesh.EnableAttributes();
    Mesh.Attributes()->EnablePrimaryColors();
    Mesh.Attributes()->EnableMaterialID();
    for (int32 SectionIndex = 0; SectionIndex < Component.GetNumSections(); ++SectionIndex)
    {
        const FProcMeshSection* Section = Component.GetProcMeshSection(SectionIndex);
        // Hidden sections are skipped but still counted: with section 1 hidden, sections 0 and 2
        // keep material ids 0 and 2 and so their own materials.
        if (Section->bSectionVisible)
        {
            AppendSection(*Section, SectionIndex, Mesh);
        }
    }
    return Mesh;
}

void RegisterMeshComponentProxyFactories()
{
    // The static mesh is read when the proxy is made, so the component must have one by then.
    UStaticMeshComponent::SceneProxyFactory = [](UStaticMeshComponent* Component) -> FPrimitiveSceneProxy* {
        return MakeProxy(Component, Component->GetStaticMesh()->GetRenderMesh());
    };
    // The sections are merged afresh on each call, so a later change to a section or its
    // visibility needs a new proxy to show.
    UProceduralMeshComponent::SceneProxyFactory = [](UProceduralMeshComponent* Component) -> FPrimitiveSceneProxy* {
        return MakeProxy(Component, MakeProceduralSectionsMesh(*Component));
    };
}

// Clears the hooks only; proxies already made are not touched.
void UnregisterMeshComponentProxyFactories()
{
    UStaticMeshComponent::SceneProxyFactory = nullptr;
    UProceduralMeshComponent::SceneProxyFactory = nullptr;
}
