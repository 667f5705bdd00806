/*
 * Chooses the interface font for an atlas and registers that choice with the ImGui context
 * manager, whose builder callback passes in the atlas and display scale.
 */
#include "ZVInterfaceFont.h"

#include "ImGuiModule.h"
#include "Misc/Paths.h"

#include "imgui.h"

#include <cmath>
#include <filesystem>

namespace
{
constexpr float BuiltInFontPixels = 13.0f;
// The font file is drawn this high at display scale 1, and higher on denser screens.
constexpr float InterfaceFontPixels = 26.0f;
}

void AddInterfaceFont(ImFontAtlas& Atlas, float DisplayScale, const FString& ContentDir)
{
    ImFontConfig Config;
    // Rounded up to whole pixels: at scale 1.25 the built-in font gets 16.25, so 17, and the font
    // file below 32.5, so 33.
    Config.SizePixels = std::ceil(BuiltInFontPixels * DisplayScale);
    const std::filesystem::path FontPath =
        std::filesystem::path(std::string(ContentDir)) / "RuntimeContent" / "Roboto-Medium.ttf";
    std::error_code Error;
    // An error while checking the path also counts as a missing file instead of throwing.
    if (std::filesystem::is_regular_file(FontPath, Error))
    {
        Atlas.AddFontFromFileTTF(FontPath.string().c_str(), std::ceil(InterfaceFontPixels * DisplayScale), &Config);
        return;
    }
    Atlas.AddFontDefault(&Config);
}

void InstallInterfaceFont()
{
    FImGuiModule::Get().GetContextManager().SetFontAtlasBuilder(
        [](ImFontAtlas& Atlas, float DisplayScale) { AddInterfaceFont(Atlas, DisplayScale, FPaths::ProjectContentDir()); });
}
