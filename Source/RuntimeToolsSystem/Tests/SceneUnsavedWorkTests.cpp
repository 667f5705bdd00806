// Work is never lost unasked: each question of the scene's files comes with its buttons and each
// answer does what it says; the saved state follows the history's position, not a count (an undo
// followed by another edit is unsaved work); a save that could not store an object leaves the scene
// modified; rows an open could not read are reported and a save asks before it drops them; the recent
// scenes reach the configuration when they change and their paths compare exactly.

#include "SceneTestFixture.h"

#include "MeshScene/ModelGridSO.h"
#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneMessageBox.h"
#include "MeshScene/SceneRepo.h"

#include "Misc/ConfigFile.h"
#include "SQLite/SQLiteDatabase.h"

#include <deque>
#include <functional>

namespace
{
class FUnsavedWorkTest : public FSceneFileTestFixture
{
protected:
    /** A saved scene of Count planes in model.qmk, with nothing shown. */
    void SaveModel(int32 Count)
    {
        for (int32 Index = 0; Index < Count; ++Index) AddPlane(FTransform(FVector(0, 0, 200.0 * Index)));
        FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, PathOf("model.qmk"));
        ASSERT_TRUE(Shown.empty()) << Shown.front().Text;
        ASSERT_FALSE(Scene->IsSceneModified());
    }
};
} // namespace

TEST_F(FUnsavedWorkTest, EachQuestionShowsItsButtonsAndEachAnswerDoesWhatItSays)
{
    struct FCase
    {
        const char* Name;
        std::function<void(UZVSceneSubsystem&, const FString& Model)> Operation;
        EZVSceneMessageButtons Buttons;
        EZVSceneMessageReply Reply;
        /** Objects in the scene afterwards, the file it belongs to, and the objects model.qmk holds. */
        int32 Objects;
        const char* File;
        int32 ObjectsInModelFile = 1;
    };
    const FCase Cases[] = {
        {"New, OK", [](UZVSceneSubsystem& S, const FString&) { FZVSceneFileOperations::NewScene(S, false); },
         EZVSceneMessageButtons::OkCancel, EZVSceneMessageReply::Ok, 0, ""},
        {"New, Cancel", [](UZVSceneSubsystem& S, const FString&) { FZVSceneFileOperations::NewScene(S, false); },
         EZVSceneMessageButtons::OkCancel, EZVSceneMessageReply::Cancel, 2, "model.qmk"},
        {"Open, OK", [](UZVSceneSubsystem& S, const FString& Model) { FZVSceneFileOperations::LoadScene(S, Model); },
         EZVSceneMessageButtons::OkCancel, EZVSceneMessageReply::Ok, 1, "model.qmk"},
        {"Open, Cancel", [](UZVSceneSubsystem& S, const FString& Model) { FZVSceneFileOperations::LoadScene(S, Model); },
         EZVSceneMessageButtons::OkCancel, EZVSceneMessageReply::Cancel, 2, "model.qmk"},
        {"Next version, Yes", [](UZVSceneSubsystem& S, const FString&) { FZVSceneFileOperations::SaveAsNewVersion(S); },
         EZVSceneMessageButtons::YesNoCancel, EZVSceneMessageReply::Yes, 2, "model_001.qmk", 2},
        {"Next version, Cancel", [](UZVSceneSubsystem& S, const FString&) { FZVSceneFileOperations::SaveAsNewVersion(S); },
         EZVSceneMessageButtons::YesNoCancel, EZVSceneMessageReply::Cancel, 2, "model.qmk"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
        std::filesystem::remove(TempDir / "model_001.qmk");
        SaveModel(1);
        AddPlane(FTransform(FVector(0, 0, 900)));  // unsaved work
        Replies = {Case.Reply};
        Case.Operation(*Scene, PathOf("model.qmk"));
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0].Buttons, Case.Buttons);
        EXPECT_EQ(Scene->GetNumObjects(), Case.Objects);
        EXPECT_EQ(Scene->CurrentSceneFilePath, *Case.File ? PathOf(Case.File) : FString());
        ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
        FZVSceneFileOperations::LoadScene(*Scene, PathOf("model.qmk"));
        EXPECT_EQ(Scene->GetNumObjects(), Case.ObjectsInModelFile) << "Yes saves the current version too";
        Shown.clear();
    }
}

TEST_F(FUnsavedWorkTest, AnUndoFollowedByAnotherEditIsUnsavedWork)
{
    SaveModel(1);
    AddPlane(FTransform(FVector(0, 0, 300)));
    EXPECT_TRUE(Scene->IsSceneModified());
    History->Undo();
    EXPECT_FALSE(Scene->IsSceneModified()) << "back at the saved position";
    History->Redo();
    EXPECT_TRUE(Scene->IsSceneModified());

    FZVSceneFileOperations::SaveCurrentScene(*Scene);
    ASSERT_FALSE(Scene->IsSceneModified());
    History->Undo();
    AddPlane(FTransform(FVector(0, 0, 600)));  // as many modifications as at the save, but other ones
    EXPECT_TRUE(Scene->IsSceneModified());
    EXPECT_FALSE(FZVSceneFileOperations::NewScene(*Scene, false));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].Text.find("unsaved changes"), FString::npos);
    EXPECT_EQ(Scene->GetNumObjects(), 2);
}

TEST_F(FUnsavedWorkTest, ASaveThatLeavesAGridObjectOutKeepsTheSceneModified)
{
    AddPlane();
    ASSERT_NE(Scene->CreateModelGridSO(nullptr), nullptr);
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, PathOf("grid.qmk"));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].Text.find("1 scene object(s) could not be written"), FString::npos) << Shown[0].Text;
    EXPECT_TRUE(Scene->IsSceneModified());
    Shown.clear();
    FZVSceneFileOperations::SaveCurrentScene(*Scene);
    EXPECT_TRUE(Scene->IsSceneModified()) << "every save says so again";
    EXPECT_FALSE(Scene->CurrentSceneRepo->GetNumSkippedRows());
}

TEST_F(FUnsavedWorkTest, RowsAnOpenSkipsAreReportedAndASaveAsksBeforeDroppingThem)
{
    SaveModel(2);
    const FString Path = PathOf("model.qmk");
    ASSERT_TRUE(ExecuteOnFile(Path, "UPDATE meshes SET meshdata = x'00' WHERE MeshKey = 1;"));
    ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));

    FZVSceneFileOperations::LoadScene(*Scene, Path);
    EXPECT_EQ(Scene->GetNumObjects(), 1);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Buttons, EZVSceneMessageButtons::Ok);
    EXPECT_NE(Shown[0].Text.find("1 item(s) of scene file " + Path + " could not be read"), FString::npos) << Shown[0].Text;

    // Cancel keeps the file as it is, unread row included; OK saves, and the next save asks no more.
    for (const EZVSceneMessageReply Reply : {EZVSceneMessageReply::Cancel, EZVSceneMessageReply::Ok})
    {
        Shown.clear();
        Replies = {Reply};
        FZVSceneFileOperations::SaveCurrentScene(*Scene);
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0].Buttons, EZVSceneMessageButtons::OkCancel);
        EXPECT_NE(Shown[0].Text.find("will be lost"), FString::npos) << Shown[0].Text;
        SceneRepo Reader;
        ASSERT_TRUE(Reader.OpenOrCreate(Path));
        const std::vector<UZVSceneObject*> Live = Scene->GetAllObjects();
        for (UZVSceneObject* Object : Live) Scene->RemoveSceneObject(Object);
        EXPECT_TRUE(Reader.RestoreSceneState());
        EXPECT_EQ(Reader.GetNumSkippedRows(), Reply == EZVSceneMessageReply::Cancel ? 1 : 0);
        for (UZVSceneObject* Object : Scene->GetAllObjects()) Scene->RemoveSceneObject(Object);
        for (UZVSceneObject* Object : Live) Scene->RestoreSceneObject(Object);
        Reader.Close();
    }
    Shown.clear();
    FZVSceneFileOperations::SaveCurrentScene(*Scene);
    EXPECT_TRUE(Shown.empty());
}

TEST_F(FUnsavedWorkTest, RecentScenesAreSavedWhenTheyChangeAndComparedExactly)
{
    FZVSceneFileOperations::AddRecentSceneFile("/work/Model.qmk");
    FZVSceneFileOperations::AddRecentSceneFile("/work/model.qmk");
    FZVSceneFileOperations::AddRecentSceneFile("/work/Model.qmk");
    const std::vector<FString> Expected = {"/work/Model.qmk", "/work/model.qmk"};
    EXPECT_EQ(GetDefault<UZVSceneSettings>()->RecentFilesList, Expected);

    GetMutableDefault<UZVSceneSettings>()->RecentFilesList.clear();
    GConfig->Flush(true, "ZorvaneSceneSettings");
    GetMutableDefault<UZVSceneSettings>()->LoadConfig();
    EXPECT_EQ(GetDefault<UZVSceneSettings>()->RecentFilesList, Expected) << "the list came back from the file";
}
