#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace ZV::Fuzzing
{

// A folder of this process's own under the temporary directory, made once: relative buffer uris of
// fuzzed glTF files resolve inside it and find nothing else.
// The folder is removed when the fuzzer exits.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvane-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        m_path = made ? made : std::filesystem::temp_directory_path().string();
        m_owned = made != nullptr;
    }
    ~ScratchFolder()
    {
        std::error_code error;
        if (m_owned)
            std::filesystem::remove_all(m_path, error);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_owned = false;
};

inline const std::string& PrivateFolder()
{
    static const ScratchFolder folder;
    return folder.Path();
}

// Writes the input to `name` in the private folder and returns the path.
inline std::string WriteInput(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = PrivateFolder() + "/" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace ZV::Fuzzing
