// What the viewport shows of the scene's meshes, in the real application under Xvfb: imported
// textures and every material of a mesh, before and after saving and reopening the scene; the View
// menu's switches; the selection highlight and hiding; the view mode and stat commands the menus
// send; and an OBJ texture the right way up. Each picture is kept in Screenshots/ in the test's
// working folder.

#include "ModelGridAppUserSettings.h"
#include "ToolsFrameworkDemoGameModeBase.h"
#include "ZVGameInstance.h"
#include "ZVGameViewportClient.h"
#include "ZVInterfaceFont.h"
#include "WindowTestApplication.h"
#include "XvfbDisplay.h"

#include "Application/EngineApplication.h"
#include "DynamicMesh/DynamicMeshAttributeSet.h"
#include "Application/GlfwApplicationPlatform.h"
#include "Engine/Engine.h"
#include "MeshScene/DynamicMeshSO.h"
#include "Misc/Paths.h"
#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/ZVSceneSettings.h"
#include "MeshScene/ZVSceneSubsystem.h"
#include "OpenGLRenderer.h"
#include "RuntimeToolsFramework/RuntimeToolsFrameworkSubsystem.h"
#include "ScreenshotFiles.h"
#include "ZVPlatformSubsystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace
{
const char* const BoxTexturedPath = "/usr/share/assimp/models/glTF2/BoxTextured-glTF/BoxTextured.gltf";
const char* const SpiderPath = "/usr/share/assimp/models/OBJ/spider.obj";

/** Answers every open-file dialog with the file set last. */
class FScriptedOpenDialog : public IZVPlatformAPI
{
public:
    bool OpenFileDialog(const FString&, const FString&, const FString&, const FString&, std::vector<FString>& OutFiles,
                        int32&, uint32) override
    {
        OutFiles = {File};
        return true;
    }
    bool SaveFileDialog(const FString&, const FString&, const FString&, const FString&, FString&) override { return false; }
    bool SelectFolderDialog(const FString&, const FString&, FString&) override { return false; }
    FString File;
};

using FPixelTest = std::function<bool(const FColor&)>;

bool IsSkyBlue(const FColor& C) { return C.B > C.R + 50 && C.B > 120; }
bool IsGrassGreen(const FColor& C) { return C.G > C.R + 25 && C.G > C.B + 25; }
bool IsNeutralGrey(const FColor& C)
{
    return std::abs(C.R - C.G) < 10 && std::abs(C.G - C.B) < 10 && C.R > 90;
}
bool IsReddish(const FColor& C) { return C.R > C.B + 80 && C.R > C.G + 80; }
bool IsBluish(const FColor& C) { return C.B > C.R + 80 && C.B > C.G + 80; }
} // namespace

class FViewportWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Display.Start())
        {
            GTEST_SKIP() << "No Xvfb binary or display";
        }
        Folders = std::make_unique<FWindowTestUserFolders>("viewport");
        Root = Folders->Root();
        App = StartWindowApplication();
        ASSERT_NE(App, nullptr);
        Dialog = std::make_shared<FScriptedOpenDialog>();
        PushPlatformAPI(Dialog);
        App->RunFrames(5);
        Scene = UZVSceneSubsystem::GetInstance();
        Renderer = FOpenGLRenderer::Get();
        ASSERT_TRUE(Scene && Renderer);
        // Without the ground grid, everything but the object is the plain background.
        UZVSceneSettings::SetShowGrid(false);
        Renderer->GetGridSettings().bVisible = false;
    }
    void TearDown() override
    {
        if (App)
        {
            PopPlatformAPI();
            App->Shutdown();
        }
        Folders.reset();
    }

    /** Runs frames until Done or the time is up; false on time-out. */
    bool RunUntil(const std::function<bool()>& Done, int32 Seconds = 30)
    {
        const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
        while (!Done())
        {
            if (std::chrono::steady_clock::now() > GiveUp)
            {
                return false;
            }
            App->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    /** Imports through the "Import Mesh" tool and its file dialog, accepting once a result exists. */
    UDynamicMeshSO* Import(const FString& File)
    {
        const int32 Before = Scene->GetNumObjects();
        Dialog->File = File;
        URuntimeToolsFrameworkSubsystem* Tools = URuntimeToolsFrameworkSubsystem::GetInstance();
        EXPECT_TRUE(Tools && Tools->BeginToolByName("Import Mesh"));
        EXPECT_TRUE(RunUntil([Tools] { return Tools->CanAcceptActiveTool(); })) << "the tool computed a mesh";
        EXPECT_TRUE(Tools->AcceptActiveTool());
        EXPECT_TRUE(RunUntil([&] { return Scene->GetNumObjects() > Before && !Tools->HaveActiveTool(); }));
        return LastMeshObject();
    }

    UDynamicMeshSO* LastMeshObject() const
    {
        UDynamicMeshSO* Last = nullptr;
        Scene->ForEachDynamicMeshSO([&Last](UDynamicMeshSO* Object) { Last = Object; });
        return Last;
    }

    /** Saves the scene, opens it again from the file and returns its mesh object. */
    UDynamicMeshSO* SaveAndReopen()
    {
        const FString File((Root / "viewport.qmk").string());
        FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, File);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(File)));
        EXPECT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
        EXPECT_EQ(Scene->GetNumObjects(), 0);
        FZVSceneFileOperations::LoadScene(*Scene, File);
        App->RunFrames(3);
        EXPECT_EQ(Scene->GetNumObjects(), 1);
        return LastMeshObject();
    }

    /** Points the camera along the bounds' thinnest axis at their centre, filling the middle of the
        window, where no panel covers the view. */
    void Frame(const FBox& Bounds)
    {
        const FVector Extent = Bounds.GetExtent();
        FVector Axis(1, 0, 0);
        if (Extent.Y < Extent.X && Extent.Y <= Extent.Z) Axis = FVector(0, 1, 0);
        if (Extent.Z < Extent.X && Extent.Z < Extent.Y) Axis = FVector(0, 0, -1);
        const double Radius = std::max(Extent.Size(), 1.0);
        const FVector Eye = Bounds.GetCenter() - Axis * (Radius * 2.6);
        Renderer->ViewProvider = [Eye, Axis](FSceneViewDesc& View) {
            View.Location = Eye;
            View.Rotation = Axis.Rotation();
            View.FOVDegrees = 60.0f;
            return true;
        };
    }

    /** The whole viewport after the next frames, kept as Screenshots/Name. */
    std::vector<FColor> Capture(const char* Name)
    {
        App->RunFrames(3);
        std::vector<FColor> Result;
        Renderer->RequestPixelCapture(FIntRect(0, 0, 1 << 16, 1 << 16), [&](const std::vector<FColor>& Pixels, FIntPoint Size) {
            Result = Pixels;
            CaptureSize = Size;
        });
        App->RunFrames(1);
        EXPECT_EQ(Result.size(), size_t(CaptureSize.X) * size_t(CaptureSize.Y));
        std::filesystem::create_directories("Screenshots");
        SaveScreenshotPng(FString((std::filesystem::path("Screenshots") / Name).string()), Result, CaptureSize);
        return Result;
    }

    /** The middle third of the viewport in both directions, where the framed object lies and no
        panel sits. */
    template <typename F>
    void ForEachMiddlePixel(const std::vector<FColor>& Pixels, F&& Visit) const
    {
        for (int32 Y = CaptureSize.Y / 3; Y < CaptureSize.Y * 2 / 3; ++Y)
        {
            for (int32 X = CaptureSize.X / 3; X < CaptureSize.X * 2 / 3; ++X)
            {
                Visit(Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)], size_t(Y) * size_t(CaptureSize.X) + size_t(X));
            }
        }
    }
    size_t CountMiddle(const std::vector<FColor>& Pixels, const FPixelTest& Test) const
    {
        size_t Count = 0;
        ForEachMiddlePixel(Pixels, [&](const FColor& C, size_t) { Count += Test(C) ? 1 : 0; });
        return Count;
    }
    size_t CountChangedMiddle(const std::vector<FColor>& Before, const std::vector<FColor>& After) const
    {
        size_t Count = 0;
        ForEachMiddlePixel(After, [&](const FColor& C, size_t Index) {
            const FColor& B = Before[Index];
            Count += std::abs(C.R - B.R) + std::abs(C.G - B.G) + std::abs(C.B - B.B) > 24 ? 1 : 0;
        });
        return Count;
    }
    size_t CountChanged(const std::vector<FColor>& Before, const std::vector<FColor>& After) const
    {
        size_t Count = 0;
        for (size_t Index = 0; Index < std::min(Before.size(), After.size()); ++Index)
        {
            Count += Before[Index] != After[Index] ? 1 : 0;
        }
        return Count;
    }
    /** Pixels of the middle that differ from the empty scene's: the object's own. */
    size_t CountObjectPixels(const std::vector<FColor>& Pixels) const { return CountChangedMiddle(Empty, Pixels); }

    void CaptureEmpty()
    {
        Frame(FBox(FVector(-50, -50, -50), FVector(50, 50, 50)));
        Empty = Capture("empty.png");
    }

    FXvfbDisplay Display;
    std::unique_ptr<FWindowTestUserFolders> Folders;
    std::filesystem::path Root;
    std::unique_ptr<FEngineApplication> App;
    std::shared_ptr<FScriptedOpenDialog> Dialog;
    UZVSceneSubsystem* Scene = nullptr;
    FOpenGLRenderer* Renderer = nullptr;
    FIntPoint CaptureSize = FIntPoint(0, 0);
    std::vector<FColor> Empty;
};

TEST_F(FViewportWindowTest, ImportedTexturesAndEveryMaterialShowBeforeAndAfterReopening)
{
    if (!std::filesystem::is_regular_file(BoxTexturedPath) || !std::filesystem::is_regular_file(SpiderPath))
    {
        GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    struct FCase
    {
        const char* File;
        const char* Screenshot;
        std::function<void(const std::vector<FColor>&)> Check;
    };
    const FCase Cases[] = {
        {BoxTexturedPath, "box_textured",
         [this](const std::vector<FColor>& Pixels) {
             // The logo's sky and hills, where a box without its texture is white.
             EXPECT_GT(CountMiddle(Pixels, IsSkyBlue), 500u);
             EXPECT_GT(CountMiddle(Pixels, IsGrassGreen), 500u);
         }},
        {SpiderPath, "spider",
         [this](const std::vector<FColor>& Pixels) {
             // Legs, body, head and eyes each show their own image: hardly anything is left in the
             // untextured default grey, which every material after the first used to draw with.
             const size_t Object = CountObjectPixels(Pixels);
             EXPECT_GT(Object, 3000u);
             EXPECT_LT(CountMiddle(Pixels, IsNeutralGrey), Object / 10);
         }},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.File);
        ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
        CaptureEmpty();
        UDynamicMeshSO* Object = Import(Case.File);
        ASSERT_NE(Object, nullptr);
        Scene->ClearSelection();
        // Every material of the set draws its own slot.
        UZVMaterialSet* Set = Object->GetMaterialSet();
        ASSERT_NE(Set, nullptr);
        UDynamicMeshComponent* Component = Object->GetDynamicMeshComponent();
        ASSERT_GE(Component->GetNumMaterials(), int32(Set->Materials.size()));
        for (size_t Slot = 0; Slot < Set->Materials.size(); ++Slot)
        {
            EXPECT_EQ(Component->GetMaterial(int32(Slot)), Scene->FindOrCreateMaterialInstance(Set->Materials[Slot].Get())) << Slot;
        }
        Frame(Object->GetBounds());
        Case.Check(Capture((FString(Case.Screenshot) + ".png").c_str()));

        UDynamicMeshSO* Reopened = SaveAndReopen();
        ASSERT_NE(Reopened, nullptr);
        Frame(Reopened->GetBounds());
        Case.Check(Capture((FString(Case.Screenshot) + "_reopened.png").c_str()));
    }
}

TEST_F(FViewportWindowTest, ViewSwitchesSelectionAndHidingChangeTheObjectsPixels)
{
    if (!std::filesystem::is_regular_file(SpiderPath))
    {
        GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    CaptureEmpty();
    UDynamicMeshSO* Object = Import(SpiderPath);
    ASSERT_NE(Object, nullptr);
    Scene->ClearSelection();
    const auto ApplyView = [this] { Scene->ApplyViewSettingsToMaterials(); };
    struct FCase
    {
        const char* Screenshot;
        std::function<void(bool bOn)> Switch;
        std::function<void(const std::vector<FColor>& Off, const std::vector<FColor>& On)> Check;
    };
    const auto Changes = [this](const std::vector<FColor>& Off, const std::vector<FColor>& On) {
        EXPECT_GT(CountChangedMiddle(Off, On), CountObjectPixels(Off) / 10);
    };
    const FCase Cases[] = {
        {"wireframe.png", [&](bool bOn) { UZVSceneSettings::SetShowWireframe(bOn); ApplyView(); },
         [this, Changes](const std::vector<FColor>& Off, const std::vector<FColor>& On) {
             Changes(Off, On);
             const auto Dark = [](const FColor& C) { return C.R + C.G + C.B < 60; };
             EXPECT_GT(CountMiddle(On, Dark), CountMiddle(Off, Dark) + 200) << "the wire lines";
         }},
        {"group_colors.png",
         [&](bool bOn) {
             UZVSceneSettings::SetMeshColorOverrideMode(bOn ? EZVMeshColorOverrideMode::FaceGroups : EZVMeshColorOverrideMode::None);
             ApplyView();
         },
         Changes},
        {"flat_shading.png", [&](bool bOn) { UZVSceneSettings::SetFlatShading(bOn); ApplyView(); }, Changes},
        {"selected.png", [&](bool bOn) { bOn ? Scene->SetSelected(Object) : Scene->ClearSelection(); }, Changes},
        {"hidden.png", [&](bool bOn) { Object->SetVisible(!bOn); },
         [this](const std::vector<FColor>&, const std::vector<FColor>& On) { EXPECT_LT(CountObjectPixels(On), 50u); }},
    };
    Frame(Object->GetBounds());
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Screenshot);
        // The flat-shading switch starts from smooth shading, the others from off.
        const bool bStartOn = FString(Case.Screenshot) == "flat_shading.png" && UZVSceneSettings::GetFlatShading();
        Case.Switch(bStartOn);
        const std::vector<FColor> Off = Capture((FString("before_") + Case.Screenshot).c_str());
        Case.Switch(!bStartOn);
        const std::vector<FColor> On = Capture(Case.Screenshot);
        Case.Check(Off, On);
        Case.Switch(bStartOn);
        EXPECT_LT(CountChangedMiddle(Off, Capture((FString("after_") + Case.Screenshot).c_str())), 50u) << "switched back";
    }
}

TEST_F(FViewportWindowTest, ShowWireframeDrawsTheWireOnTheSampleBunnyFromTheStartAndUnderItsKey)
{
    // The setting starts on, so the wire is there at once; W (the menu item's key) takes it off and
    // puts it back.
    CaptureEmpty();
    ASSERT_TRUE(UZVSceneSettings::GetShowWireframe());
    UDynamicMeshSO* Bunny = Import(FPaths::Combine(FPaths::ProjectContentDir(), "SampleOBJFiles", "bunny.obj"));
    ASSERT_NE(Bunny, nullptr);
    Scene->ClearSelection();
    Frame(Bunny->GetBounds());
    const auto Dark = [](const FColor& C) { return C.R + C.G + C.B < 60; };
    const auto PressW = [this] {
        for (const EApplicationInputEventType Type : {EApplicationInputEventType::KeyDown, EApplicationInputEventType::KeyUp})
        {
            SendWindowInput(Type, "W", FVector2D(640, 360));
            App->RunFrames(1);
        }
    };
    const std::vector<FColor> Wired = Capture("bunny_wire.png");
    PressW();
    ASSERT_FALSE(UZVSceneSettings::GetShowWireframe());
    const std::vector<FColor> Plain = Capture("bunny_plain.png");
    EXPECT_GT(CountMiddle(Wired, Dark), CountMiddle(Plain, Dark) + 500) << "the wire lines at start";
    EXPECT_GT(CountChangedMiddle(Plain, Wired), CountObjectPixels(Plain) / 10);
    PressW();
    EXPECT_GT(CountMiddle(Capture("bunny_wire_again.png"), Dark), CountMiddle(Plain, Dark) + 500) << "the wire lines again";
}

namespace
{
/** A trapezoid in the file's XY plane, its short edge on top (y = 50, "vt" v = 1), with a map_Kd image
    whose top half is red and bottom half blue: shown upright, the short edge's half is red. */
FString WriteUprightTrapezoid(const std::filesystem::path& Folder)
{
    std::vector<FColor> Image(16 * 16);
    for (size_t Index = 0; Index < Image.size(); ++Index)
    {
        Image[Index] = Index < Image.size() / 2 ? FColor(255, 0, 0, 255) : FColor(0, 0, 255, 255);
    }
    EXPECT_TRUE(SaveScreenshotPng(FString((Folder / "halves.png").string()), Image, FIntPoint(16, 16)));
    std::ofstream(Folder / "quad.mtl") << "newmtl Halves\nKd 1 1 1\nmap_Kd halves.png\n";
    std::ofstream(Folder / "quad.obj") << "mtllib quad.mtl\n"
                                          "v -50 -50 0\nv 50 -50 0\nv 20 50 0\nv -20 50 0\n"
                                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                          "usemtl Halves\nf 1/1 2/2 3/3 4/4\n";
    return FString((Folder / "quad.obj").string());
}

/** The world point of the mesh's surface at texture coordinate UV; false when no triangle covers it. */
bool WorldPointAtUV(UDynamicMeshSO& Object, const FVector2f& UV, FVector& OutPoint)
{
    bool bFound = false;
    const FTransform Transform = Object.GetTransform();
    Object.ProcessMesh([&](const UE::Geometry::FDynamicMesh3& Mesh) {
        const auto* UVs = Mesh.Attributes()->PrimaryUV();
        for (const int32 TriangleID : Mesh.TriangleIndicesItr())
        {
            if (bFound || !UVs->IsSetTriangle(TriangleID))
            {
                continue;
            }
            const UE::Geometry::FIndex3i E = UVs->GetTriangle(TriangleID);
            const UE::Geometry::FIndex3i V = Mesh.GetTriangle(TriangleID);
            const FVector2f A = UVs->GetElement(E.A);
            const FVector2f B = UVs->GetElement(E.B);
            const FVector2f C = UVs->GetElement(E.C);
            const float Area = (B.X - A.X) * (C.Y - A.Y) - (C.X - A.X) * (B.Y - A.Y);
            if (std::abs(Area) < 1e-8f)
            {
                continue;
            }
            const float WB = ((UV.X - A.X) * (C.Y - A.Y) - (C.X - A.X) * (UV.Y - A.Y)) / Area;
            const float WC = ((B.X - A.X) * (UV.Y - A.Y) - (UV.X - A.X) * (B.Y - A.Y)) / Area;
            constexpr float Slack = 1e-4f;  // points on an edge belong to either side
            if (WB < -Slack || WC < -Slack || WB + WC > 1 + Slack)
            {
                continue;
            }
            const FVector Local = Mesh.GetVertex(V.A) * double(1 - WB - WC) + Mesh.GetVertex(V.B) * double(WB) + Mesh.GetVertex(V.C) * double(WC);
            OutPoint = Transform.TransformPosition(Local);
            bFound = true;
        }
    });
    return bFound;
}
} // namespace

TEST_F(FViewportWindowTest, AnOBJTextureShowsItsTopHalfAtTheTopOfItsFace)
{
    UDynamicMeshSO* Object = Import(WriteUprightTrapezoid(Root));
    ASSERT_NE(Object, nullptr);
    Scene->ClearSelection();
    Frame(Object->GetBounds());
    const std::vector<FColor> Pixels = Capture("obj_upright.png");
    const auto PointAt = [&](float U, float V) {
        FVector World(0, 0, 0);
        EXPECT_TRUE(WorldPointAtUV(*Object, FVector2f(U, V), World)) << U << " " << V;
        return World;
    };
    // The file's top edge ("vt" v = 1, the short one) is the mesh's v = 0, the image's top row.
    const double TopEdge = (PointAt(0, 0) - PointAt(1, 0)).Size(), BottomEdge = (PointAt(0, 1) - PointAt(1, 1)).Size();
    EXPECT_NEAR(TopEdge / BottomEdge, 0.4, 0.05);
    const auto ColorAt = [&](const FVector& World) {
        FVector2D Pixel;
        EXPECT_TRUE(Renderer->GetLastView().ProjectWorldToPixel(World, Pixel));
        const int32 X = std::clamp(int32(Pixel.X), 0, CaptureSize.X - 1), Y = std::clamp(int32(Pixel.Y), 0, CaptureSize.Y - 1);
        return Pixels[size_t(Y) * size_t(CaptureSize.X) + size_t(X)];
    };
    EXPECT_TRUE(IsReddish(ColorAt(PointAt(0.5f, 0.2f)))) << "near the short edge";
    EXPECT_TRUE(IsBluish(ColorAt(PointAt(0.5f, 0.8f)))) << "near the long edge";
}

TEST_F(FViewportWindowTest, ViewModeAndStatCommandsOfTheMenusChangeThePicture)
{
    UDynamicMeshSO* Object = Import(WriteUprightTrapezoid(Root));
    ASSERT_NE(Object, nullptr);
    Scene->ClearSelection();
    Frame(Object->GetBounds());
    // The commands Debug > View Mode > "Visibility Collision", "Toggle Show FPS" and "Show Stats" send.
    const char* const Commands[] = {"viewmode collisionvisibility", "stat fps", "stat unit"};
    std::vector<FColor> Before = Capture("before_commands.png");
    for (const char* Command : Commands)
    {
        SCOPED_TRACE(Command);
        ASSERT_TRUE(GEngine && GEngine->Exec(App->GetWorld(), Command)) << "as the menu items run it";
        const std::vector<FColor> After = Capture((FString(Command).Replace(" ", "_") + ".png").c_str());
        EXPECT_GT(CountChanged(Before, After), 300u);
        Before = After;
    }
}
