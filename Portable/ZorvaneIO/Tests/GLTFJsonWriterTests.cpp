/*
 * Turns glTF documents into JSON and checks the exact text, the keys present, and that reading the
 * text back gives an equal document. FullDocument supplies the input for the round trip, where
 * ToJSONText and ParseDocument must undo each other for compact and pretty output alike. The other
 * tests build small documents to pin which defaults are written, how floats and broken UTF-8 come
 * out, and that the process locale has no influence.
 */
#include "ZorvaneIO/GLTFFile.h"
#include "ZorvaneIO/GLTFJsonReader.h"
#include "ZorvaneIO/GLTFJsonWriter.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace ZV::GLTF
{
namespace
{

using Json = nlohmann::json;

// A document that sets every field of every record, with awkward values where they matter.
Document FullDocument()
{
    Document d;
    d.extensionsUsed = {"KHR_materials_unlit"};
    d.extensionsRequired = {"KHR_materials_unlit"};
    d.asset.copyright = "(c) Qelmark";
    d.asset.generator = "tests";
    d.buffers.push_back({"buf", "data.bin", 48});
    d.bufferViews.push_back({"view", 0, 36, 12, 12, 34962});
    Accessor& accessor = d.accessors.emplace_back();
    accessor.count = 3;
    // 0.1f has no exact binary form, so the round trip fails if the writer rounds it.
    accessor.min = std::vector<float>{0.1f, -2.0f, 3.0f};
    // An empty list that is present must come back as present, not as absent.
    accessor.max = std::vector<float>{};
    accessor.sparse = AccessorSparse{5};
    Mesh& mesh = d.meshes.emplace_back();
    mesh.name = "mesh";
    Primitive& primitive = mesh.primitives.emplace_back();
    primitive.attributes = {{"POSITION", 0}, {"TEXCOORD_0", 2}, {"NORMAL", 1}};
    primitive.indices = 3;
    primitive.material = 0;
    d.images.push_back({"img", 1, "a.png", "image/png"});
    d.textures.push_back({"tex", 0, 0});
    d.samplers.push_back({"smp", 9729, 9987, 10497, 33071});
    Material& material = d.materials.emplace_back();
    material.name = "mat \xC3\xA9"; // UTF-8 e acute
    material.pbrMetallicRoughness = PbrMetallicRoughness{std::vector<double>{1, 0.5, 0.25}, TextureInfo{0, 1}, 0.0, 1.0, TextureInfo{}};
    material.normalTexture = NormalTextureInfo{0, 0, 2.0};
    material.occlusionTexture = OcclusionTextureInfo{0, 2, 0.5};
    material.emissiveTexture = TextureInfo{3, 0};
    // Two values instead of the usual three: the length must survive as it is, without padding or
    // rejection.
    material.emissiveFactor = std::vector<double>{1, 1};
    material.alphaMode = "MASK";
    material.alphaCutoff = 0.25;
    material.doubleSided = true;
    Node& node = d.nodes.emplace_back();
    node.name = "root";
    node.mesh = 0;
    // glTF expects either a matrix or separate translation, rotation and scale. Both are set here
    // so that one node covers all four fields.
    node.matrix = std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    node.translation = std::array<double, 3>{1, 2, 3};
    node.rotation = std::array<double, 4>{0, 0, 0, 1};
    node.scale = std::array<double, 3>{2, 2, 2};
    node.children = {1};
    // This can move the vector's storage and leave the node reference dangling, so the root's
    // fields must all be set before it. The new node has index 1, the child named above.
    d.nodes.emplace_back();
    d.scenes.push_back({"scene", {0}});
    d.scene = 0;
    d.baseFolder = "/never/written";
    return d;
}

// nlohmann::json keeps object keys sorted by default, so expected lists are alphabetical whatever
// order the writer uses.
std::vector<std::string> Keys(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(GLTFJsonWriter, NewDocumentIsOnlyTheAssetVersion)
{
    EXPECT_EQ(ToJSONText(Document(), false), R"({"asset":{"version":"2.0"}})");
}

TEST(GLTFJsonWriter, WritesSetValuesAndLeavesOutAbsentOnes)
{
    Document d;
    d.bufferViews.emplace_back();
    d.bufferViews.emplace_back().byteStride = 12;
    Primitive& primitive = d.meshes.emplace_back().primitives.emplace_back();
    Node& node = d.nodes.emplace_back();
    node.rotation = std::array<double, 4>{0, 0, 0, 1};
    Material& material = d.materials.emplace_back();
    material.pbrMetallicRoughness.emplace().baseColorTexture = TextureInfo{3, 0};
    material.emissiveTexture = TextureInfo{};
    Accessor& accessor = d.accessors.emplace_back();
    accessor.min = std::vector<float>{0.1f};
    accessor.sparse = AccessorSparse{5};
    (void)primitive;

    const Json json(d);
    EXPECT_EQ(Keys(json), (std::vector<std::string>{"accessors", "asset", "bufferViews", "materials", "meshes", "nodes"}));
    EXPECT_FALSE(json["bufferViews"][0].contains("byteStride"));
    EXPECT_EQ(json["bufferViews"][1]["byteStride"], 12);
    // The mode is written even at its default, while empty attributes and unset indices and
    // material leave no key.
    EXPECT_EQ(json["meshes"][0]["primitives"][0], Json::parse(R"({"mode": 4})"));
    EXPECT_EQ(json["nodes"][0], Json::parse(R"({"rotation": [0.0, 0.0, 0.0, 1.0]})"));
    // The comparison above treats 1 and 1.0 as equal, so the number's type needs a check of its
    // own.
    EXPECT_TRUE(json["nodes"][0]["rotation"][3].is_number_float());
    // A texture's index is written even when it is -1, but a texCoord of 0 is left out.
    EXPECT_EQ(json["materials"][0], Json::parse(R"({"pbrMetallicRoughness": {"baseColorTexture": {"index": 3}},
                                                   "emissiveTexture": {"index": -1}})"));
    EXPECT_EQ(Keys(json["accessors"][0]),
              (std::vector<std::string>{"bufferView", "byteOffset", "componentType", "count", "min", "sparse", "type"}));
    EXPECT_EQ(json["accessors"][0]["sparse"], Json::parse(R"({"count": 5})"));
}

TEST(GLTFJsonWriter, SinglePrecisionMinimumIsWidenedExactly)
{
    Document d;
    d.accessors.emplace_back().min = std::vector<float>{0.1f};
    // The float nearest to 0.1 is slightly larger, and as a double it prints as
    // 0.10000000149011612. Writing 0.1 would look neater but would be a different double from the
    // stored value.
    EXPECT_NE(ToJSONText(d, false).find("\"min\":[0.10000000149011612]"), std::string::npos);
}

TEST(GLTFJsonWriter, ReadingTheOutputGivesTheSameDocument)
{
    const Document source = FullDocument();
    for (bool pretty : {false, true})
    {
        Document read;
        ASSERT_TRUE(ParseDocument(ToJSONText(source, pretty), read, nullptr));
        // The folder is not part of the JSON, so it is copied over; otherwise the comparison would
        // fail on this field alone.
        read.baseFolder = source.baseFolder;
        EXPECT_EQ(read, source) << (pretty ? "pretty" : "compact");
    }
    EXPECT_EQ(ToJSONText(source, false).find("never"), std::string::npos) << "baseFolder is not written";
}

TEST(GLTFJsonWriter, PrettyFormIndentsByTwoSpaces)
{
    EXPECT_EQ(ToJSONText(Document(), true), "{\n  \"asset\": {\n    \"version\": \"2.0\"\n  }\n}");
}

TEST(GLTFJsonWriter, InvalidUTF8IsReplacedInsteadOfAborting)
{
    Document d;
    // The bytes FF and FE never occur in UTF-8, and nlohmann's default dump throws on them.
    d.materials.emplace_back().name = std::string("bad\xFF\xFEname");
    d.asset.generator = "caf\xC3\xA9";
    std::string text;
    EXPECT_NO_THROW(text = ToJSONText(d, false));
    // EF BF BD is U+FFFD, the replacement character. Only the first one is checked, so the number
    // written for the two bad bytes stays open.
    EXPECT_NE(text.find("bad\xEF\xBF\xBD"), std::string::npos) << text;
    EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos) << "valid UTF-8 is written unescaped";
    // With exceptions turned off, a failed parse returns a discarded value, which is not an
    // object.
    EXPECT_TRUE(Json::parse(text, nullptr, false).is_object());
}

TEST(GLTFJsonWriter, NumbersIgnoreTheProcessLocale)
{
    Testing::CommaDecimalLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale is installed";
    Document source;
    source.materials.emplace_back().alphaCutoff = 0.5;
    source.accessors.emplace_back().max = std::vector<float>{1.25f};
    const std::string text = ToJSONText(source, false);
    // A comma from the locale would give 0,5, which JSON reads as a separator between two items.
    EXPECT_NE(text.find("\"alphaCutoff\":0.5"), std::string::npos) << text;
    Document read;
    // The reading side is tested under the same locale, including an exponent: 2.5e-1 must give
    // 0.25.
    ASSERT_TRUE(ParseDocument(R"({"materials": [{"alphaCutoff": 0.75}], "nodes": [{"scale": [1.5, 2, 2.5e-1]}]})", read, nullptr));
    EXPECT_EQ(read.materials[0].alphaCutoff, 0.75);
    EXPECT_EQ((*read.nodes[0].scale)[2], 0.25);
}

} // namespace
} // namespace ZV::GLTF
