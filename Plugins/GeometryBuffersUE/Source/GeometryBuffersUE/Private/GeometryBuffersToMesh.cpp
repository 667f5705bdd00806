// The geometry-buffer blob into a dynamic mesh: checked as a whole first, then vertices, triangles,
// per-triangle values and the attribute sections. The slow steps run in parallel, and the work that
// needs no mesh (copying stored corner ids) overlaps the triangle append.

#include "GeometryBuffersConversion.h"

#include "GeometryBuffers.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

using namespace UE::Geometry;

namespace
{
constexpr uint64 MaxMeshElements = uint64(INT32_MAX);

template <typename FuncType>
void ParallelRange(size_t Count, FuncType&& Func)
{
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, 16384), [&](const tbb::blocked_range<size_t>& Range) {
        for (size_t Index = Range.begin(); Index != Range.end(); ++Index)
        {
            Func(Index);
        }
    });
}

// Func(Begin, End) over consecutive chunks of [0, Count), in parallel.
template <typename FuncType>
void ParallelChunks(size_t Count, FuncType&& Func)
{
    tbb::parallel_for(tbb::blocked_range<size_t>(0, Count, 16384),
                      [&](const tbb::blocked_range<size_t>& Range) { Func(Range.begin(), Range.end()); });
}

struct FFreeDeleter
{
    void operator()(void* Block) const { std::free(Block); }
};

template <typename T>
T ReadAt(const void* Base, uint64 Index)
{
    T Value;
    std::memcpy(&Value, static_cast<const uint8*>(Base) + Index * sizeof(T), sizeof(T));
    return Value;
}

bool IsApplied(const FGeometryBufferSection& Section)
{
    return Section.GetIndexMode() == EGeometryBufferIndexMode::CornerIds || Section.GetIndexMode() == EGeometryBufferIndexMode::PerVertex;
}

// A section whose values would be read must hold all its elements at its slot's size, and a per-vertex
// section one element for every vertex.
bool IsReadableSection(const FGeometryBufferSection& Section, uint32 Components, uint64 NumVertices)
{
    if (!IsApplied(Section) || Section.GetElementCount() == 0)
    {
        return true;
    }
    // An element count whose values wrapped past 2^32 in the layout holds fewer values than elements.
    if (Section.GetComponentCount() != Components || uint64(Section.GetElementCount()) * Components != Section.GetLayoutValueCount())
    {
        return false;
    }
    return Section.GetIndexMode() != EGeometryBufferIndexMode::PerVertex || Section.GetElementCount() >= NumVertices;
}

bool IsReadableForMesh(const FGeometryBuffers& Buffers)
{
    if (Buffers.NumVertices > MaxMeshElements || Buffers.NumTriangles > MaxMeshElements ||
        !IsReadableSection(Buffers.Colors, 4, Buffers.NumVertices))
    {
        return false;
    }
    for (uint64 Index = 0; Index < Buffers.NumNormalSections; ++Index)
    {
        if (!IsReadableSection(Buffers.Normals[Index], 3, Buffers.NumVertices))
        {
            return false;
        }
    }
    for (uint64 Index = 0; Index < Buffers.NumUVSections; ++Index)
    {
        if (!IsReadableSection(Buffers.UVs[Index], 2, Buffers.NumVertices))
        {
            return false;
        }
    }
    return true;
}

// The corner ids that corner-id sections store, copied out of the blob while the triangles append:
// they do not depend on the mesh, so copying them then takes their cost off the open's path.
struct FStoredCorners
{
    std::vector<FIndex3i> Colors;
    std::vector<FIndex3i> Normals[FGeometryBuffers::MaxNormalSections];
    std::vector<FIndex3i> UVs[FGeometryBuffers::MaxUVSections];
};

void CopyStoredCorners(const FGeometryBufferSection& Section, uint64 NumTriangles, std::vector<FIndex3i>& Out)
{
    static_assert(sizeof(FIndex3i) == 3 * sizeof(int32));
    Out.resize(size_t(NumTriangles));
    if (!Out.empty())
    {
        std::memcpy(Out.data(), Section.Ids, Out.size() * sizeof(FIndex3i));
    }
}

void StartCopyingStoredCorners(const FGeometryBuffers& Buffers, FStoredCorners& Out, tbb::task_group& Copies)
{
    const auto Start = [&](const FGeometryBufferSection& Section, std::vector<FIndex3i>& Corners) {
        if (Section.GetIndexMode() == EGeometryBufferIndexMode::CornerIds)
        {
            Copies.run([&Section, &Corners, NumTriangles = Buffers.NumTriangles] { CopyStoredCorners(Section, NumTriangles, Corners); });
        }
    };
    if (Buffers.Colors.GetElementCount() != 0)
    {
        Start(Buffers.Colors, Out.Colors);
    }
    for (uint64 Index = 0; Index < Buffers.NumNormalSections; ++Index)
    {
        Start(Buffers.Normals[Index], Out.Normals[Index]);
    }
    for (uint64 Index = 0; Index < Buffers.NumUVSections; ++Index)
    {
        Start(Buffers.UVs[Index], Out.UVs[Index]);
    }
}

// StoredCorners holds the section's corner ids for a corner-id section and is taken over; a per-vertex
// section's corners are the mesh triangles' vertices.
template <typename OverlayType, int K>
void ReadSectionIntoOverlay(const FGeometryBufferSection& Section, const FDynamicMesh3& Mesh, const std::vector<int32>& TriangleIDs,
                            std::vector<FIndex3i>&& StoredCorners, OverlayType& Overlay)
{
    Overlay.ClearElements();
    const bool bPerVertex = Section.GetIndexMode() == EGeometryBufferIndexMode::PerVertex;
    // An empty section holds no values to read, whatever its mode: a per-vertex one would otherwise
    // be read for every vertex past its end.
    if (!IsApplied(Section) || Section.GetElementCount() == 0)
    {
        return;
    }
    const uint64 ElementCount = bPerVertex ? uint64(Mesh.MaxVertexID()) : Section.GetElementCount();
    Overlay.AppendElements(Section.Values, int32(ElementCount));
    std::vector<FIndex3i> Corners = std::move(StoredCorners);
    if (bPerVertex)
    {
        Corners.resize(TriangleIDs.size());
        ParallelRange(TriangleIDs.size(), [&](size_t BlobTriangle) {
            Corners[BlobTriangle] = TriangleIDs[BlobTriangle] >= 0 ? Mesh.GetTriangle(TriangleIDs[BlobTriangle]) : FIndex3i::Invalid();
        });
    }
    Overlay.SetTriangles(TriangleIDs, Corners);  // refused ids leave the triangle unset
}

// The mesh's vertices in the blob's positions. Unpacked from a byte array, the positions (16 bytes
// into the blob) lie at 8-byte alignment, FVector3d's, and are appended where they are; a blob placed
// otherwise is copied into an aligned block first. malloc leaves that block unfilled, so its pages are
// first touched by the parallel copy rather than by a serial zeroing.
void AppendVerticesFromBlob(const FGeometryBuffers& Buffers, FDynamicMesh3& Mesh)
{
    static_assert(sizeof(FVector3d) == 3 * sizeof(double) && std::is_trivially_copyable_v<FVector3d>);
    const size_t NumVertices = size_t(Buffers.NumVertices);
    if (reinterpret_cast<uintptr_t>(Buffers.Positions) % alignof(FVector3d) == 0)
    {
        Mesh.AppendVertices(std::span<const FVector3d>(static_cast<const FVector3d*>(Buffers.Positions), NumVertices));
        return;
    }
    void* const Block = std::malloc(std::max<size_t>(NumVertices, 1) * sizeof(FVector3d));
    const std::unique_ptr<FVector3d[], FFreeDeleter> Positions(static_cast<FVector3d*>(Block));
    if (!Positions) throw std::bad_alloc();
    ParallelChunks(NumVertices, [&](size_t Begin, size_t End) {
        const uint8* const From = static_cast<const uint8*>(Buffers.Positions) + Begin * sizeof(FVector3d);
        std::memcpy(&Positions[Begin], From, (End - Begin) * sizeof(FVector3d));
    });
    Mesh.AppendVertices(std::span<const FVector3d>(Positions.get(), NumVertices));
}

// Mesh triangle id of each blob triangle, -1 where the mesh refused it. The vertices are appended
// while the triangle list is read beside them.
std::vector<int32> AppendGeometry(const FGeometryBuffers& Buffers, FDynamicMesh3& Mesh)
{
    std::vector<FIndex3i> Triangles(size_t(Buffers.NumTriangles));
    tbb::task_group Reads;
    Reads.run([&] {
        static_assert(sizeof(FIndex3i) == 3 * sizeof(int32));
        ParallelRange(Triangles.size(), [&](size_t Triangle) {
            std::memcpy(&Triangles[Triangle], static_cast<const uint8*>(Buffers.Triangles) + Triangle * sizeof(FIndex3i), sizeof(FIndex3i));
        });
    });
    AppendVerticesFromBlob(Buffers, Mesh);
    Reads.wait();
    // One bulk append: the same ids and refusals as appending one by one, built in parallel.
    std::vector<int32> TriangleIDs;
    Mesh.AppendTriangles(Triangles, {}, TriangleIDs);
    for (int32& TriangleID : TriangleIDs)
    {
        TriangleID = TriangleID >= 0 ? TriangleID : -1;
    }
    return TriangleIDs;
}

void ApplyTriangleValues(const FGeometryBuffers& Buffers, const std::vector<int32>& TriangleIDs, FDynamicMesh3& Mesh)
{
    if (Buffers.NumLayers >= 1)
    {
        Mesh.EnableTriangleGroups(0);
        for (size_t Triangle = 0; Triangle < TriangleIDs.size(); ++Triangle)
        {
            const int32 Group = ReadAt<int32>(Buffers.Layers, Triangle);
            if (TriangleIDs[Triangle] >= 0)
            {
                Mesh.SetTriangleGroup(TriangleIDs[Triangle], Group);
                Mesh.SetGroupIDCounterAtLeast(Group == INT32_MAX ? Group : Group + 1);
            }
        }
    }
    if (Buffers.MaterialIDs)
    {
        Mesh.EnableAttributes();
        Mesh.Attributes()->EnableMaterialID();
        FDynamicMeshMaterialAttribute* MaterialIDs = Mesh.Attributes()->GetMaterialID();
        for (size_t Triangle = 0; Triangle < TriangleIDs.size(); ++Triangle)
        {
            if (TriangleIDs[Triangle] >= 0)
            {
                MaterialIDs->SetValue(TriangleIDs[Triangle], ReadAt<int32>(Buffers.MaterialIDs, Triangle));
            }
        }
    }
}

// The layers are made first; then each fills only its own overlay, so the sections load side by side.
void ApplySections(const FGeometryBuffers& Buffers, const std::vector<int32>& TriangleIDs, FStoredCorners& StoredCorners, FDynamicMesh3& Mesh)
{
    const bool bColors = Buffers.Colors.GetElementCount() != 0;
    if (!bColors && Buffers.NumNormalSections == 0 && Buffers.NumUVSections == 0)
    {
        return;
    }
    Mesh.EnableAttributes();
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    if (bColors)
    {
        Attributes.EnablePrimaryColors();
    }
    if (Buffers.NumNormalSections > 0)
    {
        Attributes.SetNumNormalLayers(int32(Buffers.NumNormalSections));
    }
    if (Buffers.NumUVSections > 0)
    {
        Attributes.SetNumUVLayers(int32(Buffers.NumUVSections));
    }
    tbb::task_group Sections;
    if (bColors)
    {
        Sections.run([&] {
            ReadSectionIntoOverlay<FDynamicMeshColorOverlay, 4>(Buffers.Colors, Mesh, TriangleIDs, std::move(StoredCorners.Colors),
                                                                *Attributes.PrimaryColors());
        });
    }
    for (uint64 Index = 0; Index < Buffers.NumNormalSections; ++Index)
    {
        Sections.run([&, Index] {
            ReadSectionIntoOverlay<FDynamicMeshNormalOverlay, 3>(Buffers.Normals[Index], Mesh, TriangleIDs, std::move(StoredCorners.Normals[Index]),
                                                                 *Attributes.GetNormalLayer(int32(Index)));
        });
    }
    for (uint64 Index = 0; Index < Buffers.NumUVSections; ++Index)
    {
        Sections.run([&, Index] {
            ReadSectionIntoOverlay<FDynamicMeshUVOverlay, 2>(Buffers.UVs[Index], Mesh, TriangleIDs, std::move(StoredCorners.UVs[Index]),
                                                             *Attributes.GetUVLayer(int32(Index)));
        });
    }
    Sections.wait();
}
}

bool GeometryBuffersToMesh(const uint8* Data, int64 Size, FDynamicMesh3& Mesh)
{
    FGeometryBuffers Buffers;
    if (!UnpackGeometryBuffers(Data, Size, Buffers) || !IsReadableForMesh(Buffers))
    {
        return false;
    }
    Mesh.Clear();
    FStoredCorners StoredCorners;
    // Declared after StoredCorners: should the append throw, the group waits for its copies before
    // StoredCorners goes.
    tbb::task_group CornerCopies;
    StartCopyingStoredCorners(Buffers, StoredCorners, CornerCopies);
    const std::vector<int32> TriangleIDs = AppendGeometry(Buffers, Mesh);
    ApplyTriangleValues(Buffers, TriangleIDs, Mesh);
    CornerCopies.wait();
    ApplySections(Buffers, TriangleIDs, StoredCorners, Mesh);
    return Mesh.VertexCount() > 0;
}
