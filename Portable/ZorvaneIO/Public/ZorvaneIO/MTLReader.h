#pragma once

#include "ZorvaneCore/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZV
{

// One "newmtl" block of a material library: the values as written (nothing is checked or
// converted), each with a flag that its keyword set it, and texture file names without options.
struct OBJMaterial
{
    std::string Name;
    Vector3f Ambient = Vector3f(0.2f, 0.2f, 0.2f);       // Ka
    Vector3f Diffuse = Vector3f(0.8f, 0.8f, 0.8f);       // Kd
    Vector3f Specular = Vector3f(0.0f, 0.0f, 0.0f);      // Ks
    Vector3f Emission = Vector3f(0.0f, 0.0f, 0.0f);      // Ke
    Vector3f Transmittance = Vector3f(1.0f, 1.0f, 1.0f); // Tf
    float Shininess = 0.0f;                              // Ns
    float IOR = 1.0f;                                    // Ni
    float Dissolve = 1.0f;                               // d, or 1 - Tr
    std::int32_t Illum = 2;                              // illum
    float Roughness = 0.5f;                              // Pr
    float Metallic = 0.0f;                               // Pm
    float Sheen = 0.0f;                                  // Ps
    float ClearcoatThickness = 0.0f;                     // Pc
    float ClearcoatRoughness = 0.0f;                     // Pcr
    float Anisotropy = 0.0f;                             // aniso
    float AnisotropyRotation = 0.0f;                     // anisor
    bool HasAmbient = false;
    bool HasDiffuse = false;
    bool HasSpecular = false;
    bool HasEmission = false;
    bool HasTransmittance = false;
    bool HasShininess = false;
    bool HasIOR = false;
    bool HasDissolve = false;
    bool HasIllum = false;
    bool HasRoughness = false;
    bool HasMetallic = false;
    bool HasSheen = false;
    bool HasClearcoatThickness = false;
    bool HasClearcoatRoughness = false;
    bool HasAnisotropy = false;
    bool HasAnisotropyRotation = false;
    std::string AmbientTexture;      // map_Ka
    std::string DiffuseTexture;      // map_Kd
    std::string SpecularTexture;     // map_Ks
    std::string EmissionTexture;     // map_Ke
    std::string ShininessTexture;    // map_Ns
    std::string AlphaTexture;        // map_d
    std::string BumpTexture;         // map_bump, map_Bump, bump
    std::string DisplacementTexture; // disp
    std::string DecalTexture;        // decal
    std::string ReflectionTexture;   // refl
    std::string NormalTexture;       // norm, map_norm, map_Norm
    std::string RoughnessTexture;    // map_Pr
    std::string MetallicTexture;     // map_Pm
    std::string SheenTexture;        // map_Ps
};

struct MTLFormatData
{
    // Comment lines before the first statement, each whole from its '#' or '/'.
    std::vector<std::string> HeaderComments;
    std::vector<OBJMaterial> Materials;
};

// Appends the materials of the library at `path` to `data` (callers pass an empty one). Lines
// before the first "newmtl" and unknown keywords are ignored; content never fails the read.
// False, with `data` as it was, when the file does not exist, cannot be opened or a read fails.
bool ReadMTLFile(const std::string& path, MTLFormatData& data);

// The first three tokens after the keyword of `line`, read as strtof reads them; missing ones give 0.
Vector3f ParseFloat3(const char* line);
// The first token after the keyword, as strtof reads it; 0 when missing.
float ParseFloat(const char* line);
// Start of the texture file name after the keyword and its options ("-s", "-o", "-t" take three
// values, "-mm" two, any other option one), or null when the line ends first.
const char* SkipTextureOptions(const char* line);
// From a SkipTextureOptions result: the name up to the first blank; empty for null.
std::string ParseTextureFileName(const char* line);

} // namespace ZV
