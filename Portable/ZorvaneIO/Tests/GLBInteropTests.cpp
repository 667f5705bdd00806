// Our GLB output read by an independent glTF reader.
#include "ZorvaneIO/GLTFFile.h"

#include "TestFiles.h"

#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <cstring>

namespace ZV::GLTF
{
namespace
{

// One triangle: positions (3 x VEC3 float) then 16-bit indices, as the export tool lays them out.
void BuildTriangle(Document& document, std::vector<uint8_t>& binary)
{
    // Nine floats take 36 bytes and three 16-bit indices take 6, so the blob is 42 bytes long and
    // the indices start at byte 36, the offset the second view uses.
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t indices[] = {0, 1, 2};
    binary.resize(sizeof(positions) + sizeof(indices));
    std::memcpy(binary.data(), positions, sizeof(positions));
    std::memcpy(binary.data() + sizeof(positions), indices, sizeof(indices));

    // The two escaped bytes are one non-ASCII character in UTF-8, so the comparison at the end
    // shows that such text survives the JSON chunk.
    document.asset.generator = "Qelmark \xC3\xA9";
    document.bufferViews.push_back({std::nullopt, 0, 36, 0, 0, 34962});
    document.bufferViews.push_back({std::nullopt, 0, 6, 36, 0, 34963});
    // This reference must not be used after the next emplace_back on the same list, which may move
    // the elements.
    Accessor& position = document.accessors.emplace_back();
    // Type and component type keep their start values, a 12-byte element, so 3 * 12 = 36 bytes
    // fill the first view exactly.
    position.count = 3;
    position.min = std::vector<float>{0, 0, 0};
    position.max = std::vector<float>{1, 1, 0};
    Accessor& index = document.accessors.emplace_back();
    index.bufferView = 1;
    index.componentType = 5123;
    index.count = 3;
    index.type = "SCALAR";
    Primitive& primitive = document.meshes.emplace_back().primitives.emplace_back();
    primitive.attributes["POSITION"] = 0;
    primitive.indices = 1;
    document.nodes.emplace_back().mesh = 0;
    document.scenes.push_back({std::nullopt, {0}});
    document.scene = 0;
}

TEST(GLBInterop, IndependentReaderAcceptsOurOutput)
{
    Testing::TempFolder folder;
    Document document;
    std::vector<uint8_t> binary;
    BuildTriangle(document, binary);
    const std::string path = folder.Path("triangle.glb");
    ASSERT_TRUE(WriteGLBFile(path, document, binary));

    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(model.asset.generator, "Qelmark \xC3\xA9");
    // BuildTriangle declares no buffer, so the one found here was added by WriteGLBFile to
    // describe the binary data.
    ASSERT_EQ(model.buffers.size(), 1u);
    // The 42 data bytes are padded to 44 in the BIN chunk, so a longer buffer is accepted and only
    // the bytes handed in are compared.
    ASSERT_GE(model.buffers[0].data.size(), binary.size());
    EXPECT_EQ(std::memcmp(model.buffers[0].data.data(), binary.data(), binary.size()), 0);
    ASSERT_EQ(model.accessors.size(), 2u);
    EXPECT_EQ(model.accessors[0].count, 3u);
    EXPECT_EQ(model.accessors[1].componentType, 5123);
    EXPECT_EQ(model.bufferViews[1].byteOffset, 36u);
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].primitives[0].attributes.at("POSITION"), 0);
    EXPECT_EQ(model.meshes[0].primitives[0].indices, 1);
    EXPECT_EQ(model.defaultScene, 0);
}

} // namespace
} // namespace ZV::GLTF
