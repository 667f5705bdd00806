#pragma once

// A writer of GGUF model files for the tests: metadata key/values and 32-bit float tensors, laid
// out as the format asks (magic "GGUF", version 3, counts, key/values, tensor infos, then the data
// aligned to 32 bytes).

#include "CoreMinimal.h"

#include <vector>

class FGgufWriter
{
public:
    void AddUInt32(const FString& Key, uint32 Value);
    void AddFloat32(const FString& Key, float Value);
    void AddBool(const FString& Key, bool Value);
    void AddString(const FString& Key, const FString& Value);
    void AddStringArray(const FString& Key, const std::vector<FString>& Values);
    void AddFloat32Array(const FString& Key, const std::vector<float>& Values);
    void AddInt32Array(const FString& Key, const std::vector<int32>& Values);
    /** Dims innermost first, as the format stores them; Data holds their product of values. */
    void AddTensor(const FString& Name, const std::vector<int64>& Dims, std::vector<float> Data);

    bool Write(const FString& Path) const;

private:
    struct FTensor
    {
        FString Name;
        std::vector<int64> Dims;
        std::vector<float> Data;
    };
    std::vector<uint8> KeyValues;
    uint64 KeyValueCount = 0;
    std::vector<FTensor> Tensors;
};
