#pragma once

// What the tests set and read on the fake ggml and SAM libraries: behaviour switches and a record
// of the calls the service made. The tests reach the records through the exported accessors.

#include <cstdint>

struct FFakeGgmlControl
{
    /** Adds a GPU device (named "FakeGPU0", back end "FakeCUDA") to the CPU device. */
    bool bHasGpu = false;
    /** Gives the GPU device an empty description. */
    bool bGpuWithoutDescription = false;
};

struct FFakeSam3Control
{
    bool bFailCreateState = false;
    bool bFailEncode = false;
    bool bFailCreateTracker = false;
    bool bFailAddInstance = false;
    /** How long each image encoding takes, so a test can queue work behind a running job. */
    int32_t EncodeDelayMs = 0;
    /** The text prompt's masks and their scores. */
    int32_t NumTextMasks = 0;
    float TextScores[8] = {};

    int32_t LoadCalls = 0;
    int32_t LiveModels = 0;
    int32_t CreateStateCalls = 0;
    int32_t LiveStates = 0;
    int32_t EncodeCalls = 0;
    int32_t TrackerCreates = 0;
    int32_t LiveTrackers = 0;
    int32_t LiveResults = 0;
    int32_t PropagateCalls = 0;

    char LastModelPath[512] = {};
    int32_t LastThreads = 0, LastSeed = 0, LastStateParam = 0;
    bool bLastEnabled = false;
    int32_t LastImageWidth = 0, LastImageHeight = 0, LastImageChannels = 0;
    uint8_t LastFirstPixel[3] = {};
    int32_t LastPositivePoints = 0, LastNegativePoints = 0;
    bool bLastUseBox = false, bLastMultimask = false;
    float LastBox[4] = {};
    char LastText[64] = {};
    float LastThresholds[2] = {};
    int32_t LastPositiveBoxes = 0, LastNegativeBoxes = 0;
    float LastTrackThreshold = 0.0f;
    int32_t LastTrackValues[3] = {};
    float LastInitialMaskScore = 0.0f;
    int32_t LastInitialMaskInside = 0;
};

/** The weight file's first bytes that the fake accepts as a model; "visual-only" later in the
    file makes a model that refuses text prompts. */
inline constexpr const char* FakeSam3ModelMagic = "FAKESAM3";

extern "C" FFakeGgmlControl* fake_ggml_control();
extern "C" FFakeSam3Control* fake_sam3_control();
