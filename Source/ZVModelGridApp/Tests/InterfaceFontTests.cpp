// The interface font: the shipped TrueType font at 26 pixels times the display scale when it is
// there, the built-in font at 13 times the scale otherwise.

#include "ZVInterfaceFont.h"

#include "imgui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Loads the font into a fresh atlas of its own, so one case can't leave a font behind for the
// next. When no font was added it returns 0 and leaves bOutBuiltIn untouched, so the caller has to
// initialise it.
float FirstFontSize(float DisplayScale, const FString& ContentDir, bool& bOutBuiltIn)
{
    ImFontAtlas Atlas;
    AddInterfaceFont(Atlas, DisplayScale, ContentDir);
    EXPECT_EQ(Atlas.Fonts.Size, 1);
    // EXPECT_EQ records a failure but carries on, so this return keeps the indexing of
    // ConfigData[0] and Fonts[0] below off empty arrays.
    if (Atlas.Fonts.Size == 0)
    {
        return 0.0f;
    }
    unsigned char* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    // Asking for the texture builds the atlas, which has to happen before FontSize is read. The
    // pixels stay owned by the atlas.
    Atlas.GetTexDataAsRGBA32(&Pixels, &Width, &Height);
    // ImGui puts the pixel size into the built-in font's name as well, so only the prefix is
    // compared.
    bOutBuiltIn = std::string(Atlas.ConfigData[0].Name).starts_with("ProggyClean");
    return Atlas.Fonts[0]->FontSize;
}

TEST(InterfaceFont, BothFontsAreSizedByTheDisplayScale)
{
    const std::filesystem::path Empty =
        std::filesystem::temp_directory_path() / ("qelmark_font_" + std::to_string(::getpid())) / "";
    std::filesystem::create_directories(Empty);
    const FString WithFont = QELMARK_BUILD_CONTENT_DIR;
    const bool bHaveFontFile =
        std::filesystem::is_regular_file(std::filesystem::path(std::string(WithFont)) / "RuntimeContent" / "Roboto-Medium.ttf");

    struct FCase
    {
        const char* Label;
        float Scale;
        bool bWithFile;
        float ExpectedSize;
        bool bExpectBuiltIn;
    };
    // Sizes round up, not to the nearest: 26 * 1.25 = 32.5 gives 33, and 13 * 1.25 = 16.25 gives
    // 17.
    const FCase Cases[] = {
        {"file, scale 2", 2.0f, true, 52.0f, false},
        {"file, scale 1.25 rounds up", 1.25f, true, 33.0f, false},
        {"file, scale 1", 1.0f, true, 26.0f, false},
        {"no file, scale 2", 2.0f, false, 26.0f, true},
        {"no file, scale 1.25 rounds up", 1.25f, false, 17.0f, true},
        {"no file, scale 1", 1.0f, false, 13.0f, true},
    };
    for (const FCase& Case : Cases)
    {
        if (Case.bWithFile && !bHaveFontFile)
        {
            continue;  // fonts-roboto-unhinted is not installed: the build warned about it
        }
        bool bBuiltIn = false;
        const float Size = FirstFontSize(Case.Scale, Case.bWithFile ? WithFont : FString(Empty.string()), bBuiltIn);
        EXPECT_FLOAT_EQ(Size, Case.ExpectedSize) << Case.Label;
        EXPECT_EQ(bBuiltIn, Case.bExpectBuiltIn) << Case.Label;
    }
    std::filesystem::remove_all(Empty);
}
} // namespace
