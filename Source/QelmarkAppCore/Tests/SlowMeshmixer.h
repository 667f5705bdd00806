#pragma once

// FSlowMeshmixer: a Meshmixer scene of triangles keyed by id, served on loopback UDP by the stand-in
// of the live link's own tests, that can hold its answers for as long as a test wants, so the
// application is seen while it waits. It answers listing, mesh test, name, export, import, select
// and delete as Meshmixer does; an import adds an object with the next free id from 100.

#include "FakeMeshmixer.h"
#include "MeshmixerLiveMesh.h"

#include "DynamicMesh/DynamicMesh3.h"

#include <map>
#include <mutex>

/** The triangles' size is their x extent; while bHold is set every request waits for the test to
    let it go (Waiting counts the held ones). */
class FSlowMeshmixer
{
public:
    FSlowMeshmixer() : Peer([this](const std::vector<FFakeCommand>& Commands) { return Answer(Commands); })
    {
        // A held request is waited for, not timed out.
        FMeshmixerLinkSettings::Get().ReplyTimeoutMs = 30000;
    }

    std::atomic<bool> bHold{false};
    std::atomic<int32> Waiting{0};

    void SetObjects(std::map<int32, double> InObjects)
    {
        std::lock_guard<std::mutex> Guard(Mutex);
        Objects = std::move(InObjects);
    }
    std::vector<int32> Codes() const
    {
        std::lock_guard<std::mutex> Guard(Mutex);
        return SeenCodes;
    }

private:
    std::vector<uint8> Answer(const std::vector<FFakeCommand>& Commands)
    {
        ++Waiting;
        while (bHold)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --Waiting;
        std::lock_guard<std::mutex> Guard(Mutex);
        std::vector<FFakeResult> Results(Commands.size());
        for (size_t i = 0; i < Commands.size(); ++i)
            Results[i] = Run(Commands[i]);
        return BuildReply(Results);
    }
    FFakeResult Run(const FFakeCommand& C)
    {
        SeenCodes.push_back(C.Code);
        if (C.Code == 5 || C.Code == 6)
        {
            std::vector<int32> IDs;
            for (const auto& Entry : Objects)
                IDs.push_back(Entry.first);
            return {true, "", IDs};
        }
        if (C.Code == 29)
            return {true, "", {Objects.count(C.Ints[0]) ? 1 : 0}};
        if (C.Code == 11)
            return {true, "mm" + std::to_string(C.Ints[0]), {}};
        if (C.Code == 22)
            return {Objects.count(C.Ints[0]) && WriteTriangle(C.Text, Objects[C.Ints[0]]), "", {}};
        if (C.Code == 21)
        {
            Objects[NextID] = 0.0;
            return {true, "", {NextID++}};
        }
        if (C.Code == 7)
            Selected = C.Ints;
        if (C.Code == 10)
            for (int32 ID : Selected)
                Objects.erase(ID);
        return {};
    }
    static bool WriteTriangle(const std::string& Path, double Size)
    {
        UE::Geometry::FDynamicMesh3 Mesh;
        Mesh.AppendVertex(FVector(0, 0, 0));
        Mesh.AppendVertex(FVector(Size, 0, 0));
        Mesh.AppendVertex(FVector(0, Size, 0));
        Mesh.AppendTriangle(0, 1, 2);
        FPackedLiveMesh Packed;
        ToPackedLiveMesh(Mesh, Packed);
        return WritePackedLiveMesh(Path.c_str(), Packed);
    }

    mutable std::mutex Mutex;
    std::map<int32, double> Objects{{7, 1.0}, {9, 2.0}};
    std::vector<int32> Selected;
    std::vector<int32> SeenCodes;
    int32 NextID = 100;
    FFakeMeshmixer Peer;
};
