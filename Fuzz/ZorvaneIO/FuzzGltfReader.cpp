// glTF JSON and GLB containers. The first byte picks the container; whatever is read is then
// walked as a consumer would (every accessor and buffer view through the checked access) and
// written out again as JSON.
#include "FuzzFiles.h"

#include "ZorvaneIO/GLTFBufferAccess.h"
#include "ZorvaneIO/GLTFFile.h"

#include <cstdlib>

namespace
{
void Consume(const ZV::GLTF::Document& document, const std::vector<std::vector<uint8_t>>& buffers)
{
    if (buffers.size() != document.buffers.size())
        std::abort();
    volatile uint8_t sink = 0;
    for (int i = 0; i < static_cast<int>(document.accessors.size()); ++i)
    {
        ZV::GLTF::AccessorData accessor;
        if (!ZV::GLTF::FindAccessorData(document, buffers, i, accessor))
            continue;
        for (int e = 0; e < accessor.count; e += 1 + accessor.count / 64)
        {
            const uint8_t* element = accessor.first + static_cast<std::size_t>(e) * static_cast<std::size_t>(accessor.stride);
            sink = static_cast<uint8_t>(sink + element[0] + element[accessor.elementSize - 1]);
        }
    }
    for (int i = 0; i < static_cast<int>(document.bufferViews.size()); ++i)
    {
        ZV::GLTF::ByteRange range;
        if (ZV::GLTF::FindBufferViewBytes(document, buffers, i, range) && range.size > 0)
            sink = static_cast<uint8_t>(sink + range.data[0] + range.data[range.size - 1]);
    }
    (void)ZV::GLTF::ToJSONText(document, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool binary = (data[0] & 1) != 0;
    const std::string path = ZV::Fuzzing::WriteInput(binary ? "input.glb" : "input.gltf", data + 1, size - 1);
    ZV::GLTF::Document document;
    std::vector<std::vector<uint8_t>> buffers;
    const bool read = binary ? ZV::GLTF::ReadGLBFile(path, document, buffers, ZV::GLTF::ReadOptions())
                             : ZV::GLTF::ReadGLTFFile(path, document, buffers, ZV::GLTF::ReadOptions());
    if (read)
        Consume(document, buffers);
    return 0;
}
