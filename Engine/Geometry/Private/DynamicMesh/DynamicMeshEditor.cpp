/*
 * Copies vertices, triangles and overlay values from a source mesh into the mesh the editor holds,
 * and removes or flips triangles there. The index maps tie the copy together: a source id is
 * looked up before it is appended, so a vertex, group or element shared by several triangles is
 * created once and shared again in the copy. AppendMesh resets and sizes the maps itself, while
 * AppendTriangles carries on from what the caller's maps already hold. Both go through
 * AppendMappedTriangle, which must add the mesh triangle before it can set attribute corners on
 * it.
 */
#include "DynamicMesh/DynamicMeshEditor.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>

namespace UE::Geometry
{
// Arrays are sized by the maximum id, not the count, because ids can have gaps: live vertices 0, 2
// and 5 need six slots. An entry of -1 means "not copied yet". Without attributes on the source,
// the overlay maps stay empty.
void FMeshIndexMappings::Initialize(const FDynamicMesh3* SourceMesh)
{
    Reset();
    VertexMap.assign(size_t(SourceMesh->MaxVertexID()), -1);
    TriangleMap.assign(size_t(SourceMesh->MaxTriangleID()), -1);
    if (const FDynamicMeshAttributeSet* Attr = SourceMesh->Attributes())
    {
        UVMaps.resize(size_t(Attr->NumUVLayers()));
        for (int32_t I = 0; I < Attr->NumUVLayers(); ++I) UVMaps[size_t(I)].assign(size_t(Attr->GetUVLayer(I)->MaxElementID()), -1);
        NormalMaps.resize(size_t(Attr->NumNormalLayers()));
        for (int32_t I = 0; I < Attr->NumNormalLayers(); ++I) NormalMaps[size_t(I)].assign(size_t(Attr->GetNormalLayer(I)->MaxElementID()), -1);
        if (Attr->HasPrimaryColors()) ColorMap.assign(size_t(Attr->PrimaryColors()->MaxElementID()), -1);
    }
}

void FMeshIndexMappings::Reset()
{
    VertexMap.clear();
    TriangleMap.clear();
    ColorMap.clear();
    UVMaps.clear();
    NormalMaps.clear();
    GroupMap.clear();
}

void FMeshIndexMappings::SetUV(int32_t Layer, int32_t OldID, int32_t NewID)
{
    if (Layer < 0) return;
    // Layers are added on demand, so the maps also work without Initialize. Storing to layer 2 of
    // an empty list creates layers 0 and 1 as empty maps.
    if (size_t(Layer) >= UVMaps.size()) UVMaps.resize(size_t(Layer) + 1);
    Store(UVMaps[size_t(Layer)], OldID, NewID);
}

void FMeshIndexMappings::SetNormal(int32_t Layer, int32_t OldID, int32_t NewID)
{
    if (Layer < 0) return;
    if (size_t(Layer) >= NormalMaps.size()) NormalMaps.resize(size_t(Layer) + 1);
    Store(NormalMaps[size_t(Layer)], OldID, NewID);
}

namespace
{
// Does the position transform turn triangles inside out? Judged from how it maps three unit steps at the origin.
bool TransformMirrors(const FDynamicMeshEditor::FPositionTransform& Transform)
{
    // No transform means positions are copied as they are, so nothing can be mirrored.
    if (!Transform) return false;
    // There is no vertex behind these probe points, so the callback gets id -1 and has to cope
    // with it. Subtracting the image of the origin removes any translation.
    const FVector3d O = Transform(-1, FVector3d::Zero());
    const FVector3d X = Transform(-1, FVector3d(1, 0, 0)) - O, Y = Transform(-1, FVector3d(0, 1, 0)) - O, Z = Transform(-1, FVector3d(0, 0, 1)) - O;
    // The sign of the triple product gives the handedness. Scaling x by -1 gives X = (-1,0,0), X ^
    // Y = (0,0,-1) and a result of -1, so it mirrors; a flattening transform gives 0 and does not
    // count.
    return ((X ^ Y) | Z) < 0;
}

} // namespace

void FDynamicMeshEditor::AppendMesh(const FDynamicMesh3* AppendMesh, FMeshIndexMappings& IndexMapsOut, const FPositionTransform& PositionTransform,
                                    const FPositionTransform& NormalTransform, bool bReverseOrientationIfNeeded)
{
    // Whatever the caller's maps held before is discarded here.
    IndexMapsOut.Initialize(AppendMesh);
    const bool bReverse = bReverseOrientationIfNeeded && TransformMirrors(PositionTransform);
    Mesh->ReserveVertices(Mesh->MaxVertexID() + AppendMesh->VertexCount());
    Mesh->ReserveTriangles(Mesh->MaxTriangleID() + AppendMesh->TriangleCount());
    // Every vertex comes along, used or not, in id order.
    for (int32_t Vid : AppendMesh->VertexIndicesItr()) AppendMappedVertex(AppendMesh, Vid, IndexMapsOut, PositionTransform, NormalTransform);
    // AppendMappedTriangle needs a result to write to, but callers of AppendMesh find the new ids
    // through the index maps.
    FDynamicMeshEditResult Unused;
    for (int32_t Tid : AppendMesh->TriangleIndicesItr())
    {
        AppendMappedTriangle(AppendMesh, Tid, IndexMapsOut, PositionTransform, NormalTransform, bReverse, Unused);
    }
}

int32_t FDynamicMeshEditor::AppendMappedVertex(const FDynamicMesh3* Source, int32_t Vid, FMeshIndexMappings& Maps,
                                               const FPositionTransform& PositionTransform, const FPositionTransform& NormalTransform)
{
    // Returning the earlier copy keeps triangles connected: two source triangles sharing a vertex
    // share its copy too.
    const int32_t Existing = Maps.GetNewVertex(Vid);
    if (Existing >= 0) return Existing;
    FVertexInfo Info;
    Source->GetVertexInfo(Vid, Info, true, true, true);
    if (PositionTransform) Info.Position = PositionTransform(Vid, Info.Position);
    // The result is normalized again because the transform may scale. Without a NormalTransform
    // the normal is copied unchanged, even if the position moved.
    if (NormalTransform && Info.bHaveN) Info.Normal = FVector3f(NormalTransform(Vid, FVector3d(Info.Normal)).GetSafeNormal());
    const int32_t NewVid = Mesh->AppendVertex(Info);
    Maps.SetVertex(Vid, NewVid);
    return NewVid;
}

// Returns the new triangle id, or the negative value from AppendTriangle if the mesh refuses the
// triangle. In that case any vertices and group appended on the way stay in the mesh and remain
// recorded in Maps and Result.
int32_t FDynamicMeshEditor::AppendMappedTriangle(const FDynamicMesh3* Source, int32_t Tid, FMeshIndexMappings& Maps, const FPositionTransform& PositionTransform,
                                                 const FPositionTransform& NormalTransform, bool bReverse, FDynamicMeshEditResult& Result)
{
    const FDynamicMeshAttributeSet* FromAttr = Source->Attributes();
    FDynamicMeshAttributeSet* ToAttr = Mesh->Attributes();
    const bool bAttributes = FromAttr && ToAttr;

    int32_t Group = 0;
    if (Mesh->HasTriangleGroups())
    {
        const int32_t SourceGroup = Source->GetTriangleGroup(Tid);
        // Source groups get freshly allocated ids instead of keeping their number, which could
        // already be in use in the target. If two triangles have source group 3 and the first is
        // given 8, the second finds 8 in the map.
        if (!Maps.ContainsGroup(SourceGroup))
        {
            Maps.SetGroup(SourceGroup, Mesh->AllocateTriangleGroup());
            Result.NewGroups.push_back(Maps.GetNewGroup(SourceGroup));
        }
        Group = Maps.GetNewGroup(SourceGroup);
    }
    const FIndex3i T = Source->GetTriangle(Tid);
    FIndex3i NewTri;
    for (int32_t J = 0; J < 3; ++J)
    {
        // This has to be read before AppendMappedVertex fills the map entry; afterwards a new
        // vertex looks the same as a reused one.
        const bool bNew = Maps.GetNewVertex(T[J]) < 0;
        NewTri[J] = AppendMappedVertex(Source, T[J], Maps, PositionTransform, NormalTransform);
        if (bNew) Result.NewVertices.push_back(NewTri[J]);
    }
    // Swapping two corners reverses the winding: (4, 5, 6) becomes (4, 6, 5).
    if (bReverse) std::swap(NewTri.B, NewTri.C);
    const int32_t NewTid = Mesh->AppendTriangle(NewTri, Group);
    if (NewTid < 0) return NewTid;
    Maps.SetTriangle(Tid, NewTid);
    Result.NewTriangles.push_back(NewTid);
    if (!bAttributes) return NewTid;

    // Elements need the same swap as the vertices, or corners B and C would be paired with each
    // other's elements and the overlay would reject the parent mismatch.
    const auto Reorder = [bReverse](const FIndex3i& E) { return bReverse ? FIndex3i(E.A, E.C, E.B) : E; };
    // Elements of the source are appended once, the first time a triangle uses them.
    const auto CopyCorners = [&](const auto& From, auto& To, auto&& GetMapped, auto&& SetMapped, auto&& Value) {
        // A triangle with no elements in the source overlay is left unset in the copy.
        if (!From.IsSetTriangle(Tid)) return;
        const FIndex3i E = From.GetTriangle(Tid);
        FIndex3i NewE;
        for (int32_t J = 0; J < 3; ++J)
        {
            NewE[J] = GetMapped(E[J]);
            if (NewE[J] < 0)
            {
                NewE[J] = To.AppendElement(Value(From, E[J]));
                SetMapped(E[J], NewE[J]);
            }
        }
        To.SetTriangle(NewTid, Reorder(NewE));
    };
    const auto Plain = [](const auto& From, int32_t E) { return From.GetElement(E); };
    // Only layers present on both sides are copied: with three source layers and one target layer,
    // layers 1 and 2 are dropped.
    for (int32_t Layer = 0; Layer < std::min(FromAttr->NumUVLayers(), ToAttr->NumUVLayers()); ++Layer)
    {
        CopyCorners(*FromAttr->GetUVLayer(Layer), *ToAttr->GetUVLayer(Layer), [&](int32_t E) { return Maps.GetNewUV(Layer, E); },
                    [&](int32_t E, int32_t N) { Maps.SetUV(Layer, E, N); }, Plain);
    }
    for (int32_t Layer = 0; Layer < std::min(FromAttr->NumNormalLayers(), ToAttr->NumNormalLayers()); ++Layer)
    {
        CopyCorners(
            *FromAttr->GetNormalLayer(Layer), *ToAttr->GetNormalLayer(Layer), [&](int32_t E) { return Maps.GetNewNormal(Layer, E); },
            [&](int32_t E, int32_t N) { Maps.SetNormal(Layer, E, N); },
            [&](const FDynamicMeshNormalOverlay& From, int32_t E) {
                const FVector3f N = From.GetElement(E);
                // The transform is keyed by vertex id, so it gets the element's parent vertex and
                // not the element id.
                return NormalTransform ? FVector3f(NormalTransform(From.GetParentVertex(E), FVector3d(N)).GetSafeNormal()) : N;
            });
    }
    if (FromAttr->HasPrimaryColors() && ToAttr->HasPrimaryColors())
    {
        CopyCorners(*FromAttr->PrimaryColors(), *ToAttr->PrimaryColors(), [&](int32_t E) { return Maps.GetNewColor(E); },
                    [&](int32_t E, int32_t N) { Maps.SetColor(E, N); }, Plain);
    }
    // Material ids and the extra polygroup layers are copied by value, unlike the main triangle
    // group, which is remapped above.
    if (FromAttr->HasMaterialID() && ToAttr->HasMaterialID()) ToAttr->GetMaterialID()->SetValue(NewTid, FromAttr->GetMaterialID()->GetValue(Tid));
    for (int32_t Layer = 0; Layer < std::min(FromAttr->NumPolygroupLayers(), ToAttr->NumPolygroupLayers()); ++Layer)
    {
        ToAttr->GetPolygroupLayer(Layer)->SetValue(NewTid, FromAttr->GetPolygroupLayer(Layer)->GetValue(Tid));
    }
    return NewTid;
}

void FDynamicMeshEditor::AppendTriangles(const FDynamicMesh3* Source, const std::vector<int32_t>& SourceTriangles, FMeshIndexMappings& IndexMaps,
                                         FDynamicMeshEditResult& Result, bool bComputeTriangleMap)
{
    Result.Reset();
    for (int32_t Tid : SourceTriangles)
    {
        // Skipping triangles already in the map lets a caller pass overlapping lists in several
        // calls with the same maps.
        if (!Source->IsTriangle(Tid) || IndexMaps.ContainsTriangle(Tid)) continue;
        const int32_t NewTid = AppendMappedTriangle(Source, Tid, IndexMaps, nullptr, nullptr, false, Result);
        // AppendMappedTriangle records the triangle in any case, so the entry is set back to -1
        // when the caller did not ask for a triangle map.
        if (!bComputeTriangleMap && NewTid >= 0) IndexMaps.SetTriangle(Tid, -1);
    }
}

bool FDynamicMeshEditor::RemoveTriangles(const std::vector<int32_t>& Triangles, bool bRemoveIsolatedVertices)
{
    bool bAllRemoved = true;
    for (int32_t Tid : Triangles)
    {
        // Ids that are not triangles are skipped and do not count as a failure.
        if (!Mesh->IsTriangle(Tid)) continue;
        // The removal stands left of && on purpose: the other way round, one failure would
        // short-circuit the rest and leave those triangles in place.
        bAllRemoved = Mesh->RemoveTriangle(Tid, bRemoveIsolatedVertices, false) == EMeshResult::Ok && bAllRemoved;
    }
    return bAllRemoved;
}

void FDynamicMeshEditor::ReverseTriangleOrientations(const std::vector<int32_t>& Triangles, bool bInvertNormals)
{
    for (int32_t Tid : Triangles) Mesh->ReverseTriOrientation(Tid);
    if (!bInvertNormals) return;
    std::vector<char> Flipped;
    if (Mesh->HasVertexNormals())
    {
        // One flag per vertex ensures a normal shared by several listed triangles is negated once;
        // a second negation would undo the first. Normals shared with triangles outside the list
        // are negated too.
        Flipped.assign(size_t(Mesh->MaxVertexID()), 0);
        for (int32_t Tid : Triangles)
        {
            if (!Mesh->IsTriangle(Tid)) continue;
            const FIndex3i T = Mesh->GetTriangle(Tid);
            for (int32_t J = 0; J < 3; ++J)
            {
                if (Flipped[size_t(T[J])]) continue;
                Flipped[size_t(T[J])] = 1;
                Mesh->SetVertexNormal(T[J], -Mesh->GetVertexNormal(T[J]));
            }
        }
    }
    if (!Mesh->HasAttributes()) return;
    for (int32_t Layer = 0; Layer < Mesh->Attributes()->NumNormalLayers(); ++Layer)
    {
        FDynamicMeshNormalOverlay* Normals = Mesh->Attributes()->GetNormalLayer(Layer);
        // Element ids are separate in each layer, so the flags are cleared and resized for every
        // layer.
        Flipped.assign(size_t(Normals->MaxElementID()), 0);
        for (int32_t Tid : Triangles)
        {
            if (!Normals->IsSetTriangle(Tid)) continue;
            const FIndex3i E = Normals->GetTriangle(Tid);
            for (int32_t J = 0; J < 3; ++J)
            {
                if (Flipped[size_t(E[J])]) continue;
                Flipped[size_t(E[J])] = 1;
                Normals->SetElement(E[J], -Normals->GetElement(E[J]));
            }
        }
    }
}
} // namespace UE::Geometry
