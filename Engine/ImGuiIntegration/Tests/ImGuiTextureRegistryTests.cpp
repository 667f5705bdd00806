/*
 * Checks the handles under which textures are registered by name. The ids that ImGui carries
 * belong to the registry and become OpenGL names only when they are resolved, so replacing,
 * releasing or destroying a texture affects ids already handed out. The fixture's resolver answers
 * 77 for its one engine texture and 0 for others, which makes the expected results easy to
 * recognise.
 */
#include "ImGuiModule.h"
#include "ImGuiTextureRegistry.h"
#include "UObject/Object.h"
#include "UObject/ObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
uintptr_t AsValue(ImTextureID Id) { return reinterpret_cast<uintptr_t>(Id); }

class FImGuiTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Module = &FImGuiModule::Get();
        Module->SetEngineTextureResolver([this](const UObject* Texture) { return Texture == EngineTexture ? 77u : 0u; });
        EngineTexture = NewObject<UObject>();
        // Rooted so that garbage collection leaves the object alone until a test or TearDown marks
        // it as garbage.
        EngineTexture->AddToRoot();
    }
    void TearDown() override
    {
        // The resolver captures the fixture, while the module outlives it, so it has to be cleared
        // here.
        Module->SetEngineTextureResolver(nullptr);
        // Null when the test has already destroyed the texture itself.
        if (EngineTexture)
        {
            EngineTexture->MarkAsGarbage();
        }
    }
    FImGuiModule* Module = nullptr;
    UObject* EngineTexture = nullptr;
};
} // namespace

TEST_F(FImGuiTextures, HandlesStayValidWhileTheirNameHoldsALiveTexture)
{
    const FImGuiTextureHandle Engine = Module->RegisterTexture("QKStamp_Rock_0x1", EngineTexture);
    const FImGuiTextureHandle OpenGL = Module->RegisterTexture("Preview", 12u);
    ASSERT_TRUE(Engine.IsValid());
    ASSERT_TRUE(OpenGL.IsValid());
    EXPECT_EQ(Module->FindTextureHandle("QKStamp_Rock_0x1"), Engine);
    EXPECT_NE(Engine.GetTextureId(), OpenGL.GetTextureId());

    const FImGuiTextureHandle Replaced = Module->RegisterTexture("Preview", 13u);
    EXPECT_EQ(Replaced, OpenGL) << "a name keeps its handle when its texture is replaced";
    // The id given out for 12 now resolves to 13, so a draw command that holds it shows the new
    // texture.
    EXPECT_EQ(AsValue(Module->GetTextureRegistry().ResolveTextureId(OpenGL.GetTextureId())), 13u);

    Module->ReleaseTexture(OpenGL);
    EXPECT_FALSE(OpenGL.IsValid());
    EXPECT_FALSE(Module->FindTextureHandle("Preview").IsValid());
    const FImGuiTextureHandle Again = Module->RegisterTexture("Preview", 13u);
    // The new registration has the same name and the same texture 13, yet the old handle must not
    // match it.
    Module->ReleaseTexture(OpenGL);
    EXPECT_TRUE(Again.IsValid()) << "releasing a stale handle leaves a later registration alone";
    Module->ReleaseTexture(Again);

    EngineTexture->MarkAsGarbage();
    EngineTexture = nullptr;
    // No release was called; the handle notices by itself that the object is gone.
    EXPECT_FALSE(Engine.IsValid()) << "a destroyed engine texture invalidates its handle";
    EXPECT_EQ(Module->GetTextureRegistry().ResolveTextureId(Engine.GetTextureId()), nullptr);
    Module->ReleaseTexture(Engine);
}

TEST_F(FImGuiTextures, NothingIsRegisteredForAMissingNameOrTexture)
{
    EXPECT_FALSE(Module->RegisterTexture(NAME_None, EngineTexture).IsValid());
    // The cast selects the overload for engine textures; the 0u below selects the one for OpenGL
    // names, where 0 means no texture.
    EXPECT_FALSE(Module->RegisterTexture("NoTexture", static_cast<UObject*>(nullptr)).IsValid());
    EXPECT_FALSE(Module->RegisterTexture("NoName", 0u).IsValid());
    EXPECT_FALSE(Module->FindTextureHandle("NoTexture").IsValid());
    EXPECT_FALSE(FImGuiTextureHandle().IsValid());
}

TEST_F(FImGuiTextures, DrawCommandsGetTheOpenGLNamesOfTheirTextures)
{
    const FImGuiTextureHandle Engine = Module->RegisterTexture("Engine", EngineTexture);
    const FImGuiTextureHandle Released = Module->RegisterTexture("Released", 5u);
    Module->ReleaseTexture(Released);

    ImDrawList List(nullptr);
    // This id did not come from the registry, as with a font texture whose OpenGL name is used
    // directly.
    const ImTextureID FontTexture = reinterpret_cast<ImTextureID>(uintptr_t(3));
    for (const ImTextureID Id : {Engine.GetTextureId(), Released.GetTextureId(), FontTexture})
    {
        ImDrawCmd Command;
        Command.TextureId = Id;
        List.CmdBuffer.push_back(Command);
    }
    ImDrawList* Lists[] = {&List};
    ImDrawData DrawData;
    DrawData.CmdLists = Lists;
    DrawData.CmdListsCount = 1;
    // Rewrites the ids in place, inside the command buffer of List: the engine texture becomes 77,
    // the released one 0, and the unregistered 3 stays.
    Module->GetTextureRegistry().ResolveDrawData(DrawData);

    EXPECT_EQ(AsValue(List.CmdBuffer[0].TextureId), 77u);
    EXPECT_EQ(AsValue(List.CmdBuffer[1].TextureId), 0u) << "a released texture draws as nothing, never as a stale id";
    EXPECT_EQ(AsValue(List.CmdBuffer[2].TextureId), 3u) << "other textures pass through";
    DrawData.CmdLists = nullptr;
    Module->ReleaseTexture(Engine);
}
