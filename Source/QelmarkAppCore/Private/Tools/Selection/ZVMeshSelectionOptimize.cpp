// Border clean-up of a selection. Each pass clips fins and loners, fills ears and one-triangle
// holes, then opens bowtie vertices; every step collects its triangles against the working
// selection as it stood when the step began, so the result does not depend on visiting order.

#include "Tools/Selection/ZVMeshSelectionEdits.h"

#include "ZVMeshSelectionStep.h"

#include "MeshScene/DynamicMeshSO.h"

#include <vector>

namespace ZV::MeshSelectionEdits
{
using namespace Detail;
using UE::Geometry::FDynamicMesh3;
using UE::Geometry::FIndex3i;

namespace
{
// Repairs a selection on a private set of per-triangle flags, so the target stays untouched until
// the outcome is known. OptimizeSelection loads the flags from the current selection and repeats
// RunPass until a pass changes nothing or the pass limit is reached. It then compares the flags
// with the original selection and sends only the differences to the target, inside one undo step.
// The helpers share the working selection and report whether they changed it, which is what drives
// the loops.
constexpr int32 MaxPasses = 26;

struct FEdgeCounts
{
    int32 In = 0;
    int32 Out = 0;
    int32 Boundary = 0;
};

// Flags is indexed directly by triangle ID, so it is sized by MaxTriangleID, which also covers
// gaps in the numbering. Mesh is held by reference and must outlive this object.
class FWorkingSelection
{
public:
    explicit FWorkingSelection(const FDynamicMesh3& InMesh) : Mesh(InMesh), Flags(size_t(InMesh.MaxTriangleID()), 0) {}

    const FDynamicMesh3& Mesh;
    std::vector<uint8> Flags;

    // A missing neighbour has a negative ID and reads as unselected.
    bool Has(int32 TriangleID) const { return TriangleID >= 0 && Flags[size_t(TriangleID)] != 0; }
    FEdgeCounts Count(int32 TriangleID) const
    {
        FEdgeCounts Counts;
        const FIndex3i Neighbours = Mesh.GetTriNeighbourTris(TriangleID);
        for (int32 Side = 0; Side < 3; ++Side)
        {
            if (Neighbours[Side] < 0)
                ++Counts.Boundary;
            else if (Has(Neighbours[Side]))
                ++Counts.In;
            else
                ++Counts.Out;
        }
        return Counts;
    }
    // Returns true only if a flag really flipped. Duplicates and triangles already at Value are
    // harmless and do not count as a change.
    bool Set(const std::vector<int32>& Triangles, uint8 Value)
    {
        bool bChanged = false;
        for (int32 TriangleID : Triangles)
            if (Flags[size_t(TriangleID)] != Value)
            {
                Flags[size_t(TriangleID)] = Value;
                bChanged = true;
            }
        return bChanged;
    }
    // A mesh boundary edge is a border when its single triangle is selected, an inner edge when
    // exactly one of its two triangles is.
    bool IsBorderEdge(int32 EdgeID) const
    {
        const UE::Geometry::FIndex2i Tris = Mesh.GetEdgeT(EdgeID);
        const bool bA = Has(Tris.A);
        if (Tris.B < 0)
            return bA;
        return bA != Has(Tris.B);
    }
};

bool ClipFinsAndLoners(FWorkingSelection& Working)
{
    std::vector<int32> Clipped;
    for (int32 TriangleID : Working.Mesh.TriangleIndicesItr())
    {
        if (!Working.Has(TriangleID))
            continue;
        const FEdgeCounts C = Working.Count(TriangleID);
        // Both cases need all three neighbours to exist: In 1, Out 2 is clipped, but In 1, Out 1,
        // Boundary 1 stays.
        if ((C.In == 1 && C.Out == 2) || (C.In == 0 && C.Out == 3))
            Clipped.push_back(TriangleID);
    }
    return Working.Set(Clipped, 0);
}

bool FillEarsAndHoles(FWorkingSelection& Working)
{
    std::vector<int32> Filled;
    for (int32 TriangleID : Working.Mesh.TriangleIndicesItr())
    {
        if (!Working.Has(TriangleID))
            continue;
        const FIndex3i Neighbours = Working.Mesh.GetTriNeighbourTris(TriangleID);
        for (int32 Side = 0; Side < 3; ++Side)
        {
            const int32 Candidate = Neighbours[Side];
            if (Candidate < 0 || Working.Has(Candidate))
                continue;
            const FEdgeCounts C = Working.Count(Candidate);
            // The three counts add up to 3, so two or three selected neighbours are enough to
            // fill; a single one suffices only when the other two sides are mesh boundary.
            if ((C.In == 2 && (C.Out == 1 || C.Boundary == 1)) || (C.In == 1 && C.Boundary == 2) || C.In == 3)
                Filled.push_back(Candidate);
        }
    }
    return Working.Set(Filled, 1);
}

bool OpenBowties(FWorkingSelection& Working)
{
    const FDynamicMesh3& Mesh = Working.Mesh;
    bool bChangedAny = false;
    for (;;)
    {
        std::vector<uint8> Checked(size_t(Mesh.MaxVertexID()), 0);
        std::vector<int32> Opened;
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
        {
            if (!Working.Has(TriangleID))
                continue;
            const FIndex3i Tri = Mesh.GetTriangle(TriangleID);
            for (int32 Corner = 0; Corner < 3; ++Corner)
            {
                const int32 VertexID = Tri[Corner];
                if (Checked[size_t(VertexID)])
                    continue;
                Checked[size_t(VertexID)] = 1;
                int32 BorderEdges = 0;
                Mesh.EnumerateVertexEdges(VertexID, [&](int32 EdgeID) { BorderEdges += Working.IsBorderEdge(EdgeID) ? 1 : 0; });
                // One connected fan of selected triangles has two border edges at its vertex, or
                // none if it closes the ring. Two separate fans give four, so three or more means
                // the selection only touches itself at this point.
                if (BorderEdges >= 3)
                    Mesh.EnumerateVertexTriangles(VertexID, [&](int32 Neighbour) { Opened.push_back(Neighbour); });
            }
        }
        // Clearing one vertex can leave a bowtie at its neighbour, so rounds repeat. They must
        // end, because a round only clears flags.
        if (!Working.Set(Opened, 0))
            return bChangedAny;
        bChangedAny = true;
    }
}

bool RunPass(FWorkingSelection& Working)
{
    // Results are stored first because joining the calls with || would skip the later steps once
    // one reported a change.
    const bool bClipped = ClipFinsAndLoners(Working);
    const bool bFilled = FillEarsAndHoles(Working);
    const bool bOpened = OpenBowties(Working);
    return bClipped || bFilled || bOpened;
}
} // namespace

void OptimizeSelection(UDynamicMeshSO* Target, bool bNoUndo)
{
    if (!Target || !Target->HasElementSelection())
        return;
    std::vector<int32> Removals;
    std::vector<int32> Additions;
    Target->ProcessMesh([&](const FDynamicMesh3& Mesh) {
        const std::vector<int32> Initial = SortedSelection(Target);
        FWorkingSelection Working(Mesh);
        Working.Set(Initial, 1);
        if (!RunPass(Working))
            return;
        // Filling adds triangles while the other steps remove them, so settling is not guaranteed;
        // the limit, which includes the pass above, forces an end.
        for (int32 Pass = 1; Pass < MaxPasses && RunPass(Working); ++Pass)
        {
        }
        OpenBowties(Working);
        for (int32 TriangleID : Initial)
            if (!Working.Has(TriangleID))
                Removals.push_back(TriangleID);
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
            if (Working.Has(TriangleID) && !Target->IsTriangleSelected(TriangleID))
                Additions.push_back(TriangleID);
    });
    if (Removals.empty() && Additions.empty())
        return;
    // Opened only once there is a difference to apply; it closes on return, after both edits.
    FSelectionStep Step(Target, FText(TextNamespace, "OptimizeSelection", "Optimize Selection"), bNoUndo);
    Target->ModifyTriangleSelectionFromList(Removals, true);
    Target->ModifyTriangleSelectionFromList(Additions, false);
}
} // namespace ZV::MeshSelectionEdits
