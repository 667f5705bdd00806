/*
 * Keeps an indexed triangle mesh in separate arrays for vertices, triangles and edges, with IDs
 * handed out and freed by one reference count list per kind. Adding a triangle first tests it
 * against the mesh, then takes an ID and links it to its three edges, creating those that do not
 * exist yet; removing one undoes the links and frees edges left with no triangle. Queries around a
 * vertex go from its edge list to the one or two triangles recorded on an edge. The edits share
 * three conventions: an edge stores its lower vertex ID first, fills its first triangle slot
 * before the second, and a live vertex without triangles has a reference count of one.
 */
#include "DynamicMesh/DynamicMesh3.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Math/VectorUtil.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_group.h>

namespace UE::Geometry
{
namespace
{
/** Meshes with at least this many vertices and triangles copy their parts in parallel. */
constexpr size_t ParallelCopyElements = 65536;
} // namespace

FDynamicMesh3::FDynamicMesh3() = default;

FDynamicMesh3::FDynamicMesh3(bool bWantNormals, bool bWantColors, bool bWantUVs, bool bWantTriGroups)
{
    // The flags alone are enough here: the mesh is still empty, so the arrays they stand for have
    // nothing to hold until vertices and triangles are added.
    bHasVertexNormals = bWantNormals;
    bHasVertexColors = bWantColors;
    bHasVertexUVs = bWantUVs;
    bHasTriangleGroups = bWantTriGroups;
}

FDynamicMesh3::FDynamicMesh3(const FMeshShapeGenerator* Generator) { Copy(Generator); }

FDynamicMesh3::FDynamicMesh3(const FDynamicMesh3& Other) { Copy(Other); }

// Starts from default members and then goes through move assignment, so the source is left cleared
// here as well.
FDynamicMesh3::FDynamicMesh3(FDynamicMesh3&& Other) noexcept { *this = std::move(Other); }

FDynamicMesh3& FDynamicMesh3::operator=(const FDynamicMesh3& Other)
{
    if (this != &Other) Copy(Other);
    return *this;
}

FDynamicMesh3& FDynamicMesh3::operator=(FDynamicMesh3&& Other) noexcept
{
    // Without this test, moving a mesh onto itself would end in Other.Clear() and lose everything.
    if (this == &Other) return *this;
    Vertices = std::move(Other.Vertices);
    VertexRefCounts = std::move(Other.VertexRefCounts);
    VertexNormals = std::move(Other.VertexNormals);
    VertexColors = std::move(Other.VertexColors);
    VertexUVs = std::move(Other.VertexUVs);
    bHasVertexNormals = Other.bHasVertexNormals;
    bHasVertexColors = Other.bHasVertexColors;
    bHasVertexUVs = Other.bHasVertexUVs;
    VertexEdgeLists = std::move(Other.VertexEdgeLists);
    Triangles = std::move(Other.Triangles);
    TriangleRefCounts = std::move(Other.TriangleRefCounts);
    TriangleEdges = std::move(Other.TriangleEdges);
    TriangleGroups = std::move(Other.TriangleGroups);
    bHasTriangleGroups = Other.bHasTriangleGroups;
    GroupIDCounter = Other.GroupIDCounter;
    Edges = std::move(Other.Edges);
    EdgeRefCounts = std::move(Other.EdgeRefCounts);
    AttributeSet = std::move(Other.AttributeSet);
    // The attribute set came from the other mesh and was tied to it, so it has to be pointed at
    // its new owner.
    if (AttributeSet) AttributeSet->SetParentMesh(this);
    // The moved-to mesh is a different mesh to every cache: advance past both histories.
    ShapeChangeStamp = std::max(ShapeChangeStamp, Other.ShapeChangeStamp) + 1;
    // With stamps 5 here and 9 in the source the result is 10, a value neither mesh has had, so a
    // cache keyed to either one sees a change.
    TopologyChangeStamp = std::max(TopologyChangeStamp, Other.TopologyChangeStamp) + 1;
    // Moved-from vectors are only guaranteed to be valid, and the source's flags and group counter
    // were merely read, so clearing brings it back to a consistent empty mesh.
    Other.Clear();
    return *this;
}

// Defined where FDynamicMeshAttributeSet is a complete type, which the unique_ptr member needs in
// order to delete it.
FDynamicMesh3::~FDynamicMesh3() = default;

void FDynamicMesh3::Copy(const FDynamicMesh3& Other, bool bNormals, bool bColors, bool bUVs, bool bAttributes)
{
    // Copying a mesh onto itself does nothing at all, even when some of the optional parts are
    // switched off by the arguments.
    if (this == &Other) return;
    // These flags must be settled before the copies start, because the tasks below read them to
    // choose between copying an array and emptying it.
    bHasVertexNormals = bNormals && Other.bHasVertexNormals;
    bHasVertexColors = bColors && Other.bHasVertexColors;
    bHasVertexUVs = bUVs && Other.bHasVertexUVs;
    bHasTriangleGroups = Other.bHasTriangleGroups;
    GroupIDCounter = Other.GroupIDCounter;
    // The attribute layers are made while this mesh has no triangles, so making them fills nothing
    // that their copies then replace; after that no copy reads another's part.
    TriangleRefCounts.Clear();
    AttributeSet.reset();
    const bool bCopyAttributes = bAttributes && Other.AttributeSet;
    if (bCopyAttributes)
    {
        // The set is created and given matching layers here, on one thread; its values are copied
        // later as one more task next to the arrays.
        AttributeSet = std::make_unique<FDynamicMeshAttributeSet>(this, 0, 0);
        AttributeSet->EnableMatchingAttributes(*Other.AttributeSet, true);
    }
    // Every part is an array of its own: a large mesh copies them side by side, as one copy is bound
    // by a single core's memory bandwidth and page faults.
    const bool bInParallel = size_t(Other.MaxTriangleID()) + size_t(Other.MaxVertexID()) >= ParallelCopyElements;
    // The limit is compared with the sum of both ID ranges, unused IDs included: 40000 triangle
    // IDs and 30000 vertex IDs give 70000, which passes 65536 and runs in parallel.
    tbb::task_group Copies;
    const auto Run = [&](auto&& CopyArray) {
        // The task group keeps its own copy of the small closure, so the temporary passed to Run
        // may end before the task does. What the closures refer to is this mesh, Other and locals
        // of this method, which all outlive the wait below.
        if (bInParallel) Copies.run(CopyArray);
        else CopyArray();
    };
    Run([&] { Vertices = Other.Vertices; });
    Run([&] { VertexRefCounts = Other.VertexRefCounts; });
    Run([&] { VertexNormals = bHasVertexNormals ? Other.VertexNormals : std::vector<FVector3f>(); });
    Run([&] { VertexColors = bHasVertexColors ? Other.VertexColors : std::vector<FVector3f>(); });
    Run([&] { VertexUVs = bHasVertexUVs ? Other.VertexUVs : std::vector<FVector2f>(); });
    Run([&] { VertexEdgeLists = Other.VertexEdgeLists; });
    Run([&] { Triangles = Other.Triangles; });
    Run([&] { TriangleRefCounts = Other.TriangleRefCounts; });
    Run([&] { TriangleEdges = Other.TriangleEdges; });
    Run([&] { TriangleGroups = Other.TriangleGroups; });
    Run([&] { Edges = Other.Edges; });
    Run([&] { EdgeRefCounts = Other.EdgeRefCounts; });
    if (bCopyAttributes) Run([&] { AttributeSet->Copy(*Other.AttributeSet); });
    // No task may still be writing when the method returns. In the serial case nothing was queued
    // and this has nothing to wait for.
    Copies.wait();
    UpdateChangeStamps(true, true);
}

void FDynamicMesh3::CopyAttributesFrom(const FDynamicMesh3& Other)
{
    // Other must have an attribute set, since it is dereferenced directly, and must be a different
    // mesh, because this mesh's own set is replaced before the values are read. The layers refer
    // to elements by ID, so both meshes need the same numbering.
    AttributeSet = std::make_unique<FDynamicMeshAttributeSet>(this, 0, 0);
    AttributeSet->Copy(*Other.AttributeSet);
}

void FDynamicMesh3::CompactCopy(const FDynamicMesh3& Other, bool bNormals, bool bColors, bool bUVs, bool bAttributes, FCompactMaps* CompactInfo)
{
    if (this == &Other)
    {
        // Compacting a mesh into itself needs no copy. The choice of optional parts is ignored on
        // this path, and whatever the mesh has stays.
        CompactInPlace(CompactInfo);
        return;
    }
    // The copy keeps Other's IDs, gaps included; the compaction that follows works on this mesh,
    // so Other is not changed.
    Copy(Other, bNormals, bColors, bUVs, bAttributes);
    CompactInPlace(CompactInfo);
}

void FDynamicMesh3::Clear()
{
    // Besides emptying the arrays this drops the optional parts, so normals, colors, UVs, groups
    // and attributes must be enabled again before they are used on the cleared mesh.
    Vertices.clear();
    VertexRefCounts.Clear();
    VertexNormals.clear();
    VertexColors.clear();
    VertexUVs.clear();
    bHasVertexNormals = bHasVertexColors = bHasVertexUVs = false;
    VertexEdgeLists.Reset();
    Triangles.clear();
    TriangleRefCounts.Clear();
    TriangleEdges.clear();
    TriangleGroups.clear();
    bHasTriangleGroups = false;
    GroupIDCounter = 0;
    Edges.clear();
    EdgeRefCounts.Clear();
    AttributeSet.reset();
    UpdateChangeStamps(true, true);
}

// Appending many small meshes one after another asks for a little more room each time; growing
// geometrically keeps such a series of appends linear instead of copying everything every time.
template <typename VectorType> static void ReserveGrowing(VectorType& Values, size_t Count)
{
    // A capacity of 100 asked for 101 becomes 200, while asked for 500 it becomes 500. A request
    // that already fits costs nothing.
    if (Count > Values.capacity()) Values.reserve(std::max(Count, Values.capacity() * 2));
}

void FDynamicMesh3::ReserveVertices(int32_t Count)
{
    // Count must not be negative: the cast to size_t would turn it into an enormous request.
    ReserveGrowing(Vertices, size_t(Count));
    // The edge lists follow the capacity the vertex array really got, so both grow in the same
    // geometric steps rather than the lists being enlarged at each small append.
    VertexEdgeLists.Reserve(int32_t(std::max(size_t(Count), Vertices.capacity())));
}

void FDynamicMesh3::ReserveTriangles(int32_t Count)
{
    // Reserving changes capacity and no sizes, so the triangle count is as before. For 1000
    // triangles the edge array is asked for 1000 * 3 / 2 + 16 = 1516 entries; an open mesh can
    // need more, and then grows as edges are added.
    ReserveGrowing(Triangles, size_t(Count));
    ReserveGrowing(TriangleEdges, size_t(Count));
    // A closed manifold mesh has 1.5 edges per triangle.
    ReserveGrowing(Edges, size_t(Count) * 3 / 2 + 16);
    if (bHasTriangleGroups) ReserveGrowing(TriangleGroups, size_t(Count));
}

// ---- optional parts ---------------------------------------------------------------------------------

void FDynamicMesh3::EnableVertexNormals(const FVector3f& InitialNormal)
{
    if (bHasVertexNormals) return;
    // Sized by the vertex array rather than the number of live vertices, since the values are
    // indexed by vertex ID and unused IDs need a slot too. If normals are already present the call
    // returns earlier and keeps them.
    VertexNormals.assign(Vertices.size(), InitialNormal);
    bHasVertexNormals = true;
}

void FDynamicMesh3::DiscardVertexNormals()
{
    VertexNormals.clear();
    bHasVertexNormals = false;
}

void FDynamicMesh3::EnableVertexColors(const FVector3f& InitialColor)
{
    if (bHasVertexColors) return;
    VertexColors.assign(Vertices.size(), InitialColor);
    bHasVertexColors = true;
}

void FDynamicMesh3::DiscardVertexColors()
{
    VertexColors.clear();
    bHasVertexColors = false;
}

void FDynamicMesh3::EnableVertexUVs(const FVector2f& InitialUV)
{
    if (bHasVertexUVs) return;
    VertexUVs.assign(Vertices.size(), InitialUV);
    bHasVertexUVs = true;
}

void FDynamicMesh3::DiscardVertexUVs()
{
    VertexUVs.clear();
    bHasVertexUVs = false;
}

void FDynamicMesh3::EnableTriangleGroups(int32_t InitialGroup)
{
    if (bHasTriangleGroups) return;
    TriangleGroups.assign(Triangles.size(), InitialGroup);
    bHasTriangleGroups = true;
    // The counter has to lie past the groups in use so that a group taken from it is new. A
    // negative initial group does not count as used, and the counter then starts at 0.
    GroupIDCounter = InitialGroup >= 0 ? GroupCounterPast(InitialGroup) : 0;
}

void FDynamicMesh3::DiscardTriangleGroups()
{
    TriangleGroups.clear();
    bHasTriangleGroups = false;
    GroupIDCounter = 0;
}

void FDynamicMesh3::EnableAttributes()
{
    if (AttributeSet) return;
    AttributeSet = std::make_unique<FDynamicMeshAttributeSet>(this, 1, 1);
}

void FDynamicMesh3::DiscardAttributes() { AttributeSet.reset(); }

// ---- vertices -------------------------------------------------------------------------------------

void FDynamicMesh3::AllocateVertexExtras(int32_t VertexID)
{
    // Arrays are only lengthened for the new ID, never cut. With 3 slots, vertex ID 7 grows them
    // to 8, and slots 3 to 6 hold filler until their IDs are taken. Optional arrays are touched
    // only when enabled, which keeps them indexable by any vertex ID.
    const size_t Needed = size_t(VertexID) + 1;
    if (Vertices.size() < Needed) Vertices.resize(Needed);
    if (bHasVertexNormals && VertexNormals.size() < Needed) VertexNormals.resize(Needed, FVector3f(0, 0, 1));
    if (bHasVertexColors && VertexColors.size() < Needed) VertexColors.resize(Needed, FVector3f(1, 1, 1));
    if (bHasVertexUVs && VertexUVs.size() < Needed) VertexUVs.resize(Needed, FVector2f(0, 0));
    VertexEdgeLists.Resize(int32_t(Needed));
}

int32_t FDynamicMesh3::AppendVertex(const FVector3d& Position) { return AppendVertex(FVertexInfo(Position)); }

int32_t FDynamicMesh3::AppendVertex(const FVertexInfo& Info)
{
    // The ID comes first because the arrays are then sized to hold it; writing the position before
    // AllocateVertexExtras could run past the end.
    const int32_t VertexID = VertexRefCounts.Allocate();
    AllocateVertexExtras(VertexID);
    Vertices[size_t(VertexID)] = Info.Position;
    // The default is written out even though a fresh slot already has it, because a slot that
    // existed before may still hold the values of a removed vertex.
    if (bHasVertexNormals) VertexNormals[size_t(VertexID)] = Info.bHaveN ? Info.Normal : FVector3f(0, 0, 1);
    if (bHasVertexColors) VertexColors[size_t(VertexID)] = Info.bHaveC ? Info.Color : FVector3f(1, 1, 1);
    if (bHasVertexUVs) VertexUVs[size_t(VertexID)] = Info.bHaveUV ? Info.UV : FVector2f(0, 0);
    UpdateChangeStamps(true, true);
    return VertexID;
}

int32_t FDynamicMesh3::AppendVertex(const FDynamicMesh3& From, int32_t FromVertexID)
{
    FVertexInfo Info;
    // The values are gathered in a local before anything is appended, so From may be this very
    // mesh although appending can reallocate its arrays. Parts that From does not have keep their
    // flags unset and take the defaults.
    From.GetVertexInfo(FromVertexID, Info, true, true, true);
    return AppendVertex(Info);
}

EMeshResult FDynamicMesh3::InsertVertex(int32_t VertexID, const FVertexInfo& Info)
{
    // The tests run before anything is written, so a refused insertion leaves the mesh as it was.
    if (VertexID < 0) return EMeshResult::Failed_CannotAllocateVertex;
    if (IsVertex(VertexID)) return EMeshResult::Failed_VertexAlreadyExists;
    if (!VertexRefCounts.AllocateAt(VertexID)) return EMeshResult::Failed_CannotAllocateVertex;
    AllocateVertexExtras(VertexID);
    // The new vertex has no edges yet, so its list must start empty whatever the slot held before.
    VertexEdgeLists.Clear(VertexID);
    Vertices[size_t(VertexID)] = Info.Position;
    if (bHasVertexNormals) VertexNormals[size_t(VertexID)] = Info.bHaveN ? Info.Normal : FVector3f(0, 0, 1);
    if (bHasVertexColors) VertexColors[size_t(VertexID)] = Info.bHaveC ? Info.Color : FVector3f(1, 1, 1);
    if (bHasVertexUVs) VertexUVs[size_t(VertexID)] = Info.bHaveUV ? Info.UV : FVector2f(0, 0);
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}

void FDynamicMesh3::SetVertex(int32_t VertexID, const FVector3d& Position)
{
    // VertexID must be in range; it is not tested here. Moving a vertex alters no connectivity,
    // hence the topology stamp is left alone.
    Vertices[size_t(VertexID)] = Position;
    UpdateChangeStamps(true, false);
}

void FDynamicMesh3::SetVertexNormal(int32_t VertexID, const FVector3f& Normal)
{
    // Without the optional array there is no slot to write, so the call has no effect and advances
    // no stamp. The color and UV setters act the same way.
    if (!bHasVertexNormals) return;
    VertexNormals[size_t(VertexID)] = Normal;
    UpdateChangeStamps(true, false);
}

void FDynamicMesh3::SetVertexColor(int32_t VertexID, const FVector3f& Color)
{
    if (!bHasVertexColors) return;
    VertexColors[size_t(VertexID)] = Color;
    UpdateChangeStamps(true, false);
}

void FDynamicMesh3::SetVertexUV(int32_t VertexID, const FVector2f& UV)
{
    if (!bHasVertexUVs) return;
    VertexUVs[size_t(VertexID)] = UV;
    UpdateChangeStamps(true, false);
}

bool FDynamicMesh3::GetVertexInfo(int32_t VertexID, FVertexInfo& Info, bool bWantNormals, bool bWantColors, bool bWantUVs) const
{
    // On failure Info is left untouched, so callers must look at the result before reading it.
    if (!IsVertex(VertexID)) return false;
    Info = FVertexInfo(Vertices[size_t(VertexID)]);
    // A flag is raised only when the part is both asked for and present. Passing the result to
    // AppendVertex then fills the rest with defaults.
    if (bWantNormals && bHasVertexNormals)
    {
        Info.Normal = VertexNormals[size_t(VertexID)];
        Info.bHaveN = true;
    }
    if (bWantColors && bHasVertexColors)
    {
        Info.Color = VertexColors[size_t(VertexID)];
        Info.bHaveC = true;
    }
    if (bWantUVs && bHasVertexUVs)
    {
        Info.UV = VertexUVs[size_t(VertexID)];
        Info.bHaveUV = true;
    }
    return true;
}

void FDynamicMesh3::RemoveVertexInternal(int32_t VertexID)
{
    // Meant for a vertex whose count is down to 1, its own reference, so that this last decrement
    // frees the ID. Change stamps are left to the callers, which lets them remove many vertices
    // and stamp once.
    VertexRefCounts.Decrement(VertexID);
    VertexEdgeLists.Clear(VertexID);
}

EMeshResult FDynamicMesh3::RemoveVertex(int32_t VertexID, bool bPreserveManifold)
{
    if (!IsVertex(VertexID)) return EMeshResult::Failed_NotAVertex;
    std::vector<int32_t> VertexTriangles;
    // The triangles are collected into a list first because removing them alters the edge lists
    // that the enumeration walks.
    GetVtxTriangles(VertexID, VertexTriangles);
    if (bPreserveManifold)
    {
        // Neighbours are all tested before the first removal, so a refusal returns with the mesh
        // unchanged. The vertex itself needs no test, since it disappears.
        bool bBowtie = false;
        EnumerateVertexVertices(VertexID, [&](int32_t Neighbour) {
            bBowtie = bBowtie || WouldRemovalCreateBowtie(VertexTriangles, Neighbour);
        });
        if (bBowtie) return EMeshResult::Failed_WouldCreateBowtie;
    }
    for (int32_t Tid : VertexTriangles)
    {
        const EMeshResult Result = RemoveTriangle(Tid, false, false);
        if (Result != EMeshResult::Ok) return Result;
    }
    // RemoveTriangle was told to keep isolated vertices, so this vertex is still live with a count
    // of 1 and is freed here. Neighbours left without triangles stay in the mesh.
    if (IsVertex(VertexID)) RemoveVertexInternal(VertexID);
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}

int32_t FDynamicMesh3::RemoveUnusedVertices()
{
    int32_t Removed = 0;
    for (int32_t VertexID = 0; VertexID < MaxVertexID(); ++VertexID)
    {
        // Each triangle adds one reference per corner on top of the vertex's own, so a count of 1
        // means unused while a vertex in two triangles has 3. The unchecked validity test is
        // enough because the loop stays inside the ID range.
        if (VertexRefCounts.IsValidUnsafe(VertexID) && VertexRefCounts.GetRefCount(VertexID) == 1)
        {
            RemoveVertexInternal(VertexID);
            ++Removed;
        }
    }
    if (Removed > 0) UpdateChangeStamps(true, true);
    return Removed;
}

int32_t FDynamicMesh3::GetVtxTriangleCount(int32_t VertexID) const
{
    // An ID that is not a vertex gives -1, which keeps it apart from a live vertex without
    // triangles, which gives 0.
    if (!IsVertex(VertexID)) return -1;
    int32_t Count = 0;
    EnumerateVertexTriangles(VertexID, [&Count](int32_t) { ++Count; });
    return Count;
}

void FDynamicMesh3::GetVtxTriangles(int32_t VertexID, std::vector<int32_t>& TrianglesOut) const
{
    TrianglesOut.clear();
    if (!IsVertex(VertexID)) return;
    EnumerateVertexTriangles(VertexID, [&TrianglesOut](int32_t Tid) { TrianglesOut.push_back(Tid); });
}

bool FDynamicMesh3::IsBoundaryVertex(int32_t VertexID) const
{
    bool bBoundary = false;
    VertexEdgeLists.Enumerate(VertexID, [&](int32_t EdgeID) {
        // Returning false ends the enumeration at the first edge with one triangle, so the last
        // value written is the answer. A vertex with no edges counts as interior.
        bBoundary = Edges[size_t(EdgeID)].Tri.B == InvalidID;
        return !bBoundary;
    });
    return bBoundary;
}

bool FDynamicMesh3::IsBowtieVertex(int32_t VertexID) const
{
    if (!IsVertex(VertexID)) return false;
    // The vertex is a bowtie when its edges do not form a single fan. Two closed fans of 3 edges
    // meeting at it give 6 edges, but the walk returns to its start after visiting 3, and 3 != 6
    // reports the bowtie.
    const int32_t EdgeCountAtVertex = VertexEdgeLists.Count(VertexID);
    if (EdgeCountAtVertex == 0) return false;
    // Walk one fan from any edge across the triangles at the vertex and see whether it reaches every edge.
    const int32_t StartEdge = VertexEdgeLists.First(VertexID);
    int32_t BoundaryCount = 0;
    VertexEdgeLists.Enumerate(VertexID, [&](int32_t EdgeID) { BoundaryCount += Edges[size_t(EdgeID)].Tri.B == InvalidID ? 1 : 0; });
    // One open fan has exactly two boundary edges, its ends, so more than two means several fans.
    // Two or none still needs the walk, because closed fans may sit beside the first one.
    if (BoundaryCount > 2) return true;
    int32_t Start = StartEdge;
    if (BoundaryCount == 2)
    {
        // Start an open fan from one of its ends.
        VertexEdgeLists.Enumerate(VertexID, [&](int32_t EdgeID) {
            // Here returning true continues the enumeration. Starting from an end matters: from
            // the middle of an open fan the walk would cover one side only and report a bowtie
            // that is not there.
            if (Edges[size_t(EdgeID)].Tri.B != InvalidID) return true;
            Start = EdgeID;
            return false;
        });
    }
    else if (BoundaryCount == 1)
    {
        return true;
    }
    // The start edge is already counted, so a closed fan of 6 edges adds 5 more before coming back
    // to the start and ends at 6.
    int32_t Visited = 1;
    int32_t PrevTri = InvalidID;
    int32_t CurEdge = Start;
    while (true)
    {
        const FEdge& E = Edges[size_t(CurEdge)];
        // Takes the triangle on the far side of the edge from the one just left. On the first edge
        // PrevTri is InvalidID, so this picks Tri.A; on the last edge of an open fan it picks the
        // empty Tri.B and the walk stops.
        const int32_t NextTri = E.Tri.A != PrevTri ? E.Tri.A : E.Tri.B;
        if (NextTri == InvalidID) break;
        // The other edge of NextTri at the vertex.
        const FIndex3i& TE = TriangleEdges[size_t(NextTri)];
        int32_t NextEdge = InvalidID;
        for (int32_t J = 0; J < 3; ++J)
        {
            if (TE[J] != CurEdge && Edges[size_t(TE[J])].Vert.Contains(VertexID)) NextEdge = TE[J];
        }
        if (NextEdge == Start || NextEdge == InvalidID) break;
        ++Visited;
        PrevTri = NextTri;
        CurEdge = NextEdge;
        // Keeps the loop finite on connectivity that never leads back to the start edge.
        if (Visited > EdgeCountAtVertex) break;
    }
    return Visited != EdgeCountAtVertex;
}

bool FDynamicMesh3::GetVtxBoundaryEdges(int32_t VertexID, int32_t& Edge0Out, int32_t& Edge1Out) const
{
    // The outputs are reset first and can be partly filled even when the result is false: with one
    // or with three boundary edges they hold the first ones found. They are the complete pair only
    // when the method returns true.
    Edge0Out = Edge1Out = InvalidID;
    if (!IsVertex(VertexID)) return false;
    int32_t Count = 0;
    VertexEdgeLists.Enumerate(VertexID, [&](int32_t EdgeID) {
        if (Edges[size_t(EdgeID)].Tri.B != InvalidID) return;
        if (Count == 0) Edge0Out = EdgeID;
        else if (Count == 1) Edge1Out = EdgeID;
        ++Count;
    });
    return Count == 2;
}

// ---- triangles ------------------------------------------------------------------------------------

int32_t FDynamicMesh3::CheckTriangleForAppend(const FIndex3i& T, FIndex3i* ExistingEdges) const
{
    // Changes nothing and returns 0 for a triangle that may be added, or one of the negative
    // codes. The tests are ordered: a duplicate of an interior triangle also has full edges, so it
    // has to be recognized before the non-manifold test claims it.
    if (!IsVertex(T.A) || !IsVertex(T.B) || !IsVertex(T.C)) return InvalidID;
    if (T.A == T.B || T.B == T.C || T.C == T.A) return DegenerateTriangleID;
    const int32_t E0 = FindEdge(T.A, T.B), E1 = FindEdge(T.B, T.C), E2 = FindEdge(T.C, T.A);
    // Filled only once the vertices are known to be live and distinct; on the two earlier returns
    // the caller's value is untouched. A missing edge is recorded as InvalidID.
    if (ExistingEdges) *ExistingEdges = FIndex3i(E0, E1, E2);
    // A triangle on the same vertices uses all three edges, so looking across one of them finds it.
    if (E0 != InvalidID && E1 != InvalidID && E2 != InvalidID)
    {
        const FIndex2i& Tri = Edges[size_t(E0)].Tri;
        for (int32_t J = 0; J < 2; ++J)
        {
            if (Tri[J] >= 0 && Triangles[size_t(Tri[J])].Contains(T.C)) return DuplicateTriangleID;
        }
    }
    // An edge holds at most two triangles, and a used second slot means it is full.
    if ((E0 != InvalidID && Edges[size_t(E0)].Tri.B != InvalidID) || (E1 != InvalidID && Edges[size_t(E1)].Tri.B != InvalidID) ||
        (E2 != InvalidID && Edges[size_t(E2)].Tri.B != InvalidID))
    {
        return NonManifoldID;
    }
    return 0;
}

void FDynamicMesh3::AddTriangleInternal(int32_t TriangleID, const FIndex3i& T, int32_t GroupID, const FIndex3i* KnownEdges)
{
    // The caller must have taken TriangleID and passed the vertices through CheckTriangleForAppend
    // with no change to the mesh in between, because nothing is tested again here.
    const size_t Needed = size_t(TriangleID) + 1;
    if (Triangles.size() < Needed)
    {
        Triangles.resize(Needed);
        TriangleEdges.resize(Needed);
    }
    if (bHasTriangleGroups && TriangleGroups.size() < Needed) TriangleGroups.resize(Needed, 0);
    Triangles[size_t(TriangleID)] = T;
    if (bHasTriangleGroups)
    {
        TriangleGroups[size_t(TriangleID)] = GroupID;
        // Keeps the counter past any group in use. Groups below it leave it alone, so the counter
        // does not move back.
        if (GroupID >= GroupIDCounter) GroupIDCounter = GroupCounterPast(GroupID);
    }
    VertexRefCounts.Increment(T.A);
    VertexRefCounts.Increment(T.B);
    VertexRefCounts.Increment(T.C);
    FIndex3i TriEdges;
    for (int32_t J = 0; J < 3; ++J)
    {
        // Edge slot J joins corners J and J + 1, wrapping round, so slot 2 joins corners 2 and 0.
        // Other methods rely on this order to pair edges with corners.
        const int32_t A = T[J], B = T[(J + 1) % 3];
        // AppendTriangle passes the edges its check has just found, which saves searching the
        // vertex edge lists a second time.
        int32_t EdgeID = KnownEdges ? (*KnownEdges)[J] : FindEdge(A, B);
        if (EdgeID == InvalidID) EdgeID = AddEdgeInternal(A, B, TriangleID);
        else Edges[size_t(EdgeID)].Tri.B = TriangleID;
        TriEdges[J] = EdgeID;
    }
    TriangleEdges[size_t(TriangleID)] = TriEdges;
    // Called once the vertices and edges of the triangle are in place, so the attribute layers see
    // a finished triangle.
    if (AttributeSet) AttributeSet->OnNewTriangle(TriangleID);
    UpdateChangeStamps(true, true);
}

int32_t FDynamicMesh3::AppendTriangle(const FIndex3i& TriVertices, int32_t GroupID)
{
    FIndex3i ExistingEdges;
    const int32_t Check = CheckTriangleForAppend(TriVertices, &ExistingEdges);
    // A negative code goes straight back to the caller in place of an ID, before any ID has been
    // taken.
    if (Check < 0) return Check;
    const int32_t TriangleID = TriangleRefCounts.Allocate();
    AddTriangleInternal(TriangleID, TriVertices, GroupID, &ExistingEdges);
    return TriangleID;
}

EMeshResult FDynamicMesh3::InsertTriangle(int32_t TriangleID, const FIndex3i& TriVertices, int32_t GroupID)
{
    if (TriangleID < 0) return EMeshResult::Failed_CannotAllocateTriangle;
    if (IsTriangle(TriangleID)) return EMeshResult::Failed_TriangleAlreadyExists;
    // The codes are turned into result values one by one, and AllocateAt comes after them so that
    // a rejected triangle does not occupy its ID.
    const int32_t Check = CheckTriangleForAppend(TriVertices);
    if (Check == InvalidID) return EMeshResult::Failed_NotAVertex;
    if (Check == DegenerateTriangleID) return EMeshResult::Failed_InvalidNeighbourhood;
    if (Check == DuplicateTriangleID) return EMeshResult::Failed_FoundDuplicateTriangle;
    if (Check == NonManifoldID) return EMeshResult::Failed_WouldCreateNonmanifoldEdge;
    if (!TriangleRefCounts.AllocateAt(TriangleID)) return EMeshResult::Failed_CannotAllocateTriangle;
    AddTriangleInternal(TriangleID, TriVertices, GroupID);
    return EMeshResult::Ok;
}

bool FDynamicMesh3::WouldRemovalCreateBowtie(const std::vector<int32_t>& TrianglesToRemove, int32_t VertexID) const
{
    // A vertex with one fan keeps one fan exactly when at most two of its edges end up as boundary edges.
    const auto IsRemoved = [&TrianglesToRemove](int32_t Tid) {
        // A linear search is enough, as the callers pass either one triangle or those around one
        // vertex.
        for (int32_t Removed : TrianglesToRemove)
        {
            if (Removed == Tid) return true;
        }
        return false;
    };
    int32_t BoundaryAfter = 0;
    VertexEdgeLists.Enumerate(VertexID, [&](int32_t EdgeID) {
        const FIndex2i& Tri = Edges[size_t(EdgeID)].Tri;
        // An edge that loses both triangles is deleted and so does not count as boundary. Taking
        // one triangle from a closed fan of six leaves 2 boundary edges, which is fine; taking two
        // opposite ones leaves 4, which splits the fan.
        const int32_t Remaining = (Tri.A >= 0 && !IsRemoved(Tri.A) ? 1 : 0) + (Tri.B >= 0 && !IsRemoved(Tri.B) ? 1 : 0);
        BoundaryAfter += Remaining == 1 ? 1 : 0;
    });
    return BoundaryAfter > 2;
}

EMeshResult FDynamicMesh3::RemoveTriangle(int32_t TriangleID, bool bRemoveIsolatedVertices, bool bPreserveManifold)
{
    if (!IsTriangle(TriangleID)) return EMeshResult::Failed_NotATriangle;
    if (bPreserveManifold)
    {
        // All three corners are tested before anything is altered, so a refusal leaves the mesh
        // intact.
        const std::vector<int32_t> Removing{TriangleID};
        const FIndex3i& TV = Triangles[size_t(TriangleID)];
        for (int32_t J = 0; J < 3; ++J)
        {
            if (WouldRemovalCreateBowtie(Removing, TV[J])) return EMeshResult::Failed_WouldCreateBowtie;
        }
    }
    // The attributes are told while the triangle still has its vertices and edges.
    if (AttributeSet) AttributeSet->OnRemoveTriangle(TriangleID);
    const FIndex3i T = Triangles[size_t(TriangleID)];
    const FIndex3i TE = TriangleEdges[size_t(TriangleID)];
    for (int32_t J = 0; J < 3; ++J)
    {
        FEdge& E = Edges[size_t(TE[J])];
        if (E.Tri.B == TriangleID) E.Tri.B = InvalidID;
        else if (E.Tri.A == TriangleID)
        {
            // Moves the remaining triangle to the first slot, since the rest of the code reads an
            // empty Tri.B as a boundary edge. Removing 7 from (7, 9) gives (9, InvalidID);
            // removing 9 afterwards empties both slots and the edge is deleted.
            E.Tri.A = E.Tri.B;
            E.Tri.B = InvalidID;
        }
        if (E.Tri.A == InvalidID) RemoveEdgeInternal(TE[J]);
    }
    TriangleRefCounts.Decrement(TriangleID);
    for (int32_t J = 0; J < 3; ++J)
    {
        const int32_t V = T[J];
        VertexRefCounts.Decrement(V);
        // Comes after the edges are gone, because freeing a vertex clears its edge list and
        // RemoveEdgeInternal still has to unlink from it.
        if (bRemoveIsolatedVertices && VertexRefCounts.GetRefCount(V) == 1) RemoveVertexInternal(V);
    }
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}

EMeshResult FDynamicMesh3::SetTriangle(int32_t TriangleID, const FIndex3i& NewVertices, bool bRemoveIsolatedVertices)
{
    if (!IsTriangle(TriangleID)) return EMeshResult::Failed_NotATriangle;
    const FIndex3i Old = Triangles[size_t(TriangleID)];
    const int32_t Group = GetTriangleGroup(TriangleID);
    // Take the triangle out with the attributes detached (so they keep its values), test the new
    // vertices against the rest of the mesh, and put back either the new or the old triangle.
    std::unique_ptr<FDynamicMeshAttributeSet> Detached = std::move(AttributeSet);
    // Old vertices must be kept even when isolated, as the old triangle may have to go back on
    // them. With the triangle out, its own edges no longer count against the new one: changing (1,
    // 2, 3) to (1, 2, 4) would otherwise find edge 1-2 full if a neighbour shares it.
    RemoveTriangle(TriangleID, false, false);
    const int32_t Check = CheckTriangleForAppend(NewVertices);
    // Takes back the ID just freed, so the triangle keeps it whichever vertices it ends up with.
    // Edges that belonged to it alone were deleted and are made anew, so their IDs may differ.
    TriangleRefCounts.AllocateAt(TriangleID);
    AddTriangleInternal(TriangleID, Check < 0 ? Old : NewVertices, Group);
    AttributeSet = std::move(Detached);
    if (Check < 0) return EMeshResult::Failed_InvalidNeighbourhood;
    // The old corner values belong to the old vertices.
    if (AttributeSet) AttributeSet->OnRemoveTriangle(TriangleID);
    if (bRemoveIsolatedVertices)
    {
        for (int32_t J = 0; J < 3; ++J)
        {
            // Runs only after the new triangle is in, so an old corner that it uses again has a
            // count above 1 and survives.
            if (IsVertex(Old[J]) && VertexRefCounts.GetRefCount(Old[J]) == 1) RemoveVertexInternal(Old[J]);
        }
    }
    return EMeshResult::Ok;
}

EMeshResult FDynamicMesh3::ReverseTriOrientation(int32_t TriangleID)
{
    if (!IsTriangle(TriangleID)) return EMeshResult::Failed_NotATriangle;
    FIndex3i& T = Triangles[size_t(TriangleID)];
    // The edge records need no update: their vertices are sorted by ID and their triangle slots
    // say nothing about winding.
    std::swap(T.B, T.C);
    FIndex3i& TE = TriangleEdges[size_t(TriangleID)];
    // Old edges (A,B), (B,C), (C,A); the triangle (A,C,B) has (A,C), (C,B), (B,A).
    TE = FIndex3i(TE.C, TE.B, TE.A);
    if (AttributeSet) AttributeSet->OnReverseTriOrientation(TriangleID);
    UpdateChangeStamps(true, true);
    return EMeshResult::Ok;
}

void FDynamicMesh3::ReverseOrientation(bool bFlipNormals)
{
    for (int32_t TriangleID : TriangleIndicesItr()) ReverseTriOrientation(TriangleID);
    if (bFlipNormals && bHasVertexNormals)
    {
        // Normals are stored per vertex and do not follow from the winding, so they are turned
        // only on request and only if the mesh has them.
        for (int32_t VertexID : VertexIndicesItr()) VertexNormals[size_t(VertexID)] = -VertexNormals[size_t(VertexID)];
    }
}

FIndex3i FDynamicMesh3::GetTriNeighbourTris(int32_t TriangleID) const
{
    const FIndex3i& TE = TriangleEdges[size_t(TriangleID)];
    FIndex3i Result;
    for (int32_t J = 0; J < 3; ++J)
    {
        const FIndex2i& Tri = Edges[size_t(TE[J])].Tri;
        // Entry J is the triangle across edge J, or InvalidID on the boundary. For triangle 9 an
        // edge holding (4, 9) gives 4, and one holding (9, InvalidID) gives InvalidID.
        Result[J] = Tri.A == TriangleID ? Tri.B : Tri.A;
    }
    return Result;
}

FVector3d FDynamicMesh3::GetTriNormal(int32_t TriangleID) const
{
    FVector3d V0, V1, V2;
    GetTriVertices(TriangleID, V0, V1, V2);
    return VectorUtil::Normal(V0, V1, V2);
}

double FDynamicMesh3::GetTriArea(int32_t TriangleID) const
{
    FVector3d V0, V1, V2;
    GetTriVertices(TriangleID, V0, V1, V2);
    return VectorUtil::Area(V0, V1, V2);
}

FVector3d FDynamicMesh3::GetTriCentroid(int32_t TriangleID) const
{
    FVector3d V0, V1, V2;
    GetTriVertices(TriangleID, V0, V1, V2);
    return (V0 + V1 + V2) * (1.0 / 3.0);
}

void FDynamicMesh3::GetTriInfo(int32_t TriangleID, FVector3d& Normal, double& Area, FVector3d& Centroid) const
{
    FVector3d V0, V1, V2;
    GetTriVertices(TriangleID, V0, V1, V2);
    Normal = VectorUtil::NormalArea(V0, V1, V2, Area);
    Centroid = (V0 + V1 + V2) * (1.0 / 3.0);
}

FVector3d FDynamicMesh3::GetTriBaryPoint(int32_t TriangleID, double Bary0, double Bary1, double Bary2) const
{
    FVector3d V0, V1, V2;
    GetTriVertices(TriangleID, V0, V1, V2);
    // The weights are used as given. They must add up to 1 for the point to lie in the triangle's
    // plane.
    return V0 * Bary0 + V1 * Bary1 + V2 * Bary2;
}

FAxisAlignedBox3d FDynamicMesh3::GetTriBounds(int32_t TriangleID) const
{
    FAxisAlignedBox3d Box;
    for (int32_t J = 0; J < 3; ++J) Box.Contain(GetTriVertex(TriangleID, J));
    return Box;
}

double FDynamicMesh3::GetTriInternalAngleR(int32_t TriangleID, int32_t Corner) const
{
    // Corner must be 0, 1 or 2. The other two corners are found by wrapping, so for corner 2 the
    // angle lies between the directions to corners 0 and 1.
    const FIndex3i& T = Triangles[size_t(TriangleID)];
    const FVector3d& A = Vertices[size_t(T[Corner])];
    const FVector3d& B = Vertices[size_t(T[(Corner + 1) % 3])];
    const FVector3d& C = Vertices[size_t(T[(Corner + 2) % 3])];
    return AngleR(B - A, C - A);
}

int32_t FDynamicMesh3::FindTriangle(int32_t A, int32_t B, int32_t C) const
{
    // The order of the three vertices and the winding do not matter: any triangle holding all of
    // them has an edge A-B, and at most two triangles lie on it.
    const int32_t EdgeID = FindEdge(A, B);
    if (EdgeID == InvalidID) return InvalidID;
    const FIndex2i& Tri = Edges[size_t(EdgeID)].Tri;
    for (int32_t J = 0; J < 2; ++J)
    {
        if (Tri[J] >= 0 && Triangles[size_t(Tri[J])].Contains(C)) return Tri[J];
    }
    return InvalidID;
}

void FDynamicMesh3::SetTriangleGroup(int32_t TriangleID, int32_t GroupID)
{
    if (!bHasTriangleGroups) return;
    TriangleGroups[size_t(TriangleID)] = GroupID;
    // Groups set by hand also push the counter on, so groups taken from it later do not collide
    // with them.
    if (GroupID >= GroupIDCounter) GroupIDCounter = GroupCounterPast(GroupID);
    UpdateChangeStamps(false, true);
}

// ---- edges ----------------------------------------------------------------------------------------

int32_t FDynamicMesh3::AddEdgeInternal(int32_t VertexA, int32_t VertexB, int32_t TriangleA, int32_t TriangleB)
{
    // FindEdge compares a sorted pair, so an edge stored as (8, 3) would never be found; it is
    // kept as (3, 8).
    if (VertexB < VertexA) std::swap(VertexA, VertexB);
    const int32_t EdgeID = EdgeRefCounts.Allocate();
    if (Edges.size() <= size_t(EdgeID)) Edges.resize(size_t(EdgeID) + 1);
    Edges[size_t(EdgeID)] = FEdge{FIndex2i(VertexA, VertexB), FIndex2i(TriangleA, TriangleB)};
    VertexEdgeLists.Insert(VertexA, EdgeID);
    VertexEdgeLists.Insert(VertexB, EdgeID);
    return EdgeID;
}

void FDynamicMesh3::RemoveEdgeInternal(int32_t EdgeID)
{
    // Copied by value because the record is reset below. The edge is taken out of both vertex
    // lists before its ID is freed, or the lists would lead to an edge that no longer exists.
    const FIndex2i V = Edges[size_t(EdgeID)].Vert;
    VertexEdgeLists.Remove(V.A, EdgeID);
    VertexEdgeLists.Remove(V.B, EdgeID);
    Edges[size_t(EdgeID)] = FEdge{};
    EdgeRefCounts.Decrement(EdgeID);
}

void FDynamicMesh3::ReplaceEdgeTriangle(int32_t EdgeID, int32_t OldTriangle, int32_t NewTriangle)
{
    FIndex2i& Tri = Edges[size_t(EdgeID)].Tri;
    if (Tri.A == OldTriangle)
    {
        Tri.A = NewTriangle;
        // Replacing with InvalidID means detaching, so the other triangle moves up to keep the
        // first slot filled: (4, 9) with 4 detached becomes (9, InvalidID). A triangle on neither
        // side leaves the edge as it is.
        if (Tri.A == InvalidID)
        {
            Tri.A = Tri.B;
            Tri.B = InvalidID;
        }
    }
    else if (Tri.B == OldTriangle)
    {
        Tri.B = NewTriangle;
    }
}

void FDynamicMesh3::ReplaceEdgeVertex(int32_t EdgeID, int32_t OldVertex, int32_t NewVertex)
{
    FIndex2i& V = Edges[size_t(EdgeID)].Vert;
    if (V.A == OldVertex) V.A = NewVertex;
    else if (V.B == OldVertex) V.B = NewVertex;
    // The new ID can upset the order: (3, 8) with 3 replaced by 10 becomes (8, 10). The vertex
    // edge lists are not changed here, so the caller has to move the edge between them.
    if (V.B < V.A) std::swap(V.A, V.B);
}

void FDynamicMesh3::ReplaceTriangleVertex(int32_t TriangleID, int32_t OldVertex, int32_t NewVertex)
{
    FIndex3i& T = Triangles[size_t(TriangleID)];
    const int32_t J = T.IndexOf(OldVertex);
    // Reference counts are not touched, so the caller must account for the corner moving from one
    // vertex to the other.
    if (J >= 0) T[J] = NewVertex;
}

void FDynamicMesh3::ReplaceTriangleEdge(int32_t TriangleID, int32_t OldEdge, int32_t NewEdge)
{
    FIndex3i& TE = TriangleEdges[size_t(TriangleID)];
    const int32_t J = TE.IndexOf(OldEdge);
    if (J >= 0) TE[J] = NewEdge;
}

FIndex2i FDynamicMesh3::GetEdgeOpposingV(int32_t EdgeID) const
{
    const FEdge& E = Edges[size_t(EdgeID)];
    FIndex2i Result = FIndex2i::Invalid();
    for (int32_t J = 0; J < 2; ++J)
    {
        if (E.Tri[J] < 0) continue;
        const FIndex3i& T = Triangles[size_t(E.Tri[J])];
        for (int32_t K = 0; K < 3; ++K)
        {
            // The corner that is not on the edge is the opposite one. Result[J] belongs to
            // triangle slot J, so a boundary edge has its second entry invalid.
            if (!E.Vert.Contains(T[K])) Result[J] = T[K];
        }
    }
    return Result;
}

FIndex2i FDynamicMesh3::GetOrientedBoundaryEdgeV(int32_t EdgeID) const
{
    const FEdge& E = Edges[size_t(EdgeID)];
    const FIndex3i& T = Triangles[size_t(E.Tri.A)];
    // Stored edge vertices are sorted and have lost their direction, so it is taken from the
    // triangle. In triangle (5, 2, 8) the edge stored as (2, 5) is slot 0 and comes back as (5,
    // 2). A boundary edge has just the triangle in Tri.A.
    const int32_t J = TriangleEdges[size_t(E.Tri.A)].IndexOf(EdgeID);
    return FIndex2i(T[J], T[(J + 1) % 3]);
}

bool FDynamicMesh3::IsGroupBoundaryEdge(int32_t EdgeID) const
{
    const FEdge& E = Edges[size_t(EdgeID)];
    // An edge on the border of the mesh also ends its group, and there is no second triangle to
    // compare with.
    if (E.Tri.B == InvalidID) return true;
    return GetTriangleGroup(E.Tri.A) != GetTriangleGroup(E.Tri.B);
}

FVector3d FDynamicMesh3::GetEdgePoint(int32_t EdgeID, double ParameterT) const
{
    const FIndex2i& V = Edges[size_t(EdgeID)].Vert;
    // The parameter runs from the lower vertex ID to the higher, whatever the direction of the
    // edge in its triangles.
    return Lerp(Vertices[size_t(V.A)], Vertices[size_t(V.B)], ParameterT);
}

int32_t FDynamicMesh3::FindEdge(int32_t VertexA, int32_t VertexB) const
{
    if (!IsVertex(VertexA) || !IsVertex(VertexB)) return InvalidID;
    // Edges store sorted vertices, so sorting the query lets either argument order match with a
    // single comparison.
    const int32_t Lo = VertexA < VertexB ? VertexA : VertexB;
    const int32_t Hi = VertexA < VertexB ? VertexB : VertexA;
    // Scan the shorter list.
    const int32_t From = VertexEdgeLists.Count(VertexA) <= VertexEdgeLists.Count(VertexB) ? VertexA : VertexB;
    return VertexEdgeLists.Find(From, [&](int32_t EdgeID) {
        const FIndex2i& V = Edges[size_t(EdgeID)].Vert;
        return V.A == Lo && V.B == Hi;
    });
}

int32_t FDynamicMesh3::FindEdgeFromTri(int32_t VertexA, int32_t VertexB, int32_t TriangleID) const
{
    if (!IsTriangle(TriangleID)) return InvalidID;
    const FIndex3i& TE = TriangleEdges[size_t(TriangleID)];
    for (int32_t J = 0; J < 3; ++J)
    {
        // Reads just the three edges of the triangle, which avoids searching a vertex's list, and
        // finds an edge only if this triangle uses it.
        const FIndex2i& V = Edges[size_t(TE[J])].Vert;
        if ((V.A == VertexA && V.B == VertexB) || (V.A == VertexB && V.B == VertexA)) return TE[J];
    }
    return InvalidID;
}

// ---- whole mesh -----------------------------------------------------------------------------------

FAxisAlignedBox3d FDynamicMesh3::GetBounds(bool bParallel) const
{
    const int32_t MaxID = MaxVertexID();
    // The box is passed in and returned by value, so parallel workers share no state. Unused IDs
    // are skipped, since their old positions would enlarge the bounds.
    const auto Accumulate = [this](int32_t Begin, int32_t End, FAxisAlignedBox3d Box) {
        for (int32_t VertexID = Begin; VertexID < End; ++VertexID)
        {
            if (VertexRefCounts.IsValidUnsafe(VertexID)) Box.Contain(Vertices[size_t(VertexID)]);
        }
        return Box;
    };
    // Below 100000 vertex IDs the loop runs on the calling thread even if parallel work is
    // allowed. A mesh with no vertices gives the empty box.
    if (!bParallel || MaxID < 100000) return Accumulate(0, MaxID, FAxisAlignedBox3d::Empty());
    return tbb::parallel_reduce(
        tbb::blocked_range<int32_t>(0, MaxID, 16384), FAxisAlignedBox3d::Empty(),
        [&](const tbb::blocked_range<int32_t>& Range, FAxisAlignedBox3d Box) { return Accumulate(Range.begin(), Range.end(), Box); },
        [](FAxisAlignedBox3d A, const FAxisAlignedBox3d& B) {
            // Joining boxes gives the same result in whatever way the range was split, and the
            // empty box used as the identity adds nothing to it.
            A.Contain(B);
            return A;
        });
}

bool FDynamicMesh3::IsClosed() const
{
    // A mesh without edges has no boundary edge either and so counts as closed.
    for (int32_t EdgeID : EdgeIndicesItr())
    {
        if (Edges[size_t(EdgeID)].Tri.B == InvalidID) return false;
    }
    return true;
}
} // namespace UE::Geometry
