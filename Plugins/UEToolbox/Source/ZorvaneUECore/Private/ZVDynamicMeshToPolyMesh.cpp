/*
 * Turns each polygroup of a dynamic mesh into a single face of a poly mesh whose vertices are the
 * corners of the group topology. PlanFaces lists the corners of each face, FChannelPlans picks the
 * overlay elements for those corners, and EmitPolyMesh writes the result. Planning is complete
 * before any writing starts, so a failed conversion leaves the output mesh untouched. Corner
 * indices in the plan double as vertex indices of the output, which holds because EmitPolyMesh
 * appends one vertex per topology corner in the same order.
 */
#include "ZVDynamicMeshToPolyMesh.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "GroupTopology.h"

#include <algorithm>
#include <unordered_map>

using namespace UE::Geometry;

namespace
{
constexpr int32_t MultipleLoopsCode = 0;
constexpr int32_t DegenerateFaceCode = 1;
constexpr const char* MultipleLoopsText =
    "A Polygroup Face with multiple boundary loops was found. This face cannot be converted to a simple polygon.";
constexpr const char* DegenerateFaceText =
    "A Polygroup Face bounded by only 1 or 2 Polygroup Edges was found. This face would result in a degenerate polygon.";

// A face to emit: its group and its corners, a range of FFacePlan::Corners.
struct FPlannedFace
{
    int32_t GroupID = 0;
    int32_t FirstCorner = 0;
    int32_t NumCorners = 0;
};

// All faces share one corner array: a face of 4 corners followed by one of 3 gives FirstCorner 0
// and 4, and Corners holds 7 entries.
struct FFacePlan
{
    std::vector<FPlannedFace> Faces;
    std::vector<int32_t> Corners;  // topology corner indices, face after face
};

// Corners of a loop of group edges, walking the loop in order: both ends of the first edge, oriented so
// that the second edge continues from the last one, then the far end of every further edge but the last.
void AppendLoopCorners(const FGroupTopology& Topology, const std::vector<int32_t>& Loop, std::vector<int32_t>& OutCorners)
{
    // Loop[1] is read below, so the loop needs at least two edges; PlanFaces passes three or more.
    // Traced for edges with ends (2,1), (2,3), (3,1): Previous starts as 1, the second edge lacks
    // 1, so the swap gives Start 1 and Previous 2; the walk then adds 3, and the result is 1, 2,
    // 3.
    const FIndex2i First = Topology.Edges[size_t(Loop[0])].EndpointCorners;
    int32_t Previous = First.B;
    int32_t Start = First.A;
    const FIndex2i Second = Topology.Edges[size_t(Loop[1])].EndpointCorners;
    // The first edge may be stored against the walking direction. After the swap, Previous is the
    // end it shares with the second edge.
    if (Second.A != Previous && Second.B != Previous)
    {
        std::swap(Previous, Start);
    }
    OutCorners.push_back(Start);
    OutCorners.push_back(Previous);
    // The last edge is left out because it leads back to Start, which is already in the list. A
    // loop of n edges thus gives n corners.
    for (size_t Index = 1; Index + 1 < Loop.size(); ++Index)
    {
        const FIndex2i Ends = Topology.Edges[size_t(Loop[Index])].EndpointCorners;
        Previous = Ends.A == Previous ? Ends.B : Ends.A;
        OutCorners.push_back(Previous);
    }
}

// False when some face has not exactly one boundary loop; degenerate faces are reported and left out.
bool PlanFaces(const FGroupTopology& Topology, FFacePlan& Plan, ZV::ResultMessages* Messages)
{
    Plan.Faces.reserve(Topology.Groups.size());
    for (const FGroupTopology::FGroup& Group : Topology.Groups)
    {
        // A group without any boundary, such as one covering a closed sphere, ends up here too and
        // stops the whole conversion with the same message.
        if (Group.Boundaries.size() != 1)
        {
            ZV::ResultMessages::AddUniqueError(Messages, MultipleLoopsCode, MultipleLoopsText);
            return false;
        }
        const std::vector<int32_t>& Loop = Group.Boundaries[0].GroupEdges;
        // Unlike the loop check above, this drops just the one face and the conversion goes on. It
        // also guarantees the edges that AppendLoopCorners reads.
        if (Loop.size() <= 2)
        {
            ZV::ResultMessages::AddUniqueError(Messages, DegenerateFaceCode, DegenerateFaceText);
            continue;
        }
        FPlannedFace Face;
        Face.GroupID = Group.GroupID;
        Face.FirstCorner = int32_t(Plan.Corners.size());
        AppendLoopCorners(Topology, Loop, Plan.Corners);
        Face.NumCorners = int32_t(Plan.Corners.size()) - Face.FirstCorner;
        // A loop through a closed chain has no corner to stand on: as degenerate as a two-edge face.
        if (std::find(Plan.Corners.begin() + Face.FirstCorner, Plan.Corners.end(), -1) != Plan.Corners.end())
        {
            // Rolls the shared array back to where this face began. Otherwise a -1 would stay
            // behind, and the entries would no longer match the faces that are kept.
            Plan.Corners.resize(size_t(Face.FirstCorner));
            ZV::ResultMessages::AddUniqueError(Messages, DegenerateFaceCode, DegenerateFaceText);
            continue;
        }
        Plan.Faces.push_back(Face);
    }
    return true;
}

// One channel of one overlay: a channel-local element per planned corner (-1 for none) and the values of
// the distinct (vertex, overlay element) pairs in order of first use.
template <typename OverlayType>
struct TChannelPlan
{
    // Runs parallel to FFacePlan::Corners: the same index means the same corner of the same face.
    std::vector<int32_t> CornerElements;
    std::vector<int32_t> SourceElements;  // overlay element of each channel element

    // Faces that use the same overlay element at a vertex share one channel element, while a seam
    // gives each side its own. The pairs (7,3), (7,5), (7,3) get the local indices 0, 1, 0 and
    // leave 3, 5 in SourceElements. Only ids are gathered here; AddChannels fetches the values
    // later.
    void Build(const FDynamicMesh3& Mesh, const FGroupTopology& Topology, const FFacePlan& Plan, const OverlayType& Overlay)
    {
        CornerElements.assign(Plan.Corners.size(), -1);
        std::unordered_map<uint64_t, int32_t> PairToLocal;
        for (const FPlannedFace& Face : Plan.Faces)
        {
            for (int32_t Corner = 0; Corner < Face.NumCorners; ++Corner)
            {
                const size_t CornerIndex = size_t(Face.FirstCorner + Corner);
                // Two lookups: the plan holds topology corner indices, and the topology corner
                // holds the mesh vertex id that the overlay works with.
                const int32_t VertexID = Topology.Corners[size_t(Plan.Corners[CornerIndex])].VertexID;
                const int32_t Element = FindFaceElementAtVertex(Mesh, Topology, Overlay, Face.GroupID, VertexID);
                if (Element < 0)
                {
                    break;  // this corner and the rest of the face stay without element
                }
                // Vertex id in the high half, element id in the low half: vertex 7 with element 3
                // gives 0x0000000700000003. Going through uint32_t keeps a sign bit from spreading
                // into the other half.
                const uint64_t Key = (uint64_t(uint32_t(VertexID)) << 32) | uint32_t(Element);
                // The current size is the index the element will get if it is new; for a known
                // pair, try_emplace leaves the stored index alone.
                const auto [Found, bInserted] = PairToLocal.try_emplace(Key, int32_t(SourceElements.size()));
                if (bInserted)
                {
                    SourceElements.push_back(Element);
                }
                CornerElements[CornerIndex] = Found->second;
            }
        }
    }

    // Returns the element of the first triangle around the vertex that lies in the group and is
    // set in the overlay, or -1 if there is none. Where a seam runs inside the group, the
    // enumeration order thus decides which side supplies the corner.
    static int32_t FindFaceElementAtVertex(const FDynamicMesh3& Mesh, const FGroupTopology& Topology, const OverlayType& Overlay,
                                           int32_t GroupID, int32_t VertexID)
    {
        int32_t Element = -1;
        Mesh.EnumerateVertexTriangles(VertexID, [&](int32_t TriangleID) {
            // The test on Element stands in for a break: the enumeration goes on after a hit, and
            // later triangles must not replace it.
            if (Element < 0 && Topology.GetGroupID(TriangleID) == GroupID && Overlay.IsSetTriangle(TriangleID))
            {
                Element = Overlay.GetElementIDAtVertex(TriangleID, VertexID);
            }
        });
        return Element;
    }
};

// Plans and layer pointers run in parallel: Normals[C] was built from NormalLayers[C], and
// likewise for UVs. The layers belong to the mesh given to Build, so that mesh has to stay alive
// and unchanged until AddChannels is done.
struct FChannelPlans
{
    std::vector<TChannelPlan<FDynamicMeshNormalOverlay>> Normals;
    std::vector<TChannelPlan<FDynamicMeshUVOverlay>> UVs;
    std::vector<TChannelPlan<FDynamicMeshColorOverlay>> Colors;
    std::vector<const FDynamicMeshNormalOverlay*> NormalLayers;
    std::vector<const FDynamicMeshUVOverlay*> UVLayers;
    const FDynamicMeshColorOverlay* ColorLayer = nullptr;

    void Build(const FDynamicMesh3& Mesh, const FGroupTopology& Topology, const FFacePlan& Plan)
    {
        const FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
        // Without attributes every list stays empty, and the output gets faces but no channels.
        if (!Attributes)
        {
            return;
        }
        // Layers beyond MaxChannels are dropped. AppendFace relies on this cap, because its entry
        // arrays have exactly MaxChannels slots.
        for (int32_t Layer = 0; Layer < std::min(Attributes->NumNormalLayers(), ZV::PolyMesh::MaxChannels); ++Layer)
        {
            NormalLayers.push_back(Attributes->GetNormalLayer(Layer));
            Normals.emplace_back().Build(Mesh, Topology, Plan, *NormalLayers.back());
        }
        for (int32_t Layer = 0; Layer < std::min(Attributes->NumUVLayers(), ZV::PolyMesh::MaxChannels); ++Layer)
        {
            UVLayers.push_back(Attributes->GetUVLayer(Layer));
            UVs.emplace_back().Build(Mesh, Topology, Plan, *UVLayers.back());
        }
        ColorLayer = Attributes->PrimaryColors();
        if (ColorLayer)
        {
            Colors.emplace_back().Build(Mesh, Topology, Plan, *ColorLayer);
        }
    }

    // Each channel is sized to the elements its faces use, not to the whole overlay. The order of
    // SourceElements must be kept when storing, since CornerElements refers to elements by that
    // position.
    void AddChannels(ZV::PolyMesh& Out) const
    {
        for (size_t C = 0; C < Normals.size(); ++C)
        {
            const int Channel = Out.AddNormalChannel(int32_t(Normals[C].SourceElements.size()));
            StoreValues(Out.Normals, Channel, Normals[C].SourceElements, [&](int32_t E) {
                const FVector3f N = NormalLayers[C]->GetElement(E);
                return ZV::Vector3f(N.X, N.Y, N.Z);
            });
        }
        for (size_t C = 0; C < UVs.size(); ++C)
        {
            const int Channel = Out.AddUVChannel(int32_t(UVs[C].SourceElements.size()));
            StoreValues(Out.UVs, Channel, UVs[C].SourceElements, [&](int32_t E) {
                const FVector2f UV = UVLayers[C]->GetElement(E);
                return ZV::Vector2d(UV.X, UV.Y);
            });
        }
        for (const TChannelPlan<FDynamicMeshColorOverlay>& ColorPlan : Colors)
        {
            const int Channel = Out.AddColorChannel(int32_t(ColorPlan.SourceElements.size()));
            StoreValues(Out.Colors, Channel, ColorPlan.SourceElements, [&](int32_t E) {
                const FVector4f Color = ColorLayer->GetElement(E);
                return ZV::Vector4f(Color.X, Color.Y, Color.Z, Color.W);
            });
        }
    }

    // Local indices start at 0 in every channel; ElementIndex turns channel and local index into a
    // position in the Elements array that the channels share. The channel must have been added
    // before its values are stored.
    template <typename ChannelsType, typename ValueFn>
    static void StoreValues(ChannelsType& Channels, int Channel, const std::vector<int32_t>& SourceElements, ValueFn&& Value)
    {
        for (size_t Local = 0; Local < SourceElements.size(); ++Local)
        {
            Channels.Elements[size_t(Channels.ElementIndex(Channel, int32_t(Local)))] = Value(SourceElements[Local]);
        }
    }
};

// The entries of one face for every channel of a kind, channel after channel, NumCorners per channel.
template <typename PlanType>
void GatherFaceEntries(const std::vector<PlanType>& Plans, const FPlannedFace& Face, std::vector<int32_t>& Out)
{
    // The caller reuses the vector from face to face, so the entries of the previous face have to
    // go first.
    Out.clear();
    for (const PlanType& Plan : Plans)
    {
        // A face of 4 corners with two channels yields 8 entries: 0 to 3 for the first channel, 4
        // to 7 for the second.
        Out.insert(Out.end(), Plan.CornerElements.begin() + Face.FirstCorner,
                   Plan.CornerElements.begin() + Face.FirstCorner + Face.NumCorners);
    }
}

// Regroups the flat list from GatherFaceEntries into one index tuple per channel: with 3 corners,
// corner 2 of channel 1 is read from Flat[5]. Out needs room for Channels tuples.
template <typename IndexT, int Corners>
void ToEntries(const std::vector<int32_t>& Flat, IndexT* Out, size_t Channels)
{
    for (size_t C = 0; C < Channels; ++C)
    {
        for (int K = 0; K < Corners; ++K)
        {
            Out[C][K] = Flat[C * Corners + size_t(K)];
        }
    }
}

// Triangles and quads pass one tuple per channel, larger faces pass the flat lists as they are.
// NumNormals and NumUVs count channels, not elements; with none, a null pointer is passed instead
// of an unfilled array. A corner without an element still goes through as -1.
ZV::PolyMesh::AppendedFace AppendFace(ZV::PolyMesh& Out, const FFacePlan& Plan, const FPlannedFace& Face,
                                      const std::vector<int32_t>& NormalFlat, const std::vector<int32_t>& UVFlat,
                                      size_t NumNormals, size_t NumUVs)
{
    const int32_t* V = Plan.Corners.data() + Face.FirstCorner;
    if (Face.NumCorners == 3)
    {
        ZV::Index3i NormalEntries[ZV::PolyMesh::MaxChannels], UVEntries[ZV::PolyMesh::MaxChannels];
        ToEntries<ZV::Index3i, 3>(NormalFlat, NormalEntries, NumNormals);
        ToEntries<ZV::Index3i, 3>(UVFlat, UVEntries, NumUVs);
        return Out.AppendTriangle(ZV::Index3i(V[0], V[1], V[2]), Face.GroupID, NumNormals ? NormalEntries : nullptr,
                                  NumUVs ? UVEntries : nullptr);
    }
    if (Face.NumCorners == 4)
    {
        ZV::Index4i NormalEntries[ZV::PolyMesh::MaxChannels], UVEntries[ZV::PolyMesh::MaxChannels];
        ToEntries<ZV::Index4i, 4>(NormalFlat, NormalEntries, NumNormals);
        ToEntries<ZV::Index4i, 4>(UVFlat, UVEntries, NumUVs);
        return Out.AppendQuad(ZV::Index4i(V[0], V[1], V[2], V[3]), Face.GroupID, NumNormals ? NormalEntries : nullptr,
                              NumUVs ? UVEntries : nullptr);
    }
    // Five corners or more get here, as PlanFaces lets no face with fewer than three through.
    ZV::PolyMesh::Polygon Polygon;
    Polygon.NumCorners = Face.NumCorners;
    Polygon.Vertices.resize(size_t(Face.NumCorners));
    std::copy(V, V + Face.NumCorners, Polygon.Vertices.data());
    Polygon.Normals.resize(NormalFlat.size());
    std::copy(NormalFlat.begin(), NormalFlat.end(), Polygon.Normals.data());
    Polygon.UVs.resize(UVFlat.size());
    std::copy(UVFlat.begin(), UVFlat.end(), Polygon.UVs.data());
    return Out.AppendPolygon(std::move(Polygon), Face.GroupID);
}

void EmitPolyMesh(const FDynamicMesh3& Mesh, const FGroupTopology& Topology, const FFacePlan& Plan, const FChannelPlans& Channels,
                  ZV::PolyMesh& Out)
{
    Out.Reset();
    Out.SetFaceOption(1);
    Out.ReserveAdditionalVertices(Topology.Corners.size());
    // Corners that no planned face uses are appended too. Skipping them would shift the later
    // vertices, and the plan's corner indices are used without remapping.
    for (const FGroupTopology::FCorner& Corner : Topology.Corners)
    {
        const FVector3d P = Mesh.GetVertex(Corner.VertexID);
        Out.AppendVertex(ZV::Vector3d(P.X, P.Y, P.Z));
    }
    // The channels go in before the faces, whose entries are indices into them.
    Channels.AddChannels(Out);

    Out.ReserveAdditionalFaces(Plan.Faces.size());
    std::vector<int32_t> NormalFlat, UVFlat, ColorFlat;
    for (const FPlannedFace& Face : Plan.Faces)
    {
        GatherFaceEntries(Channels.Normals, Face, NormalFlat);
        GatherFaceEntries(Channels.UVs, Face, UVFlat);
        const ZV::PolyMesh::AppendedFace Added =
            AppendFace(Out, Plan, Face, NormalFlat, UVFlat, Channels.Normals.size(), Channels.UVs.size());
        // Colors are not part of the append call; they are attached afterwards through the
        // position it returned, and a negative position leaves nothing to attach them to.
        if (Added.Position >= 0 && !Channels.Colors.empty())
        {
            GatherFaceEntries(Channels.Colors, Face, ColorFlat);
            Out.SetFaceAttributeElements(Added.Position, ZV::PolyMesh::ColorAttribute, ColorFlat.data(), -1);
        }
    }
}
}

// Returns false only when a group does not have exactly one boundary loop. Degenerate faces are
// missing from the output and reported, yet the result is still true.
bool ConvertDynamicMeshToPolyMesh(const FDynamicMesh3& InputMesh, ZV::PolyMesh& OutMesh, ZV::ResultMessages* Messages)
{
    FDynamicMesh3 Compacted;
    if (!InputMesh.IsCompactV())
    {
        Compacted.CompactCopy(InputMesh);
    }
    // Compacted lives until the end of the function because the topology and the channel plans
    // keep pointers into whichever mesh is chosen here.
    const FDynamicMesh3& Mesh = InputMesh.IsCompactV() ? InputMesh : Compacted;

    const FGroupTopology Topology(&Mesh, true);
    FFacePlan Plan;
    if (!PlanFaces(Topology, Plan, Messages))
    {
        return false;
    }
    FChannelPlans Channels;
    Channels.Build(Mesh, Topology, Plan);
    EmitPolyMesh(Mesh, Topology, Plan, Channels, OutMesh);
    return true;
}
