// A minimised window has no viewport size: tools still tick, so a background computation started
// before finishes and can be accepted, while nothing is drawn or routed.

#include "ToolsFrameworkFixture.h"

#include "Generators/SphereGenerator.h"
#include "Tools/ZVPlaneCutTool.h"

#include <chrono>
#include <thread>

TEST_F(FToolsFrameworkFixture, ABackgroundPreviewCompletesWhileTheWindowHasNoSize)
{
    // Settings cached on the shared default object outlive a single tool, so clearing them keeps
    // an earlier run's values out of this one.
    GetMutableDefault<UPlaneCutToolProperties>()->CachedPropertiesMap.clear();
    Tools->GetToolManager()->RegisterToolTypeWithInfo(GetMutableDefault<UZVPlaneCutTool>(), "Plane Cut",
                                                      NewObject<UZVPlaneCutToolBuilder>(GetTransientPackage()));
    UE::Geometry::FSphereGenerator Sphere;
    Sphere.Radius = 50.0;
    const UE::Geometry::FDynamicMesh3 Original(&Sphere.Generate());
    UDynamicMeshSO* Object = Scene->CreateDynamicMeshSO([&](UDynamicMeshSO* Created) { Created->InitializeFromMesh(App->GetWorld(), Original); });
    Scene->SetSelected(Object, false, true);
    auto* Tool = Cast<UZVPlaneCutTool>(Tools->BeginToolByName("Plane Cut"));
    ASSERT_NE(Tool, nullptr);

    // The tool has already begun with a normal viewport; only the frames from here on run with a
    // size of zero.
    Platform->ViewportSize = FIntPoint(0, 0);
    Frame();
    // The sleep gives the computation time and the frame lets the tool tick. 500 attempts of 5 ms
    // bound the sleeping at about 2.5 s, so a preview that never completes fails the assertion
    // below instead of hanging the test.
    for (int32 Attempt = 0; Attempt < 500 && !Tool->CanAccept(); ++Attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Frame();
    }
    ASSERT_TRUE(Tool->CanAccept()) << "the preview finished without a viewport";
    ASSERT_TRUE(Tools->AcceptActiveTool());
    int32 Triangles = 0;
    Object->ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) { Triangles = Mesh.TriangleCount(); });
    // A different triangle count shows that the accepted cut reached the scene object and was not
    // merely previewed.
    EXPECT_NE(Triangles, Original.TriangleCount());
    Platform->ViewportSize = FIntPoint(800, 600);
}
