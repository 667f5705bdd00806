/*
 * Pins down the document model on its own, without any file access. Tables check how accessor type
 * strings and component codes become element sizes and type indices, and how unknown values are
 * reported. The remaining tests check the values a new document starts with and that a copied
 * document shares nothing with its source.
 */
#include "ZorvaneIO/GLTFDocument.h"

#include <gtest/gtest.h>

namespace ZV::GLTF
{
namespace
{

struct ElementSizeCase
{
    const char* type;
    int componentType;
    int bytes;
};

// The size is component count times component size: MAT3 of 5126 gives 9 * 4 = 36, MAT2 of 5122
// gives 4 * 2 = 8. An unknown type or component code gives 0, and the type match is
// case-sensitive.
TEST(GLTFAccessor, ElementByteSizeFollowsTypeAndComponentTables)
{
    const ElementSizeCase cases[] = {
        {"SCALAR", 5123, 2}, {"VEC2", 5126, 8},  {"VEC3", 5126, 12}, {"MAT3", 5126, 36}, {"MAT4", 5121, 16},
        {"VEC4", 5120, 4},   {"MAT2", 5122, 8},  {"SCALAR", 5125, 4}, {"VEC4", 5124, 0}, {"vec3", 5126, 0},
        {"VEC5", 5126, 0},   {"", 5126, 0},       {"VEC3", 0, 0},
    };
    for (const ElementSizeCase& c : cases)
    {
        Accessor accessor;
        accessor.type = c.type;
        accessor.componentType = c.componentType;
        EXPECT_EQ(accessor.GetElementByteSize(), c.bytes) << c.type << " of " << c.componentType;
    }
    // A new accessor already describes a 12-byte element, which other tests rely on when they
    // leave the type unset.
    EXPECT_EQ(Accessor().GetElementByteSize(), 12);
}

// Unknown strings share index 0 with SCALAR, so this result cannot tell them apart;
// FindAccessorTypeIndex reports the failure instead. The match is exact, so a changed letter case
// or a trailing space is enough to miss.
TEST(GLTFAccessor, TypeIndexReadsUnknownStringsAsScalar)
{
    const std::pair<const char*, int> cases[] = {{"SCALAR", 0}, {"VEC2", 1}, {"MAT2", 4}, {"MAT4", 6},
                                                 {"", 0},       {"VEc2", 0}, {"VEC2 ", 0}};
    for (const auto& [type, index] : cases)
    {
        Accessor accessor;
        accessor.type = type;
        EXPECT_EQ(accessor.GetTypeIndex(), index) << '"' << type << '"';
    }
}

TEST(GLTFAccessor, TypeNamesAndLookup)
{
    EXPECT_STREQ(GetAccessorTypeName(0), "SCALAR");
    EXPECT_STREQ(GetAccessorTypeName(6), "MAT4");
    EXPECT_STREQ(GetAccessorTypeName(7), "");
    EXPECT_STREQ(GetAccessorTypeName(-1), "");

    // Starting from a value that is no type index shows that the successful lookup really writes
    // its output.
    int index = 42;
    EXPECT_TRUE(FindAccessorTypeIndex("MAT3", index));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(FindAccessorTypeIndex("mat3", index));
    EXPECT_EQ(index, 5) << "a failed lookup leaves the output untouched";
}

TEST(GLTFDocument, StartValuesApplyNoGLTFDefaults)
{
    const Document document;
    EXPECT_EQ(document.asset.version, "2.0");
    EXPECT_FALSE(document.asset.generator.has_value());
    EXPECT_FALSE(document.scene.has_value());
    EXPECT_TRUE(document.buffers.empty() && document.nodes.empty() && document.extensionsUsed.empty());

    const TextureInfo texture;
    // The start value is -1 because 0 would already name the first texture.
    EXPECT_EQ(texture.index, -1);
    EXPECT_EQ(texture.texCoord, 0);
    const Node node;
    EXPECT_FALSE(node.matrix || node.translation || node.rotation || node.scale);
    const Material material;
    EXPECT_FALSE(material.alphaMode.has_value());
    EXPECT_FALSE(material.doubleSided);
}

TEST(GLTFDocument, CopyIsIndependentOfItsSource)
{
    Document source;
    source.materials.emplace_back().name = "red";
    source.meshes.emplace_back().primitives.emplace_back().attributes["POSITION"] = 0;
    source.nodes.emplace_back().children = {1, 2};

    // The edits below reach nested lists and maps as well as a plain string, so a copy that shared
    // storage at any of these levels would change the source.
    Document copy(source);
    copy.materials[0].name = "blue";
    copy.meshes[0].primitives[0].attributes["NORMAL"] = 1;
    copy.nodes[0].children.push_back(3);

    EXPECT_EQ(source.materials[0].name, "red");
    EXPECT_EQ(source.meshes[0].primitives[0].attributes.size(), 1u);
    EXPECT_EQ(source.nodes[0].children, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace ZV::GLTF
