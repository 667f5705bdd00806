/*
 * Builds the adjacency tables of a triangle mesh: its edges, the edges, triangles and neighbours
 * of each vertex, and the neighbours of each triangle. Build first reads the triangles into a
 * local array, so later steps never call back into the source. With edges requested, EdgeBuilder
 * makes the edge list and the other tables are derived from it; without them, VertexTriangleTable
 * serves the two vertex tables. An edge with more than two triangles holds -1 as its first
 * triangle and, as its second, the number of its list in NonManifoldEdgeTriangles.
 */
#include "ZorvaneCore/MeshConnectivity.h"

#include <algorithm>

namespace ZV
{
namespace
{
// Marks a triangle side whose edge has more than two triangles, apart from -1 for a side with no
// neighbour.
constexpr std::int32_t NonManifoldNeighbour = -2;

// Collects one vertex's list without repeats; `seenBy` remembers, per candidate, the last vertex that
// took it, so high-valence vertices cost no more than their entries.
class UniqueListCollector
{
public:
    explicit UniqueListCollector(std::size_t candidateCount) { m_seenBy.assign(candidateCount, -1); }

    // Marks are not cleared between vertices, so each vertex may be started only once; a second
    // pass over the same one would drop values it had already taken.
    void Begin(std::int32_t vertex)
    {
        m_vertex = vertex;
        m_list.clear();
    }
    void Add(std::int32_t value)
    {
        std::int32_t& seen = m_seenBy[static_cast<std::size_t>(value)];
        if (seen == m_vertex)
            return;
        seen = m_vertex;
        m_list.push_back(value);
    }
    void StoreInto(IndexListSet& out) const { out.SetList(m_vertex, m_list.data(), static_cast<std::int32_t>(m_list.size())); }

private:
    unsafe_vector<std::int32_t> m_seenBy;
    unsafe_vector<std::int32_t> m_list;
    std::int32_t m_vertex = -1;
};

// The accepted triangles, read once through the callback; skipped ones are (-1, -1, -1).
unsafe_vector<Index3i> GatherTriangles(std::int32_t vertexCount, std::int32_t triangleCount, MeshConnectivity::TriangleCallback callback)
{
    unsafe_vector<Index3i> triangles;
    triangles.resize(static_cast<std::size_t>(triangleCount));
    for (std::int32_t t = 0; t < triangleCount; ++t)
    {
        Index3i triangle;
        const bool accepted = callback(t, triangle);
        // An index outside the vertex range would address lists that do not exist.
        const bool inRange = triangle.a >= 0 && triangle.b >= 0 && triangle.c >= 0 && triangle.a < vertexCount &&
                             triangle.b < vertexCount && triangle.c < vertexCount;
        // Rejected triangles keep their slot, so triangle numbers in the tables match the numbers
        // the callback was given.
        triangles[static_cast<std::size_t>(t)] = accepted && inRange ? triangle : Index3i::Invalid();
    }
    return triangles;
}

bool IsValid(const Index3i& triangle)
{
    // Testing one index is enough, because GatherTriangles leaves a triangle either wholly in
    // range or wholly -1.
    return triangle.a >= 0;
}

// Builds the edges and their per-vertex lists, keeping each vertex's edges as a linked list in creation
// order so that no list needs its own allocation.
class EdgeBuilder
{
public:
    // Keeps references to both arrays, so they must outlive the builder; the edges are written
    // straight into the caller's array.
    EdgeBuilder(std::int32_t vertexCount, const unsafe_vector<Index3i>& triangles, unsafe_vector<MeshEdge>& edges)
        : m_triangles(triangles)
        , m_edges(edges)
    {
        m_head.assign(static_cast<std::size_t>(vertexCount), -1);
        m_tail.assign(static_cast<std::size_t>(vertexCount), -1);
        m_listLength.assign(static_cast<std::size_t>(vertexCount), 0);
        m_links.reserve(triangles.size() * 4);
        // In a closed mesh each edge serves two triangles, giving 3/2 edges per triangle: 4
        // triangles reserve 7 and a tetrahedron needs 6. Open meshes can have more, so this is not
        // a limit.
        m_edges.reserve(triangles.size() * 3 / 2 + 1);
    }

    void AddAllTriangles()
    {
        for (std::size_t t = 0; t < m_triangles.size(); ++t)
        {
            const Index3i& triangle = m_triangles[t];
            if (!IsValid(triangle))
                continue;
            // Side j runs from corner j to the next one, with corner 2 wrapping to corner 0;
            // StoreTriangleNeighbours uses the same numbering.
            for (int j = 0; j < 3; ++j)
                AddTriangleEdge(triangle[j], triangle[(j + 1) % 3], static_cast<std::int32_t>(t));
        }
    }

    // The edge is in the lists of both its vertices; walking the shorter one keeps fans cheap.
    std::int32_t Find(std::int32_t a, std::int32_t b) const
    {
        // Edges are stored with the smaller vertex first, so (5, 2) and (2, 5) both look for low
        // 2, high 5.
        const std::int32_t low = std::min(a, b);
        const std::int32_t high = std::max(a, b);
        const std::int32_t walked = m_listLength[static_cast<std::size_t>(high)] < m_listLength[static_cast<std::size_t>(low)] ? high : low;
        for (std::int32_t link = m_head[static_cast<std::size_t>(walked)]; link >= 0; link = m_links[static_cast<std::size_t>(link)].Next)
        {
            const std::int32_t e = m_links[static_cast<std::size_t>(link)].Edge;
            const MeshEdge& edge = m_edges[static_cast<std::size_t>(e)];
            if (edge.LowVertex == low && edge.HighVertex == high)
                return e;
        }
        return -1;
    }

    void StoreVertexEdges(IndexListSet& out) const
    {
        const std::int32_t vertexCount = static_cast<std::int32_t>(m_head.size());
        out.Initialize(vertexCount, static_cast<std::int64_t>(m_links.size()));
        unsafe_vector<std::int32_t> list;
        for (std::int32_t v = 0; v < vertexCount; ++v)
        {
            list.clear();
            for (std::int32_t link = m_head[static_cast<std::size_t>(v)]; link >= 0; link = m_links[static_cast<std::size_t>(link)].Next)
                list.push_back(m_links[static_cast<std::size_t>(link)].Edge);
            out.SetList(v, list.data(), static_cast<std::int32_t>(list.size()));
        }
    }

    // Groups the non-manifold triangles by list, each list in the order its triangles arrived.
    void StoreNonManifoldLists(IndexListSet& out) const
    {
        // A counting sort: counts go one slot to the right so that the running sum turns them into
        // start positions. Lists of 3 and 4 triangles give 0, 3, 4 and then 0, 3, 7.
        unsafe_vector<std::int32_t> starts;
        starts.assign(static_cast<std::size_t>(m_nonManifoldLists) + 1, 0);
        for (const NonManifoldEntry& entry : m_nonManifold)
            ++starts[static_cast<std::size_t>(entry.List) + 1];
        for (std::size_t i = 1; i < starts.size(); ++i)
            starts[i] += starts[i - 1];
        unsafe_vector<std::int32_t> grouped;
        grouped.resize(m_nonManifold.size());
        // This copy advances while entries are placed, because starts is still needed for the list
        // bounds below.
        unsafe_vector<std::int32_t> cursor;
        cursor.copy_from(starts);
        for (const NonManifoldEntry& entry : m_nonManifold)
            grouped[static_cast<std::size_t>(cursor[static_cast<std::size_t>(entry.List)]++)] = entry.Triangle;
        out.Initialize(m_nonManifoldLists, static_cast<std::int64_t>(m_nonManifold.size()));
        for (std::int32_t list = 0; list < m_nonManifoldLists; ++list)
        {
            const std::int32_t first = starts[static_cast<std::size_t>(list)];
            out.SetList(list, grouped.data() + first, starts[static_cast<std::size_t>(list) + 1] - first);
        }
    }

private:
    struct Link
    {
        std::int32_t Edge;
        // An index into m_links rather than a pointer, so it stays valid when the array grows; -1
        // ends the list.
        std::int32_t Next;
    };
    struct NonManifoldEntry
    {
        std::int32_t List;
        std::int32_t Triangle;
    };

    // Adds a triangle to an edge, creating the edge on first use. For triangles 4, 7, 9 and 12 on
    // one edge, its pair goes (4, -1), (4, 7), then (-1, 0) with list 0 holding 4, 7 and 9; 12
    // then joins that list.
    void AddTriangleEdge(std::int32_t a, std::int32_t b, std::int32_t triangle)
    {
        const std::int32_t e = Find(a, b);
        if (e < 0)
        {
            const std::int32_t low = std::min(a, b);
            const std::int32_t high = std::max(a, b);
            const std::int32_t created = static_cast<std::int32_t>(m_edges.push_back(MeshEdge{low, high, triangle, -1}));
            AppendToVertexList(low, created);
            AppendToVertexList(high, created);
            return;
        }
        MeshEdge& edge = m_edges[static_cast<std::size_t>(e)];
        // Tested first because SecondTriangle is nonnegative here too, but as a list number and
        // not a triangle.
        if (edge.IsNonManifold())
        {
            m_nonManifold.push_back(NonManifoldEntry{edge.SecondTriangle, triangle});
        }
        else if (edge.SecondTriangle < 0)
        {
            edge.SecondTriangle = triangle;
        }
        else
        {
            const std::int32_t list = m_nonManifoldLists++;
            // Both earlier triangles move to the list before the edge fields are overwritten, as
            // those fields were their only record on this edge.
            m_nonManifold.push_back(NonManifoldEntry{list, edge.FirstTriangle});
            m_nonManifold.push_back(NonManifoldEntry{list, edge.SecondTriangle});
            m_nonManifold.push_back(NonManifoldEntry{list, triangle});
            edge.FirstTriangle = -1;
            edge.SecondTriangle = list;
        }
    }

    void AppendToVertexList(std::int32_t vertex, std::int32_t edge)
    {
        ++m_listLength[static_cast<std::size_t>(vertex)];
        const std::int32_t link = static_cast<std::int32_t>(m_links.push_back(Link{edge, -1}));
        std::int32_t& tail = m_tail[static_cast<std::size_t>(vertex)];
        // The stored tail saves a walk to the end; -1 means the vertex has no links yet, so the
        // new one becomes its head.
        if (tail < 0)
            m_head[static_cast<std::size_t>(vertex)] = link;
        else
            m_links[static_cast<std::size_t>(tail)].Next = link;
        tail = link;
    }

    const unsafe_vector<Index3i>& m_triangles;
    unsafe_vector<MeshEdge>& m_edges;
    unsafe_vector<std::int32_t> m_head;
    unsafe_vector<std::int32_t> m_tail;
    unsafe_vector<std::int32_t> m_listLength;
    unsafe_vector<Link> m_links;
    unsafe_vector<NonManifoldEntry> m_nonManifold;
    std::int32_t m_nonManifoldLists = 0;
};

// Triangles of every vertex from its edges. A non-manifold edge contributes the triangles of its list,
// so a triangle whose edges at the vertex are all non-manifold is still listed.
void StoreVertexTrianglesFromEdges(const MeshConnectivity& mesh, std::int32_t vertexCount, std::int32_t triangleCount, IndexListSet& out)
{
    // Needs VertexEdges and NonManifoldEdgeTriangles already filled. Triangles come out in edge
    // order: for triangles (0, 1, 2), (0, 3, 4), (0, 2, 3) the list of vertex 0 is 0, 2, 1, where
    // the path without edges gives 0, 1, 2.
    out.Initialize(vertexCount, static_cast<std::int64_t>(mesh.Edges.size()) * 2);
    // A triangle normally has two edges at a vertex and so turns up twice; the collector keeps the
    // first.
    UniqueListCollector collector(static_cast<std::size_t>(triangleCount));
    for (std::int32_t v = 0; v < vertexCount; ++v)
    {
        collector.Begin(v);
        for (const std::int32_t e : mesh.VertexEdges.List(v))
        {
            const MeshEdge& edge = mesh.Edges[static_cast<std::size_t>(e)];
            if (edge.IsNonManifold())
            {
                for (const std::int32_t t : mesh.NonManifoldEdgeTriangles.List(edge.SecondTriangle))
                    collector.Add(t);
                continue;
            }
            collector.Add(edge.FirstTriangle);
            // A boundary edge has -1 here, which must not reach the collector because Add uses the
            // value as an index.
            if (edge.SecondTriangle >= 0)
                collector.Add(edge.SecondTriangle);
        }
        collector.StoreInto(out);
    }
}

void StoreVertexNeighboursFromEdges(const MeshConnectivity& mesh, std::int32_t vertexCount, IndexListSet& out)
{
    out.Initialize(vertexCount, static_cast<std::int64_t>(mesh.Edges.size()) * 2);
    unsafe_vector<std::int32_t> list;
    for (std::int32_t v = 0; v < vertexCount; ++v)
    {
        list.clear();
        for (const std::int32_t e : mesh.VertexEdges.List(v))
        {
            const MeshEdge& edge = mesh.Edges[static_cast<std::size_t>(e)];
            // Takes the other end. There is one edge per vertex pair, so different edges at v lead
            // to different neighbours and no duplicate filter is used.
            list.push_back(edge.LowVertex == v ? edge.HighVertex : edge.LowVertex);
        }
        out.SetList(v, list.data(), static_cast<std::int32_t>(list.size()));
    }
}

void StoreTriangleNeighbours(const unsafe_vector<Index3i>& triangles, const EdgeBuilder& edges,
                             const unsafe_vector<MeshEdge>& edgeList, unsafe_vector<Index3i>& out)
{
    out.resize(triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t)
    {
        const Index3i& triangle = triangles[t];
        Index3i neighbours = Index3i::Invalid();
        if (IsValid(triangle))
        {
            for (int j = 0; j < 3; ++j)
            {
                // Find gives a valid index only because AddAllTriangles has already run on these
                // same triangles; its result is not tested.
                const MeshEdge& edge = edgeList[static_cast<std::size_t>(edges.Find(triangle[j], triangle[(j + 1) % 3]))];
                // An edge with triangles 3 and 8 gives 8 for triangle 3 and 3 for triangle 8; a
                // boundary edge gives its SecondTriangle, -1.
                if (edge.IsNonManifold())
                    neighbours[j] = NonManifoldNeighbour;
                else
                    neighbours[j] = edge.FirstTriangle == static_cast<std::int32_t>(t) ? edge.SecondTriangle : edge.FirstTriangle;
            }
        }
        out[t] = neighbours;
    }
}

// Each vertex's triangles in triangle order, as a compressed table of starts and entries.
struct VertexTriangleTable
{
    unsafe_vector<std::int32_t> Starts;
    unsafe_vector<std::int32_t> Entries;

    // Works in two passes: the first counts each vertex's triangles, a running sum turns the
    // counts into starts, and the second places the triangles. Both passes must visit the same
    // corners, or entries would spill into the next vertex's range.
    VertexTriangleTable(std::int32_t vertexCount, const unsafe_vector<Index3i>& triangles)
    {
        Starts.assign(static_cast<std::size_t>(vertexCount) + 1, 0);
        ForEachDistinctCorner(triangles, [&](std::int32_t v, std::int32_t) { ++Starts[static_cast<std::size_t>(v) + 1]; });
        for (std::size_t i = 1; i < Starts.size(); ++i)
            Starts[i] += Starts[i - 1];
        Entries.resize(static_cast<std::size_t>(Starts.back()));
        unsafe_vector<std::int32_t> cursor;
        cursor.copy_from(Starts);
        ForEachDistinctCorner(triangles, [&](std::int32_t v, std::int32_t t) {
            Entries[static_cast<std::size_t>(cursor[static_cast<std::size_t>(v)]++)] = t;
        });
    }

    // A repeated corner is reported once: (5, 5, 7) calls fn for 5 and 7, so no vertex lists the
    // same triangle twice.
    template <typename Fn>
    static void ForEachDistinctCorner(const unsafe_vector<Index3i>& triangles, Fn fn)
    {
        for (std::size_t t = 0; t < triangles.size(); ++t)
        {
            const Index3i& tri = triangles[t];
            if (!IsValid(tri))
                continue;
            const std::int32_t id = static_cast<std::int32_t>(t);
            fn(tri.a, id);
            if (tri.b != tri.a)
                fn(tri.b, id);
            if (tri.c != tri.a && tri.c != tri.b)
                fn(tri.c, id);
        }
    }

    const std::int32_t* Begin(std::int32_t v) const { return Entries.data() + Starts[static_cast<std::size_t>(v)]; }
    std::int32_t Count(std::int32_t v) const { return Starts[static_cast<std::size_t>(v) + 1] - Starts[static_cast<std::size_t>(v)]; }
};

void StoreVertexNeighboursFromTriangles(const VertexTriangleTable& table, const unsafe_vector<Index3i>& triangles,
                                        std::int32_t vertexCount, IndexListSet& out)
{
    out.Initialize(vertexCount, static_cast<std::int64_t>(table.Entries.size()) * 2);
    UniqueListCollector collector(static_cast<std::size_t>(vertexCount));
    for (std::int32_t v = 0; v < vertexCount; ++v)
    {
        collector.Begin(v);
        const std::int32_t* vertexTriangles = table.Begin(v);
        for (std::int32_t k = 0; k < table.Count(v); ++k)
        {
            const Index3i& triangle = triangles[static_cast<std::size_t>(vertexTriangles[k])];
            for (int j = 0; j < 3; ++j)
            {
                // Skips v itself. A neighbour shared by two triangles is offered twice and kept
                // once, so a vertex surrounded by six triangles gets 12 offers and 6 neighbours.
                if (triangle[j] != v)
                    collector.Add(triangle[j]);
            }
        }
        collector.StoreInto(out);
    }
}
} // namespace

void MeshConnectivity::Clear()
{
    VertexTriangles = IndexListSet();
    VertexNeighbours = IndexListSet();
    Edges.clear();
    VertexEdges = IndexListSet();
    NonManifoldEdgeTriangles = IndexListSet();
    TriangleNeighbours.clear();
}

// Fails on negative counts, or on triangle neighbours asked for without edges; the previous tables
// are already cleared by then. Rejected triangles do not make it fail.
bool MeshConnectivity::Build(std::int32_t vertexCount, std::int32_t triangleCount, TriangleCallback callback, std::int32_t flags)
{
    Clear();
    if (vertexCount < 0 || triangleCount < 0)
        return false;
    const bool withEdges = (flags & BuildEdges) != 0;
    if ((flags & BuildTriangleNeighbours) != 0 && !withEdges)
        return false;

    const unsafe_vector<Index3i> triangles = GatherTriangles(vertexCount, triangleCount, callback);
    if (withEdges)
    {
        // The storing steps must follow AddAllTriangles, and the two vertex tables below read
        // VertexEdges, so it has to be stored before them.
        EdgeBuilder builder(vertexCount, triangles, Edges);
        builder.AddAllTriangles();
        builder.StoreVertexEdges(VertexEdges);
        builder.StoreNonManifoldLists(NonManifoldEdgeTriangles);
        if ((flags & BuildVertexTriangles) != 0)
            StoreVertexTrianglesFromEdges(*this, vertexCount, triangleCount, VertexTriangles);
        if ((flags & BuildVertexNeighbours) != 0)
            StoreVertexNeighboursFromEdges(*this, vertexCount, VertexNeighbours);
        if ((flags & BuildTriangleNeighbours) != 0)
            StoreTriangleNeighbours(triangles, builder, Edges, TriangleNeighbours);
        return true;
    }

    if ((flags & (BuildVertexTriangles | BuildVertexNeighbours)) == 0)
        return true;
    // Built once and shared by both tables; its entries are already free of repeats, so the
    // triangle lists are copied without a collector.
    const VertexTriangleTable table(vertexCount, triangles);
    if ((flags & BuildVertexTriangles) != 0)
    {
        VertexTriangles.Initialize(vertexCount, static_cast<std::int64_t>(table.Entries.size()));
        for (std::int32_t v = 0; v < vertexCount; ++v)
            VertexTriangles.SetList(v, table.Begin(v), table.Count(v));
    }
    if ((flags & BuildVertexNeighbours) != 0)
        StoreVertexNeighboursFromTriangles(table, triangles, vertexCount, VertexNeighbours);
    return true;
}

// The order of a and b does not matter. Returns -1 for a vertex out of range or a pair without an
// edge; the search walks the lower vertex's list, so its cost grows with that vertex's edge count.
std::int32_t MeshConnectivity::FindEdge(std::int32_t a, std::int32_t b) const
{
    const std::int32_t low = std::min(a, b);
    const std::int32_t high = std::max(a, b);
    if (low < 0 || high >= VertexEdges.NumKeys())
        return -1;
    for (const std::int32_t e : VertexEdges.List(low))
    {
        const MeshEdge& edge = Edges[static_cast<std::size_t>(e)];
        if (edge.LowVertex == low && edge.HighVertex == high)
            return e;
    }
    return -1;
}

} // namespace ZV
