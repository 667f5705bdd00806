#include "Tools/ZVAppImportMeshContent.h"

#include "UObject/Reflection.h"

// Registers the import option enums with the reflection system and gives the factor that turns a
// length in a source unit into centimetres. The import operator multiplies that factor by the
// user's scale: metres with a scale of 2 give 200.
IMPLEMENT_ENUM(EZVAppImportMeshFormatType, "RuntimeToolsSystem", OBJFormat, STLFormat, GLTFFormat, GLBFormat)
IMPLEMENT_ENUM(EZVAppImportMeshGroupLayerType, "RuntimeToolsSystem", FromFile, PerPolygon, ConnectedComponents, UVIslands)
IMPLEMENT_ENUM(EZVAppImportMeshVisualizationMode, "RuntimeToolsSystem", Shaded, VertexColors, Polygroups)
IMPLEMENT_ENUM(EZVAppImportMeshSourceUnits, "RuntimeToolsSystem", Centimeters, Meters, Millimeters, Inches, Feet)
IMPLEMENT_ENUM(EZVAppImportMeshPivotMode, "RuntimeToolsSystem", FromFile, Center, Base)
IMPLEMENT_ENUM(EZVAppImportMeshUpMode, "RuntimeToolsSystem", Unmodified, YUpToZUp)
IMPLEMENT_ENUM(EZVAppImportMeshHandedMode, "RuntimeToolsSystem", Unmodified, RHStoLHS)

double GetImportUnitFactor(EZVAppImportMeshSourceUnits Units)
{
    switch (Units)
    {
    case EZVAppImportMeshSourceUnits::Centimeters: return 1.0;
    case EZVAppImportMeshSourceUnits::Meters: return 100.0;
    case EZVAppImportMeshSourceUnits::Millimeters: return 0.1;
    case EZVAppImportMeshSourceUnits::Inches: return 2.54;
    case EZVAppImportMeshSourceUnits::Feet: return 30.48;
    }
    // Reached only by a value outside the enum, which then counts as centimetres.
    return 1.0;
}
