// FMeshConnectedComponents: the sets of triangles (or vertices) connected through shared edges,
// optionally only across edges whose two triangles a predicate accepts.
// Components are found from seeds in increasing id order; each lists its elements in the order they
// were reached (breadth first, neighbours in edge order).
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

#include <functional>
#include <vector>

namespace UE::Geometry
{
class FMeshConnectedComponents
{
public:
    struct FComponent
    {
        std::vector<int32_t> Indices;
    };
    using FConnectedPredicate = std::function<bool(int32_t, int32_t)>;

    explicit FMeshConnectedComponents(const FDynamicMesh3* InMesh) : Mesh(InMesh) {}

    // Components of all triangles; TrisConnected(A, B) decides whether neighbours A and B connect.
    void FindConnectedTriangles(const FConnectedPredicate& TrisConnected = nullptr);
    // Components among the given triangles only.
    void FindConnectedTriangles(const std::vector<int32_t>& TriangleROI, const FConnectedPredicate& TrisConnected = nullptr);
    // Components of the vertices (through edges); isolated vertices form their own components.
    void FindConnectedVertices(const FConnectedPredicate& VertsConnected = nullptr);

    int32_t Num() const { return int32_t(Components.size()); }
    const FComponent& GetComponent(int32_t Index) const { return Components[size_t(Index)]; }
    const FComponent& operator[](int32_t Index) const { return Components[size_t(Index)]; }
    std::vector<FComponent>::const_iterator begin() const { return Components.begin(); }
    std::vector<FComponent>::const_iterator end() const { return Components.end(); }
    int32_t GetLargestIndexByCount() const;
    // Stable sort by size.
    void SortByCount(bool bLargestFirst = true);

    // Output = Input plus every triangle connected to it (through predicate-accepted edges).
    static void GrowToConnectedTriangles(const FDynamicMesh3* Mesh, const std::vector<int32_t>& Input, std::vector<int32_t>& Output,
                                         const FConnectedPredicate& CanGrow = nullptr);

    std::vector<FComponent> Components;

private:
    void FindTriangleComponents(const std::vector<int32_t>* ROI, const FConnectedPredicate& TrisConnected);
    const FDynamicMesh3* Mesh;
};
} // namespace UE::Geometry
