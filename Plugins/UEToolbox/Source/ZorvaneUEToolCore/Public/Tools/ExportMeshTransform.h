#pragma once

// The conversion every exported mesh goes through: from the engine's conventions (left-handed,
// Z up, centimetres) to those of the program that reads the file. Also the export options that
// both export tools share.

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UEnum;
namespace UE::Geometry
{
class FDynamicMesh3;
}

enum class EExportMeshToolUpMode : uint8
{
    Unmodified = 0,
    ZUpToYUp = 1,
};
DECLARE_ENUM(EExportMeshToolUpMode);

enum class EExportMeshHandedMode : uint8
{
    Unmodified = 0,
    LHStoRHS = 1,
};
DECLARE_ENUM(EExportMeshHandedMode);

enum class EExportMeshDestUnits : uint8
{
    Centimeters = 0,
    Meters = 1,
    Millimeters = 2,
    Inches = 3,
    Feet = 4,
};
DECLARE_ENUM(EExportMeshDestUnits);

/** How OBJ export writes faces. */
enum class EZVExportMeshesToolTopologyMode : uint8
{
    Triangles = 0,
    GroupsAsPolygons = 1,
};
DECLARE_ENUM(EZVExportMeshesToolTopologyMode);

/** Axis presets of the export tools, named after the programs they suit. */
enum class EExportPreset : uint8
{
    Maya = 0,
    Max = 1,
    ZBrush = 2,
};
DECLARE_ENUM(EExportPreset);

/** Length in Units of one engine unit (a centimetre); 1 for a value outside the enumeration. */
double GetExportUnitsFactor(EExportMeshDestUnits Units);

/** Converts Mesh in place, in this order: mirrors X when bFlipHandedness (normals too, triangle
    order kept); rotates -90 degrees about X when bZUpToYUp (Z up becomes Y up); scales about the
    origin by Scale times the unit factor unless that is within 1e-8 of 1 (normals included,
    triangle order kept). */
void ApplyExportMeshTransform(UE::Geometry::FDynamicMesh3& Mesh, bool bFlipHandedness, bool bZUpToYUp,
                              EExportMeshDestUnits Units, double Scale);
