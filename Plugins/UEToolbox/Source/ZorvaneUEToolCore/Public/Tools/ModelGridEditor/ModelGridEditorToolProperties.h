#pragma once

// The settings of the ModelGrid editor: its enumerations, the material-list item and the eight
// property sets the tool shows. Values live only as long as the application runs: the tool saves
// them into the property-set cache at shutdown and restores them at the next start; nothing of it
// is written to a configuration file.

#include "InteractiveToolPropertySet.h"
#include "Materials/MaterialInterface.h"
#include "Math/Color.h"
#include "Math/IntPoint.h"
#include "PropertyTypes/EnumButtonsGroup.h"
#include "PropertyTypes/OrderedOptionSet.h"
#include "PropertyTypes/ToggleButtonGroup.h"
#include "UObject/ObjectMacros.h"
#include "UObject/WeakObjectPtr.h"

#include <memory>
#include <vector>

class UMaterialInterface;
class UModelGridEditorTool;

enum class EModelGridEditorToolType : int32 { Model = 0, Paint = 1 };
DECLARE_ENUM(EModelGridEditorToolType);

enum class EModelGridDrawCellType : uint8 { Solid = 0, Slab = 1, Ramp = 2, Corner = 3, CutCorner = 4, Pyramid = 5, Peak = 6, Cylinder = 7 };
DECLARE_ENUM(EModelGridDrawCellType);

enum class EModelGridDrawMode : int32 { Single = 0, Connected = 1, Brush3D = 2, Brush2D = 3, FloodFill2D = 4, Rect2D = 5 };
DECLARE_ENUM(EModelGridDrawMode);

enum class EModelGridDrawEditType : int32 { Add = 0, Replace = 1, Erase = 2 };
DECLARE_ENUM(EModelGridDrawEditType);

enum class EModelGridWorkPlane : int32 { Auto = 0, X = 1, Y = 2, Z = 3 };
DECLARE_ENUM(EModelGridWorkPlane);

enum class EModelGridDrawOrientationType : int32 { Fixed = 0, AlignedToView = 1 };
DECLARE_ENUM(EModelGridDrawOrientationType);

enum class EModelGridEditSymmetryMode : int32 { None = 0, X = 1, OffsetX = 2, Y = 3, OffsetY = 4 };
DECLARE_ENUM(EModelGridEditSymmetryMode);

enum class EModelGridPaintMode : int32 { Single = 0, Brush2D = 1, Brush3D = 2, ConnectedLayer = 3, FillVolume = 4, Rect2D = 5, SingleFace = 6 };
DECLARE_ENUM(EModelGridPaintMode);

enum class EModelGridEditorBrushShape : uint8 { Round = 0, Square = 1 };
DECLARE_ENUM(EModelGridEditorBrushShape);

enum class EModelGridCoordinateDisplay : int32 { None = 0, ShowXY = 1, ShowXYZ = 2 };
DECLARE_ENUM(EModelGridCoordinateDisplay);

enum class EModelGridEditorCellDimensionType : int32 { Quarters = 0, Thirds = 1 };
DECLARE_ENUM(EModelGridEditorCellDimensionType);

enum class EZVGridEditorTool_FillLayerMode : int32 { All = 0, Border = 1, Interior = 2 };
DECLARE_ENUM(EZVGridEditorTool_FillLayerMode);

enum class EZVGridEditorTool_FillOpMode : int32 { Add = 0, Clone = 1 };
DECLARE_ENUM(EZVGridEditorTool_FillOpMode);

/** One entry of the grid's material table as the colour settings list it. */
struct FGridMaterialListItem
{
    STRUCT_BODY(FGridMaterialListItem)

    int32 MaterialID = 0;
    TObjectPtr<UMaterialInterface> Material;
    FString Name;
    int32 Index = -1;

    bool operator==(const FGridMaterialListItem& Other) const
    {
        return MaterialID == Other.MaterialID && Material.Get() == Other.Material.Get() && Name == Other.Name && Index == Other.Index;
    }
};

/** Base of the editor's sets that know their tool (not reflected, so never cached). */
class UModelGridEditorToolPropertySet : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UModelGridEditorToolPropertySet, UInteractiveToolPropertySet)

    TWeakObjectPtr<UModelGridEditorTool> Tool;
};

class UModelGridEditorToolProperties : public UModelGridEditorToolPropertySet
{
    OBJECT_BODY(UModelGridEditorToolProperties, UModelGridEditorToolPropertySet)

    EModelGridEditorToolType EditingMode = EModelGridEditorToolType::Model;
};

class UModelGridEditorTool_ModelProperties : public UModelGridEditorToolPropertySet
{
    OBJECT_BODY(UModelGridEditorTool_ModelProperties, UModelGridEditorToolPropertySet)

    EModelGridDrawCellType CellType = EModelGridDrawCellType::Solid;
    EModelGridDrawMode DrawMode = EModelGridDrawMode::Single;
    EModelGridDrawEditType EditType = EModelGridDrawEditType::Add;
    EModelGridWorkPlane WorkPlane = EModelGridWorkPlane::Auto;
    EModelGridDrawOrientationType OrientationMode = EModelGridDrawOrientationType::AlignedToView;
    /** Selected index: an EModelGridEditSymmetryMode value. */
    FZVEnumButtonsGroup SymmetryMode;
    FIntVector2 SymmetryOrigin = FIntVector2(0, 0);
    FZVToggleButtonGroup HitTargetFilters;
    bool bHitWorkPlane = true;
    bool bHitWorld = false;
};

class UModelGridEditorTool_PaintProperties : public UModelGridEditorToolPropertySet
{
    OBJECT_BODY(UModelGridEditorTool_PaintProperties, UModelGridEditorToolPropertySet)

    EModelGridPaintMode PaintMode = EModelGridPaintMode::Single;
};

class UModelGridEditorTool_BrushProperties : public UModelGridEditorToolPropertySet
{
    OBJECT_BODY(UModelGridEditorTool_BrushProperties, UModelGridEditorToolPropertySet)

    /** In cells. */
    int32 BrushRadius = 2;
    EModelGridEditorBrushShape BrushShape = EModelGridEditorBrushShape::Round;
};

class UModelGridEditorTool_ColorProperties : public UModelGridEditorToolPropertySet
{
    OBJECT_BODY(UModelGridEditorTool_ColorProperties, UModelGridEditorToolPropertySet)

    /** 0 paints with the colour; k > 0 paints with material index k. */
    int32 SelectedMaterialIndex = 0;
    std::vector<FGridMaterialListItem> AvailableMaterials;
    bool bShowMaterialPicker = false;
    FColor PaintColor = FColor(255, 255, 255, 255);
    FColor EraseColor = FColor(255, 255, 255, 255);
    bool bRandomize = false;
    float HueRange = 15.0f;
    float SaturationRange = 0.1f;
    float ValueRange = 0.1f;

    /** The same entries as AvailableMaterials, shared with the panel. */
    std::vector<std::shared_ptr<FGridMaterialListItem>> MaterialItems;
};

class UModelGridEditorTool_FillLayerProperties : public UInteractiveToolPropertySet
{
    OBJECT_BODY(UModelGridEditorTool_FillLayerProperties, UInteractiveToolPropertySet)

    /** Selected index: an EZVGridEditorTool_FillLayerMode value. */
    FZVEnumButtonsGroup FillMode;
    /** Selected index: an EZVGridEditorTool_FillOpMode value. */
    FZVEnumButtonsGroup FillOperation;
    /** 0 no filter, 1 only cells solid in the source layer. */
    FZVEnumButtonsGroup Filter;
};

class UModelGridEditorTool_MiscProperties : public UModelGridEditorToolPropertySet
{
    OBJECT_BODY(UModelGridEditorTool_MiscProperties, UModelGridEditorToolPropertySet)

    bool bShowGizmo = false;
    EModelGridCoordinateDisplay ShowCoords = EModelGridCoordinateDisplay::ShowXY;
    bool bShowCellPreview = true;
    bool bInvert = false;
    /** While at most 0 the grid material draws its cell lines. */
    int32 SubDLevel = 0;
};

/** The shape parameters of the one selected shaped cell; filled from the cell, never cached. */
class UModelGridStandardRSTCellProperties : public UModelGridEditorToolPropertySet
{
    OBJECT_BODY(UModelGridStandardRSTCellProperties, UModelGridEditorToolPropertySet)

    FZVEnumButtonsGroup Direction;
    int32 Direction_SelectedIndex = 0;
    FZVOrderedOptionSet Rotation;
    FZVEnumButtonsGroup DimensionType;
    /** An EModelGridEditorCellDimensionType value. */
    int32 DimensionType_SelectedIndex = 0;
    FZVOrderedOptionSet DimensionX;
    FZVOrderedOptionSet DimensionY;
    FZVOrderedOptionSet DimensionZ;
    FZVOrderedOptionSet TranslateX;
    FZVOrderedOptionSet TranslateY;
    FZVOrderedOptionSet TranslateZ;
    FZVToggleButtonGroup Flips;
    bool bFlipX = false;
    bool bFlipY = false;
    bool bFlipZ = false;
};

namespace ZV::ModelGridEditorOptions
{
/** 31 offsets i / 32 of a cell, "%f". */
std::vector<FString> MakeTranslateOptions();
/** The 16 size labels of quarter steps (0) or of thirds (any other type). */
std::vector<FString> MakeDimensionOptions(int32 DimensionType);
}
