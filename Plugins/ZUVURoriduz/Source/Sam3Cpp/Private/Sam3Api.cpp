// Binding the SAM library's function table by export name.

#include "Sam3Api.h"

#include "HAL/PlatformDynamicLibrary.h"

namespace
{
// Looks up one export by name and casts it to the type of the slot it fills. TFunction is deduced
// from that slot, so the header's declaration alone decides the signature; an export of the same
// name with other parameters would still bind.
template <typename TFunction>
bool BindOne(void* Library, TFunction& Slot, const char* Name)
{
    // A missing export leaves the slot null, which is also how HasDeviceRegistry later recognises
    // it.
    Slot = reinterpret_cast<TFunction>(FPlatformDynamicLibrary::GetDllExport(Library, Name));
    return Slot != nullptr;
}
} // namespace

// The SAM functions come first and are required; the ggml ones follow and their results are
// ignored, so null comes back even if all of those are absent.
const char* FSam3Api::Bind(void* Library)
{
// The macro returns from Bind itself at the first failure. If sam3_create_state is missing, the
// three functions bound before it are reset to null and that name is returned, so a half-filled
// table is not left behind.
#define SAM3_BIND(Slot, Name)          \
    if (!BindOne(Library, Slot, Name)) \
    {                                  \
        *this = FSam3Api();            \
        return Name;                   \
    }
    SAM3_BIND(load_model, "sam3_load_model")
    SAM3_BIND(free_model, "sam3_free_model")
    SAM3_BIND(is_visual_only, "sam3_is_visual_only")
    SAM3_BIND(create_state, "sam3_create_state")
    SAM3_BIND(free_state, "sam3_free_state")
    SAM3_BIND(encode_image, "sam3_encode_image")
    SAM3_BIND(segment_pvs, "sam3_segment_pvs")
    SAM3_BIND(segment_pcs, "sam3_segment_pcs")
    SAM3_BIND(free_result, "sam3_free_result")
    SAM3_BIND(create_visual_tracker, "sam3_create_visual_tracker")
    SAM3_BIND(free_tracker, "sam3_free_tracker")
    SAM3_BIND(tracker_add_instance, "sam3_tracker_add_instance")
    SAM3_BIND(tracker_add_instance_from_mask, "sam3_tracker_add_instance_from_mask")
    SAM3_BIND(propagate_frame, "sam3_propagate_frame")
#undef SAM3_BIND
    BindOne(Library, ggml_backend_reg_count, "ggml_backend_reg_count");
    BindOne(Library, ggml_backend_dev_count, "ggml_backend_dev_count");
    BindOne(Library, ggml_backend_dev_get, "ggml_backend_dev_get");
    BindOne(Library, ggml_backend_dev_by_type, "ggml_backend_dev_by_type");
    BindOne(Library, ggml_backend_dev_type, "ggml_backend_dev_type");
    BindOne(Library, ggml_backend_dev_name, "ggml_backend_dev_name");
    BindOne(Library, ggml_backend_dev_description, "ggml_backend_dev_description");
    BindOne(Library, ggml_backend_dev_backend_reg, "ggml_backend_dev_backend_reg");
    BindOne(Library, ggml_backend_reg_name, "ggml_backend_reg_name");
    return nullptr;
}

bool FSam3Api::HasDeviceRegistry() const
{
    // All nine are needed together, so callers can test once and then call them without separate
    // null checks.
    return ggml_backend_reg_count && ggml_backend_dev_count && ggml_backend_dev_get && ggml_backend_dev_by_type &&
           ggml_backend_dev_type && ggml_backend_dev_name && ggml_backend_dev_description && ggml_backend_dev_backend_reg &&
           ggml_backend_reg_name;
}
