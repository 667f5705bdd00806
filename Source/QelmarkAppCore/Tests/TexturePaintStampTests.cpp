// Image stamps in the "Texture Paint" tool: stamps written into the user's stamps folder in the
// browser's format and read by the tool's library (all types), the stamp colour function on its own,
// strokes on a UV-mapped square that press a chosen stamp's pixels into the expected texels (full
// colour and alpha mask, with and without falloff, rotated, turned to follow the stroke), the rule
// that a kept stamp index past the library becomes the round brush, and the panel's stamp picker
// with the stamp options that show only while a stamp is chosen.

#include "StampFileWriter.h"
#include "TexturePaintFixture.h"

#include "FrameworkUI/ZVToolUISubsystem.h"
#include "PanelTestUtils.h"
#include "Tools/Stamps/QKStampPickerWidget.h"
#include "Tools/TexturePaint/QKBrushStamp.h"
#include "Tools/TexturePaint/QKTexturePaintToolUIs.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/RangeWidgets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace
{
const FColor White(255, 255, 255, 255);
const FColor Red(255, 0, 0, 255);
const FColor Blue(0, 0, 255, 255);
const FColor Green(0, 255, 0, 255);
constexpr int32 Size = 128;
// Library order: descriptions sorted by name.
constexpr int32 MaskStamp = 0;
constexpr int32 SplitStamp = 1;

/** 8 x 8 pixels: columns 0 to 3 Left, columns 4 to 7 Right. */
std::vector<FColor> HalvesImage(FColor Left, FColor Right)
{
    std::vector<FColor> Pixels(64);
    for (int32 Index = 0; Index < 64; ++Index)
        Pixels[size_t(Index)] = Index % 8 < 4 ? Left : Right;
    return Pixels;
}
} // namespace

class FTexturePaintStampTest : public FTexturePaintFixture
{
protected:
    void SetUp() override
    {
        FTexturePaintFixture::SetUp();
        const std::string Folder = QK::GetStampsFolderPath();
        std::filesystem::create_directories(Folder);
        // "Mask" is transparent on its left half; "Split" is red on the left and blue on the right.
        StampFiles::WriteStamp(Folder, "Mask", StampFiles::MakeImage(8, 8, HalvesImage(FColor(255, 255, 255, 0), White)), true);
        StampFiles::WriteStamp(Folder, "Split", StampFiles::MakeImage(8, 8, HalvesImage(Red, Blue)), false);
    }

    /** Frames until the surface cache built off the frame has arrived. */
    void WaitForSurface(UQKRuntimeTexturePaintTool* Tool)
    {
        for (int32 Attempt = 0; Attempt < 2000 && Tool->IsBuildingPaintSurface(); ++Attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
    }

    /** The tool on a white 128 x 128 square with the largest hard brush (radius 16.7 units, so a
        stamp square of half-side 11.8 units or 15 texels) following the pointer at once. */
    UQKRuntimeTexturePaintTool* StartWithStamp(int32 StampIndex)
    {
        Object = AddTexturedSquare({MakeImage(Size, Size, White)});
        UQKRuntimeTexturePaintTool* Tool = Start<UQKRuntimeTexturePaintTool>("Texture Paint");
        if (!Tool)
            return nullptr;
        Tool->Settings->Lazyness = 0;
        Tool->Settings->Falloff = 0;
        Tool->Settings->BrushSize = 1.0f;
        Tool->Settings->PaintColor = FLinearColor(0, 1, 0, 1);
        Tool->SetActiveStampIndex(StampIndex);
        WaitForSurface(Tool);
        return Tool;
    }
    void EndTool()
    {
        Tools->CancelOrCompleteActiveTool(true);
        Frame();
        Scene->DeleteSceneObject(Object);
        Object = nullptr;
    }
    static FColor Texel(const UQKRuntimeTexturePaintTool* Tool, int32 X, int32 Y) { return Tool->GetTexturePixels()[size_t(Y * Size + X)]; }

    UDynamicMeshSO* Object = nullptr;
};

TEST_F(FTexturePaintStampTest, StampColourCoversItsSquareInFullColourOrAsAMaskOfTheBrushColour)
{
    FQKStamp Stamp;
    Stamp.Width = 8;
    Stamp.Height = 8;
    // sRGB 188 is linear 0.503; the mask reads the largest of red, green and blue after decoding.
    Stamp.Pixels = HalvesImage(FColor(188, 0, 0, 255), FColor(20, 188, 60, 51));
    FQKBrushStampParams Params;
    Params.Color = FLinearColor(0.2f, 0.4f, 0.6f, 1.0f);
    Params.Falloff = 0.0f;
    Params.Strength = 0.5f;
    Params.Stamp = &Stamp;
    const ZV::Frame3d Frame{ZV::Vector3d(0, 0, 0), ZV::Quaterniond::Identity()};
    const double Radius = std::sqrt(2.0) * 10.0; // half-side 10
    struct
    {
        EQKStampType Type;
        bool bApplyFalloff;
        ZV::Vector3d Position;
        ZV::Vector4f Expected;
    } const Cases[] = {
        {EQKStampType::FullRGBA, false, {-6, 0, 0}, {0.503f, 0, 0, 1}},         // left half, own colour, no strength
        {EQKStampType::FullRGBA, false, {6, 9, 0}, {0.0070f, 0.503f, 0.0452f, 0.2f}}, // right half near a corner
        {EQKStampType::FullRGBA, true, {-6, 0, 0}, {0.503f, 0, 0, 0.5f}},       // with falloff: strength applies
        {EQKStampType::FullRGBA, true, {8, 8, 0}, {0.2f, 0.4f, 0.6f, 0}},       // corner outside the disc
        {EQKStampType::FullRGBA, false, {10.5, 0, 0}, {0.2f, 0.4f, 0.6f, 0}},   // outside the square
        {EQKStampType::AlphaMask, false, {6, 0, 0}, {0.2f, 0.4f, 0.6f, 0.503f}}, // MaxRGB of the right half
        {EQKStampType::AlphaMask, false, {-6, 0, 0}, {0.2f, 0.4f, 0.6f, 0.503f}}, // MaxRGB of the left half
    };
    for (const auto& Case : Cases)
    {
        Stamp.Type = Case.Type;
        Stamp.AlphaChannel = EQKStampAlphaChannel::MaxRGB;
        Params.bApplyFalloff = Case.bApplyFalloff;
        const ZV::Vector4f Color = QK::SampleStampColor(Case.Position, Frame, Radius, Params);
        const std::string Where = std::to_string(Case.Position.x) + "," + std::to_string(Case.Position.y);
        EXPECT_NEAR(Color.w, Case.Expected.w, 2e-3) << Where;
        if (Case.Expected.w > 0)
        {
            EXPECT_NEAR(Color.x, Case.Expected.x, 2e-3) << Where;
            EXPECT_NEAR(Color.y, Case.Expected.y, 2e-3) << Where;
            EXPECT_NEAR(Color.z, Case.Expected.z, 2e-3) << Where;
        }
    }
    // The stamp follows its frame: turned a half turn about the normal, the left half lies at +x.
    const ZV::Frame3d Turned{ZV::Vector3d(0, 0, 0), ZV::Quaterniond::FromAxisAngle(ZV::Vector3d(0, 0, 1), 3.14159265358979)};
    Stamp.Type = EQKStampType::FullRGBA;
    EXPECT_NEAR(QK::SampleStampColor({6, 0, 0}, Turned, Radius, Params).x, 0.503f, 2e-3);
}

TEST_F(FTexturePaintStampTest, ClickPressesTheChosenStampIntoItsTexels)
{
    // A click at the centre of the square (texel 64, 64); offsets of 8 texels land well inside a
    // stamp half, 13 inside the square's corner but outside the disc, 18 outside the square.
    struct FExpect
    {
        int32 X, Y;
        FColor Color;
    };
    struct
    {
        const char* Name;
        int32 Stamp;
        int32 Rotation;
        bool bIgnoreFalloff;
        bool bAlignToStroke;
        std::vector<FExpect> Texels;
    } const Cases[] = {
        {"full colour square", SplitStamp, 0, true, false, {{56, 64, Red}, {72, 64, Blue}, {51, 51, Red}, {77, 77, Blue}, {82, 64, White}}},
        {"full colour disc", SplitStamp, 0, false, false, {{56, 64, Red}, {72, 64, Blue}, {51, 51, White}, {77, 77, White}}},
        {"half turn", SplitStamp, 180, true, false, {{56, 64, Blue}, {72, 64, Red}, {51, 51, Blue}}},
        {"alpha mask", MaskStamp, 0, true, false, {{56, 64, White}, {72, 64, Green}, {77, 77, Green}, {51, 51, White}}},
        {"alpha mask disc", MaskStamp, 0, false, false, {{72, 64, Green}, {77, 77, White}}},
        // Aligned to a stroke that never moved: one stamp at release, along the screen's horizontal.
        {"aligned click", SplitStamp, 0, true, true, {{56, 64, Red}, {72, 64, Blue}}},
        {"round brush", -1, 0, true, false, {{56, 64, Green}, {72, 64, Green}, {64, 56, Green}}},
    };
    for (const auto& Case : Cases)
    {
        UQKRuntimeTexturePaintTool* Tool = StartWithStamp(Case.Stamp);
        ASSERT_NE(Tool, nullptr);
        ASSERT_EQ(Tool->GetStampLibrary()->Num(), 2);
        Tool->Settings->Rotation = Case.Rotation;
        Tool->Settings->bIgnoreFalloff = Case.bIgnoreFalloff;
        Tool->Settings->bAlignToStroke = Case.bAlignToStroke;
        const int32 Steps = NumTransactions();
        Click(PixelAt(0, 0));
        for (const FExpect& Expect : Case.Texels)
            EXPECT_EQ(Texel(Tool, Expect.X, Expect.Y), Expect.Color) << Case.Name << " at " << Expect.X << "," << Expect.Y;
        EXPECT_EQ(NumTransactions(), Steps + 1) << Case.Name;
        EndTool();
    }

    // A quarter turn puts the two halves above and below the centre (which way round depends on
    // the frame's handedness, not on the turn).
    UQKRuntimeTexturePaintTool* Tool = StartWithStamp(SplitStamp);
    ASSERT_NE(Tool, nullptr);
    Tool->Settings->Rotation = 90;
    Tool->Settings->bIgnoreFalloff = true;
    Click(PixelAt(0, 0));
    const FColor Lower = Texel(Tool, 64, 56), Upper = Texel(Tool, 64, 72);
    EXPECT_TRUE((Lower == Red && Upper == Blue) || (Lower == Blue && Upper == Red)) << Lower.ToHex() << " " << Upper.ToHex();
    EXPECT_EQ(Texel(Tool, 72, 56), Texel(Tool, 56, 56));
    EndTool();
}

TEST_F(FTexturePaintStampTest, AlignedStampsFollowTheStrokeDirection)
{
    // Stamps a brush size apart do not overlap; the first one sits where the press was and turns
    // its red half against the direction of the drag.
    struct
    {
        double FromZ, ToZ;
        int32 AnchorRow;
        FColor Below, Above;
    } const Cases[] = {{-20, 20, 38, Red, Blue}, {20, -20, 90, Blue, Red}};
    for (const auto& Case : Cases)
    {
        UQKRuntimeTexturePaintTool* Tool = StartWithStamp(SplitStamp);
        ASSERT_NE(Tool, nullptr);
        Tool->Settings->bIgnoreFalloff = true;
        Tool->Settings->bAlignToStroke = true;
        Tool->Settings->Spacing = 100;
        Drag("LeftMouseButton", PixelAt(0, Case.FromZ), PixelAt(0, Case.ToZ), 4);
        EXPECT_EQ(Texel(Tool, 64, Case.AnchorRow - 8), Case.Below) << Case.FromZ;
        EXPECT_EQ(Texel(Tool, 64, Case.AnchorRow + 8), Case.Above) << Case.FromZ;
        // Across the stroke the stamp is one colour.
        EXPECT_EQ(Texel(Tool, 56, Case.AnchorRow - 8), Case.Below) << Case.FromZ;
        EXPECT_EQ(Texel(Tool, 72, Case.AnchorRow - 8), Case.Below) << Case.FromZ;
        // The last stamp sits where the drag ended, turned the same way.
        const int32 EndRow = int32((Case.ToZ + 50) / 100 * Size);
        EXPECT_EQ(Texel(Tool, 64, EndRow - 8), Case.Below) << Case.FromZ;
        EXPECT_EQ(Texel(Tool, 64, EndRow + 8), Case.Above) << Case.FromZ;
        EndTool();
    }
}

TEST_F(FTexturePaintStampTest, KeptStampIndexPastTheLibraryBecomesTheRoundBrush)
{
    // The index is kept between uses of the tool; one that no longer names a stamp is dropped.
    struct
    {
        int32 Kept;
        int32 AtSetup;
    } const Cases[] = {{SplitStamp, SplitStamp}, {2, -1}, {7, -1}, {-1, -1}};
    for (const auto& Case : Cases)
    {
        Object = AddTexturedSquare({MakeImage(8, 8, White)});
        auto* Tool = Start<UQKRuntimeTexturePaintTool>("Texture Paint");
        ASSERT_NE(Tool, nullptr);
        Tool->Settings->ActiveStampIndex = Case.Kept;
        EndTool();
        Object = AddTexturedSquare({MakeImage(8, 8, White)});
        Tool = Start<UQKRuntimeTexturePaintTool>("Texture Paint");
        ASSERT_NE(Tool, nullptr);
        EXPECT_EQ(Tool->Settings->ActiveStampIndex, Case.AtSetup) << Case.Kept;
        EndTool();
    }
    // The panel's choice is held to the library the same way.
    UQKRuntimeTexturePaintTool* Tool = StartWithStamp(-1);
    ASSERT_NE(Tool, nullptr);
    for (const auto& [Requested, Kept] : std::vector<std::pair<int32, int32>>{{1, 1}, {0, 0}, {2, -1}, {-5, -1}, {-1, -1}})
    {
        Tool->SetActiveStampIndex(Requested);
        EXPECT_EQ(Tool->Settings->ActiveStampIndex, Kept) << Requested;
    }
    EndTool();
}

TEST_F(FTexturePaintStampTest, PanelPickerChoosesTheStampAndShowsItsOptions)
{
    UZVToolUISubsystem* UI = App->GetGameInstance()->GetSubsystem<UZVToolUISubsystem>();
    ASSERT_NE(UI, nullptr);
    UI->RegisterToolUIClasses();
    UQKRuntimeTexturePaintTool* Tool = StartWithStamp(-1);
    ASSERT_NE(Tool, nullptr);
    UZVInteractiveToolUI* PanelUI = UI->CreateToolUI(UQKRuntimeTexturePaintTool::StaticClass(), GetTransientPackage());
    ASSERT_NE(PanelUI, nullptr);
    auto Panel = std::make_shared<ZV::ControlPanel>("Tool Settings");
    PanelUI->InitializeUI(Tool, Panel);

    std::shared_ptr<QK::StampPickerWidget> Picker;
    std::string PickerSection;
    Panel->ForEachSection([&](int Section, const std::string& Header) {
        Panel->ForEachRow(Section, [&](int, const ZV::ControlPanel::Row& Row) {
            for (const auto& Widget : Row)
                if (auto Typed = std::dynamic_pointer_cast<QK::StampPickerWidget>(Widget))
                {
                    Picker = Typed;
                    PickerSection = Header;
                }
        });
    });
    ASSERT_TRUE(Picker);
    EXPECT_EQ(PickerSection, "Stamp");
    auto Rotation = FindWidget<ZV::IntSlider>(*Panel, "Rotation");
    auto Toggles = FindWidget<ZV::ToggleButtonSet>(*Panel, "StampToggles");
    ASSERT_TRUE(Rotation);
    ASSERT_TRUE(Toggles);
    EXPECT_EQ(Picker->GetStampLibrary(), Tool->GetStampLibrary());
    EXPECT_EQ(Picker->GetActiveStampIndex(), -1);
    EXPECT_FALSE(IsShown(Rotation));
    EXPECT_FALSE(IsShown(Toggles));

    Picker->OnStampSelected(SplitStamp);
    EXPECT_EQ(Tool->Settings->ActiveStampIndex, SplitStamp);
    EXPECT_EQ(Picker->GetActiveStampIndex(), SplitStamp);
    EXPECT_TRUE(IsShown(Rotation));
    EXPECT_TRUE(IsShown(Toggles));
    // The picked stamp is what the next click paints.
    Tool->Settings->bIgnoreFalloff = true;
    Click(PixelAt(0, 0));
    EXPECT_EQ(Texel(Tool, 56, 64), Red);

    Picker->OnStampSelected(5);
    EXPECT_EQ(Tool->Settings->ActiveStampIndex, -1);
    EXPECT_FALSE(IsShown(Rotation));
    EndTool();
    // Once the tool is gone the picker has nothing to show.
    EXPECT_FALSE(Picker->GetStampLibrary());
    EXPECT_EQ(Picker->GetActiveStampIndex(), -1);
    Picker->OnStampSelected(0);
}
