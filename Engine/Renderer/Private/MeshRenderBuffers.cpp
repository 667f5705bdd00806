/*
 * Turns a dynamic mesh into indexed vertex streams with one draw range per material and filter
 * result, and keeps them current as the mesh changes. A build sorts the triangles into ranges,
 * merges corners with equal keys into render vertices, then fills the streams in parallel from
 * those keys. Later updates rely on the keys, indices and triangle order that the build left, and
 * rewrite just the values, the order or the listed triangles. An update returns false when the
 * mesh no longer fits that layout, and a full build is then needed. Triangle updates work in a
 * looser layout with spare slots, which the next build or reordering packs again.
 */
#include "MeshRenderBuffers.h"

#include "TriangleClusterOrder.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <atomic>
#include <cmath>

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

namespace
{
// The smallest batch handed to a parallel task, so that small meshes don't pay for many tiny ones.
constexpr int32 StreamBatch = 8192;

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps the
// result within a byte, so 1.0 gives 255.5, cut to 255.
uint8 ToByte(float Value)
{
    return static_cast<uint8>(std::clamp(Value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Converts one channel by the sRGB curve: linear 0.5 becomes about 0.735, byte 188. Zero and
// negative values take the straight part of the curve, so pow never sees a negative base; ToByte
// clamps them afterwards.
float TransformColorChannel(float Value, EDynamicMeshVertexColorTransformMode Mode)
{
    switch (Mode)
    {
    case EDynamicMeshVertexColorTransformMode::LinearToSRGB:
        return Value <= 0.0031308f ? Value * 12.92f : 1.055f * std::pow(Value, 1.0f / 2.4f) - 0.055f;
    case EDynamicMeshVertexColorTransformMode::SRGBToLinear:
        return Value <= 0.04045f ? Value / 12.92f : std::pow((Value + 0.055f) / 1.055f, 2.4f);
    default:
        return Value;
    }
}

// A mesh without a material layer, and any negative id, counts as material 0, so the result can be
// used as a slot index.
int32 MaterialOf(const FDynamicMesh3& Mesh, int32 TriangleID)
{
    const auto* Attributes = Mesh.Attributes();
    return Attributes && Attributes->HasMaterialID() ? std::max(0, int32(Attributes->GetMaterialID()->GetValue(TriangleID))) : 0;
}

// None counts as showing vertex colours too: without an override, the mesh's own colours are
// drawn.
bool ShowsVertexColors(const FMeshRenderBuildOptions& Options)
{
    return Options.ColorMode == EDynamicMeshComponentColorOverrideMode::None ||
           Options.ColorMode == EDynamicMeshComponentColorOverrideMode::VertexColors;
}

// The overlays a build reads, null where the mesh has none or the options ignore them.
struct FOverlays
{
    const UE::Geometry::FDynamicMeshNormalOverlay* Normals = nullptr;
    const UE::Geometry::FDynamicMeshUVOverlay* UVs = nullptr;
    const UE::Geometry::FDynamicMeshColorOverlay* Colors = nullptr;

    // Ignored overlays stay null, so their elements read as -1 in the keys. Under flat shading,
    // for example, corners that differ only in their normal element merge into one render vertex.
    FOverlays(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options)
    {
        if (const auto* Attributes = Mesh.Attributes())
        {
            Normals = Options.bFlatShading ? nullptr : Attributes->PrimaryNormals();
            UVs = Attributes->PrimaryUV();
            Colors = ShowsVertexColors(Options) ? Attributes->PrimaryColors() : nullptr;
        }
    }
};

// -1 stands for no element; the stream writer then falls back to the value stored on the mesh
// vertex.
template <typename OverlayType>
FIndex3i ElementsOf(const OverlayType* Overlay, int32 TriangleID)
{
    return Overlay && Overlay->IsSetTriangle(TriangleID) ? Overlay->GetTriangle(TriangleID) : FIndex3i(-1, -1, -1);
}

using FVertexKey = FMeshRenderBuffers::FVertexKey;

// A key holds all that can tell two render vertices of one mesh vertex apart. Group stays 0 unless
// group colours are shown, so group borders don't split vertices needlessly. The last field,
// Corner, starts at 0 and is set by NumberCorners when corner numbers are wanted.
void TriangleKeys(const FDynamicMesh3& Mesh, const FOverlays& Overlays, bool bGroups, int32 TriangleID, FVertexKey OutKeys[3])
{
    const FIndex3i Triangle = Mesh.GetTriangle(TriangleID);
    const FIndex3i NormalElements = ElementsOf(Overlays.Normals, TriangleID);
    const FIndex3i UVElements = ElementsOf(Overlays.UVs, TriangleID);
    const FIndex3i ColorElements = ElementsOf(Overlays.Colors, TriangleID);
    const int32 Group = bGroups ? Mesh.GetTriangleGroup(TriangleID) : 0;
    for (int32 Corner = 0; Corner < 3; ++Corner)
    {
        OutKeys[Corner] = {Triangle[Corner], NormalElements[Corner], UVElements[Corner], ColorElements[Corner], Group, 0};
    }
}

bool ShowsGroupColors(const FMeshRenderBuildOptions& Options)
{
    return Options.ColorMode == EDynamicMeshComponentColorOverrideMode::Polygroups;
}
} // namespace

// Converts hue, saturation and value to RGB. Group 1 has hue 0.618 * 6 = 3.708, so sector 3 and
// fraction 0.708, which picks (P, Q, Value), about (0.405, 0.55, 0.9). The unsigned cast keeps the
// hue, and with it the sector index, from going negative for negative groups.
FColor FMeshRenderBuffers::GetGroupColor(int32 Group)
{
    // Golden-ratio hue steps keep neighbouring ids apart; saturation and value stay readable.
    const float Hue = std::fmod(float(uint32(Group)) * 0.618033988f, 1.0f) * 6.0f;
    const float Saturation = 0.55f;
    const float Value = 0.9f;
    const int32 Sector = static_cast<int32>(Hue) % 6;
    const float Fraction = Hue - std::floor(Hue);
    const float P = Value * (1 - Saturation);
    const float Q = Value * (1 - Saturation * Fraction);
    const float T = Value * (1 - Saturation * (1 - Fraction));
    const float Rgb[6][3] = {{Value, T, P}, {Q, Value, P}, {P, Value, T}, {P, Q, Value}, {T, P, Value}, {Value, P, Q}};
    return FColor(ToByte(Rgb[Sector][0]), ToByte(Rgb[Sector][1]), ToByte(Rgb[Sector][2]), 255);
}

// The order matters: sorting sets the triangle order and sizes Indices, sharing corners fills
// Indices and Keys in that order, and the number of keys then sizes the streams.
void FMeshRenderBuffers::Build(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options)
{
    ForgetRoom();
    SortTriangles(Mesh, Options);
    ShareCorners(Mesh, Options);
    const size_t VertexCount = Keys.size();
    Positions.resize(VertexCount);
    // Zeroed rather than just resized, because flat shading writes no normals and these values
    // then stay.
    Normals.assign(VertexCount, FVector3f(0, 0, 0));
    UVs.resize(VertexCount);
    Colors.resize(VertexCount);
    CornerNumbers.resize(VertexCount);
    // Corner numbers come from the keys, not the mesh, so WriteStreams doesn't handle them.
    for (size_t Index = 0; Index < VertexCount; ++Index)
    {
        CornerNumbers[Index] = uint8(Keys[Index].Corner);
    }
    // Later updates compare these counts first, as a cheap sign that triangles came or went.
    BuiltTriangleCount = Mesh.TriangleCount();
    BuiltMaxTriangleID = Mesh.MaxTriangleID();
    WriteStreams(Mesh, Options, EMeshRenderAttributeFlags::AllVertexAttribs);
}

// For changed values on an unchanged topology. The flagged streams are rewritten for all render
// vertices; on false nothing has been written.
bool FMeshRenderBuffers::UpdateVertexData(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                          EMeshRenderAttributeFlags Flags)
{
    if (!MatchesMesh(Mesh, Options, Flags))
    {
        return false;
    }
    WriteStreams(Mesh, Options, Flags);
    return true;
}

// For triangles that change range, such as after a material change. Render vertices and streams
// stay as they are; each triangle's three indices just move to its new slot. With triangle 7 going
// from slot 2 to slot 0, old indices 6 to 8 become indices 0 to 2.
bool FMeshRenderBuffers::UpdateTriangleOrder(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options)
{
    if (!MatchesMesh(Mesh, Options, EMeshRenderAttributeFlags::None))
    {
        return false;
    }
    // Must be filled before the sort overwrites TriangleOrder. This local map hides the member of
    // the same name, which ForgetRoom empties below.
    std::vector<int32> SlotOfTriangle(size_t(std::max(0, Mesh.MaxTriangleID())), -1);
    for (size_t Slot = 0; Slot < TriangleOrder.size(); ++Slot)
    {
        if (TriangleOrder[Slot] >= 0)
        {
            SlotOfTriangle[size_t(TriangleOrder[Slot])] = int32(Slot);
        }
    }
    // A copy is needed because the slots are permuted: writing in place would overwrite indices
    // that another triangle has yet to read.
    const std::vector<uint32> OldIndices = Indices;
    ForgetRoom();
    SortTriangles(Mesh, Options);
    ParallelFor("FMeshRenderBuffers::UpdateTriangleOrder", int32(TriangleOrder.size()), StreamBatch, [&](int32 Slot) {
        // The old slot can't be -1: MatchesMesh found equal triangle counts and every ordered
        // triangle still present, so old and new order hold the same ids.
        const size_t OldSlot = size_t(SlotOfTriangle[size_t(TriangleOrder[size_t(Slot)])]);
        std::copy_n(&OldIndices[OldSlot * 3], 3, &Indices[size_t(Slot) * 3]);
    });
    return true;
}

void FMeshRenderBuffers::SortTriangles(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options)
{
    // A counting sort over the few (secondary, material) buckets a mesh has, linear in the triangles;
    // each bucket is then ordered in clusters of neighbours for vertex reuse.
    struct FBucket
    {
        // Start is first the bucket's first slot, then the cursor that moves on as triangles are
        // placed.
        int32 Secondary = 0;
        int32 Material = 0;
        int32 Count = 0;
        int32 Start = 0;
    };
    std::vector<FBucket> Buckets;
    std::vector<int32> BucketOfTriangle(size_t(std::max(0, Mesh.MaxTriangleID())), -1);
    int32 LastBucket = -1;
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        const int32 Secondary = Options.SecondaryFilter && Options.SecondaryFilter(&Mesh, TriangleID) ? 1 : 0;
        const int32 Material = MaterialOf(Mesh, TriangleID);
        // Neighbouring ids tend to share a bucket, so the last one is tried before searching the
        // list.
        if (LastBucket < 0 || Buckets[size_t(LastBucket)].Secondary != Secondary || Buckets[size_t(LastBucket)].Material != Material)
        {
            const auto Found = std::find_if(Buckets.begin(), Buckets.end(), [&](const FBucket& Bucket) {
                return Bucket.Secondary == Secondary && Bucket.Material == Material;
            });
            LastBucket = int32(Found - Buckets.begin());
            if (Found == Buckets.end())
            {
                Buckets.push_back({Secondary, Material, 0, 0});
            }
        }
        ++Buckets[size_t(LastBucket)].Count;
        BucketOfTriangle[size_t(TriangleID)] = LastBucket;
    }
    std::vector<int32> DrawOrder(Buckets.size());
    for (size_t Index = 0; Index < DrawOrder.size(); ++Index)
    {
        DrawOrder[Index] = int32(Index);
    }
    // Primary triangles come before secondary ones, then materials ascend. Ranges get this order
    // too.
    std::sort(DrawOrder.begin(), DrawOrder.end(), [&](int32 A, int32 B) {
        const FBucket& BA = Buckets[size_t(A)];
        const FBucket& BB = Buckets[size_t(B)];
        return BA.Secondary != BB.Secondary ? BA.Secondary < BB.Secondary : BA.Material < BB.Material;
    });
    Ranges.clear();
    int32 Start = 0;
    for (const int32 Index : DrawOrder)
    {
        FBucket& Bucket = Buckets[size_t(Index)];
        // Buckets of 10 and 4 triangles start at slots 0 and 10; their ranges are first index 0
        // with 30 indices, and first index 30 with 12.
        Bucket.Start = Start;
        Ranges.push_back({Start * 3, Bucket.Count * 3, Bucket.Material, Bucket.Secondary != 0});
        Start += Bucket.Count;
    }
    TriangleOrder.resize(size_t(Start));
    // Only sized here. The caller fills in the indices, through ShareCorners or by copying the old
    // ones.
    Indices.resize(size_t(Start) * 3);
    std::vector<int32> SlotOfTriangle(BucketOfTriangle.size(), -1);
    for (const int32 TriangleID : Mesh.TriangleIndicesItr())
    {
        // Taking slots in id order leaves each bucket sorted by id, which the spans below depend
        // on to hold neighbours.
        const int32 Slot = Buckets[size_t(BucketOfTriangle[size_t(TriangleID)])].Start++;
        TriangleOrder[size_t(Slot)] = TriangleID;
        SlotOfTriangle[size_t(TriangleID)] = Slot;
    }
    // Each range is ordered in spans of consecutive ids (neighbours, mostly), a span per task.
    constexpr size_t SpanTriangles = 65536;
    std::vector<std::pair<size_t, size_t>> Spans;
    for (const FMeshDrawRange& Range : Ranges)
    {
        const size_t End = size_t(Range.FirstIndex + Range.IndexCount) / 3;
        // No span crosses a range, so clustering can't be asked to mix materials. A range of
        // 100000 triangles from slot 0 gives spans 0 to 65536 and 65536 to 100000.
        for (size_t Begin = size_t(Range.FirstIndex) / 3; Begin < End; Begin += SpanTriangles)
        {
            Spans.emplace_back(Begin, std::min(End, Begin + SpanTriangles));
        }
    }
    std::vector<uint8> ClusterState(BucketOfTriangle.size(), 0);
    ParallelFor("FMeshRenderBuffers::SortTriangles", int32(Spans.size()), 1, [&](int32 Index) {
        OrderTrianglesInClusters(Mesh, TriangleOrder, Spans[size_t(Index)].first, Spans[size_t(Index)].second, SlotOfTriangle, ClusterState);
    });
}

// Walks the chain of render vertices made for the key's mesh vertex and returns -1 if none has an
// equal key. The chains must be in place and cover that vertex id.
int32 FMeshRenderBuffers::FindVertex(const FVertexKey& Key) const
{
    int32 RenderVertex = FirstOfVertex[size_t(Key.Vertex)];
    while (RenderVertex >= 0 && !(Keys[size_t(RenderVertex)] == Key))
    {
        RenderVertex = NextOfVertex[size_t(RenderVertex)];
    }
    return RenderVertex;
}

// The new render vertex becomes the head of its chain. If mesh vertex 5 had render vertex 8 and
// the new one is 12, NextOfVertex[12] is 8 and FirstOfVertex[5] is 12. Keys and NextOfVertex must
// grow together, as both are indexed by render vertex.
int32 FMeshRenderBuffers::AddVertex(const FVertexKey& Key)
{
    const int32 RenderVertex = int32(Keys.size());
    Keys.push_back(Key);
    NextOfVertex.push_back(FirstOfVertex[size_t(Key.Vertex)]);
    FirstOfVertex[size_t(Key.Vertex)] = RenderVertex;
    return RenderVertex;
}

// Each triangle needs the numbers 0, 1 and 2 on its corners, and as they are part of the key, a
// poor choice duplicates vertices. If the first two corners already exist as 1 and 2 and the third
// is new, {1, 2, 0} finds two and wins. The first order wins a tie.
void FMeshRenderBuffers::NumberCorners(FVertexKey Corners[3]) const
{
    // Of the six ways to hand out 0, 1, 2, the one that finds the most render vertices already made.
    static constexpr int32 Orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    int32 BestOrder = 0;
    int32 BestFound = -1;
    for (int32 Order = 0; Order < 6 && BestFound < 3; ++Order)
    {
        int32 Found = 0;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            FVertexKey Key = Corners[Corner];
            Key.Corner = Orders[Order][Corner];
            Found += FindVertex(Key) >= 0 ? 1 : 0;
        }
        if (Found > BestFound)
        {
            BestFound = Found;
            BestOrder = Order;
        }
    }
    for (int32 Corner = 0; Corner < 3; ++Corner)
    {
        Corners[Corner].Corner = Orders[BestOrder][Corner];
    }
}

// Finds or makes the render vertex of each corner and stores it in the triangle's three indices.
// Numbering comes first because the number is part of the key being looked up.
void FMeshRenderBuffers::PlaceCorners(const FMeshRenderBuildOptions& Options, FVertexKey Corners[3], uint32* SlotIndices,
                                      bool bStreamsSized)
{
    if (Options.bCornerNumbers)
    {
        NumberCorners(Corners);
    }
    for (size_t Corner = 0; Corner < 3; ++Corner)
    {
        int32 RenderVertex = FindVertex(Corners[Corner]);
        if (RenderVertex < 0)
        {
            RenderVertex = AddVertex(Corners[Corner]);
            // During a build the streams have no size yet, and Build fills the corner numbers in
            // afterwards. In a triangle update the room is already there and nothing later writes
            // the number, so it is stored now.
            if (bStreamsSized)
            {
                CornerNumbers[size_t(RenderVertex)] = uint8(Corners[Corner].Corner);
            }
        }
        SlotIndices[Corner] = uint32(RenderVertex);
    }
}

void FMeshRenderBuffers::ShareCorners(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options)
{
    // Each mesh vertex heads a short chain of the render vertices made for it (one, unless seams meet
    // there). Render vertices are numbered in draw order, which keeps the vertex fetches local. The
    // corners' keys are read in parallel, a block at a time; the chains grow in order.
    FirstOfVertex.assign(size_t(std::max(0, Mesh.MaxVertexID())), -1);
    NextOfVertex.clear();
    Keys.clear();
    // Leaves an eighth above the vertex count for the extra render vertices that seams create.
    Keys.reserve(size_t(Mesh.VertexCount()) + size_t(Mesh.VertexCount()) / 8);
    NextOfVertex.reserve(Keys.capacity());
    const FOverlays Overlays(Mesh, Options);
    const bool bGroups = ShowsGroupColors(Options);
    constexpr size_t BlockTriangles = 65536;
    // Holding one block of keys instead of the whole mesh's bounds the temporary memory.
    std::vector<FVertexKey> BlockKeys(std::min(BlockTriangles, TriangleOrder.size()) * 3);
    for (size_t BlockStart = 0; BlockStart < TriangleOrder.size(); BlockStart += BlockTriangles)
    {
        const size_t BlockSize = std::min(BlockTriangles, TriangleOrder.size() - BlockStart);
        ParallelFor("FMeshRenderBuffers::ShareCorners", int32(BlockSize), StreamBatch, [&](int32 Index) {
            TriangleKeys(Mesh, Overlays, bGroups, TriangleOrder[BlockStart + size_t(Index)], &BlockKeys[size_t(Index) * 3]);
        });
        for (size_t Triangle = 0; Triangle < BlockSize; ++Triangle)
        {
            // Runs serially, since each corner may reuse a vertex that an earlier triangle added,
            // and the numbering has to follow draw order.
            PlaceCorners(Options, &BlockKeys[Triangle * 3], &Indices[(BlockStart + Triangle) * 3], false);
        }
    }
    // The chains serve only this build.
    FirstOfVertex = std::vector<int32>();
    // Assigning new vectors releases the memory, which clear() would keep. EnsureVertexChains
    // takes an empty FirstOfVertex as its cue to rebuild the chains.
    NextOfVertex = std::vector<int32>();
}

bool FMeshRenderBuffers::MatchesMesh(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                     EMeshRenderAttributeFlags Flags) const
{
    if (Mesh.TriangleCount() != BuiltTriangleCount || Mesh.MaxTriangleID() != BuiltMaxTriangleID)
    {
        return false;
    }
    // Every corner must still name its render vertex's mesh vertex, and the seams of the attributes
    // being rewritten must not have moved; the other layers are not read.
    const FOverlays All(Mesh, Options);
    // Overlays whose stream is not being rewritten are nulled, so their elements read as -1
    // without a lookup; the flags below leave those fields out of the comparison.
    FOverlays Asked = All;
    Asked.Normals = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexNormals) ? All.Normals : nullptr;
    Asked.UVs = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexUVs) ? All.UVs : nullptr;
    Asked.Colors = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexColors) ? All.Colors : nullptr;
    const bool bNormals = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexNormals);
    const bool bUVs = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexUVs);
    const bool bColors = HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexColors);
    // Groups matter only when colours are rewritten. Switching to group colours after a build
    // without them fails the check for any triangle whose group isn't 0, because its key was built
    // with 0.
    const bool bGroups = bColors && ShowsGroupColors(Options);
    std::atomic<bool> bMatches{true};
    ParallelFor("FMeshRenderBuffers::MatchesMesh", int32(TriangleOrder.size()), StreamBatch, [&](int32 Slot) {
        const int32 TriangleID = TriangleOrder[size_t(Slot)];
        if (TriangleID < 0)
        {
            return;  // a free slot
        }
        if (!Mesh.IsTriangle(TriangleID))
        {
            // The relaxed store is enough: the flag only goes from true to false, and it is read
            // after ParallelFor has finished all tasks. The return ends this triangle, not the
            // loop.
            bMatches.store(false, std::memory_order_relaxed);
            return;
        }
        FVertexKey Corners[3];
        TriangleKeys(Mesh, Asked, bGroups, TriangleID, Corners);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            const FVertexKey& Built = Keys[Indices[size_t(Slot) * 3 + size_t(Corner)]];
            const FVertexKey& Now = Corners[Corner];
            // Corner is left out, as it was chosen by NumberCorners and can't be read back from
            // the mesh.
            if (Built.Vertex != Now.Vertex || (bNormals && Built.Normal != Now.Normal) || (bUVs && Built.UV != Now.UV) ||
                (bColors && (Built.Color != Now.Color || Built.Group != Now.Group)))
            {
                bMatches.store(false, std::memory_order_relaxed);
            }
        }
    });
    return bMatches.load();
}

namespace
{
/** Writes the named streams of one render vertex from the mesh; shared by the whole and the partial rewrite. */
struct FStreamWriter
{
    // Mesh and Options are held by reference, so a writer must not outlive the call that makes it.
    const FDynamicMesh3& Mesh;
    const FMeshRenderBuildOptions& Options;
    FOverlays Overlays;
    bool bPositions, bNormals, bUVs, bColors, bVertexColors, bGroupColors;

    FStreamWriter(const FDynamicMesh3& InMesh, const FMeshRenderBuildOptions& InOptions, EMeshRenderAttributeFlags Flags)
        : Mesh(InMesh), Options(InOptions), Overlays(InMesh, InOptions),
          bPositions(HasAnyFlags(Flags, EMeshRenderAttributeFlags::Positions)),
          bNormals(HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexNormals) && !InOptions.bFlatShading),
          bUVs(HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexUVs)),
          bColors(HasAnyFlags(Flags, EMeshRenderAttributeFlags::VertexColors)), bVertexColors(ShowsVertexColors(InOptions)),
          bGroupColors(ShowsGroupColors(InOptions))
    {
    }

    /** Whether the key's vertex and elements still exist: a render vertex whose corners a topology
        update removed is left unused, and never read from the mesh again. */
    bool IsLive(const FMeshRenderBuffers::FVertexKey& Key) const
    {
        // A negative id means the key uses the vertex's own value, so there is no element that
        // could be missing.
        const auto Exists = [](const auto* Overlay, int32 ElementID) { return ElementID < 0 || (Overlay && Overlay->IsElement(ElementID)); };
        return Mesh.IsVertex(Key.Vertex) && Exists(Overlays.Normals, Key.Normal) && Exists(Overlays.UVs, Key.UV) &&
               Exists(Overlays.Colors, Key.Color);
    }

    /** Streams a build left empty (normals under flat shading) are passed as null and not written. */
    void Write(const FMeshRenderBuffers::FVertexKey& Key, FVector3f* Position, FVector3f* Normal, FVector2f* UV,
               FMeshRenderColor* ColorOut) const
    {
        if (!IsLive(Key))
        {
            return;
        }
        if (bPositions && Position)
        {
            *Position = FVector3f(Mesh.GetVertexRef(Key.Vertex));
        }
        if (bNormals && Normal)
        {
            *Normal = Key.Normal >= 0 ? Overlays.Normals->GetElement(Key.Normal) : Mesh.GetVertexNormal(Key.Vertex);
        }
        if (bUVs && UV)
        {
            *UV = Key.UV >= 0 ? Overlays.UVs->GetElement(Key.UV) : Mesh.GetVertexUV(Key.Vertex);
        }
        if (bColors && ColorOut)
        {
            // Group colours or the constant colour are the starting choice; vertex colours, when
            // shown, replace it below.
            FColor Color = bGroupColors ? FMeshRenderBuffers::GetGroupColor(Key.Group) : Options.ConstantColor;
            if (bVertexColors)
            {
                // White remains if the corner has no colour element and the mesh has no per-vertex
                // colours.
                FVector4f Linear(1, 1, 1, 1);
                if (Key.Color >= 0)
                {
                    Linear = Overlays.Colors->GetElement(Key.Color);
                }
                else if (Mesh.HasVertexColors())
                {
                    const FVector3f C = Mesh.GetVertexColor(Key.Vertex);
                    // Per-vertex colours have three channels, so alpha is filled with 1.
                    Linear = FVector4f(C.X, C.Y, C.Z, 1.0f);
                }
                // Alpha skips the colour-space transform, since it is coverage rather than light,
                // and is just rounded to a byte.
                Color = FColor(ToByte(TransformColorChannel(Linear.X, Options.ColorSpace)),
                               ToByte(TransformColorChannel(Linear.Y, Options.ColorSpace)),
                               ToByte(TransformColorChannel(Linear.Z, Options.ColorSpace)), ToByte(Linear.W));
            }
            *ColorOut = {Color.R, Color.G, Color.B, Color.A};
        }
    }
};
// Gives null past the end of a stream, which Write takes as a stream to skip.
template <typename T>
T* At(std::vector<T>& Stream, size_t Index)
{
    return Index < Stream.size() ? &Stream[Index] : nullptr;
}
} // namespace

// Loops over the keys, not the stream length, because streams can hold spare room at the end that
// no key describes. Each task writes its own elements, so no locking is needed.
void FMeshRenderBuffers::WriteStreams(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                      EMeshRenderAttributeFlags Flags)
{
    const FStreamWriter Writer(Mesh, Options, Flags);
    ParallelFor("FMeshRenderBuffers::WriteStreams", int32(Keys.size()), StreamBatch, [&](int32 Index) {
        const size_t I = size_t(Index);
        Writer.Write(Keys[I], At(Positions, I), At(Normals, I), At(UVs, I), At(Colors, I));
    });
}

// A build throws its chains away, so the first partial update rebuilds them from the keys and
// later ones return at once. Adding in index order puts the newest render vertex at the head, just
// as AddVertex does.
void FMeshRenderBuffers::EnsureVertexChains(const FDynamicMesh3& Mesh)
{
    if (!FirstOfVertex.empty() || Keys.empty())
    {
        return;
    }
    FirstOfVertex.assign(size_t(std::max(0, Mesh.MaxVertexID())), -1);
    NextOfVertex.assign(Keys.size(), -1);
    for (size_t Index = 0; Index < Keys.size(); ++Index)
    {
        NextOfVertex[Index] = FirstOfVertex[size_t(Keys[Index].Vertex)];
        FirstOfVertex[size_t(Keys[Index].Vertex)] = int32(Index);
    }
}

// Rewrites the render vertices of the listed mesh vertices. Unlike UpdateVertexData it compares
// triangle counts but not seams, so its cost follows the list and not the mesh. DirtyFirst and
// DirtyEnd are a half-open range that is widened, not reset: 10 to 20 becomes 10 to 26 when render
// vertex 25 is written.
bool FMeshRenderBuffers::UpdateVertices(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                        EMeshRenderAttributeFlags Flags, const std::vector<int32>& MeshVertices,
                                        int32& DirtyFirst, int32& DirtyEnd)
{
    if (Mesh.TriangleCount() != BuiltTriangleCount || Mesh.MaxTriangleID() != BuiltMaxTriangleID)
    {
        return false;
    }
    EnsureVertexChains(Mesh);
    const FStreamWriter Writer(Mesh, Options, Flags);
    std::atomic<int32> First{DirtyFirst}, End{DirtyEnd};
    ParallelFor("FMeshRenderBuffers::UpdateVertices", int32(MeshVertices.size()), StreamBatch, [&](int32 Index) {
        const int32 VertexID = MeshVertices[size_t(Index)];
        // An id beyond the chains has no render vertex to rewrite.
        if (VertexID < 0 || size_t(VertexID) >= FirstOfVertex.size())
        {
            return;
        }
        // Each task gathers its own bounds and publishes them once at the end, which keeps traffic
        // on the shared atomics low.
        int32 LocalFirst = First.load(std::memory_order_relaxed), LocalEnd = End.load(std::memory_order_relaxed);
        for (int32 Render = FirstOfVertex[size_t(VertexID)]; Render >= 0; Render = NextOfVertex[size_t(Render)])
        {
            const size_t I = size_t(Render);
            Writer.Write(Keys[I], At(Positions, I), At(Normals, I), At(UVs, I), At(Colors, I));
            LocalFirst = std::min(LocalFirst, Render);
            LocalEnd = std::max(LocalEnd, Render + 1);
        }
        // A failed exchange reloads Seen, so the loop ends once this task's bound is stored or
        // another task has stored one at least as low. The loop for the end does the same upwards.
        for (int32 Seen = First.load(); LocalFirst < Seen && !First.compare_exchange_weak(Seen, LocalFirst);)
        {
        }
        for (int32 Seen = End.load(); LocalEnd > Seen && !End.compare_exchange_weak(Seen, LocalEnd);)
        {
        }
    });
    DirtyFirst = First.load();
    DirtyEnd = End.load();
    return true;
}

// Drops duplicates and out-of-range ids in place and keeps the order: with IdCount 8, {4, 2, 4,
// -1, 9} becomes {4, 2}. Raising MarkEpoch makes earlier marks stale without clearing them.
void FMeshRenderBuffers::KeepFirstOfEach(std::vector<int32>& Ids, std::vector<uint32>& Marks, size_t IdCount)
{
    // A mark per id, kept between updates, costs less than sorting the lists every stamp.
    if (Marks.size() < IdCount)
    {
        // New marks are 0, a value MarkEpoch doesn't have while ids are being marked, so they
        // count as unseen.
        Marks.resize(IdCount, 0);
    }
    if (++MarkEpoch == 0)
    {
        std::fill(Marks.begin(), Marks.end(), 0u);
        MarkEpoch = 1;
    }
    size_t Kept = 0;
    for (const int32 Id : Ids)
    {
        if (Id >= 0 && size_t(Id) < IdCount && Marks[size_t(Id)] != MarkEpoch)
        {
            Marks[size_t(Id)] = MarkEpoch;
            Ids[Kept++] = Id;
        }
    }
    Ids.resize(Kept);
}

// Returns to the packed layout, in which no slot is free. SlotOfTriangle, FreeSlots and UsedSlots
// have meaning only while bHasRoom is true.
void FMeshRenderBuffers::ForgetRoom()
{
    SlotOfTriangle = std::vector<int32>();
    FreeSlots.clear();
    UsedSlots = 0;
    bHasRoom = false;
}

// Has to classify a triangle exactly as SortTriangles does, or updates would put it in the wrong
// range. The result is -1 when no range exists for its material and filter result.
int32 FMeshRenderBuffers::RangeOfTriangle(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options, int32 TriangleID) const
{
    const bool bSecondary = Options.SecondaryFilter && Options.SecondaryFilter(&Mesh, TriangleID);
    const int32 Material = MaterialOf(Mesh, TriangleID);
    for (size_t Range = 0; Range < Ranges.size(); ++Range)
    {
        if (Ranges[Range].bSecondary == bSecondary && Ranges[Range].MaterialIndex == Material)
        {
            return int32(Range);
        }
    }
    return -1;
}

// Finds the first range that starts beyond the slot's first index and steps back one. With ranges
// starting at indices 0 and 30, slot 9 (index 27) is in range 0 and slot 10 (index 30) in range 1.
// This needs Ranges sorted by FirstIndex.
int32 FMeshRenderBuffers::RangeOfSlot(int32 Slot) const
{
    const auto After = std::upper_bound(Ranges.begin(), Ranges.end(), Slot * 3,
                                        [](int32 Index, const FMeshDrawRange& Range) { return Index < Range.FirstIndex; });
    return int32(After - Ranges.begin()) - 1;
}

// Re-lays the triangle slots only. Render vertices keep their numbers, so the indices are copied
// unchanged.
void FMeshRenderBuffers::GrowSlotRoom(const FDynamicMesh3& Mesh, const std::vector<int32>& NeededSlots)
{
    // Each range keeps its slots (free ones stay free) and gains an eighth more at its end, or what
    // the update needs if that is more; the sizes grow geometrically, so re-laying is rare.
    constexpr int32 MinimumSpare = 4096;
    std::vector<int32> NewOrder;
    NewOrder.reserve(TriangleOrder.size() + TriangleOrder.size() / 4 + size_t(MinimumSpare) * Ranges.size());
    std::vector<uint32> NewIndices;
    NewIndices.reserve(NewOrder.capacity() * 3);
    std::vector<std::vector<int32>> NewFree(Ranges.size());
    for (size_t Range = 0; Range < Ranges.size(); ++Range)
    {
        FMeshDrawRange& Draw = Ranges[Range];
        const int32 First = int32(NewOrder.size());
        NewOrder.insert(NewOrder.end(), TriangleOrder.begin() + Draw.FirstIndex / 3,
                        TriangleOrder.begin() + (Draw.FirstIndex + Draw.IndexCount) / 3);
        NewIndices.insert(NewIndices.end(), Indices.begin() + Draw.FirstIndex, Indices.begin() + Draw.FirstIndex + Draw.IndexCount);
        // Before the first growth there is no free list and all slots of the range are in use.
        const int32 Used = Draw.IndexCount / 3 - (bHasRoom ? int32(FreeSlots[Range].size()) : 0);
        const int32 Free = bHasRoom ? int32(FreeSlots[Range].size()) : 0;
        const int32 Needed = Range < NeededSlots.size() ? NeededSlots[Range] : 0;
        // With 80000 used, 100 free and 7000 needed, the candidates are 4096, 10000 and 13800, so
        // 13800 slots are added. The last term alone covers any shortfall.
        const int32 Spare = std::max({MinimumSpare, Used / 8, 2 * (Needed - Free)});
        // Spare slots hold triangle -1 and indices 0, 0, 0. The range's index count includes them,
        // and such a triangle has no area, so it draws nothing.
        NewOrder.resize(NewOrder.size() + size_t(Spare), -1);
        NewIndices.resize(NewOrder.size() * 3, 0);
        Draw.FirstIndex = First * 3;
        Draw.IndexCount = (int32(NewOrder.size()) - First) * 3;
        // Free slots are taken from the back of the list: lowest slots first, so ranges fill in order.
        for (int32 Slot = int32(NewOrder.size()) - 1; Slot >= First; --Slot)
        {
            if (NewOrder[size_t(Slot)] < 0)
            {
                NewFree[Range].push_back(Slot);
            }
        }
    }
    // Sized for the larger of the mesh's present id range and the one last built, since the order
    // may still hold triangles that the mesh has since removed.
    SlotOfTriangle.assign(size_t(std::max({0, Mesh.MaxTriangleID(), BuiltMaxTriangleID})), -1);
    UsedSlots = 0;
    for (size_t Slot = 0; Slot < NewOrder.size(); ++Slot)
    {
        if (NewOrder[Slot] >= 0)
        {
            SlotOfTriangle[size_t(NewOrder[Slot])] = int32(Slot);
            ++UsedSlots;
        }
    }
    TriangleOrder = std::move(NewOrder);
    Indices = std::move(NewIndices);
    FreeSlots = std::move(NewFree);
    bHasRoom = true;
}

// Keys counts the render vertices in use, while the streams may be longer. With 100000 used, full
// streams and 300 needed, they grow by 12500, the largest of 4096, 12500 and 600. Keys itself
// grows later, in AddVertex.
void FMeshRenderBuffers::GrowVertexRoom(int32 NeededVertices)
{
    const size_t Used = Keys.size();
    if (Used + size_t(NeededVertices) <= Positions.size())
    {
        return;
    }
    const size_t Size = Used + std::max({size_t(4096), Used / 8, 2 * size_t(NeededVertices)});
    Positions.resize(Size);
    Normals.resize(Size, FVector3f(0, 0, 0));
    UVs.resize(Size);
    Colors.resize(Size);
    CornerNumbers.resize(Size);
}

// Frees the slots of all listed triangles before placing any, so a new triangle can take a slot
// that another one gives up. A changed triangle goes through both passes. The caller has already
// made sure that ranges, slots and vertex room suffice.
void FMeshRenderBuffers::RewriteSlots(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                      const std::vector<int32>& Triangles, FMeshRenderDirty& Dirty)
{
    for (const int32 TriangleID : Triangles)
    {
        // A reference, so setting Slot to -1 below also clears the triangle's entry in the map.
        int32& Slot = SlotOfTriangle[size_t(TriangleID)];
        if (Slot >= 0)
        {
            std::fill_n(&Indices[size_t(Slot) * 3], 3, 0u);
            TriangleOrder[size_t(Slot)] = -1;
            // The slot goes back to the range it lies in, found by position. The triangle's
            // material may have changed, so looking up its present range could give another one.
            FreeSlots[size_t(RangeOfSlot(Slot))].push_back(Slot);
            Dirty.Slots.push_back(Slot);
            Slot = -1;
            --UsedSlots;
        }
    }
    const FOverlays Overlays(Mesh, Options);
    const bool bGroups = ShowsGroupColors(Options);
    for (const int32 TriangleID : Triangles)
    {
        if (!Mesh.IsTriangle(TriangleID))
        {
            continue;
        }
        std::vector<int32>& Free = FreeSlots[size_t(RangeOfTriangle(Mesh, Options, TriangleID))];
        // The list can't be empty here: UpdateTriangles compared needs with free slots for each
        // range and grew them where short.
        const int32 Slot = Free.back();
        Free.pop_back();
        FVertexKey Corners[3];
        TriangleKeys(Mesh, Overlays, bGroups, TriangleID, Corners);
        PlaceCorners(Options, Corners, &Indices[size_t(Slot) * 3], true);
        TriangleOrder[size_t(Slot)] = TriangleID;
        SlotOfTriangle[size_t(TriangleID)] = Slot;
        // A slot freed above and taken again here is listed twice in Dirty.
        Dirty.Slots.push_back(Slot);
        ++UsedSlots;
    }
}

void FMeshRenderBuffers::RewriteVerticesOf(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                           const std::vector<int32>& MeshVertices, FMeshRenderDirty& Dirty)
{
    // The render vertices are gathered first, then written in parallel: each is written once.
    const size_t First = Dirty.Vertices.size();
    for (const int32 VertexID : MeshVertices)
    {
        if (VertexID < 0 || size_t(VertexID) >= FirstOfVertex.size() || !Mesh.IsVertex(VertexID))
        {
            continue;  // a vanished vertex's render vertices are no longer drawn
        }
        // Takes in all render vertices of the mesh vertex, also ones no triangle uses any more;
        // Write skips those whose elements are gone.
        for (int32 Render = FirstOfVertex[size_t(VertexID)]; Render >= 0; Render = NextOfVertex[size_t(Render)])
        {
            Dirty.Vertices.push_back(Render);
        }
    }
    const FStreamWriter Writer(Mesh, Options, EMeshRenderAttributeFlags::AllVertexAttribs);
    ParallelFor("FMeshRenderBuffers::RewriteVerticesOf", int32(Dirty.Vertices.size() - First), 1024, [&](int32 Index) {
        const size_t I = size_t(Dirty.Vertices[First + size_t(Index)]);
        Writer.Write(Keys[I], At(Positions, I), At(Normals, I), At(UVs, I), At(Colors, I));
    });
}

// Redraws the listed triangles, whether added, removed or changed, and refreshes the moved
// vertices. The list must name each triangle that differs from the last update. Slots and render
// vertices that were rewritten are added to Dirty.
bool FMeshRenderBuffers::UpdateTriangles(const FDynamicMesh3& Mesh, const FMeshRenderBuildOptions& Options,
                                         const std::vector<int32>& Triangles, const std::vector<int32>& MovedVertices,
                                         FMeshRenderDirty& Dirty)
{
    if (std::any_of(Triangles.begin(), Triangles.end(), [&](int32 TriangleID) { return TriangleID < 0 || TriangleID >= Mesh.MaxTriangleID(); }))
    {
        return false;
    }
    std::vector<int32> Listed = Triangles;
    KeepFirstOfEach(Listed, TriangleMarks, size_t(Mesh.MaxTriangleID()));
    // Past a third of the mesh, laying everything out afresh costs little more and draws better.
    const int32 Drawn = bHasRoom ? UsedSlots : int32(TriangleOrder.size());
    // With 9000 triangles drawn, up to 3000 may be listed. The floor of 1024 lets small meshes
    // take this path even when most of their triangles change.
    if (int32(Listed.size()) > std::max(1024, Drawn / 3))
    {
        return false;
    }
    if (!bHasRoom)
    {
        GrowSlotRoom(Mesh, {});  // draws the same; only the layout gains room
    }
    // Triangles added since the last update can have ids beyond the map; -1 marks them as having
    // no slot yet.
    SlotOfTriangle.resize(std::max(SlotOfTriangle.size(), size_t(Mesh.MaxTriangleID())), -1);
    // Plan before writing anything: each listed triangle's range must exist, and the slots in use
    // afterwards must be the mesh's triangles (a list that missed a removed triangle fails here).
    std::vector<int32> Needed(Ranges.size(), 0);
    int32 After = UsedSlots;
    int32 Added = 0;
    for (const int32 TriangleID : Listed)
    {
        // A listed triangle that had a slot counts one down and one that exists counts one up, so
        // a changed triangle nets zero. With 100 in use, one removed and two added give 101.
        After -= SlotOfTriangle[size_t(TriangleID)] >= 0 ? 1 : 0;
        if (Mesh.IsTriangle(TriangleID))
        {
            const int32 Range = RangeOfTriangle(Mesh, Options, TriangleID);
            if (Range < 0)
            {
                return false;
            }
            ++Needed[size_t(Range)];
            ++After;
            ++Added;
        }
    }
    if (After != Mesh.TriangleCount())
    {
        return false;
    }
    // Slots the listed triangles free go back to their ranges before the new ones take theirs.
    std::vector<int32> Available(Ranges.size(), 0);
    for (size_t Range = 0; Range < Ranges.size(); ++Range)
    {
        Available[Range] = int32(FreeSlots[Range].size());
    }
    for (const int32 TriangleID : Listed)
    {
        if (SlotOfTriangle[size_t(TriangleID)] >= 0)
        {
            ++Available[size_t(RangeOfSlot(SlotOfTriangle[size_t(TriangleID)]))];
        }
    }
    // One call grows all ranges by what they need, so the loop can stop at the first one that is
    // short.
    for (size_t Range = 0; Range < Ranges.size(); ++Range)
    {
        if (Needed[Range] > Available[Range])
        {
            GrowSlotRoom(Mesh, Needed);
            break;
        }
    }
    // Three new render vertices per triangle is the worst case. Making room first lets
    // PlaceCorners store corner numbers right away.
    GrowVertexRoom(3 * Added);
    EnsureVertexChains(Mesh);
    // Chains kept from an earlier update may be too short for vertices added since, and FindVertex
    // indexes them without a bounds check.
    if (FirstOfVertex.size() < size_t(Mesh.MaxVertexID()))
    {
        FirstOfVertex.resize(size_t(Mesh.MaxVertexID()), -1);
    }
    RewriteSlots(Mesh, Options, Listed, Dirty);
    // The triangles' corners join the moved vertices because their render vertices may be new and
    // still hold no values.
    std::vector<int32> Vertices = MovedVertices;
    for (const int32 TriangleID : Listed)
    {
        if (Mesh.IsTriangle(TriangleID))
        {
            const FIndex3i Triangle = Mesh.GetTriangle(TriangleID);
            Vertices.insert(Vertices.end(), {Triangle.A, Triangle.B, Triangle.C});
        }
    }
    KeepFirstOfEach(Vertices, VertexMarks, size_t(std::max(0, Mesh.MaxVertexID())));
    // Must follow RewriteSlots, which links the new render vertices into the chains walked here.
    RewriteVerticesOf(Mesh, Options, Vertices, Dirty);
    // The layout now matches the mesh as it is, so the next update has to compare against these
    // counts.
    BuiltTriangleCount = Mesh.TriangleCount();
    BuiltMaxTriangleID = Mesh.MaxTriangleID();
    return true;
}
