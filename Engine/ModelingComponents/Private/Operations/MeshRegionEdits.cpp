// Extrude and inset share one pipeline: find the region's outline (each edge oriented as in its
// region triangle), give every outline vertex a copy, move the region onto the copies, and stitch
// old and new outline with quads. Only where the copies go differs. Attribute overlays of the
// touched triangles get fresh elements carrying the values the region had at each vertex.

#include "Operations/MeshRegionEdits.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace UE::Geometry
{
namespace
{
// One side of the region's border: the triangle on one side is in the region, the other side is
// outside it or empty. The edge runs from A to B in the order the region triangle holds them, and
// the winding of the stitched quads depends on that order.
struct FOutlineEdge
{
    int32_t A = -1;
    int32_t B = -1;
    // Inset reads the inward direction from this triangle, and the band quads along the edge take
    // its material id.
    int32_t RegionTriangle = -1;
    /** The group across the edge (-1 on an open edge); the band's groups follow it. */
    int32_t OutsideGroup = -1;
};

// Ids that no longer name a triangle make the whole region invalid, so the edits can look up each
// listed triangle without further checks. An empty region is refused too, because all_of would
// accept it.
bool IsValidRegion(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Region)
{
    if (Region.empty())
        return false;
    return std::all_of(Region.begin(), Region.end(), [&](int32_t T) { return Mesh.IsTriangle(T); });
}

// Walks the three edges of each region triangle and keeps those with no region triangle across
// them. For two triangles sharing one edge, six edges are visited, the shared one is skipped from
// both sides, and four remain. A closed region gives an empty outline, which the callers treat as
// failure.
std::vector<FOutlineEdge> FindOutline(const FDynamicMesh3& Mesh, const std::unordered_set<int32_t>& RegionSet)
{
    std::vector<FOutlineEdge> Outline;
    for (int32_t T : RegionSet)
    {
        const FIndex3i Tri = Mesh.GetTriangle(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            const int32_t A = Tri[J];
            const int32_t B = Tri[(J + 1) % 3];
            const FIndex2i EdgeTris = Mesh.GetEdgeT(Mesh.FindEdgeFromTri(A, B, T));
            const int32_t Other = EdgeTris.A == T ? EdgeTris.B : EdgeTris.A;
            // A negative Other means an open edge. It counts as outline as well, so a region that
            // reaches the mesh's border gets a band there too.
            if (Other >= 0 && RegionSet.count(Other))
                continue;
            Outline.push_back({A, B, T, Other >= 0 ? Mesh.GetTriangleGroup(Other) : -1});
        }
    }
    // A stable order keeps group numbering and new ids independent of hashing.
    std::sort(Outline.begin(), Outline.end(), [](const FOutlineEdge& L, const FOutlineEdge& R) {
        // A triangle can own up to three outline edges, each starting at a different corner, so
        // triangle id and then A leaves no ties.
        return L.RegionTriangle != R.RegionTriangle ? L.RegionTriangle < R.RegionTriangle : L.A < R.A;
    });
    return Outline;
}

/** Per-vertex values of one overlay as the region's triangles hold them, written back as fresh
    elements on the triangles an edit touched. */
template <typename OverlayType, int N>
class FOverlayCarrier
{
public:
    // Reads the values at once, so it must be built while the region still has its original
    // vertices and elements. Triangles without elements in this overlay add nothing.
    FOverlayCarrier(OverlayType* InOverlay, const FDynamicMesh3& Mesh, const std::vector<int32_t>& Region)
        : Overlay(InOverlay)
    {
        for (int32_t T : Region)
        {
            if (!Overlay->IsSetTriangle(T))
                continue;
            const FIndex3i Tri = Mesh.GetTriangle(T);
            const FIndex3i Elements = Overlay->GetTriangle(T);
            for (int32_t J = 0; J < 3; ++J)
            {
                std::array<float, N> Value{};
                Overlay->GetElement(Elements[J], Value.data());
                // The emplace call keeps the first value met for a vertex, so where region
                // triangles disagree at a vertex, the order of Region decides which value is
                // carried.
                Values.emplace(Tri[J], Value);
            }
        }
    }

    // Gives each listed triangle three elements of its own, shared with no neighbour. A corner on
    // a copied vertex is looked up under its original through CopyOf; other corners are looked up
    // directly. A vertex for which no value was read gets zeros.
    void Write(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Triangles,
               const std::unordered_map<int32_t, int32_t>& CopyOf, bool bFaceNormals)
    {
        for (int32_t T : Triangles)
        {
            const FIndex3i Tri = Mesh.GetTriangle(T);
            const FVector3d Normal = Mesh.GetTriNormal(T);
            FIndex3i Elements;
            for (int32_t J = 0; J < 3; ++J)
            {
                const auto Source = CopyOf.find(Tri[J]);
                const auto Found = Values.find(Source == CopyOf.end() ? Tri[J] : Source->second);
                std::array<float, N> Value{};
                if (Found != Values.end())
                    Value = Found->second;
                // The three-value list does not fit the two-float UV array, so this branch must be
                // dropped at compile time for it; a plain if would not build.
                if constexpr (N == 3)
                {
                    if (bFaceNormals)
                        Value = {float(Normal.X), float(Normal.Y), float(Normal.Z)};
                }
                Elements[J] = Overlay->AppendElement(Value.data());
            }
            Overlay->SetTriangle(T, Elements);
        }
    }

private:
    // Not owned. It belongs to the attribute set of the mesh being edited, so a carrier must not
    // outlive that mesh.
    OverlayType* Overlay;
    // Keyed by the vertex ids from before the edit; ids of copies never appear here.
    std::map<int32_t, std::array<float, N>> Values;
};

/** Everything the overlays and the material ids of a region need to survive an edit. */
class FRegionAttributes
{
public:
    // Without an attribute set the lists stay empty and MaterialIDs stays null, so the later Write
    // and SetMaterial calls do nothing.
    FRegionAttributes(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region)
    {
        FDynamicMeshAttributeSet* Attributes = Mesh.Attributes();
        if (!Attributes)
            return;
        for (int32_t L = 0; L < Attributes->NumUVLayers(); ++L)
            UVs.emplace_back(Attributes->GetUVLayer(L), Mesh, Region);
        for (int32_t L = 0; L < Attributes->NumNormalLayers(); ++L)
            Normals.emplace_back(Attributes->GetNormalLayer(L), Mesh, Region);
        if (Attributes->HasPrimaryColors())
            Colors.emplace_back(Attributes->PrimaryColors(), Mesh, Region);
        MaterialIDs = Attributes->GetMaterialID();
    }

    void Write(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Triangles,
               const std::unordered_map<int32_t, int32_t>& CopyOf)
    {
        for (auto& Layer : UVs)
            Layer.Write(Mesh, Triangles, CopyOf, false);
        // Carriers were added in layer order, so L is also the layer index. Layer 0 gets the flat
        // normal of each triangle, since the edit changes which way faces meet; further layers
        // keep the carried values.
        for (size_t L = 0; L < Normals.size(); ++L)
            Normals[L].Write(Mesh, Triangles, CopyOf, L == 0);
        for (auto& Layer : Colors)
            Layer.Write(Mesh, Triangles, CopyOf, false);
    }

    // Needed for the new band triangles; region triangles keep their ids through the edit and so
    // their material entries.
    void SetMaterial(int32_t Triangle, int32_t FromTriangle)
    {
        if (MaterialIDs)
            MaterialIDs->SetValue(Triangle, MaterialIDs->GetValue(FromTriangle));
    }

private:
    std::vector<FOverlayCarrier<FDynamicMeshUVOverlay, 2>> UVs;
    std::vector<FOverlayCarrier<FDynamicMeshNormalOverlay, 3>> Normals;
    std::vector<FOverlayCarrier<FDynamicMeshColorOverlay, 4>> Colors;
    FDynamicMeshMaterialAttribute* MaterialIDs = nullptr;
};

// Weights each triangle's normal by its area, so many small triangles do not outvote a large one.
// Where the weighted normals cancel, as with two equal triangles facing opposite ways, the result
// is zero and extrude refuses the region.
FVector3d RegionNormal(const FDynamicMesh3& Mesh, const std::vector<int32_t>& Region)
{
    FVector3d Sum = FVector3d::Zero();
    for (int32_t T : Region)
        Sum += Mesh.GetTriNormal(T) * Mesh.GetTriArea(T);
    return Sum.GetSafeNormal();
}

/** Where each outline vertex's copy goes for an inset by Distance: along the bisector of the inward
    directions of its two outline edges, scaled so that both edges move by Distance. */
bool InsetPositions(const FDynamicMesh3& Mesh, const std::vector<FOutlineEdge>& Outline, double Distance,
                    std::unordered_map<int32_t, FVector3d>& PositionsOut)
{
    // Both maps are keyed by vertex: InwardIn holds the direction of the outline edge that ends
    // there, InwardOut that of the edge that starts there. Each outline vertex must have exactly
    // one of each.
    std::unordered_map<int32_t, FVector3d> InwardIn, InwardOut;
    for (const FOutlineEdge& Edge : Outline)
    {
        const FVector3d Along = Mesh.GetVertex(Edge.B) - Mesh.GetVertex(Edge.A);
        FVector3d Inward = Mesh.GetTriNormal(Edge.RegionTriangle).Cross(Along).GetSafeNormal();
        // Whichever way the normal is wound, inward points from the edge to its triangle's centre.
        const FVector3d Midpoint = (Mesh.GetVertex(Edge.A) + Mesh.GetVertex(Edge.B)) * 0.5;
        if (Inward.Dot(Mesh.GetTriCentroid(Edge.RegionTriangle) - Midpoint) < 0.0)
            Inward = -Inward;
        // A vertex the outline passes twice (a bow tie) has no single inward direction.
        if (!InwardOut.emplace(Edge.A, Inward).second || !InwardIn.emplace(Edge.B, Inward).second)
            return false;
    }
    for (const auto& [Vertex, Out] : InwardOut)
    {
        const auto In = InwardIn.find(Vertex);
        if (In == InwardIn.end())
            return false;
        const FVector3d Bisector = (In->second + Out).GetSafeNormal();
        // The two inward directions cancel when the outline folds back on itself at this vertex,
        // and then no bisector exists.
        if (Bisector.SquaredLength() == 0.0)
            return false;
        // At a square corner with inward directions (1,0) and (0,1) the dot product is about
        // 0.707, so the copy travels 1.414 * Distance along the diagonal, which is Distance away
        // from each edge. The floor of 0.25 limits the travel at sharp corners to four times
        // Distance. A negative Distance moves the copies outward.
        const double Scale = Distance / std::max(Bisector.Dot(Out), 0.25);
        PositionsOut[Vertex] = Mesh.GetVertex(Vertex) + Bisector * Scale;
    }
    return true;
}

/** Gives every outline vertex a copy at NewPositions, moves the region onto the copies and stitches
    the two outlines with quads. */
bool DetachAndStitch(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region, const std::vector<FOutlineEdge>& Outline,
                     const std::unordered_map<int32_t, FVector3d>& NewPositions, FMeshRegionEditResult& Result)
{
    // Must come before the region moves to its copies, since the carriers key their values by the
    // original vertex ids.
    FRegionAttributes Attributes(Mesh, Region);
    std::unordered_map<int32_t, int32_t> CopyOf;   // copy -> original
    std::unordered_map<int32_t, int32_t> CopyFor;  // original -> copy
    std::vector<int32_t> Originals;
    for (const auto& Entry : NewPositions)
        Originals.push_back(Entry.first);
    // NewPositions is a hash map, so its keys are sorted to keep the ids of the copies from
    // depending on iteration order.
    std::sort(Originals.begin(), Originals.end());
    for (int32_t Vertex : Originals)
    {
        const int32_t Copy = Mesh.AppendVertex(Mesh, Vertex);
        Mesh.SetVertex(Copy, NewPositions.at(Vertex));
        CopyOf[Copy] = Vertex;
        CopyFor[Vertex] = Copy;
    }
    // The region has to leave the old outline before the quads are added: its triangles still
    // occupy the side of each edge that the band will take. Corners without a copy are inner
    // vertices and stay as they are.
    for (int32_t T : Region)
    {
        FIndex3i Tri = Mesh.GetTriangle(T);
        for (int32_t J = 0; J < 3; ++J)
        {
            const auto Found = CopyFor.find(Tri[J]);
            if (Found != CopyFor.end())
                Tri[J] = Found->second;
        }
        if (Mesh.SetTriangle(T, Tri, false) != EMeshResult::Ok)
            return false;
    }
    // One new group per distinct outside group, so a band splits where its neighbours change.
    // Outline edges facing groups 3, 3, 7 and -1 give three new groups, with the open edges
    // sharing the one under -1.
    std::map<int32_t, int32_t> BandGroups;
    for (const FOutlineEdge& Edge : Outline)
    {
        auto [Group, bNew] = BandGroups.emplace(Edge.OutsideGroup, 0);
        if (bNew)
        {
            Group->second = Mesh.AllocateTriangleGroup();
            Result.NewGroups.push_back(Group->second);
        }
        const int32_t NewA = CopyFor.at(Edge.A);
        const int32_t NewB = CopyFor.at(Edge.B);
        // The first triangle runs A to B, taking the place the region triangle had against its
        // outside neighbour. The second runs NewB to NewA, opposite to the moved region triangle's
        // NewA to NewB, so the winding stays consistent across both seams.
        for (const FIndex3i& Quad : {FIndex3i(Edge.A, Edge.B, NewB), FIndex3i(Edge.A, NewB, NewA)})
        {
            const int32_t T = Mesh.AppendTriangle(Quad, Group->second);
            if (T < 0)
                return false;
            Attributes.SetMaterial(T, Edge.RegionTriangle);
            Result.NewTriangles.push_back(T);
        }
    }
    // Region triangles need new elements as well as the band, because their corners now sit on
    // copied vertices that the old elements do not belong to.
    std::vector<int32_t> Touched = Region;
    Touched.insert(Touched.end(), Result.NewTriangles.begin(), Result.NewTriangles.end());
    Attributes.Write(Mesh, Touched, CopyOf);
    return true;
}

/** Runs Edit on a copy and keeps it only when it succeeded, so a failure leaves Mesh as it was. */
template <typename EditType>
bool EditOnCopy(FDynamicMesh3& Mesh, FMeshRegionEditResult& Result, EditType&& Edit)
{
    FDynamicMesh3 Working(Mesh);
    FMeshRegionEditResult Attempt;
    if (!Edit(Working, Attempt))
        return false;
    // Result is replaced as a whole, so groups or triangles from an earlier edit do not remain in
    // it.
    Mesh = std::move(Working);
    Result = std::move(Attempt);
    return true;
}
} // namespace

// Moves the region along its area-weighted normal and joins it to the old outline by side walls.
// Fails, with Mesh unchanged, for an invalid or closed region, a zero Distance, or normals that
// cancel out.
bool ExtrudeMeshRegion(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region, double Distance, FMeshRegionEditResult& Result)
{
    if (!IsValidRegion(Mesh, Region))
        return false;
    return EditOnCopy(Mesh, Result, [&](FDynamicMesh3& Working, FMeshRegionEditResult& Out) {
        const std::unordered_set<int32_t> RegionSet(Region.begin(), Region.end());
        const std::vector<FOutlineEdge> Outline = FindOutline(Working, RegionSet);
        const FVector3d Offset = RegionNormal(Working, Region) * Distance;
        if (Outline.empty() || Offset.SquaredLength() == 0.0)
            return false;
        std::unordered_map<int32_t, FVector3d> NewPositions;
        for (const FOutlineEdge& Edge : Outline)
        {
            // An outline vertex is met by more than one edge, but each write stores the same
            // value, because the outline vertices themselves are not moved here.
            NewPositions[Edge.A] = Working.GetVertex(Edge.A) + Offset;
            NewPositions[Edge.B] = Working.GetVertex(Edge.B) + Offset;
        }
        // Inner vertices of the region move with it; they have no copy.
        std::unordered_set<int32_t> Inner;
        // Collected in a set first, since an inner vertex belongs to several region triangles and
        // would otherwise be offset once for each of them.
        for (int32_t T : Region)
        {
            const FIndex3i Tri = Working.GetTriangle(T);
            for (int32_t J = 0; J < 3; ++J)
                if (!NewPositions.count(Tri[J]))
                    Inner.insert(Tri[J]);
        }
        for (int32_t Vertex : Inner)
            Working.SetVertex(Vertex, Working.GetVertex(Vertex) + Offset);
        return DetachAndStitch(Working, Region, Outline, NewPositions, Out);
    });
}

bool InsetMeshRegion(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region, double Distance, FMeshRegionEditResult& Result)
{
    // A zero Distance would put the copies on top of the originals and stitch quads without area.
    if (!IsValidRegion(Mesh, Region) || Distance == 0.0)
        return false;
    return EditOnCopy(Mesh, Result, [&](FDynamicMesh3& Working, FMeshRegionEditResult& Out) {
        const std::unordered_set<int32_t> RegionSet(Region.begin(), Region.end());
        const std::vector<FOutlineEdge> Outline = FindOutline(Working, RegionSet);
        std::unordered_map<int32_t, FVector3d> NewPositions;
        // Inner vertices keep their positions during an inset; just the copied outline moves.
        if (Outline.empty() || !InsetPositions(Working, Outline, Distance, NewPositions))
            return false;
        return DetachAndStitch(Working, Region, Outline, NewPositions, Out);
    });
}

// Separates the region from its surroundings by giving it copies of the vertices it shares with
// outside triangles. Vertices used by the region alone, including those on the mesh's open border,
// are not copied, and no band is added.
bool DisconnectMeshRegion(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region)
{
    if (!IsValidRegion(Mesh, Region))
        return false;
    FMeshRegionEditResult Unused;
    return EditOnCopy(Mesh, Unused, [&](FDynamicMesh3& Working, FMeshRegionEditResult&) {
        const std::unordered_set<int32_t> RegionSet(Region.begin(), Region.end());
        std::set<int32_t> Shared;
        for (int32_t T : Region)
        {
            const FIndex3i Tri = Working.GetTriangle(T);
            for (int32_t J = 0; J < 3; ++J)
            {
                bool bOutside = false;
                // Looks at all triangles around the vertex instead of edge neighbours, so contact
                // at a single point is separated too.
                Working.EnumerateVertexTriangles(Tri[J], [&](int32_t Other) { bOutside = bOutside || !RegionSet.count(Other); });
                if (bOutside)
                    Shared.insert(Tri[J]);
            }
        }
        // Nothing outside touches the region, so it is already disconnected, and this is reported
        // as false.
        if (Shared.empty())
            return false;
        FRegionAttributes Attributes(Working, Region);
        std::unordered_map<int32_t, int32_t> CopyOf, CopyFor;
        for (int32_t Vertex : Shared)
        {
            const int32_t Copy = Working.AppendVertex(Working, Vertex);
            CopyOf[Copy] = Vertex;
            CopyFor[Vertex] = Copy;
        }
        for (int32_t T : Region)
        {
            FIndex3i Tri = Working.GetTriangle(T);
            for (int32_t J = 0; J < 3; ++J)
                if (CopyFor.count(Tri[J]))
                    Tri[J] = CopyFor[Tri[J]];
            if (Working.SetTriangle(T, Tri, false) != EMeshResult::Ok)
                return false;
        }
        Attributes.Write(Working, Region, CopyOf);
        return true;
    });
}

// Splits the region along a plane and gives the part on the normal's side one new group. No
// vertices are detached: both parts stay joined along the cut.
bool CutMeshRegion(FDynamicMesh3& Mesh, const std::vector<int32_t>& Region, const FVector3d& PlaneOrigin,
                   const FVector3d& PlaneNormal, FMeshRegionEditResult& Result)
{
    const FVector3d Normal = PlaneNormal.GetSafeNormal();
    if (!IsValidRegion(Mesh, Region) || Normal.SquaredLength() == 0.0)
        return false;
    return EditOnCopy(Mesh, Result, [&](FDynamicMesh3& Working, FMeshRegionEditResult& Out) {
        // The tolerance grows with the mesh: a size of 200 gives 2e-7, while sizes below 1 use
        // 1e-9.
        const double Scale = std::max(Working.GetBounds().MaxDim(), 1.0);
        const double Tolerance = 1e-9 * Scale;
        const auto Side = [&](int32_t Vertex) { return (Working.GetVertex(Vertex) - PlaneOrigin).Dot(Normal); };
        std::unordered_set<int32_t> RegionSet(Region.begin(), Region.end());
        // Both ends must be clear of the tolerance on opposite sides. An end lying on the plane
        // does not count as crossing, which avoids splitting off slivers next to it.
        const auto Crosses = [&](int32_t EdgeID) {
            const FIndex2i Ends = Working.GetEdgeV(EdgeID);
            const double DA = Side(Ends.A), DB = Side(Ends.B);
            return (DA > Tolerance && DB < -Tolerance) || (DA < -Tolerance && DB > Tolerance);
        };
        std::vector<int32_t> Crossing;
        for (int32_t T : Region)
        {
            const FIndex3i Edges = Working.GetTriEdges(T);
            for (int32_t J = 0; J < 3; ++J)
                if (Crosses(Edges[J]))
                    Crossing.push_back(Edges[J]);
        }
        // An edge between two region triangles was collected from both, and splitting it a second
        // time would cut one of its halves. The list may be empty where the plane follows existing
        // edges; the cut then just regroups.
        std::sort(Crossing.begin(), Crossing.end());
        Crossing.erase(std::unique(Crossing.begin(), Crossing.end()), Crossing.end());
        // Splitting every crossing edge leaves each triangle on one side: the edges a split adds end on
        // the plane, and the split keeps the ids of all other edges, so one pass over the list is enough.
        for (int32_t EdgeID : Crossing)
        {
            const FIndex2i Ends = Working.GetEdgeV(EdgeID);
            const double DA = Side(Ends.A), DB = Side(Ends.B);
            FEdgeSplitInfo Split;
            // The fraction of the way from Ends.A to Ends.B where the signed distance is zero: DA
            // = 3 and DB = -1 give 3 / 4 = 0.75. The ends have opposite signs, so the divisor
            // cannot be zero.
            if (Working.SplitEdge(EdgeID, Split, DA / (DA - DB)) != EMeshResult::Ok)
                return false;
            // Splitting a border edge also splits the triangle outside the region, whose new half
            // must stay outside. The set has to grow during the loop, as a later split may hit a
            // triangle made by an earlier one.
            for (int32_t K = 0; K < 2; ++K)
                if (Split.OriginalTriangles[K] >= 0 && RegionSet.count(Split.OriginalTriangles[K]))
                    RegionSet.insert(Split.NewTriangles[K]);
        }
        std::vector<int32_t> Front;
        for (int32_t T : RegionSet)
            if ((Working.GetTriCentroid(T) - PlaneOrigin).Dot(Normal) > 0.0)
                Front.push_back(T);
        std::sort(Front.begin(), Front.end());
        // All triangles lie on one side, so the plane does not divide the region. Returning false
        // also drops the splits made so far, as they exist in the working copy alone.
        if (Front.empty() || Front.size() == RegionSet.size())
            return false;
        const int32_t Group = Working.AllocateTriangleGroup();
        for (int32_t T : Front)
            Working.SetTriangleGroup(T, Group);
        Out.NewGroups.push_back(Group);
        return true;
    });
}

} // namespace UE::Geometry
