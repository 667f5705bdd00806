/*
 * Builds the result mesh of a boolean from a soup of source triangles and cut children, keeping,
 * flipping or dropping each one as its piece's use says. Kept triangles and used nodes are
 * numbered first and appended in bulk; then seam and cut vertices are flagged, and attributes are
 * carried over. FPlacedTriangle records tie each result triangle to its soup triangle and source,
 * which lets FAssembler copy or interpolate overlays once the geometry exists. Serial passes
 * assign the output slots before parallel passes fill them, so the order doesn't depend on thread
 * timing.
 */
#include "Operations/Boolean/BooleanAssembly.h"

#include "Async/ParallelFor.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <atomic>

#include <unordered_map>

namespace UE::Geometry
{
namespace
{
// One appended triangle and where it came from.
struct FPlacedTriangle
{
    // Values below NumGlobalTriangles are source triangles themselves; from there on, the excess
    // indexes Cut.Children.
    int32_t Soup;      // soup triangle index
    int32_t Source;    // global source triangle
    // Stays -1 until the bulk append has run; later passes skip negative values.
    int32_t ResultID;  // triangle id in the result, or a refusal code
    bool bFlipped;
};

// Identifies an interpolated element so that triangles meeting at a result vertex can share it. A
// and B hold either two source element ids, smaller first, or a negative code for the source
// triangle and -1.
struct FElementKey
{
    int32_t Vertex, Side, A, B;
    bool bFlipped;
    bool operator==(const FElementKey& O) const { return Vertex == O.Vertex && Side == O.Side && A == O.A && B == O.B && bFlipped == O.bFlipped; }
};
struct FElementKeyHash
{
    size_t operator()(const FElementKey& K) const
    {
        uint64_t H = uint64_t(uint32_t(K.Vertex)) * 0x9E3779B97F4A7C15ull;
        H ^= (uint64_t(uint32_t(K.A)) << 32 | uint32_t(K.B)) + 0x632BE59BD9B4E019ull + (H << 6) + (H >> 2);
        return size_t(H ^ (uint64_t(K.Side) << 1 | uint64_t(K.bFlipped)));
    }
};

// Carries overlay values from the source meshes to the placed triangles. It keeps only references,
// so its inputs must outlive it, and the ResultID values in Placed must be filled in before
// CopyOverlay is called.
class FAssembler
{
public:
    FAssembler(const FBooleanSoup& InSoup, const FSoupCut& InCut, const std::vector<FPlacedTriangle>& InPlaced, FDynamicMesh3& InResult)
        : Soup(InSoup), Cut(InCut), Placed(InPlaced), Result(InResult)
    {
    }

    // Copies or interpolates one overlay kind; GetLayer(Attributes) gives the layer of a set (or null),
    // const or not as the set is.
    template <typename OverlayType, typename GetLayerType> void CopyOverlay(GetLayerType&& GetLayer, bool bNegateWhenFlipped)
    {
        OverlayType* Out = GetLayer(Result.Attributes());
        if (!Out) return;
        // An entry stays null if that mesh is absent or lacks the layer; its triangles are then
        // left unset in the result overlay.
        const OverlayType* Src[2] = {nullptr, nullptr};
        for (int32_t Side = 0; Side < Soup.NumSides(); ++Side)
            if (Soup.Mesh(Side).HasAttributes()) Src[Side] = GetLayer(Soup.Mesh(Side).Attributes());
        // Maps source elements to result elements by side and by flipped state. The flipped state
        // needs its own map because the same normal may be wanted both as it is and negated.
        std::vector<int32_t> Copied[2][2];
        for (int32_t Side = 0; Side < 2; ++Side)
            if (Src[Side])
                for (auto& Map : Copied[Side]) Map.assign(size_t(Src[Side]->MaxElementID()), -1);
        std::unordered_map<FElementKey, int32_t, FElementKeyHash> Interpolated;

        for (const FPlacedTriangle& P : Placed)
        {
            if (P.ResultID < 0) continue;
            const int32_t Side = Soup.TriangleSide(P.Source);
            const OverlayType* S = Src[Side];
            const int32_t Local = P.Source - Soup.TriangleOffset(Side);
            if (!S || !S->IsSetTriangle(Local)) continue;
            const FIndex3i E = S->GetTriangle(Local);
            const FIndex3i V = Result.GetTriangle(P.ResultID);
            FIndex3i OutE;
            for (int32_t C = 0; C < 3; ++C)
            {
                // Result corner C came from soup corner C, or from the mirrored corner when flipped.
                const int32_t SoupCorner = P.bFlipped ? (C == 0 ? 0 : 3 - C) : C;
                // W weighs the corners of the source triangle in their original order, as E does,
                // so the two match even where the result corner V[C] is mirrored.
                const FVector3d W = CornerBary(P, SoupCorner);
                OutE[C] = ElementFor(*Out, *S, E, W, V[C], Side, P.bFlipped, bNegateWhenFlipped, Copied[Side][P.bFlipped ? 1 : 0], Interpolated,
                                     P.Source);
            }
            Out->SetTriangle(P.ResultID, OutE);
        }
    }

private:
    // An untouched triangle gives a unit weight, such as (0, 1, 0) for corner 1; a cut child
    // returns the weights stored for it.
    FVector3d CornerBary(const FPlacedTriangle& P, int32_t Corner) const
    {
        const int32_t NumGlobal = Soup.NumGlobalTriangles();
        if (P.Soup >= NumGlobal) return Cut.Children[size_t(P.Soup - NumGlobal)].Bary[Corner];
        FVector3d W(0, 0, 0);
        W[Corner] = 1.0;
        return W;
    }

    template <typename OverlayType>
    int32_t ElementFor(OverlayType& Out, const OverlayType& Src, const FIndex3i& E, const FVector3d& W, int32_t Vertex, int32_t Side, bool bFlipped,
                       bool bNegate, std::vector<int32_t>& Copied, std::unordered_map<FElementKey, int32_t, FElementKeyHash>& Interpolated,
                       int32_t SourceTriangle)
    {
        // One nonzero weight means a source corner, two a point on a source edge, three an
        // interior point. The comparison with zero is exact, so a tiny remainder counts as a used
        // corner.
        int32_t Used[3], NumUsed = 0;
        for (int32_t K = 0; K < 3; ++K)
            if (W[K] != 0.0) Used[NumUsed++] = K;
        const auto ValueOf = [&](int32_t Element) { return Src.GetElement(Element); };
        // Source corners are copied, not interpolated. Corners that shared an element in the
        // source share one in the result, and seams there stay split.
        if (NumUsed == 1 && W[Used[0]] == 1.0)
        {
            int32_t& Mapped = Copied[size_t(E[Used[0]])];
            if (Mapped < 0)
            {
                auto Value = ValueOf(E[Used[0]]);
                if (bFlipped && bNegate) Value = -Value;
                Mapped = Out.AppendElement(Value);
            }
            return Mapped;
        }
        // Default key for an interior point, shared only within one source triangle. Triangle 0
        // encodes as -1 and triangle 7 as -8, so it can't clash with element ids.
        FElementKey Key{Vertex, Side, -1 - SourceTriangle, -1, bFlipped};
        // Sorting lets the triangles on both sides of an edge agree: elements (8, 5) and (5, 8)
        // both become 5, 8. Across a seam the ids differ, so the two sides get separate elements.
        if (NumUsed == 2) Key = FElementKey{Vertex, Side, std::min(E[Used[0]], E[Used[1]]), std::max(E[Used[0]], E[Used[1]]), bFlipped};
        const auto Found = Interpolated.find(Key);
        if (Found != Interpolated.end()) return Found->second;
        auto Value = ValueOf(E.A) * float(W.X) + ValueOf(E.B) * float(W.Y) + ValueOf(E.C) * float(W.Z);
        // Blending unit vectors shortens them, so they are normalised again, but only for the
        // layer that asks for negation. Other layers keep the plain blend.
        if constexpr (std::is_same_v<decltype(Value), FVector3f>)
            if (bNegate) Value = Value.GetSafeNormal();
        if (bFlipped && bNegate) Value = -Value;
        const int32_t New = Out.AppendElement(Value);
        Interpolated.emplace(Key, New);
        return New;
    }

    const FBooleanSoup& Soup;
    const FSoupCut& Cut;
    const std::vector<FPlacedTriangle>& Placed;
    FDynamicMesh3& Result;
};

// The first mesh that has attributes sets the layer layout, so layers found only on the second are
// not added, with the exception of material ids. Triangle groups are enabled if either mesh has
// them.
void EnableResultLayers(const FBooleanSoup& Soup, FDynamicMesh3& Result)
{
    const FDynamicMesh3& A = Soup.Mesh(0);
    const FDynamicMesh3* B = Soup.NumSides() > 1 ? &Soup.Mesh(1) : nullptr;
    if (A.HasTriangleGroups() || (B && B->HasTriangleGroups())) Result.EnableTriangleGroups();
    const FDynamicMesh3* Layout = A.HasAttributes() ? &A : (B && B->HasAttributes() ? B : nullptr);
    if (!Layout) return;
    Result.EnableAttributes();
    Result.Attributes()->EnableMatchingAttributes(*Layout->Attributes());
    if (B && B->HasAttributes() && B->Attributes()->HasMaterialID()) Result.Attributes()->EnableMaterialID();
}

// A mesh without material ids counts as material 0. Only the second mesh is remapped, and only for
// ids the map covers: with a map of 4, 5, id 1 becomes 5 and id 2 stays 2.
int32_t SourceMaterial(const FBooleanSoup& Soup, int32_t Global, const FBooleanAssemblyOptions& Options)
{
    const int32_t Side = Soup.TriangleSide(Global);
    const FDynamicMesh3& M = Soup.Mesh(Side);
    const FDynamicMeshMaterialAttribute* Materials = M.HasAttributes() ? M.Attributes()->GetMaterialID() : nullptr;
    const int32_t Value = Materials ? Materials->GetValue(Global - Soup.TriangleOffset(Side)) : 0;
    if (Side == 1 && Value >= 0 && size_t(Value) < Options.SecondMaterialMap.size()) return Options.SecondMaterialMap[size_t(Value)];
    return Value;
}
} // namespace

void AssembleBooleanResult(const FBooleanSoup& Soup, const FSoupCut& Cut, const FSoupPieces& Pieces, const std::vector<EPieceUse>& Use,
                           const FBooleanAssemblyOptions& Options, FDynamicMesh3& Result, FBooleanAssemblyStats& Stats)
{
    Result = FDynamicMesh3();
    EnableResultLayers(Soup, Result);
    const int32_t NumGlobal = Soup.NumGlobalTriangles();
    // Moves the second mesh's groups past the first's so that equal ids don't merge. If MaxGroupID
    // is 5, group 2 of the second mesh becomes 7.
    const int32_t GroupOffset = Options.bOffsetSecondGroups ? Soup.Mesh(0).MaxGroupID() : 0;

    // Which soup triangles stay, and where each goes in the result (the first mesh's come first:
    // soup order is side order).
    const int32_t Total = Pieces.SoupTriangleCount();
    std::vector<int32_t> Slot(size_t(Total), -1);
    int32_t NumKept = 0;
    for (int32_t I = 0; I < Total; ++I)
    {
        const int32_t P = Pieces.PieceOfTriangle[size_t(I)];
        // Triangles without a piece are dropped too. Counting serially gives kept triangles
        // consecutive slots in soup order.
        if (P >= 0 && Use[size_t(P)] != EPieceUse::Drop) Slot[size_t(I)] = NumKept++;
    }
    // Triangles on different threads may mark the same node, hence atomics. Relaxed order is
    // enough because the only value stored is 1 and the flags are read after the parallel loop has
    // finished.
    std::vector<std::atomic<uint8_t>> bNodeUsed(size_t(Cut.NumNodes()));
    ParallelFor("BooleanUsedNodes", Total, 4096, [&](int32_t I) {
        if (Slot[size_t(I)] < 0) return;
        const FIndex3i N = SoupTriangleNodes(Soup, Cut, I);
        for (int32_t C = 0; C < 3; ++C) bNodeUsed[size_t(N[C])].store(1, std::memory_order_relaxed);
    });
    // Vertices in node order: the untouched vertices keep their relative order. Result is new, so the
    // bulk append gives the used nodes ids 0.. in node order.
    std::vector<int32_t> VertexOfNode(size_t(Cut.NumNodes()), -1);
    int32_t NumVertices = 0;
    for (int32_t Node = 0; Node < Cut.NumNodes(); ++Node)
        if (bNodeUsed[size_t(Node)].load(std::memory_order_relaxed)) VertexOfNode[size_t(Node)] = NumVertices++;
    std::vector<FVector3d> Positions(static_cast<size_t>(NumVertices));
    ParallelFor("BooleanVertexPositions", Cut.NumNodes(), 4096, [&](int32_t Node) {
        // Each used node has its own index in Positions, so these writes don't overlap.
        if (VertexOfNode[size_t(Node)] >= 0) Positions[size_t(VertexOfNode[size_t(Node)])] = SoupNodePosition(Soup, Cut, Node);
    });
    Result.AppendVertices(Positions);

    std::vector<FIndex3i> Triangles(static_cast<size_t>(NumKept));
    std::vector<int32_t> Groups(static_cast<size_t>(NumKept));
    std::vector<FPlacedTriangle> Placed(static_cast<size_t>(NumKept));
    ParallelFor("BooleanPlaceTriangles", Total, 4096, [&](int32_t I) {
        const int32_t At = Slot[size_t(I)];
        if (At < 0) return;
        const bool bFlipped = Use[size_t(Pieces.PieceOfTriangle[size_t(I)])] == EPieceUse::KeepFlipped;
        // A cut child takes its group, material and overlays from the source triangle it was cut
        // from.
        const int32_t Source = I < NumGlobal ? I : Cut.Children[size_t(I - NumGlobal)].Source;
        const FIndex3i Nodes = SoupTriangleNodes(Soup, Cut, I);
        FIndex3i Tri(VertexOfNode[size_t(Nodes.A)], VertexOfNode[size_t(Nodes.B)], VertexOfNode[size_t(Nodes.C)]);
        // Reverses the winding. CopyOverlay mirrors the corner order in the same way, so the two
        // must change together.
        if (bFlipped) std::swap(Tri.B, Tri.C);
        const int32_t Side = Soup.TriangleSide(Source);
        Triangles[size_t(At)] = Tri;
        Groups[size_t(At)] = Soup.Mesh(Side).GetTriangleGroup(Source - Soup.TriangleOffset(Side)) + (Side == 1 ? GroupOffset : 0);
        Placed[size_t(At)] = FPlacedTriangle{I, Source, -1, bFlipped};
    });
    std::vector<int32_t> Ids;
    Result.AppendTriangles(Triangles, Groups, Ids);
    Stats.NumRefusedTriangles = 0;
    for (size_t I = 0; I < Placed.size(); ++I)
    {
        // Ids runs parallel to Placed, which links each record to its result triangle or to a
        // negative refusal code.
        Placed[I].ResultID = Ids[I];
        // An exact double of a triangle already taken (coinciding sheets of one mesh) is simply dropped.
        Stats.NumRefusedTriangles += Ids[I] < 0 && Ids[I] != FDynamicMesh3::DuplicateTriangleID;
    }
    if (Result.HasTriangleGroups())
    {
        int32_t MaxGroup = 0;
        for (int32_t G : Groups) MaxGroup = std::max(MaxGroup, G);
        // Puts the group counter past the highest id just written, so that groups allocated later
        // don't collide with these.
        Result.SetGroupIDCounterAtLeast(MaxGroup + 1);
    }

    Stats.bSeamVertex.assign(size_t(Result.MaxVertexID()), 0);
    // Each cut edge packs two node ids into 64 bits, one per half: 3 in the upper and 8 in the
    // lower half mark nodes 3 and 8. Nodes that no kept triangle uses are passed over.
    for (uint64_t Edge : Cut.CutEdges)
        for (int32_t Node : {int32_t(Edge >> 32), int32_t(Edge & 0xFFFFFFFFu)})
            if (VertexOfNode[size_t(Node)] >= 0) Stats.bSeamVertex[size_t(VertexOfNode[size_t(Node)])] = 1;
    Stats.bCutVertex.assign(size_t(Result.MaxVertexID()), 0);
    // Nodes from NumGlobalVertices on were created by the cut, so this flags new vertices, whereas
    // bSeamVertex can also flag original ones lying on the cut.
    for (int32_t Node = Cut.NumGlobalVertices; Node < Cut.NumNodes(); ++Node)
        if (VertexOfNode[size_t(Node)] >= 0) Stats.bCutVertex[size_t(VertexOfNode[size_t(Node)])] = 1;

    // The statistics are complete by now, so a result without attributes can stop here.
    if (!Result.HasAttributes()) return;
    FDynamicMeshAttributeSet& Attributes = *Result.Attributes();
    FAssembler Assembler(Soup, Cut, Placed, Result);
    for (int32_t L = 0; L < Attributes.NumUVLayers(); ++L)
        Assembler.CopyOverlay<FDynamicMeshUVOverlay>([L](auto* S) { return S->GetUVLayer(L); }, false);
    // Only normal layer 0 is negated on flipped triangles and normalised after blending.
    for (int32_t L = 0; L < Attributes.NumNormalLayers(); ++L)
        Assembler.CopyOverlay<FDynamicMeshNormalOverlay>([L](auto* S) { return S->GetNormalLayer(L); }, L == 0);
    if (Attributes.HasPrimaryColors())
        Assembler.CopyOverlay<FDynamicMeshColorOverlay>([](auto* S) { return S->PrimaryColors(); }, false);

    FDynamicMeshMaterialAttribute* Materials = Attributes.GetMaterialID();
    for (const FPlacedTriangle& P : Placed)
    {
        if (P.ResultID < 0) continue;
        // Written before the attribute check below, so triangles from a mesh without attributes
        // still receive material 0, remapped where the second mesh's map applies.
        if (Materials) Materials->SetValue(P.ResultID, SourceMaterial(Soup, P.Source, Options));
        const int32_t Side = Soup.TriangleSide(P.Source);
        const FDynamicMesh3& M = Soup.Mesh(Side);
        if (!M.HasAttributes()) continue;
        // Layers are matched by index; where the source mesh lacks one, the result keeps the value
        // it already has.
        for (int32_t L = 0; L < Attributes.NumPolygroupLayers(); ++L)
            if (const FDynamicMeshPolygroupAttribute* Layer = M.Attributes()->GetPolygroupLayer(L))
                Attributes.GetPolygroupLayer(L)->SetValue(P.ResultID, Layer->GetValue(P.Source - Soup.TriangleOffset(Side)));
    }
}
} // namespace UE::Geometry
