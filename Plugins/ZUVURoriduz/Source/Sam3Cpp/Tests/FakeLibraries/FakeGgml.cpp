// The stand-in for ggml: a registry that already holds a CPU back end, and optionally a GPU one,
// with the device queries the segmentation service makes.

#include "FakeControl.h"

#include <cstddef>

// C linkage keeps the plain, unmangled names that a lookup by symbol name needs, and default
// visibility keeps them exported even when the library is built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

struct ggml_backend_reg
{
    const char* Name;
};
// Type is 0 for the processor and 1 for the graphics card, the same numbers
// ggml_backend_dev_by_type compares against.
struct ggml_backend_device
{
    int32_t Type;
    const char* Name;
    const char* Description;
    ggml_backend_reg* Registry;
};

namespace
{
// Handed out by address, so a switch changed through the pointer shows in the next query without
// reloading the library.
FFakeGgmlControl Control;
ggml_backend_reg CpuRegistry{"CPU"};
ggml_backend_reg GpuRegistry{"FakeCUDA"};
ggml_backend_device Cpu{0, "CPU", "Fake processor", &CpuRegistry};
ggml_backend_device Gpu{1, "FakeGPU0", "Fake graphics card", &GpuRegistry};
} // namespace

FAKE_EXPORT FFakeGgmlControl* fake_ggml_control()
{
    return &Control;
}

FAKE_EXPORT size_t ggml_backend_reg_count()
{
    return Control.bHasGpu ? 2 : 1;
}

FAKE_EXPORT void* ggml_backend_load(const char*)
{
    return nullptr;
}

FAKE_EXPORT size_t ggml_backend_dev_count()
{
    return Control.bHasGpu ? 2 : 1;
}

// Agrees with ggml_backend_dev_count: index 1 is valid only while bHasGpu is set, and an index
// past the count gives null.
FAKE_EXPORT ggml_backend_device* ggml_backend_dev_get(size_t Index)
{
    if (Index == 0)
        return &Cpu;
    return Index == 1 && Control.bHasGpu ? &Gpu : nullptr;
}

FAKE_EXPORT ggml_backend_device* ggml_backend_dev_by_type(int32_t Type)
{
    if (Type == 0)
        return &Cpu;
    return Type == 1 && Control.bHasGpu ? &Gpu : nullptr;
}

FAKE_EXPORT int32_t ggml_backend_dev_type(ggml_backend_device* Device)
{
    return Device->Type;
}

FAKE_EXPORT const char* ggml_backend_dev_name(ggml_backend_device* Device)
{
    return Device->Name;
}

// The switch yields an empty string, not null, and leaves the processor's description alone.
FAKE_EXPORT const char* ggml_backend_dev_description(ggml_backend_device* Device)
{
    return Device == &Gpu && Control.bGpuWithoutDescription ? "" : Device->Description;
}

FAKE_EXPORT ggml_backend_reg* ggml_backend_dev_backend_reg(ggml_backend_device* Device)
{
    return Device->Registry;
}

FAKE_EXPORT const char* ggml_backend_reg_name(ggml_backend_reg* Registry)
{
    return Registry->Name;
}
