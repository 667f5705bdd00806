#pragma once

// What callers of image segmentation pass and get: the models, a one-shot request with its
// defaults, the masks of a result, the settings of a tracker session, and the completions that
// receive results once, on the game thread. Coordinates are pixels of the request's image, x to the
// right and y downwards.

#include "CoreMinimal.h"
#include "Image/Image.h"
#include "Math/Box.h"
#include "Math/Vector2D.h"
#include "Templates/Function.h"
#include "UObject/ObjectMacros.h"

#include <array>
#include <vector>

class UEnum;
class UScriptStruct;

/** The segmentation models; any other value selects EdgeTAM. */
enum class ESam3Model : uint8
{
    /** SAM 2.1 with the hiera-tiny backbone. */
    SAM2_1_HieraTiny = 0,
    /** SAM3 for points and boxes only. */
    SAM3_Visual = 1,
    /** SAM3 with text prompts. */
    SAM3_Full = 2,
    EdgeTAM = 3,
};
DECLARE_ENUM(ESam3Model);

enum class ESam3PromptMode : uint8
{
    /** Points and boxes. */
    PVS = 0,
    /** A text prompt with exemplar boxes; only SAM3_Full takes it. */
    PCS = 1,
};
DECLARE_ENUM(ESam3PromptMode);

struct FSam3SegmentRequest
{
    STRUCT_BODY(FSam3SegmentRequest)

    ESam3Model Model = ESam3Model::SAM2_1_HieraTiny;
    ESam3PromptMode PromptMode = ESam3PromptMode::PVS;
    /** Points on the object. */
    std::vector<FVector2f> PositivePoints;
    /** Points off the object. */
    std::vector<FVector2f> NegativePoints;
    bool bUseBox = false;
    /** Min x, min y, max x, max y; read only with bUseBox. */
    std::array<float, 4> Box{};
    /** Asks for several candidate masks of a visual prompt. */
    bool bMultimask = false;
    /** The concept to find in PCS mode. */
    FString TextPrompt;
    /** Exemplar boxes of PCS mode; their validity flags are not consulted. */
    std::vector<FBox2f> PositiveBoxes;
    std::vector<FBox2f> NegativeBoxes;
    /** PCS masks scoring below this are dropped (and counted). */
    float MinScore = 0.5f;
    /** The library's second text-prompt threshold. */
    float PcsThreshold = 0.1f;
    /** The library's thread count; 4 when not positive. */
    int32 NumThreads = -1;
    int32 Seed = 42;
    /** Handed to the library with the model; a change makes a new library state. */
    int32 StateParam = 0;
};

struct FSam3Mask
{
    STRUCT_BODY(FSam3Mask)

    int32 Width = 0;
    int32 Height = 0;
    /** Two values the library reports with each mask, kept as they came. */
    float AuxValue1 = 0.0f;
    float AuxValue2 = 0.0f;
    /** The tracked instance, -1 for none. */
    int32 InstanceId = -1;
    /** The bounding box as the library reports it. */
    FBox2f Box;
    float Score = 0.0f;
    /** Width x Height bytes, row by row; non-zero inside. */
    std::vector<uint8> Data;

    /** The mask as a linear G8 image; an empty image when the bytes do not match the size. */
    FImage ToImage() const;

    bool operator==(const FSam3Mask&) const = default;
};

struct FSam3SegmentResult
{
    STRUCT_BODY(FSam3SegmentResult)

    /** In the library's order. */
    std::vector<FSam3Mask> Masks;
    /** How many masks MinScore dropped; 0 outside PCS mode. */
    int32 NumFiltered = 0;
};

/** Called once on the game thread; false with an empty result on failure, on shut-down and when
    the request was refused. */
using FSam3SegmentCompletion = TUniqueFunction<void(bool bSuccess, const FSam3SegmentResult& Result)>;

/** The tracker's four settings, handed to the library unchanged in this order. */
struct FSam3TrackParams
{
    STRUCT_BODY(FSam3TrackParams)

    float Threshold = 0.1f;
    int32 Value1 = 30;
    int32 Value2 = 16;
    int32 Value3 = 16;
};

struct FSam3SessionParams
{
    STRUCT_BODY(FSam3SessionParams)

    ESam3Model Model = ESam3Model::SAM2_1_HieraTiny;
    FSam3TrackParams TrackParams;
    int32 NumThreads = -1;
    int32 Seed = 42;
    int32 StateParam = 0;
    /** Pixels of the first image. */
    std::vector<FVector2f> PositivePoints;
    std::vector<FVector2f> NegativePoints;
    /** When not empty, the object's mask on the first image, row by row, non-zero inside; it is
        used instead of the box and points. */
    std::vector<uint8> InitialMask;
    int32 InitialMaskWidth = 0;
    int32 InitialMaskHeight = 0;
    float InitialMaskScore = 1.0f;
};

/** Called once on the game thread with the tracked instance (-1 on failure) and the first masks. */
using FSam3BeginSessionCompletion = TUniqueFunction<void(bool bSuccess, int32 InstanceId, const FSam3SegmentResult& Result)>;
