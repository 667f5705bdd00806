/*
 * Turns a triangle mesh and its optional materials into a glTF document plus the binary data its
 * buffer views point into. BuildGLBExportDocument flattens the mesh into vertex buffers, checks
 * their size, groups triangles by material, and has the helpers append attributes, colors,
 * textures and indices through one FBinaryChunkWriter. The writer holds references to both
 * outputs, so they grow in step. Vertex attributes must be written first, because primitives name
 * accessors 0, 1 and 2 by number, and the buffer entry comes after the last block, when the total
 * size is known.
 */
#include "Tools/GLBExportDocument.h"

#include "DynamicMesh/DynamicMesh3.h"
#include "MeshScene/ZVMaterial.h"
#include "ZorvaneCore/ResultMessages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <map>

namespace
{
// Numeric codes defined by glTF. They go into the document as they stand, so the values must not
// change.
constexpr int GLTFFloat = 5126;
constexpr int GLTFUnsignedInt = 5125;
constexpr int GLTFArrayBuffer = 34962;
constexpr int GLTFElementArrayBuffer = 34963;
constexpr int GLTFTriangles = 4;
constexpr int GLTFLinear = 9729;
constexpr int GLTFLinearMipmapLinear = 9987;
constexpr int GLTFRepeat = 10497;

// The binary chunk and the buffer views over it.
class FBinaryChunkWriter
{
public:
    FBinaryChunkWriter(ZV::GLTF::Document& InDocument, std::vector<uint8>& InBytes) : Document(InDocument), Bytes(InBytes) {}

    /** Appends Size bytes, zero-padded to 4, with a view over them; returns the view's index. */
    int AppendBlock(const void* Data, size_t Size, std::optional<int> Target)
    {
        const size_t Start = Bytes.size();
        // Rounds the size up to a multiple of 4: 5 bytes take 8, and 8 stay 8. Since each block
        // ends on such a boundary, the next Start is aligned too, provided Bytes was empty at
        // first. The resize may move the storage, so Data must not point into Bytes.
        Bytes.resize(Start + ((Size + 3) & ~size_t(3)), 0);
        // An empty vector may hand over a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (Size > 0)
        {
            std::memcpy(Bytes.data() + Start, Data, Size);
        }
        ZV::GLTF::BufferView& View = Document.bufferViews.emplace_back();
        View.buffer = 0;
        View.byteOffset = int(Start);
        // The view records the unpadded size, so a 5-byte block is read as 5 bytes although it
        // occupies 8.
        View.byteLength = int(Size);
        View.target = Target;
        return int(Document.bufferViews.size()) - 1;
    }

    /** A tightly packed accessor over a new block; returns the accessor's index. */
    int AppendAccessor(const void* Data, size_t Size, int ComponentType, int TypeIndex, int Count,
                       std::optional<int> Target)
    {
        // This reference survives the AppendBlock call, which grows bufferViews and leaves
        // accessors alone.
        ZV::GLTF::Accessor& Accessor = Document.accessors.emplace_back();
        Accessor.bufferView = AppendBlock(Data, Size, Target);
        Accessor.componentType = ComponentType;
        Accessor.count = Count;
        // The callers pass one less than the number of components: 0 for indices, 1 for UVs, 2 for
        // positions and normals, 3 for colors. Count is in whole elements, not in floats or bytes.
        Accessor.type = ZV::GLTF::GetAccessorTypeName(TypeIndex);
        return int(Document.accessors.size()) - 1;
    }

private:
    ZV::GLTF::Document& Document;
    std::vector<uint8>& Bytes;
};

// Every size that ends up in the document's 32-bit fields, worst case with padding.
bool FitsGLBLimits(const FGLBExportVertexBuffers& Buffers, const UZVMaterialSet* MaterialSet)
{
    // Summed in 64 bits so that the check itself does not wrap. A color is four floats, hence 16
    // bytes, and an index takes 4.
    int64 Total = int64(Buffers.Vertices.size()) * int64(sizeof(FGLBExportVertex)) +
                  int64(Buffers.Colors.size()) * 16 + int64(Buffers.TriangleIndices.size()) * 4 + 64;
    if (MaterialSet)
    {
        for (const TObjectPtr<UZVMaterial>& Material : MaterialSet->Materials)
        {
            // An encoded image is far below its raw size; the raw size bounds it safely.
            Total += Material ? int64(Material->BaseColorImage.RawData.size()) + 4096 : 0;
        }
    }
    // Offsets, lengths and counts are later cast to int, which relies on the total staying below
    // INT_MAX.
    return Total < int64(INT_MAX) - 4096;
}

// Splits the combined vertices into three arrays, each with an accessor of its own. The order is
// fixed: in an empty document positions become accessor 0, normals 1 and UVs 2.
void AppendVertexAttributes(const FGLBExportVertexBuffers& Buffers, FBinaryChunkWriter& Writer,
                            ZV::GLTF::Document& Document)
{
    const size_t Count = Buffers.Vertices.size();
    std::vector<float> Positions(Count * 3), Normals(Count * 3), UVs(Count * 2);
    // The bounds start inverted so that the first vertex sets both. Max starts at -max() because
    // min() of a float is the smallest positive normal value, which would be wrong for
    // all-negative coordinates. X values of -2 and 5 end as Min -2 and Max 5.
    std::vector<float> Min(3, std::numeric_limits<float>::max()), Max(3, -std::numeric_limits<float>::max());
    for (size_t Index = 0; Index < Count; ++Index)
    {
        const FGLBExportVertex& Vertex = Buffers.Vertices[Index];
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            Positions[Index * 3 + Axis] = Vertex.Position[Axis];
            Normals[Index * 3 + Axis] = Vertex.Normal[Axis];
            Min[Axis] = std::min(Min[Axis], Vertex.Position[Axis]);
            Max[Axis] = std::max(Max[Axis], Vertex.Position[Axis]);
        }
        UVs[Index * 2] = Vertex.UV[0];
        UVs[Index * 2 + 1] = Vertex.UV[1];
    }
    const int VertexCount = int(Count);
    const int Position = Writer.AppendAccessor(Positions.data(), Positions.size() * 4, GLTFFloat, 2, VertexCount, GLTFArrayBuffer);
    // glTF requires bounds on the position accessor; normals and UVs go without.
    Document.accessors[size_t(Position)].min = std::move(Min);
    Document.accessors[size_t(Position)].max = std::move(Max);
    Writer.AppendAccessor(Normals.data(), Normals.size() * 4, GLTFFloat, 2, VertexCount, GLTFArrayBuffer);
    Writer.AppendAccessor(UVs.data(), UVs.size() * 4, GLTFFloat, 1, VertexCount, GLTFArrayBuffer);
}

// COLOR_0 as float RGBA, which the format wants within [0, 1]; returns the accessor's index.
int AppendVertexColors(const FGLBExportVertexBuffers& Buffers, FBinaryChunkWriter& Writer)
{
    std::vector<float> Colors(Buffers.Colors.size() * 4);
    for (size_t Index = 0; Index < Buffers.Colors.size(); ++Index)
    {
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            Colors[Index * 4 + size_t(Channel)] = std::clamp(Buffers.Colors[Index][Channel], 0.0f, 1.0f);
        }
    }
    return Writer.AppendAccessor(Colors.data(), Colors.size() * 4, GLTFFloat, 3, int(Buffers.Colors.size()),
                                 GLTFArrayBuffer);
}

// Adds the image, its texture and (once) the shared sampler; returns the texture's index.
int AppendTexture(const std::vector<uint8>& Encoded, const UZVMaterial& Material, bool bJPEG,
                  FBinaryChunkWriter& Writer, ZV::GLTF::Document& Document)
{
    ZV::GLTF::Image& Image = Document.images.emplace_back();
    // The target stays unset because in glTF it marks vertex and index data, not images.
    Image.bufferView = Writer.AppendBlock(Encoded.data(), Encoded.size(), std::nullopt);
    Image.mimeType = GetImageMimeType(bJPEG);
    if (!Material.Name.empty())
    {
        Image.name = Material.Name;
    }
    if (Document.samplers.empty())
    {
        Document.samplers.push_back({std::nullopt, GLTFLinear, GLTFLinearMipmapLinear, GLTFRepeat, GLTFRepeat});
    }
    // The image just added is the last in the list, and 0 is the shared sampler.
    Document.textures.push_back({std::nullopt, int(Document.images.size()) - 1, 0});
    return int(Document.textures.size()) - 1;
}

// Returns the glTF index of the new material.
int AppendMaterial(const UZVMaterial& Material, bool bJPEG, FBinaryChunkWriter& Writer, ZV::GLTF::Document& Document,
                   ZV::ResultMessages& Messages)
{
    ZV::GLTF::PbrMetallicRoughness Pbr;
    Pbr.metallicFactor = double(Material.Metallic);
    Pbr.roughnessFactor = double(Material.Roughness);
    const FImage& Image = Material.BaseColorImage;
    if (Image.SizeX >= 1 && Image.SizeY >= 1)
    {
        std::vector<uint8> Encoded;
        // A failed encode costs only the texture: the material is still written with its metallic
        // and roughness factors, and a warning is reported. An image with a zero dimension skips
        // this step without a warning.
        if (EncodeBaseColorImage(Image, bJPEG, Encoded))
        {
            Pbr.baseColorTexture = ZV::GLTF::TextureInfo{AppendTexture(Encoded, Material, bJPEG, Writer, Document), 0};
        }
        else
        {
            const FString Text = FString::Printf("Failed to encode base-color texture for material %s", Material.Name.c_str());
            Messages.AddMessage(0, ZV::ResultMessage::Warning, Text.c_str());
        }
    }
    ZV::GLTF::Material& Written = Document.materials.emplace_back();
    if (!Material.Name.empty())
    {
        Written.name = Material.Name;
    }
    Written.pbrMetallicRoughness = std::move(Pbr);
    return int(Document.materials.size()) - 1;
}

using FTriangleGroups = std::map<int32, std::vector<uint32>>;

// Collects the vertex indices of the triangles under each material ID, or under the single key -1
// when materials are not wanted. IDs 0, 0, 2, 0 give nine indices under key 0 and three under key
// 2, with triangles kept in order inside a group.
FTriangleGroups GroupTriangles(const FGLBExportVertexBuffers& Buffers, bool bByMaterial)
{
    FTriangleGroups Groups;
    std::vector<uint32>* Current = nullptr;
    int32 CurrentKey = 0;
    for (size_t Triangle = 0; Triangle < Buffers.TriangleMaterialIDs.size(); ++Triangle)
    {
        const int32 Key = bByMaterial ? Buffers.TriangleMaterialIDs[Triangle] : -1;
        // The map is searched only when the key differs from the previous triangle's. Keeping
        // Current across insertions works because std::map does not move its elements.
        if (!Current || Key != CurrentKey)
        {
            Current = &Groups[Key];
            CurrentKey = Key;
        }
        // Each triangle owns three consecutive indices: triangle 2 copies entries 6, 7 and 8.
        Current->insert(Current->end(), Buffers.TriangleIndices.begin() + std::ptrdiff_t(Triangle * 3),
                        Buffers.TriangleIndices.begin() + std::ptrdiff_t(Triangle * 3 + 3));
    }
    return Groups;
}
} // namespace

bool BuildGLBExportDocument(const UE::Geometry::FDynamicMesh3& Mesh, const UZVMaterialSet* MaterialSet, bool bMaterials,
                            bool bJPEG, ZV::GLTF::Document& Document, std::vector<uint8>& BinaryData,
                            ZV::ResultMessages& Messages, bool bMirrored)
{
    // Both outputs are cleared before the early returns, so a refused mesh leaves them empty.
    // Starting from an empty document also makes the fixed accessor numbers below hold.
    Document = ZV::GLTF::Document();
    BinaryData.clear();

    FGLBExportVertexBuffers Buffers;
    BuildExportVertexBuffers(Mesh, Buffers, bMirrored);
    if (Buffers.Vertices.empty() || Buffers.TriangleIndices.empty())
    {
        Messages.AddMessage(0, ZV::ResultMessage::Error, "Mesh is empty, nothing to export");
        return false;
    }
    // When this is false, all triangles end up in one primitive without a material, and images do
    // not count towards the size limit.
    const bool bWriteMaterials = bMaterials && MaterialSet && !MaterialSet->Materials.empty();
    if (!FitsGLBLimits(Buffers, bWriteMaterials ? MaterialSet : nullptr))
    {
        Messages.AddMessage(0, ZV::ResultMessage::Error, "Mesh is too large for a GLB file");
        return false;
    }

    const FTriangleGroups Groups = GroupTriangles(Buffers, bWriteMaterials);
    Document.asset.generator = "ZVAppExportMeshesTool";
    FBinaryChunkWriter Writer(Document, BinaryData);
    AppendVertexAttributes(Buffers, Writer, Document);
    // Being the fourth accessor, the colors get index 3; -1 means the primitives carry no color
    // attribute.
    const int ColorAccessor = Buffers.Colors.empty() ? -1 : AppendVertexColors(Buffers, Writer);

    std::map<int32, int> GLTFMaterialOfKey;
    if (bWriteMaterials)
    {
        const int32 MaterialCount = int32(MaterialSet->Materials.size());
        // Walks the groups and not the material list, so materials without triangles are left out:
        // used IDs 0 and 2 become glTF materials 0 and 1. A key that is out of range or has a null
        // entry gets no mapping, and its primitive is written without a material.
        for (const auto& [Key, Indices] : Groups)
        {
            if (Key >= 0 && Key < MaterialCount && MaterialSet->Materials[size_t(Key)])
            {
                GLTFMaterialOfKey[Key] = AppendMaterial(*MaterialSet->Materials[size_t(Key)], bJPEG, Writer, Document, Messages);
            }
        }
    }

    ZV::GLTF::Mesh& GLTFMesh = Document.meshes.emplace_back();
    for (const auto& [Key, Indices] : Groups)
    {
        if (Indices.empty())
        {
            continue;
        }
        ZV::GLTF::Primitive& Primitive = GLTFMesh.primitives.emplace_back();
        // Every primitive shares the full vertex accessors; only its indices and material are its
        // own.
        Primitive.attributes["POSITION"] = 0;
        Primitive.attributes["NORMAL"] = 1;
        Primitive.attributes[std::string("TEXCOORD_") + "0"] = 2;
        if (ColorAccessor >= 0)
        {
            Primitive.attributes["COLOR_0"] = ColorAccessor;
        }
        Primitive.indices = Writer.AppendAccessor(Indices.data(), Indices.size() * 4, GLTFUnsignedInt, 0,
                                                  int(Indices.size()), GLTFElementArrayBuffer);
        Primitive.mode = GLTFTriangles;
        if (const auto Found = GLTFMaterialOfKey.find(Key); Found != GLTFMaterialOfKey.end())
        {
            Primitive.material = Found->second;
        }
    }

    // Added after the last block so that the size covers all of them, padding included. The views
    // refer to it as buffer 0.
    Document.buffers.push_back({std::nullopt, std::nullopt, int(BinaryData.size())});
    // The scene lists node 0, which in turn shows mesh 0.
    Document.nodes.emplace_back().mesh = 0;
    Document.scenes.push_back({std::nullopt, {0}});
    Document.scene = 0;
    return true;
}
