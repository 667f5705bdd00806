#include "Changes/MeshRegionChange.h"

#include "Async/ParallelFor.h"
#include "Components/DynamicMeshComponent.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>

#include <sys/mman.h>

using namespace UE::Geometry;

namespace
{
/** Func(Overlay, Index) for every overlay of the mesh: UV layers, normal layers, colours. */
template <typename FuncType>
void ForEachOverlay(FDynamicMesh3& Mesh, FuncType&& Func)
{
    if (!Mesh.HasAttributes())
        return;
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    size_t Index = 0;
    for (int32 Layer = 0; Layer < Attributes.NumUVLayers(); ++Layer)
        Func(*Attributes.GetUVLayer(Layer), Index++);
    for (int32 Layer = 0; Layer < Attributes.NumNormalLayers(); ++Layer)
        Func(*Attributes.GetNormalLayer(Layer), Index++);
    if (Attributes.HasPrimaryColors())
        Func(*Attributes.PrimaryColors(), Index++);
}

/** Func(Attribute, Index) for the material ids and every polygroup layer. */
template <typename FuncType>
void ForEachTriangleAttribute(FDynamicMesh3& Mesh, FuncType&& Func)
{
    if (!Mesh.HasAttributes())
        return;
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    size_t Index = 0;
    if (Attributes.HasMaterialID())
        Func(*Attributes.GetMaterialID(), Index++);
    for (int32 Layer = 0; Layer < Attributes.NumPolygroupLayers(); ++Layer)
        Func(*Attributes.GetPolygroupLayer(Layer), Index++);
}

template <int N>
constexpr int32 ElementSizeOf(const TDynamicMeshOverlay<float, N>&)
{
    return N;
}

template <int N>
void ReadElement(const TDynamicMeshOverlay<float, N>& Overlay, int32 ElementID, FMeshRegionState::FOverlay& Out)
{
    const bool bLive = Overlay.IsElement(ElementID);
    Out.ElementIDs.push_back(ElementID);
    Out.ElementLive.push_back(bLive ? 1 : 0);
    float Value[N] = {};
    if (bLive)
        Overlay.GetElement(ElementID, Value);
    Out.Values.insert(Out.Values.end(), Value, Value + N);
}

FVertexInfo ReadVertex(const FDynamicMesh3& Mesh, int32 VertexID, bool& bLiveOut)
{
    FVertexInfo Info;
    bLiveOut = Mesh.IsVertex(VertexID);
    if (bLiveOut)
        Mesh.GetVertexInfo(VertexID, Info, Mesh.HasVertexNormals(), Mesh.HasVertexColors(), Mesh.HasVertexUVs());
    return Info;
}

/** Appends the triangle's current state (its corners and elements are read by the caller). */
void ReadTriangle(FDynamicMesh3& Mesh, int32 TriangleID, FMeshRegionState& State)
{
    const bool bLive = Mesh.IsTriangle(TriangleID);
    State.TriangleIDs.push_back(TriangleID);
    State.TriangleLive.push_back(bLive ? 1 : 0);
    State.Triangles.push_back(bLive ? Mesh.GetTriangle(TriangleID) : FIndex3i::Invalid());
    State.Groups.push_back(bLive ? Mesh.GetTriangleGroup(TriangleID) : 0);
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t Index) {
        State.Overlays[Index].TriangleElements.push_back(bLive && Overlay.IsSetTriangle(TriangleID) ? Overlay.GetTriangle(TriangleID)
                                                                                                     : FIndex3i::Invalid());
    });
    ForEachTriangleAttribute(Mesh, [&](auto& Attribute, size_t Index) {
        State.TriangleValues[Index].push_back(bLive ? Attribute.GetValue(TriangleID) : 0);
    });
}

/** An empty state shaped for the mesh's overlays and triangle attributes. */
FMeshRegionState ShapedFor(FDynamicMesh3& Mesh)
{
    FMeshRegionState State;
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t) {
        State.Overlays.emplace_back();
        State.Overlays.back().ElementSize = ElementSizeOf(Overlay);
    });
    size_t Count = 0;
    ForEachTriangleAttribute(Mesh, [&](auto&, size_t) { ++Count; });
    State.TriangleValues.resize(Count);
    return State;
}

/** Runs the jobs at the same time; each writes its own part (the mesh's vertices, or one overlay). */
void RunSideBySide(const std::vector<std::function<void()>>& Jobs)
{
    ParallelFor("MeshRegionChangeLayers", int32(Jobs.size()), 1, [&](int32 Index) { Jobs[size_t(Index)](); });
}

/** Adds to Layers the setting of the overlay corners of State's triangles, to run once they are all in
    the mesh. Each overlay is independent of the others and of the triangle attributes, so a bulk set per
    overlay (checked and written in parallel) leaves exactly what setting each triangle right after its
    insertion leaves. */
void AddOverlayTriangleJobs(FDynamicMesh3& Mesh, const FMeshRegionState& State, std::vector<std::function<void()>>& Layers)
{
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t OverlayIndex) {
        Layers.push_back([&State, &Overlay, OverlayIndex] {
            const std::vector<FIndex3i>& Elements = State.Overlays[OverlayIndex].TriangleElements;
            // Ids below zero are skipped: triangles not alive in State, or without elements there.
            std::vector<int32> TriangleIDs(State.TriangleIDs.size());
            for (size_t Index = 0; Index < TriangleIDs.size(); ++Index)
                TriangleIDs[Index] = State.TriangleLive[Index] && Elements[Index].A >= 0 ? State.TriangleIDs[Index] : -1;
            Overlay.SetTriangles(TriangleIDs, Elements);
        });
    });
}

/** Inserts State's live triangles under their ids, each edge found once. A record the mesh cannot take
    whole (it would only be one from a damaged mesh) goes in triangle by triangle, as far as it fits;
    false then. */
bool InsertTriangles(FDynamicMesh3& Mesh, const FMeshRegionState& State)
{
    std::vector<int32> TriangleIDs;
    std::vector<FIndex3i> Triangles;
    std::vector<int32> Groups;
    TriangleIDs.reserve(State.TriangleIDs.size());
    Triangles.reserve(State.TriangleIDs.size());
    Groups.reserve(State.TriangleIDs.size());
    for (size_t Index = 0; Index < State.TriangleIDs.size(); ++Index)
    {
        if (!State.TriangleLive[Index])
            continue;
        TriangleIDs.push_back(State.TriangleIDs[Index]);
        Triangles.push_back(State.Triangles[Index]);
        Groups.push_back(State.Groups[Index]);
    }
    if (Mesh.InsertTriangles(TriangleIDs, Triangles, Groups) == EMeshResult::Ok)
        return true;
    for (size_t Index = 0; Index < TriangleIDs.size(); ++Index)
        Mesh.InsertTriangle(TriangleIDs[Index], Triangles[Index], Groups[Index]);
    return false;
}

/** Sets the per-triangle attributes of State's live triangles. When they all went in, every one has
    its value slot already, so the distinct ids are written in parallel; otherwise one by one (a value
    may then grow its attribute). */
void RestoreTriangleValues(FDynamicMesh3& Mesh, const FMeshRegionState& State, bool bAllInserted)
{
    ForEachTriangleAttribute(Mesh, [&](auto& Attribute, size_t AttributeIndex) {
        const std::vector<int32>& Values = State.TriangleValues[AttributeIndex];
        ParallelFor("MeshRegionChangeTriangleValues", int32(State.TriangleIDs.size()), 4096, [&](int32 Index) {
            if (State.TriangleLive[size_t(Index)])
                Attribute.SetValue(State.TriangleIDs[size_t(Index)], Values[size_t(Index)]);
        }, bAllInserted ? EParallelForFlags::None : EParallelForFlags::ForceSingleThread);
    });
}

/** Puts back the triangles of State: the region's current triangles go, State's come in under their ids.
    Their overlay corners are set by the jobs added to Jobs, which run once this returns. */
void RestoreTopology(FDynamicMesh3& Mesh, const FMeshRegionState& State, std::vector<std::function<void()>>& Jobs)
{
    Mesh.RemoveTriangles(State.TriangleIDs);
    const auto RestoreVertices = [&Mesh, &State] {
        // The region's ids are scattered over the mesh: the count each step reads is asked for a few
        // steps ahead, so the misses overlap.
        constexpr size_t Ahead = 16;
        const std::vector<uint32>& Counts = Mesh.GetVerticesRefCounts().GetRawRefCounts();
        for (size_t Index = 0; Index < State.VertexIDs.size(); ++Index)
        {
            if (Index + Ahead < State.VertexIDs.size() && size_t(State.VertexIDs[Index + Ahead]) < Counts.size())
                __builtin_prefetch(Counts.data() + State.VertexIDs[Index + Ahead]);
            const int32 VertexID = State.VertexIDs[Index];
            if (!State.VertexLive[Index] && Mesh.IsVertex(VertexID))
                Mesh.RemoveVertex(VertexID);
            else if (State.VertexLive[Index] && !Mesh.IsVertex(VertexID))
                Mesh.InsertVertex(VertexID, State.Vertices[Index]);
        }
    };
    // The vertices go and come back, and the triangles after them, beside the overlays' elements, which
    // are the overlays' own (a triangle's insertion only unsets its corners), unless a vertex to remove
    // still has triangles (a record of a damaged mesh): those go with it first, taking their elements.
    std::atomic<bool> bVerticesFree{true};
    ParallelFor("MeshRegionChangeFreeVertices", int32(State.VertexIDs.size()), 4096, [&](int32 Index) {
        if (!State.VertexLive[size_t(Index)] && Mesh.IsReferencedVertex(State.VertexIDs[size_t(Index)]))
            bVerticesFree.store(false, std::memory_order_relaxed);
    });
    if (!bVerticesFree.load())
        RestoreVertices();
    std::vector<std::function<void()>> Layers;
    Layers.push_back([&] {
        if (bVerticesFree.load())
            RestoreVertices();
        const bool bAllInserted = InsertTriangles(Mesh, State);
        RestoreTriangleValues(Mesh, State, bAllInserted);
    });
    // Elements only the region used were freed with its triangles; those State had come back.
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t OverlayIndex) {
        Layers.push_back([&Overlay, &Saved = State.Overlays[OverlayIndex]] {
            for (size_t Index = 0; Index < Saved.ElementIDs.size(); ++Index)
                if (Saved.ElementLive[Index] && !Overlay.IsElement(Saved.ElementIDs[Index]))
                    Overlay.InsertElement(Saved.ElementIDs[Index], &Saved.Values[Index * size_t(Saved.ElementSize)]);
        });
    });
    RunSideBySide(Layers);
    AddOverlayTriangleJobs(Mesh, State, Jobs);
}

/** Adds to Parts the writing of State's vertex values and element values: the vertices, and each overlay.
    They touch neither the triangles nor the overlays' corners, so they run beside the corners' jobs. */
void AddValueJobs(FDynamicMesh3& Mesh, const FMeshRegionState& State, std::vector<std::function<void()>>& Parts)
{
    Parts.push_back([&Mesh, &State] {
        for (size_t Index = 0; Index < State.VertexIDs.size(); ++Index)
        {
            if (!State.VertexLive[Index])
                continue;
            const int32 VertexID = State.VertexIDs[Index];
            const FVertexInfo& Info = State.Vertices[Index];
            Mesh.SetVertex(VertexID, Info.Position);
            if (Info.bHaveN)
                Mesh.SetVertexNormal(VertexID, Info.Normal);
            if (Info.bHaveC)
                Mesh.SetVertexColor(VertexID, Info.Color);
            if (Info.bHaveUV)
                Mesh.SetVertexUV(VertexID, Info.UV);
        }
    });
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t OverlayIndex) {
        Parts.push_back([&Overlay, &Saved = State.Overlays[OverlayIndex]] {
            for (size_t Index = 0; Index < Saved.ElementIDs.size(); ++Index)
                if (Saved.ElementLive[Index])
                    Overlay.SetElement(Saved.ElementIDs[Index], &Saved.Values[Index * size_t(Saved.ElementSize)]);
        });
    });
}

bool SameVertex(const FVertexInfo& A, const FVertexInfo& B)
{
    return A.Position == B.Position && A.Normal == B.Normal && A.Color == B.Color && A.UV == B.UV;
}

/** The entries of a saved side that stay, by blocks of positions: each block knows where its first
    kept entry goes, so the blocks are written each on its own. */
struct FKeptEntries
{
    static constexpr size_t BlockSize = 8192;
    /** By position, whether it stays; null when every entry does. */
    const std::vector<uint8>* Keep = nullptr;
    size_t Num = 0;
    /** Per block, the index of its first kept entry; then the number kept. */
    std::vector<size_t> Offsets{0};

    size_t Count() const { return Offsets.back(); }
    size_t NumBlocks() const { return Offsets.size() - 1; }

    /** Func(Position, Index) for each kept entry of the block, Index its place among the kept. */
    template <typename FuncType>
    void ForEachInBlock(size_t Block, FuncType&& Func) const
    {
        size_t Index = Offsets[Block];
        const size_t End = std::min(Num, (Block + 1) * BlockSize);
        for (size_t Position = Block * BlockSize; Position < End; ++Position)
            if (!Keep || (*Keep)[Position])
                Func(Position, Index++);
    }
};

/** The entries among the first Num where Differs(Position) holds, flagged in Keep and counted by
    blocks in parallel; every entry when Keep is null. */
template <typename DiffersType>
FKeptEntries KeepWhere(size_t Num, std::vector<uint8>* Keep, DiffersType&& Differs)
{
    FKeptEntries Kept;
    Kept.Keep = Keep;
    Kept.Num = Num;
    if (Keep)
        Keep->resize(Num);
    const size_t NumBlocks = (Num + FKeptEntries::BlockSize - 1) / FKeptEntries::BlockSize;
    Kept.Offsets.assign(NumBlocks + 1, 0);
    ParallelFor("MeshRegionChangeKept", int32(NumBlocks), 1, [&](int32 Block) {
        const size_t Begin = size_t(Block) * FKeptEntries::BlockSize, End = std::min(Num, Begin + FKeptEntries::BlockSize);
        size_t Count = Keep ? 0 : End - Begin;
        for (size_t Position = Begin; Keep && Position < End; ++Position)
        {
            const bool bKeep = Differs(Position);
            (*Keep)[Position] = bKeep ? 1 : 0;
            Count += bKeep ? 1 : 0;
        }
        Kept.Offsets[size_t(Block) + 1] = Count;
    });
    std::partial_sum(Kept.Offsets.begin(), Kept.Offsets.end(), Kept.Offsets.begin());
    return Kept;
}

/** The element's current value (zeros when it is not live), into Out's N floats. */
template <int N>
void ReadElementValue(const TDynamicMeshOverlay<float, N>& Overlay, int32 ElementID, float* Out)
{
    if (Overlay.IsElement(ElementID))
        Overlay.GetElement(ElementID, Out);
    else
        std::fill_n(Out, N, 0.0f);
}

/** Whether the saved element at Position has another value now. */
template <int N>
bool ElementDiffers(const TDynamicMeshOverlay<float, N>& Overlay, const FMeshRegionState::FOverlay& Saved, size_t Position)
{
    float Now[N];
    ReadElementValue(Overlay, Saved.ElementIDs[Position], Now);
    return !std::equal(Now, Now + N, &Saved.Values[Position * N]);
}

/** Whether the saved triangle at Position no longer matches the mesh: it came or went, or, alive on
    both sides, its corners, group, overlay corners or a triangle attribute changed. */
bool TriangleDiffers(FDynamicMesh3& Mesh, const FMeshRegionState& Saved, size_t Position)
{
    const int32 TriangleID = Saved.TriangleIDs[Position];
    const bool bLive = Mesh.IsTriangle(TriangleID);
    if (Saved.TriangleLive[Position] != uint8(bLive ? 1 : 0))
        return true;
    if (!bLive)
        return false;
    bool bDiffers = Saved.Triangles[Position] != Mesh.GetTriangle(TriangleID) || Saved.Groups[Position] != Mesh.GetTriangleGroup(TriangleID);
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t Layer) {
        bDiffers = bDiffers || Saved.Overlays[Layer].TriangleElements[Position] !=
                                   (Overlay.IsSetTriangle(TriangleID) ? Overlay.GetTriangle(TriangleID) : FIndex3i::Invalid());
    });
    ForEachTriangleAttribute(Mesh, [&](auto& Attribute, size_t Layer) {
        bDiffers = bDiffers || Saved.TriangleValues[Layer][Position] != Attribute.GetValue(TriangleID);
    });
    return bDiffers;
}

/** Faults in the whole pages of every range on all workers, a megabyte at a time; the contents are
    untouched. A recorded region is tens of megabytes of new memory, and the kernel's zeroing of it,
    a page at a time on the thread that first writes each array, would cost more than all the rest. */
void PrefaultPages(const std::vector<std::pair<void*, size_t>>& Ranges)
{
    constexpr uintptr_t PageSize = 4096, Step = uintptr_t(1) << 20;
    std::vector<std::pair<uintptr_t, uintptr_t>> Steps;
    for (const auto& [Begin, Bytes] : Ranges)
    {
        const uintptr_t First = (reinterpret_cast<uintptr_t>(Begin) + PageSize - 1) & ~(PageSize - 1);
        const uintptr_t Last = (reinterpret_cast<uintptr_t>(Begin) + Bytes) & ~(PageSize - 1);
        for (uintptr_t From = First; From < Last; From += Step)
            Steps.emplace_back(From, std::min(Last, From + Step));
    }
#ifdef MADV_POPULATE_WRITE
    // A kernel without MADV_POPULATE_WRITE refuses it: the pages then fault on first write.
    ParallelFor("MeshRegionChangePrefault", int32(Steps.size()), 1, [&](int32 Index) {
        const auto [From, To] = Steps[size_t(Index)];
        ::madvise(reinterpret_cast<void*>(From), To - From, MADV_POPULATE_WRITE);
    });
#endif
}

/** Gives every array of the states its final size, with exactly that room (none to give back later):
    all are allocated first, their memory faulted in by all workers, then zeroed side by side. */
class FFinalSizes
{
public:
    void Size(FMeshRegionState& State, const FKeptEntries& Vertices, const FKeptEntries& Triangles, const std::vector<FKeptEntries>& Elements)
    {
        Add(State.VertexIDs, Vertices.Count());
        Add(State.VertexLive, Vertices.Count());
        Add(State.Vertices, Vertices.Count());
        Add(State.TriangleIDs, Triangles.Count());
        Add(State.TriangleLive, Triangles.Count());
        Add(State.Triangles, Triangles.Count());
        Add(State.Groups, Triangles.Count());
        for (std::vector<int32>& Values : State.TriangleValues)
            Add(Values, Triangles.Count());
        for (size_t Layer = 0; Layer < State.Overlays.size(); ++Layer)
        {
            FMeshRegionState::FOverlay& Overlay = State.Overlays[Layer];
            Add(Overlay.TriangleElements, Triangles.Count());
            Add(Overlay.ElementIDs, Elements[Layer].Count());
            Add(Overlay.ElementLive, Elements[Layer].Count());
            Add(Overlay.Values, Elements[Layer].Count() * size_t(Overlay.ElementSize));
        }
    }

    void Run()
    {
        PrefaultPages(Ranges);
        RunSideBySide(Resizes);
    }

private:
    template <typename T>
    void Add(std::vector<T>& Out, size_t Count)
    {
        Out.reserve(Count);
        Ranges.emplace_back(Out.data(), Count * sizeof(T));
        Resizes.push_back([&Out, Count] { Out.resize(Count); });
    }

    std::vector<std::pair<void*, size_t>> Ranges;
    std::vector<std::function<void()>> Resizes;
};

/** Writes the kept entries into both final states, block by block on all workers: each kept entry's
    saved record into Kept, and the mesh's current state of it into After, reading the mesh once. */
class FFinalFill
{
public:
    FFinalFill(FDynamicMesh3& InMesh, const FMeshRegionState& InSaved, FMeshRegionState& InKept, FMeshRegionState& InAfter)
        : Mesh(InMesh), Saved(InSaved), Kept(InKept), After(InAfter)
    {
    }

    void Run(const FKeptEntries& Vertices, const FKeptEntries& Triangles, const std::vector<FKeptEntries>& Elements)
    {
        Add(Vertices, [this](size_t Position, size_t Index) { FillVertex(Position, Index); });
        Add(Triangles, [this](size_t Position, size_t Index) { FillTriangle(Position, Index); });
        ForEachOverlay(Mesh, [&](auto& Overlay, size_t Layer) {
            Add(Elements[Layer], [this, &Overlay, Layer](size_t Position, size_t Index) { FillElement(Overlay, Layer, Position, Index); });
        });
        ParallelFor("MeshRegionChangeFill", int32(Blocks.size()), 1, [&](int32 Block) { Blocks[size_t(Block)](); });
    }

private:
    template <typename FillType>
    void Add(const FKeptEntries& Entries, FillType Fill)
    {
        for (size_t Block = 0; Block < Entries.NumBlocks(); ++Block)
            Blocks.push_back([&Entries, Block, Fill] { Entries.ForEachInBlock(Block, Fill); });
    }

    void FillVertex(size_t Position, size_t Index)
    {
        const int32 VertexID = Saved.VertexIDs[Position];
        Kept.VertexIDs[Index] = After.VertexIDs[Index] = VertexID;
        Kept.VertexLive[Index] = Saved.VertexLive[Position];
        Kept.Vertices[Index] = Saved.Vertices[Position];
        bool bLive = false;
        After.Vertices[Index] = ReadVertex(Mesh, VertexID, bLive);
        After.VertexLive[Index] = bLive ? 1 : 0;
    }

    void FillTriangle(size_t Position, size_t Index)
    {
        const int32 TriangleID = Saved.TriangleIDs[Position];
        const bool bLive = Mesh.IsTriangle(TriangleID);
        Kept.TriangleIDs[Index] = After.TriangleIDs[Index] = TriangleID;
        Kept.TriangleLive[Index] = Saved.TriangleLive[Position];
        Kept.Triangles[Index] = Saved.Triangles[Position];
        Kept.Groups[Index] = Saved.Groups[Position];
        After.TriangleLive[Index] = bLive ? 1 : 0;
        After.Triangles[Index] = bLive ? Mesh.GetTriangle(TriangleID) : FIndex3i::Invalid();
        After.Groups[Index] = bLive ? Mesh.GetTriangleGroup(TriangleID) : 0;
        ForEachOverlay(Mesh, [&](auto& Overlay, size_t Layer) {
            Kept.Overlays[Layer].TriangleElements[Index] = Saved.Overlays[Layer].TriangleElements[Position];
            After.Overlays[Layer].TriangleElements[Index] =
                bLive && Overlay.IsSetTriangle(TriangleID) ? Overlay.GetTriangle(TriangleID) : FIndex3i::Invalid();
        });
        ForEachTriangleAttribute(Mesh, [&](auto& Attribute, size_t Layer) {
            Kept.TriangleValues[Layer][Index] = Saved.TriangleValues[Layer][Position];
            After.TriangleValues[Layer][Index] = bLive ? Attribute.GetValue(TriangleID) : 0;
        });
    }

    template <int N>
    void FillElement(const TDynamicMeshOverlay<float, N>& Overlay, size_t Layer, size_t Position, size_t Index)
    {
        const FMeshRegionState::FOverlay& From = Saved.Overlays[Layer];
        FMeshRegionState::FOverlay& KeptOverlay = Kept.Overlays[Layer];
        FMeshRegionState::FOverlay& AfterOverlay = After.Overlays[Layer];
        const int32 ElementID = From.ElementIDs[Position];
        KeptOverlay.ElementIDs[Index] = AfterOverlay.ElementIDs[Index] = ElementID;
        KeptOverlay.ElementLive[Index] = From.ElementLive[Position];
        std::copy_n(&From.Values[Position * N], N, &KeptOverlay.Values[Index * N]);
        AfterOverlay.ElementLive[Index] = Overlay.IsElement(ElementID) ? 1 : 0;
        ReadElementValue(Overlay, ElementID, &AfterOverlay.Values[Index * N]);
    }

    FDynamicMesh3& Mesh;
    const FMeshRegionState& Saved;
    FMeshRegionState& Kept;
    FMeshRegionState& After;
    std::vector<std::function<void()>> Blocks;
};

/** The vertices whose drawing the state's write reaches: its own, and those owning an element it
    wrote (a normal can change where the position did not). Each once, in increasing order (an element
    that serves no vertex yet names -1). The ids are marked and swept in order: sorting them, a few for
    each vertex of a stroke's region, takes many times longer. */
std::vector<int32> DrawnVerticesOf(FDynamicMesh3& Mesh, const FMeshRegionState& State)
{
    std::vector<uint8> Marks(size_t(std::max(Mesh.MaxVertexID(), 0)), 0);
    bool bNoVertex = false;
    const auto Mark = [&](int32 VertexID) {
        if (VertexID < 0)
        {
            bNoVertex = true;
            return;
        }
        if (size_t(VertexID) >= Marks.size())
            Marks.resize(size_t(VertexID) + 1, 0);
        Marks[size_t(VertexID)] = 1;
    };
    for (const int32 VertexID : State.VertexIDs)
        Mark(VertexID);
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t Index) {
        for (const int32 ElementID : State.Overlays[Index].ElementIDs)
            if (Overlay.IsElement(ElementID))
                Mark(Overlay.GetParentVertex(ElementID));
    });
    std::vector<int32> Vertices;
    if (bNoVertex)
        Vertices.push_back(-1);
    for (size_t VertexID = 0; VertexID < Marks.size(); ++VertexID)
        if (Marks[VertexID])
            Vertices.push_back(int32(VertexID));
    return Vertices;
}

template <typename T>
size_t BytesOf(const std::vector<T>& Values)
{
    return Values.capacity() * sizeof(T);
}
} // namespace

void FMeshRegionState::ShrinkToFit()
{
    for (auto* Array : {&VertexIDs, &TriangleIDs, &Groups})
        Array->shrink_to_fit();
    VertexLive.shrink_to_fit();
    Vertices.shrink_to_fit();
    TriangleLive.shrink_to_fit();
    Triangles.shrink_to_fit();
    for (FOverlay& Overlay : Overlays)
    {
        Overlay.TriangleElements.shrink_to_fit();
        Overlay.ElementIDs.shrink_to_fit();
        Overlay.ElementLive.shrink_to_fit();
        Overlay.Values.shrink_to_fit();
    }
    for (std::vector<int32>& Values : TriangleValues)
        Values.shrink_to_fit();
}

size_t FMeshRegionState::GetByteCount() const
{
    size_t Bytes = BytesOf(VertexIDs) + BytesOf(VertexLive) + BytesOf(Vertices) + BytesOf(TriangleIDs) +
                   BytesOf(TriangleLive) + BytesOf(Triangles) + BytesOf(Groups);
    for (const FOverlay& Overlay : Overlays)
        Bytes += BytesOf(Overlay.TriangleElements) + BytesOf(Overlay.ElementIDs) + BytesOf(Overlay.ElementLive) +
                 BytesOf(Overlay.Values);
    for (const std::vector<int32>& Values : TriangleValues)
        Bytes += BytesOf(Values);
    return Bytes;
}

// ---- The change ----------------------------------------------------------------------------------

FMeshRegionChange::FMeshRegionChange(FMeshRegionState InBefore, FMeshRegionState InAfter, bool bInTopologyChanged)
    : Before(std::move(InBefore)), After(std::move(InAfter)), bTopologyChanged(bInTopologyChanged)
{
}

void FMeshRegionChange::ApplyToMesh(FDynamicMesh3& Mesh, bool bRevert) const
{
    const FMeshRegionState& State = bRevert ? Before : After;
    std::vector<std::function<void()>> Jobs;
    if (bTopologyChanged)
        RestoreTopology(Mesh, State, Jobs);
    AddValueJobs(Mesh, State, Jobs);
    RunSideBySide(Jobs);
}

void FMeshRegionChange::Apply(UObject* Object)
{
    ApplyTo(Object, false);
}

void FMeshRegionChange::Revert(UObject* Object)
{
    ApplyTo(Object, true);
}

void FMeshRegionChange::ApplyTo(UObject* Object, bool bRevert) const
{
    UDynamicMeshComponent* Component = Cast<UDynamicMeshComponent>(Object);
    UDynamicMesh* Container = Component ? Component->GetDynamicMesh() : nullptr;
    if (!Container)
        return;
    using EFlags = EDynamicMeshAttributeChangeFlags;
    const EDynamicMeshChangeType Type = bTopologyChanged ? EDynamicMeshChangeType::GeneralEdit : EDynamicMeshChangeType::DeformationEdit;
    const EFlags Flags = bTopologyChanged ? EFlags::Unknown : EFlags(uint8(EFlags::VertexPositions) | uint8(EFlags::NormalsTangents));
    FDynamicMeshChangeInfo Change{Type, Flags};
    Change.ChangeStampBefore = Container->GetMeshRef().GetChangeStamp();
    Container->EditMesh([&](FDynamicMesh3& Mesh) { ApplyToMesh(Mesh, bRevert); }, Type, Flags, true);
    // Both sides list the same ids, so either names everything the edit wrote.
    const std::vector<int32> Vertices = DrawnVerticesOf(*Container->GetMeshPtr(), After);
    Change.RegionVertices = &Vertices;
    Change.RegionTriangles = &After.TriangleIDs;
    Container->BroadcastChange(Change);
}

// ---- Recording -----------------------------------------------------------------------------------

void FMeshRegionChangeRecorder::Begin(FDynamicMesh3* InMesh)
{
    NextRound();
    Mesh = InMesh;
    Before = Mesh ? ShapedFor(*Mesh) : FMeshRegionState();
    ElementMarks.resize(Before.Overlays.size());
    bTopologyChanged = false;
}

void FMeshRegionChangeRecorder::NextRound()
{
    if (++Round != 0)
        return;
    // Once in 255 recordings the rounds start over, and the marks with them.
    for (std::vector<uint8>* Marks : {&VertexMarks, &TriangleMarks})
        std::fill(Marks->begin(), Marks->end(), uint8(0));
    for (std::vector<uint8>& Marks : ElementMarks)
        std::fill(Marks.begin(), Marks.end(), uint8(0));
    Round = 1;
}

bool FMeshRegionChangeRecorder::Mark(std::vector<uint8>& Marks, int32 ID)
{
    if (ID < 0)
        return false;
    if (Marks.size() <= size_t(ID))
        Marks.resize(size_t(ID) * 5 / 4 + 16, 0);
    if (Marks[size_t(ID)] == Round)
        return false;
    Marks[size_t(ID)] = Round;
    return true;
}

void FMeshRegionChangeRecorder::SaveVertices(const std::vector<int32>& VertexIDs)
{
    if (!Mesh)
        return;
    for (int32 VertexID : VertexIDs)
    {
        if (!Mark(VertexMarks, VertexID))
            continue;
        bool bLive = false;
        Before.Vertices.push_back(ReadVertex(*Mesh, VertexID, bLive));
        Before.VertexIDs.push_back(VertexID);
        Before.VertexLive.push_back(bLive ? 1 : 0);
    }
}

void FMeshRegionChangeRecorder::SaveElementsOfLastTriangle()
{
    ForEachOverlay(*Mesh, [&](auto& Overlay, size_t Index) {
        const FIndex3i Elements = Before.Overlays[Index].TriangleElements.back();
        for (int32 Corner = 0; Corner < 3; ++Corner)
            if (Mark(ElementMarks[Index], Elements[Corner]))
                ReadElement(Overlay, Elements[Corner], Before.Overlays[Index]);
    });
}

void FMeshRegionChangeRecorder::SaveTriangles(const std::vector<int32>& TriangleIDs)
{
    if (!Mesh)
        return;
    std::vector<int32> Corners;
    for (int32 TriangleID : TriangleIDs)
    {
        if (!Mark(TriangleMarks, TriangleID))
            continue;
        ReadTriangle(*Mesh, TriangleID, Before);
        SaveElementsOfLastTriangle();
        const FIndex3i& Triangle = Before.Triangles.back();
        if (Before.TriangleLive.back())
            Corners.insert(Corners.end(), {Triangle.A, Triangle.B, Triangle.C});
    }
    SaveVertices(Corners);
}

void FMeshRegionChangeRecorder::SaveTrianglesAround(const std::vector<int32>& TriangleIDs)
{
    if (!Mesh)
        return;
    // A vertex is a corner of several of the triangles; its ring is walked once.
    if (AroundVisit.size() < size_t(Mesh->MaxVertexID()))
        AroundVisit.resize(size_t(Mesh->MaxVertexID()) * 5 / 4 + 16, 0);
    ++AroundStamp;
    std::vector<int32> Around;
    for (int32 TriangleID : TriangleIDs)
    {
        if (!Mesh->IsTriangle(TriangleID))
            continue;
        const FIndex3i Triangle = Mesh->GetTriangle(TriangleID);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            if (AroundVisit[size_t(Triangle[Corner])] == AroundStamp)
                continue;
            AroundVisit[size_t(Triangle[Corner])] = AroundStamp;
            Mesh->EnumerateVertexTriangles(Triangle[Corner], [&](int32 Neighbour) { Around.push_back(Neighbour); });
        }
    }
    SaveTriangles(Around);
}

void FMeshRegionChangeRecorder::NoteTriangles(const std::vector<int32>& TriangleIDs)
{
    if (!Mesh)
        return;
    // Everything that existed before was saved before the edit reached it, so a triangle, vertex or
    // element seen here for the first time was made by the edit: it did not exist before. Marking it
    // now keeps later stamps from saving it as if it had.
    // A triangle id the edit freed may come back on a new triangle, whose corners are looked at too.
    for (int32 TriangleID : TriangleIDs)
    {
        if (Mark(TriangleMarks, TriangleID))
        {
            Before.TriangleIDs.push_back(TriangleID);
            Before.TriangleLive.push_back(0);
            Before.Triangles.push_back(FIndex3i::Invalid());
            Before.Groups.push_back(0);
            for (FMeshRegionState::FOverlay& Overlay : Before.Overlays)
                Overlay.TriangleElements.push_back(FIndex3i::Invalid());
            for (std::vector<int32>& Values : Before.TriangleValues)
                Values.push_back(0);
        }
        if (!Mesh->IsTriangle(TriangleID))
            continue;
        const FIndex3i Triangle = Mesh->GetTriangle(TriangleID);
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            if (!Mark(VertexMarks, Triangle[Corner]))
                continue;
            Before.VertexIDs.push_back(Triangle[Corner]);
            Before.VertexLive.push_back(0);
            Before.Vertices.emplace_back();
        }
        ForEachOverlay(*Mesh, [&](auto& Overlay, size_t Index) {
            if (!Overlay.IsSetTriangle(TriangleID))
                return;
            const FIndex3i Elements = Overlay.GetTriangle(TriangleID);
            for (int32 Corner = 0; Corner < 3; ++Corner)
            {
                if (!Mark(ElementMarks[Index], Elements[Corner]))
                    continue;
                FMeshRegionState::FOverlay& Saved = Before.Overlays[Index];
                Saved.ElementIDs.push_back(Elements[Corner]);
                Saved.ElementLive.push_back(0);
                Saved.Values.insert(Saved.Values.end(), size_t(Saved.ElementSize), 0.0f);
            }
        });
    }
}

std::unique_ptr<FMeshRegionChange> FMeshRegionChangeRecorder::End()
{
    if (!Mesh)
        return nullptr;
    FDynamicMesh3& Edited = *Mesh;
    // Only what differs now from its saved state is kept, on both sides alike. An edit that changed
    // topology saved a margin of triangles and vertices it then left as they were; all its overlay
    // elements stay (an element kept only by rewritten triangles is freed with them and must come back).
    // A deformation keeps every triangle, so their records go, and elements are kept by their values
    // (a vertex compared by its values alone).
    const FKeptEntries Vertices = KeepWhere(Before.VertexIDs.size(), &KeepVertex, [&](size_t Position) {
        bool bLive = false;
        const FVertexInfo Now = ReadVertex(Edited, Before.VertexIDs[Position], bLive);
        if (!bTopologyChanged)
            return !SameVertex(Before.Vertices[Position], Now);
        return Before.VertexLive[Position] != uint8(bLive ? 1 : 0) || (bLive && !SameVertex(Before.Vertices[Position], Now));
    });
    const FKeptEntries Triangles = KeepWhere(bTopologyChanged ? Before.TriangleIDs.size() : 0, &KeepTriangle,
                                             [&](size_t Position) { return TriangleDiffers(Edited, Before, Position); });
    KeepElement.resize(Before.Overlays.size());
    std::vector<FKeptEntries> Elements(Before.Overlays.size());
    ForEachOverlay(Edited, [&](auto& Overlay, size_t Layer) {
        const FMeshRegionState::FOverlay& Saved = Before.Overlays[Layer];
        Elements[Layer] = KeepWhere(Saved.ElementIDs.size(), bTopologyChanged ? nullptr : &KeepElement[Layer],
                                    [&](size_t Position) { return ElementDiffers(Overlay, Saved, Position); });
    });
    FMeshRegionState KeptBefore = ShapedFor(Edited);
    FMeshRegionState After = ShapedFor(Edited);
    FFinalSizes Sizes;
    Sizes.Size(KeptBefore, Vertices, Triangles, Elements);
    Sizes.Size(After, Vertices, Triangles, Elements);
    Sizes.Run();
    FFinalFill(Edited, Before, KeptBefore, After).Run(Vertices, Triangles, Elements);
    // An edit of overlay values alone (a normal turned where no vertex moved) is still an edit.
    const bool bEmpty = Vertices.Count() == 0 && Triangles.Count() == 0 &&
                        std::all_of(Elements.begin(), Elements.end(), [](const FKeptEntries& Kept) { return Kept.Count() == 0; });
    std::unique_ptr<FMeshRegionChange> Change =
        bEmpty ? nullptr : std::make_unique<FMeshRegionChange>(std::move(KeptBefore), std::move(After), bTopologyChanged);
    Before = FMeshRegionState();
    Mesh = nullptr;
    return Change;
}
