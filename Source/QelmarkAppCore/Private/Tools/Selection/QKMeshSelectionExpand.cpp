// Growing or shrinking the selection by distance over the surface (Ctrl + right-drag). The distance
// field from the selection's border is computed once when the drag starts; each drag step only
// takes the prefix of the sorted entries below its threshold. The preview edits the selection
// without records, and the end of the drag records the whole drag as one "Expand Selection" step
// from the selection it started with.

#include "Tools/Selection/QKMeshSelectionTool.h"

#include "MeshScene/DynamicMeshSO.h"
#include "Parameterization/MeshLocalParam.h"
#include "Tools/Selection/ZVMeshSelectionEdits.h"

#include <algorithm>
#include <limits>

// Turns a drag amount into a triangle selection. When a drag starts, the selected triangles are
// copied into ExpandStartSelection, which must be filled before ComputeSignedDistances reads it.
// That method gives each triangle a signed distance range, and UpdateExpandPreview turns the range
// and the current amount into ExpandedSelection. When the drag ends, that last set is applied and
// the working sets are emptied.
#define LOCTEXT_NAMESPACE "UQKMeshSelectionTool"

using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

void UQKMeshSelectionTool::OnExpandDragStateChange(bool bEnded)
{
    if (!TargetSO)
        return;
    if (!bEnded)
    {
        if (!Expander)
            Expander = std::make_shared<FQKSelectionExpander>();
        std::vector<int32> Selected;
        TargetSO->GetSelectedTriangles(Selected);
        ExpandStartSelection = std::unordered_set<int32>(Selected.begin(), Selected.end());
        const FVector2D Range = Settings->BrushSize.WorldSizeRange;
        // One unit of ExpandAmount moves the border by the middle of the brush's size range. A
        // range of 1 to 60 gives a step of 30.5, so an amount of 0.1 means a distance of 3.05. An
        // inverted range gives 0, and the drag then has no effect on the threshold.
        Expander->Step = Range.X > Range.Y ? 0.0 : 0.5 * (Range.X + Range.Y);
        ComputeSignedDistances();
        ExpandAmount = 0;
        // The preview at amount 0 is the starting point, so a drag without steps still ends well.
        UpdateExpandPreview();
        return;
    }
    // The object still holds the last preview here. Putting the starting set back first makes the
    // Replace below run from the state before the drag.
    TargetSO->ClearElementSelection();
    TargetSO->ModifyTriangleSelectionFromSet(ExpandStartSelection, false);
    ZV::MeshSelectionEdits::ApplyTriangleSelection(TargetSO.Get(), ExpandedSelection,
                                                   ZV::MeshSelectionEdits::ESelectionMode::Replace,
                                                   LOCTEXT("ExpandSelection", "Expand Selection"));
    // Must come after the apply call, because it empties the ExpandedSelection passed there.
    ClearExpandState();
}

void UQKMeshSelectionTool::ComputeSignedDistances()
{
    FQKSelectionExpander& E = *Expander;
    E.SeedEdges.clear();
    E.SeedVertices.clear();
    E.SelectedVertices.clear();
    E.Entries.clear();
    TargetSO->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        for (int32 TriangleID : ExpandStartSelection)
        {
            const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
            const FIndex3i Edges = Mesh.GetTriEdges(TriangleID);
            for (int32 Corner = 0; Corner < 3; ++Corner)
            {
                E.SelectedVertices.insert(Tri[Corner]);
                const UE::Geometry::FIndex2i EdgeTris = Mesh.GetEdgeT(Edges[Corner]);
                const int32 Other = EdgeTris.A == TriangleID ? EdgeTris.B : EdgeTris.A;
                // An edge is on the border if its other triangle is unselected or absent, so the
                // open boundary of a mesh counts as border too.
                if (Other < 0 || !ExpandStartSelection.count(Other))
                    E.SeedEdges.insert(Edges[Corner]);
            }
        }
        std::vector<UE::Geometry::FMeshLocalParam::FSeedVertex> Seeds;
        for (int32 EdgeID : E.SeedEdges)
        {
            const UE::Geometry::FIndex2i Ends = Mesh.GetEdgeV(EdgeID);
            // Consecutive border edges share a vertex; the insert result lets each vertex become a
            // seed only once.
            for (int32 VertexID : {Ends.A, Ends.B})
                if (E.SeedVertices.insert(VertexID).second)
                    Seeds.push_back({VertexID, FVector2d(0, 0), 0.0});
        }
        UE::Geometry::FMeshLocalParam Param(&Mesh);
        // The cached normals are indexed by vertex ID, so they are used only if they cover the
        // mesh's whole ID range.
        if (VertexNormals.size() >= size_t(Mesh.MaxVertexID()))
            Param.VertexNormals = &VertexNormals;
        const bool bHaveField = !Seeds.empty() && Param.ComputeFromSeeds(UE::Geometry::FFrame3d(), Seeds);
        const auto Signed = [&](int32 VertexID) {
            const double Distance = bHaveField ? Param.GetDistance(VertexID) : -1.0;
            // A vertex the field does not reach counts as infinitely far: outside it never passes
            // a finite threshold, inside it always does. A closed mesh that is fully selected has
            // no seeds and so stays selected.
            const double Value = Distance < 0.0 ? std::numeric_limits<double>::max() : Distance;
            return E.SelectedVertices.count(VertexID) ? -Value : Value;
        };
        E.Entries.reserve(size_t(Mesh.TriangleCount()));
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
        {
            const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
            const double A = Signed(Tri.A), B = Signed(Tri.B), C = Signed(Tri.C);
            // The largest corner value decides when a triangle enters: corners at -2, -1 and 3
            // need a threshold of 3. All corners of a starting triangle are zero or negative, so
            // it is in at threshold 0.
            E.Entries.push_back({TriangleID, std::min({A, B, C}), std::max({A, B, C})});
        }
    });
    std::sort(E.Entries.begin(), E.Entries.end(),
              [](const FQKSelectionExpander::FEntry& L, const FQKSelectionExpander::FEntry& R) { return L.MaxDistance < R.MaxDistance; });
}

void UQKMeshSelectionTool::UpdateExpandPreview()
{
    if (!Expander || !TargetSO)
        return;
    // A negative amount shrinks the selection: -0.1 with a step of 30.5 keeps the triangles whose
    // corners all lie at least 3.05 inside the border.
    const double Threshold = ExpandAmount * Expander->Step;
    ExpandedSelection.clear();
    for (const FQKSelectionExpander::FEntry& Entry : Expander->Entries)
    {
        // Stopping here is right only because the entries are sorted by MaxDistance.
        if (Entry.MaxDistance > Threshold)
            break;
        ExpandedSelection.insert(Entry.TriangleID);
    }
    TargetSO->ClearElementSelection();
    TargetSO->ModifyTriangleSelectionFromSet(ExpandedSelection, false);
}

void UQKMeshSelectionTool::ClearExpandState()
{
    if (Expander)
    {
        Expander->SeedEdges.clear();
        Expander->SeedVertices.clear();
        Expander->SelectedVertices.clear();
        Expander->Entries.clear();
    }
    ExpandStartSelection.clear();
    ExpandedSelection.clear();
}

#undef LOCTEXT_NAMESPACE
