// Writes the seed inputs of the service fuzzers into <seed root>/<target>: for FuzzLiveLink a
// request datagram in the reply's layout, a reply flooded with empty commands and the live-mesh
// file of a small sphere, each behind the byte that picks its reader; for FuzzWeightsDownload a
// fresh answer, resumes of the same and of another version and an error page; for
// FuzzImageDecode small PNG and JPEG images as the encoders write them; for FuzzHostedImageAnswers
// the hosted image service's submit, status and result replies, one with its image inline. Run by
// hand when a format grows.
#include "MeshmixerCommands.h"
#include "MeshmixerLiveMesh.h"

#include "DynamicMesh/DynamicMesh3.h"

#include "Generators/SphereGenerator.h"
#include "ImageWrapper/IImageWrapperModule.h"
#include "Misc/Base64.h"
#include "Modules/ModuleManager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
void Write(const std::filesystem::path& Path, uint8 Selector, const std::vector<uint8>& Bytes, bool bWithSelector = true)
{
    std::ofstream File(Path, std::ios::binary);
    if (bWithSelector)
        File.put(char(Selector));
    File.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

std::vector<uint8> ReadAll(const std::filesystem::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

void WriteLiveLinkSeeds(const std::filesystem::path& Folder)
{
    FMeshmixerCommandList Request;
    Request.ListAllObjects();
    Request.GetObjectName(3);
    Request.SelectObjects({1, 2, 3});
    Write(Folder / "reply.bin", 0, Request.Pack());
    // As many empty commands as a datagram holds: its records must cost no more than its bytes.
    const int32 EmptyCommands = 16382;
    std::vector<uint8> Flood(4 + size_t(EmptyCommands) * 4, 0);
    std::memcpy(Flood.data(), &EmptyCommands, 4);
    Write(Folder / "reply-many-empty-commands.bin", 0, Flood);

    UE::Geometry::FSphereGenerator Sphere;
    Sphere.NumPhi = 4;
    Sphere.NumTheta = 5;
    const UE::Geometry::FDynamicMesh3 Mesh(&Sphere.Generate());
    FPackedLiveMesh Packed;
    ToPackedLiveMesh(Mesh, Packed);
    const std::filesystem::path Temporary = Folder / "live.tmp";
    WritePackedLiveMesh(Temporary.c_str(), Packed);
    Write(Folder / "live-mesh.bin", 1, ReadAll(Temporary));
    std::filesystem::remove(Temporary);
}

void WriteDownloadSeeds(const std::filesystem::path& Folder)
{
    // <status choice><resume flag>, Content-Range line, ETag line, body.
    const auto Answer = [](uint8 Status, uint8 Resume, const std::string& Range, const std::string& ETag, const std::string& Body) {
        const std::string Text = std::string{char(Status), char(Resume)} + Range + "\n" + ETag + "\n" + Body;
        return std::vector<uint8>(Text.begin(), Text.end());
    };
    Write(Folder / "fresh.bin", 0, Answer(0, 0, "", "\"v2\"", "the whole file"), false);
    Write(Folder / "resume.bin", 0, Answer(1, 1, "bytes 7-20/21", "\"v1\"", "the rest of it"), false);
    Write(Folder / "resume-other-version.bin", 0, Answer(1, 1, "bytes 7-20/21", "\"v2\"", "another file"), false);
    Write(Folder / "error-page.bin", 0, Answer(5, 1, "", "", "<html>Service Unavailable</html>"), false);
}

/** A 5 x 3 image in Format as its encoder writes it, or nothing when it cannot. */
std::vector<uint8> SmallImage(EImageFormat Format)
{
    auto& Module = FModuleManager::Get().LoadModuleChecked<IImageWrapperModule>(FName("ImageWrapper"));
    std::vector<uint8> Pixels(5 * 3 * 4);
    for (size_t Index = 0; Index < Pixels.size(); ++Index)
        Pixels[Index] = uint8(Index * 37);
    const std::shared_ptr<IImageWrapper> Encoder = Module.CreateImageWrapper(Format);
    if (!Encoder || !Encoder->SetRaw(Pixels.data(), int64(Pixels.size()), 5, 3, ERGBFormat::BGRA, 8))
        return {};
    return Encoder->GetCompressed(90);
}

void WriteImageSeeds(const std::filesystem::path& Folder)
{
    Write(Folder / "image.png", 0, SmallImage(EImageFormat::PNG), false);
    Write(Folder / "image.jpg", 0, SmallImage(EImageFormat::JPEG), false);
}

void WriteHostedAnswerSeeds(const std::filesystem::path& Folder)
{
    const auto Text = [](const std::string& Reply) { return std::vector<uint8>(Reply.begin(), Reply.end()); };
    const std::string Queue = "https://queue.example/requests/7";
    Write(Folder / "submit.json", 0,
          Text(R"({"request_id":"7","status_url":")" + Queue + R"(/status","response_url":")" + Queue +
               R"(","cancel_url":")" + Queue + R"(/cancel"})"),
          false);
    Write(Folder / "status-in-queue.json", 0, Text(R"({"status":"IN_QUEUE","queue_position":3})"), false);
    Write(Folder / "status-in-progress.json", 0, Text(R"({"status":"IN_PROGRESS","logs":[]})"), false);
    Write(Folder / "status-failed.json", 0, Text(R"({"status":"ERROR","error":"out of credits"})"), false);
    Write(Folder / "result.json", 0, Text(R"({"images":[{"url":"https://cdn.example/result.png","width":5}]})"), false);
    Write(Folder / "result-inline.json", 0,
          Text(R"({"images":[{"url":"data:image/png;base64,)" + FBase64::Encode(SmallImage(EImageFormat::PNG)) + R"("}]})"),
          false);
}
} // namespace

int main(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount != 2)
    {
        std::fprintf(stderr, "usage: %s <seed root, e.g. Fuzz/Seeds>\n", Arguments[0]);
        return 2;
    }
    const std::filesystem::path Root = Arguments[1];
    std::filesystem::create_directories(Root / "FuzzLiveLink");
    std::filesystem::create_directories(Root / "FuzzImageDecode");
    std::filesystem::create_directories(Root / "FuzzWeightsDownload");
    std::filesystem::create_directories(Root / "FuzzHostedImageAnswers");
    WriteDownloadSeeds(Root / "FuzzWeightsDownload");
    WriteLiveLinkSeeds(Root / "FuzzLiveLink");
    WriteImageSeeds(Root / "FuzzImageDecode");
    WriteHostedAnswerSeeds(Root / "FuzzHostedImageAnswers");
    return 0;
}
