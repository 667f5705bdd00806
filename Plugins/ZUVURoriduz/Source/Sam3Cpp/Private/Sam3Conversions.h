#pragma once

// The conversions between engine images and the library's records: an FImage into packed RGB,
// and the library's masks into FSam3Mask values. Sizes are checked in 64 bits; a mask record whose
// size or bytes cannot be right becomes an empty mask rather than a read past its data.

#include "Sam3Api.h"
#include "Sam3CppTypes.h"

#include <vector>

/** The packed RGB form of an image, which the library's image record points into. */
struct FSam3PackedImage
{
    int32 Width = 0;
    int32 Height = 0;
    std::vector<uint8> Rgb;

    Sam3Abi::sam3_image View() const { return {Width, Height, 3, Rgb.data()}; }
};

/** G8 and BGRA8 images; false for an empty image (silently), another format or too few bytes. */
bool ToSam3Image(const FImage& Image, FSam3PackedImage& Out);

/** One library mask with its box marked valid. */
FSam3Mask ToSam3Mask(const Sam3Abi::sam3_result_mask& Record);
