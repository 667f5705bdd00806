// Filling the library's prompt records.

#include "Sam3PromptRecords.h"

using namespace Sam3Abi;

namespace
{
// Converts request points, boxes and text into the flat records the library reads. Each
// constructor first copies its input into the holder's own members, then stores pointers and
// counts taken from those members, so the arrays must not be resized afterwards.
std::vector<sam3_point> ToPoints(const std::vector<FVector2f>& Points)
{
    std::vector<sam3_point> Out;
    Out.reserve(Points.size());
    for (const FVector2f& Point : Points)
        Out.push_back({Point.X, Point.Y});
    return Out;
}

// Flattens each box to min x, min y, max x, max y; corners are neither reordered nor checked.
std::vector<sam3_box> ToBoxes(const std::vector<FBox2f>& Boxes)
{
    std::vector<sam3_box> Out;
    Out.reserve(Boxes.size());
    for (const FBox2f& Box : Boxes)
        Out.push_back({Box.Min.X, Box.Min.Y, Box.Max.X, Box.Max.Y});
    return Out;
}
} // namespace

FSam3VisualPrompt::FSam3VisualPrompt(const std::vector<FVector2f>& Positive, const std::vector<FVector2f>& Negative,
                                     const std::array<float, 4>* Box, bool bMultimask)
    : PositivePoints(ToPoints(Positive)), NegativePoints(ToPoints(Negative))
{
    Params.positive_points = PositivePoints.data();
    Params.n_positive_points = int32(PositivePoints.size());
    Params.negative_points = NegativePoints.data();
    Params.n_negative_points = int32(NegativePoints.size());
    // Without a box the record keeps its zeroed coordinates, and use_box tells the library not to
    // read them.
    if (Box)
        Params.box = {(*Box)[0], (*Box)[1], (*Box)[2], (*Box)[3]};
    Params.use_box = Box != nullptr;
    Params.multimask = bMultimask;
}

FSam3TextPrompt::FSam3TextPrompt(const FSam3SegmentRequest& Request, float LibraryThreshold)
    : Text(Request.TextPrompt), PositiveBoxes(ToBoxes(Request.PositiveBoxes)), NegativeBoxes(ToBoxes(Request.NegativeBoxes))
{
    // Points into the holder's own copy of the text, so the request's string is not referenced.
    Params.text = Text.c_str();
    Params.positive_boxes = PositiveBoxes.data();
    Params.n_positive_boxes = int32(PositiveBoxes.size());
    Params.negative_boxes = NegativeBoxes.data();
    Params.n_negative_boxes = int32(NegativeBoxes.size());
    Params.score_threshold = LibraryThreshold;
    Params.second_threshold = Request.PcsThreshold;
}
