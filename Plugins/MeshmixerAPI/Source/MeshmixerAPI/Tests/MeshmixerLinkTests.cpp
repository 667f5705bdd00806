// The live link: the request datagram's layout, refusal of malformed and hostile replies, the
// loopback exchange with a stand-in Meshmixer (wrong sender, silence, late replies), live-mesh
// files, and the read and sync operations, whose sync never deletes Meshmixer's object before the
// new one is in and never leaves it twice.

#include "FakeMeshmixer.h"
#include "MeshmixerLiveMesh.h"

#include "DynamicMesh/DynamicMesh3.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace
{
using UE::Geometry::FDynamicMesh3;

// Copies through memcpy because offsets after a text need not be multiples of 4. Offset + 4 must
// not exceed the size of Data.
int32 I32At(const std::vector<uint8>& Data, size_t Offset)
{
    int32 V = 0;
    std::memcpy(&V, Data.data() + Offset, 4);
    return V;
}

TEST(MeshmixerCommands, RequestsPackStringsTwiceAndIntListsByteCounted)
{
    FMeshmixerCommandList List;
    List.SelectObjects({42});
    List.DeleteSelectedObjects();
    List.ImportLiveMeshFile("/t/a.bin");
    const std::vector<uint8> Data = List.Pack();
    EXPECT_EQ(I32At(Data, 0), 3);
    // select: kind, code, string length 0 (no block), int count 1, byte count 4, the value, frame.
    EXPECT_EQ(I32At(Data, 4), 6);
    EXPECT_EQ(I32At(Data, 8), 7);
    EXPECT_EQ(I32At(Data, 12), 0);
    EXPECT_EQ(I32At(Data, 16), 1);
    EXPECT_EQ(I32At(Data, 20), 4);
    EXPECT_EQ(I32At(Data, 24), 42);
    // The request count takes 4 bytes, the select 72, and the delete 64 since it has neither text
    // nor ints, so the import starts at byte 140.
    const size_t Import = 4 + (4 * 6 + 48) + (4 * 4 + 48);
    EXPECT_EQ(I32At(Data, Import + 4), 21);
    EXPECT_EQ(I32At(Data, Import + 8), 8);
    EXPECT_EQ(I32At(Data, Import + 12), 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Data.data() + Import + 16), 8), "/t/a.bin");
    // After the 8 characters come an int count of 0, with no byte count behind it, and the 48-byte
    // frame: 140 + 16 + 8 + 4 + 48 = 216.
    EXPECT_EQ(Data.size(), Import + 16 + 8 + 4 + 48);
}

TEST(MeshmixerCommands, RepliesFillResultsAndHostileRepliesChangeNothing)
{
    FMeshmixerCommandList List;
    const int32 Name = List.GetObjectName(3);
    List.IsMeshObject(3);
    // Answers one of the two queued commands. Such a reply is accepted and shrinks the list to the
    // commands it covers.
    std::vector<uint8> Shrunk = BuildReply({{true, "Bunny", {}}});
    ASSERT_TRUE(List.ParseReply(Shrunk.data(), Shrunk.size()));
    FString Text;
    ASSERT_TRUE(List.GetResultString(Name, Text));
    EXPECT_EQ(Text, "Bunny");
    int32 Value = 0;
    EXPECT_FALSE(List.GetResultInt(1, Value)) << "the reply had one command: the second is gone";

    std::vector<uint8> Good = BuildReply({{true, "", {9}}});
    std::vector<uint8> HugeCount = Good;
    std::memcpy(HugeCount.data(), "\xff\xff\xff\x7f", 4);
    // This reply is well formed, so the length of 5000 characters is all there is to refuse.
    std::vector<uint8> LongString = BuildReply({{true, std::string(5000, 'x'), {}}});
    std::vector<uint8> IntsPastEnd = Good;
    // Cuts the 80-byte reply to 30: the frame is gone and the int at offset 28 keeps only two of
    // its four bytes.
    IntsPastEnd.resize(IntsPastEnd.size() - 50);
    std::vector<uint8> LyingIntCount = Good;
    std::memcpy(LyingIntCount.data() + 20, "\x00\x10\x00\x00", 4);  // 4096 ints announced, one sent
    // A full datagram of empty commands: it answers far more than was sent and must cost nothing.
    std::vector<uint8> Flood(65536, 0);
    // The largest count that fits when a command is taken for just 4 bytes: 4 + 16383 * 4 = 65536.
    // An empty command really takes 68, so fewer than a thousand would fit.
    const int32 FloodCount = 16383;
    std::memcpy(Flood.data(), &FloodCount, 4);
    for (const std::vector<uint8>* Reply : {&HugeCount, &LongString, &IntsPastEnd, &LyingIntCount, &Flood})
    {
        EXPECT_FALSE(List.ParseReply(Reply->data(), Reply->size()));
        ASSERT_TRUE(List.GetResultString(Name, Text));
        EXPECT_EQ(Text, "Bunny") << "a refused reply leaves the results as they were";
        EXPECT_EQ(List.Num(), 1);
    }
}

TEST(MeshmixerConnection, ExchangesTakeRepliesOnlyFromThePeerAndTimeOut)
{
    FFakeMeshmixer Peer([](const std::vector<FFakeCommand>& Commands) {
        std::vector<FFakeResult> Results(Commands.size());
        // Only the last command gets a result. The test sends a select followed by an import, so
        // 77 must be found under the import's index and not under the select's.
        Results.back() = {true, "", {77}};
        return BuildReply(Results);
    });
    const FMeshmixerLinkSettings& Settings = FMeshmixerLinkSettings::Get();
    UDPConnection Connection;
    ASSERT_TRUE(Connection.OpenSendSocket(Settings.SendPort, Settings.ReceivePort));
    FMeshmixerCommandList List;
    List.SelectObjects({1});
    const int32 Import = List.ImportLiveMeshFile("/x.bin");
    ASSERT_TRUE(Connection.SendAndReceive(List));
    int32 NewID = 0;
    ASSERT_TRUE(List.GetResultInt(Import, NewID));
    EXPECT_EQ(NewID, 77);

    Peer.bReplyFromOtherPort = true;
    FMeshmixerCommandList Spoofed;
    Spoofed.ListAllObjects();
    EXPECT_FALSE(Connection.SendAndReceive(Spoofed)) << "a reply from another port is not Meshmixer's";

    Peer.bReplyFromOtherPort = false;
    Peer.bSilent = true;
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Connection.SendAndReceive(Spoofed));
    // The reply time-out is 300 ms here; two seconds leave room for a slow machine and still show
    // that the wait is bounded.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));

    EXPECT_TRUE(IsMeshmixerRunning()) << "the stand-in holds the send port";
}

TEST(MeshmixerConnection, ALateReplyIsNeverTakenAsTheAnswerToTheNextRequest)
{
    // The name query of object 1 is answered after the exchange gave up on it.
    FFakeMeshmixer Peer([](const std::vector<FFakeCommand>& Commands) {
        // One result per command, in the same order, because the caller looks results up by the
        // command's index.
        std::vector<FFakeResult> Results(Commands.size());
        for (size_t i = 0; i < Commands.size(); ++i)
        {
            const FFakeCommand& C = Commands[i];
            if (C.Code == 5)
                Results[i] = {true, "", {1, 2, 3}};
            else if (C.Code == 29)
                Results[i] = {true, "", {1}};
            else if (C.Code == 11)
                Results[i] = {true, "Thing" + std::to_string(C.Ints[0]), {}};
        }
        return BuildReply(Results);
    });
    // Late by a fifth of the wait: past the exchange's time-out, well within the wait for late replies.
    FMeshmixerLinkSettings::Get().ReplyTimeoutMs = 1000;
    // Only the request's first command decides: one that opens with code 29 for object 1 waits
    // 1200 ms against a time-out of 1000, the others are answered at once.
    Peer.DelayMs = [](const std::vector<FFakeCommand>& Commands) {
        return Commands[0].Code == 29 && Commands[0].Ints[0] == 1 ? 1200 : 0;
    };
    std::vector<FDynamicMesh3> Meshes;
    std::vector<int32> IDs;
    std::vector<FString> Names;
    // The handler writes no mesh file, so the return value and the meshes are left alone and only
    // ids and names are judged.
    ReadFromMeshmixer(Meshes, IDs, Names, false, -1);
    ASSERT_EQ(IDs.size(), Names.size());
    // Were answers to slip by one request, id 2 could arrive with the name Thing1. The object
    // whose answer came too late is dropped, which leaves 2 and 3.
    for (size_t i = 0; i < IDs.size(); ++i)
        EXPECT_EQ(Names[i], "Thing" + std::to_string(IDs[i])) << "names land on their own objects";
    EXPECT_EQ(IDs, (std::vector<int32>{2, 3}));
}

// Removing triangle 0 also removes vertex 1, which no other triangle uses. Vertices 0, 2, 3, 4 and
// triangles 1 and 2, with groups 5 and 6, remain, so ids and counts differ and code that mixes
// them up is caught.
FDynamicMesh3 MakeMeshWithHoles()
{
    FDynamicMesh3 Mesh;
    // Groups have to be enabled before the triangles are added, or the group given to
    // AppendTriangle would not be stored.
    Mesh.EnableTriangleGroups();
    for (int32 i = 0; i < 5; ++i)
        Mesh.AppendVertex(FVector3d(i, i * 2, i * 3));
    Mesh.AppendTriangle(0, 1, 2, 4);
    Mesh.AppendTriangle(2, 3, 4, 5);
    Mesh.AppendTriangle(0, 2, 4, 6);
    Mesh.RemoveTriangle(0, true);  // leaves holes in both id spaces
    return Mesh;
}

TEST(MeshmixerLiveMesh, FilesRoundTripCompactlyWithSwappedAxesAndRefuseBadCounts)
{
    FString Path;
    ASSERT_TRUE(GetLiveMeshTempPath(Path));
    const FDynamicMesh3 Source = MakeMeshWithHoles();
    FPackedLiveMesh Packed;
    ToPackedLiveMesh(Source, Packed);
    EXPECT_EQ(Packed.VertexCount, uint32(Source.VertexCount()));
    EXPECT_EQ(Packed.TriangleCount, 2u);
    // The vertices are renumbered 0, 2, 3, 4 to 0, 1, 2, 3. Source ids written as they are would
    // put index 4 outside the block of four.
    for (int32 Index : Packed.Triangles)
        EXPECT_LT(uint32(Index), Packed.VertexCount);
    // Packed vertex 1 is the source's vertex 2, as vertex 1 is gone; float 3 * 1 + 1 = 4 is its
    // second coordinate in the file, the engine's z.
    EXPECT_EQ(Packed.Positions[3 * 1 + 1], 6.0f) << "engine (2, 4, 6) is written as (2, 6, 4)";
    ASSERT_TRUE(WritePackedLiveMesh(Path.c_str(), Packed));

    FPackedLiveMesh Read;
    ASSERT_TRUE(ReadPackedLiveMesh(Path.c_str(), Read));
    FDynamicMesh3 Back;
    BuildMeshFromPackedLiveMesh(Read, Back);
    EXPECT_EQ(Back.TriangleCount(), 2);
    EXPECT_EQ(Back.GetVertex(1), FVector3d(2, 4, 6));
    // The first surviving triangle, id 1 in the source, has become id 0 and brought its group 5
    // along.
    EXPECT_EQ(Back.GetTriangleGroup(0), 5);

    // Hostile headers: no vertices, or more than the file holds.
    for (uint32 Count : {0u, 0x7fffffffu})
    {
        std::ofstream File(Path, std::ios::binary | std::ios::trunc);
        // Version, vertex count and vertex flags; the 12 zero bytes that follow hold a single
        // position. At 12 bytes each, 0x7fffffff positions would need nearly 26 GB, so the count
        // must be checked against the file's size first.
        const int32 Header[3] = {1, int32(Count), 0};
        File.write(reinterpret_cast<const char*>(Header), sizeof(Header));
        File.write("\0\0\0\0\0\0\0\0\0\0\0\0", 12);
        // Closed before the read, since bytes still in the stream's buffer would not yet be in the
        // file.
        File.close();
        EXPECT_FALSE(ReadPackedLiveMesh(Path.c_str(), Read)) << Count;
    }
    std::remove(Path.c_str());
    EXPECT_FALSE(WritePackedLiveMesh("/nonexistent-folder/x.bin", Packed));
}

TEST(MeshmixerLiveMesh, SyncImportsBeforeItDeletesAndReadsKeepOnlyMeshes)
{
    // Captured by reference, so flipping it later changes the running handler: code 21 then gets
    // an empty result, which the sync has to treat as a failed import.
    bool bImportWorks = true;
    FFakeMeshmixer Peer([&](const std::vector<FFakeCommand>& Commands) {
        std::vector<FFakeResult> Results(Commands.size());
        for (size_t i = 0; i < Commands.size(); ++i)
        {
            const FFakeCommand& C = Commands[i];
            if (C.Code == 21 && bImportWorks)
                Results[i] = {true, "", {500}};
            else if (C.Code == 5)
                Results[i] = {true, "", {1, 2}};
            else if (C.Code == 29)
                Results[i] = {true, "", {C.Ints[0] == 1 ? 1 : 0}};
            else if (C.Code == 11)
                Results[i] = {true, "Thing" + std::to_string(C.Ints[0]), {}};
            else if (C.Code == 22)
            {
                // Plays the export: the command's text is the path to write to, and the result
                // flag tells whether the file was written.
                FPackedLiveMesh Packed;
                ToPackedLiveMesh(MakeMeshWithHoles(), Packed);
                Results[i].bHasResult = WritePackedLiveMesh(C.Text.c_str(), Packed);
            }
        }
        return BuildReply(Results);
    });

    int32 NewID = -1;
    ASSERT_TRUE(SyncMeshToMeshmixer(MakeMeshWithHoles(), 9, NewID));
    EXPECT_EQ(NewID, 500);
    // Two datagrams, not one: the import's answer has to be in before the select and delete of
    // object 9 are sent.
    ASSERT_EQ(Peer.Received.size(), 2u);
    EXPECT_EQ(Peer.Received[0][0].Code, 21) << "the import goes first";
    EXPECT_EQ(Peer.Received[1][0].Code, 7);
    EXPECT_EQ(Peer.Received[1][0].Ints, std::vector<int32>{9});
    EXPECT_EQ(Peer.Received[1][1].Code, 10);

    bImportWorks = false;
    // Emptied so that the size below counts the failed sync's requests alone.
    Peer.Received.clear();
    EXPECT_FALSE(SyncMeshToMeshmixer(MakeMeshWithHoles(), 9, NewID));
    ASSERT_EQ(Peer.Received.size(), 1u) << "a failed import deletes nothing";

    std::vector<FDynamicMesh3> Meshes;
    std::vector<int32> IDs;
    std::vector<FString> Names;
    // The scene lists objects 1 and 2, but code 29 answers 0 for object 2, so only object 1 may
    // come back.
    ASSERT_TRUE(ReadFromMeshmixer(Meshes, IDs, Names, false, -1));
    EXPECT_EQ(IDs, std::vector<int32>{1});
    EXPECT_EQ(Names, std::vector<FString>{"Thing1"});
    ASSERT_EQ(Meshes.size(), 1u);
    EXPECT_EQ(Meshes[0].TriangleCount(), 2);
}
TEST(MeshmixerLiveMesh, ASyncWhoseReplaceFailsLeavesMeshmixersSceneAsItWas)
{
    // A small scene: select, delete and import act on it; the replace of the test gets no answer,
    // or gets one that was lost although Meshmixer did the work.
    struct FScene
    {
        // Starts with object 9, which both syncs ask to replace. The set is ordered, so code 5
        // lists the ids in ascending order.
        std::set<int32> Objects{9};
        std::set<int32> Selected;
        bool bAnswerReplace = false;
        bool bDoReplace = false;
    } Scene;
    FFakeMeshmixer Peer([&](const std::vector<FFakeCommand>& Commands) {
        // Recognises the replace by its three commands, a delete in second place and 9 as the
        // selection. A request that selects 500 in order to take the import back does not match
        // and is carried out as usual.
        const bool bReplace = Commands.size() == 3 && Commands[1].Code == 10 && Commands[0].Ints == std::vector<int32>{9};
        // Returns before the scene is touched: the replace is neither done nor answered.
        if (bReplace && !Scene.bDoReplace)
            return FFakeMeshmixer::NoReply();
        std::vector<FFakeResult> Results(Commands.size());
        for (size_t i = 0; i < Commands.size(); ++i)
        {
            const FFakeCommand& C = Commands[i];
            if (C.Code == 21)
            {
                Scene.Objects.insert(500);
                Results[i] = {true, "", {500}};
            }
            else if (C.Code == 7)
                Scene.Selected = std::set<int32>(C.Ints.begin(), C.Ints.end());
            else if (C.Code == 10)
                for (int32 ID : Scene.Selected)
                    Scene.Objects.erase(ID);
            else if (C.Code == 5)
                Results[i] = {true, "", std::vector<int32>(Scene.Objects.begin(), Scene.Objects.end())};
        }
        // Here the loop has already changed the scene, so withholding the answer plays a reply
        // lost on the way.
        return bReplace && !Scene.bAnswerReplace ? FFakeMeshmixer::NoReply() : BuildReply(Results);
    });

    int32 NewID = -1;
    // The import makes the scene {9, 500}, the replace does nothing, and taking the import back
    // must remove 500 again.
    EXPECT_FALSE(SyncMeshToMeshmixer(MakeMeshWithHoles(), 9, NewID));
    EXPECT_EQ(Scene.Objects, std::set<int32>{9}) << "the import is taken back, the old object stays";

    Scene.bDoReplace = true;  // done, but its answer is lost
    // The import gives {9, 500} and the replace leaves {500}. The sync must report success
    // although no answer came; code 5 still shows the scene as it now stands.
    EXPECT_TRUE(SyncMeshToMeshmixer(MakeMeshWithHoles(), 9, NewID));
    EXPECT_EQ(NewID, 500);
    EXPECT_EQ(Scene.Objects, std::set<int32>{500});
}
} // namespace
