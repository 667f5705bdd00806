// Combining meshes: the union of the inputs' layouts is enabled on the target first (the editor's
// append only carries the layers both meshes have), then each input is appended and its new
// triangles take their shifted material ids.
#include "Operations/CombineMeshes.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "DynamicMesh/DynamicMeshEditor.h"

#include <algorithm>

namespace UE::Geometry
{
namespace
{
// Merges transformed triangle meshes into one target mesh. AppendCombinedMeshes first widens the
// target's layers to cover every input, then tries AppendIntoEmptyTarget, which works out all
// index ranges up front and copies in bulk. When that declines because the target already has ids
// in use, the inputs go one by one through the mesh editor. Both paths take points from input
// space to world space and, given a target transform, on into the target's own space; both add an
// input's offset to its material ids. The widening has to come first, because the copying fills
// only layers the target already has.
void EnableUnionLayout(FDynamicMesh3& Target, const FDynamicMesh3& Input, bool bMaterialIDs)
{
    // Layers are only added here, and one the target already has is left alone, so repeated calls
    // build up the union.
    if (Input.HasVertexNormals() && !Target.HasVertexNormals())
        Target.EnableVertexNormals(FVector3f(0, 0, 1));
    if (Input.HasVertexColors() && !Target.HasVertexColors())
        Target.EnableVertexColors(FVector3f(1, 1, 1));
    if (Input.HasVertexUVs() && !Target.HasVertexUVs())
        Target.EnableVertexUVs(FVector2f(0, 0));
    if (Input.HasTriangleGroups() && !Target.HasTriangleGroups())
        Target.EnableTriangleGroups(0);
    // An input without attributes still needs the set when material ids are in play: they live in
    // it, and this input's triangles must receive their offset ids too.
    if (!Input.HasAttributes() && !bMaterialIDs)
        return;
    if (!Target.HasAttributes())
    {
        Target.EnableAttributes();
        // A fresh set comes with one UV and one normal layer; an empty target takes the input's counts.
        if (Target.TriangleCount() == 0 && Input.HasAttributes())
        {
            // This can lower the count as well as raise it: an input with 0 UV layers leaves 0,
            // where the maximum taken below would have kept the default 1.
            Target.Attributes()->SetNumUVLayers(Input.Attributes()->NumUVLayers());
            Target.Attributes()->SetNumNormalLayers(Input.Attributes()->NumNormalLayers());
        }
    }
    // The set exists by now, either from before or from the branch above.
    FDynamicMeshAttributeSet& To = *Target.Attributes();
    if (const FDynamicMeshAttributeSet* From = Input.Attributes())
    {
        // Counts only grow: a target with 2 UV layers and an input with 1 keeps 2, while 1 and 3
        // give 3.
        To.SetNumUVLayers(std::max(To.NumUVLayers(), From->NumUVLayers()));
        To.SetNumNormalLayers(std::max(To.NumNormalLayers(), From->NumNormalLayers()));
        To.SetNumPolygroupLayers(std::max(To.NumPolygroupLayers(), From->NumPolygroupLayers()));
        if (From->HasPrimaryColors())
            To.EnablePrimaryColors();
    }
    // The flag was decided over the target and all inputs, so this can apply although the present
    // input has no ids of its own.
    if (bMaterialIDs)
        To.EnableMaterialID();
}

// Accepts null, so callers can pass an input's mesh unchecked.
bool HasMaterialIDs(const FDynamicMesh3* Mesh)
{
    return Mesh && Mesh->HasAttributes() && Mesh->Attributes()->HasMaterialID();
}
} // namespace

namespace
{
/** Where each input's vertices, triangles and groups start in an empty target. */
struct FBulkLayout
{
    // Points into the caller's array and leaves out inputs without a mesh, so an index here may
    // differ from the index there. The arrays below run parallel to this one.
    std::vector<const FCombineMeshesInput*> Inputs;
    // Running sums: inputs with 100 and 50 vertices start at 0 and 100.
    std::vector<int32_t> VertexStart, TriangleStart, GroupStart;
    std::vector<std::vector<int32_t>> VertexMap; // per input: source vertex id -> target vertex id
    int32_t Vertices = 0, Triangles = 0;
};

// Goes from input space through world space into target space; with a null TargetToWorld the
// target is taken to be in world space.
FVector3d MapPosition(const FCombineMeshesInput& Input, const FTransformSRT3d* TargetToWorld, const FVector3d& P)
{
    const FVector3d World = Input.ToWorld.TransformPosition(P);
    return TargetToWorld ? TargetToWorld->InverseTransformPosition(World) : World;
}

// Takes the same route as MapPosition with the normal versions of the transforms. Nothing is
// normalised here; the overlay copy does that itself.
FVector3d MapNormal(const FCombineMeshesInput& Input, const FTransformSRT3d* TargetToWorld, const FVector3d& N)
{
    const FVector3d World = Input.ToWorld.TransformNormal(N);
    return TargetToWorld ? TargetToWorld->InverseTransformNormal(World) : World;
}

// Tells whether the whole mapping reverses handedness, from the sign of the mapped axes' triple
// product. Testing the combined mapping lets two mirrors cancel. A scale of (-1, 1, 1) gives X ^ Y
// = (0, 0, -1), whose dot product with Z is -1, so the result is true.
bool Mirrors(const FCombineMeshesInput& Input, const FTransformSRT3d* TargetToWorld)
{
    // Subtracting the image of the origin removes the translation, leaving only the mapped
    // directions.
    const FVector3d O = MapPosition(Input, TargetToWorld, FVector3d::Zero());
    const FVector3d X = MapPosition(Input, TargetToWorld, FVector3d(1, 0, 0)) - O;
    const FVector3d Y = MapPosition(Input, TargetToWorld, FVector3d(0, 1, 0)) - O;
    const FVector3d Z = MapPosition(Input, TargetToWorld, FVector3d(0, 0, 1)) - O;
    return ((X ^ Y) | Z) < 0;
}

/** Copies one overlay kind (UV, normal or colour layer Layer) of every input that has it, in bulk. */
template <class OverlayType, class GetOverlay, class MapValue>
void CopyOverlays(FDynamicMesh3& Target, const FBulkLayout& Layout, const std::vector<int32_t>& NewTriangle, OverlayType* To,
                  GetOverlay&& OverlayOf, MapValue&& Map, int32_t Size)
{
    for (size_t Index = 0; Index < Layout.Inputs.size(); ++Index)
    {
        const FDynamicMesh3& Source = *Layout.Inputs[Index]->Mesh;
        const OverlayType* From = Source.HasAttributes() ? OverlayOf(*Source.Attributes()) : nullptr;
        if (!From)
            continue;
        // Sized by the highest id because ids can have gaps: elements 0, 2 and 5 get the local
        // numbers 0, 1 and 2, and unused ids stay at -1.
        std::vector<int32_t> ElementMap(size_t(From->MaxElementID()), -1);
        std::vector<float> Packed;
        int32_t Count = 0;
        for (int32_t Element : From->ElementIndicesItr())
        {
            ElementMap[size_t(Element)] = Count++;
            const float* Data = From->GetElementData(Element);
            const size_t At = Packed.size();
            Packed.insert(Packed.end(), Data, Data + Size);
            // Changes the packed copy in place, so the source mesh keeps its values.
            Map(*Layout.Inputs[Index], &Packed[At]);
        }
        // The appended elements are numbered consecutively from First, so local number 2 with
        // First 40 becomes element 42. With no elements the 0 is never used, as no triangle can be
        // set.
        const int32_t First = Count > 0 ? To->AppendElements(Packed.data(), Count) : 0;
        std::vector<int32_t> Triangles;
        std::vector<FIndex3i> Elements;
        int32_t Local = 0;
        for (int32_t TriangleID : Source.TriangleIndicesItr())
        {
            // Local advances before any skip, so it stays in step with the order in which the
            // triangles were gathered. NewTriangle is indexed by that position, not by source id,
            // and a negative entry has no triangle to set.
            const int32_t NewID = NewTriangle[size_t(Layout.TriangleStart[Index] + Local++)];
            if (NewID < 0 || !From->IsSetTriangle(TriangleID))
                continue;
            const FIndex3i E = From->GetTriangle(TriangleID);
            FIndex3i Mapped(First + ElementMap[size_t(E.A)], First + ElementMap[size_t(E.B)], First + ElementMap[size_t(E.C)]);
            // A mirrored input's triangles were reversed; their corners follow.
            const FIndex3i T = Target.GetTriangle(NewID);
            // Reads the winding off the target itself: a source triangle (0, 1, 2) stored reversed
            // has the image of 2 as its second corner, so the elements must swap as well or they
            // would sit at the wrong vertices.
            if (T.B != Layout.VertexMap[Index][size_t(Source.GetTriangle(TriangleID).B)])
                std::swap(Mapped.B, Mapped.C);
            Triangles.push_back(NewID);
            Elements.push_back(Mapped);
        }
        To->SetTriangles(Triangles, Elements);
    }
}

/** The combine into an empty target: positions and triangles gathered per input in parallel and
    appended in bulk, then every attribute layer in bulk. False (nothing done) for a target that is
    not empty. */
bool AppendIntoEmptyTarget(FDynamicMesh3& Target, const std::vector<FCombineMeshesInput>& Inputs, const FTransformSRT3d* TargetToWorld,
                           bool bMaterialIDs)
{
    // Tests the highest ids rather than the counts: the numbering below assumes new vertices start
    // at 0, which a mesh emptied by deletions need not satisfy.
    if (Target.MaxVertexID() != 0 || Target.MaxTriangleID() != 0)
        return false;
    FBulkLayout Layout;
    int32_t Groups = Target.HasTriangleGroups() ? Target.MaxGroupID() : 0;
    for (const FCombineMeshesInput& Input : Inputs)
    {
        if (!Input.Mesh)
            continue;
        Layout.Inputs.push_back(&Input);
        Layout.VertexStart.push_back(Layout.Vertices);
        Layout.TriangleStart.push_back(Layout.Triangles);
        Layout.GroupStart.push_back(Groups);
        Layout.Vertices += Input.Mesh->VertexCount();
        Layout.Triangles += Input.Mesh->TriangleCount();
        // Reserves a separate id range per input, with one id for an input without groups. Inputs
        // with a MaxGroupID of 4, no groups and a MaxGroupID of 3 start at 0, 4 and 5 when Groups
        // begins at 0, and Groups ends at 8.
        Groups += Input.Mesh->HasTriangleGroups() ? Input.Mesh->MaxGroupID() : 1;
    }
    std::vector<FVector3d> Positions(size_t(Layout.Vertices));
    std::vector<FIndex3i> Triangles(size_t(Layout.Triangles));
    // Stays empty when the target has no groups, which is how the loop below knows to skip them.
    std::vector<int32_t> TriangleGroups(Target.HasTriangleGroups() ? size_t(Layout.Triangles) : 0);
    Layout.VertexMap.resize(Layout.Inputs.size());
    // Each task writes only its own input's slice of the shared arrays and its own vertex map, so
    // no locking is needed. All arrays must have their final size before this starts.
    ParallelFor(int32_t(Layout.Inputs.size()), [&](int32_t Index) {
        const FCombineMeshesInput& Input = *Layout.Inputs[size_t(Index)];
        const FDynamicMesh3& Source = *Input.Mesh;
        std::vector<int32_t>& Map = Layout.VertexMap[size_t(Index)];
        // Source ids may have gaps while target ids are dense; -1 marks ids with no vertex.
        Map.assign(size_t(Source.MaxVertexID()), -1);
        int32_t Next = Layout.VertexStart[size_t(Index)];
        for (int32_t VertexID : Source.VertexIndicesItr())
        {
            Positions[size_t(Next)] = MapPosition(Input, TargetToWorld, Source.GetVertex(VertexID));
            Map[size_t(VertexID)] = Next++;
        }
        const bool bMirror = Mirrors(Input, TargetToWorld);
        int32_t At = Layout.TriangleStart[size_t(Index)];
        for (int32_t TriangleID : Source.TriangleIndicesItr())
        {
            const FIndex3i T = Source.GetTriangle(TriangleID);
            FIndex3i Mapped(Map[size_t(T.A)], Map[size_t(T.B)], Map[size_t(T.C)]);
            // A mirrored mapping turns triangles inside out; swapping two corners restores the
            // side they face.
            if (bMirror)
                std::swap(Mapped.B, Mapped.C);
            if (!TriangleGroups.empty())
                TriangleGroups[size_t(At)] = Layout.GroupStart[size_t(Index)] + Source.GetTriangleGroup(TriangleID);
            Triangles[size_t(At++)] = Mapped;
        }
    });
    // The target is empty, so vertex Positions[I] becomes vertex I. Its per-vertex layers take the
    // source's values, or the defaults where the source has no such layer.
    std::vector<FVector3f> Normals(Target.HasVertexNormals() ? Positions.size() : 0), Colors(Target.HasVertexColors() ? Positions.size() : 0);
    std::vector<FVector2f> UVs(Target.HasVertexUVs() ? Positions.size() : 0);
    // Needs the vertex maps finished by the first parallel loop, so the two loops cannot be run
    // side by side.
    ParallelFor(int32_t(Layout.Inputs.size()), [&](int32_t Index) {
        const FCombineMeshesInput& Input = *Layout.Inputs[size_t(Index)];
        const FDynamicMesh3& Source = *Input.Mesh;
        const std::vector<int32_t>& Map = Layout.VertexMap[size_t(Index)];
        for (int32_t VertexID : Source.VertexIndicesItr())
        {
            const size_t To = size_t(Map[size_t(VertexID)]);
            // Normals must follow the transform; the colours and UVs below are copied as they are.
            if (!Normals.empty())
                Normals[To] = Source.HasVertexNormals() ? FVector3f(MapNormal(Input, TargetToWorld, FVector3d(Source.GetVertexNormal(VertexID))))
                                                        : FVector3f(0, 0, 1);
            if (!Colors.empty()) Colors[To] = Source.HasVertexColors() ? Source.GetVertexColor(VertexID) : FVector3f(1, 1, 1);
            if (!UVs.empty()) UVs[To] = Source.HasVertexUVs() ? Source.GetVertexUV(VertexID) : FVector2f(0, 0);
        }
    });
    // Vertices go in before the triangles, which refer to them by index.
    Target.AppendVertices(Positions, Normals, Colors, UVs);
    std::vector<int32_t> NewTriangle;
    Target.AppendTriangles(Triangles, TriangleGroups, NewTriangle);
    // Moves the counter past every reserved range, so that a group created later does not share an
    // id with an appended one.
    if (Target.HasTriangleGroups())
        Target.SetGroupIDCounterAtLeast(Groups);
    if (!Target.HasAttributes())
        return true;

    FDynamicMeshAttributeSet& To = *Target.Attributes();
    // UVs and colours do not depend on the transforms, so their values pass through unchanged.
    const auto Keep = [](const FCombineMeshesInput&, float*) {};
    // The last argument is the number of floats per element: 2 for UVs, 3 for normals, 4 for
    // colours.
    for (int32_t Layer = 0; Layer < To.NumUVLayers(); ++Layer)
        CopyOverlays(Target, Layout, NewTriangle, To.GetUVLayer(Layer),
                     [Layer](const FDynamicMeshAttributeSet& A) { return A.GetUVLayer(Layer); }, Keep, 2);
    for (int32_t Layer = 0; Layer < To.NumNormalLayers(); ++Layer)
        CopyOverlays(Target, Layout, NewTriangle, To.GetNormalLayer(Layer),
                     [Layer](const FDynamicMeshAttributeSet& A) { return A.GetNormalLayer(Layer); },
                     [TargetToWorld](const FCombineMeshesInput& Input, float* N) {
                         // A scaling transform can change the length, so the mapped normal is
                         // brought back to unit length.
                         const FVector3d Mapped = MapNormal(Input, TargetToWorld, FVector3d(N[0], N[1], N[2])).GetSafeNormal();
                         N[0] = float(Mapped.X), N[1] = float(Mapped.Y), N[2] = float(Mapped.Z);
                     },
                     3);
    if (To.HasPrimaryColors())
        CopyOverlays(Target, Layout, NewTriangle, To.PrimaryColors(),
                     [](const FDynamicMeshAttributeSet& A) { return A.PrimaryColors(); }, Keep, 4);
    for (size_t Index = 0; Index < Layout.Inputs.size(); ++Index)
    {
        const FCombineMeshesInput& Input = *Layout.Inputs[Index];
        const FDynamicMesh3& Source = *Input.Mesh;
        const FDynamicMeshAttributeSet* From = Source.Attributes();
        // Walks the triangles in the same order as the gathering loop, which is what makes this
        // position match NewTriangle.
        int32_t Local = Layout.TriangleStart[Index];
        for (int32_t TriangleID : Source.TriangleIndicesItr())
        {
            const int32_t NewID = NewTriangle[size_t(Local++)];
            if (NewID < 0)
                continue;
            if (bMaterialIDs)
            {
                // A source without material ids counts as 0 throughout: with an offset of 5 its
                // triangles get 5, while a source id of 2 becomes 7.
                const int32_t Own = From && From->HasMaterialID() ? From->GetMaterialID()->GetValue(TriangleID) : 0;
                To.GetMaterialID()->SetValue(NewID, Own + Input.MaterialIDOffset);
            }
            // Polygroup values are copied without a shift, unlike the triangle groups, so equal
            // values from different inputs stay equal.
            for (int32_t Layer = 0; From && Layer < std::min(From->NumPolygroupLayers(), To.NumPolygroupLayers()); ++Layer)
                To.GetPolygroupLayer(Layer)->SetValue(NewID, From->GetPolygroupLayer(Layer)->GetValue(TriangleID));
        }
    }
    return true;
}

} // namespace

void AppendCombinedMeshes(FDynamicMesh3& Target, const std::vector<FCombineMeshesInput>& Inputs,
                          const FTransformSRT3d* TargetToWorld)
{
    // Settled over the target and all inputs before any layout changes, so that every input is
    // treated alike.
    bool bMaterialIDs = HasMaterialIDs(&Target);
    for (const FCombineMeshesInput& Input : Inputs)
        bMaterialIDs = bMaterialIDs || HasMaterialIDs(Input.Mesh);
    for (const FCombineMeshesInput& Input : Inputs)
        if (Input.Mesh)
            EnableUnionLayout(Target, *Input.Mesh, bMaterialIDs);
    // A false result means nothing was appended, so the editor path below can start from the same
    // target.
    if (AppendIntoEmptyTarget(Target, Inputs, TargetToWorld, bMaterialIDs))
        return;

    FDynamicMeshEditor Editor(&Target);
    FMeshIndexMappings Maps;
    for (const FCombineMeshesInput& Input : Inputs)
    {
        if (!Input.Mesh)
            continue;
        const FTransformSRT3d& ToWorld = Input.ToWorld;
        Editor.AppendMesh(
            Input.Mesh, Maps,
            [&ToWorld, TargetToWorld](int32_t, const FVector3d& P) {
                const FVector3d World = ToWorld.TransformPosition(P);
                return TargetToWorld ? TargetToWorld->InverseTransformPosition(World) : World;
            },
            [&ToWorld, TargetToWorld](int32_t, const FVector3d& N) {
                const FVector3d World = ToWorld.TransformNormal(N);
                return TargetToWorld ? TargetToWorld->InverseTransformNormal(World) : World;
            },
            true);
        if (!bMaterialIDs)
            continue;
        // Present for certain: the layout step enabled it for every input that has a mesh.
        FDynamicMeshMaterialAttribute& Materials = *Target.Attributes()->GetMaterialID();
        const bool bInputIDs = HasMaterialIDs(Input.Mesh);
        for (int32_t TriangleID : Input.Mesh->TriangleIndicesItr())
        {
            // Maps leads from a source triangle to its copy; a negative id means there is no copy
            // to label.
            const int32_t NewID = Maps.GetNewTriangle(TriangleID);
            if (NewID < 0)
                continue;
            // Uses the same rule as the bulk path, so the ids do not depend on which path ran.
            const int32_t Own = bInputIDs ? Input.Mesh->Attributes()->GetMaterialID()->GetValue(TriangleID) : 0;
            Materials.SetValue(NewID, Own + Input.MaterialIDOffset);
        }
    }
}
} // namespace UE::Geometry
