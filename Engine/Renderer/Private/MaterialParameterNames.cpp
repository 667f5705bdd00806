/*
 * Tells whether a parameter name is known for a given kind, by searching a fixed list per kind.
 */
#include "Materials/MaterialParameterNames.h"

#include <algorithm>
#include <iterator>

bool IsKnownMaterialParameter(FName Name, EMaterialParameterKind Kind)
{
    using namespace MaterialParameterNames;
    // Static, so the names are built once, on the first call.
    static const FName Scalars[] = {FName(Opacity), FName(Density), FName(Metallic), FName(Roughness),
                                    FName(Specular), FName(EnableWireframe), FName(EnableVertexColor)};
    static const FName Vectors[] = {FName(BaseColor), FName(CellDimensions)};
    static const FName Textures[] = {FName(BaseColor)};
    // The kind matters: BaseColor passes as a vector and as a texture, but not as a scalar.
    const auto Contains = [Name](const auto& List) { return std::find(std::begin(List), std::end(List), Name) != std::end(List); };
    switch (Kind)
    {
    case EMaterialParameterKind::Scalar: return Contains(Scalars);
    case EMaterialParameterKind::Vector: return Contains(Vectors);
    case EMaterialParameterKind::Texture: return Contains(Textures);
    }
    return false;
}
