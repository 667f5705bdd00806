// The GGUF writer of the tests.

#include "GgufWriter.h"

#include <cstring>
#include <fstream>

namespace
{
// The tag written ahead of each value; a reader uses it to know how many bytes follow, so it must
// match what is put after it. An array carries a second tag for its elements.
enum EGgufType : int32
{
    GgufUInt32 = 4,
    GgufInt32 = 5,
    GgufFloat32 = 6,
    GgufBool = 7,
    GgufString = 8,
    GgufArray = 9,
};
// Write rounds tensor offsets with this and Pad fills with it, so both must use the same value. No
// alignment key is written, which makes a reader assume the format's default of 32.
constexpr uint64 Alignment = 32;

// Copies the object's bytes as they lie in memory, so T must be a plain number of exactly the
// width the format wants; the casts at the calls fix that width.
template <typename T>
void Put(std::vector<uint8>& Out, const T& Value)
{
    const auto* Bytes = reinterpret_cast<const uint8*>(&Value);
    Out.insert(Out.end(), Bytes, Bytes + sizeof(T));
}

// A 64-bit length, then the bytes without a terminator.
void PutString(std::vector<uint8>& Out, const FString& Text)
{
    Put(Out, uint64(Text.size()));
    Out.insert(Out.end(), Text.begin(), Text.end());
}

void PutKey(std::vector<uint8>& Out, const FString& Key, EGgufType Type)
{
    PutString(Out, Key);
    Put(Out, int32(Type));
}

// Counts from the start of the file: 70 bytes grow to 96, while 96 stay as they are.
void Pad(std::vector<uint8>& Out)
{
    while (Out.size() % Alignment != 0)
        Out.push_back(0);
}
} // namespace

// Like every Add function for a key, this raises KeyValueCount once. Write puts that count in the
// header, and a reader relies on it to find where the tensor infos begin.
void FGgufWriter::AddUInt32(const FString& Key, uint32 Value)
{
    PutKey(KeyValues, Key, GgufUInt32);
    Put(KeyValues, Value);
    ++KeyValueCount;
}

void FGgufWriter::AddFloat32(const FString& Key, float Value)
{
    PutKey(KeyValues, Key, GgufFloat32);
    Put(KeyValues, Value);
    ++KeyValueCount;
}

void FGgufWriter::AddBool(const FString& Key, bool Value)
{
    PutKey(KeyValues, Key, GgufBool);
    Put(KeyValues, uint8(Value ? 1 : 0));
    ++KeyValueCount;
}

void FGgufWriter::AddString(const FString& Key, const FString& Value)
{
    PutKey(KeyValues, Key, GgufString);
    PutString(KeyValues, Value);
    ++KeyValueCount;
}

// The element type and the count stand once before the elements, which then follow without tags of
// their own.
void FGgufWriter::AddStringArray(const FString& Key, const std::vector<FString>& Values)
{
    PutKey(KeyValues, Key, GgufArray);
    Put(KeyValues, int32(GgufString));
    Put(KeyValues, uint64(Values.size()));
    for (const FString& Value : Values)
        PutString(KeyValues, Value);
    ++KeyValueCount;
}

void FGgufWriter::AddFloat32Array(const FString& Key, const std::vector<float>& Values)
{
    PutKey(KeyValues, Key, GgufArray);
    Put(KeyValues, int32(GgufFloat32));
    Put(KeyValues, uint64(Values.size()));
    for (float Value : Values)
        Put(KeyValues, Value);
    ++KeyValueCount;
}

void FGgufWriter::AddInt32Array(const FString& Key, const std::vector<int32>& Values)
{
    PutKey(KeyValues, Key, GgufArray);
    Put(KeyValues, int32(GgufInt32));
    Put(KeyValues, uint64(Values.size()));
    for (int32 Value : Values)
        Put(KeyValues, Value);
    ++KeyValueCount;
}

void FGgufWriter::AddTensor(const FString& Name, const std::vector<int64>& Dims, std::vector<float> Data)
{
    Tensors.push_back({Name, Dims, std::move(Data)});
}

bool FGgufWriter::Write(const FString& Path) const
{
    std::vector<uint8> Out;
    Out.insert(Out.end(), {'G', 'G', 'U', 'F'});
    Put(Out, uint32(3));
    Put(Out, uint64(Tensors.size()));
    Put(Out, KeyValueCount);
    Out.insert(Out.end(), KeyValues.begin(), KeyValues.end());

    // Offsets count from the start of the data section, not of the file.
    uint64 Offset = 0;
    for (const FTensor& Tensor : Tensors)
    {
        PutString(Out, Tensor.Name);
        Put(Out, uint32(Tensor.Dims.size()));
        for (int64 Dim : Tensor.Dims)
            Put(Out, Dim);
        Put(Out, int32(0)); // 32-bit float
        Put(Out, Offset);
        // Rounds up to the next multiple of 32: 33 floats take 132 bytes and move the offset by
        // 160. The padding after each tensor below has to advance by the same amount.
        Offset += (Tensor.Data.size() * sizeof(float) + Alignment - 1) / Alignment * Alignment;
    }
    // The data section must itself start on a multiple of 32, or the offsets above would point
    // beside the data.
    Pad(Out);
    for (const FTensor& Tensor : Tensors)
    {
        const auto* Bytes = reinterpret_cast<const uint8*>(Tensor.Data.data());
        Out.insert(Out.end(), Bytes, Bytes + Tensor.Data.size() * sizeof(float));
        Pad(Out);
    }
    // A file that cannot be opened leaves the stream failed, so the write does nothing and the
    // result is false.
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(reinterpret_cast<const char*>(Out.data()), std::streamsize(Out.size()));
    return bool(File);
}
