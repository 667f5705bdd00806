// Building, classifying and ordering the weights manager's rows.

#include "Weights/QKWeightsList.h"

#include "Misc/Paths.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace
{
// The length test comes first so that the pointer cannot start before the text: "A.PART" against
// ".part" compares from offset 6 - 5 = 1.
bool EndsWithNoCase(const FString& Text, const char* Suffix)
{
    const size_t Length = std::strlen(Suffix);
    return Text.size() >= Length && ::strcasecmp(Text.c_str() + Text.size() - Length, Suffix) == 0;
}

int CompareNoCase(const FString& A, const FString& B)
{
    return ::strcasecmp(A.c_str(), B.c_str());
}
} // namespace

namespace QK
{
// The table of known files is asked first, so a listed file keeps its kind whatever its extension;
// the extension is only the fallback.
EQKWeightsFileKind ClassifyWeightsFile(const FString& FileName)
{
    if (const FQKWeightFileInfo* Known = FindKnownWeightFile(FileName))
        return Known->Kind;
    const FString Extension = FPaths::GetExtension(FileName);
    const char* Ext = Extension.c_str();
    if (::strcasecmp(Ext, "ggml") == 0)
        return EQKWeightsFileKind::Segmentation;
    if (::strcasecmp(Ext, "onnx") == 0)
        return EQKWeightsFileKind::ImageProcessing;
    // No extension yields LanguageModel, so a language model stored as "gguf" is told apart only
    // by the table.
    if (::strcasecmp(Ext, "safetensors") == 0 || ::strcasecmp(Ext, "gguf") == 0)
        return EQKWeightsFileKind::ImageGeneration;
    return EQKWeightsFileKind::Unknown;
}

const char* GetWeightsKindLabel(EQKWeightsFileKind Kind)
{
    switch (Kind)
    {
    case EQKWeightsFileKind::ImageGeneration: return "Image Generation";
    case EQKWeightsFileKind::LanguageModel: return "Language Model";
    case EQKWeightsFileKind::Segmentation: return "Segmentation";
    case EQKWeightsFileKind::ImageProcessing: return "Image Processing";
    case EQKWeightsFileKind::Unknown: break;
    }
    return "Unknown";
}

// Units step by 1024, so 1536 bytes give "1.5 KB". GB is the last unit, and larger sizes just grow
// in it. A negative size, which BuildWeightsList stores when the size can't be read, gives "?".
FString FormatByteSize(int64 Bytes)
{
    char Text[64];
    if (Bytes < 0)
        return "?";
    if (Bytes < 1024)
    {
        std::snprintf(Text, sizeof(Text), "%lld B", static_cast<long long>(Bytes));
        return Text;
    }
    double Size = double(Bytes) / 1024.0;
    if (Size < 1024.0)
    {
        std::snprintf(Text, sizeof(Text), "%.1f KB", Size);
        return Text;
    }
    Size /= 1024.0;
    if (Size < 1024.0)
    {
        std::snprintf(Text, sizeof(Text), "%.1f MB", Size);
        return Text;
    }
    std::snprintf(Text, sizeof(Text), "%.2f GB", Size / 1024.0);
    return Text;
}

FQKWeightsList BuildWeightsList(const FString& Folder)
{
    FQKWeightsList List;
    std::error_code Error;
    // The error-code forms keep the scan from throwing: a missing folder gives an empty list, and
    // a failed step ends the loop with the entries found so far. A successful increment clears
    // Error, so one file's failure does not stop the scan.
    for (std::filesystem::directory_iterator It(Folder.c_str(), Error), End; !Error && It != End; It.increment(Error))
    {
        if (!It->is_regular_file(Error))
            continue;
        FQKWeightsFileEntry Entry;
        Entry.FileName = It->path().filename().string();
        // A download's partial file and the validator kept beside it are not weights yet.
        if (EndsWithNoCase(Entry.FileName, ".part") || EndsWithNoCase(Entry.FileName, ".part.validator"))
            continue;
        Entry.FilePath = FPaths::ConvertRelativePathToFull(FPaths::Combine(Folder, Entry.FileName));
        const auto Size = It->file_size(Error);
        Entry.FileSize = Error ? -1 : int64(Size);
        Entry.Category = ClassifyWeightsFile(Entry.FileName);
        // Leaves out the -1 of an unreadable size, which would otherwise lower the total.
        if (Entry.FileSize > 0)
            List.TotalBytes += Entry.FileSize;
        List.Entries.push_back(std::move(Entry));
    }
    // Groups rows by the order of the enum's values, then by name without regard to case. Names
    // that differ only in case keep the order in which the folder listed them.
    std::stable_sort(List.Entries.begin(), List.Entries.end(), [](const FQKWeightsFileEntry& A, const FQKWeightsFileEntry& B) {
        if (A.Category != B.Category)
            return A.Category < B.Category;
        return CompareNoCase(A.FileName, B.FileName) < 0;
    });
    return List;
}
} // namespace QK
