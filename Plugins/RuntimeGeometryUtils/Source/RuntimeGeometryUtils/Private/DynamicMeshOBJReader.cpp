/*
 * Turns an OBJ file into a dynamic mesh: tinyobj parses the whole file, its positions become
 * vertices, and its faces become triangles cut as fans. Vertices, normals and texture coordinates
 * are all appended in file order before the first face, because the faces then use the file's
 * indices as IDs. Faces that cannot be built are counted, skipped and logged, and do not fail the
 * load. Failure is decided by the parsing step alone, before the mesh is touched. Reversing the
 * orientation comes last, when triangles and normals are both in place.
 */
#include "DynamicMeshOBJReader.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Logging/Log.h"
#include "OverlayCornerElements.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

using namespace UE::Geometry;

namespace RTGUtils
{
namespace
{
struct FParsedOBJ
{
    tinyobj::attrib_t Attributes;
    std::vector<tinyobj::shape_t> Shapes;
    int32_t PositionCount = 0;
    int32_t NormalCount = 0;
    int32_t TexCoordCount = 0;
};

// What the build had to leave out, reported once per file.
struct FFaceProblems
{
    int64_t MissingPositions = 0;
    int64_t RefusedTriangles = 0;
    int64_t BrokenCornerLists = 0;
};

// Element counts of one attribute array, or -1 when it cannot be addressed with 32-bit ids.
int32_t CountOf(const std::vector<tinyobj::real_t>& Values, size_t Width)
{
    // Whole groups only: 9 values at width 3 are 3 elements, and 10 values are still 3.
    const size_t Count = Values.size() / Width;
    return Count > size_t(std::numeric_limits<int32_t>::max()) ? -1 : int32_t(Count);
}

// A folder or device opens like an empty (or endless) file, which the parser would report read.
bool IsNonRegularFile(const FString& Path)
{
    // The error_code form keeps a failed lookup from throwing. A path that does not exist makes
    // this function return false, which leaves it to the parser to report the missing file.
    std::error_code Error;
    const std::filesystem::file_status Status = std::filesystem::status(std::filesystem::path(Path.c_str()), Error);
    return std::filesystem::exists(Status) && !std::filesystem::is_regular_file(Status);
}

bool ParseFile(const FString& Path, FParsedOBJ& Parsed)
{
    if (IsNonRegularFile(Path))
    {
        UE_LOG(LogTemp, Display, "Cannot read %s: not a regular file", Path.c_str());
        return false;
    }
    std::vector<tinyobj::material_t> UnusedMaterials;
    std::string Warnings;
    std::string Errors;
    // With triangulation on, larger polygons arrive already split, and with the color fallback on,
    // tinyobj fills in white for vertices that have no color.
    const bool bParsed = tinyobj::LoadObj(&Parsed.Attributes, &Parsed.Shapes, &UnusedMaterials, &Warnings, &Errors, Path.c_str(),
                                          nullptr, /*triangulate*/ true, /*default_vcols_fallback*/ true);
    // Logged before the result is tested, so the messages appear for a failed read as well as for
    // a successful one with warnings.
    if (!Warnings.empty()) UE_LOG(LogTemp, Display, "%s", Warnings.c_str());
    if (!Errors.empty()) UE_LOG(LogTemp, Display, "%s", Errors.c_str());
    if (!bParsed) return false;

    // These counts bound every later index check and loop, so a -1 from CountOf has to stop the
    // read here.
    Parsed.PositionCount = CountOf(Parsed.Attributes.vertices, 3);
    Parsed.NormalCount = CountOf(Parsed.Attributes.normals, 3);
    Parsed.TexCoordCount = CountOf(Parsed.Attributes.texcoords, 2);
    if (Parsed.PositionCount < 0 || Parsed.NormalCount < 0 || Parsed.TexCoordCount < 0)
    {
        UE_LOG(LogTemp, Display, "OBJ file %s holds more elements than a mesh can address", Path.c_str());
        return false;
    }
    return true;
}

void AppendVertices(const FParsedOBJ& Parsed, FDynamicMesh3& Mesh, bool bVertexColors)
{
    const std::vector<tinyobj::real_t>& P = Parsed.Attributes.vertices;
    Mesh.ReserveVertices(Parsed.PositionCount);
    for (int32_t I = 0; I < Parsed.PositionCount; ++I)
    {
        // Widened before multiplying: the largest accepted count times 3 does not fit in 32 bits.
        // Vertex 2 reads values 6, 7 and 8.
        const size_t K = size_t(I) * 3;
        Mesh.AppendVertex(FVector3d(double(P[K]), double(P[K + 1]), double(P[K + 2])));
    }
    if (!bVertexColors) return;

    Mesh.EnableVertexColors(FVector3f(0, 0, 0));
    const std::vector<tinyobj::real_t>& C = Parsed.Attributes.colors;
    // All or nothing: if the color array is shorter than the positions, every vertex becomes
    // white, and no partly filled array is read past its end.
    const bool bHaveAllColors = C.size() / 3 >= size_t(Parsed.PositionCount);
    for (int32_t I = 0; I < Parsed.PositionCount; ++I)
    {
        const size_t K = size_t(I) * 3;
        Mesh.SetVertexColor(I, bHaveAllColors ? FVector3f(C[K], C[K + 1], C[K + 2]) : FVector3f(1, 1, 1));
    }
}

// One element per normal in the file, used or not and in file order, so that in an empty overlay
// the element ID equals the file's normal index.
void AppendNormalElements(const FParsedOBJ& Parsed, FDynamicMeshNormalOverlay& Normals)
{
    const std::vector<tinyobj::real_t>& N = Parsed.Attributes.normals;
    for (int32_t I = 0; I < Parsed.NormalCount; ++I)
    {
        const size_t K = size_t(I) * 3;
        Normals.AppendElement(FVector3f(N[K], N[K + 1], N[K + 2]));
    }
}

// Keeps the same order rule as the normals, so skipping an entry would shift all later IDs. A file
// v of 0.25 is stored as 0.75.
void AppendUVElements(const FParsedOBJ& Parsed, FDynamicMeshUVOverlay& UVs)
{
    const std::vector<tinyobj::real_t>& T = Parsed.Attributes.texcoords;
    for (int32_t I = 0; I < Parsed.TexCoordCount; ++I)
    {
        const size_t K = size_t(I) * 2;
        // The file's v counts from the image's bottom row, the mesh's from its top.
        UVs.AppendElement(FVector2f(T[K], 1.0f - T[K + 1]));
    }
}

// Gives a new triangle its overlay corners when all three corners name elements the file holds.
template <typename OverlayType, typename IndexOf>
void SetTriangleCorners(OverlayType* Overlay, TOverlayCornerElements<OverlayType>* Corners, int32_t TriangleID, const FIndex3i& Tri,
                        const tinyobj::index_t* C[3], IndexOf&& Index)
{
    if (!Overlay) return;
    // All three corners are checked before the first element is asked for, so a triangle gets
    // either a full set of corners or none. A corner without a normal or texture coordinate has
    // index -1 in tinyobj; the triangle then stays in the mesh, merely unset in this overlay.
    for (int32_t J = 0; J < 3; ++J)
    {
        if (!Corners->IsFileIndex(Index(*C[J]))) return;
    }
    // The vertex goes along with the file index because an overlay element belongs to a single
    // vertex, whereas an OBJ file may use one normal or texture coordinate at many positions.
    const FIndex3i Elements(Corners->ElementFor(Index(*C[0]), Tri.A), Corners->ElementFor(Index(*C[1]), Tri.B),
                            Corners->ElementFor(Index(*C[2]), Tri.C));
    Overlay->SetTriangle(TriangleID, Elements);
}

// Where the faces of every shape go.
struct FFaceTarget
{
    // None of these pointers own anything. An overlay and its corner helper are set as a pair, and
    // both stay null when the caller did not ask for that kind of data.
    int32_t PositionCount = 0;
    FDynamicMeshNormalOverlay* Normals = nullptr;
    FDynamicMeshUVOverlay* UVs = nullptr;
    TOverlayCornerElements<FDynamicMeshNormalOverlay>* NormalCorners = nullptr;
    TOverlayCornerElements<FDynamicMeshUVOverlay>* UVCorners = nullptr;
};

void AppendFanTriangle(FDynamicMesh3& Mesh, FFaceTarget& Target, const tinyobj::index_t* C[3], FFaceProblems& Problems)
{
    for (int32_t J = 0; J < 3; ++J)
    {
        // Returns at the first bad corner, so a triangle with several bad corners still counts
        // once.
        if (C[J]->vertex_index < 0 || C[J]->vertex_index >= Target.PositionCount)
        {
            ++Problems.MissingPositions;
            return;
        }
    }
    const FIndex3i Tri(C[0]->vertex_index, C[1]->vertex_index, C[2]->vertex_index);
    // The mesh answers with a negative value when it refuses a triangle. The overlays are filled
    // only afterwards, since they need the ID of a triangle that exists.
    const int32_t TriangleID = Mesh.AppendTriangle(Tri, 0);
    if (TriangleID < 0)
    {
        ++Problems.RefusedTriangles;
        return;
    }
    SetTriangleCorners(Target.Normals, Target.NormalCorners, TriangleID, Tri, C, [](const tinyobj::index_t& I) { return I.normal_index; });
    SetTriangleCorners(Target.UVs, Target.UVCorners, TriangleID, Tri, C, [](const tinyobj::index_t& I) { return I.texcoord_index; });
}

void AppendShapeFaces(const tinyobj::mesh_t& Shape, FDynamicMesh3& Mesh, FFaceTarget& Target, FFaceProblems& Problems)
{
    const std::vector<tinyobj::index_t>& Indices = Shape.indices;
    size_t Offset = 0;
    for (const unsigned char CornerCount : Shape.num_face_vertices)
    {
        const size_t N = CornerCount;
        // Compares with what is left instead of adding N to Offset. Offset never passes the size,
        // so the subtraction cannot wrap: with 6 indices, Offset 3 and N 4, only 3 are left and
        // the shape ends here.
        if (N > Indices.size() - Offset)
        {
            // The face counts promise more corners than the shape holds: nothing after this is trustworthy.
            ++Problems.BrokenCornerLists;
            return;
        }
        // A fan around the first corner: 5 corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4). Faces
        // with fewer than 3 corners give nothing, and writing I + 1 < N avoids the unsigned wrap
        // that N - 1 would have at zero.
        for (size_t I = 1; I + 1 < N; ++I)
        {
            const tinyobj::index_t* C[3] = {&Indices[Offset], &Indices[Offset + I], &Indices[Offset + I + 1]};
            AppendFanTriangle(Mesh, Target, C, Problems);
        }
        // Advances for every face, including those that gave no triangle, or later faces would
        // read the wrong corners.
        Offset += N;
    }
}

void FlipNormalElements(FDynamicMesh3& Mesh)
{
    FDynamicMeshNormalOverlay* Normals = Mesh.HasAttributes() ? Mesh.Attributes()->PrimaryNormals() : nullptr;
    if (!Normals) return;
    // Goes over elements and not triangle corners, so a normal shared by several triangles is
    // negated exactly once.
    for (const int32_t ElementID : Normals->ElementIndicesItr())
    {
        Normals->SetElement(ElementID, -Normals->GetElement(ElementID));
    }
}

void ReportProblems(const FString& Path, const FFaceProblems& Problems)
{
    if (Problems.MissingPositions > 0)
    {
        // The cast matches %lld on platforms where int64_t is a long.
        UE_LOG(LogTemp, Display, "OBJ file %s: skipped %lld triangles that name positions the file does not hold", Path.c_str(),
               (long long)Problems.MissingPositions);
    }
    if (Problems.RefusedTriangles > 0)
    {
        UE_LOG(LogTemp, Display, "OBJ file %s: skipped %lld degenerate, duplicate or non-manifold triangles", Path.c_str(),
               (long long)Problems.RefusedTriangles);
    }
    if (Problems.BrokenCornerLists > 0)
    {
        UE_LOG(LogTemp, Display, "OBJ file %s: %lld shapes ended early on inconsistent face lists", Path.c_str(),
               (long long)Problems.BrokenCornerLists);
    }
}

size_t CountCorners(const std::vector<tinyobj::shape_t>& Shapes)
{
    size_t Count = 0;
    for (const tinyobj::shape_t& Shape : Shapes) Count += Shape.mesh.indices.size();
    return Count;
}
} // namespace

// Expects an empty Mesh: faces use file indices directly as vertex IDs, which holds only if the
// file's first position becomes vertex 0. Once parsing has succeeded the result is true, even if
// some or all faces were skipped.
bool ReadOBJMesh(const FString& Path, FDynamicMesh3& Mesh, bool bNormals, bool bTexCoords, bool bVertexColors, bool bReverseOrientation)
{
    FParsedOBJ Parsed;
    if (!ParseFile(Path, Parsed)) return false;

    AppendVertices(Parsed, Mesh, bVertexColors);

    FFaceTarget Target;
    Target.PositionCount = Parsed.PositionCount;
    // Declared outside the block below because Target keeps pointers into them until the last
    // shape has been appended.
    std::optional<TOverlayCornerElements<FDynamicMeshNormalOverlay>> NormalCorners;
    std::optional<TOverlayCornerElements<FDynamicMeshUVOverlay>> UVCorners;
    if (bNormals || bTexCoords)
    {
        // Attributes are enabled only when normals or texture coordinates are wanted; a caller
        // that passes false for both must not count on them.
        Mesh.EnableAttributes();
        Target.Normals = bNormals ? Mesh.Attributes()->PrimaryNormals() : nullptr;
        Target.UVs = bTexCoords ? Mesh.Attributes()->PrimaryUV() : nullptr;
        if (Target.Normals)
        {
            AppendNormalElements(Parsed, *Target.Normals);
            Target.NormalCorners = &NormalCorners.emplace(*Target.Normals, Parsed.NormalCount);
        }
        if (Target.UVs)
        {
            AppendUVElements(Parsed, *Target.UVs);
            Target.UVCorners = &UVCorners.emplace(*Target.UVs, Parsed.TexCoordCount);
        }
    }

    const size_t Corners = CountCorners(Parsed.Shapes);
    // Only a reservation: exact when all faces are triangles and none is skipped. It is capped so
    // that the conversion to int32_t cannot overflow.
    Mesh.ReserveTriangles(int32_t(std::min<size_t>(Corners / 3, size_t(std::numeric_limits<int32_t>::max()))));
    FFaceProblems Problems;
    for (const tinyobj::shape_t& Shape : Parsed.Shapes)
    {
        AppendShapeFaces(Shape.mesh, Mesh, Target, Problems);
    }
    ReportProblems(Path, Problems);

    if (bReverseOrientation)
    {
        // Reversing the triangles does not change the normals stored in the overlay, so they are
        // negated separately; otherwise shading would still follow the old side.
        Mesh.ReverseOrientation(true);
        FlipNormalElements(Mesh);
    }
    return true;
}
} // namespace RTGUtils
