// One glTF mesh as a dynamic mesh: the node walk that finds it, node transforms, and the primitive
// builder. All buffer bytes are reached through the checked accessor functions of the file library.

#include "Tools/ZVMeshImportUtils.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "ZorvaneIO/GLTFBufferAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace UE::Geometry;
using ZVMeshImportUtils::FGLTFWorldTransform;

namespace
{
// The glTF component type code for 32-bit floats. GetGLTFFloatAccessorData turns away every other
// code, so colours or UVs stored as normalised integers are treated as absent.
constexpr int32 FloatComponentType = 5126;
constexpr int32 MaxMaterialID = 64;
constexpr int64 MaxMeshVertices = std::numeric_limits<int32>::max() / 2;

bool IsFinite(const FVector3d& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

// Goes through memcpy because the element pointer comes from raw bytes and need not be aligned for
// float. The array length sets the byte count, so a float[3] reads 12 bytes, and the caller must
// have checked that they exist.
template <int32 N> void ReadFloats(const uint8_t* Element, float (&Out)[N]) { std::memcpy(Out, Element, sizeof(Out)); }

/** Accessor index of a primitive attribute, or -1. */
int32 FindAttribute(const ZV::GLTF::Primitive& Primitive, const char* Name)
{
    const auto It = Primitive.attributes.find(Name);
    return It == Primitive.attributes.end() ? -1 : It->second;
}

/** A tightly packed float attribute with exactly ExpectedCount elements, or null. */
const uint8_t* FindMatchingAttribute(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                     int32 AccessorIndex, int32 Components, int32 ExpectedCount)
{
    int32 Count = 0;
    const uint8_t* Data = ZVMeshImportUtils::GetGLTFFloatAccessorData(Document, Buffers, AccessorIndex, Components, Count);
    // The count must equal the vertex count because attributes are later read at vertex indices: a
    // shorter array would be read past its end. A mismatched attribute is dropped whole, and the
    // primitive is still built without it.
    return Data && Count == ExpectedCount ? Data : nullptr;
}

/** The unsigned index elements of a primitive, checked as the builder needs them. */
struct FIndexData
{
    ZV::GLTF::AccessorData Data;
    // Bytes per index: 1, 2 or 4 once FindIndexData has succeeded. Get takes any other value for
    // 4, so it must not be called before then.
    int32 ComponentSize = 0;

    uint32 Get(int32 I) const
    {
        const uint8_t* At = Data.first + size_t(I) * size_t(Data.stride);
        if (ComponentSize == 1) return At[0];
        if (ComponentSize == 2)
        {
            uint16 V;
            std::memcpy(&V, At, 2);
            return V;
        }
        uint32 V;
        std::memcpy(&V, At, 4);
        return V;
    }
};

// Out is filled in stages, so its contents mean something only when the result is true. The
// component type is checked first because the size it gives is what the element size and stride
// are compared with at the end.
bool FindIndexData(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers, const ZV::GLTF::Primitive& Primitive,
                   FIndexData& Out)
{
    if (!Primitive.indices || *Primitive.indices < 0 || size_t(*Primitive.indices) >= Document.accessors.size()) return false;
    const ZV::GLTF::Accessor& Accessor = Document.accessors[size_t(*Primitive.indices)];
    switch (Accessor.componentType)
    {
    case 5125: Out.ComponentSize = 4; break;
    case 5123: Out.ComponentSize = 2; break;
    case 5121: Out.ComponentSize = 1; break;
    default: return false;
    }
    if (Accessor.sparse || Accessor.GetTypeIndex() != 0) return false;
    if (!ZV::GLTF::FindAccessorData(Document, Buffers, *Primitive.indices, Out.Data)) return false;
    // Get steps by whole indices, so each element must be exactly one index wide and follow the
    // last without padding. 16-bit indices spaced 4 bytes apart are refused, for example.
    if (Out.Data.elementSize != Out.ComponentSize || Out.Data.stride != Out.ComponentSize) return false;
    // Separate triangles (mode 4) need whole triples, so 10 indices are refused there, while a
    // strip or a fan may have any count.
    return Primitive.mode != 4 || Out.Data.count % 3 == 0;
}

// The vertex range that one primitive added to the mesh. The blocks are kept until all primitives
// are read, because only then is it known whether the mesh needs a colour overlay. Null Colors
// means the block gets the default grey.
struct FPrimitiveBlock
{
    int32 Start = 0;
    int32 Count = 0;
    const uint8_t* Colors = nullptr;
    int32 ColorComponents = 0;
};

FVector3d ReadVector3(const uint8_t* Data, int32 I)
{
    float V[3];
    ReadFloats(Data + size_t(I) * 12, V);
    return FVector3d(V[0], V[1], V[2]);
}
} // namespace

FVector3d FGLTFWorldTransform::TransformVector(const FVector3d& V) const
{
    return FVector3d(Linear[0][0] * V.X + Linear[0][1] * V.Y + Linear[0][2] * V.Z,
                     Linear[1][0] * V.X + Linear[1][1] * V.Y + Linear[1][2] * V.Z,
                     Linear[2][0] * V.X + Linear[2][1] * V.Y + Linear[2][2] * V.Z);
}

// Applies Local first and this transform second, so a parent composes its child. With a parent
// that scales by 2 and moves by (1, 0, 0), a child offset of (3, 0, 0) becomes 2 * 3 + 1 = 7 along
// X.
FGLTFWorldTransform FGLTFWorldTransform::Compose(const FGLTFWorldTransform& Local) const
{
    FGLTFWorldTransform Result;
    for (int32 R = 0; R < 3; ++R)
    {
        for (int32 C = 0; C < 3; ++C)
        {
            Result.Linear[R][C] = Linear[R][0] * Local.Linear[0][C] + Linear[R][1] * Local.Linear[1][C] + Linear[R][2] * Local.Linear[2][C];
        }
    }
    Result.Translation = TransformVector(Local.Translation) + Translation;
    return Result;
}

// A matrix, when the node has one, is used alone and the separate rotation, scale and translation
// are not read. Otherwise the parts combine as scale, then rotation, then translation, each absent
// part counting as identity.
FGLTFWorldTransform ZVMeshImportUtils::GetGLTFNodeLocalTransform(const ZV::GLTF::Node& Node)
{
    FGLTFWorldTransform Result;
    if (Node.matrix)
    {
        const auto& M = *Node.matrix;
        for (int32 R = 0; R < 3; ++R)
        {
            // glTF stores matrices column by column, so row R of column C lies at 4 * C + R: row
            // 0, column 1 is M[4], and the translation column starts at M[12].
            for (int32 C = 0; C < 3; ++C) Result.Linear[R][C] = M[size_t(4 * C + R)];
        }
        Result.Translation = FVector3d(M[12], M[13], M[14]);
        return Result;
    }
    double X = 0, Y = 0, Z = 0, W = 1;
    if (Node.rotation)
    {
        const auto& Q = *Node.rotation;
        const double Length = std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]);
        // The rotation formula below holds only for unit quaternions. One of zero or non-finite
        // length cannot be normalised and leaves the identity (0, 0, 0, 1) in place.
        if (Length > 0 && std::isfinite(Length))
        {
            X = Q[0] / Length;
            Y = Q[1] / Length;
            Z = Q[2] / Length;
            W = Q[3] / Length;
        }
    }
    const double Rotation[3][3] = {{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - Z * W), 2 * (X * Z + Y * W)},
                                   {2 * (X * Y + Z * W), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - X * W)},
                                   {2 * (X * Z - Y * W), 2 * (Y * Z + X * W), 1 - 2 * (X * X + Y * Y)}};
    const double Scale[3] = {Node.scale ? (*Node.scale)[0] : 1.0, Node.scale ? (*Node.scale)[1] : 1.0, Node.scale ? (*Node.scale)[2] : 1.0};
    for (int32 R = 0; R < 3; ++R)
    {
        // Scaling column C by Scale[C] applies the scale before the rotation. For a quarter turn
        // about Z with an X scale of 2, (1, 0, 0) becomes (2, 0, 0) and then (0, 2, 0).
        for (int32 C = 0; C < 3; ++C) Result.Linear[R][C] = Rotation[R][C] * Scale[C];
    }
    if (Node.translation) Result.Translation = FVector3d((*Node.translation)[0], (*Node.translation)[1], (*Node.translation)[2]);
    return Result;
}

// Walks the chosen scene depth first with an explicit stack, so deep hierarchies do not use up the
// call stack. If no reachable node has a valid mesh, the result is mesh 0 with the identity
// transform; only a document without meshes returns false.
bool ZVMeshImportUtils::FindFirstGLTFMeshNode(const ZV::GLTF::Document& Document, int32& MeshIndexOut, FGLTFWorldTransform& WorldOut)
{
    MeshIndexOut = -1;
    WorldOut = FGLTFWorldTransform();
    const auto IsValid = [](int32 Index, size_t Count) { return Index >= 0 && size_t(Index) < Count; };
    if (!Document.scenes.empty() && !Document.meshes.empty())
    {
        // A missing or out-of-range default scene falls back to scene 0, which exists because the
        // list was found non-empty.
        const int32 SceneIndex = Document.scene && IsValid(*Document.scene, Document.scenes.size()) ? *Document.scene : 0;
        const ZV::GLTF::Scene& Scene = Document.scenes[size_t(SceneIndex)];
        std::vector<std::pair<int32, FGLTFWorldTransform>> Stack;
        // Pushed in reverse so that the first root is popped first. Children are pushed the same
        // way below, which makes the "first" mesh the first one in file order, parents before
        // children.
        for (auto It = Scene.nodes.rbegin(); It != Scene.nodes.rend(); ++It) Stack.emplace_back(*It, FGLTFWorldTransform());
        // "children" come from the file and may form cycles or share nodes: expand each node once.
        std::vector<bool> Expanded(Document.nodes.size(), false);
        while (!Stack.empty())
        {
            // The entry is copied, not referenced, because pop_back destroys it on the next line
            // while its values are still needed.
            const auto [NodeIndex, ParentWorld] = Stack.back();
            Stack.pop_back();
            if (!IsValid(NodeIndex, Document.nodes.size()) || Expanded[size_t(NodeIndex)]) continue;
            Expanded[size_t(NodeIndex)] = true;
            const ZV::GLTF::Node& Node = Document.nodes[size_t(NodeIndex)];
            const FGLTFWorldTransform World = ParentWorld.Compose(GetGLTFNodeLocalTransform(Node));
            if (Node.mesh && IsValid(*Node.mesh, Document.meshes.size()))
            {
                MeshIndexOut = *Node.mesh;
                WorldOut = World;
                return true;
            }
            for (auto It = Node.children.rbegin(); It != Node.children.rend(); ++It) Stack.emplace_back(*It, World);
        }
    }
    if (Document.meshes.empty()) return false;
    MeshIndexOut = 0;
    WorldOut = FGLTFWorldTransform();
    return true;
}

// Succeeds only for dense float accessors whose elements have exactly ComponentCount floats and no
// gaps, so callers can step by 4 * ComponentCount bytes. CountOut is written only on success.
const uint8_t* ZVMeshImportUtils::GetGLTFFloatAccessorData(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                                           int32 AccessorIndex, int32 ComponentCount, int32& CountOut)
{
    if (AccessorIndex < 0 || size_t(AccessorIndex) >= Document.accessors.size()) return nullptr;
    const ZV::GLTF::Accessor& Accessor = Document.accessors[size_t(AccessorIndex)];
    if (Accessor.componentType != FloatComponentType || Accessor.sparse) return nullptr;
    ZV::GLTF::AccessorData Data;
    if (!ZV::GLTF::FindAccessorData(Document, Buffers, AccessorIndex, Data)) return nullptr;
    if (Data.elementSize != 4 * ComponentCount || Data.stride != Data.elementSize) return nullptr;
    CountOut = Data.count;
    return Data.first;
}

// Builds into a local mesh and moves it to Out at the end, so Out is unchanged when the result is
// false. Unusable primitives are skipped rather than failing the import, so true can come with a
// mesh that has no triangles.
bool ZVMeshImportUtils::BuildDynamicMeshFromGLTFMesh(const ZV::GLTF::Document& Document, const std::vector<std::vector<uint8_t>>& Buffers,
                                                     int32 MeshIndex, const FGLTFWorldTransform& World, double Scale,
                                                     const ZVGLTFImportOptions& Options, FDynamicMesh3& Out)
{
    if (MeshIndex < 0 || size_t(MeshIndex) >= Document.meshes.size()) return false;
    FDynamicMesh3 Mesh;
    Mesh.EnableTriangleGroups(0);
    Mesh.EnableAttributes();
    FDynamicMeshAttributeSet& Attributes = *Mesh.Attributes();
    Attributes.EnableMaterialID();
    FDynamicMeshUVOverlay& UVOverlay = *Attributes.PrimaryUV();
    FDynamicMeshNormalOverlay& NormalOverlay = *Attributes.PrimaryNormals();
    FDynamicMeshMaterialAttribute& MaterialIDs = *Attributes.GetMaterialID();

    std::vector<FPrimitiveBlock> Blocks;
    std::vector<bool> BadVertex;
    bool bAnyColors = false;
    const std::vector<ZV::GLTF::Primitive>& Primitives = Document.meshes[size_t(MeshIndex)].primitives;
    for (size_t PrimitiveIndex = 0; PrimitiveIndex < Primitives.size(); ++PrimitiveIndex)
    {
        const ZV::GLTF::Primitive& Primitive = Primitives[PrimitiveIndex];
        if (Primitive.mode < 4 || Primitive.mode > 6) continue; // points and lines carry no surface
        int32 NumVertices = 0;
        const uint8_t* Positions = GetGLTFFloatAccessorData(Document, Buffers, FindAttribute(Primitive, "POSITION"), 3, NumVertices);
        if (!Positions) continue;
        // Summed in 64 bits so that the check itself cannot overflow. Keeping the total under the
        // limit also keeps the int32 vertex ids computed from Block.Start in range.
        if (int64(Mesh.MaxVertexID()) + int64(NumVertices) > MaxMeshVertices) return false;
        const uint8_t* Normals = Options.bIgnoreNormals ? nullptr : FindMatchingAttribute(Document, Buffers, FindAttribute(Primitive, "NORMAL"), 3, NumVertices);
        const uint8_t* UVs = Options.bIgnoreUVs ? nullptr : FindMatchingAttribute(Document, Buffers, FindAttribute(Primitive, "TEXCOORD_0"), 2, NumVertices);
        FPrimitiveBlock Block;
        if (!Options.bIgnoreColors)
        {
            const int32 ColorAccessor = FindAttribute(Primitive, "COLOR_0");
            const int32 TypeIndex = ColorAccessor >= 0 && size_t(ColorAccessor) < Document.accessors.size() ? Document.accessors[size_t(ColorAccessor)].GetTypeIndex() : -1;
            if (TypeIndex == 2 || TypeIndex == 3)
            {
                // Type indices 2 and 3 are the three- and four-component vectors, hence the + 1.
                // The size matters even though alpha is not used, because it sets the step between
                // colours.
                Block.ColorComponents = TypeIndex + 1;
                Block.Colors = FindMatchingAttribute(Document, Buffers, ColorAccessor, Block.ColorComponents, NumVertices);
            }
        }

        Block.Start = Mesh.MaxVertexID();
        Block.Count = NumVertices;
        for (int32 I = 0; I < NumVertices; ++I)
        {
            const FVector3d P = World.TransformPoint(ReadVector3(Positions, I)) * Scale;
            Mesh.AppendVertex(P);
            // A non-finite vertex is still appended, since leaving it out would shift every later
            // index of the primitive. The flag, stored by mesh vertex id, lets the triangle loop
            // skip the triangles that use it.
            BadVertex.push_back(!IsFinite(P));
        }
        // Without an "indices" accessor the vertices are used in order; an unusable one adds no triangles.
        FIndexData Indices;
        const bool bExplicitIndices = Primitive.indices.has_value();
        const bool bHaveIndices = bExplicitIndices ? FindIndexData(Document, Buffers, Primitive, Indices) : true;
        const int32 NumIndices = bExplicitIndices ? (bHaveIndices ? Indices.Data.count : 0) : NumVertices;
        const auto IndexAt = [&](int32 I) { return bExplicitIndices ? Indices.Get(I) : uint32(I); };
        // The block is recorded even without usable indices because its vertices are already in
        // the mesh. The colour pass must add one element for each of them to keep element ids
        // equal to vertex ids.
        if (!bHaveIndices) Block.Colors = nullptr;
        Blocks.push_back(Block);
        if (!bHaveIndices) continue;
        bAnyColors = bAnyColors || Block.Colors;

        // A primitive without a material starts as -1 and is clamped to 0, so every triangle gets
        // a non-negative ID.
        const int32 Material = std::clamp(Primitive.material.value_or(-1), 0, MaxMaterialID);
        // Each index after the first two adds a triangle to a strip or fan, so 6 indices give 4
        // triangles. The max keeps 0 or 1 indices from giving a negative count.
        const int32 NumTriangles = Primitive.mode == 4 ? NumIndices / 3 : std::max(NumIndices - 2, 0);
        for (int32 T = 0; T < NumTriangles; ++T)
        {
            uint32 Corner[3];
            if (Primitive.mode == 4) Corner[0] = IndexAt(3 * T), Corner[1] = IndexAt(3 * T + 1), Corner[2] = IndexAt(3 * T + 2);
            else if (Primitive.mode == 5) Corner[0] = IndexAt(T), Corner[1] = IndexAt(T + 1 + T % 2), Corner[2] = IndexAt(T + 2 - T % 2);
            else Corner[0] = IndexAt(T + 1), Corner[1] = IndexAt(T + 2), Corner[2] = IndexAt(0);
            // Index values come from the file: each must name a vertex of this primitive.
            if (Corner[0] >= uint32(NumVertices) || Corner[1] >= uint32(NumVertices) || Corner[2] >= uint32(NumVertices)) continue;
            // File indices count from the primitive's own first vertex. If earlier primitives
            // added 24 vertices, index 3 here is mesh vertex 27.
            const FIndex3i Tri(Block.Start + int32(Corner[0]), Block.Start + int32(Corner[1]), Block.Start + int32(Corner[2]));
            if (BadVertex[size_t(Tri.A)] || BadVertex[size_t(Tri.B)] || BadVertex[size_t(Tri.C)]) continue;
            const int32 Tid = Mesh.AppendTriangle(Tri, int32(PrimitiveIndex));
            // The mesh can refuse a triangle, and a negative id must not reach the overlays or the
            // material attribute.
            if (Tid < 0) continue;
            if (Normals)
            {
                // Each corner gets its own normal element, so no two triangles share one at this
                // stage; the same holds for the UVs below.
                int32 Elements[3];
                for (int32 K = 0; K < 3; ++K)
                {
                    FVector3d N = World.TransformVector(ReadVector3(Normals, int32(Corner[K])));
                    const double Length = N.Size();
                    // A near-zero normal keeps its value, as dividing by its length could give
                    // infinities or NaN.
                    if (Length > 1e-12) N = N / Length;
                    Elements[K] = NormalOverlay.AppendElement(FVector3f(float(N.X), float(N.Y), float(N.Z)));
                }
                NormalOverlay.SetTriangle(Tid, FIndex3i(Elements[0], Elements[1], Elements[2]));
            }
            if (UVs)
            {
                int32 Elements[3];
                for (int32 K = 0; K < 3; ++K)
                {
                    float UV[2];
                    ReadFloats(UVs + size_t(Corner[K]) * 8, UV);
                    Elements[K] = UVOverlay.AppendElement(FVector2f(UV[0], UV[1]));
                }
                UVOverlay.SetTriangle(Tid, FIndex3i(Elements[0], Elements[1], Elements[2]));
            }
            MaterialIDs.SetValue(Tid, Material);
        }
    }

    if (bAnyColors)
    {
        Attributes.EnablePrimaryColors();
        FDynamicMeshColorOverlay& Colors = *Attributes.PrimaryColors();
        for (const FPrimitiveBlock& Block : Blocks)
        {
            for (int32 I = 0; I < Block.Count; ++I)
            {
                FVector4f Color(0.8f, 0.8f, 0.8f, 1.0f);
                if (Block.Colors)
                {
                    float C[4] = {0, 0, 0, 1};
                    // Copies only red, green and blue, while the step between elements still
                    // covers a stored alpha.
                    std::memcpy(C, Block.Colors + size_t(I) * size_t(4 * Block.ColorComponents), size_t(4 * 3));
                    Color = FVector4f(C[0], C[1], C[2], 1.0f);
                }
                Colors.AppendElement(Color);
            }
        }
        // Colours were appended one per vertex in block order, so element ids equal vertex ids and
        // a triangle's vertices serve as its colour elements. This has to come before the weld,
        // which renumbers vertices when it compacts the mesh.
        for (int32 Tid : Mesh.TriangleIndicesItr()) Colors.SetTriangle(Tid, Mesh.GetTriangle(Tid));
    }
    if (Options.bWeldVertices) WeldCoincidentEdges(Mesh, true);
    Out = std::move(Mesh);
    return true;
}
