// Mesh files dropped on the window, end to end on the headless application: a file of each format
// the importer reads opens the import, and accepting it adds the mesh to the scene; files dropped
// together are imported one after another, none lost to the next one's start.

#include "AppHotkeysFixture.h"

#include "Application/ApplicationWindowHooks.h"
#include "Misc/Base64.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace
{
/** One triangle: three float positions and three 16-bit indices, padded to four bytes. */
std::vector<uint8_t> TriangleBuffer()
{
    // Three XYZ points of 12 bytes each, 36 bytes in all, which is where GltfJson places the
    // second buffer view.
    const float Positions[9] = {0, 0, 0, 100, 0, 0, 0, 100, 0};
    // The fourth index is padding only: the index view covers bytes 36 to 41 and its accessor
    // counts three. With it the buffer is 36 + 8 = 44 bytes, the byteLength that GltfJson writes
    // as fixed text, so the two must change together.
    const uint16_t Indices[4] = {0, 1, 2, 0};
    std::vector<uint8_t> Bytes(sizeof(Positions) + sizeof(Indices));
    std::memcpy(Bytes.data(), Positions, sizeof(Positions));
    std::memcpy(Bytes.data() + sizeof(Positions), Indices, sizeof(Indices));
    return Bytes;
}

// Describes TriangleBuffer's layout as glTF 2.0. An empty BufferUri leaves the uri key out
// altogether, which is how a GLB file says that the buffer is its own binary chunk.
std::string GltfJson(const std::string& BufferUri)
{
    const std::string Uri = BufferUri.empty() ? "" : ",\"uri\":\"" + BufferUri + "\"";
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
           "\"buffers\":[{\"byteLength\":44" + Uri + "}],"
           "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":36},{\"buffer\":0,\"byteOffset\":36,\"byteLength\":6}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[100,100,0]},"
           "{\"bufferView\":1,\"componentType\":5123,\"count\":3,\"type\":\"SCALAR\"}]}";
}

// Copies the value in the host's byte order. GLB is little-endian, so the output is right on
// little-endian machines.
void AppendU32(std::string& Out, uint32_t Value)
{
    Out.append(reinterpret_cast<const char*>(&Value), 4);
}

std::string Glb()
{
    std::string Json = GltfJson("");
    // GLB chunks must end on a four-byte boundary, and JSON is padded with spaces so that it still
    // parses. This has to come before the lengths below are taken; the binary chunk needs no
    // padding at 44 bytes.
    while (Json.size() % 4)
        Json += ' ';
    const std::vector<uint8_t> Bin = TriangleBuffer();
    std::string Out = "glTF";
    AppendU32(Out, 2);
    // The total counts the 12-byte file header, then an 8-byte length and type in front of each of
    // the two chunks.
    AppendU32(Out, uint32_t(12 + 8 + Json.size() + 8 + Bin.size()));
    AppendU32(Out, uint32_t(Json.size()));
    AppendU32(Out, 0x4E4F534A);
    Out += Json;
    AppendU32(Out, uint32_t(Bin.size()));
    AppendU32(Out, 0x004E4942);
    Out.append(reinterpret_cast<const char*>(Bin.data()), Bin.size());
    return Out;
}

// Extension is expected in lower case and without its dot. Whatever is not obj, stl or gltf gets
// GLB bytes, the "txt" of the last test included.
std::string FileOfFormat(const std::string& Extension)
{
    if (Extension == "obj")
        return "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1 2 3\n";
    if (Extension == "stl")
        return "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 100 0 0\nvertex 0 100 0\nendloop\n"
               "endfacet\nendsolid t\n";
    if (Extension == "gltf")
        return GltfJson("data:application/octet-stream;base64," + FBase64::Encode(TriangleBuffer()));
    return Glb();
}

class MeshFileDropImport : public FAppHotkeysFixture
{
protected:
    // Done is tested before the first frame, so a condition that already holds costs no tick. The
    // limit is wall-clock time, and the short sleep leaves the processor to other threads between
    // frames.
    bool TickUntil(const std::function<bool()>& Done)
    {
        const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > GiveUp)
                return false;
            App->TickFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};
} // namespace

TEST_F(MeshFileDropImport, ADroppedFileOfEachFormatImportsItsMesh)
{
    for (const char* Extension : {"obj", "STL", "gltf", "GLB"})
    {
        SCOPED_TRACE(Extension);
        std::string Lower = Extension;
        for (char& C : Lower)
            C = char(std::tolower(C));
        const std::filesystem::path Path = TempDir / (std::string("dropped.") + Extension);
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before the drop is announced.
        std::ofstream(Path, std::ios::binary) << FileOfFormat(Lower);
        // The scene keeps the meshes of earlier passes, so each pass compares with its own
        // starting count.
        const int32 Before = Scene->GetNumObjects();

        // The text file is never written and stands first, so the mesh must be found behind a path
        // that is to be ignored.
        FApplicationWindowHooks::Get().OnFilesDropped.Broadcast({(TempDir / "notes.txt").string(), Path.string()});
        ASSERT_TRUE(TickUntil([&] { return Tools->HaveActiveTool() && Tools->CanAcceptActiveTool(); }));
        ASSERT_TRUE(Tools->AcceptActiveTool());
        ASSERT_TRUE(TickUntil([&] { return Scene->GetNumObjects() == Before + 1; }));

        int32 Triangles = 0;
        int32 Index = 0;
        Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
            // Takes the object at position Before, counting from zero, as the new one. If the walk
            // never gets that far, Triangles stays 0 and the check below fails.
            if (Index++ == Before)
                Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Triangles = Mesh.TriangleCount(); });
        });
        EXPECT_EQ(Triangles, 1);
    }
}

TEST_F(MeshFileDropImport, FilesDroppedTogetherAreAllImported)
{
    std::vector<FString> Paths;
    for (const char* Name : {"a.OBJ", "b.txt", "c.glb"})
    {
        const std::filesystem::path Path = TempDir / Name;
        std::string Lower = Path.extension().string().substr(1);
        for (char& C : Lower)
            C = char(std::tolower(C));
        // b.txt holds a valid GLB, so only its name can keep it from being imported.
        std::ofstream(Path, std::ios::binary) << FileOfFormat(Lower);
        Paths.push_back(Path.string());
    }
    FApplicationWindowHooks::Get().OnFilesDropped.Broadcast(Paths);
    // Three files but two imports. The second tool can start only after the first is accepted, and
    // the count of Accepted + 1 relies on the scene being empty at the start.
    for (int32 Accepted = 0; Accepted < 2; ++Accepted)
    {
        ASSERT_TRUE(TickUntil([&] { return Tools->HaveActiveTool() && Tools->CanAcceptActiveTool(); })) << Accepted;
        ASSERT_TRUE(Tools->AcceptActiveTool());
        ASSERT_TRUE(TickUntil([&] { return Scene->GetNumObjects() == Accepted + 1; })) << Accepted;
    }
    // Gives a wrongly queued third import some frames in which to show itself.
    App->RunFrames(3);
    EXPECT_EQ(Scene->GetNumObjects(), 2);
    EXPECT_FALSE(Tools->HaveActiveTool());
}
