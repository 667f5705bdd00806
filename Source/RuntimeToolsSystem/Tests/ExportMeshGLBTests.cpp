// GLB export of scene objects, read back by tinygltf, by our reader and by the Khronos validator.
#include "ExportMeshGLBReaders.h"
#include "ExportMeshToolFixture.h"

#include "ZorvaneIO/GLTFFile.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

using namespace ExportMeshTest;

namespace
{
// Exports two boxes as GLB in three ways, one file per object, both in one file, and one textured
// object alone, and reads the results back. SetUp adds the objects before it begins the tool, then
// picks the format and runs a frame so that the tool adapts its axes and units. Each test scripts
// the dialog's answer before it calls the export, which takes its destination from there. TearDown
// ends the tool before the base fixture goes away.
class FExportGLBFixture : public FExportToolFixture
{
protected:
    void SetUp() override
    {
        FExportToolFixture::SetUp();
        // The box is expected to export as two primitives, one for each material. The first image
        // is 8 by 4, so swapped width and height would show.
        Textured = AddObject(MakeBox(50.0, 2), FVector(0, 0, 0),
                             MakeMaterialSet({MakeMaterial("Bricks", 8, 4), MakeMaterial("Moss", 4, 4)}));
        // Placed 300 cm away so that world and local space give different positions in the
        // combined file.
        Plain = AddObject(MakeBox(50.0), FVector(300, 0, 0));
        Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Tool->Settings->Format = EZVAppExportMeshesToolFormat::GLB;
        Frame();  // the format watcher sets Y up, right-handed, metres
    }
    void TearDown() override
    {
        End();
        FExportToolFixture::TearDown();
    }

    static tinygltf::Model Load(const FString& Path)
    {
        tinygltf::Model Model;
        std::string Error;
        // A function that returns a value cannot use ASSERT_TRUE, so a failed load is recorded and
        // the model is returned as it is.
        EXPECT_TRUE(LoadWithTinyGLTF(Path, Model, Error)) << Path << ": " << Error;
        return Model;
    }

    static void ExpectValid(const FString& Path)
    {
        const FValidatorReport Report = ValidateWithKhronosValidator(Path);
        if (!Report.bAvailable)
        {
            // This returns from the helper only but marks the whole test as skipped, so the tests
            // call ExpectValid last, after their own checks.
            GTEST_SKIP() << "Node.js or gltf-validator is missing (run scripts/setup.sh)";
        }
        ASSERT_TRUE(Report.bRan) << Report.Details;
        EXPECT_EQ(Report.Errors, 0) << Path << "\n" << Report.Details;
    }

    UDynamicMeshSO* Textured = nullptr;
    UDynamicMeshSO* Plain = nullptr;
    UZVAppExportMeshesTool* Tool = nullptr;
};
} // namespace

TEST_F(FExportGLBFixture, PerObjectFilesCarryEachObjectsMaterialsAndJPEGTextures)
{
    Dialogs->Folder = ExportDir.string();
    Tool->ExportToFolder();
    EXPECT_TRUE(OnlyExportTexts().empty());

    const FString TexturedPath = ExportPath(ActorName(Textured) + ".glb");
    const tinygltf::Model Model = Load(TexturedPath);
    ASSERT_EQ(Model.meshes.size(), 1u);
    ASSERT_EQ(Model.meshes[0].primitives.size(), 2u);
    ASSERT_EQ(Model.materials.size(), 2u);
    ASSERT_EQ(Model.images.size(), 2u);
    EXPECT_EQ(Model.images[0].mimeType, "image/jpeg");
    EXPECT_EQ(Model.images[0].width, 8) << "the stored JPEG decodes to the material's image";
    EXPECT_EQ(Model.images[0].height, 4);
    const tinygltf::Material& Bricks = Model.materials[0];
    EXPECT_EQ(Bricks.name, "Bricks");
    EXPECT_DOUBLE_EQ(Bricks.pbrMetallicRoughness.metallicFactor, 0.25);
    EXPECT_EQ(Bricks.pbrMetallicRoughness.baseColorTexture.index, 0);
    // A local box of half-size 50 cm, in metres.
    const tinygltf::Accessor& Positions = Model.accessors[size_t(Model.meshes[0].primitives[0].attributes.at("POSITION"))];
    EXPECT_NEAR(Positions.minValues[0], -0.5, 1e-6);
    EXPECT_NEAR(Positions.maxValues[1], 0.5, 1e-6);

    const tinygltf::Model PlainModel = Load(ExportPath(ActorName(Plain) + ".glb"));
    // Plain was added without a material set, so its file has no materials and its triangles stay
    // in one primitive.
    EXPECT_TRUE(PlainModel.materials.empty());
    EXPECT_EQ(PlainModel.meshes[0].primitives.size(), 1u);

    // Our own reader agrees.
    ZV::GLTF::Document Document;
    std::vector<std::vector<uint8_t>> Buffers;
    ASSERT_TRUE(ZV::GLTF::ReadGLBFile(TexturedPath, Document, Buffers, ZV::GLTF::ReadOptions()));
    EXPECT_EQ(Document.materials.size(), 2u);
    ASSERT_EQ(Buffers.size(), 1u);
    // The binary chunk of a GLB is padded to a multiple of four bytes; the reader is expected to
    // return the declared length without that padding.
    EXPECT_EQ(Buffers[0].size(), size_t(Document.buffers[0].byteLength));

    ExpectValid(TexturedPath);
}

TEST_F(FExportGLBFixture, CombinedFileHoldsBothObjectsInWorldSpaceWithoutMaterials)
{
    Dialogs->File = ExportPath("both.glb");
    Tool->ExportToFile();
    EXPECT_EQ(OnlyExportTexts(), std::vector<std::string>{
                                     "GLB material export is skipped when multiple meshes are combined into a single file"});
    EXPECT_EQ(Dialogs->Asked.back().FileTypes, "GLB File (*.glb)|*.glb");

    const tinygltf::Model Model = Load(ExportPath("both.glb"));
    EXPECT_TRUE(Model.materials.empty() && Model.images.empty());
    ASSERT_EQ(Model.meshes[0].primitives.size(), 1u);
    const tinygltf::Accessor& Positions = Model.accessors[size_t(Model.meshes[0].primitives[0].attributes.at("POSITION"))];
    // A box has 6 faces with 4 corners each, not shared because the normals differ: 24 vertices,
    // and 48 for two boxes.
    EXPECT_EQ(Positions.count, 48u);
    // World x from -50 to 350 cm, mirrored to right-handed and in metres.
    EXPECT_NEAR(Positions.minValues[0], -3.5, 1e-6);
    // Mirroring swaps the ends: the near box's edge at -50 cm becomes the largest x, 0.5 m, and
    // the far box's edge at 350 cm becomes the smallest, -3.5 m.
    EXPECT_NEAR(Positions.maxValues[0], 0.5, 1e-6);
    ExpectValid(ExportPath("both.glb"));
}

TEST_F(FExportGLBFixture, OneObjectInOneFileKeepsItsMaterialsAsPNG)
{
    // With a single target nothing is combined, so the materials are kept and the notice about
    // skipped materials is not expected, even though the export goes to one file.
    Tool->TargetMeshes = {Textured};
    // PNG is lossless, which allows the exact pixel comparison below; the JPEG test checks only
    // the image size.
    Tool->GLBSettings->ImageType = EZVGLBImageType::PNG;
    Dialogs->File = ExportPath("textured.glb");
    Tool->ExportToFile();
    EXPECT_TRUE(OnlyExportTexts().empty());

    const tinygltf::Model Model = Load(ExportPath("textured.glb"));
    ASSERT_EQ(Model.images.size(), 2u);
    EXPECT_EQ(Model.images[1].mimeType, "image/png");
    ASSERT_EQ(Model.images[0].image.size(), size_t(8 * 4 * 4));
    // Pixel (1, 0) of the gradient: red 200, green 0, blue 16 (stored BGRA, decoded RGBA).
    EXPECT_EQ(Model.images[0].image[4], 200);
    // Four bytes per pixel put pixel 1 at bytes 4 to 7, with red at 4 and blue at 6. If the
    // channels were swapped, these two checks would see 16 and 200 instead.
    EXPECT_EQ(Model.images[0].image[6], 16);
    ExpectValid(ExportPath("textured.glb"));
}
