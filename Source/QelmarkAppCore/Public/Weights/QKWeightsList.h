#pragma once

// The rows of the weights manager: every file in the weights folder (downloads still in progress,
// "*.part" and the validator kept beside one, left out), each with its kind and size, ordered by
// kind and then by name without regard to case.

#include "Weights/QKWeightFiles.h"

#include <vector>

struct FQKWeightsFileEntry
{
    FString FileName;
    /** The file's full path in the weights folder. */
    FString FilePath;
    /** Bytes on disk; negative when the size is unknown. */
    int64 FileSize = -1;
    EQKWeightsFileKind Category = EQKWeightsFileKind::Unknown;
};

struct FQKWeightsList
{
    std::vector<FQKWeightsFileEntry> Entries;
    /** The sum of the positive sizes of the files. */
    int64 TotalBytes = 0;
};

namespace QK
{
/** The kind of a file name: the known names first, then by extension ("ggml", "onnx",
    "safetensors", "gguf", any case), else Unknown. */
EQKWeightsFileKind ClassifyWeightsFile(const FString& FileName);
/** "Image Generation", "Language Model", "Segmentation", "Image Processing" or "Unknown". */
const char* GetWeightsKindLabel(EQKWeightsFileKind Kind);
/** "?" when negative, else "%lld B", "%.1f KB", "%.1f MB" or "%.2f GB" (powers of 1024). */
FString FormatByteSize(int64 Bytes);
/** The list of the files in Folder; empty when there is no such folder. */
FQKWeightsList BuildWeightsList(const FString& Folder);
} // namespace QK
