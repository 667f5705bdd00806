#pragma once

// The rows of the weights manager: every file in the weights folder (downloads still in progress,
// "*.part", left out) and every known weight file that is not there yet, each with its kind, size and
// presence, ordered by kind and then by name without regard to case.

#include "Weights/QKWeightFiles.h"

#include <vector>

struct FQKWeightsFileEntry
{
    FString FileName;
    /** The file's path in the weights folder (where it is or will be). */
    FString FilePath;
    /** Bytes on disk; negative when the file is absent or its size unknown. */
    int64 FileSize = -1;
    EQKWeightsFileKind Category = EQKWeightsFileKind::Unknown;
    bool bPresent = false;
    /** A partial download waits to be resumed. */
    bool bPartial = false;
    /** The table row of a known file; null for other files. */
    const FQKWeightFileInfo* Known = nullptr;
};

struct FQKWeightsList
{
    std::vector<FQKWeightsFileEntry> Entries;
    /** The sum of the positive sizes of the present files. */
    int64 TotalBytes = 0;
    int32 PresentCount = 0;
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
/** The list for Folder; with bIncludeKnown every known file missing from Folder is added as absent. */
FQKWeightsList BuildWeightsList(const FString& Folder, bool bIncludeKnown = true);
} // namespace QK
