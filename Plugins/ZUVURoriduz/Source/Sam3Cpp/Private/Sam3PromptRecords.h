#pragma once

// The library's prompt records built from a request: the records point into arrays that these
// holders own, so a holder must outlive the library call it is passed to. Not copyable.

#include "Sam3Api.h"
#include "Sam3CppTypes.h"

#include <array>
#include <vector>

struct FSam3VisualPrompt
{
    /** Box is copied only when given; the use-box flag follows it. */
    FSam3VisualPrompt(const std::vector<FVector2f>& Positive, const std::vector<FVector2f>& Negative, const std::array<float, 4>* Box,
                      bool bMultimask);
    FSam3VisualPrompt(const FSam3VisualPrompt&) = delete;
    FSam3VisualPrompt& operator=(const FSam3VisualPrompt&) = delete;

    bool IsEmpty() const { return Params.n_positive_points == 0 && Params.n_negative_points == 0 && !Params.use_box; }

    std::vector<Sam3Abi::sam3_point> PositivePoints;
    std::vector<Sam3Abi::sam3_point> NegativePoints;
    Sam3Abi::sam3_pvs_params Params{};
};

struct FSam3TextPrompt
{
    FSam3TextPrompt(const FSam3SegmentRequest& Request, float LibraryThreshold);
    FSam3TextPrompt(const FSam3TextPrompt&) = delete;
    FSam3TextPrompt& operator=(const FSam3TextPrompt&) = delete;

    FString Text;
    std::vector<Sam3Abi::sam3_box> PositiveBoxes;
    std::vector<Sam3Abi::sam3_box> NegativeBoxes;
    Sam3Abi::sam3_pcs_params Params{};
};
