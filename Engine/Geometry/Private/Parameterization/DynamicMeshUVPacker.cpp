/*
 * Packs the UV islands of an overlay towards the unit square by moving them and scaling them all
 * by one factor, without rotation. Triangles that share UV elements are grouped into islands, and
 * each island is reduced to its bounding box. The boxes are laid on shelves at a trial scale that
 * shrinks after each failed layout. Elements are rewritten after the last trial, so every trial
 * measures the same untouched boxes.
 */
#include "Parameterization/DynamicMeshUVPacker.h"

#include "DynamicMesh/DynamicMesh3.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace UE::Geometry
{
namespace
{
// A root is its own parent. Each step points an entry at its grandparent, which shortens later
// lookups: from 3 in the chain 3, 2, 1, 0, entry 3 is relinked to 1 and the walk goes on from
// there.
int32_t FindRoot(std::vector<int32_t>& Parent, int32_t I)
{
    while (Parent[size_t(I)] != I)
    {
        Parent[size_t(I)] = Parent[size_t(Parent[size_t(I)])];
        I = Parent[size_t(I)];
    }
    return I;
}

struct FIslandBox
{
    std::vector<int32_t> Elements;
    // Inverted infinite bounds let the first element set both corners.
    FVector2d Min{HUGE_VAL, HUGE_VAL};
    FVector2d Max{-HUGE_VAL, -HUGE_VAL};
    FVector2d Placed{0, 0};
};
} // namespace

// Islands are ordered by the first triangle met in mesh order; triangles without UVs belong to
// none.
void FindUVIslands(const FDynamicMeshUVOverlay& Overlay, std::vector<std::vector<int32_t>>& IslandsOut)
{
    IslandsOut.clear();
    const FDynamicMesh3* Mesh = Overlay.GetParentMesh();
    // Union of elements through triangles: a triangle joins its three elements.
    std::vector<int32_t> Parent(size_t(Overlay.MaxElementID()));
    std::iota(Parent.begin(), Parent.end(), 0);
    for (int32_t T : Mesh->TriangleIndicesItr())
    {
        if (!Overlay.IsSetTriangle(T)) continue;
        const FIndex3i E = Overlay.GetTriangle(T);
        const int32_t RA = FindRoot(Parent, E.A), RB = FindRoot(Parent, E.B), RC = FindRoot(Parent, E.C);
        // Linking to the smallest root keeps every parent at or below its child's id, so no cycle
        // can form.
        const int32_t Root = std::min({RA, RB, RC});
        Parent[size_t(RA)] = Parent[size_t(RB)] = Parent[size_t(RC)] = Root;
    }
    std::vector<int32_t> IslandOfRoot(Parent.size(), -1);
    for (int32_t T : Mesh->TriangleIndicesItr())
    {
        if (!Overlay.IsSetTriangle(T)) continue;
        const int32_t Root = FindRoot(Parent, Overlay.GetTriangle(T).A);
        if (IslandOfRoot[size_t(Root)] < 0)
        {
            IslandOfRoot[size_t(Root)] = int32_t(IslandsOut.size());
            IslandsOut.emplace_back();
        }
        IslandsOut[size_t(IslandOfRoot[size_t(Root)])].push_back(T);
    }
}

bool FDynamicMeshUVPacker::StandardPack()
{
    // Must come before the island search and the sizing of Seen, as splitting can add elements.
    Overlay->SplitBowties();
    std::vector<std::vector<int32_t>> Islands;
    FindUVIslands(*Overlay, Islands);
    if (Islands.empty()) return false;

    std::vector<FIslandBox> Boxes(Islands.size());
    std::vector<uint8_t> Seen(size_t(Overlay->MaxElementID()), 0);
    double TotalArea = 0;
    for (size_t I = 0; I < Islands.size(); ++I)
    {
        for (int32_t T : Islands[I])
        {
            const FIndex3i E = Overlay->GetTriangle(T);
            for (int32_t J = 0; J < 3; ++J)
            {
                // Triangles share elements, and a second entry would transform the same UV twice
                // below.
                if (Seen[size_t(E[J])]) continue;
                Seen[size_t(E[J])] = 1;
                Boxes[I].Elements.push_back(E[J]);
                const FVector2f UV = Overlay->GetElement(E[J]);
                Boxes[I].Min = FVector2d(std::min(Boxes[I].Min.X, double(UV.X)), std::min(Boxes[I].Min.Y, double(UV.Y)));
                Boxes[I].Max = FVector2d(std::max(Boxes[I].Max.X, double(UV.X)), std::max(Boxes[I].Max.Y, double(UV.Y)));
            }
        }
        TotalArea += (Boxes[I].Max.X - Boxes[I].Min.X) * (Boxes[I].Max.Y - Boxes[I].Min.Y);
    }
    // The negated test also rejects NaN; a zero area would make the starting scale infinite.
    if (!(TotalArea > 0)) return false;

    std::vector<size_t> Order(Boxes.size());
    std::iota(Order.begin(), Order.end(), 0);
    // Tallest first, so the first box on a shelf sets its height.
    std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Boxes[A].Max.Y - Boxes[A].Min.Y > Boxes[B].Max.Y - Boxes[B].Min.Y; });
    const double Gutter = GutterSize / double(std::max(TextureResolution, 1));

    // Shrink the common scale until the shelves fit into the unit square.
    double Scale = 1.0 / std::sqrt(TotalArea);
    // The start scale gives the boxes a total area of 1, the most that could fit. An area of 4
    // starts at 0.5, then tries 0.475.
    for (int32_t Attempt = 0; Attempt < 200; ++Attempt, Scale *= 0.95)
    {
        double X = Gutter, Y = Gutter, ShelfHeight = 0;
        bool bFits = true;
        for (size_t Index : Order)
        {
            FIslandBox& Box = Boxes[Index];
            const double W = (Box.Max.X - Box.Min.X) * Scale, H = (Box.Max.Y - Box.Min.Y) * Scale;
            // A box too wide for an empty shelf stays there and fails the X test below.
            if (X + W + Gutter > 1.0 && X > Gutter)
            {
                X = Gutter;
                Y += ShelfHeight + Gutter;
                ShelfHeight = 0;
            }
            Box.Placed = FVector2d(X, Y);
            X += W + Gutter;
            ShelfHeight = std::max(ShelfHeight, H);
            if (X > 1.0 || Y + H + Gutter > 1.0)
            {
                bFits = false;
                break;
            }
        }
        if (bFits) break;
    }
    for (const FIslandBox& Box : Boxes)
    {
        for (int32_t E : Box.Elements)
        {
            const FVector2f UV = Overlay->GetElement(E);
            // With Min 2, Scale 0.5 and Placed 0.1, a coordinate of 3 becomes 0.6.
            const FVector2d P = (FVector2d(UV.X, UV.Y) - Box.Min) * Scale + Box.Placed;
            Overlay->SetElement(E, FVector2f(float(P.X), float(P.Y)));
        }
    }
    return true;
}
} // namespace UE::Geometry
