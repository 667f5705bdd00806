/*
 * Builds the template mesh of each cell shape for a given cell size, with the cell's low corner at
 * the origin. Initialize drives the work: BuildShape lays out vertices and faces, then flat
 * normals and planar UVs are added, while the cylinder takes its own path because its sides carry
 * round normals. Faces must exist before normals and UVs, which are attached by face index. A
 * face's group is its colour slot, either listed by hand or derived from its normal.
 */
#include "ZorvaneGrid/ModelGridCellMeshCache.h"

#include "ZorvaneGrid/ModelGridFaceNormal.h"

#include "ZorvaneCore/Quaterniond.h"
#include "ZorvaneCore/SmallVector.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace ZV
{

namespace
{
// Corners refers to a temporary array that ends with the BuildShape call, so a ShapeFace must not
// be kept beyond it.
struct ShapeFace
{
    std::initializer_list<int32_t> Corners;
    int32_t Group;
};

// The cap corner lists in BuildCylinder are written out for 8 sides, so another value needs new
// lists.
constexpr int CylinderSides = 8;

void BeginShape(PolyMesh& mesh)
{
    // The reset lets Initialize run again for another size without adding to the old geometry.
    mesh.Reset();
    mesh.SetFaceOption(1);
    mesh.AddNormalChannel(0);
    mesh.AddUVChannel(0);
}

void AppendFace(PolyMesh& mesh, std::initializer_list<int32_t> corners, int32_t group)
{
    const int32_t* c = corners.begin();
    if (corners.size() == 3)
    {
        mesh.AppendTriangle(Index3i(c[0], c[1], c[2]), group);
    }
    else if (corners.size() == 4)
    {
        mesh.AppendQuad(Index4i(c[0], c[1], c[2], c[3]), group);
    }
    else
    {
        // Faces with more than four corners land here, such as the eight-sided cylinder caps.
        PolyMesh::Polygon polygon;
        polygon.NumCorners = static_cast<int32_t>(corners.size());
        for (int32_t corner : corners)
            polygon.Vertices.push_back(corner);
        mesh.AppendPolygon(std::move(polygon), group);
    }
}

void BuildShape(PolyMesh& mesh, std::initializer_list<Vector3d> vertices, std::initializer_list<ShapeFace> faces)
{
    BeginShape(mesh);
    // Vertices go in first and in list order, because the faces name them by their position in
    // that list.
    for (const Vector3d& v : vertices)
        mesh.AppendVertex(v);
    for (const ShapeFace& face : faces)
        AppendFace(mesh, face.Corners, face.Group);
}

// positions is scratch space from the caller and holds the face's corners afterwards;
// AddFlatNormals and AddPlanarUVs read it after the call.
Vector3d FaceNormal(const PolyMesh& mesh, int32_t face, small_vector<Vector3d>& positions)
{
    mesh.GetFacePositions(mesh.Faces[face], positions);
    return ComputeModelGridFaceNormal(positions.data(), static_cast<int>(positions.size()));
}

// The colour slot of an axis-aligned face, from its dominant normal axis.
int32_t DirectionGroup(const Vector3d& n)
{
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Ties go to X, then to Y: (0.7, 0.7, 0) gives 0 here. (0, 0.6, 0.8) fails this test and the
    // next two, and gets 4 from the last line.
    if (ax >= ay && ax >= az)
        return n.x > 0 ? 0 : 1;
    if (ax >= ay && az > ax)
        return n.z > 0 ? 4 : 5;
    if (ay > ax && ay >= az)
        return n.y > 0 ? 2 : 3;
    return n.z >= 0 ? 4 : 5;
}

void AssignGroupsFromNormals(PolyMesh& mesh)
{
    small_vector<Vector3d> positions;
    // FaceGroups is laid out with FaceOption values per face, hence the stride.
    for (int32_t face = 0; face < mesh.NumFaces(); ++face)
        mesh.FaceGroups[size_t(face) * mesh.FaceOption] = DirectionGroup(FaceNormal(mesh, face, positions));
}

// Sets every corner of a face to one element of a channel.
void SetFaceElement(PolyMesh& mesh, int32_t face, int attributeKind, int32_t element, uint32_t corners)
{
    small_vector<int32_t> elements;
    elements.resize(corners);
    for (uint32_t i = 0; i < corners; ++i)
        elements[i] = element;
    mesh.SetFaceAttributeElements(face, attributeKind, elements.data(), 0);
}

int32_t AppendNormalElement(PolyMesh& mesh, const Vector3f& normal)
{
    // Elements and ElementCount[0] grow together, so the old count is the index of the new
    // element.
    mesh.Normals.Elements.push_back(normal);
    return mesh.Normals.ElementCount[0]++;
}

void AddFlatNormals(PolyMesh& mesh)
{
    small_vector<Vector3d> positions;
    for (int32_t face = 0; face < mesh.NumFaces(); ++face)
    {
        // One element serves all corners of the face, which makes its shading flat.
        const int32_t element = AppendNormalElement(mesh, ToModelGridFloatNormal(FaceNormal(mesh, face, positions)));
        SetFaceElement(mesh, face, PolyMesh::NormalAttribute, element, positions.size());
    }
}

// Projects each face onto its own plane and fits it into the unit square, keeping its aspect.
void AddPlanarUVs(PolyMesh& mesh)
{
    small_vector<Vector3d> positions;
    small_vector<Vector2d> planar;
    small_vector<int32_t> elements;
    for (int32_t face = 0; face < mesh.NumFaces(); ++face)
    {
        Quaterniond toFace;
        // toFace takes +Z to the normal, so its inverse lays the face flat: measured from the
        // first corner, local.z is about 0 and can be dropped.
        toFace.SetFromTo(Vector3d(0, 0, 1), FaceNormal(mesh, face, positions));
        const uint32_t n = positions.size();
        planar.resize(n);
        Vector2d low(1e300, 1e300), high(-1e300, -1e300);
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vector3d local = toFace.InverseRotate(positions[i] - positions[0]);
            planar[i] = Vector2d(local.x, local.y);
            low = Vector2d(std::min(low.x, local.x), std::min(low.y, local.y));
            high = Vector2d(std::max(high.x, local.x), std::max(high.y, local.y));
        }
        // The smaller scale makes the longer side fit: a 2 x 1 face gets min(0.5, 1) = 0.5 and
        // covers 0 to 1 one way and 0.25 to 0.75 the other.
        const double scale = std::min(1.0 / (high.x - low.x), 1.0 / (high.y - low.y));
        const Vector2d centre((low.x + high.x) / 2, (low.y + high.y) / 2);
        elements.resize(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Each corner gets its own UV element, so neighbouring faces can map a shared vertex
            // differently.
            mesh.UVs.Elements.push_back(Vector2d((planar[i].x - centre.x) * scale + 0.5, (planar[i].y - centre.y) * scale + 0.5));
            elements[i] = mesh.UVs.ElementCount[0]++;
        }
        mesh.SetFaceAttributeElements(face, PolyMesh::UVAttribute, elements.data(), 0);
    }
}

void BuildCylinder(PolyMesh& mesh, const Vector3d& d)
{
    BeginShape(mesh);
    const double step = 2.0 * std::numbers::pi / CylinderSides;
    // Vertices 0 to 7 form the bottom ring and 8 to 15 the top, so i and CylinderSides + i stand
    // one above the other. The rings have radius 0.5 and are centred on the z axis until the final
    // scaling and shift.
    for (double z : {0.0, 1.0})
        for (int i = 0; i < CylinderSides; ++i)
            mesh.AppendVertex(Vector3d(0.5 * std::cos(i * step), 0.5 * std::sin(i * step), z));

    AppendFace(mesh, {0, 1, 2, 3, 4, 5, 6, 7}, 5);
    // The top lists its corners in reverse, so that it faces up while the bottom faces down.
    AppendFace(mesh, {15, 14, 13, 12, 11, 10, 9, 8}, 4);
    for (int32_t i = 0; i < CylinderSides; ++i)
    {
        // The last side wraps round to the first corner: i = 7 gives the quad 7, 15, 8, 0.
        const int32_t next = (i + 1) % CylinderSides;
        AppendFace(mesh, {i, CylinderSides + i, CylinderSides + next, next}, 0);
    }

    // The sides keep the normals of the round cylinder, also when the cell stretches it.
    SetFaceElement(mesh, 0, PolyMesh::NormalAttribute, AppendNormalElement(mesh, Vector3f(0, 0, -1)), CylinderSides);
    SetFaceElement(mesh, 1, PolyMesh::NormalAttribute, AppendNormalElement(mesh, Vector3f(0, 0, 1)), CylinderSides);
    for (int i = 0; i < CylinderSides; ++i)
    {
        // Half a step aims the normal at the middle of the side, 22.5 degrees for side 0. The caps
        // are faces 0 and 1, so side i is face 2 + i.
        const double angle = (i + 0.5) * step;
        const int32_t element = AppendNormalElement(mesh, Vector3f(float(std::cos(angle)), float(std::sin(angle)), 0.0f));
        SetFaceElement(mesh, 2 + i, PolyMesh::NormalAttribute, element, 4);
    }

    mesh.ScaleVertices(d);
    // Scaling works about the origin, so this shift comes after it and brings the cylinder into 0
    // to d on each axis.
    mesh.TranslateVertices(Vector3d(d.x / 2, d.y / 2, 0));
    // This must follow the scaling, because stretching can change the dominant axis: side 0 leans
    // to +X in a cube and gets 0, but with d = (10, 1, 1) its geometric normal leans to +Y and it
    // gets 2. The group 0 given to the sides above is replaced here.
    AssignGroupsFromNormals(mesh);
    AddPlanarUVs(mesh);
}
} // namespace

void ModelGridCellMeshCache::Initialize(const Vector3d& d)
{
    const double X = d.x, Y = d.y, Z = d.z;

    BuildShape(BoxMesh, {{0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0}, {0, 0, Z}, {X, 0, Z}, {X, Y, Z}, {0, Y, Z}},
               {{{2, 1, 5, 6}, 0}, {{4, 0, 3, 7}, 1}, {{7, 3, 2, 6}, 2}, {{0, 4, 5, 1}, 3}, {{4, 7, 6, 5}, 4}, {{0, 1, 2, 3}, 5}});
    AssignGroupsFromNormals(BoxMesh);
    // The box faces are listed in the order +X, -X, +Y, -Y, +Z, -Z, so face number and direction
    // slot coincide; reordering that list would break this table.
    for (int face = 0; face < 6; ++face)
        BoxFaceDirections[face] = face;

    // Sloped shapes keep their hand-set groups. The ramp's slope has 4, the slot of a top face,
    // while DirectionGroup would see a tie between Y and Z for Y = Z and choose 2.
    BuildShape(RampMesh, {{0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0}, {0, 0, Z}, {X, 0, Z}},
               {{{0, 1, 2, 3}, 5}, {{0, 4, 5, 1}, 3}, {{5, 4, 3, 2}, 4}, {{4, 0, 3}, 1}, {{2, 1, 5}, 0}});
    BuildShape(CornerMesh, {{0, 0, 0}, {X, 0, 0}, {0, Y, 0}, {0, 0, Z}},
               {{{0, 1, 2}, 5}, {{0, 2, 3}, 1}, {{0, 3, 1}, 3}, {{1, 3, 2}, 4}});
    BuildShape(PyramidMesh, {{0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0}, {X / 2, Y / 2, Z}},
               {{{0, 1, 2, 3}, 5}, {{1, 0, 4}, 3}, {{2, 1, 4}, 0}, {{3, 2, 4}, 2}, {{0, 3, 4}, 1}});
    BuildShape(PeakMesh, {{0, 0, 0}, {X, 0, 0}, {X, Y, 0}, {0, Y, 0}, {0, Y / 2, Z}, {X, Y / 2, Z}},
               {{{0, 1, 2, 3}, 5}, {{0, 3, 4}, 1}, {{2, 1, 5}, 0}, {{3, 2, 5, 4}, 2}, {{1, 0, 4, 5}, 3}});
    // The triangle left by the cut has group 6, outside the direction slots 0 to 5.
    BuildShape(CutCornerMesh, {{0, 0, 0}, {X, 0, 0}, {0, Y, 0}, {0, 0, Z}, {X, 0, Z}, {0, Y, Z}, {X, Y, 0}},
               {{{0, 1, 6, 2}, 5}, {{0, 2, 5, 3}, 1}, {{0, 3, 4, 1}, 3}, {{3, 5, 4}, 4}, {{5, 2, 6}, 2}, {{6, 1, 4}, 0}, {{4, 5, 6}, 6}});

    // The cylinder is left out because BuildCylinder adds its own normals and UVs; flat normals
    // here would replace the round ones on its sides.
    for (PolyMesh* mesh : {&BoxMesh, &RampMesh, &CornerMesh, &PyramidMesh, &PeakMesh, &CutCornerMesh})
    {
        AddFlatNormals(*mesh);
        AddPlanarUVs(*mesh);
    }
    BuildCylinder(CylinderMesh, d);
}

} // namespace ZV
