// What an export carries besides positions: vertex colours into OBJ and GLB, the material a mesh
// without material IDs is drawn with, face normals that point outward whatever the handedness, and
// the export's messages on screen through the hook the application installs.
#include "ExportMeshGLBReaders.h"
#include "ExportMeshToolFixture.h"

#include "FrameworkUI/ZVToolMessages.h"
#include "ZorvaneIO/OBJReader.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstring>

using namespace ExportMeshTest;

namespace
{
// Half the edge length: the box runs from -50 to 50 on each axis, which ColorAt relies on to keep
// its channels between 0 and 1.
constexpr double BoxExtent = 50.0;

// The colour every corner of a vertex gets: its position across the box, so each vertex differs.
FVector4f ColorAt(const FVector3d& Position)
{
    // Each axis is mapped from -50..50 to 0..1. The corner (50, -50, 50), for example, becomes (1,
    // 0, 1) with alpha 1.
    return FVector4f(float((Position.X + BoxExtent) / (2 * BoxExtent)), float((Position.Y + BoxExtent) / (2 * BoxExtent)),
                     float((Position.Z + BoxExtent) / (2 * BoxExtent)), 1.0f);
}

// Builds a box with a primary colour overlay in which no two triangles share an element, although
// corners at the same vertex carry equal colours.
FDynamicMesh3 MakeColoredBox()
{
    FDynamicMesh3 Mesh = MakeBox(BoxExtent);
    Mesh.Attributes()->EnablePrimaryColors();
    auto* Colors = Mesh.Attributes()->PrimaryColors();
    for (int32 Triangle : Mesh.TriangleIndicesItr())
    {
        const UE::Geometry::FIndex3i Corners = Mesh.GetTriangle(Triangle);
        UE::Geometry::FIndex3i Elements;
        for (int32 Corner = 0; Corner < 3; ++Corner)
        {
            // A new element is appended for every corner, so 12 triangles produce 36 elements for
            // 8 vertices. An exporter that writes one colour per position has to bring these
            // together.
            Elements[Corner] = Colors->AppendElement(ColorAt(Mesh.GetVertex(Corners[Corner])));
        }
        Colors->SetTriangle(Triangle, Elements);
    }
    return Mesh;
}

// Copies an accessor's values out of the model's buffer. T must match the stored component type
// and Components the accessor's type, for example float and 3 for POSITION. No stride is applied,
// so the values must be tightly packed.
template <typename T>
std::vector<T> ReadAccessor(const tinygltf::Model& Model, int AccessorIndex, int Components)
{
    const tinygltf::Accessor& Accessor = Model.accessors[size_t(AccessorIndex)];
    const tinygltf::BufferView& View = Model.bufferViews[size_t(Accessor.bufferView)];
    // The view's offset counts from the start of the buffer and the accessor's from the start of
    // the view, so both are added.
    const uint8* Data = Model.buffers[size_t(View.buffer)].data.data() + View.byteOffset + Accessor.byteOffset;
    std::vector<T> Values(Accessor.count * size_t(Components));
    std::memcpy(Values.data(), Data, Values.size() * sizeof(T));
    return Values;
}

class FExportAttributesFixture : public FExportToolFixture
{
protected:
    void TearDown() override
    {
        // A test that stops early leaves the tool running, so it is ended here, before the base
        // fixture takes down what it runs on. A test that calls End itself must set Tool to null,
        // or it would be ended twice.
        if (Tool)
        {
            End();
        }
        // The message list is reached through a global accessor and would carry its entries into
        // the next test.
        FZVToolMessages::Get().Clear();
        FExportToolFixture::TearDown();
    }

    /** Starts the tool on the scene's objects in Format, with no axis change unless asked. */
    void BeginExport(EZVAppExportMeshesToolFormat Format)
    {
        Tool = Begin();
        ASSERT_NE(Tool, nullptr);
        Tool->Settings->Format = Format;
        // The tool gets a frame to react to the new format before the up mode and units are
        // written. Set earlier, they could be overwritten by that reaction. HandedTransform is not
        // touched here; the tests that use EnginePosition count on LHStoRHS.
        Frame();
        Tool->Settings->UpTransform = EExportMeshToolUpMode::Unmodified;
        Tool->Settings->Units = EExportMeshDestUnits::Centimeters;
    }

    // Plants the answer of the file dialog first, since the export asks the dialog for its path,
    // and returns the path the dialog holds once the export is done.
    FString ExportToFile(const std::string& Name)
    {
        Dialogs->File = ExportPath(Name);
        Tool->ExportToFile();
        return *Dialogs->File;
    }

    // Parses the file with tinygltf, a reader independent of the exporter. A failure is recorded
    // with the path and the parser's message.
    static tinygltf::Model Load(const FString& Path)
    {
        tinygltf::Model Model;
        std::string Error;
        EXPECT_TRUE(LoadWithTinyGLTF(Path, Model, Error)) << Path << ": " << Error;
        return Model;
    }

    // Checks the file with the Khronos validator where it is available; on a machine without it
    // the check is skipped and the test goes on. Only errors count against the file.
    static void ExpectValid(const FString& Path)
    {
        const FValidatorReport Report = ValidateWithKhronosValidator(Path);
        if (Report.bAvailable)
        {
            EXPECT_TRUE(Report.bRan) << Report.Details;
            EXPECT_EQ(Report.Errors, 0) << Path << "\n" << Report.Details;
        }
    }

    // Set by BeginExport and read by the other helpers. Null means that no tool is open, which is
    // what TearDown goes by.
    UZVAppExportMeshesTool* Tool = nullptr;
};

// Keeps the hook the application installed at start-up in place.
class FExportResultsOnScreenFixture : public FExportAttributesFixture
{
public:
    // The constructor runs before SetUp, so the flag already has its value when the base fixture
    // sets itself up.
    FExportResultsOnScreenFixture() { bRecordToolEvents = false; }
};

// The positions an export with LHStoRHS writes are mirrored in X.
FVector3d EnginePosition(double X, double Y, double Z)
{
    // Negating X is its own inverse, so this turns a position read from a file back into the one
    // ColorAt was given. Without it the red channel would be compared with its opposite: a file X
    // of 50 is -50 in the engine, so red is 0 and not 1.
    return FVector3d(-X, Y, Z);
}
} // namespace

TEST_F(FExportAttributesFixture, VertexColorsRoundTripThroughOBJ)
{
    AddObject(MakeColoredBox(), FVector(0, 0, 0));
    BeginExport(EZVAppExportMeshesToolFormat::OBJ);
    // Both settings run in one tool session, so turning the option off must take effect on the
    // next export.
    for (const bool bVertexColors : {true, false})
    {
        Tool->OBJSettings->bVertexColors = bVertexColors;
        const FString Path = ExportToFile(bVertexColors ? "colored.obj" : "plain.obj");
        ZV::OBJFormatData Data;
        ASSERT_TRUE(ZV::ReadOBJFile(Path, Data, ZV::OBJReadOptions())) << Path;
        ASSERT_FALSE(Data.Positions.empty());
        if (!bVertexColors)
        {
            EXPECT_TRUE(Data.Colors.empty()) << "the option is off";
            continue;
        }
        // OBJ stores a vertex colour next to its position, so the two lists must pair up one to
        // one.
        ASSERT_EQ(Data.Colors.size(), Data.Positions.size());
        for (size_t Index = 0; Index < Data.Positions.size(); ++Index)
        {
            const ZV::Vector3d& P = Data.Positions[Index];
            const FVector4f Expected = ColorAt(EnginePosition(P.x, P.y, P.z));
            EXPECT_NEAR(Data.Colors[Index].x, Expected.X, 1e-5) << Index;
            EXPECT_NEAR(Data.Colors[Index].y, Expected.Y, 1e-5) << Index;
            EXPECT_NEAR(Data.Colors[Index].z, Expected.Z, 1e-5) << Index;
        }
    }
}

TEST_F(FExportAttributesFixture, VertexColorsRoundTripThroughGLBAsColor0)
{
    AddObject(MakeColoredBox(), FVector(0, 0, 0));
    BeginExport(EZVAppExportMeshesToolFormat::GLB);
    const FString Path = ExportToFile("colored.glb");
    const tinygltf::Model Model = Load(Path);
    ASSERT_EQ(Model.meshes.size(), 1u);
    const tinygltf::Primitive& Primitive = Model.meshes[0].primitives[0];
    ASSERT_EQ(Primitive.attributes.count("COLOR_0"), 1u);
    const std::vector<float> Positions = ReadAccessor<float>(Model, Primitive.attributes.at("POSITION"), 3);
    // Four components are read per vertex because COLOR_0 carries alpha as well. The size check
    // below would fail if the colours were stored with three.
    const std::vector<float> Colors = ReadAccessor<float>(Model, Primitive.attributes.at("COLOR_0"), 4);
    ASSERT_EQ(Colors.size() / 4, Positions.size() / 3);
    for (size_t Vertex = 0; Vertex < Positions.size() / 3; ++Vertex)
    {
        const FVector4f Expected =
            ColorAt(EnginePosition(Positions[Vertex * 3], Positions[Vertex * 3 + 1], Positions[Vertex * 3 + 2]));
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            EXPECT_NEAR(Colors[Vertex * 4 + size_t(Channel)], Expected[Channel], 1e-5) << Vertex;
        }
    }
    ExpectValid(Path);
}

TEST_F(FExportAttributesFixture, AMeshWithoutMaterialIDsExportsWithTheMaterialItIsDrawnWith)
{
    // As an imported STL: no material IDs, one material in the object's set.
    AddObject(MakeBox(BoxExtent), FVector(0, 0, 0), MakeMaterialSet({MakeMaterial("Stone", 4, 4)}));
    BeginExport(EZVAppExportMeshesToolFormat::GLB);
    const FString Path = ExportToFile("stl-like.glb");
    const tinygltf::Model Model = Load(Path);
    ASSERT_EQ(Model.materials.size(), 1u);
    EXPECT_EQ(Model.materials[0].name, "Stone");
    ASSERT_EQ(Model.meshes[0].primitives.size(), 1u);
    // Index 0 is the only material in the file. The triangles have no IDs, so the link to it has
    // to come from the exporter's default.
    EXPECT_EQ(Model.meshes[0].primitives[0].material, 0);
    ExpectValid(Path);
}

TEST_F(FExportAttributesFixture, FaceNormalsOfAMeshWithoutNormalsPointOutwardForEveryConversion)
{
    FDynamicMesh3 Box = MakeBox(BoxExtent);
    // With the normals gone the exporter must derive face normals from the triangles, and their
    // direction then depends on winding and mirroring.
    Box.DiscardAttributes();
    AddObject(Box, FVector(0, 0, 0));
    BeginExport(EZVAppExportMeshesToolFormat::GLB);
    // The cases vary the number of mirrors. LHStoRHS is one mirror, a negative scale flips three
    // axes and so is another, and the last case combines the two, which cancel each other as far
    // as facing is concerned.
    const struct
    {
        EExportMeshHandedMode Handed;
        EExportMeshToolUpMode Up;
        double Scale;
    } Cases[] = {
        {EExportMeshHandedMode::LHStoRHS, EExportMeshToolUpMode::ZUpToYUp, 1.0},
        {EExportMeshHandedMode::Unmodified, EExportMeshToolUpMode::Unmodified, 1.0},
        {EExportMeshHandedMode::Unmodified, EExportMeshToolUpMode::ZUpToYUp, -2.0},
        {EExportMeshHandedMode::LHStoRHS, EExportMeshToolUpMode::Unmodified, -1.0},
    };
    int32 Index = 0;
    for (const auto& Case : Cases)
    {
        Tool->Settings->HandedTransform = Case.Handed;
        Tool->Settings->UpTransform = Case.Up;
        Tool->Settings->Scale = Case.Scale;
        // Index moves on here so that each case writes its own file, which is why the failure
        // message below prints Index - 1.
        const FString Path = ExportToFile("facing" + std::to_string(Index++) + ".glb");
        const tinygltf::Model Model = Load(Path);
        const tinygltf::Primitive& Primitive = Model.meshes[0].primitives[0];
        const std::vector<float> Positions = ReadAccessor<float>(Model, Primitive.attributes.at("POSITION"), 3);
        const std::vector<float> Normals = ReadAccessor<float>(Model, Primitive.attributes.at("NORMAL"), 3);
        ASSERT_EQ(Positions.size(), Normals.size());
        // The box stays centred on the origin, so outward means along the position.
        for (size_t Value = 0; Value + 2 < Positions.size(); Value += 3)
        {
            // The dot product of position and normal. For the corner (50, 50, 50) an outward
            // normal (1, 0, 0) gives 50 and an inward one -50, so the sign alone decides.
            const float Outward = Positions[Value] * Normals[Value] + Positions[Value + 1] * Normals[Value + 1] +
                                  Positions[Value + 2] * Normals[Value + 2];
            ASSERT_GT(Outward, 0.0f) << "case " << Index - 1 << ", vertex " << Value / 3;
        }
    }
}

TEST_F(FExportResultsOnScreenFixture, TheApplicationShowsTheExportsMessagesOnScreen)
{
    AddObject(MakeBox(BoxExtent), FVector(0, 0, 0), MakeMaterialSet({MakeMaterial("A", 0, 0)}));
    // A second object is needed for the GLB case, whose warning is about several meshes going into
    // one file.
    AddObject(MakeBox(BoxExtent), FVector(300, 0, 0), MakeMaterialSet({MakeMaterial("B", 0, 0)}));
    FZVToolMessages::Get().Clear();

    struct FCase
    {
        EZVAppExportMeshesToolFormat Format;
        const char* Text;
        EToolMessageLevel Level;
    };
    const FCase Cases[] = {
        {EZVAppExportMeshesToolFormat::STL, "STL format not yet supported", EToolMessageLevel::UserError},
        {EZVAppExportMeshesToolFormat::GLB, "GLB material export is skipped when multiple meshes are combined into a single file",
         EToolMessageLevel::UserWarning},
    };
    for (const FCase& Case : Cases)
    {
        // Each case opens and closes its own tool, and the messages are read after End, so they
        // must outlast the tool that posted them.
        BeginExport(Case.Format);
        ExportToFile("both" + Tool->GetExportExtension());
        End();
        // Tells TearDown that this tool has already been ended, also when one of the assertions
        // below leaves the test early.
        Tool = nullptr;
        const std::deque<FZVToolMessage>& Shown = FZVToolMessages::Get().GetMessages();
        ASSERT_FALSE(Shown.empty());
        const auto Found = std::find_if(Shown.begin(), Shown.end(),
                                        [&](const FZVToolMessage& Message) { return Message.Text == Case.Text; });
        ASSERT_NE(Found, Shown.end()) << Case.Text;
        EXPECT_EQ(Found->Level, Case.Level) << Case.Text;
        // The most severe message is the newest, on top.
        EXPECT_EQ(Shown.back().Level, Case.Level) << Case.Text;
        // Empties the list so that the next case can neither find its text among old messages nor
        // take an old one for its newest.
        FZVToolMessages::Get().Clear();
    }
}
