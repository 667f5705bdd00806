/*
 * Saves whole scenes to SQLite files and opens them again, comparing snapshots taken before and
 * after. The fixture builds a scene with differing meshes, transforms, names and materials, and
 * copies out its state so that the comparison survives the scene being emptied. Further tests
 * damage or rearrange a saved file with SQL and check what the open reports and what remains of
 * the current scene. Others cover refused writes, numbered versions and the release of old
 * objects. Messages to the user are collected in Shown and answered from Replies, so a test clears
 * Shown before it counts the next ones.
 */
#include "SceneTestFixture.h"

#include "MeshScene/SceneFileOperations.h"
#include "MeshScene/SceneMessageBox.h"
#include "MeshScene/SceneRepo.h"
#include "MeshScene/ZVMaterial.h"

#include "SQLite/SQLiteDatabase.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
using UE::Geometry::FDynamicMesh3;

/** Scene file tests of whole scenes: rich scenes, their snapshots and their comparison. */
class FSceneStoreFileTest : public FSceneFileTestFixture
{
protected:
    // Searches all messages collected since the last clear, so a message left from an earlier step
    // would also count.
    bool ShownContaining(const char* Words) const
    {
        for (const FShownMessage& Message : Shown)
        {
            if (Message.Text.find(Words) != FString::npos) return true;
        }
        return false;
    }

    // An ImageSize of 0 leaves the material without an image. Otherwise the image is one row
    // taller than it is wide, so swapped sides would be noticed: size 3 gives 3 x 4 pixels of 4
    // bytes, 48 bytes in all.
    static UZVMaterial* MakeMaterial(const char* Name, float Roughness, int32 ImageSize)
    {
        UZVMaterial* Material = NewObject<UZVMaterial>();
        Material->Name = Name;
        Material->Metallic = 0.25f;
        Material->Roughness = Roughness;
        Material->Specular = 0.125f;
        if (ImageSize > 0)
        {
            FImage& Image = Material->BaseColorImage;
            Image.SizeX = ImageSize;
            Image.SizeY = ImageSize + 1;
            Image.NumSlices = 1;
            Image.Format = ERawImageFormat::BGRA8;
            Image.GammaSpace = EGammaSpace::sRGB;
            Image.RawData.resize(size_t(ImageSize) * size_t(ImageSize + 1) * 4);
            // Neighbouring bytes differ (3, 10, 17 and so on, wrapping at 256), so shifted or
            // swapped channels do not compare equal.
            for (size_t i = 0; i < Image.RawData.size(); ++i) Image.RawData[i] = uint8(i * 7 + 3);
        }
        return Material;
    }

    static void SetMaterials(UDynamicMeshSO* Object, std::vector<UZVMaterial*> Materials)
    {
        UZVMaterialSet* Set = NewObject<UZVMaterialSet>();
        for (UZVMaterial* Material : Materials) Set->Materials.push_back(Material);
        Object->SetMaterialSet(Set);
    }

    /** Three objects with their own meshes, transforms and names; a shared textured material, an
        untextured one and an empty slot. */
    void BuildRichScene()
    {
        UZVMaterial* Textured = MakeMaterial("Brick", 0.75f, 3);
        UZVMaterial* Plain = MakeMaterial("Clay", 0.5f, 0);
        // The scale differs on each axis and the turn is 0.5 radians about Z, so a mixed-up
        // component changes the result.
        const FTransform Turned(FQuat(FVector(0, 0, 1), 0.5), FVector(10, -20, 30), FVector(2, 1, 0.5));
        UDynamicMeshSO* A = AddMesh(MakeGridPlane(2, 50.0), Turned);
        UDynamicMeshSO* B = AddMesh(MakeGridPlane(4, 80.0, 5.0), FTransform(FVector(-1, 2, -3)));
        UDynamicMeshSO* C = AddMesh(MakeGridPlane(1, 10.0));
        A->EditName([](FZVSceneObjectName& Name) { Name = {"Wall", 2}; });
        B->EditName([](FZVSceneObjectName& Name) { Name = {"Floor", 1}; });
        // The empty slot sits between two filled ones. A store that dropped it would move Clay
        // from slot 2 to slot 1.
        SetMaterials(A, {Textured, nullptr, Plain});
        SetMaterials(B, {Textured});
        (void)C;
    }

    // Holds copies and no pointers into the scene, so a snapshot stays valid after its objects are
    // gone.
    struct FObjectSnapshot
    {
        FString BaseName;
        int32 Suffix;
        FTransform Transform;
        std::vector<FVector3d> Vertices;
        std::vector<UE::Geometry::FIndex3i> Triangles;
        std::vector<FString> MaterialNames;  // "-" for an empty slot
        std::vector<std::vector<uint8>> Pixels;
    };

    // The map is keyed by object ID, so a comparison of two snapshots also demands that the IDs
    // survive the save and the load.
    std::map<int32, FObjectSnapshot> Snapshot() const
    {
        std::map<int32, FObjectSnapshot> Objects;
        Scene->ForEachDynamicMeshSO([&](UDynamicMeshSO* Object) {
            FObjectSnapshot& Entry = Objects[Object->GetObjectID()];
            Entry.BaseName = Object->GetName().BaseName;
            Entry.Suffix = Object->GetName().Suffix;
            Entry.Transform = Object->GetTransform();
            Object->ProcessMesh([&](const FDynamicMesh3& Mesh) {
                // Both loops take each ID below the maximum without asking whether it is in use,
                // which suits meshes without gaps in their numbering. A mesh with removed elements
                // would need a validity check here.
                for (int32 V = 0; V < Mesh.MaxVertexID(); ++V) Entry.Vertices.push_back(Mesh.GetVertex(V));
                for (int32 T = 0; T < Mesh.MaxTriangleID(); ++T) Entry.Triangles.push_back(Mesh.GetTriangle(T));
            });
            if (const UZVMaterialSet* Set = Object->GetMaterialSet())
            {
                for (const TObjectPtr<UZVMaterial>& Material : Set->Materials)
                {
                    // An empty slot adds an entry to both lists, so index i means slot i in the
                    // names as well as in the pixels.
                    Entry.MaterialNames.push_back(Material ? Material->Name : FString("-"));
                    Entry.Pixels.push_back(Material ? Material->BaseColorImage.RawData : std::vector<uint8>());
                }
            }
        });
        return Objects;
    }

    // Compares the numbers one by one with a small tolerance, while vertices are compared exactly.
    // A quaternion and its negative describe the same turn but would differ here, so the sign has
    // to be kept as well.
    static void ExpectSameTransform(const FTransform& A, const FTransform& B)
    {
        const FVector TA = A.GetTranslation(), TB = B.GetTranslation();
        const FVector SA = A.GetScale3D(), SB = B.GetScale3D();
        const FQuat RA = A.GetRotation(), RB = B.GetRotation();
        const double Values[][2] = {{TA.X, TB.X}, {TA.Y, TB.Y}, {TA.Z, TB.Z}, {SA.X, SB.X}, {SA.Y, SB.Y},
                                    {SA.Z, SB.Z}, {RA.X, RB.X}, {RA.Y, RB.Y}, {RA.Z, RB.Z}, {RA.W, RB.W}};
        for (const auto& Pair : Values) EXPECT_NEAR(Pair[0], Pair[1], 1e-5);
    }

    static void ExpectSameScene(const std::map<int32, FObjectSnapshot>& Saved, const std::map<int32, FObjectSnapshot>& Loaded)
    {
        // Equal sizes together with each saved ID being found below mean that there are no extra
        // objects either. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(Loaded.size(), Saved.size());
        for (const auto& [ID, Expected] : Saved)
        {
            SCOPED_TRACE(ID);
            ASSERT_TRUE(Loaded.contains(ID));
            const FObjectSnapshot& Actual = Loaded.at(ID);
            EXPECT_EQ(Actual.BaseName, Expected.BaseName);
            EXPECT_EQ(Actual.Suffix, Expected.Suffix);
            ExpectSameTransform(Actual.Transform, Expected.Transform);
            EXPECT_EQ(Actual.Vertices, Expected.Vertices);
            EXPECT_EQ(Actual.Triangles, Expected.Triangles);
            EXPECT_EQ(Actual.MaterialNames, Expected.MaterialNames);
            EXPECT_EQ(Actual.Pixels, Expected.Pixels);
        }
    }
};

TEST_F(FSceneStoreFileTest, SavedSceneOpensBackEqual)
{
    BuildRichScene();
    const std::map<int32, FObjectSnapshot> Saved = Snapshot();
    const FString Path = PathOf("rich.qmk");
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Path);
    // The text after the assertion is evaluated only when it fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(Shown.empty()) << Shown.front().Text;
    EXPECT_FALSE(Scene->IsSceneModified());

    // The argument true skips the question about unsaved changes. Emptying the scene first makes
    // sure that what is compared later was read from the file.
    ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
    ASSERT_EQ(Scene->GetNumObjects(), 0);
    FZVSceneFileOperations::LoadScene(*Scene, Path);
    ASSERT_TRUE(Shown.empty()) << Shown.front().Text;
    EXPECT_EQ(Scene->CurrentSceneFilePath, Path);
    EXPECT_FALSE(Scene->IsSceneModified());
    ExpectSameScene(Saved, Snapshot());

    // A material shared by two objects comes back as one material.
    UZVSceneObject* A = nullptr;
    UZVSceneObject* B = nullptr;
    // The loaded objects are new ones, so they are looked up by the names that were saved.
    for (UZVSceneObject* Object : Scene->GetAllObjects())
    {
        if (Object->GetName().BaseName == "Wall") A = Object;
        if (Object->GetName().BaseName == "Floor") B = Object;
    }
    ASSERT_TRUE(A && B);
    // Compares addresses, not contents: two equal copies of Brick would pass the snapshot
    // comparison above but fail here.
    EXPECT_EQ(Cast<UDynamicMeshSO>(A)->GetMaterialSet()->Materials[0].Get(),
              Cast<UDynamicMeshSO>(B)->GetMaterialSet()->Materials[0].Get());
    const UZVMaterial* Brick = Cast<UDynamicMeshSO>(A)->GetMaterialSet()->Materials[0].Get();
    EXPECT_EQ(Brick->BaseColorImage.SizeX, 3);
    EXPECT_EQ(Brick->BaseColorImage.SizeY, 4);
    EXPECT_FLOAT_EQ(Brick->Roughness, 0.75f);
    EXPECT_FLOAT_EQ(Brick->Metallic, 0.25f);
}

TEST_F(FSceneStoreFileTest, FileHoldsExactlyTheFourTables)
{
    if (std::system("sqlite3 -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 command-line tool not installed";
    BuildRichScene();
    const FString Path = PathOf("tables.qmk");
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Path);
    ASSERT_TRUE(Shown.empty());

    // Lists each column as table.column, sorted by table name and then by the column's position,
    // so the output does not depend on the order in which the tables were created.
    const std::string Command = "sqlite3 -batch -noheader '" + Path +
                                "' \"SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                "WHERE m.type = 'table' ORDER BY m.name, p.cid;\"";
    FILE* Pipe = ::popen(Command.c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    std::string Output;
    char Buffer[256];
    while (std::fgets(Buffer, sizeof(Buffer), Pipe)) Output += Buffer;
    // The exit status is checked before the text, so a failing tool is not mistaken for a file
    // with the wrong tables.
    ASSERT_EQ(::pclose(Pipe), 0);
    // The whole text must match, so a change to the table layout, even one more column or a
    // different order, has to be repeated here.
    EXPECT_EQ(Output,
              "images.ImageKey\nimages.info_bytes\nimages.info_data\nimages.pixels_bytes\nimages.pixels\n"
              "materials.MaterialKey\nmaterials.info_bytes\nmaterials.info_data\n"
              "meshes.MeshKey\nmeshes.header_bytes\nmeshes.header\nmeshes.meshdata_bytes\nmeshes.meshdata\n"
              "scene_objects.ObjectKey\nscene_objects.name\nscene_objects.info_bytes\nscene_objects.info_data\n"
              "scene_objects.extended_bytes\nscene_objects.extended_data\n");
}

// How a refused row ends its statement: ABORT and FAIL keep the transaction open, ROLLBACK ends it
// (after which any further row would be written on its own, outside the save's transaction).
const char* const RefusalKinds[] = {"ABORT", "FAIL", "ROLLBACK"};

TEST_F(FSceneStoreFileTest, FailedRowRollsBackAndKeepsThePreviousSave)
{
    BuildRichScene();
    const std::map<int32, FObjectSnapshot> Saved = Snapshot();
    for (const char* Kind : RefusalKinds)
    {
        SCOPED_TRACE(Kind);
        const FString Path = PathOf((std::string("rollback_") + Kind + ".qmk").c_str());
        FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Path);
        ASSERT_TRUE(Shown.empty());

        // The second object's row is refused, after the deletes and the first rows have run.
        const int32 RefusedID = std::next(Saved.begin())->first;
        // The map is sorted by ID, so the entry after the first is the second smallest. Its row is
        // refused between accepted ones, when there is already something to roll back.
        const std::string Trigger = "CREATE TRIGGER refuse_one BEFORE INSERT ON scene_objects WHEN NEW.ObjectKey = " +
                                    std::to_string(RefusedID) + " BEGIN SELECT RAISE(" + Kind + ", 'refused'); END;";
        ASSERT_TRUE(ExecuteOnFile(Path, Trigger.c_str()));
        // The extra object makes the scene differ from the file. It must not appear in what is
        // read back, because the saves that would have stored it fail.
        UDynamicMeshSO* Extra = AddPlane(FTransform(FVector(0, 0, 500)));
        ASSERT_TRUE(Scene->IsSceneModified());

        // The store is called directly first to see its own result, then through the file
        // operation, which has to turn the same failure into a message and leave the scene marked
        // as modified.
        EXPECT_FALSE(Scene->CurrentSceneRepo->CommitSceneState());
        FZVSceneFileOperations::SaveCurrentScene(*Scene);
        EXPECT_TRUE(ShownContaining("Error writing scene to file"));
        EXPECT_TRUE(Scene->IsSceneModified());
        EXPECT_TRUE(Scene->CurrentSceneRepo && Scene->CurrentSceneRepo->IsOpen());

        // Read the file with a store of its own, into an emptied scene.
        std::vector<UZVSceneObject*> Live = Scene->GetAllObjects();
        for (UZVSceneObject* Object : Live) Scene->RemoveSceneObject(Object);
        {
            // The block closes this second store before the comparison, so the file is not held
            // open for longer than the read.
            SceneRepo Reader;
            ASSERT_TRUE(Reader.OpenOrCreate(Path));
            EXPECT_TRUE(Reader.RestoreSceneState());
        }
        ExpectSameScene(Saved, Snapshot());
        for (UZVSceneObject* Object : Scene->GetAllObjects()) Scene->RemoveSceneObject(Object);
        for (UZVSceneObject* Object : Live)
        {
            // The original objects return without Extra, because Saved was taken once before the
            // loop and has to describe the scene at the start of each round.
            if (Object != Extra) Scene->RestoreSceneObject(Object);
        }
        Shown.clear();
    }
}

// One way to spoil a file and the message it must cause. The beginning of Message also decides
// which outcome the test expects, so a new case has to use one of the two existing wordings.
struct FCraftedFileCase
{
    const char* Name;
    /** SQL run on a good single-object save; null: the file is replaced by text. */
    const char* Sql;
    const char* Message;
};

// The first three files still have the expected tables and columns, so they open and fail only
// while rows are read. The last two are turned down at the open.
const FCraftedFileCase CraftedFiles[] = {
    {"truncated mesh blob", "UPDATE meshes SET meshdata = substr(meshdata, 1, length(meshdata) / 2);",
     "Error reading scene from file"},
    {"empty mesh blob", "UPDATE meshes SET meshdata = x'';", "Error reading scene from file"},
    {"object record cut short", "UPDATE scene_objects SET info_data = substr(info_data, 1, 60);",
     "Error reading scene from file"},
    {"wrong columns", "DROP TABLE meshes; CREATE TABLE meshes (MeshKey INTEGER, payload BLOB);", "Error opening scene file"},
    {"not an SQLite file", nullptr, "Error opening scene file"},
};

TEST_F(FSceneStoreFileTest, CraftedFilesFailCleanly)
{
    const FString Good = PathOf("good.qmk");
    AddPlane();
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Good);
    ASSERT_TRUE(Shown.empty());

    for (const FCraftedFileCase& Case : CraftedFiles)
    {
        SCOPED_TRACE(Case.Name);
        const FString Path = PathOf("crafted.qmk");
        // The path is reused in each round and copy_file refuses to overwrite, so the previous
        // file has to go first. Removing a file that does not exist is no error.
        std::filesystem::remove(static_cast<const std::string&>(Path));
        if (Case.Sql)
        {
            std::filesystem::copy_file(static_cast<const std::string&>(Good), static_cast<const std::string&>(Path));
            ASSERT_TRUE(ExecuteOnFile(Path, Case.Sql));
        }
        else
        {
            std::ofstream(static_cast<const std::string&>(Path)) << "this is a text file, long enough to look like a header\n";
        }

        // Start from the good file so that a failed open is seen to keep it, and a failed read to drop it.
        ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
        FZVSceneFileOperations::LoadScene(*Scene, Good);
        ASSERT_EQ(Scene->GetNumObjects(), 1);
        Shown.clear();

        FZVSceneFileOperations::LoadScene(*Scene, Path);
        EXPECT_TRUE(ShownContaining(Case.Message));
        EXPECT_FALSE(Scene->IsSceneModified());
        // A file that cannot be opened is turned down before the current scene is touched, so the
        // good file and its object stay. A read fails after the old scene has been given up, which
        // leaves an empty scene without a store.
        if (FString(Case.Message).starts_with("Error opening"))
        {
            EXPECT_EQ(Scene->GetNumObjects(), 1);
            EXPECT_EQ(Scene->CurrentSceneFilePath, Good);
        }
        else
        {
            EXPECT_EQ(Scene->GetNumObjects(), 0);
            EXPECT_FALSE(Scene->CurrentSceneRepo);
        }
    }
}

TEST_F(FSceneStoreFileTest, ImageRowOfTheWrongSizeLoadsNoPartialImage)
{
    UDynamicMeshSO* Object = AddPlane();
    SetMaterials(Object, {MakeMaterial("Brick", 0.5f, 4)});
    const FString Path = PathOf("image.qmk");
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Path);
    ASSERT_TRUE(Shown.empty());
    // The image has 4 x 5 pixels of 4 bytes. Cutting one byte leaves 79 of 80, which no longer
    // fits the recorded size.
    ASSERT_TRUE(ExecuteOnFile(Path, "UPDATE images SET pixels = substr(pixels, 1, length(pixels) - 1);"));

    ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
    FZVSceneFileOperations::LoadScene(*Scene, Path);
    ASSERT_EQ(Scene->GetNumObjects(), 1);
    const UZVMaterialSet* Set = Cast<UDynamicMeshSO>(Scene->GetAllObjects()[0])->GetMaterialSet();
    ASSERT_TRUE(Set && Set->Materials.size() == 1 && Set->Materials[0]);
    EXPECT_EQ(Set->Materials[0]->Name, "Brick");
    // The damaged image costs only the image: object and material load, and the pixels stay empty
    // instead of being filled in part.
    EXPECT_TRUE(Set->Materials[0]->BaseColorImage.RawData.empty());
}

TEST_F(FSceneStoreFileTest, ObjectsTheFileCannotHoldAreReported)
{
    AddPlane();
    // An object of the base class has no mesh, and the file has no place for it. It is added
    // beside a normal plane so that one object is stored and one is not.
    UZVSceneObject* Other = NewObject<UZVSceneObject>();
    Scene->RestoreSceneObject(Other);
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, PathOf("partial.qmk"));
    EXPECT_EQ(Scene->CurrentSceneRepo->GetNumUnstoredObjects(), 1);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].Text.find("1 scene object(s) could not be written"), FString::npos) << Shown[0].Text;
    EXPECT_EQ(Shown[0].Buttons, EZVSceneMessageButtons::Ok);
    // What the file does not hold is not saved: the next New asks before it is lost.
    EXPECT_TRUE(Scene->IsSceneModified());
    Shown.clear();
    // With false the user is asked first. The question is not accepted here, so the call returns
    // false and both objects stay.
    EXPECT_FALSE(FZVSceneFileOperations::NewScene(*Scene, false));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Buttons, EZVSceneMessageButtons::OkCancel);
    EXPECT_EQ(Scene->GetNumObjects(), 2);
    Scene->RemoveSceneObject(Other);
}

TEST_F(FSceneStoreFileTest, NumberedVersionsStepBackAndForth)
{
    const std::filesystem::path Folder = TempDir;
    AddPlane();
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, PathOf("model.qmk"));
    FZVSceneFileOperations::SaveAsNewVersion(*Scene);
    EXPECT_EQ(Scene->CurrentSceneFilePath, PathOf("model_001.qmk"));
    ASSERT_TRUE(Shown.empty());

    // Unsaved changes go only into the new version when the user answers No.
    AddPlane(FTransform(FVector(0, 0, 200)));
    Replies = {EZVSceneMessageReply::No};
    // After No, model_001 keeps its single object and the second plane goes into model_002 alone.
    // The object counts further down rely on this.
    FZVSceneFileOperations::SaveAsNewVersion(*Scene);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Buttons, EZVSceneMessageButtons::YesNoCancel);
    EXPECT_EQ(Scene->CurrentSceneFilePath, PathOf("model_002.qmk"));
    EXPECT_TRUE(std::filesystem::exists(Folder / "model_002.qmk"));

    Shown.clear();
    // The first flag gives the direction: true steps back, false steps forward.
    FZVSceneFileOperations::SwitchToVersion(*Scene, true, false);
    EXPECT_EQ(Scene->CurrentSceneFilePath, PathOf("model_001.qmk"));
    EXPECT_EQ(Scene->GetNumObjects(), 1);
    EXPECT_TRUE(Shown.empty());

    // With unsaved changes the user is asked once, not again by the open that follows.
    AddPlane(FTransform(FVector(0, 0, 400)));
    Replies = {EZVSceneMessageReply::Ok};
    FZVSceneFileOperations::SwitchToVersion(*Scene, true, false);
    EXPECT_EQ(Shown.size(), 1u);
    // The file without a number comes before _001, so the step back from there leads to model.qmk.
    EXPECT_EQ(Scene->CurrentSceneFilePath, PathOf("model.qmk"));
    EXPECT_EQ(Scene->GetNumObjects(), 1);

    Shown.clear();
    // There is nothing before the unnumbered file, so the scene stays where it is and the user is
    // told.
    FZVSceneFileOperations::SwitchToVersion(*Scene, true, false);
    EXPECT_EQ(Scene->CurrentSceneFilePath, PathOf("model.qmk"));
    EXPECT_TRUE(ShownContaining("has no previous version"));

    Shown.clear();
    FZVSceneFileOperations::SwitchToVersion(*Scene, false, false);
    FZVSceneFileOperations::SwitchToVersion(*Scene, false, false);
    EXPECT_EQ(Scene->CurrentSceneFilePath, PathOf("model_002.qmk"));
    // Two objects show that the plane added before the second new version was stored there. The
    // planes added at 400 and earlier steps back were dropped with their scenes.
    EXPECT_EQ(Scene->GetNumObjects(), 2);
    FZVSceneFileOperations::SwitchToVersion(*Scene, false, false);
    EXPECT_TRUE(ShownContaining("Version model_003 does not exist"));
    EXPECT_EQ(Scene->CurrentSceneFilePath, PathOf("model_002.qmk"));

    // Cancelling the question changes nothing.
    AddPlane(FTransform(FVector(0, 0, 600)));
    Shown.clear();
    Replies = {EZVSceneMessageReply::Cancel};
    FZVSceneFileOperations::SwitchToVersion(*Scene, true, false);
    EXPECT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Scene->CurrentSceneFilePath, PathOf("model_002.qmk"));
    // Two objects from model_002 and the one just added: the cancelled switch neither loaded a
    // file nor lost the unsaved plane.
    EXPECT_EQ(Scene->GetNumObjects(), 3);
}

// Objects of the old scene, those taken out with an undo record included, must not stay behind with
// their meshes once a new scene (or an open) has started.
TEST_F(FSceneStoreFileTest, NewSceneLetsTheObjectsOfTheOldOneGo)
{
    UDynamicMeshSO* Kept = AddPlane();
    UDynamicMeshSO* Deleted = AddPlane(FTransform(FVector(0, 0, 300)));
    ASSERT_TRUE(Scene->DeleteSceneObject(Deleted));
    // Weak pointers do not keep their targets alive, so they can show whether the objects were
    // really released.
    const TWeakObjectPtr<UDynamicMeshSO> WeakKept(Kept), WeakDeleted(Deleted);
    const TWeakObjectPtr<AActor> WeakActor(Kept->GetActor());

    ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
    std::vector<UObject*> Inners;
    Scene->GetInners(Inners);
    // An object can be gone from the scene's list and still belong to the scene as its inner
    // object, so the inner objects are searched as well.
    EXPECT_TRUE(std::none_of(Inners.begin(), Inners.end(), [](UObject* Inner) { return Cast<UZVSceneObject>(Inner) != nullptr; }));
    // These checks stand before CollectGarbage on purpose: starting the new scene must release the
    // objects by itself, without waiting for a later collection.
    EXPECT_FALSE(WeakKept.IsValid());
    EXPECT_FALSE(WeakDeleted.IsValid());
    EXPECT_FALSE(WeakActor.IsValid());
    CollectGarbage();

    // The new scene works as before, and an open after it restores the saved objects.
    AddPlane();
    const FString Path = PathOf("after.qmk");
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Path);
    FZVSceneFileOperations::LoadScene(*Scene, Path);
    // Collecting after the load shows that the restored objects are properly held by the scene and
    // are not swept away.
    CollectGarbage();
    EXPECT_EQ(Scene->GetNumObjects(), 1);
    ASSERT_TRUE(Shown.empty()) << Shown.front().Text;
}
} // namespace

// One rearrangement of the meshes table that keeps its content. In the second layout the mesh with
// key 5 sits at rowid 1005, while rowid 5 holds a row with key 505 and the shortest mesh data. A
// reader that took the key for the rowid would get a wrong mesh there without any error. MeshKey
// is declared INT and not INTEGER in that table, because an INTEGER PRIMARY KEY would be the rowid
// itself. The cast to text changes the type of the value but not its bytes.
struct FRowLayoutCase
{
    const char* Name;
    const char* Sql;
};

// Files our store never writes but SQLite reads alike: the mesh blob cannot be read in place at the
// row the key names, so the open reads it through the row instead.
const FRowLayoutCase RowLayouts[] = {
    {"meshes without rowid",
     "CREATE TABLE m2 (MeshKey INTEGER, header_bytes INTEGER, header BLOB NOT NULL, meshdata_bytes INTEGER, "
     "meshdata BLOB NOT NULL, PRIMARY KEY (MeshKey)) WITHOUT ROWID; "
     "INSERT INTO m2 SELECT MeshKey, header_bytes, header, meshdata_bytes, meshdata FROM meshes; "
     "DROP TABLE meshes; ALTER TABLE m2 RENAME TO meshes;"},
    {"rowids apart from the keys, other rows at the keys' rowids",
     "CREATE TABLE m2 (MeshKey INT, header_bytes INTEGER, header BLOB NOT NULL, meshdata_bytes INTEGER, "
     "meshdata BLOB NOT NULL, PRIMARY KEY (MeshKey)); "
     "INSERT INTO m2 (rowid, MeshKey, header_bytes, header, meshdata_bytes, meshdata) "
     "SELECT MeshKey + 1000, MeshKey, header_bytes, header, meshdata_bytes, meshdata FROM meshes; "
     "INSERT INTO m2 (rowid, MeshKey, header_bytes, header, meshdata_bytes, meshdata) "
     "SELECT MeshKey, MeshKey + 500, header_bytes, header, meshdata_bytes, "
     "(SELECT meshdata FROM meshes ORDER BY length(meshdata) LIMIT 1) FROM meshes; "
     "DROP TABLE meshes; ALTER TABLE m2 RENAME TO meshes;"},
    {"mesh data stored as text", "UPDATE meshes SET meshdata = CAST(meshdata AS TEXT);"},
};

TEST_F(FSceneStoreFileTest, MeshRowsTheBlobCannotBeReadInPlaceFromStillOpenEqual)
{
    BuildRichScene();
    const std::map<int32, FObjectSnapshot> Saved = Snapshot();
    const FString Good = PathOf("layout-good.qmk");
    FZVSceneFileOperations::SaveCurrentSceneAs(*Scene, Good);
    ASSERT_TRUE(Shown.empty()) << Shown.front().Text;

    for (const FRowLayoutCase& Case : RowLayouts)
    {
        SCOPED_TRACE(Case.Name);
        const FString Path = PathOf("layout.qmk");
        std::filesystem::remove(static_cast<const std::string&>(Path));
        std::filesystem::copy_file(static_cast<const std::string&>(Good), static_cast<const std::string&>(Path));
        ASSERT_TRUE(ExecuteOnFile(Path, Case.Sql));
        // The scene is emptied in each round, so a load that did nothing could not pass on the
        // objects of the round before.
        ASSERT_TRUE(FZVSceneFileOperations::NewScene(*Scene, true));
        FZVSceneFileOperations::LoadScene(*Scene, Path);
        EXPECT_TRUE(Shown.empty()) << Shown.front().Text;
        Shown.clear();
        // The second layout adds mesh rows that belong to no object. The comparison includes the
        // number of objects, so these rows must not turn into objects of their own.
        ExpectSameScene(Saved, Snapshot());
    }
}
