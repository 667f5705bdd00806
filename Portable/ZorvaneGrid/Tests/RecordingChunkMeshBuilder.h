/*
 * Plays the host side of chunk meshing in tests, with builders that keep what they are given, a
 * factory that makes them and a visitor that collects them. The base builder records one call at a
 * time; its subclasses take the mesh as batches, as shared arrays or as separate lists. Tests read
 * the inherited lists in each case, but the arrays and streams builders fill those only in
 * Publish, which must run after meshing and before a comparison. Whoever calls the factory owns
 * the builders; the factory and the visitor keep plain pointers.
 */
#pragma once

#include "ZorvaneGrid/ModelGridChunkMeshBuilder.h"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace ZV::Testing
{

// Keeps everything the mesher appends, so tests can count and compare it.
class RecordingChunkMeshBuilder : public IModelGridChunkMeshBuilder
{
public:
    // Member order matters: AppendTriangle and both Publish methods fill this by position. The
    // defaults, -1 and the invalid triples, mark what has not been set.
    struct Triangle
    {
        Index3i Vertices;
        int32_t Group = -1;
        int32_t MaterialId = -1;
        Index3i Colors = Index3i::Invalid();
        Index3i Normals = Index3i::Invalid();
        Index3i UVs = Index3i::Invalid();
    };

    std::vector<Vector3d> Vertices;
    std::vector<Triangle> Triangles;
    std::vector<Vector4f> Colors;
    std::vector<Vector3f> Normals;
    std::vector<Vector2f> UVs;
    int32_t NumGroups = 0;
    // Not cleared by Reset, so it tells how often the builder was reset over its whole life.
    int32_t NumResets = 0;
    // Vertex triples the builder refuses, as a host refuses degenerate or duplicate triangles.
    bool bRefuseDegenerate = true;
    // When above 0, every n-th triangle since the last Reset is refused as well.
    int32_t RefuseEveryNth = 0;
    // Includes refused calls, as RefuseEveryNth is measured against it.
    int32_t NumTriangleCalls = 0;

    // Empties the recording but keeps the refusal settings, so a reused builder refuses by the
    // same rule, counting again from its first triangle.
    void Reset() override
    {
        Vertices.clear();
        Triangles.clear();
        Colors.clear();
        Normals.clear();
        UVs.clear();
        NumGroups = 0;
        NumTriangleCalls = 0;
        ++NumResets;
    }
    int32_t AppendVertex(const Vector3d& position) override
    {
        Vertices.push_back(position);
        return int32_t(Vertices.size()) - 1;
    }
    int32_t GetVertexCount() const override { return int32_t(Vertices.size()); }
    // Returns the count before raising it, so ids run 0, 1, 2 after a Reset and NumGroups stays
    // one past the last id.
    int32_t AllocateGroupID() override { return NumGroups++; }
    int32_t AppendTriangle(const Index3i& vertices, int32_t groupId) override
    {
        // Counted before either test, so a degenerate triangle uses up a turn as well. With
        // RefuseEveryNth = 3, calls 3, 6 and 9 return -1 whatever their vertices. A refusal leaves
        // no gap in the list, so callers must use the returned index and not their own count of
        // calls.
        ++NumTriangleCalls;
        if (bRefuseDegenerate && (vertices.a == vertices.b || vertices.b == vertices.c || vertices.a == vertices.c))
            return -1;
        if (RefuseEveryNth > 0 && NumTriangleCalls % RefuseEveryNth == 0)
            return -1;
        Triangles.push_back({vertices, groupId});
        return int32_t(Triangles.size()) - 1;
    }
    int32_t GetTriangleCount() const override { return int32_t(Triangles.size()); }
    // Like the other setters, this indexes without a range check: pass an index that
    // AppendTriangle returned, not its -1.
    void SetTriangleMaterialID(int32_t triangle, int32_t materialId) override { Triangles[triangle].MaterialId = materialId; }
    int32_t AppendColor(const Vector4f& color, bool) override
    {
        Colors.push_back(color);
        return int32_t(Colors.size()) - 1;
    }
    void SetTriangleColors(int32_t triangle, const Index3i& elements) override { Triangles[triangle].Colors = elements; }
    int32_t AppendNormal(const Vector3f& normal) override
    {
        Normals.push_back(normal);
        return int32_t(Normals.size()) - 1;
    }
    void SetTriangleNormals(int32_t triangle, const Index3i& elements) override { Triangles[triangle].Normals = elements; }
    int32_t AppendUV(const Vector2f& uv) override
    {
        UVs.push_back(uv);
        return int32_t(UVs.size()) - 1;
    }
    void SetTriangleUVs(int32_t triangle, const Index3i& elements) override { Triangles[triangle].UVs = elements; }

    // Outward normal of a triangle (a, b, c) as the grid winds faces: (c - a) x (b - a).
    Vector3d WindingNormal(const Triangle& triangle) const
    {
        // The result is not normalised; its length is twice the triangle's area, and zero when the
        // corners lie on one line. With a at the origin, b = (1, 0, 0) and c = (0, 1, 0) it is (0,
        // 0, -1).
        const Vector3d a = Vertices[triangle.Vertices.a];
        return Cross(Vertices[triangle.Vertices.c] - a, Vertices[triangle.Vertices.b] - a);
    }
};

// Takes the mesher's batches in bulk, as a host with flat arrays would, and counts the batch
// indices that fall outside their batch.
class BulkRecordingChunkMeshBuilder : public RecordingChunkMeshBuilder
{
public:
    // The inherited Reset clears neither this nor NumIndicesOutsideBatch, so both run on when the
    // builder is reused.
    int32_t NumBatches = 0;
    int32_t NumIndicesOutsideBatch = 0;

    void AppendBatch(const ModelGridChunkMeshBatch& batch) override
    {
        ++NumBatches;
        // Batch indices count from the batch's own start, so the list sizes must be taken before
        // the inserts below. With 4 vertices already recorded, a batch triangle (0, 1, 2) becomes
        // (4, 5, 6).
        const int32_t v = int32_t(Vertices.size()), c = int32_t(Colors.size()), n = int32_t(Normals.size());
        const int32_t u = int32_t(UVs.size()), g = NumGroups;
        Vertices.insert(Vertices.end(), batch.Positions, batch.Positions + batch.NumPositions);
        Colors.insert(Colors.end(), batch.Colors, batch.Colors + batch.NumColors);
        Normals.insert(Normals.end(), batch.Normals, batch.Normals + batch.NumNormals);
        UVs.insert(UVs.end(), batch.UVs, batch.UVs + batch.NumUVs);
        NumGroups += batch.NumGroups;
        // Tests each index against the batch's count before the base is added, since a stray index
        // could otherwise land on an element of an earlier batch. It is counted per index, so one
        // triple can add up to three, and the triple is kept even so.
        const auto place = [this](const Index3i& local, int32_t count, int32_t base) {
            for (const int32_t i : {local.a, local.b, local.c})
                NumIndicesOutsideBatch += (i < 0 || i >= count) ? 1 : 0;
            return Index3i(local.a + base, local.b + base, local.c + base);
        };
        for (int32_t i = 0; i < batch.NumTriangles; ++i)
        {
            const ModelGridChunkTriangle& t = batch.Triangles[i];
            const Index3i vertices = place(t.Vertices, batch.NumPositions, v);
            // The three vertices share one base, so comparing them after the shift gives the same
            // answer as before it. A skipped triangle has had its vertex indices checked already,
            // but not its group, colours, normals or UVs.
            if (bRefuseDegenerate && (vertices.a == vertices.b || vertices.b == vertices.c || vertices.a == vertices.c))
                continue;
            NumIndicesOutsideBatch += (t.Group < 0 || t.Group >= batch.NumGroups) ? 1 : 0;
            // Starts from the struct's defaults, so a triangle without UVs keeps the invalid
            // triple instead of a shifted one.
            Triangle& added = Triangles.emplace_back();
            added.Vertices = vertices;
            added.Group = t.Group + g;
            added.MaterialId = t.MaterialId;
            added.Colors = place(t.Colors, batch.NumColors, c);
            added.Normals = place(t.Normals, batch.NumNormals, n);
            if (t.bHasUVs)
                added.UVs = place(t.UVs, batch.NumUVs, u);
        }
    }
};

// Offers the mesher its own arrays, as a host keeping the mesher's layout would, and accepts every
// triangle. Publish copies the arrays into the recorded lists (leaving out the UVs of triangles
// without), so that tests compare it as they compare the other builders.
class ArraysRecordingChunkMeshBuilder : public RecordingChunkMeshBuilder
{
public:
    ModelGridChunkMeshArrays Arrays;

    // The builder keeps ownership. Reset assigns to the same member, so this pointer stays valid
    // across it, while pointers to the elements may not.
    ModelGridChunkMeshArrays* GetMeshArrays() override { return &Arrays; }
    void Reset() override
    {
        // The base call clears what the last Publish left and counts the reset; the arrays the
        // mesher writes to must be emptied separately.
        RecordingChunkMeshBuilder::Reset();
        Arrays = ModelGridChunkMeshArrays();
    }
    // This list's push_back returns a value, unlike that of std::vector, and it is passed on as
    // the new element's index. The other Append methods here rely on the same.
    int32_t AppendVertex(const Vector3d& position) override { return int32_t(Arrays.Positions.push_back(position)); }
    int32_t GetVertexCount() const override { return int32_t(Arrays.Positions.size()); }
    int32_t AllocateGroupID() override { return Arrays.NumGroups++; }
    int32_t AppendTriangle(const Index3i& vertices, int32_t groupId) override
    {
        ModelGridChunkTriangle triangle;
        triangle.Vertices = vertices;
        triangle.Group = groupId;
        // The setters overwrite these later; until then the triangle refers to no normals, colours
        // or UVs.
        triangle.Normals = triangle.Colors = triangle.UVs = Index3i::Invalid();
        return int32_t(Arrays.Triangles.push_back(triangle));
    }
    int32_t GetTriangleCount() const override { return int32_t(Arrays.Triangles.size()); }
    void SetTriangleMaterialID(int32_t triangle, int32_t materialId) override { Arrays.Triangles[triangle].MaterialId = materialId; }
    int32_t AppendColor(const Vector4f& color, bool) override { return int32_t(Arrays.Colors.push_back(color)); }
    void SetTriangleColors(int32_t triangle, const Index3i& elements) override { Arrays.Triangles[triangle].Colors = elements; }
    int32_t AppendNormal(const Vector3f& normal) override { return int32_t(Arrays.Normals.push_back(normal)); }
    void SetTriangleNormals(int32_t triangle, const Index3i& elements) override { Arrays.Triangles[triangle].Normals = elements; }
    int32_t AppendUV(const Vector2f& uv) override { return int32_t(Arrays.UVs.push_back(uv)); }
    void SetTriangleUVs(int32_t triangle, const Index3i& elements) override
    {
        Arrays.Triangles[triangle].UVs = elements;
        // Publish goes by this flag and not by the triple, so without it the UVs would be left
        // out.
        Arrays.Triangles[triangle].bHasUVs = true;
    }

    // Until this runs, the inherited lists hold only what the previous Publish left, or nothing
    // after a Reset, and WindingNormal reads those lists. Each list is replaced and not extended,
    // so calling it again does not duplicate anything.
    void Publish()
    {
        Vertices.assign(Arrays.Positions.begin(), Arrays.Positions.end());
        Colors.assign(Arrays.Colors.begin(), Arrays.Colors.end());
        Normals.assign(Arrays.Normals.begin(), Arrays.Normals.end());
        UVs.assign(Arrays.UVs.begin(), Arrays.UVs.end());
        NumGroups = Arrays.NumGroups;
        Triangles.clear();
        // Filled by position, so the values must follow the member order of Triangle, where
        // colours come before normals.
        for (const ModelGridChunkTriangle& t : Arrays.Triangles)
            Triangles.push_back({t.Vertices, t.Group, t.MaterialId, t.Colors, t.Normals, t.bHasUVs ? t.UVs : Index3i::Invalid()});
    }
};

// Offers the mesher separate lists, as a host handing them on as buffers would, accepts every
// triangle and appends batches to the lists too. Publish copies the lists into the recorded ones.
class StreamsRecordingChunkMeshBuilder : public RecordingChunkMeshBuilder
{
public:
    ModelGridChunkMeshStreams Streams;

    ModelGridChunkMeshStreams* GetMeshStreams() override { return &Streams; }
    void Reset() override
    {
        RecordingChunkMeshBuilder::Reset();
        Streams = ModelGridChunkMeshStreams();
    }
    int32_t AppendVertex(const Vector3d& position) override { return int32_t(Streams.Positions.push_back(position)); }
    int32_t GetVertexCount() const override { return int32_t(Streams.Positions.size()); }
    int32_t AllocateGroupID() override { return Streams.NumGroups++; }
    int32_t AppendTriangle(const Index3i& vertices, int32_t groupId) override
    {
        // The triangle lists run in parallel: entry i of each describes triangle i. Placeholders
        // go in now so that the setters, which only assign, find a slot whatever order they are
        // called in.
        Streams.TriangleGroups.push_back(groupId);
        Streams.TriangleMaterials.push_back(-1);
        Streams.TriangleColors.push_back(Index3i::Invalid());
        Streams.TriangleNormals.push_back(Index3i::Invalid());
        Streams.TriangleUVs.push_back(Index3i::Invalid());
        return int32_t(Streams.TriangleVertices.push_back(vertices));
    }
    // Any of the parallel lists would give this count as long as each append extends them all.
    int32_t GetTriangleCount() const override { return int32_t(Streams.TriangleVertices.size()); }
    void SetTriangleMaterialID(int32_t triangle, int32_t materialId) override { Streams.TriangleMaterials[triangle] = materialId; }
    int32_t AppendColor(const Vector4f& color, bool) override { return int32_t(Streams.Colors.push_back(color)); }
    void SetTriangleColors(int32_t triangle, const Index3i& elements) override { Streams.TriangleColors[triangle] = elements; }
    int32_t AppendNormal(const Vector3f& normal) override { return int32_t(Streams.Normals.push_back(normal)); }
    void SetTriangleNormals(int32_t triangle, const Index3i& elements) override { Streams.TriangleNormals[triangle] = elements; }
    int32_t AppendUV(const Vector2f& uv) override { return int32_t(Streams.UVs.push_back(uv)); }
    void SetTriangleUVs(int32_t triangle, const Index3i& elements) override { Streams.TriangleUVs[triangle] = elements; }
    // Follows the same rule as AppendTriangle: each triangle adds one entry to every triangle
    // list, and none is refused. Indices are shifted without being checked.
    void AppendBatch(const ModelGridChunkMeshBatch& batch) override
    {
        // Taken before anything is appended, as these are the offsets of the batch's first
        // elements. If the lists hold 4 positions and 2 groups, vertex 1 becomes 5 and group 0
        // becomes 2.
        const int32_t v = int32_t(Streams.Positions.size()), c = int32_t(Streams.Colors.size());
        const int32_t n = int32_t(Streams.Normals.size()), u = int32_t(Streams.UVs.size()), g = Streams.NumGroups;
        for (int32_t i = 0; i < batch.NumPositions; ++i)
            Streams.Positions.push_back(batch.Positions[i]);
        for (int32_t i = 0; i < batch.NumColors; ++i)
            Streams.Colors.push_back(batch.Colors[i]);
        for (int32_t i = 0; i < batch.NumNormals; ++i)
            Streams.Normals.push_back(batch.Normals[i]);
        for (int32_t i = 0; i < batch.NumUVs; ++i)
            Streams.UVs.push_back(batch.UVs[i]);
        Streams.NumGroups += batch.NumGroups;
        const auto offset = [](const Index3i& local, int32_t base) { return Index3i(local.a + base, local.b + base, local.c + base); };
        for (int32_t i = 0; i < batch.NumTriangles; ++i)
        {
            const ModelGridChunkTriangle& t = batch.Triangles[i];
            Streams.TriangleVertices.push_back(offset(t.Vertices, v));
            Streams.TriangleGroups.push_back(t.Group + g);
            Streams.TriangleMaterials.push_back(t.MaterialId);
            Streams.TriangleColors.push_back(offset(t.Colors, c));
            Streams.TriangleNormals.push_back(offset(t.Normals, n));
            // There is no flag in the lists, so the invalid triple itself marks a triangle without
            // UVs. It must not be shifted, or it could pass for real indices.
            Streams.TriangleUVs.push_back(t.bHasUVs ? offset(t.UVs, u) : Index3i::Invalid());
        }
    }

    // Replaces the inherited lists, so it must be called again after further meshing for tests to
    // see the new content.
    void Publish()
    {
        Vertices.assign(Streams.Positions.begin(), Streams.Positions.end());
        Colors.assign(Streams.Colors.begin(), Streams.Colors.end());
        Normals.assign(Streams.Normals.begin(), Streams.Normals.end());
        UVs.assign(Streams.UVs.begin(), Streams.UVs.end());
        NumGroups = Streams.NumGroups;
        Triangles.clear();
        // One index walks all the triangle lists, bounded by the vertex list alone, so a shorter
        // list would be read past its end.
        for (std::size_t i = 0; i < Streams.TriangleVertices.size(); ++i)
            Triangles.push_back({Streams.TriangleVertices[i], Streams.TriangleGroups[i], Streams.TriangleMaterials[i],
                                 Streams.TriangleColors[i], Streams.TriangleNormals[i], Streams.TriangleUVs[i]});
    }
};

// Makes one kind of builder per call, chosen by the flags at that moment, so a test sets the flags
// before meshing starts.
class RecordingBuilderFactory : public IModelGridChunkMeshBuilderFactory
{
public:
    // In order of creation and not owning: an entry dangles once the caller destroys that builder.
    std::vector<RecordingChunkMeshBuilder*> Created;
    int32_t RefuseEveryNth = 0;  // passed to every builder made
    bool bBulk = false;          // make BulkRecordingChunkMeshBuilder
    bool bArrays = false;        // make ArraysRecordingChunkMeshBuilder
    bool bStreams = false;       // make StreamsRecordingChunkMeshBuilder

    std::unique_ptr<IModelGridChunkMeshBuilder> CreateBuilder() override
    {
        std::unique_ptr<RecordingChunkMeshBuilder> builder;
        // The first flag set wins: arrays, then streams, then bulk. With bArrays and bBulk both
        // true, the arrays builder is made.
        if (bArrays)
            builder = std::make_unique<ArraysRecordingChunkMeshBuilder>();
        else if (bStreams)
            builder = std::make_unique<StreamsRecordingChunkMeshBuilder>();
        else if (bBulk)
            builder = std::make_unique<BulkRecordingChunkMeshBuilder>();
        else
            builder = std::make_unique<RecordingChunkMeshBuilder>();
        builder->RefuseEveryNth = RefuseEveryNth;
        // The pointer has to be noted before the return, which moves ownership to the caller.
        Created.push_back(builder.get());
        return builder;
    }
};

class CollectingVisitor : public IModelGridChunkMeshVisitor
{
public:
    std::vector<RecordingChunkMeshBuilder*> Visited;

    void VisitChunkMesh(IModelGridChunkMeshBuilder& builder) override
    {
        // The cast is unchecked, so this visitor may only be used with builders derived from
        // RecordingChunkMeshBuilder, such as the factory's.
        Visited.push_back(static_cast<RecordingChunkMeshBuilder*>(&builder));
    }
};

} // namespace ZV::Testing
