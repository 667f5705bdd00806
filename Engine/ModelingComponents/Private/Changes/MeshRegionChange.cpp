#include "Changes/MeshRegionChange.h"

#include "Async/ParallelFor.h"
#include "Components/DynamicMeshComponent.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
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

/** Sets the overlay corners of State's triangles, once they are all in the mesh. Each overlay is
    independent of the others and of the triangle attributes, so a bulk set per overlay (checked and
    written in parallel) leaves exactly what setting each triangle right after its insertion leaves. */
void RestoreOverlayTriangles(FDynamicMesh3& Mesh, const FMeshRegionState& State)
{
    std::vector<std::function<void()>> Layers;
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
    RunSideBySide(Layers);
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

/** Puts back the triangles of State: the region's current triangles go, State's come in under their ids. */
void RestoreTopology(FDynamicMesh3& Mesh, const FMeshRegionState& State)
{
    Mesh.RemoveTriangles(State.TriangleIDs);
    const auto RestoreVertices = [&Mesh, &State] {
        for (size_t Index = 0; Index < State.VertexIDs.size(); ++Index)
        {
            const int32 VertexID = State.VertexIDs[Index];
            if (!State.VertexLive[Index] && Mesh.IsVertex(VertexID))
                Mesh.RemoveVertex(VertexID);
            else if (State.VertexLive[Index] && !Mesh.IsVertex(VertexID))
                Mesh.InsertVertex(VertexID, State.Vertices[Index]);
        }
    };
    // The vertices go and come back beside the overlays' elements, which are the overlays' own, unless
    // a vertex to remove still has triangles (a record of a damaged mesh): those go with it first,
    // taking their elements.
    bool bVerticesFree = true;
    for (size_t Index = 0; Index < State.VertexIDs.size() && bVerticesFree; ++Index)
        bVerticesFree = State.VertexLive[Index] || !Mesh.IsReferencedVertex(State.VertexIDs[Index]);
    std::vector<std::function<void()>> Layers;
    if (bVerticesFree)
        Layers.push_back(RestoreVertices);
    else
        RestoreVertices();
    // Elements only the region used were freed with its triangles; those State had come back.
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t OverlayIndex) {
        Layers.push_back([&Overlay, &Saved = State.Overlays[OverlayIndex]] {
            for (size_t Index = 0; Index < Saved.ElementIDs.size(); ++Index)
                if (Saved.ElementLive[Index] && !Overlay.IsElement(Saved.ElementIDs[Index]))
                    Overlay.InsertElement(Saved.ElementIDs[Index], &Saved.Values[Index * size_t(Saved.ElementSize)]);
        });
    });
    RunSideBySide(Layers);
    const bool bAllInserted = InsertTriangles(Mesh, State);
    RestoreTriangleValues(Mesh, State, bAllInserted);
    RestoreOverlayTriangles(Mesh, State);
}

/** Writes State's vertex values and element values, the vertices and each overlay side by side. */
void RestoreValues(FDynamicMesh3& Mesh, const FMeshRegionState& State)
{
    std::vector<std::function<void()>> Parts;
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
    RunSideBySide(Parts);
}

bool SameVertex(const FVertexInfo& A, const FVertexInfo& B)
{
    return A.Position == B.Position && A.Normal == B.Normal && A.Color == B.Color && A.UV == B.UV;
}

/** Sets Keep[Index] where the saved vertex no longer matches the mesh. With bLifeCounts a vertex that
    came or went differs too, and one dead on both sides does not; without, the values alone are
    compared (a dead vertex reads as the default record). */
void FlagChangedVertices(FDynamicMesh3& Mesh, const FMeshRegionState& Saved, bool bLifeCounts, std::vector<uint8>& Keep)
{
    ParallelFor("MeshRegionChangeSameVertices", int32(Saved.VertexIDs.size()), 4096, [&](int32 Index) {
        const size_t At = size_t(Index);
        bool bLive = false;
        const FVertexInfo Now = ReadVertex(Mesh, Saved.VertexIDs[At], bLive);
        const bool bSame = bLifeCounts ? Saved.VertexLive[At] == uint8(bLive ? 1 : 0) && (!bLive || SameVertex(Saved.Vertices[At], Now))
                                       : SameVertex(Saved.Vertices[At], Now);
        Keep[At] = bSame ? 0 : 1;
    });
}

/** Sets Keep[Index] where the saved triangle no longer matches the mesh: it came or went, or, alive on
    both sides, its corners, group, overlay corners or a triangle attribute changed. */
void FlagChangedTriangles(FDynamicMesh3& Mesh, const FMeshRegionState& Saved, std::vector<uint8>& Keep)
{
    const int32 Num = int32(Saved.TriangleIDs.size());
    ParallelFor("MeshRegionChangeSameTriangles", Num, 4096, [&](int32 Index) {
        const size_t At = size_t(Index);
        const int32 TriangleID = Saved.TriangleIDs[At];
        const bool bLive = Mesh.IsTriangle(TriangleID);
        Keep[At] = Saved.TriangleLive[At] != uint8(bLive ? 1 : 0) ||
                   (bLive && (Saved.Triangles[At] != Mesh.GetTriangle(TriangleID) || Saved.Groups[At] != Mesh.GetTriangleGroup(TriangleID)));
    });
    // Only triangles alive on both sides and alike so far are looked at further.
    const auto StillSame = [&](size_t At) { return !Keep[At] && Saved.TriangleLive[At]; };
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t Layer) {
        const std::vector<FIndex3i>& Elements = Saved.Overlays[Layer].TriangleElements;
        ParallelFor("MeshRegionChangeSameCorners", Num, 4096, [&](int32 Index) {
            const size_t At = size_t(Index);
            const int32 TriangleID = Saved.TriangleIDs[At];
            if (StillSame(At))
                Keep[At] = Elements[At] != (Overlay.IsSetTriangle(TriangleID) ? Overlay.GetTriangle(TriangleID) : FIndex3i::Invalid());
        });
    });
    ForEachTriangleAttribute(Mesh, [&](auto& Attribute, size_t Layer) {
        const std::vector<int32>& Values = Saved.TriangleValues[Layer];
        ParallelFor("MeshRegionChangeSameValues", Num, 4096, [&](int32 Index) {
            const size_t At = size_t(Index);
            if (StillSame(At))
                Keep[At] = Values[At] != Attribute.GetValue(Saved.TriangleIDs[At]);
        });
    });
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

/** Sets Keep[Index] where the saved element's value is no longer the overlay's. */
template <int N>
void FlagChangedElements(const TDynamicMeshOverlay<float, N>& Overlay, const FMeshRegionState::FOverlay& Saved, std::vector<uint8>& Keep)
{
    ParallelFor("MeshRegionChangeSameElements", int32(Saved.ElementIDs.size()), 4096, [&](int32 Index) {
        const size_t At = size_t(Index);
        float Now[N];
        ReadElementValue(Overlay, Saved.ElementIDs[At], Now);
        Keep[At] = std::equal(Now, Now + N, &Saved.Values[At * N]) ? 0 : 1;
    });
}

/** The entries of a saved side that stay, by blocks of positions: each block knows where its first
    kept entry goes, so every block of every array is written on its own. */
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

/** The first Num entries whose Keep is set, or all Num without Keep; counted by blocks in parallel. */
FKeptEntries KeptEntries(size_t Num, const std::vector<uint8>* Keep)
{
    FKeptEntries Kept;
    Kept.Keep = Keep;
    Kept.Num = Num;
    const size_t NumBlocks = (Num + FKeptEntries::BlockSize - 1) / FKeptEntries::BlockSize;
    Kept.Offsets.assign(NumBlocks + 1, 0);
    ParallelFor("MeshRegionChangeCountKept", int32(NumBlocks), 1, [&](int32 Block) {
        const size_t Begin = size_t(Block) * FKeptEntries::BlockSize, End = std::min(Num, Begin + FKeptEntries::BlockSize);
        Kept.Offsets[size_t(Block) + 1] =
            Keep ? size_t(std::count(Keep->begin() + std::ptrdiff_t(Begin), Keep->begin() + std::ptrdiff_t(End), uint8(1))) : End - Begin;
    });
    std::partial_sum(Kept.Offsets.begin(), Kept.Offsets.end(), Kept.Offsets.begin());
    return Kept;
}

/** Faults in the whole pages of every range on all workers, a megabyte at a time; the contents are
    untouched. A recorded region is tens of megabytes of new memory, and the kernel's zeroing of it,
    a page at a time on the thread that first writes it, would cost more than everything else. */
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

/** Builds the final arrays of a recorded edit. Every array is sized once, exactly (no spare room to
    give back), its memory faulted in by all workers and the arrays zeroed side by side, and then filled
    by blocks of entries in parallel: a stroke's region is large, reading the mesh at its ids is
    scattered, and building it array by array, or in full first and compacted after, is most of the
    stroke's end. */
class FRegionArrays
{
public:
    /** Out (empty) becomes Value(Position) for each kept position, in order. */
    template <typename T, typename ValueType>
    void Gather(std::vector<T>& Out, const FKeptEntries& Kept, ValueType Value)
    {
        Add(Out, Kept, 1, [&Out, &Kept, Value](size_t Block) {
            Kept.ForEachInBlock(Block, [&](size_t Position, size_t Index) { Out[Index] = Value(Position); });
        });
    }

    /** Out (empty) becomes Size values per kept position, written by Read(Position, Destination). */
    template <typename ReadType>
    void GatherRuns(std::vector<float>& Out, const FKeptEntries& Kept, size_t Size, ReadType Read)
    {
        Add(Out, Kept, Size, [&Out, &Kept, Size, Read](size_t Block) {
            Kept.ForEachInBlock(Block, [&](size_t Position, size_t Index) { Read(Position, &Out[Index * Size]); });
        });
    }

    /** Out (empty) becomes Source's kept entries; when that is all of them and Source has no spare
        room, Source itself is taken. */
    template <typename T>
    void Keep(std::vector<T>& Out, std::vector<T>& Source, const FKeptEntries& Kept)
    {
        if (Kept.Count() == Source.size() && Source.capacity() == Source.size())
            Takes.push_back([&Out, &Source] { Out.swap(Source); });
        else
            Gather(Out, Kept, [&Source](size_t Position) { return Source[Position]; });
    }

    /** Out (empty) becomes Source's runs of Size values at the kept positions. */
    void KeepRuns(std::vector<float>& Out, std::vector<float>& Source, const FKeptEntries& Kept, size_t Size)
    {
        if (Kept.Count() * Size == Source.size() && Source.capacity() == Source.size())
            Takes.push_back([&Out, &Source] { Out.swap(Source); });
        else
            GatherRuns(Out, Kept, Size, [&Source, Size](size_t Position, float* To) { std::copy_n(&Source[Position * Size], Size, To); });
    }

    /** Builds the arrays, then takes those taken whole (which the fills may have read). */
    void Run()
    {
        std::vector<std::pair<void*, size_t>> Ranges;
        std::vector<std::function<void()>> Sizes;
        std::vector<std::pair<size_t, size_t>> Blocks;  // (array, block)
        for (size_t Index = 0; Index < Arrays.size(); ++Index)
        {
            Ranges.push_back(Arrays[Index].Reserve());
            Sizes.push_back(Arrays[Index].Resize);
            for (size_t Block = 0; Block < Arrays[Index].Kept->NumBlocks(); ++Block)
                Blocks.emplace_back(Index, Block);
        }
        PrefaultPages(Ranges);
        RunSideBySide(Sizes);
        ParallelFor("MeshRegionChangeFill", int32(Blocks.size()), 1,
                    [&](int32 At) { Arrays[Blocks[size_t(At)].first].Fill(Blocks[size_t(At)].second); });
        for (const std::function<void()>& Take : Takes)
            Take();
    }

private:
    struct FArray
    {
        const FKeptEntries* Kept;
        /** Allocates the array's final room; gives its bytes. */
        std::function<std::pair<void*, size_t>()> Reserve;
        std::function<void()> Resize;
        std::function<void(size_t)> Fill;
    };

    template <typename T, typename FillType>
    void Add(std::vector<T>& Out, const FKeptEntries& Kept, size_t Size, FillType Fill)
    {
        const size_t Num = Kept.Count() * Size;
        Arrays.push_back({&Kept,
                          [&Out, Num] {
                              Out.reserve(Num);
                              return std::pair<void*, size_t>(Out.data(), Num * sizeof(T));
                          },
                          [&Out, Num] { Out.resize(Num); }, std::move(Fill)});
    }

    std::vector<FArray> Arrays;
    std::vector<std::function<void()>> Takes;
};

/** The saved side's kept entries, into Out (shaped like it). */
void KeepSaved(FMeshRegionState& Saved, FMeshRegionState& Out, const FKeptEntries& Vertices, const FKeptEntries& Triangles,
               const std::vector<FKeptEntries>& Elements, FRegionArrays& Arrays)
{
    Arrays.Keep(Out.VertexIDs, Saved.VertexIDs, Vertices);
    Arrays.Keep(Out.VertexLive, Saved.VertexLive, Vertices);
    Arrays.Keep(Out.Vertices, Saved.Vertices, Vertices);
    Arrays.Keep(Out.TriangleIDs, Saved.TriangleIDs, Triangles);
    Arrays.Keep(Out.TriangleLive, Saved.TriangleLive, Triangles);
    Arrays.Keep(Out.Triangles, Saved.Triangles, Triangles);
    Arrays.Keep(Out.Groups, Saved.Groups, Triangles);
    for (size_t Layer = 0; Layer < Saved.TriangleValues.size(); ++Layer)
        Arrays.Keep(Out.TriangleValues[Layer], Saved.TriangleValues[Layer], Triangles);
    for (size_t Layer = 0; Layer < Saved.Overlays.size(); ++Layer)
    {
        FMeshRegionState::FOverlay& From = Saved.Overlays[Layer];
        FMeshRegionState::FOverlay& To = Out.Overlays[Layer];
        Arrays.Keep(To.TriangleElements, From.TriangleElements, Triangles);
        Arrays.Keep(To.ElementIDs, From.ElementIDs, Elements[Layer]);
        Arrays.Keep(To.ElementLive, From.ElementLive, Elements[Layer]);
        Arrays.KeepRuns(To.Values, From.Values, Elements[Layer], size_t(From.ElementSize));
    }
}

/** The mesh's current state of the saved side's kept entries, into Out (shaped like it). */
void ReadCurrent(FDynamicMesh3& Mesh, const FMeshRegionState& Saved, FMeshRegionState& Out, const FKeptEntries& Vertices,
                 const FKeptEntries& Triangles, const std::vector<FKeptEntries>& Elements, FRegionArrays& Arrays)
{
    const auto VertexID = [&Saved](size_t Position) { return Saved.VertexIDs[Position]; };
    Arrays.Gather(Out.VertexIDs, Vertices, VertexID);
    Arrays.Gather(Out.VertexLive, Vertices, [&Mesh, VertexID](size_t Position) { return uint8(Mesh.IsVertex(VertexID(Position)) ? 1 : 0); });
    Arrays.Gather(Out.Vertices, Vertices, [&Mesh, VertexID](size_t Position) {
        bool bLive = false;
        return ReadVertex(Mesh, VertexID(Position), bLive);
    });
    const auto TriangleID = [&Saved](size_t Position) { return Saved.TriangleIDs[Position]; };
    const auto Live = [&Mesh, TriangleID](size_t Position) { return Mesh.IsTriangle(TriangleID(Position)); };
    Arrays.Gather(Out.TriangleIDs, Triangles, TriangleID);
    Arrays.Gather(Out.TriangleLive, Triangles, [Live](size_t Position) { return uint8(Live(Position) ? 1 : 0); });
    Arrays.Gather(Out.Triangles, Triangles, [&Mesh, TriangleID, Live](size_t Position) {
        return Live(Position) ? Mesh.GetTriangle(TriangleID(Position)) : FIndex3i::Invalid();
    });
    Arrays.Gather(Out.Groups, Triangles, [&Mesh, TriangleID, Live](size_t Position) {
        return Live(Position) ? Mesh.GetTriangleGroup(TriangleID(Position)) : 0;
    });
    ForEachTriangleAttribute(Mesh, [&](auto& Attribute, size_t Layer) {
        Arrays.Gather(Out.TriangleValues[Layer], Triangles, [&Attribute, TriangleID, Live](size_t Position) {
            return Live(Position) ? Attribute.GetValue(TriangleID(Position)) : 0;
        });
    });
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t Layer) {
        const FMeshRegionState::FOverlay& From = Saved.Overlays[Layer];
        FMeshRegionState::FOverlay& To = Out.Overlays[Layer];
        Arrays.Gather(To.TriangleElements, Triangles, [&Overlay, TriangleID, Live](size_t Position) {
            const int32 ID = TriangleID(Position);
            return Live(Position) && Overlay.IsSetTriangle(ID) ? Overlay.GetTriangle(ID) : FIndex3i::Invalid();
        });
        const FKeptEntries& Kept = Elements[Layer];
        const auto ElementID = [&From](size_t Position) { return From.ElementIDs[Position]; };
        Arrays.Gather(To.ElementIDs, Kept, ElementID);
        Arrays.Gather(To.ElementLive, Kept, [&Overlay, ElementID](size_t Position) { return uint8(Overlay.IsElement(ElementID(Position)) ? 1 : 0); });
        Arrays.GatherRuns(To.Values, Kept, size_t(To.ElementSize), [&Overlay, ElementID](size_t Position, float* Value) {
            ReadElementValue(Overlay, ElementID(Position), Value);
        });
    });
}

/** The vertices whose drawing the state's write reaches: its own, and those owning an element it
    wrote (a normal can change where the position did not). Each once. */
std::vector<int32> DrawnVerticesOf(FDynamicMesh3& Mesh, const FMeshRegionState& State)
{
    std::vector<int32> Vertices = State.VertexIDs;
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t Index) {
        for (const int32 ElementID : State.Overlays[Index].ElementIDs)
            if (Overlay.IsElement(ElementID))
                Vertices.push_back(Overlay.GetParentVertex(ElementID));
    });
    std::sort(Vertices.begin(), Vertices.end());
    Vertices.erase(std::unique(Vertices.begin(), Vertices.end()), Vertices.end());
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
    if (bTopologyChanged)
        RestoreTopology(Mesh, State);
    RestoreValues(Mesh, State);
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
    // A deformation keeps every triangle, so their records go, and elements are kept by their values.
    KeepVertex.resize(Before.VertexIDs.size());
    FlagChangedVertices(Edited, Before, bTopologyChanged, KeepVertex);
    const FKeptEntries Vertices = KeptEntries(Before.VertexIDs.size(), &KeepVertex);
    FKeptEntries Triangles;
    if (bTopologyChanged)
    {
        KeepTriangle.resize(Before.TriangleIDs.size());
        FlagChangedTriangles(Edited, Before, KeepTriangle);
        Triangles = KeptEntries(Before.TriangleIDs.size(), &KeepTriangle);
    }
    KeepElement.resize(Before.Overlays.size());
    std::vector<FKeptEntries> Elements(Before.Overlays.size());
    ForEachOverlay(Edited, [&](auto& Overlay, size_t Layer) {
        const FMeshRegionState::FOverlay& Saved = Before.Overlays[Layer];
        if (bTopologyChanged)
        {
            Elements[Layer] = KeptEntries(Saved.ElementIDs.size(), nullptr);
            return;
        }
        KeepElement[Layer].resize(Saved.ElementIDs.size());
        FlagChangedElements(Overlay, Saved, KeepElement[Layer]);
        Elements[Layer] = KeptEntries(Saved.ElementIDs.size(), &KeepElement[Layer]);
    });
    FMeshRegionState KeptBefore = ShapedFor(Edited);
    FMeshRegionState After = ShapedFor(Edited);
    FRegionArrays Arrays;
    ReadCurrent(Edited, Before, After, Vertices, Triangles, Elements, Arrays);
    KeepSaved(Before, KeptBefore, Vertices, Triangles, Elements, Arrays);
    Arrays.Run();
    // An edit of overlay values alone (a normal turned where no vertex moved) is still an edit.
    const bool bEmpty = Vertices.Count() == 0 && Triangles.Count() == 0 &&
                        std::all_of(Elements.begin(), Elements.end(), [](const FKeptEntries& Kept) { return Kept.Count() == 0; });
    std::unique_ptr<FMeshRegionChange> Change =
        bEmpty ? nullptr : std::make_unique<FMeshRegionChange>(std::move(KeptBefore), std::move(After), bTopologyChanged);
    Before = FMeshRegionState();
    Mesh = nullptr;
    return Change;
}
