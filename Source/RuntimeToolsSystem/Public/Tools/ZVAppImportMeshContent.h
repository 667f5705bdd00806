#pragma once

// What one successful read of a mesh file produced (FZVAppImportMeshContent), the option records of
// the mesh builders, and the import tool's enumerations. A content record is made once per read and
// never changed afterwards, so preview operators on worker threads may share it freely.

#include "CoreMinimal.h"
#include "UObject/ObjectGlobals.h"

#include "ZorvaneIO/GLTFDocument.h"
#include "ZorvaneIO/MTLReader.h"
#include "ZorvaneIO/OBJFormatData.h"
#include "ZorvaneIO/STLReader.h"

#include <cstdint>
#include <functional>
#include <vector>

enum class EZVAppImportMeshFormatType : uint8
{
    OBJFormat = 0,
    STLFormat = 1,
    GLTFFormat = 2,
    GLBFormat = 3,
};
DECLARE_ENUM(EZVAppImportMeshFormatType);

enum class EZVAppImportMeshGroupLayerType : uint8
{
    FromFile = 0,
    PerPolygon = 1,
    ConnectedComponents = 2,
    UVIslands = 3,
};
DECLARE_ENUM(EZVAppImportMeshGroupLayerType);

enum class EZVAppImportMeshVisualizationMode : uint8
{
    Shaded = 0,
    VertexColors = 1,
    Polygroups = 2,
};
DECLARE_ENUM(EZVAppImportMeshVisualizationMode);

enum class EZVAppImportMeshSourceUnits : uint8
{
    Centimeters = 0,
    Meters = 1,
    Millimeters = 2,
    Inches = 3,
    Feet = 4,
};
DECLARE_ENUM(EZVAppImportMeshSourceUnits);

enum class EZVAppImportMeshPivotMode : uint8
{
    FromFile = 0,
    Center = 1,
    Base = 2,
};
DECLARE_ENUM(EZVAppImportMeshPivotMode);

enum class EZVAppImportMeshUpMode : uint8
{
    Unmodified = 0,
    YUpToZUp = 1,
};
DECLARE_ENUM(EZVAppImportMeshUpMode);

enum class EZVAppImportMeshHandedMode : uint8
{
    Unmodified = 0,
    RHStoLHS = 1,
};
DECLARE_ENUM(EZVAppImportMeshHandedMode);

/** Centimetres per source unit. */
double GetImportUnitFactor(EZVAppImportMeshSourceUnits Units);

/** The glTF mesh builder's switches, snapshot at read time. */
struct ZVGLTFImportOptions
{
    bool bIgnoreColors = false;
    bool bIgnoreNormals = false;
    bool bIgnoreUVs = false;
    bool bWeldVertices = false;
};

namespace ZV
{
/** The OBJ mesh builder's switches. */
struct OBJBuildOptions
{
    bool bWeldVertices = false;
    EZVAppImportMeshGroupLayerType GroupMode = EZVAppImportMeshGroupLayerType::FromFile;
    /** A change of axes for the scaled positions and for the file's normals, applied to the finished
        mesh (after the weld, which works in the file's axes). */
    std::function<FVector3d(const FVector3d&)> PositionTransform;
    std::function<FVector3f(const FVector3f&)> NormalTransform;
    /** When the built mesh has no normal elements (the file gives none that its faces can use), it gets
        ZVMeshImportUtils::InitializePerVertexNormals' normals; without a weld they are found while the
        mesh builds its edges. */
    bool bVertexNormals = false;
};
} // namespace ZV

/** Only the fields of Format are filled. */
struct FZVAppImportMeshContent
{
    EZVAppImportMeshFormatType Format = EZVAppImportMeshFormatType::OBJFormat;

    ZV::OBJFormatData OBJData;
    /** Every material of the OBJ's libraries in reading order; diffuse-map paths already resolved
        (absolute, or empty when the file named none that may be read). */
    std::vector<ZV::OBJMaterial> OBJMaterials;

    ZV::STLFormatData STLData;
    bool bSTLWeldVertices = true;

    ZV::GLTF::Document GLTFDocument;
    std::vector<std::vector<uint8_t>> GLTFBuffers;
    ZVGLTFImportOptions GLTFOptions;
};
