/*
 * Follows the font atlas of a context manager through its life: built when first needed, replaced
 * when the display scale or the font builder changes, and otherwise reused. FrameFont draws one
 * frame and reports the font that ImGui really used, while a counter on the build event tells a
 * rebuild from a reuse. Custom fonts are expected behind the interface font in each new atlas.
 */
#include "Engine/World.h"
#include "ImGuiContextManager.h"
#include "ImGuiDelegates.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "UObject/ObjectGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
const FString RobotoPath = FString(QELMARK_RUNTIME_CONTENT_DIR) + "/Roboto-Medium.ttf";

// The application's choice: Roboto at 26 pixels when the content has it, else the built-in font.
void AddInterfaceFont(ImFontAtlas& Atlas, float DisplayScale)
{
    ImFontConfig Config;
    // This size matters for the built-in font only, because the file call below passes its own 26
    // pixels.
    Config.SizePixels = std::ceil(13.0f * DisplayScale);
    if (FPaths::FileExists(RobotoPath))
    {
        Atlas.AddFontFromFileTTF(RobotoPath.c_str(), 26.0f, &Config);
    }
    else
    {
        Atlas.AddFontDefault(&Config);
    }
}

class FImGuiFontAtlas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World = UWorld::CreateWorld("FontAtlasWorld");
        // Subscribed before anything is drawn, so Builds counts from the manager's first atlas.
        Manager.OnFontAtlasBuilt.AddLambda([this] { ++Builds; });
    }
    void TearDown() override
    {
        World->MarkAsGarbage();
        CollectGarbage();
        FImGuiDelegates::RemoveDeadWorlds();
    }

    /** The font and its size that a frame of the world draws with. */
    std::pair<ImFont*, float> FrameFont()
    {
        std::pair<ImFont*, float> Seen{nullptr, 0.0f};
        // The callback writes to a local by reference, so it has to be removed before the function
        // returns; a later frame would otherwise write to a dead variable.
        const FDelegateHandle Handle =
            FImGuiDelegates::OnWorldDraw(World).AddLambda([&] { Seen = {ImGui::GetFont(), ImGui::GetFontSize()}; });
        Manager.DrawWorldFrame(World, FVector2D(640, 480), 0.0f);
        FImGuiDelegates::OnWorldDraw(World).Remove(Handle);
        return Seen;
    }

    TObjectPtr<UWorld> World;
    FImGuiContextManager Manager;
    int32 Builds = 0;
};
} // namespace

TEST_F(FImGuiFontAtlas, TheBuiltInFontScalesWithTheDisplayRoundedUp)
{
    // The size is 13 times the scale, rounded up: 1.25 gives 16.25 and so 17, 1.5 gives 19.5 and
    // so 20. A negative scale ends up at the unscaled 13.
    const std::pair<float, float> Cases[] = {{1.0f, 13.0f}, {1.25f, 17.0f}, {1.5f, 20.0f}, {-2.0f, 13.0f}};
    for (const auto& [Scale, Pixels] : Cases)
    {
        Manager.SetDisplayScale(Scale);
        EXPECT_FLOAT_EQ(FrameFont().second, Pixels) << Scale;
    }
}

TEST_F(FImGuiFontAtlas, TheFontBuilderChoosesRobotoFromTheRuntimeContent)
{
    ASSERT_TRUE(FPaths::FileExists(RobotoPath)) << "the build copies the interface font into Content/RuntimeContent";
    Manager.SetDisplayScale(2.0f);
    // Draws once so that an atlas exists; the new builder then has something to replace, and does
    // so without waiting for a frame.
    FrameFont();
    const int32 BuildsBefore = Builds;
    Manager.SetFontAtlasBuilder(AddInterfaceFont);
    EXPECT_EQ(Builds, BuildsBefore + 1) << "a new builder replaces a built atlas";

    const auto [Font, Size] = FrameFont();
    ASSERT_GT(Manager.GetFontAtlas().Fonts.Size, 0);
    EXPECT_EQ(Font, Manager.GetFontAtlas().Fonts[0]);
    EXPECT_FLOAT_EQ(Size, 26.0f);
    // The size cannot tell the fonts apart here, as the built-in one at scale 2 also has 26
    // pixels; the name can.
    EXPECT_NE(std::string(Font->GetDebugName()).find("Roboto-Medium.ttf"), std::string::npos);
}

TEST_F(FImGuiFontAtlas, ABuiltAtlasIsNotBuiltAgain)
{
    Manager.BuildFontAtlas(Manager.GetCustomFonts());
    ImFontAtlas* Atlas = &Manager.GetFontAtlas();
    const int32 Fonts = Atlas->Fonts.Size;
    Manager.BuildFontAtlas(Manager.GetCustomFonts());
    FrameFont();
    // One build has to serve both explicit requests and the frame. The address and the font count
    // below also rule out a second atlas or fonts added twice.
    EXPECT_EQ(Builds, 1);
    EXPECT_EQ(&Manager.GetFontAtlas(), Atlas);
    EXPECT_EQ(Atlas->Fonts.Size, Fonts);
}

TEST_F(FImGuiFontAtlas, AScaleChangedDuringAFrameReplacesTheAtlasBeforeTheNextOne)
{
    FrameFont();
    ImFontAtlas* Before = &Manager.GetFontAtlas();
    // The scale changes while the current frame is using the atlas, so the replacement has to wait
    // until the next frame starts.
    const FDelegateHandle Handle = FImGuiDelegates::OnWorldDraw(World).AddLambda([&] { Manager.SetDisplayScale(1.5f); });
    Manager.DrawWorldFrame(World, FVector2D(640, 480), 0.0f);
    FImGuiDelegates::OnWorldDraw(World).Remove(Handle);
    EXPECT_EQ(&Manager.GetFontAtlas(), Before) << "the atlas is locked while a frame is drawn";

    EXPECT_FLOAT_EQ(FrameFont().second, 20.0f);
    EXPECT_NE(&Manager.GetFontAtlas(), Before);
    // The world's existing context must be pointed at the new atlas too, or it would go on using
    // the replaced one.
    EXPECT_EQ(Manager.GetWorldContext(World)->GetIO().Fonts, &Manager.GetFontAtlas());
}

TEST_F(FImGuiFontAtlas, CustomFontsAreAddedByNameAndSurviveRebuilds)
{
    std::ifstream File(RobotoPath, std::ios::binary);
    ASSERT_TRUE(File.good());
    std::vector<char> Data((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    auto Config = std::make_shared<ImFontConfig>();
    // The configuration refers to the vector's memory, so Data must stay alive and unchanged
    // through the rebuilds below.
    Config->FontData = Data.data();
    Config->FontDataSize = static_cast<int>(Data.size());
    Config->SizePixels = 18.0f;
    Manager.AddCustomFont("Heading", Config);
    // A name without a configuration is skipped, which is why the atlas holds 2 fonts and not 3.
    Manager.AddCustomFont("Missing", nullptr);

    for (const float Scale : {1.0f, 1.25f, 1.5f})
    {
        Manager.SetDisplayScale(Scale);
        FrameFont();
        ImFontAtlas& Atlas = Manager.GetFontAtlas();
        ASSERT_EQ(Atlas.Fonts.Size, 2) << "the interface font, then each custom font with a configuration";
        EXPECT_STREQ(Atlas.Fonts[1]->GetDebugName(), "Heading");
        // Custom fonts keep their own size while the interface font grows through 13, 17 and 20
        // pixels.
        EXPECT_FLOAT_EQ(Atlas.Fonts[1]->FontSize, 18.0f);
    }
    // ImGui's default is that an atlas owns and frees its font data. These bytes belong to a
    // vector and serve several atlases in turn, so the caller's configuration has to keep its
    // pointer.
    EXPECT_EQ(Config->FontData, Data.data()) << "the caller still owns the font data";
}
