// The reflected declarations of the segmentation service's types and its subsystem, and the
// conversion of a mask into an engine image.

#include "Sam3CppSubsystem.h"

#include "UObject/Reflection.h"

// Registers the segmentation enums, structs and subsystem with the reflection system under the
// module name "Sam3Cpp", and turns a mask into a grey image. The enumerators and properties named
// here repeat the declarations in Sam3CppTypes.h, so a rename there has to be made here too.
// ToImage works only on the mask's own size and bytes and leaves the mask unchanged.
IMPLEMENT_ENUM(ESam3Model, "Sam3Cpp", SAM2_1_HieraTiny, SAM3_Visual, SAM3_Full, EdgeTAM)
IMPLEMENT_ENUM(ESam3PromptMode, "Sam3Cpp", PVS, PCS)

BEGIN_STRUCT(FSam3SegmentRequest, "Sam3Cpp")
    OBJECT_PROPERTY(Model)
    OBJECT_PROPERTY(PromptMode)
    OBJECT_PROPERTY(PositivePoints)
    OBJECT_PROPERTY(NegativePoints)
    OBJECT_PROPERTY(bUseBox)
    OBJECT_PROPERTY(Box)
    OBJECT_PROPERTY(bMultimask)
    OBJECT_PROPERTY(TextPrompt)
    OBJECT_PROPERTY(PositiveBoxes)
    OBJECT_PROPERTY(NegativeBoxes)
    OBJECT_PROPERTY(MinScore)
    OBJECT_PROPERTY(PcsThreshold)
    OBJECT_PROPERTY(NumThreads)
    OBJECT_PROPERTY(Seed)
    OBJECT_PROPERTY(StateParam)
END_STRUCT()

BEGIN_STRUCT(FSam3Mask, "Sam3Cpp")
    OBJECT_PROPERTY(Width)
    OBJECT_PROPERTY(Height)
    OBJECT_PROPERTY(AuxValue1)
    OBJECT_PROPERTY(AuxValue2)
    OBJECT_PROPERTY(InstanceId)
    OBJECT_PROPERTY(Box)
    OBJECT_PROPERTY(Score)
    OBJECT_PROPERTY(Data)
END_STRUCT()

BEGIN_STRUCT(FSam3SegmentResult, "Sam3Cpp")
    OBJECT_PROPERTY(Masks)
    OBJECT_PROPERTY(NumFiltered)
END_STRUCT()

BEGIN_STRUCT(FSam3TrackParams, "Sam3Cpp")
    OBJECT_PROPERTY(Threshold)
    OBJECT_PROPERTY(Value1)
    OBJECT_PROPERTY(Value2)
    OBJECT_PROPERTY(Value3)
END_STRUCT()

BEGIN_STRUCT(FSam3SessionParams, "Sam3Cpp")
    OBJECT_PROPERTY(Model)
    OBJECT_PROPERTY(TrackParams)
    OBJECT_PROPERTY(NumThreads)
    OBJECT_PROPERTY(Seed)
    OBJECT_PROPERTY(StateParam)
    OBJECT_PROPERTY(PositivePoints)
    OBJECT_PROPERTY(NegativePoints)
    OBJECT_PROPERTY(InitialMask)
    OBJECT_PROPERTY(InitialMaskWidth)
    OBJECT_PROPERTY(InitialMaskHeight)
    OBJECT_PROPERTY(InitialMaskScore)
END_STRUCT()

BEGIN_OBJECT_CLASS(USam3CppSubsystem, "Sam3Cpp")
END_OBJECT_CLASS()

FImage FSam3Mask::ToImage() const
{
    // Widened before multiplying: 65536 x 65536 is 4294967296, which does not fit in an int32.
    const int64 Bytes = int64(Width) * int64(Height);
    // The signs are checked apart from the product, because -2 x -3 also gives 6 and would match
    // six bytes of data.
    if (Width <= 0 || Height <= 0 || int64(Data.size()) != Bytes)
        return FImage(0, 0, ERawImageFormat::G8, EGammaSpace::Linear);
    // G8 holds one byte per pixel, so the byte count checked above is exactly what this image
    // needs.
    FImage Image(Width, Height, ERawImageFormat::G8, EGammaSpace::Linear);
    Image.RawData = Data;
    return Image;
}
