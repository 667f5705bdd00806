// Reflection of the ModelGrid editor's settings and the option lists of the selected-cell shape.
// Every reflected property is copied by the property-set cache, so what is listed here is what
// carries over from one activation of the tool to the next.

#include "Tools/ModelGridEditor/ModelGridEditorToolProperties.h"

#include "Materials/MaterialInterface.h"
#include "UObject/Reflection.h"

#include <cstdio>

// Registers the tool's enums, its material list item and its property sets with the reflection
// system, then builds the text lists for the offset and size of a shaped cell. Properties marked
// CPF_Edit are the user's to change, AvailableMaterials is marked CPF_EditConst and so shows
// without being editable, and those with no flag, such as Direction_SelectedIndex or bFlipX, are
// registered without being offered for editing. The two list builders are positional: the
// selection code stores a selected index, not the text, in the cell's shape word. Reordering or
// removing an entry would therefore change what the label says about cells already built.
IMPLEMENT_ENUM(EModelGridEditorToolType, "ZorvaneUEToolCore", Model, Paint)
IMPLEMENT_ENUM(EModelGridDrawCellType, "ZorvaneUEToolCore", Solid, Slab, Ramp, Corner, CutCorner, Pyramid, Peak, Cylinder)
IMPLEMENT_ENUM(EModelGridDrawMode, "ZorvaneUEToolCore", Single, Connected, Brush3D, Brush2D, FloodFill2D, Rect2D)
IMPLEMENT_ENUM(EModelGridDrawEditType, "ZorvaneUEToolCore", Add, Replace, Erase)
IMPLEMENT_ENUM(EModelGridWorkPlane, "ZorvaneUEToolCore", Auto, X, Y, Z)
IMPLEMENT_ENUM(EModelGridDrawOrientationType, "ZorvaneUEToolCore", Fixed, AlignedToView)
IMPLEMENT_ENUM(EModelGridEditSymmetryMode, "ZorvaneUEToolCore", None, X, OffsetX, Y, OffsetY)
IMPLEMENT_ENUM(EModelGridPaintMode, "ZorvaneUEToolCore", Single, Brush2D, Brush3D, ConnectedLayer, FillVolume, Rect2D, SingleFace)
IMPLEMENT_ENUM(EModelGridEditorBrushShape, "ZorvaneUEToolCore", Round, Square)
IMPLEMENT_ENUM(EModelGridCoordinateDisplay, "ZorvaneUEToolCore", None, ShowXY, ShowXYZ)
IMPLEMENT_ENUM(EModelGridEditorCellDimensionType, "ZorvaneUEToolCore", Quarters, Thirds)
IMPLEMENT_ENUM(EZVGridEditorTool_FillLayerMode, "ZorvaneUEToolCore", All, Border, Interior)
IMPLEMENT_ENUM(EZVGridEditorTool_FillOpMode, "ZorvaneUEToolCore", Add, Clone)

BEGIN_STRUCT(FGridMaterialListItem, "ZorvaneUEToolCore")
    OBJECT_PROPERTY(Material)
    OBJECT_PROPERTY(Name)
END_STRUCT()

BEGIN_OBJECT_CLASS(UModelGridEditorToolPropertySet, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridEditorToolProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(EditingMode, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridEditorTool_ModelProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(CellType, CPF_Edit)
    OBJECT_PROPERTY(DrawMode, CPF_Edit)
    OBJECT_PROPERTY(EditType, CPF_Edit)
    OBJECT_PROPERTY(WorkPlane, CPF_Edit)
    OBJECT_PROPERTY(OrientationMode, CPF_Edit)
    OBJECT_PROPERTY(SymmetryMode, CPF_Edit)
    OBJECT_PROPERTY(SymmetryOrigin, CPF_Edit)
    OBJECT_PROPERTY(HitTargetFilters, CPF_Edit)
    OBJECT_PROPERTY(bHitWorkPlane)
    OBJECT_PROPERTY(bHitWorld)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridEditorTool_PaintProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(PaintMode, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridEditorTool_BrushProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(BrushRadius, CPF_Edit)
    OBJECT_PROPERTY(BrushShape, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridEditorTool_ColorProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(SelectedMaterialIndex, CPF_Edit)
    OBJECT_PROPERTY(AvailableMaterials, CPF_EditConst)
    OBJECT_PROPERTY(bShowMaterialPicker)
    OBJECT_PROPERTY(PaintColor, CPF_Edit)
    OBJECT_PROPERTY(EraseColor, CPF_Edit)
    OBJECT_PROPERTY(bRandomize, CPF_Edit)
    OBJECT_PROPERTY(HueRange, CPF_Edit)
    OBJECT_PROPERTY(SaturationRange, CPF_Edit)
    OBJECT_PROPERTY(ValueRange, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridEditorTool_FillLayerProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(FillMode, CPF_Edit)
    OBJECT_PROPERTY(FillOperation, CPF_Edit)
    OBJECT_PROPERTY(Filter, CPF_Edit)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridEditorTool_MiscProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(bShowGizmo, CPF_Edit)
    OBJECT_PROPERTY(ShowCoords, CPF_Edit)
    OBJECT_PROPERTY(bShowCellPreview, CPF_Edit)
    OBJECT_PROPERTY(bInvert)
    OBJECT_PROPERTY(SubDLevel)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UModelGridStandardRSTCellProperties, "ZorvaneUEToolCore")
    CLASS_FLAGS(CLASS_Transient)
    OBJECT_PROPERTY(Direction, CPF_Edit)
    OBJECT_PROPERTY(Direction_SelectedIndex)
    OBJECT_PROPERTY(Rotation, CPF_Edit)
    OBJECT_PROPERTY(DimensionType, CPF_Edit)
    OBJECT_PROPERTY(DimensionType_SelectedIndex)
    OBJECT_PROPERTY(DimensionX, CPF_Edit)
    OBJECT_PROPERTY(DimensionY, CPF_Edit)
    OBJECT_PROPERTY(DimensionZ, CPF_Edit)
    OBJECT_PROPERTY(TranslateX, CPF_Edit)
    OBJECT_PROPERTY(TranslateY, CPF_Edit)
    OBJECT_PROPERTY(TranslateZ, CPF_Edit)
    OBJECT_PROPERTY(Flips, CPF_Edit)
    OBJECT_PROPERTY(bFlipX)
    OBJECT_PROPERTY(bFlipY)
    OBJECT_PROPERTY(bFlipZ)
END_OBJECT_CLASS()

namespace ZV::ModelGridEditorOptions
{
// Builds 31 offsets in steps of 1/32 of a cell, so index 0 is no offset, index 16 is 0.5 and index
// 30 is 0.9375. The selected index goes into a five-bit field of the shape word, so the list can't
// grow past 32 entries without widening that field.
std::vector<FString> MakeTranslateOptions()
{
    std::vector<FString> Options;
    for (int32 Index = 0; Index <= 30; ++Index)
    {
        char Text[32];
        // The %f format writes six decimals, so index 1 reads 0.031250 and each step shows
        // exactly. The longest result is eight characters and fits the buffer with room to spare.
        std::snprintf(Text, sizeof(Text), "%f", double(Index) * 0.03125);
        Options.emplace_back(Text);
    }
    return Options;
}

// Returns 16 size labels whichever type is asked for, because the size index is kept in four bits
// and must mean something from 0 to 15. The labels have to stay in ascending order with the full
// cell last, at index 15.
std::vector<FString> MakeDimensionOptions(int32 DimensionType)
{
    if (DimensionType == int32(EModelGridEditorCellDimensionType::Quarters))
    {
        // Entry i stands for (i + 1)/16 of the cell: index 0 is 1/16, index 7 is 1/2 and index 15
        // is the whole cell. No entry means zero, so a size can't collapse to nothing.
        return {".0625   1/16", ".125    1/8 ", ".1875   3/16", ".25     1/4 ", ".3125   5/16", ".375    3/8 ",
                ".4375   7/16", ".5      1/2 ", ".5625   9/16", ".625    5/8 ", ".6875  11/16", ".75     3/4 ",
                ".8125  13/16", ".875    7/8 ", ".9375  15/16", "1.0"};
    }
    // Any type other than Quarters ends up here. The steps are twelfths, with two extra thin sizes
    // at the start and two nearly full ones at the end to fill the 16 places, so this list isn't
    // evenly spaced: index 7 is 1/2, but index 1 is 1/40.
    return {".0125   1/80", ".025    1/40", ".0833   1/12", ".1666   1/6 ", ".25     1/4 ", ".3333   1/3 ",
            ".4166   5/12", ".5      1/2 ", ".5833   7/12", ".6666   2/3 ", ".75     3/4 ", ".8333   5/6 ",
            ".9166  11/12", ".975   39/40", ".9875  79/80", "1.0"};
}
}
