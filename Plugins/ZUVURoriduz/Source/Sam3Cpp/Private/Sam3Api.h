#pragma once

// The part of the SAM library's C interface this module calls, and of ggml's device registry, as
// we declare it, with the table of functions bound from the loaded library. Records are passed by
// pointer; arrays are a pointer and a count that the caller keeps alive for the call. The library
// owns what it returns until the matching free function is called.

#include "CoreTypes.h"

#include <cstdint>

namespace Sam3Abi
{
struct sam3_model;
struct sam3_state;
struct sam3_tracker;
struct ggml_backend_device;
struct ggml_backend_reg;

struct sam3_params
{
    const char* model_path;
    int32_t n_threads;
    /** Always set; what it switches is the library's business. */
    bool enabled;
    int32_t seed;
    int32_t state_param;
};

/** Packed RGB, row after row. */
struct sam3_image
{
    int32_t width;
    int32_t height;
    int32_t channels;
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
    int32_t width;
    int32_t height;
    float aux_value_1;
    float aux_value_2;
    int32_t instance_id;
    /** width x height bytes, non-zero inside. */
    const uint8_t* data;
};

struct sam3_result
{
    const sam3_result_mask* masks;
    int32_t n_masks;
};

/** Handed through unchanged from the session's settings. */
struct sam3_visual_track_params
{
    float threshold;
    int32_t value_1;
    int32_t value_2;
    int32_t value_3;
};

struct sam3_mask
{
    int32_t width;
    int32_t height;
    float value_1;
    float value_2;
    int32_t id;
    const uint8_t* data;
};

/** ggml's device types. */
enum EDeviceType : int32_t
{
    DeviceCpu = 0,
    DeviceGpu = 1,
    DeviceIntegratedGpu = 2,
    DeviceAccelerator = 3,
};
} // namespace Sam3Abi

/** The bound functions; every pointer is null until Bind succeeded. */
struct FSam3Api
{
    Sam3Abi::sam3_model* (*load_model)(const Sam3Abi::sam3_params*) = nullptr;
    void (*free_model)(Sam3Abi::sam3_model*) = nullptr;
    bool (*is_visual_only)(const Sam3Abi::sam3_model*) = nullptr;
    Sam3Abi::sam3_state* (*create_state)(Sam3Abi::sam3_model*, const Sam3Abi::sam3_params*) = nullptr;
    void (*free_state)(Sam3Abi::sam3_state*) = nullptr;
    bool (*encode_image)(Sam3Abi::sam3_state*, Sam3Abi::sam3_model*, const Sam3Abi::sam3_image*) = nullptr;
    Sam3Abi::sam3_result* (*segment_pvs)(Sam3Abi::sam3_state*, Sam3Abi::sam3_model*, const Sam3Abi::sam3_pvs_params*) = nullptr;
    Sam3Abi::sam3_result* (*segment_pcs)(Sam3Abi::sam3_state*, Sam3Abi::sam3_model*, const Sam3Abi::sam3_pcs_params*) = nullptr;
    void (*free_result)(Sam3Abi::sam3_result*) = nullptr;
    Sam3Abi::sam3_tracker* (*create_visual_tracker)(Sam3Abi::sam3_model*, const Sam3Abi::sam3_visual_track_params*) = nullptr;
    void (*free_tracker)(Sam3Abi::sam3_tracker*) = nullptr;
    int32_t (*tracker_add_instance)(Sam3Abi::sam3_tracker*, Sam3Abi::sam3_state*, Sam3Abi::sam3_model*,
                                    const Sam3Abi::sam3_pvs_params*) = nullptr;
    int32_t (*tracker_add_instance_from_mask)(Sam3Abi::sam3_tracker*, Sam3Abi::sam3_state*, Sam3Abi::sam3_model*,
                                              const Sam3Abi::sam3_mask*, float Score) = nullptr;
    Sam3Abi::sam3_result* (*propagate_frame)(Sam3Abi::sam3_tracker*, Sam3Abi::sam3_state*, Sam3Abi::sam3_model*,
                                             const Sam3Abi::sam3_image*) = nullptr;

    /** ggml's registry, reached through the library's own dependency on ggml; may stay null. */
    size_t (*ggml_backend_reg_count)() = nullptr;
    size_t (*ggml_backend_dev_count)() = nullptr;
    Sam3Abi::ggml_backend_device* (*ggml_backend_dev_get)(size_t Index) = nullptr;
    Sam3Abi::ggml_backend_device* (*ggml_backend_dev_by_type)(int32_t Type) = nullptr;
    int32_t (*ggml_backend_dev_type)(Sam3Abi::ggml_backend_device*) = nullptr;
    const char* (*ggml_backend_dev_name)(Sam3Abi::ggml_backend_device*) = nullptr;
    const char* (*ggml_backend_dev_description)(Sam3Abi::ggml_backend_device*) = nullptr;
    Sam3Abi::ggml_backend_reg* (*ggml_backend_dev_backend_reg)(Sam3Abi::ggml_backend_device*) = nullptr;
    const char* (*ggml_backend_reg_name)(Sam3Abi::ggml_backend_reg*) = nullptr;

    /** Binds every function from the library handle; returns the first missing export of the SAM
        library (the table is then empty), or null. The ggml functions are optional. */
    const char* Bind(void* Library);
    bool HasDeviceRegistry() const;
};
