// Meshes and a world that the modeling component tests share.
#pragma once

#include "DynamicMesh/DynamicMesh3.h"
#include "Engine/World.h"
#include "Generators/GridBoxMeshGenerator.h"

#include <chrono>
#include <functional>
#include <thread>

namespace ModelingTestUtil
{
using namespace UE::Geometry;

/** A closed box centred at Center with half-extents Extents, two triangles per face. */
inline FDynamicMesh3 MakeBox(const FVector3d& Center, const FVector3d& Extents)
{
    FGridBoxMeshGenerator Generator;
    Generator.Box = FOrientedBox3d(Center, Extents);
    Generator.EdgeVertices = FIndex3i(2, 2, 2);
    Generator.Generate();
    return FDynamicMesh3(&Generator);
}

/** Calls Step until Done answers true or Seconds pass; returns Done's last answer. */
inline bool PumpUntil(const std::function<bool()>& Done, const std::function<void()>& Step, double Seconds = 5.0)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Done())
    {
        if (std::chrono::steady_clock::now() > Deadline)
        {
            return false;
        }
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline UWorld* MakeTestWorld()
{
    return UWorld::CreateWorld(FName("ModelingComponentsTestWorld"));
}
}
