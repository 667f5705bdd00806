/*
 * Writes short material libraries to temporary files, reads them with ReadMTLFile and checks the
 * resulting materials and header comments. A newmtl line opens a material and the lines after it
 * fill that material, so most texts begin with one. Besides the plain keywords, the tests pin what
 * incomplete lines, texture options, repeated names and unreadable paths lead to. The last test
 * calls the line helpers directly, without a file.
 */
#include "ZorvaneIO/MTLReader.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace ZV
{
namespace
{

// The reader takes a path, so the text goes through a file in a temporary folder. EXPECT is used
// because ASSERT needs a function returning void; after a failed read the test goes on with the
// data as it is.
MTLFormatData ReadMTLText(const std::string& text)
{
    Testing::TempFolder folder;
    MTLFormatData data;
    EXPECT_TRUE(ReadMTLFile(folder.Write("lib.mtl", text), data));
    return data;
}

TEST(MTLReader, EveryKeywordSetsItsField)
{
    // Numbers and file names differ from field to field, so a keyword that fills the wrong field
    // shows up as a wrong value.
    const MTLFormatData data = ReadMTLText("newmtl all\n"
                                           "Ka 0.1 0.2 0.3\nKd 0.4 0.5 0.6\nKs 0.7 0.8 0.9\nKe 1 2 3\nTf 0.5 0.25 0.125\n"
                                           "Ns 10\nNi 1.5\nd 0.75\nillum 4\nPr 0.1\nPm 0.2\nPs 0.3\nPc 0.4\nPcr 0.6\n"
                                           "aniso 0.7\nanisor 0.8\n"
                                           "map_Ka a.png\nmap_Kd d.png\nmap_Ks s.png\nmap_Ke e.png\nmap_Ns ns.png\nmap_d alpha.png\n"
                                           "bump b.png\ndisp disp.png\ndecal decal.png\nrefl refl.png\nnorm n.png\n"
                                           "map_Pr r.png\nmap_Pm m.png\nmap_Ps sheen.png\n");
    ASSERT_EQ(data.Materials.size(), 1u);
    const OBJMaterial& m = data.Materials[0];
    EXPECT_EQ(m.Name, "all");
    EXPECT_EQ(m.Ambient, Vector3f(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(m.Diffuse, Vector3f(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(m.Specular, Vector3f(0.7f, 0.8f, 0.9f));
    EXPECT_EQ(m.Emission, Vector3f(1, 2, 3));
    EXPECT_EQ(m.Transmittance, Vector3f(0.5f, 0.25f, 0.125f));
    const std::pair<float, float> reals[] = {{m.Shininess, 10},        {m.IOR, 1.5f},       {m.Dissolve, 0.75f},
                                             {m.Roughness, 0.1f},      {m.Metallic, 0.2f},  {m.Sheen, 0.3f},
                                             {m.ClearcoatThickness, 0.4f}, {m.ClearcoatRoughness, 0.6f},
                                             {m.Anisotropy, 0.7f},     {m.AnisotropyRotation, 0.8f}};
    for (const auto& [value, expected] : reals)
        EXPECT_EQ(value, expected);
    EXPECT_EQ(m.Illum, 4);
    // The flags are checked apart from the values, since a value alone cannot tell whether the
    // file set it or it is a start value.
    for (bool flag : {m.HasAmbient, m.HasDiffuse, m.HasSpecular, m.HasEmission, m.HasTransmittance, m.HasShininess,
                      m.HasIOR, m.HasDissolve, m.HasIllum, m.HasRoughness, m.HasMetallic, m.HasSheen,
                      m.HasClearcoatThickness, m.HasClearcoatRoughness, m.HasAnisotropy, m.HasAnisotropyRotation})
        EXPECT_TRUE(flag);
    const std::pair<std::string, const char*> textures[] = {
        {m.AmbientTexture, "a.png"},   {m.DiffuseTexture, "d.png"},       {m.SpecularTexture, "s.png"},
        {m.EmissionTexture, "e.png"},  {m.ShininessTexture, "ns.png"},    {m.AlphaTexture, "alpha.png"},
        {m.BumpTexture, "b.png"},      {m.DisplacementTexture, "disp.png"}, {m.DecalTexture, "decal.png"},
        {m.ReflectionTexture, "refl.png"}, {m.NormalTexture, "n.png"},    {m.RoughnessTexture, "r.png"},
        {m.MetallicTexture, "m.png"},  {m.SheenTexture, "sheen.png"}};
    for (const auto& [value, expected] : textures)
        EXPECT_EQ(value, expected);
}

TEST(MTLReader, UnsetFieldsKeepTheirStartValues)
{
    // Once a keyword matches, its line counts as set even if values are missing: "Ka 0.5" gives
    // (0.5, 0, 0), and a bare "illum" gives 0 with its flag on. Keywords must match whole, so
    // "Kd2" leaves the diffuse colour at 0.8.
    const MTLFormatData data = ReadMTLText("newmtl plain\nKa 0.5\nKd2 1 1 1\nillum\n");
    const OBJMaterial& m = data.Materials.at(0);
    EXPECT_EQ(m.Ambient, Vector3f(0.5f, 0, 0)) << "missing components read as 0";
    EXPECT_TRUE(m.HasAmbient);
    EXPECT_EQ(m.Diffuse, Vector3f(0.8f, 0.8f, 0.8f));
    EXPECT_FALSE(m.HasDiffuse) << "Kd2 is no keyword";
    EXPECT_EQ(m.Illum, 0);
    EXPECT_TRUE(m.HasIllum);
    EXPECT_EQ(m.Shininess, 0.0f);
    EXPECT_EQ(m.Roughness, 0.5f);
    EXPECT_EQ(m.IOR, 1.0f);
    EXPECT_FALSE(m.HasShininess);
}

TEST(MTLReader, LaterOfDissolveAndTransparencyWins)
{
    // Tr is the opposite of d and is stored as 1 - Tr, so Tr 0.25 gives 0.75. Both lines write the
    // same field, and the order in the file decides.
    EXPECT_EQ(ReadMTLText("newmtl a\nd 0.25\nTr 0.25\n").Materials[0].Dissolve, 0.75f);
    EXPECT_EQ(ReadMTLText("newmtl a\nTr 0.25\nd 0.25\n").Materials[0].Dissolve, 0.25f);
}

TEST(MTLReader, TextureOptionsAreSkipped)
{
    // Each option swallows a fixed number of values: three for -s and -o, two for -mm, one for
    // -bm, -clamp and -blendu. In "-o 1 1 wood.png" the file name is therefore taken as the third
    // value and no name remains. A name ends at the first space, so "my wood.png" gives "my".
    const std::pair<const char*, const char*> cases[] = {
        {"map_Kd -s 2 2 1 -o 0.5 0.5 0 wood.png", "wood.png"},
        {"map_Kd -bm 0.3 wood.png", "wood.png"},
        {"map_Kd -mm 0 1 wood.png", "wood.png"},
        {"map_Kd -texres 512 1 1 wood.png", "wood.png"}, // every option beginning with -t takes three values
        {"map_Kd -clamp on -blendu off wood.png extra", "wood.png"},
        {"map_Kd my wood.png", "my"},
        {"map_Kd -o 1 1 wood.png", ""},
        {"map_Kd", ""},
        {"map_Bump bumpy.png", "bumpy.png"},
        {"map_bump -bm 2 bumpy.png", "bumpy.png"},
    };
    for (const auto& [line, name] : cases)
    {
        const MTLFormatData data = ReadMTLText(std::string("newmtl a\n") + line + "\n");
        const OBJMaterial& m = data.Materials.at(0);
        // Each line fills at most one of the two fields, so one expression serves both keywords.
        // Where no name is expected, both must be empty.
        EXPECT_EQ(m.DiffuseTexture.empty() ? m.BumpTexture : m.DiffuseTexture, name) << line;
    }
    EXPECT_EQ(ReadMTLText("newmtl a\nmap_norm n1.png\n").Materials[0].NormalTexture, "n1.png");
    EXPECT_EQ(ReadMTLText("newmtl a\nmap_Norm n2.png\n").Materials[0].NormalTexture, "n2.png");
}

TEST(MTLReader, MaterialsHeaderAndIgnoredLines)
{
    // The header holds only the comments ahead of the materials, without their line ends, so "#
    // between" is not kept. A newmtl without a name still opens a material, and the repeated
    // "twin" opens a second one instead of reopening the first.
    const MTLFormatData data = ReadMTLText("# library\r\n\n# second\nKd 1 1 1\nnewmtl\n# between\nnewmtl twin\n"
                                           "newmtl twin\nKd 0 1 0\n");
    EXPECT_EQ(data.HeaderComments, (std::vector<std::string>{"# library", "# second"}));
    ASSERT_EQ(data.Materials.size(), 3u);
    EXPECT_EQ(data.Materials[0].Name, "");
    EXPECT_FALSE(data.Materials[0].HasDiffuse) << "lines before the first newmtl are ignored";
    EXPECT_EQ(data.Materials[1].Name, "twin");
    // The colour belongs to the material opened last, the second "twin".
    EXPECT_EQ(data.Materials[2].Diffuse, Vector3f(0, 1, 0));

    EXPECT_TRUE(ReadMTLText("Kd 1 1 1\n").Materials.empty());
}

TEST(MTLReader, FailuresLeaveTheDataAsItWas)
{
    Testing::TempFolder folder;
    MTLFormatData data;
    EXPECT_FALSE(ReadMTLFile(folder.Path("missing.mtl"), data));
    // A folder exists but cannot be read as a file, so it must fail like a missing path.
    EXPECT_FALSE(ReadMTLFile(folder.Folder(), data));
    EXPECT_TRUE(data.Materials.empty() && data.HeaderComments.empty());
}

TEST(MTLReader, NumbersIgnoreTheProcessLocale)
{
    Testing::TempFolder folder;
    const std::string path = folder.Write("lib.mtl", "newmtl a\nKd 0.5 0.25 0.125\nNs 12.5\n");
    Testing::CommaDecimalLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale is installed";
    MTLFormatData data;
    ASSERT_TRUE(ReadMTLFile(path, data));
    // Number parsing that follows the locale would stop at the point, reading 0.5 as 0 and 12.5 as
    // 12.
    EXPECT_EQ(data.Materials[0].Diffuse, Vector3f(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(data.Materials[0].Shininess, 12.5f);
}

TEST(MTLHelpers, LineFunctions)
{
    // The helpers take the whole line, keyword included, and a missing third component reads as 0.
    EXPECT_EQ(ParseFloat3("Kd 1 2"), Vector3f(1, 2, 0));
    EXPECT_EQ(ParseFloat("Ns"), 0.0f);
    // Parsing stops at the first character that cannot belong to the number, so the exponent
    // counts and the "x" is ignored.
    EXPECT_EQ(ParseFloat("Ns 2.5e1x"), 25.0f);
    // With one value short, -s uses up the line and the result is null. ParseTextureFileName turns
    // null into an empty name, so the two calls can be chained without a check between them.
    EXPECT_EQ(SkipTextureOptions("map_Kd -s 1 1"), nullptr);
    // The rest of the line comes back uncut; ending the name at a space or tab is left to
    // ParseTextureFileName.
    EXPECT_STREQ(SkipTextureOptions("map_Kd -s 1 1 1 a b"), "a b");
    EXPECT_EQ(ParseTextureFileName(nullptr), "");
    EXPECT_EQ(ParseTextureFileName("a\tb"), "a");
}

} // namespace
} // namespace ZV
