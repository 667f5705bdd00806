// The "Make Solid" panel's widgets.

#include "Tools/MakeSolid/ZVMakeSolidToolUI.h"

#include "Tools/MakeSolid/ZVMakeSolidTool.h"
#include "Tools/ZVToolPanelUtils.h"
#include "UObject/Reflection.h"
#include "ZorvaneUI/ControlPanel.h"
#include "ZorvaneUI/WidgetFactory.h"

BEGIN_OBJECT_CLASS(UZVMakeSolidToolUI, "RuntimeToolsSystem")
END_OBJECT_CLASS()

using namespace ZV::WidgetFactory;

// Builds the panel from the tool's two property sets. Widgets and conditions hold pointers into
// those sets, which must therefore outlive them.
void UZVMakeSolidToolUI::Initialize(UZVMakeSolidTool* Tool, std::shared_ptr<ZV::ControlPanel> Panel)
{
    SetControlPanel(Panel);
    // The tool's property sets must exist by now; otherwise the panel is stored but stays empty.
    if (!Tool || !Panel || !Tool->VoxProperties || !Tool->SolidifyProperties)
        return;
    UVoxelProperties* Voxels = Tool->VoxProperties.Get();
    UVoxelSolidifyMeshesToolProperties* Solidify = Tool->SolidifyProperties.Get();

    Panel->AddSection("Solidify Options");
    // With a longest side of 200 units, a resolution of 100 means voxels of about 2 units. The
    // cost climbs steeply: going from 256 to 1024 multiplies the cells of a cubic grid by 64.
    Panel->AddWidget(SliderInt32("Resolution", &Voxels->VoxelCount, {8, 256}, {8, 1024}, {})
                         .SetTooltip("Grid Resolution along the longest bounding-box axis")
                         .Get());
    // The winding number is about 1 inside a closed mesh and 0 outside, with values between near
    // holes. A point at 0.6 is inside with a threshold of 0.5 but outside with 0.7.
    Panel->AddWidget(SliderDouble("Winding Thresh", &Solidify->WindingThreshold, {0.1, 0.9}, {-10.0, 10.0}, {})
                         .SetTooltip("Winding Thresh controls how inside/outside will be determined around holes in "
                                     "the mesh (larger = less inside). Isocontour of the Fast Winding field.")
                         .Get());
    Panel->AddWidget(Checkbox("Thicken Shells", &Solidify->bApplyThickenShells, {})
                         .SetTooltip("Thicken open shells, rather than attempting to interpolate holes with the Fast "
                                     "Winding Number")
                         .Get());
    // The condition reads the checkbox's field each time it is called, so it follows later changes
    // to "Thicken Shells".
    Panel->AddWidget(SliderDouble("Thickness", &Solidify->ThickenShells, {0.1, 100.0}, {0.001, 1000.0},
                                  [Solidify]() { return Solidify->bApplyThickenShells; })
                         .Get());

    Panel->AddSection("Filtering");
    // Ticking the box removes the internal parts; the label alone could be read as keeping them.
    Panel->AddWidget(Checkbox("Internal Parts", &Voxels->bRemoveInternalSurfaces, {})
                         .SetTooltip("Remove disconnected mesh parts fully enclosed by other mesh parts")
                         .Get());
    // The value is the cube root of a volume, so it reads as an edge length: 10 stands for a
    // volume of 1000.
    Panel->AddWidget(SliderDouble("Small Parts", &Voxels->CubeRootMinComponentVolume, {0.0, 100.0}, {0.0, 1000.0}, {})
                         .SetTooltip("Remove small disconnected mesh parts")
                         .Get());

    Panel->AddSection("Simplification");
    Panel->AddWidget(Checkbox("Simplify", &Voxels->bAutoSimplify, {})
                         .SetTooltip("Simplify the resulting mesh based on a Geometric Deviation tolerance")
                         .Get());
    // The tolerance scales with the grid: a factor of 0.5 with voxels of 2 units allows a
    // deviation of 1 unit, and raising the resolution tightens it. The condition ties the slider
    // to "Simplify".
    Panel->AddWidget(SliderDouble("Simplify Tol", &Voxels->SimplifyMaxErrorFactor, {0.1, 5.0}, {0.001, 10.0},
                                  [Voxels]() { return Voxels->bAutoSimplify; })
                         .SetTooltip("Geometric Tolerance used for Simplification (multiple of voxel size)")
                         .Get());
    ZV::SetResetToDefaultsMenu(*Panel, Tool);
}
