// Mesh files dropped on the window become imports; other files are ignored.

#include "QKMeshFileDropHandler.h"
#include "QelmarkAppSubsystem.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/GlfwApplicationPlatform.h"
#include "UObject/Package.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

namespace
{
// What the handler passed to its import callback, kept for checking after the broadcast.
struct FImportCall
{
    FString Path;
    bool bInteractive = false;
};

TEST(MeshFileDrop, RecognisesMeshExtensionsIgnoringCase)
{
    struct FCase
    {
        const char* Path;
        bool bMesh;
    };
    // Only the text after the last dot of the file name counts: "f.obj.txt" is a txt file, the dot
    // in "/tmp/dir.obj/file" belongs to a folder, and "trailing." has an empty extension.
    const FCase Cases[] = {
        {"/tmp/a.obj", true},     {"/tmp/b.STL", true},        {"/tmp/c.GlTf", true},  {"/tmp/d.glb", true},
        {"/tmp/e.fbx", false},    {"/tmp/f.obj.txt", false},   {"/tmp/noext", false},  {"/tmp/dir.obj/file", false},
        {"/tmp/trailing.", false}, {"relative.glb", true},     {"", false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(FQKMeshFileDropHandler::IsMeshFile(Case.Path), Case.bMesh) << Case.Path;
    }
}

TEST(MeshFileDrop, ImportsEveryMeshFileOfADropInOrderAndInteractively)
{
    std::vector<FImportCall> Calls;
    {
        // Calls is captured by reference and so is declared outside this scope, whose end destroys
        // the handler before the last broadcast.
        FQKMeshFileDropHandler Handler([&](const FString& Path, bool bInteractive) { Calls.push_back({Path, bInteractive}); });
        FApplicationWindowHooks::Get().OnFilesDropped.Broadcast({"/m/one.stl", "/m/notes.txt", "/m/two.GLB"});
    }
    // Stops the test on a wrong count, since the lines below index both entries.
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].Path, "/m/one.stl");
    EXPECT_EQ(Calls[1].Path, "/m/two.GLB");
    EXPECT_TRUE(Calls[0].bInteractive && Calls[1].bInteractive);

    // A handler that is gone hears nothing more.
    FApplicationWindowHooks::Get().OnFilesDropped.Broadcast({"/m/three.obj"});
    EXPECT_EQ(Calls.size(), 2u);
}

TEST(MeshFileDrop, TheAppSubsystemInstallsItsHandlerOnce)
{
    UQelmarkAppSubsystem* App = NewObject<UQelmarkAppSubsystem>(GetTransientPackage());
    EXPECT_FALSE(App->HasDropHandler());
    App->InitializeApp(nullptr);
    App->InitializeApp(nullptr);
    EXPECT_TRUE(App->HasDropHandler());
    // Made the current instance first, so that the null check below shows Deinitialize clearing
    // it.
    UQelmarkAppSubsystem::SetInstance(App);
    App->Deinitialize();
    EXPECT_FALSE(App->HasDropHandler());
    EXPECT_EQ(UQelmarkAppSubsystem::GetInstance(), nullptr);
    App->MarkAsGarbage();
}

TEST(MeshFileDrop, AFileDroppedOnARealWindowReachesTheHandler)
{
    // Declared before the window and therefore destroyed after it, so the window closes while its
    // display still exists.
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    FWindowSettings Settings;
    Settings.Size = FIntPoint(160, 120);
    std::unique_ptr<FGlfwApplicationPlatform> Window = FGlfwApplicationPlatform::Create(Settings);
    ASSERT_NE(Window, nullptr);

    std::vector<FImportCall> Calls;
    FQKMeshFileDropHandler Handler([&](const FString& Path, bool bInteractive) { Calls.push_back({Path, bInteractive}); });
    const char* Paths[] = {"/data/bunny.obj", "/data/readme.md"};
    // Calls the platform's drop entry directly with a count and an array of C strings; the count
    // must match the array. The result is checked at once, without running frames, so delivery has
    // to be synchronous.
    Window->HandleDroppedFiles(2, Paths);
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Path, "/data/bunny.obj");
}
} // namespace
