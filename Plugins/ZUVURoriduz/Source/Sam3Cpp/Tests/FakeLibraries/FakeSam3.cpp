// The stand-in for the SAM library. Its masks are rectangles the tests can predict: a visual
// prompt gives the prompt's box, or a 5 x 5 square around the first positive point; a text prompt
// gives the image's top-left quarter once per configured score; a tracker follows its first
// rectangle one pixel to the right per frame. Every call is recorded in the control block.

#include "FakeControl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" size_t ggml_backend_dev_count();

namespace
{
FFakeSam3Control Control;

// The maxima are exclusive: a rectangle from 8 to 13 is five pixels wide, and equal minimum and
// maximum mean empty.
struct FRect
{
    int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};
} // namespace

// The caller fills this struct and passes a pointer, so the order and types of the fields have to
// match the caller's own declaration. The same goes for the other structs that cross the library
// boundary.
struct sam3_params
{
    const char* model_path;
    int32_t n_threads;
    bool enabled;
    int32_t seed;
    int32_t state_param;
};
struct sam3_image
{
    int32_t width, height, channels;
    const uint8_t* data;
};
struct sam3_point
{
    float x, y;
};
struct sam3_box
{
    float min_x, min_y, max_x, max_y;
};
struct sam3_pvs_params
{
    const sam3_point* positive_points;
    int32_t n_positive_points;
    const sam3_point* negative_points;
    int32_t n_negative_points;
    sam3_box box;
    bool use_box;
    bool multimask;
};
struct sam3_pcs_params
{
    const char* text;
    const sam3_box* positive_boxes;
    int32_t n_positive_boxes;
    const sam3_box* negative_boxes;
    int32_t n_negative_boxes;
    float score_threshold;
    float second_threshold;
};
struct sam3_result_mask
{
    sam3_box box;
    float score;
    int32_t width, height;
    float aux_value_1, aux_value_2;
    int32_t instance_id;
    const uint8_t* data;
};
// Records and Bytes own the memory; masks and n_masks are the view on it that Finish fills in.
// Deleting the result therefore ends the life of each mask's pixels too, and a caller has to copy
// what it wants to keep.
struct sam3_result
{
    const sam3_result_mask* masks;
    int32_t n_masks;
    std::vector<sam3_result_mask> Records;
    std::vector<std::vector<uint8_t>> Bytes;
};
struct sam3_visual_track_params
{
    float threshold;
    int32_t value_1, value_2, value_3;
};
struct sam3_mask
{
    int32_t width, height;
    float value_1, value_2;
    int32_t id;
    const uint8_t* data;
};
struct sam3_model
{
    bool bVisualOnly;
};
struct sam3_state
{
    int32_t Width = 0, Height = 0;
};
// Rect stays where the instance was added; Frames counts the propagated frames and supplies the
// shift. An InstanceId of -1 means no instance has been added.
struct sam3_tracker
{
    FRect Rect;
    int32_t InstanceId = -1;
    int32_t Frames = 0;
};

namespace
{
// The upper limit is the size itself, not size - 1, because the maxima are exclusive. A rectangle
// wholly outside the image collapses to an empty one.
FRect Clamped(FRect Rect, const sam3_state* State)
{
    Rect.MinX = std::clamp(Rect.MinX, 0, State->Width);
    Rect.MaxX = std::clamp(Rect.MaxX, 0, State->Width);
    Rect.MinY = std::clamp(Rect.MinY, 0, State->Height);
    Rect.MaxY = std::clamp(Rect.MaxY, 0, State->Height);
    return Rect;
}

/** Adds a mask of the state's image size with Rect (max exclusive) set. */
void AddMask(sam3_result* Result, const sam3_state* State, FRect Rect, float Score, int32_t InstanceId)
{
    // Has to come before the loops, which index the buffer without a check of their own. A 5 x 5
    // square around (0, 0) starts as -2 to 3 and leaves 3 x 3 pixels.
    Rect = Clamped(Rect, State);
    std::vector<uint8_t> Bytes(size_t(State->Width) * size_t(State->Height), 0);
    for (int32_t Y = Rect.MinY; Y < Rect.MaxY; ++Y)
        for (int32_t X = Rect.MinX; X < Rect.MaxX; ++X)
            Bytes[size_t(Y) * size_t(State->Width) + size_t(X)] = 255;
    Result->Bytes.push_back(std::move(Bytes));
    sam3_box Box{float(Rect.MinX), float(Rect.MinY), float(Rect.MaxX), float(Rect.MaxY)};
    // Pushed together with Bytes, so the same index finds a record and its pixels. The data
    // pointer stays null until Finish, when no more masks are added.
    Result->Records.push_back({Box, Score, State->Width, State->Height, 0.25f, 0.75f, InstanceId, nullptr});
}

// Pointers are taken here, after the last AddMask, because a later push_back could move the
// records and leave masks dangling. A result without masks is still a valid object with n_masks 0,
// and it too has to be given to sam3_free_result to bring LiveResults back down.
sam3_result* Finish(sam3_result* Result)
{
    for (size_t Index = 0; Index < Result->Records.size(); ++Index)
        Result->Records[Index].data = Result->Bytes[Index].data();
    Result->masks = Result->Records.data();
    Result->n_masks = int32_t(Result->Records.size());
    ++Control.LiveResults;
    return Result;
}

// The box wins over points when both are given, and negative points have no influence. Casts cut
// fractions off toward zero. Point (10, 12) gives 8 to 13 by 10 to 15. On false, Rect is left
// untouched.
bool PromptRect(const sam3_pvs_params* Prompt, FRect& Rect)
{
    if (Prompt->use_box)
    {
        Rect = {int32_t(Prompt->box.min_x), int32_t(Prompt->box.min_y), int32_t(Prompt->box.max_x), int32_t(Prompt->box.max_y)};
        return true;
    }
    if (Prompt->n_positive_points == 0)
        return false;
    const int32_t X = int32_t(Prompt->positive_points[0].x), Y = int32_t(Prompt->positive_points[0].y);
    Rect = {X - 2, Y - 2, X + 3, Y + 3};
    return true;
}

void RecordPrompt(const sam3_pvs_params* Prompt)
{
    Control.LastPositivePoints = Prompt->n_positive_points;
    Control.LastNegativePoints = Prompt->n_negative_points;
    Control.bLastUseBox = Prompt->use_box;
    Control.bLastMultimask = Prompt->multimask;
    // Copied whether or not use_box is set, so a test can see what arrived in an unused box. The
    // order is min_x, min_y, max_x, max_y; index 2 is max_x.
    std::memcpy(Control.LastBox, &Prompt->box, sizeof(Control.LastBox));
}
} // namespace

FAKE_EXPORT FFakeSam3Control* fake_sam3_control()
{
    return &Control;
}

FAKE_EXPORT sam3_model* sam3_load_model(const sam3_params* Params)
{
    // Counted before anything can fail, so LoadCalls includes failed attempts while LiveModels
    // counts successes alone.
    ++Control.LoadCalls;
    std::snprintf(Control.LastModelPath, sizeof(Control.LastModelPath), "%s", Params->model_path);
    std::ifstream File(Params->model_path, std::ios::binary);
    const std::string Content((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // rfind with position 0 is a starts-with test. A file that cannot be opened reads as empty
    // text and is refused here as well.
    if (Content.rfind(FakeSam3ModelMagic, 0) != 0 || ggml_backend_dev_count() == 0)
        return nullptr;
    ++Control.LiveModels;
    // The words may stand anywhere in the file, which lets a test choose the kind of model by what
    // it writes.
    return new sam3_model{Content.find("visual-only") != std::string::npos};
}

FAKE_EXPORT void sam3_free_model(sam3_model* Model)
{
    --Control.LiveModels;
    delete Model;
}

FAKE_EXPORT bool sam3_is_visual_only(const sam3_model* Model)
{
    return Model->bVisualOnly;
}

FAKE_EXPORT sam3_state* sam3_create_state(sam3_model*, const sam3_params* Params)
{
    // The call and its arguments are recorded before the failure switch is looked at, so a test
    // can count refused attempts too.
    ++Control.CreateStateCalls;
    Control.LastThreads = Params->n_threads;
    Control.LastSeed = Params->seed;
    Control.LastStateParam = Params->state_param;
    Control.bLastEnabled = Params->enabled;
    if (Control.bFailCreateState)
        return nullptr;
    ++Control.LiveStates;
    return new sam3_state;
}

FAKE_EXPORT void sam3_free_state(sam3_state* State)
{
    --Control.LiveStates;
    delete State;
}

FAKE_EXPORT bool sam3_encode_image(sam3_state* State, sam3_model*, const sam3_image* Image)
{
    // Counted before the delay, so a test can wait for this number to rise and then act while the
    // encoding is still running.
    ++Control.EncodeCalls;
    if (Control.EncodeDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(Control.EncodeDelayMs));
    Control.LastImageWidth = Image->width;
    Control.LastImageHeight = Image->height;
    Control.LastImageChannels = Image->channels;
    std::memcpy(Control.LastFirstPixel, Image->data, 3);
    // AddMask takes the mask size from the state. Before the first encoding it is 0 x 0, and the
    // size is stored even when the call goes on to report failure.
    State->Width = Image->width;
    State->Height = Image->height;
    return !Control.bFailEncode;
}

FAKE_EXPORT sam3_result* sam3_segment_pvs(sam3_state* State, sam3_model*, const sam3_pvs_params* Prompt)
{
    RecordPrompt(Prompt);
    auto* Result = new sam3_result{};
    FRect Rect;
    if (PromptRect(Prompt, Rect))
    {
        // The three masks share one rectangle and differ in score: about 0.9, 0.6 and 0.3. Without
        // a usable prompt the result is empty, not null.
        const int32_t Count = Prompt->multimask ? 3 : 1;
        for (int32_t Index = 0; Index < Count; ++Index)
            AddMask(Result, State, Rect, 0.9f - 0.3f * float(Index), -1);
    }
    return Finish(Result);
}

FAKE_EXPORT sam3_result* sam3_segment_pcs(sam3_state* State, sam3_model*, const sam3_pcs_params* Prompt)
{
    std::snprintf(Control.LastText, sizeof(Control.LastText), "%s", Prompt->text);
    Control.LastThresholds[0] = Prompt->score_threshold;
    Control.LastThresholds[1] = Prompt->second_threshold;
    Control.LastPositiveBoxes = Prompt->n_positive_boxes;
    Control.LastNegativeBoxes = Prompt->n_negative_boxes;
    auto* Result = new sam3_result{};
    // The limit of 8 holds even if a test asks for more masks. For a 64 x 48 image each one covers
    // 32 x 24 pixels.
    for (int32_t Index = 0; Index < Control.NumTextMasks && Index < 8; ++Index)
        AddMask(Result, State, {0, 0, State->Width / 2, State->Height / 2}, Control.TextScores[Index], -1);
    return Finish(Result);
}

FAKE_EXPORT void sam3_free_result(sam3_result* Result)
{
    --Control.LiveResults;
    delete Result;
}

FAKE_EXPORT sam3_tracker* sam3_create_visual_tracker(sam3_model*, const sam3_visual_track_params* Params)
{
    Control.LastTrackThreshold = Params->threshold;
    Control.LastTrackValues[0] = Params->value_1;
    Control.LastTrackValues[1] = Params->value_2;
    Control.LastTrackValues[2] = Params->value_3;
    // Unlike CreateStateCalls, TrackerCreates leaves out the failed attempts, since it is raised
    // after this return.
    if (Control.bFailCreateTracker)
        return nullptr;
    ++Control.TrackerCreates;
    ++Control.LiveTrackers;
    return new sam3_tracker;
}

FAKE_EXPORT void sam3_free_tracker(sam3_tracker* Tracker)
{
    --Control.LiveTrackers;
    delete Tracker;
}

FAKE_EXPORT int32_t sam3_tracker_add_instance(sam3_tracker* Tracker, sam3_state*, sam3_model*, const sam3_pvs_params* Prompt)
{
    RecordPrompt(Prompt);
    // The failure switch is tested first, so a forced failure leaves the tracker's rectangle as it
    // was.
    if (Control.bFailAddInstance || !PromptRect(Prompt, Tracker->Rect))
        return -1;
    // A prompt gives 7 and a mask gives 8, so the id in a later result tells which way the
    // instance was added.
    Tracker->InstanceId = 7;
    return Tracker->InstanceId;
}

FAKE_EXPORT int32_t sam3_tracker_add_instance_from_mask(sam3_tracker* Tracker, sam3_state*, sam3_model*, const sam3_mask* Mask, float Score)
{
    Control.LastInitialMaskScore = Score;
    Control.LastInitialMaskInside = 0;
    // Starts inside out, with the minima at the far edge and the maxima at 0, so the first set
    // pixel fixes all four sides. A lone pixel at (5, 5) gives 5 to 6 both ways.
    FRect Rect{Mask->width, Mask->height, 0, 0};
    for (int32_t Y = 0; Y < Mask->height; ++Y)
        for (int32_t X = 0; X < Mask->width; ++X)
            if (Mask->data[size_t(Y) * size_t(Mask->width) + size_t(X)])
            {
                ++Control.LastInitialMaskInside;
                Rect = {std::min(Rect.MinX, X), std::min(Rect.MinY, Y), std::max(Rect.MaxX, X + 1), std::max(Rect.MaxY, Y + 1)};
            }
    // A mask with no set pixel has no rectangle to follow; returning here keeps the inside-out
    // start value out of the tracker.
    if (Control.bFailAddInstance || Control.LastInitialMaskInside == 0)
        return -1;
    Tracker->Rect = Rect;
    Tracker->InstanceId = 8;
    return Tracker->InstanceId;
}

FAKE_EXPORT sam3_result* sam3_propagate_frame(sam3_tracker* Tracker, sam3_state* State, sam3_model*, const sam3_image* Image)
{
    ++Control.PropagateCalls;
    State->Width = Image->width;
    State->Height = Image->height;
    // Raised before the shift, so the first propagated frame is already one pixel to the right. A
    // start of 8 to 13 becomes 11 to 16 on the third call, and near the right edge the clamping in
    // AddMask narrows the mask until it is empty.
    ++Tracker->Frames;
    FRect Rect = Tracker->Rect;
    Rect.MinX += Tracker->Frames;
    Rect.MaxX += Tracker->Frames;
    auto* Result = new sam3_result{};
    AddMask(Result, State, Rect, 0.8f, Tracker->InstanceId);
    return Finish(Result);
}
