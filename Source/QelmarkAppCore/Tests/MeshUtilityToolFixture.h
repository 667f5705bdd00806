/*
 * Gives the tests for the registered mesh tools a common way to build input and judge output.
 * SetUp readies the tool manager, the static makers produce meshes and material sets, and AddNamed
 * turns one of each into a scene object. A test then runs a tool, gathers the result with
 * MeshObjects or SelectedMeshObjects, and compares SurfaceOf before and after. That comparison
 * ignores how a tool renumbers triangles or material slots, so it shows whether geometry and
 * materials stayed where they were.
 */
#pragma once

// The headless application with the object tools registered under their palette names ("Combine",
// "Duplicate", "Split", "Weld", "Mat Util"), scene objects made of boxes with named materials, and
// what the tests read back: each triangle's world centroid with the name of its material.

#include "ModelingToolFixture.h"

#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "FrameworkUI/ZVInteractiveToolUI.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "DynamicMesh/DynamicMeshEditor.h"
#include "MeshScene/ZVMaterial.h"
#include "Tools/MaterialUtility/QKMaterialUtilityTool.h"
#include "Tools/MeshOps/QKCombineMeshesTool.h"
#include "Tools/MeshOps/QKDuplicateMeshesTool.h"
#include "Tools/MeshOps/QKSplitMeshesTool.h"
#include "Tools/MeshOps/QKWeldEdgesTool.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Tests derive from this class. It keeps no state of its own beyond PanelObject; the application,
// scene and tools come from the base fixture.
class FMeshUtilityToolFixture : public FModelingToolFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because Tools is used below.
        FModelingToolFixture::SetUp();
        // Class default objects outlive a single test, and a property set keeps its saved values
        // in the map of its default object. Without clearing, settings saved by a tool in one test
        // could turn up in the next.
        for (UInteractiveToolPropertySet* Defaults : std::initializer_list<UInteractiveToolPropertySet*>{
                 GetMutableDefault<UQKCombineMeshesToolSettings>(), GetMutableDefault<UQKSplitMeshesToolSettings>(),
                 GetMutableDefault<UQKWeldEdgesToolSettings>(), GetMutableDefault<UQKMaterialUtilityToolSettings>()})
            Defaults->CachedPropertiesMap.clear();
        UZVToolManager* Manager = Tools->GetToolManager();
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKCombineMeshesTool>(), "Combine", NewObject<UQKCombineMeshesToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKDuplicateMeshesTool>(), "Duplicate", NewObject<UQKDuplicateMeshesToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKSplitMeshesTool>(), "Split", NewObject<UQKSplitMeshesToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKWeldEdgesTool>(), "Weld", NewObject<UQKWeldEdgesToolBuilder>(GetTransientPackage()));
        Manager->RegisterToolTypeWithInfo(GetMutableDefault<UQKMaterialUtilityTool>(), "Mat Util", NewObject<UQKMaterialUtilityToolBuilder>(GetTransientPackage()));
    }

    /** A set of materials with these names, each with a 2 × 2 image of its own grey level. */
    static UZVMaterialSet* MakeMaterials(std::initializer_list<const char*> Names)
    {
        // Nothing here holds the set after the return, so hand it to an object or a strong pointer
        // before garbage is collected.
        auto* Set = NewObject<UZVMaterialSet>(GetTransientPackage());
        uint8 Level = 40;
        for (const char* Name : Names)
        {
            auto* Material = NewObject<UZVMaterial>(Set);
            Material->Name = Name;
            Material->BaseColorImage.Init(2, 2, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
            // Fills every byte, alpha included, so a pixel of the first material is 40, 40, 40,
            // 40.
            std::fill(Material->BaseColorImage.RawData.begin(), Material->BaseColorImage.RawData.end(), Level);
            // Levels run 40, 80, 120 up to 240 for the sixth name; the seventh wraps round to 24
            // (280 - 256), which is still distinct.
            Level = uint8(Level + 40);
            Set->Materials.push_back(Material);
        }
        return Set;
    }

    /** Mesh with material ids: triangle t gets t % NumMaterials. */
    static FDynamicMesh3 WithMaterialIDs(FDynamicMesh3 Mesh, int32 NumMaterials)
    {
        // Mesh is taken by value, so the caller's mesh stays unchanged. The attribute set must
        // exist before material ids can be enabled on it. NumMaterials must not be zero, since it
        // is the divisor below; with 3, triangles 0 to 4 get ids 0, 1, 2, 0, 1.
        Mesh.EnableAttributes();
        Mesh.Attributes()->EnableMaterialID();
        for (int32 TriangleID : Mesh.TriangleIndicesItr())
            Mesh.Attributes()->GetMaterialID()->SetValue(TriangleID, TriangleID % NumMaterials);
        return Mesh;
    }

    /** Boxes of half size 10 side by side along Y, Spacing apart, in one mesh (separate shells). */
    static FDynamicMesh3 MakeShells(int32 Count, double Spacing = 40.0)
    {
        FDynamicMesh3 Result = MakeBox(FVector3d(10, 10, 10), 2);
        // A copy is the source of each append, because Result itself grows in the loop. A Count of
        // 1 or less still returns this one box.
        const FDynamicMesh3 One = Result;
        for (int32 Shell = 1; Shell < Count; ++Shell)
        {
            UE::Geometry::FMeshIndexMappings Maps;
            // Spacing is measured from centre to centre: with 40, the third box is moved by 80
            // along Y, and neighbouring faces are 20 apart. Appending adds new vertices, so shells
            // stay unconnected even when a Spacing of 20 makes their faces touch.
            UE::Geometry::FDynamicMeshEditor(&Result).AppendMesh(
                &One, Maps, [&](int32, const FVector3d& P) { return P + FVector3d(0, Spacing * Shell, 0); });
        }
        return Result;
    }

    // Creates the object fully set up inside the creation callback. With null Materials,
    // SetMaterialSet is not called and the object keeps whatever set it was created with.
    UDynamicMeshSO* AddNamed(const char* Name, const FDynamicMesh3& Mesh, UZVMaterialSet* Materials,
                             const FTransform& Transform = FTransform::Identity)
    {
        return Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) {
            Created->InitializeFromMesh(App->GetWorld(), Mesh);
            Created->SetTransform(Transform);
            Created->EditName([&](FZVSceneObjectName& N) { N = FZVSceneObjectName{Name, -1}; });
            if (Materials)
                Created->SetMaterialSet(Materials);
        });
    }

    /** Every triangle as (world centroid rounded to 1e-3, material name) in sorted order: what the
        user sees, whatever the triangle and material numbering. */
    using FSurface = std::vector<std::tuple<long, long, long, std::string>>;
    // Takes several objects as one surface, so two objects before a merge can be compared directly
    // with the single one after it. Triangles that coincide are all kept, so a duplicated surface
    // shows up as repeated entries.
    static FSurface SurfaceOf(const std::vector<UDynamicMeshSO*>& Objects)
    {
        FSurface Surface;
        for (UDynamicMeshSO* Object : Objects)
        {
            const FTransform Transform = Object->GetTransform();
            const UZVMaterialSet* Set = Object->GetMaterialSet();
            Object->ProcessMesh([&](const FDynamicMesh3& Mesh) {
                for (int32 TriangleID : Mesh.TriangleIndicesItr())
                {
                    // World space makes the result independent of how a tool splits a position
                    // between vertices and transform.
                    const FVector3d C = Transform.TransformPosition(Mesh.GetTriCentroid(TriangleID));
                    // A mesh without material ids counts as using slot 0 throughout.
                    const int32 Slot = Mesh.HasAttributes() && Mesh.Attributes()->HasMaterialID()
                                           ? Mesh.Attributes()->GetMaterialID()->GetValue(TriangleID)
                                           : 0;
                    // A missing set, an id outside the set or an empty slot gives null, which is
                    // recorded as "(default)" instead of failing.
                    const UZVMaterial* Material = Set && Slot >= 0 && Slot < int32(Set->Materials.size()) ? Set->Materials[size_t(Slot)].Get() : nullptr;
                    // For example, a centroid X of 3.33333 becomes 3333, so small floating-point
                    // differences between two routes to the same triangle normally vanish.
                    Surface.emplace_back(std::lround(C.X * 1000), std::lround(C.Y * 1000), std::lround(C.Z * 1000),
                                         Material ? std::string(Material->Name) : std::string("(default)"));
                }
            });
        }
        std::sort(Surface.begin(), Surface.end());
        return Surface;
    }

    std::vector<UDynamicMeshSO*> MeshObjects() const
    {
        std::vector<UDynamicMeshSO*> Objects;
        Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) { Objects.push_back(Object); });
        return Objects;
    }
    // Selected objects that are not dynamic meshes are skipped, so the result can be shorter than
    // the selection.
    std::vector<UDynamicMeshSO*> SelectedMeshObjects() const
    {
        std::vector<UDynamicMeshSO*> Objects;
        for (UZVSceneObject* Object : Scene->GetSelection())
            if (auto* Mesh = Cast<UDynamicMeshSO>(Object))
                Objects.push_back(Mesh);
        return Objects;
    }
    static std::string NameOf(UDynamicMeshSO* Object) { return std::string(Object->GetName().BaseName); }

    /** Tool's panel as the tool-UI subsystem finds it (by the tool's class), built into a new control panel. */
    std::shared_ptr<ZV::ControlPanel> OpenPanel(UInteractiveTool* Tool)
    {
        UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
        auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
        if (!UI)
            return Panel;
        // Registration comes before the lookup, which finds the panel class by the tool's class.
        // When none is found, the returned panel stays empty.
        UI->RegisterToolUIClasses();
        PanelObject = UI->CreateToolUI(Tool->GetClass(), GetTransientPackage());
        if (PanelObject)
            PanelObject->InitializeUI(Tool, Panel);
        return Panel;
    }
    // Holds the tool's panel object strongly, so a garbage collection does not release it while
    // the test uses its widgets. A further OpenPanel call replaces it.
    TObjectPtr<UZVInteractiveToolUI> PanelObject;
};
