/*
 * Hands small JSON texts to the glTF reader and checks which values reach the records and which
 * are dropped. A well-formed text goes through nlohmann::json into ReadDocument, ReadRecord or
 * ReadAttributeMap, which fill a record that starts with its default values. The cases centre on
 * input of the wrong kind: a number may be converted, a list may lose elements, and a fixed-size
 * array or an object is taken whole or not at all. Each test builds its own records, so the tests
 * share no state and can run in any order.
 */
#include "ZorvaneIO/GLTFJsonReader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace ZV::GLTF
{
namespace
{

// The parse call throws on malformed JSON, so each text must be valid JSON even where its content
// is wrong for glTF.
Document ReadRoot(const char* jsonText)
{
    Document document;
    ReadDocument(nlohmann::json::parse(jsonText), document);
    return document;
}

Accessor ReadAccessorJson(const char* jsonText)
{
    Accessor accessor;
    ReadRecord(nlohmann::json::parse(jsonText), accessor);
    return accessor;
}

TEST(GLTFJsonReader, IntegersConvertByTruncationAndLow32Bits)
{
    // 4294967297 is 2^32 + 1, so its low 32 bits give 1; 18446744073709551615 has all 64 bits set,
    // so its low half reads as -1. 1e300 is beyond every integer type and gives 0, as the
    // non-numbers do.
    const std::pair<const char*, int> cases[] = {
        {R"({"count": 3.9})", 3},          {R"({"count": -2.5})", -2},         {R"({"count": 4294967297})", 1},
        {R"({"count": -1})", -1},          {R"({"count": 18446744073709551615})", -1},
        {R"({"count": true})", 0},         {R"({"count": "3"})", 0},           {R"({"count": null})", 0},
        {R"({"count": 1e300})", 0},        {R"({"count": [3]})", 0},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(ReadAccessorJson(text).count, count) << text;
}

TEST(GLTFJsonReader, FloatListsSkipNonNumbersAndKeepPresence)
{
    // Dropping "x" closes the gap: 2.5 moves from position 2 to position 1.
    const Accessor mixed = ReadAccessorJson(R"({"min": [1, "x", 2.5], "max": []})");
    ASSERT_TRUE(mixed.min.has_value());
    EXPECT_EQ(*mixed.min, (std::vector<float>{1.0f, 2.5f}));
    ASSERT_TRUE(mixed.max.has_value());
    EXPECT_TRUE(mixed.max->empty()) << "an empty array is a present, empty list";

    // A bare number is not taken as a list of one; the field stays absent.
    EXPECT_FALSE(ReadAccessorJson(R"({"min": 0.1})").min.has_value());
    const Accessor sparse = ReadAccessorJson(R"({"sparse": {"indices": {}}})");
    ASSERT_TRUE(sparse.sparse.has_value());
    EXPECT_EQ(sparse.sparse->count, 0);
}

TEST(GLTFJsonReader, FixedArraysAreAllOrNothing)
{
    // Unlike the float lists above, no element may be skipped here: dropping "2" from [1, "2", 3]
    // would move the z value into y. A wrong length or one wrong element therefore leaves the
    // whole field absent.
    const std::pair<const char*, bool> cases[] = {
        {R"({"translation": [1, 2, 3]})", true},     {R"({"translation": [1, 2]})", false},
        {R"({"translation": [1, 2, 3, 4]})", false}, {R"({"translation": [1, "2", 3]})", false},
        {R"({"translation": [1, true, 3]})", false}, {R"({"translation": {"x": 1}})", false},
    };
    for (const auto& [text, present] : cases)
    {
        Node node;
        ReadRecord(nlohmann::json::parse(text), node);
        EXPECT_EQ(node.translation.has_value(), present) << text;
    }
    Node node;
    ReadRecord(nlohmann::json::parse(R"({"rotation": [0, 0, 0.5, 1], "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]})"), node);
    ASSERT_TRUE(node.rotation && node.matrix);
    EXPECT_EQ((*node.rotation)[2], 0.5);
    // Element 12 opens the fourth group of four, so the 5 there shows that the file's order is
    // kept without transposing.
    EXPECT_EQ((*node.matrix)[12], 5.0);
}

TEST(GLTFJsonReader, RecordArraysSkipElementsThatAreNotObjects)
{
    const Document document = ReadRoot(R"({"accessors": [5, {"count": 7}, "x"], "bufferViews": {"0": {}}})");
    // The accessor at position 1 in the text ends up at position 0, because skipped elements leave
    // no placeholder.
    ASSERT_EQ(document.accessors.size(), 1u);
    EXPECT_EQ(document.accessors[0].count, 7);
    EXPECT_TRUE(document.bufferViews.empty()) << "an object where an array belongs changes nothing";
}

TEST(GLTFJsonReader, KindMismatchesLeaveFieldsAsTheyWere)
{
    using Check = std::function<void(const Document&)>;
    // Each text is paired with its own check because the cases look at different fields. For the
    // repeated "scene" key, the JSON parser keeps the last value, 4.
    const std::pair<const char*, Check> cases[] = {
        {R"({"scene": null})", [](const Document& d) { EXPECT_FALSE(d.scene); }},
        {R"({"scene": 2})", [](const Document& d) { EXPECT_EQ(d.scene, 2); }},
        {R"({"asset": {"generator": "g"}})",
         [](const Document& d) {
             EXPECT_EQ(d.asset.version, "2.0");
             EXPECT_EQ(d.asset.generator, "g");
         }},
        {R"({"asset": "2.0"})", [](const Document& d) { EXPECT_EQ(d.asset, Asset()); }},
        {R"({"extensionsUsed": ["KHR_a", 3]})",
         [](const Document& d) { EXPECT_EQ(d.extensionsUsed, std::vector<std::string>{"KHR_a"}); }},
        {R"({"materials": [{"doubleSided": 1}, {"doubleSided": true}]})",
         [](const Document& d) {
             // The number 1 is not converted to true; only a JSON boolean sets the flag.
             EXPECT_FALSE(d.materials[0].doubleSided);
             EXPECT_TRUE(d.materials[1].doubleSided);
         }},
        {R"({"materials": [{"normalTexture": 4, "emissiveTexture": {"texCoord": 1}}]})",
         [](const Document& d) {
             EXPECT_FALSE(d.materials[0].normalTexture);
             ASSERT_TRUE(d.materials[0].emissiveTexture);
             // An object without "index" still makes the texture present, with the index at its
             // start value of -1.
             EXPECT_EQ(d.materials[0].emissiveTexture->index, -1);
             EXPECT_EQ(d.materials[0].emissiveTexture->texCoord, 1);
         }},
        {R"({"materials": [{"pbrMetallicRoughness": {"baseColorFactor": ["r", 1, 0.5]}}]})",
         [](const Document& d) {
             EXPECT_EQ(d.materials[0].pbrMetallicRoughness->baseColorFactor, (std::vector<double>{1.0, 0.5}));
         }},
        {R"({"meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": "1"}}, {}]}]})",
         [](const Document& d) {
             const auto& primitives = d.meshes[0].primitives;
             // "NORMAL" is left out rather than stored as 0, which would wrongly point at the
             // first accessor.
             EXPECT_EQ(primitives[0].attributes, (std::unordered_map<std::string, int>{{"POSITION", 0}}));
             EXPECT_EQ(primitives[1].mode, 4);
             EXPECT_TRUE(primitives[1].attributes.empty());
         }},
        {R"({"nodes": [{"children": [1, "2", 3.7]}]})",
         [](const Document& d) { EXPECT_EQ(d.nodes[0].children, (std::vector<int>{1, 3})); }},
        {R"({"scene": 1, "scene": 4})", [](const Document& d) { EXPECT_EQ(d.scene, 4); }},
    };
    for (const auto& [text, check] : cases)
    {
        // A failure inside a check does not name its input, so the trace adds the JSON text to the
        // message.
        SCOPED_TRACE(text);
        check(ReadRoot(text));
    }
}

TEST(GLTFJsonReader, AttributeMapKeepsExistingNames)
{
    // Names already in the map win: POSITION stays 9 although the text says 0, and only NORMAL is
    // added.
    std::unordered_map<std::string, int> attributes{{"POSITION", 9}};
    ReadAttributeMap(nlohmann::json::parse(R"({"a": {"POSITION": 0, "NORMAL": 1}})"), "a", attributes);
    EXPECT_EQ(attributes.at("POSITION"), 9);
    EXPECT_EQ(attributes.at("NORMAL"), 1);
}

TEST(GLTFJsonReader, CyclicNodeChildrenAreKeptAsWritten)
{
    // Node 0 lists node 1, which lists node 0 and itself. The reader does not break such loops, so
    // code that walks the children has to guard against endless recursion.
    const Document document = ReadRoot(R"({"nodes": [{"children": [1]}, {"children": [0, 1]}], "scenes": [{"nodes": [0]}]})");
    ASSERT_EQ(document.nodes.size(), 2u);
    EXPECT_EQ(document.nodes[1].children, (std::vector<int>{0, 1}));
}

} // namespace
} // namespace ZV::GLTF
