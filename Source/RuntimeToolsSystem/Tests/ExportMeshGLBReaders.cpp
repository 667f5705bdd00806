// tinygltf is compiled into the test program here (header-only use of the Debian package), with
// our own image decoding in place of its bundled one. The system headers come first: tinygltf
// includes its JSON library under hidden visibility, which would hide the C library's functions.
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include "ExportMeshGLBReaders.h"

#include "ImageWrapper/IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <nlohmann/json.hpp>

namespace ExportMeshTest
{
namespace
{
// Reads GLB files back through tinygltf, with this callback decoding their images, and runs a
// Node.js script as a child process whose JSON output becomes a validator report. LoadWithTinyGLTF
// hands the callback to the loader, because the macros above leave out the bundled decoder.
// RunAndCapture keeps what the child wrote even when the child fails, and
// ValidateWithKhronosValidator puts that text into Details so a failing test can show it.
bool DecodeWithImageWrappers(tinygltf::Image* Image, const int, std::string* Error, std::string*, int, int,
                             const unsigned char* Bytes, int Size, void*)
{
    auto& Module = FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
    const std::shared_ptr<IImageWrapper> Wrapper = Module.CreateImageWrapper(Module.DetectImageFormat(Bytes, Size));
    std::vector<uint8> Pixels;
    if (!Wrapper || !Wrapper->SetCompressed(Bytes, Size) || !Wrapper->GetRaw(ERGBFormat::RGBA, 8, Pixels))
    {
        *Error = "image does not decode";
        return false;
    }
    Image->width = Wrapper->GetWidth();
    Image->height = Wrapper->GetHeight();
    // The pixels were requested as 8-bit RGBA whatever the file stores, so these fields are fixed:
    // an 8 by 4 image gives 8 * 4 * 4 = 128 bytes.
    Image->component = 4;
    Image->bits = 8;
    Image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    Image->image.assign(Pixels.begin(), Pixels.end());
    return true;
}

// Runs Arguments (no shell) and returns what it wrote to its standard output.
bool RunAndCapture(const std::vector<std::string>& Arguments, std::string& Output)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
    {
        return false;
    }
    // The pipe is created before the fork so that both processes hold its two ends; each then
    // closes the one it does not use.
    const pid_t Child = ::fork();
    if (Child < 0)
    {
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        return false;
    }
    if (Child == 0)
    {
        ::dup2(Pipe[1], STDOUT_FILENO);
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        std::vector<char*> Argv;
        for (const std::string& Argument : Arguments)
        {
            Argv.push_back(const_cast<char*>(Argument.c_str()));
        }
        // execv finds the end of the list by this null pointer. It does no PATH search, so the
        // first argument must be a full path.
        Argv.push_back(nullptr);
        ::execv(Argv[0], Argv.data());
        ::_exit(127);
    }
    ::close(Pipe[1]);
    // read returns 0 only once every write end is closed, including the parent's own copy closed
    // just above. The output is drained before waitpid, as a child that fills the pipe would block
    // while the parent waited for it.
    char Buffer[4096];
    ssize_t Read = 0;
    while ((Read = ::read(Pipe[0], Buffer, sizeof(Buffer))) > 0)
    {
        Output.append(Buffer, size_t(Read));
    }
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // A child killed by a signal counts as failed, and so does one whose execv failed, which exits
    // with 127.
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}
} // namespace

bool LoadWithTinyGLTF(const std::string& Path, tinygltf::Model& Model, std::string& Error)
{
    tinygltf::TinyGLTF Loader;
    Loader.SetImageLoader(&DecodeWithImageWrappers, nullptr);
    std::string Warning;
    return Loader.LoadBinaryFromFile(&Model, &Error, &Warning, Path);
}

FValidatorReport ValidateWithKhronosValidator(const std::string& Path)
{
    FValidatorReport Report;
    const std::filesystem::path Data(QELMARK_TEST_DATA_DIR);
    const std::filesystem::path Modules = Data / "../../../../build/node-tools/node_modules";
    const std::string Node = "/usr/bin/node";
    if (!std::filesystem::exists(Node) || !std::filesystem::exists(Modules / "gltf-validator/package.json"))
    {
        return Report;
    }
    Report.bAvailable = true;
    std::string Output;
    if (!RunAndCapture({Node, (Data / "ExportMesh/validate_gltf.js").string(), Modules.string(), Path}, Output))
    {
        Report.Details = Output;
        return Report;
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an object and is caught by the next check.
    const nlohmann::json Parsed = nlohmann::json::parse(Output, nullptr, false);
    if (!Parsed.is_object() || !Parsed.contains("errors"))
    {
        Report.Details = Output;
        return Report;
    }
    Report.bRan = true;
    Report.Errors = Parsed.value("errors", -1);
    // A missing count becomes -1, so it cannot be mistaken for zero warnings.
    Report.Warnings = Parsed.value("warnings", -1);
    for (const auto& Line : Parsed.value("messages", nlohmann::json::array()))
    {
        Report.Details += Line.get<std::string>() + "\n";
    }
    return Report;
}
} // namespace ExportMeshTest
