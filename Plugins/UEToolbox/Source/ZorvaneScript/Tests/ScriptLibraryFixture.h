#pragma once

// The script libraries' test bench: an engine with its subsystems, a grid object of 100-unit cells
// whose change notifications are counted, the warnings written meanwhile, and cell helpers.

#include "GridActor/ZVModelGrid.h"
#include "ZVTaskParallelForBackend.h"
#include "ZorvaneUESceneTestEngine.h"

#include "ZorvaneCore/ParallelFor.h"
#include "ZorvaneGrid/ModelGrid.h"

#include <cstdlib>
#include <unistd.h>

class FScriptLibraryTest : public ZorvaneUESceneTest::FEngineTest
{
protected:
    // The grid mesher runs its loops on the task backend, which the plug-in's start-up registers.
    static void SetUpTestSuite() { ZV::RegisterParallelForBackend(std::make_unique<FZVTaskParallelForBackend>(), 0); }

    void SetUp() override
    {
        FEngineTest::SetUp();
        char Template[] = "/tmp/qelmark-script-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        setenv("XDG_CONFIG_HOME", Template, 1);
        setenv("XDG_DATA_HOME", Template, 1);
        Grid = NewObject<UZVModelGrid>();
        Grid->EditGrid([](ZV::ModelGrid& Cells) {
            ZV::ModelGrid Fresh;
            Fresh.Initialize(ZV::Vector3d(100, 100, 100));
            Cells = std::move(Fresh);
        });
        Grid->OnGridModified.AddLambda([this](UZVModelGrid*) { ++Notifications; });
    }

    ZV::ModelGridCell Cell(int32 X, int32 Y, int32 Z) const
    {
        ZV::ModelGridCell Out;
        bool bInside = false;
        Grid->ProcessGrid([&](const ZV::ModelGrid& Cells) { Out = Cells.GetCellInfo(ZV::Vector3i(X, Y, Z), bInside); });
        return Out;
    }
    ZV::EModelGridCellType Type(int32 X, int32 Y, int32 Z) const { return Cell(X, Y, Z).CellType; }
    int32 CountOccupied() const
    {
        int32 Count = 0;
        Grid->ProcessGrid([&](const ZV::ModelGrid& Cells) {
            const ZV::AxisBox3i& B = Cells.ModifiedKeyBounds;  // every key ever written lies inside
            for (int32 Z = B.Min.z; Z <= B.Max.z; ++Z)
                for (int32 Y = B.Min.y; Y <= B.Max.y; ++Y)
                    for (int32 X = B.Min.x; X <= B.Max.x; ++X)
                    {
                        bool bInside = false;
                        Count += Cells.GetCellType(ZV::Vector3i(X, Y, Z), bInside) != ZV::EModelGridCellType::Empty;
                    }
        });
        return Count;
    }

    TObjectPtr<UZVModelGrid> Grid;
    int32 Notifications = 0;
    ZorvaneUESceneTest::FCapturedLog Log;
};
