#pragma once

// The one list of material parameter names: whoever sets a parameter (the scene, the tools) and the
// renderer that reads it name it from here, so both sides spell it the same. A name outside this list
// reaches no picture; UMaterial logs it when it is set (IsKnownMaterialParameter).

#include "CoreMinimal.h"

enum class EMaterialParameterKind : uint8
{
    Scalar,
    Vector,
    Texture,
};

namespace MaterialParameterNames
{
/** Vector: the surface colour (alpha scales the opacity). Texture: the base-colour image, multiplied in. */
inline constexpr const char* BaseColor = "BaseColor";
/** Scalar: 0 transparent … 1 opaque; below 1 the material draws in the translucent pass. */
inline constexpr const char* Opacity = "Opacity";
/** Scalar: checker squares per UV unit (checker materials). */
inline constexpr const char* Density = "Density";
/** Vector: cell size along X, Y, Z in local units (grid-cell materials). */
inline constexpr const char* CellDimensions = "CellDimensions";
/** Scalars of lit surfaces, 0 … 1; missing ones count as 0 (no highlight, plain diffuse). */
inline constexpr const char* Metallic = "MetallicVal";
inline constexpr const char* Roughness = "RoughnessVal";
inline constexpr const char* Specular = "SpecularVal";
/** Scalar switch: above 0.5 the surface draws the barycentric wire overlay. */
inline constexpr const char* EnableWireframe = "EnableWireframe";
/** Scalar switch: when set, vertex colours are multiplied in only while it is above 0.5. */
inline constexpr const char* EnableVertexColor = "EnableVertexColor";
} // namespace MaterialParameterNames

/** Whether the renderer reads a parameter of this name and kind. */
bool IsKnownMaterialParameter(FName Name, EMaterialParameterKind Kind);
