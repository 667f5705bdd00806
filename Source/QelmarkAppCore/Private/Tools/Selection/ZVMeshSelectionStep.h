#pragma once

// What the selection commands share: the undo bracket of a selection edit and small mesh queries.
// A bracket snapshots the selection when it opens and records the difference when it closes; a
// bracket whose selection came out as it went in records nothing, so no command leaves an empty
// step in the history.

#include "CoreMinimal.h"
#include "DynamicMesh/DynamicMesh3.h"

#include <vector>

class UDynamicMeshSO;

namespace ZV::MeshSelectionEdits::Detail
{
/** The localisation namespace of every selection-edit text (spelled as the texts are keyed). */
inline constexpr const char* TextNamespace = "ZVMeshSelecitonEdits";

class FSelectionStep
{
public:
    /** With bNoUndo nothing is opened or recorded: the caller owns the undo bracket. */
    FSelectionStep(UDynamicMeshSO* Target, const FText& Description, bool bNoUndo = false);
    ~FSelectionStep();
    FSelectionStep(const FSelectionStep&) = delete;
    FSelectionStep& operator=(const FSelectionStep&) = delete;

private:
    UDynamicMeshSO* Target;
    FText Description;
    bool bNoUndo;
};

/** The group of a triangle as the commands read it: -1 on a mesh without groups. */
int32 GroupOf(const UE::Geometry::FDynamicMesh3& Mesh, int32 TriangleID);
/** The selected triangles, ascending. */
std::vector<int32> SortedSelection(const UDynamicMeshSO* Target);
/** The valid triangles of the mesh that are not selected, ascending. */
std::vector<int32> UnselectedTriangles(const UDynamicMeshSO* Target);
/** Triangles reached from Seeds across shared edges whose far triangle passes Accept (seeds included). */
template <typename AcceptType>
std::vector<int32> FloodTriangles(const UE::Geometry::FDynamicMesh3& Mesh, const std::vector<int32>& Seeds,
                                  AcceptType&& Accept)
{
    std::vector<uint8> Seen(size_t(Mesh.MaxTriangleID()), 0);
    std::vector<int32> Found;
    for (int32 Seed : Seeds)
        if (Mesh.IsTriangle(Seed) && !Seen[size_t(Seed)])
        {
            Seen[size_t(Seed)] = 1;
            Found.push_back(Seed);
        }
    for (size_t Next = 0; Next < Found.size(); ++Next)
    {
        const UE::Geometry::FIndex3i Neighbours = Mesh.GetTriNeighbourTris(Found[Next]);
        for (int32 Side = 0; Side < 3; ++Side)
        {
            const int32 To = Neighbours[Side];
            if (To < 0 || Seen[size_t(To)] || !Accept(To))
                continue;
            Seen[size_t(To)] = 1;
            Found.push_back(To);
        }
    }
    return Found;
}
} // namespace ZV::MeshSelectionEdits::Detail
