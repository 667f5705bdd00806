/*
 * Prepares modelling tools for a test and drives them frame by frame. SetUp clears cached settings
 * and registers the tools; a test then adds meshes, selects them and starts a tool. Results are
 * computed in the background, so the two wait methods pump frames, one until the tool can accept,
 * the other until the preview stops computing. WorldBounds and IsInScene then show what became of
 * the scene, and the settings helpers work the tool's panel.
 */
#pragma once

// The headless application with the "Boolean", "Remesh" and "Make Solid" tools registered under
// their palette names, box and sphere scene objects, and waits for a tool's background preview.

#include "ToolsFrameworkFixture.h"
#include "PanelTestUtils.h"

#include "FrameworkUI/ZVToolSettingsPanel.h"
#include "Generators/GridBoxMeshGenerator.h"
#include "Generators/SphereGenerator.h"
#include "MeshOpPreviewWithBackgroundCompute.h"
#include "MeshScene/SceneHistoryManager.h"
#include "Tools/Boolean/ZVMeshBooleanTool.h"
#include "Tools/MakeSolid/ZVMakeSolidTool.h"
#include "Tools/Remesh/ZVRemeshMeshTool.h"
#include "ZorvaneUI/ControlPanel.h"

#include <chrono>
#include <thread>

class FModelingToolFixture : public FToolsFrameworkFixture
{
protected:
    using FDynamicMesh3 = UE::Geometry::FDynamicMesh3;

    // The caches cleared here sit on class default objects, which live as long as the process and
    // so outlast a single test. A further tool registered here needs its property sets added to
    // the list.
    void SetUp() override
    {
        FToolsFrameworkFixture::SetUp();
        // Settings a previous test left in the property caches must not leak into this one.
        for (UInteractiveToolPropertySet* Defaults :
             std::initializer_list<UInteractiveToolPropertySet*>{GetMutableDefault<UCSGMeshesToolProperties>(), GetMutableDefault<URemeshMeshToolProperties>(),
              GetMutableDefault<UVoxelProperties>(), GetMutableDefault<UVoxelSolidifyMeshesToolProperties>(),
              GetMutableDefault<UBaseCreateFromSelectedHandleSourceProperties>(), GetMutableDefault<UBaseCreateFromSelectedCollisionProperties>()})
            Defaults->CachedPropertiesMap.clear();
        UZVToolManager* Manager = Tools->GetToolManager();
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UZVMeshBooleanTool>(), "Boolean", NewObject<UZVMeshBooleanToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UZVRemeshMeshTool>(), "Remesh", NewObject<UZVRemeshMeshToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UZVMakeSolidTool>(), "Make Solid", NewObject<UZVMakeSolidToolBuilder>(GetTransientPackage()));
    }

    /** A closed box centred at the origin. */
    static FDynamicMesh3 MakeBox(const FVector3d& HalfExtents, int32 EdgeVertices = 5)
    {
        // The box spans -HalfExtents to +HalfExtents, so 50 gives sides of 100. EdgeVertices
        // counts the points along an edge: the default 5 splits each side into 4 segments.
        UE::Geometry::FGridBoxMeshGenerator Box;
        Box.Box = UE::Geometry::FOrientedBox3d(FVector3d(0, 0, 0), HalfExtents);
        Box.EdgeVertices = UE::Geometry::FIndex3i(EdgeVertices, EdgeVertices, EdgeVertices);
        return FDynamicMesh3(&Box.Generate());
    }
    static FDynamicMesh3 MakeSphere(double Radius = 50.0)
    {
        UE::Geometry::FSphereGenerator Sphere;
        Sphere.Radius = Radius;
        Sphere.NumPhi = 24;
        Sphere.NumTheta = 32;
        return FDynamicMesh3(&Sphere.Generate());
    }

    UDynamicMeshSO* AddObject(const FDynamicMesh3& Mesh, const FTransform& Transform = FTransform::Identity)
    {
        return Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Mesh);
            Created->SetTransform(Transform);
        });
    }
    /** Makes Objects the selection, in this order. */
    void Select(std::initializer_list<UDynamicMeshSO*> Objects)
    {
        // True for the first object only, which replaces the old selection; the rest are added to
        // it. An empty list makes no call and leaves the selection as it was.
        bool bFirst = true;
        for (UDynamicMeshSO* Object : Objects)
        {
            Scene->SetSelected(Object, false, bFirst);
            bFirst = false;
        }
    }

    /** Frames until Tool can accept (its background result has arrived), or a few seconds passed. */
    template <class ToolType>
    bool WaitForResult(ToolType* Tool)
    {
        Frame();
        // Up to 1000 sleeps of 5 ms, about 5 seconds plus the time of the frames. Sleeping gives
        // the background work time to finish between checks.
        for (int32 Attempt = 0; Attempt < 1000 && !Tool->CanAccept(); ++Attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frame();
        }
        return Tool->CanAccept();
    }
    /** Frames until the preview holds the result of the latest settings, successful or not. */
    bool WaitForFinishedPreview(UMeshOpPreviewWithBackgroundCompute* Preview)
    {
        // Lets the tool see changed settings and start computing; without this frame IsComputing
        // could still be false and the loop would end at once on the old result.
        Frame();
        for (int32 Attempt = 0; Attempt < 1000 && Preview->IsComputing(); ++Attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frame();
        }
        Frame();
        return !Preview->IsComputing();
    }

    static UE::Geometry::FAxisAlignedBox3d WorldBounds(UDynamicMeshSO* Object)
    {
        UE::Geometry::FAxisAlignedBox3d Bounds = UE::Geometry::FAxisAlignedBox3d::Empty();
        const FTransform Transform = Object->GetTransform();
        Object->ProcessMesh([&](const FDynamicMesh3& Mesh) {
            // Transforms each vertex, not the local box, which would grow when rotated: a sphere
            // of radius 50 turned 45 degrees about Z stays within 50, but its box corners reach
            // about 70.7. A mesh without vertices gives the empty box.
            for (int32 VertexID : Mesh.VertexIndicesItr())
                Bounds.Contain(Transform.TransformPosition(Mesh.GetVertex(VertexID)));
        });
        return Bounds;
    }
    // Compares addresses only and never reads Object, so it can ask about one already removed.
    bool IsInScene(const UZVSceneObject* Object) const
    {
        for (UZVSceneObject* Candidate : Scene->GetAllObjects())
            if (Candidate == Object)
                return true;
        return false;
    }

    /** A settings panel started on Tool, as the tool-UI subsystem starts it. */
    UZVToolSettingsPanel* OpenSettings(UInteractiveTool* Tool)
    {
        UZVToolSettingsPanel* Settings = NewObject<UZVToolSettingsPanel>(GetTransientPackage());
        Settings->Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
        Settings->OnToolStarted(Tool);
        return Settings;
    }
    static void ResetFromMenu(ZV::ControlPanel& Panel)
    {
        ASSERT_TRUE(Panel.TitleBarMenu);
        ASSERT_EQ(Panel.TitleBarMenu->Items.size(), 1u);
        ASSERT_EQ(Panel.TitleBarMenu->Items[0].Label, "Reset to Defaults");
        Panel.TitleBarMenu->Items[0].Action();
    }

};
