#include "Changes/MeshRegionChange.h"

#include "Async/ParallelFor.h"
#include "Components/DynamicMeshComponent.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <functional>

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

/** Reads the triangle's current state into slot Index of State's sized arrays; safe from several
    threads for distinct slots. */
void ReadTriangleInto(FDynamicMesh3& Mesh, int32 TriangleID, FMeshRegionState& State, size_t Index)
{
    const bool bLive = Mesh.IsTriangle(TriangleID);
    State.TriangleLive[Index] = bLive ? 1 : 0;
    State.Triangles[Index] = bLive ? Mesh.GetTriangle(TriangleID) : FIndex3i::Invalid();
    State.Groups[Index] = bLive ? Mesh.GetTriangleGroup(TriangleID) : 0;
    ForEachOverlay(Mesh, [&](auto& Overlay, size_t Layer) {
        State.Overlays[Layer].TriangleElements[Index] =
            bLive && Overlay.IsSetTriangle(TriangleID) ? Overlay.GetTriangle(TriangleID) : FIndex3i::Invalid();
    });
    ForEachTriangleAttribute(Mesh, [&](auto& Attribute, size_t Layer) {
        State.TriangleValues[Layer][Index] = bLive ? Attribute.GetValue(TriangleID) : 0;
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

/** A deformation keeps every triangle, so only the vertices and elements whose values changed
    are kept (on both sides alike); the rest of the record is dropped. */
void KeepOnlyChangedValues(FMeshRegionState& Before, FMeshRegionState& After)
{
    size_t Kept = 0;
    for (size_t Index = 0; Index < Before.VertexIDs.size(); ++Index)
    {
        if (SameVertex(Before.Vertices[Index], After.Vertices[Index]))
            continue;
        for (FMeshRegionState* State : {&Before, &After})
        {
            State->VertexIDs[Kept] = State->VertexIDs[Index];
            State->VertexLive[Kept] = State->VertexLive[Index];
            State->Vertices[Kept] = State->Vertices[Index];
        }
        ++Kept;
    }
    for (FMeshRegionState* State : {&Before, &After})
    {
        State->VertexIDs.resize(Kept);
        State->VertexLive.resize(Kept);
        State->Vertices.resize(Kept);
        State->TriangleIDs.clear();
        State->TriangleLive.clear();
        State->Triangles.clear();
        State->Groups.clear();
        for (std::vector<int32>& Values : State->TriangleValues)
            Values.clear();
    }
    for (size_t Overlay = 0; Overlay < Before.Overlays.size(); ++Overlay)
    {
        FMeshRegionState::FOverlay& A = Before.Overlays[Overlay];
        FMeshRegionState::FOverlay& B = After.Overlays[Overlay];
        const size_t Size = size_t(A.ElementSize);
        size_t KeptElements = 0;
        for (size_t Index = 0; Index < A.ElementIDs.size(); ++Index)
        {
            if (std::equal(&A.Values[Index * Size], &A.Values[Index * Size] + Size, &B.Values[Index * Size]))
                continue;
            for (FMeshRegionState::FOverlay* State : {&A, &B})
            {
                State->ElementIDs[KeptElements] = State->ElementIDs[Index];
                State->ElementLive[KeptElements] = State->ElementLive[Index];
                std::copy_n(&State->Values[Index * Size], Size, &State->Values[KeptElements * Size]);
            }
            ++KeptElements;
        }
        for (FMeshRegionState::FOverlay* State : {&A, &B})
        {
            State->ElementIDs.resize(KeptElements);
            State->ElementLive.resize(KeptElements);
            State->Values.resize(KeptElements * Size);
            State->TriangleElements.clear();
        }
    }
    for (FMeshRegionState* State : {&Before, &After})
        State->ShrinkToFit();
}

bool SameTriangle(const FMeshRegionState& A, const FMeshRegionState& B, size_t Index)
{
    if (A.TriangleLive[Index] != B.TriangleLive[Index])
        return false;
    if (!A.TriangleLive[Index])
        return true;
    if (A.Triangles[Index] != B.Triangles[Index] || A.Groups[Index] != B.Groups[Index])
        return false;
    for (size_t Layer = 0; Layer < A.Overlays.size(); ++Layer)
        if (A.Overlays[Layer].TriangleElements[Index] != B.Overlays[Layer].TriangleElements[Index])
            return false;
    for (size_t Layer = 0; Layer < A.TriangleValues.size(); ++Layer)
        if (A.TriangleValues[Layer][Index] != B.TriangleValues[Layer][Index])
            return false;
    return true;
}

/** The positions, in order, whose entry is set in Keep. */
std::vector<uint32> KeptPositions(const std::vector<uint8>& Keep)
{
    std::vector<uint32> Kept;
    Kept.reserve(size_t(std::count(Keep.begin(), Keep.end(), uint8(1))));
    for (size_t Index = 0; Index < Keep.size(); ++Index)
        if (Keep[Index])
            Kept.push_back(uint32(Index));
    return Kept;
}

/** A job that replaces Values by its entries at the Kept positions, in an array of exactly that size
    (so no spare room is left to give back). */
template <typename T>
std::function<void()> KeepJob(std::vector<T>& Values, const std::vector<uint32>& Kept)
{
    return [&Values, &Kept] {
        std::vector<T> Out;
        Out.reserve(Kept.size());
        for (const uint32 Index : Kept)
            Out.push_back(Values[Index]);
        Values.swap(Out);
    };
}

/** A job that gives back the array's spare room. */
template <typename T>
std::function<void()> ShrinkJob(std::vector<T>& Values)
{
    return [&Values] { Values.shrink_to_fit(); };
}

/** An edit that changed topology saved a margin of triangles and vertices it then left as they
    were; those are dropped from both sides, so undo and redo rewrite only what differs. (Overlay
    elements all stay: an element kept only by rewritten triangles is freed with them and must come
    back.) Every array is compacted into one of its final size on a task of its own: a stroke's region
    is large, and copying it array by array, then again to give back the spare room, is most of the
    stroke's end. */
void KeepOnlyChangedTopology(FMeshRegionState& Before, FMeshRegionState& After)
{
    const size_t NumTriangles = Before.TriangleIDs.size();
    std::vector<uint8> KeepTriangle(NumTriangles, 0);
    ParallelFor("MeshRegionChangeSameTriangles", int32(NumTriangles), 4096,
                [&](int32 Index) { KeepTriangle[size_t(Index)] = SameTriangle(Before, After, size_t(Index)) ? 0 : 1; });
    const size_t NumVertices = Before.VertexIDs.size();
    std::vector<uint8> KeepVertex(NumVertices, 0);
    ParallelFor("MeshRegionChangeSameVertices", int32(NumVertices), 4096, [&](int32 Index) {
        const size_t At = size_t(Index);
        const bool bSame = Before.VertexLive[At] == After.VertexLive[At] &&
                           (!Before.VertexLive[At] || SameVertex(Before.Vertices[At], After.Vertices[At]));
        KeepVertex[At] = bSame ? 0 : 1;
    });
    const std::vector<uint32> KeptTriangles = KeptPositions(KeepTriangle);
    const std::vector<uint32> KeptVertices = KeptPositions(KeepVertex);
    std::vector<std::function<void()>> Jobs;
    for (FMeshRegionState* State : {&Before, &After})
    {
        Jobs.push_back(KeepJob(State->TriangleIDs, KeptTriangles));
        Jobs.push_back(KeepJob(State->TriangleLive, KeptTriangles));
        Jobs.push_back(KeepJob(State->Triangles, KeptTriangles));
        Jobs.push_back(KeepJob(State->Groups, KeptTriangles));
        for (std::vector<int32>& Values : State->TriangleValues)
            Jobs.push_back(KeepJob(Values, KeptTriangles));
        Jobs.push_back(KeepJob(State->VertexIDs, KeptVertices));
        Jobs.push_back(KeepJob(State->VertexLive, KeptVertices));
        Jobs.push_back(KeepJob(State->Vertices, KeptVertices));
        for (FMeshRegionState::FOverlay& Overlay : State->Overlays)
        {
            Jobs.push_back(KeepJob(Overlay.TriangleElements, KeptTriangles));
            Jobs.push_back(ShrinkJob(Overlay.ElementIDs));
            Jobs.push_back(ShrinkJob(Overlay.ElementLive));
            Jobs.push_back(ShrinkJob(Overlay.Values));
        }
    }
    RunSideBySide(Jobs);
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
    ClearMarks();
    Mesh = InMesh;
    Before = Mesh ? ShapedFor(*Mesh) : FMeshRegionState();
    ElementMarks.resize(Before.Overlays.size());
    MarkedElements.resize(Before.Overlays.size());
    bTopologyChanged = false;
}

bool FMeshRegionChangeRecorder::Mark(std::vector<uint8>& Marks, std::vector<int32>& Marked, int32 ID)
{
    if (ID < 0)
        return false;
    if (Marks.size() <= size_t(ID))
        Marks.resize(size_t(ID) * 5 / 4 + 16, 0);
    if (Marks[size_t(ID)])
        return false;
    Marks[size_t(ID)] = 1;
    Marked.push_back(ID);
    return true;
}

void FMeshRegionChangeRecorder::ClearMarks()
{
    for (int32 ID : MarkedVertices)
        VertexMarks[size_t(ID)] = 0;
    for (int32 ID : MarkedTriangles)
        TriangleMarks[size_t(ID)] = 0;
    for (size_t Overlay = 0; Overlay < MarkedElements.size(); ++Overlay)
        for (int32 ID : MarkedElements[Overlay])
            ElementMarks[Overlay][size_t(ID)] = 0;
    MarkedVertices.clear();
    MarkedTriangles.clear();
    for (std::vector<int32>& Marked : MarkedElements)
        Marked.clear();
}

void FMeshRegionChangeRecorder::SaveVertices(const std::vector<int32>& VertexIDs)
{
    if (!Mesh)
        return;
    for (int32 VertexID : VertexIDs)
    {
        if (!Mark(VertexMarks, MarkedVertices, VertexID))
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
            if (Mark(ElementMarks[Index], MarkedElements[Index], Elements[Corner]))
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
        if (!Mark(TriangleMarks, MarkedTriangles, TriangleID))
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
        if (Mark(TriangleMarks, MarkedTriangles, TriangleID))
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
            if (!Mark(VertexMarks, MarkedVertices, Triangle[Corner]))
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
                if (!Mark(ElementMarks[Index], MarkedElements[Index], Elements[Corner]))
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
    FMeshRegionState After = ShapedFor(Edited);
    // A deformation keeps its triangles, whose records are dropped below: they are not read again.
    if (bTopologyChanged)
    {
        const size_t NumTriangles = Before.TriangleIDs.size();
        After.TriangleIDs = Before.TriangleIDs;
        After.TriangleLive.resize(NumTriangles);
        After.Triangles.resize(NumTriangles);
        After.Groups.resize(NumTriangles);
        for (FMeshRegionState::FOverlay& Overlay : After.Overlays)
            Overlay.TriangleElements.resize(NumTriangles);
        for (std::vector<int32>& Values : After.TriangleValues)
            Values.resize(NumTriangles);
        ParallelFor("MeshRegionChangeTriangles", int32(NumTriangles), 1024,
                    [&](int32 Index) { ReadTriangleInto(Edited, After.TriangleIDs[size_t(Index)], After, size_t(Index)); });
    }
    // The after side of a large region is read in parallel; each entry has its own slot.
    const size_t NumVertices = Before.VertexIDs.size();
    After.VertexIDs = Before.VertexIDs;
    After.VertexLive.assign(NumVertices, 0);
    After.Vertices.resize(NumVertices);
    ParallelFor("MeshRegionChangeVertices", int32(NumVertices), 1024, [&](int32 Index) {
        bool bLive = false;
        After.Vertices[size_t(Index)] = ReadVertex(Edited, After.VertexIDs[size_t(Index)], bLive);
        After.VertexLive[size_t(Index)] = bLive ? 1 : 0;
    });
    ForEachOverlay(Edited, [&](auto& Overlay, size_t Index) {
        const FMeshRegionState::FOverlay& Saved = Before.Overlays[Index];
        FMeshRegionState::FOverlay& Read = After.Overlays[Index];
        const size_t Size = size_t(Read.ElementSize);
        Read.ElementIDs = Saved.ElementIDs;
        Read.ElementLive.assign(Saved.ElementIDs.size(), 0);
        Read.Values.assign(Saved.ElementIDs.size() * Size, 0.0f);
        ParallelFor("MeshRegionChangeElements", int32(Saved.ElementIDs.size()), 1024, [&](int32 Element) {
            const int32 ElementID = Read.ElementIDs[size_t(Element)];
            if (!Overlay.IsElement(ElementID))
                return;
            Read.ElementLive[size_t(Element)] = 1;
            Overlay.GetElement(ElementID, &Read.Values[size_t(Element) * Size]);
        });
    });
    if (bTopologyChanged)
        KeepOnlyChangedTopology(Before, After);
    else
    {
        KeepOnlyChangedValues(Before, After);
    }
    // An edit of overlay values alone (a normal turned where no vertex moved) is still an edit.
    const bool bEmpty = Before.VertexIDs.empty() && Before.TriangleIDs.empty() &&
                        std::all_of(Before.Overlays.begin(), Before.Overlays.end(),
                                    [](const FMeshRegionState::FOverlay& Overlay) { return Overlay.ElementIDs.empty(); });
    std::unique_ptr<FMeshRegionChange> Change =
        bEmpty ? nullptr : std::make_unique<FMeshRegionChange>(std::move(Before), std::move(After), bTopologyChanged);
    ClearMarks();
    Before = FMeshRegionState();
    Mesh = nullptr;
    return Change;
}
