// FPolygroupRemesh: re-triangulates every triangle group of a mesh as a flat polygon with as few
// triangles as its boundary allows. Interior vertices of a group go; vertices on group borders stay
// where three or more groups (or the open boundary) meet, or where the border turns by more than the
// corner angle tolerance. Groups are meant to be (nearly) planar regions; a group whose boundary cannot
// be triangulated as a polygon with holes keeps its triangles, and so do the border vertices it uses,
// so the surface does not open. (Only a group whose new triangles would repeat existing ones, as two
// coincident faces sharing their vertices do, is refused after its neighbours have been remeshed.)
#pragma once

#include "DynamicMesh/DynamicMesh3.h"

namespace UE::Geometry
{
class FPolygroupRemesh
{
public:
    /** Mesh must have triangle groups. */
    FPolygroupRemesh(FDynamicMesh3* InMesh, double InCornerAngleToleranceDeg) : Mesh(InMesh), CornerAngleToleranceDeg(InCornerAngleToleranceDeg) {}

    /** Number of groups that kept their triangles after the last Compute. */
    int32_t UnchangedGroupCount = 0;

    /** Replaces the triangles of every group that can be re-triangulated; new triangles keep the
        group id and have unset overlay elements and the default material id. Vertices left without
        triangles are removed. Returns true (the mesh stays valid whatever the input). Groups are
        triangulated in parallel. */
    bool Compute();

private:
    FDynamicMesh3* Mesh;
    double CornerAngleToleranceDeg;
};
} // namespace UE::Geometry
