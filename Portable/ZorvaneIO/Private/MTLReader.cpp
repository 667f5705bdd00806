/*
 * Reads a material library line by line and appends what it finds to the caller's container.
 * ReadMTLFile feeds each line to an MTLLineParser, which opens a new material at "newmtl" and
 * otherwise looks the keyword up in a table of rules. A matching rule names the field to set, and
 * ApplyRule parses the value into the newest material. If reading fails part-way, everything this
 * call appended is removed again.
 */
#include "ZorvaneIO/MTLReader.h"

#include "TextLineSource.h"
#include "TextNumbers.h"
#include "ZorvaneIO/OBJReader.h"

#include <cstring>
#include <filesystem>
#include <string_view>

namespace ZV
{
namespace
{
// Selects both how the value text is parsed and which member pointer of the rule is dereferenced.
enum class ValueKind
{
    Float3,
    Float,
    OneMinusFloat,
    Integer,
    Texture,
};

// One keyword of the library and the field it sets.
struct KeywordRule
{
    std::string_view keyword;
    ValueKind kind;
    // ApplyRule dereferences the pointer its kind calls for without a null check, so a row must
    // fill the one that matches its kind.
    Vector3f OBJMaterial::*float3 = nullptr;
    float OBJMaterial::*real = nullptr;
    std::string OBJMaterial::*texture = nullptr;
    // Null in the texture rows, which record no presence beyond the file name itself.
    bool OBJMaterial::*flag = nullptr;
};

// Matching is exact and case-sensitive, hence separate rows for spellings such as "map_bump" and
// "map_Bump". Rows may share a field: "d" and "Tr" both write Dissolve, so the later line in a
// material wins.
const KeywordRule kRules[] = {
    {"Ka", ValueKind::Float3, &OBJMaterial::Ambient, nullptr, nullptr, &OBJMaterial::HasAmbient},
    {"Kd", ValueKind::Float3, &OBJMaterial::Diffuse, nullptr, nullptr, &OBJMaterial::HasDiffuse},
    {"Ks", ValueKind::Float3, &OBJMaterial::Specular, nullptr, nullptr, &OBJMaterial::HasSpecular},
    {"Ke", ValueKind::Float3, &OBJMaterial::Emission, nullptr, nullptr, &OBJMaterial::HasEmission},
    {"Tf", ValueKind::Float3, &OBJMaterial::Transmittance, nullptr, nullptr, &OBJMaterial::HasTransmittance},
    {"Ns", ValueKind::Float, nullptr, &OBJMaterial::Shininess, nullptr, &OBJMaterial::HasShininess},
    {"Ni", ValueKind::Float, nullptr, &OBJMaterial::IOR, nullptr, &OBJMaterial::HasIOR},
    {"d", ValueKind::Float, nullptr, &OBJMaterial::Dissolve, nullptr, &OBJMaterial::HasDissolve},
    {"Tr", ValueKind::OneMinusFloat, nullptr, &OBJMaterial::Dissolve, nullptr, &OBJMaterial::HasDissolve},
    {"illum", ValueKind::Integer, nullptr, nullptr, nullptr, &OBJMaterial::HasIllum},
    {"Pr", ValueKind::Float, nullptr, &OBJMaterial::Roughness, nullptr, &OBJMaterial::HasRoughness},
    {"Pm", ValueKind::Float, nullptr, &OBJMaterial::Metallic, nullptr, &OBJMaterial::HasMetallic},
    {"Ps", ValueKind::Float, nullptr, &OBJMaterial::Sheen, nullptr, &OBJMaterial::HasSheen},
    {"Pc", ValueKind::Float, nullptr, &OBJMaterial::ClearcoatThickness, nullptr, &OBJMaterial::HasClearcoatThickness},
    {"Pcr", ValueKind::Float, nullptr, &OBJMaterial::ClearcoatRoughness, nullptr, &OBJMaterial::HasClearcoatRoughness},
    {"aniso", ValueKind::Float, nullptr, &OBJMaterial::Anisotropy, nullptr, &OBJMaterial::HasAnisotropy},
    {"anisor", ValueKind::Float, nullptr, &OBJMaterial::AnisotropyRotation, nullptr, &OBJMaterial::HasAnisotropyRotation},
    {"map_Ka", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::AmbientTexture},
    {"map_Kd", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::DiffuseTexture},
    {"map_Ks", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::SpecularTexture},
    {"map_Ke", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::EmissionTexture},
    {"map_Ns", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::ShininessTexture},
    {"map_d", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::AlphaTexture},
    {"map_bump", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::BumpTexture},
    {"map_Bump", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::BumpTexture},
    {"bump", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::BumpTexture},
    {"disp", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::DisplacementTexture},
    {"decal", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::DecalTexture},
    {"refl", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::ReflectionTexture},
    {"norm", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::NormalTexture},
    {"map_norm", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::NormalTexture},
    {"map_Norm", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::NormalTexture},
    {"map_Pr", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::RoughnessTexture},
    {"map_Pm", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::MetallicTexture},
    {"map_Ps", ValueKind::Texture, nullptr, nullptr, &OBJMaterial::SheenTexture},
};

float TokenFloat(const char* token)
{
    return token ? TextNumbers::ToFloat(token) : 0.0f;
}

void ApplyRule(const KeywordRule& rule, const char* line, OBJMaterial& material)
{
    switch (rule.kind)
    {
    case ValueKind::Float3:
        material.*rule.float3 = ParseFloat3(line);
        break;
    case ValueKind::Float:
        material.*rule.real = ParseFloat(line);
        break;
    case ValueKind::OneMinusFloat:
        // "Tr 0.25" stores a Dissolve of 0.75; with no value the token counts as 0 and Dissolve
        // becomes 1.
        material.*rule.real = 1.0f - ParseFloat(line);
        break;
    case ValueKind::Integer:
    {
        // Integer rows carry no member pointer, so this case writes Illum directly.
        const char* token = NextToken(line, nullptr);
        material.Illum = token ? TextNumbers::ToInt(token) : 0;
        break;
    }
    case ValueKind::Texture:
        material.*rule.texture = ParseTextureFileName(SkipTextureOptions(line));
        break;
    }
    // Set even when the value is missing: a bare "Ns" leaves Shininess at 0 and HasShininess true.
    if (rule.flag)
        material.*rule.flag = true;
}

// The statements of one library file, with the material the next value lines belong to.
class MTLLineParser
{
public:
    explicit MTLLineParser(MTLFormatData& data) : m_data(data) {}

    void ParseLine(const char* line)
    {
        while (*line == ' ' || *line == '\t')
            ++line;
        if (*line == '\0')
            return;
        if (*line == '#' || *line == '/')
        {
            // Comments are kept only until the first statement; blank lines before it do not end
            // the header.
            if (!m_seenStatement)
                m_data.HeaderComments.emplace_back(line);
            return;
        }
        // Unknown keywords count as statements too, so they also end the header.
        m_seenStatement = true;

        int length = 0;
        const char* name = NextToken(line, &length);
        const std::string_view keyword(line, static_cast<std::size_t>(length));
        if (keyword == "newmtl")
            return StartMaterial(name);
        // Values ahead of the file's first "newmtl" have no owner and are dropped.
        if (!m_hasMaterial)
            return;
        // A keyword that matches no rule leaves the material unchanged.
        for (const KeywordRule& rule : kRules)
        {
            if (rule.keyword == keyword)
                return ApplyRule(rule, line, m_data.Materials.back());
        }
    }

private:
    void StartMaterial(const char* name)
    {
        // A repeated name adds another entry rather than reopening the earlier one, and a missing
        // name still adds a material, with Name left as constructed.
        OBJMaterial& material = m_data.Materials.emplace_back();
        if (name)
        {
            int length = 0;
            NextToken(name, &length);
            material.Name.assign(name, static_cast<std::size_t>(length));
        }
        m_hasMaterial = true;
    }

    MTLFormatData& m_data;
    bool m_seenStatement = false;
    // Tracks this file only. The container may already hold materials from an earlier call, so
    // testing whether its list is empty would let stray values alter them.
    bool m_hasMaterial = false;
};

// Tells how many values follow an option, judged by its first letters. The caller guarantees a
// leading '-', so option[1] is at worst the terminator, and option[2] is read only after an 'm'.
int OptionValueCount(const char* option)
{
    if (option[1] == 's' || option[1] == 'o' || option[1] == 't')
        return 3;
    if (option[1] == 'm' && option[2] == 'm')
        return 2;
    return 1;
}
} // namespace

Vector3f ParseFloat3(const char* line)
{
    const char* x = NextToken(line, nullptr);
    // Each search starts from the token before it, and a missing component becomes 0: "Kd 0.8"
    // gives (0.8, 0, 0).
    const char* y = x ? NextToken(x, nullptr) : nullptr;
    const char* z = y ? NextToken(y, nullptr) : nullptr;
    return Vector3f(TokenFloat(x), TokenFloat(y), TokenFloat(z));
}

float ParseFloat(const char* line)
{
    return TokenFloat(NextToken(line, nullptr));
}

const char* SkipTextureOptions(const char* line)
{
    const char* token = NextToken(line, nullptr);
    // For "map_Kd -s 1 1 1 wood.png" the token "-s" asks for three values; one step reaches the
    // first and three more land on "wood.png". A line that ends early yields null.
    while (token && *token == '-')
    {
        const int values = OptionValueCount(token);
        token = NextToken(token, nullptr);
        for (int i = 0; i < values && token; ++i)
            token = NextToken(token, nullptr);
    }
    return token;
}

std::string ParseTextureFileName(const char* line)
{
    // Null arrives here when a line holds no file name, and the texture field is then set to an
    // empty string.
    if (!line)
        return std::string();
    std::size_t length = 0;
    while (line[length] != '\0' && line[length] != ' ' && line[length] != '\t')
        ++length;
    return std::string(line, length);
}

bool ReadMTLFile(const std::string& path, MTLFormatData& data)
{
    std::error_code error;
    // The error_code overload reports a failed lookup through its argument instead of throwing.
    if (!std::filesystem::exists(path, error) || error)
        return false;
    TextLineSource source(path);
    if (!source.IsOpen())
        return false;

    // The parser only appends to these lists and edits only materials it added, so the old sizes
    // are enough to restore the container.
    const std::size_t commentsBefore = data.HeaderComments.size();
    const std::size_t materialsBefore = data.Materials.size();
    MTLLineParser parser(data);
    char* line = nullptr;
    std::size_t length = 0;
    while (source.NextLine(line, length))
        parser.ParseLine(line);
    if (source.HasReadError())
    {
        data.HeaderComments.resize(commentsBefore);
        data.Materials.resize(materialsBefore);
        return false;
    }
    return true;
}

} // namespace ZV
