// A stand-in for the platform's libnethost.so: get_hostfxr_path names the libhostfxr.so that lies
// next to this library, so tests host the fake runtime of Fake_hostfxr.cc.

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <string>

extern "C" __attribute__((visibility("default"))) int get_hostfxr_path(char* Buffer, size_t* BufferSize, const void*)
{
    Dl_info Info{};
    if (!dladdr(reinterpret_cast<void*>(&get_hostfxr_path), &Info) || !Info.dli_fname)
        return 1;
    std::string Path = Info.dli_fname;
    Path = Path.substr(0, Path.find_last_of('/') + 1) + "libhostfxr.so";
    if (Path.size() + 1 > *BufferSize)
        return 2;
    std::memcpy(Buffer, Path.c_str(), Path.size() + 1);
    *BufferSize = Path.size() + 1;
    return 0;
}
