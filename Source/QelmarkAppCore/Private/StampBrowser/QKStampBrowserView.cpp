// Drawing the stamp browser: the thumbnail grid, the detail pane with its checkerboard, the Vibe pane
// (preview, model settings, prompt, buttons, download progress), and the texture handles behind them.

#include "StampBrowser/QKStampBrowserView.h"

#include "StampBrowser/QKStampBrowser.h"
#include "Tools/Stamps/QKStampPickerWidget.h"

#include "Engine/Texture2D.h"
#include "ImGuiCompat.h"
#include "ImGuiModule.h"
#include "Misc/App.h"
#include "StableDiffusionCppSubsystem.h"
#include "imgui.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const ImVec4 PaneBackground(0.13f, 0.13f, 0.13f, 1.0f);
const ImVec4 SelectedButton(0.3f, 0.55f, 0.95f, 1.0f);
const ImVec4 ImageBorder(0.65f, 0.65f, 0.65f, 1.0f);
const ImVec4 BusyButton(0.95f, 0.55f, 0.05f, 1.0f);
// The three colour bytes are equal, so these greys look the same whichever of red and blue is
// packed first.
constexpr ImU32 CheckerLight = 0xFF3C3C3C;
constexpr ImU32 CheckerDark = 0xFF282828;
constexpr float CheckerCell = 16.0f;

// A label's position is cast straight to the model's enum value, so the order here must follow the
// enum. The output type and matte labels below are used in the same way, and their combos pass the
// counts 2 and 3 by hand.
const char* const ModelLabels[] = {"SDXL-Turbo", "SD-Turbo", "Z-Image-Turbo", "FLUX.1-schnell", "FLUX.2-klein-4B",
                                   "FLUX.1-Kontext-dev (NC)"};
constexpr int32 ModelCount = int32(sizeof(ModelLabels) / sizeof(ModelLabels[0]));
const char* const OutputTypeLabels[] = {"RGB", "Alpha"};
const char* const MatteLabels[] = {"None", "RemBG", "Value"};

/** Copies Text into Buffer, cut on a character boundary to leave room for the terminating zero. */
template <size_t N>
void CopyUtf8(std::array<char, N>& Buffer, const FString& Text)
{
    size_t Length = std::min(Text.size(), N - 1);
    // A byte of the form 10xxxxxx continues a character, so the cut moves back until it stands
    // before a first byte. With N = 8 and "abcdef" followed by a two-byte character, Length starts
    // at 7, inside that character, and drops to 6. Text that fits never enters the loop, so the
    // byte past its end is not read.
    while (Length > 0 && Length < Text.size() && (static_cast<unsigned char>(Text[Length]) & 0xC0) == 0x80)
        --Length;
    // Clearing the whole buffer supplies the terminating zero and removes the rest of a longer
    // earlier text.
    Buffer.fill('\0');
    std::memcpy(Buffer.data(), Text.data(), Length);
}

template <size_t N>
FString BufferText(const std::array<char, N>& Buffer)
{
    // The bounded length stops at the buffer's end even if no zero is found there.
    return FString(Buffer.data(), ::strnlen(Buffer.data(), N));
}

void ReleaseHandle(FImGuiTextureHandle& Handle)
{
    // During engine exit, or once the ImGui module is gone, there is nobody to give the texture
    // back to. The handle is forgotten in either case, so it cannot be used or released again.
    if (Handle.IsValid() && !IsEngineExitRequested() && FImGuiModule::IsAvailable())
        FImGuiModule::Get().ReleaseTexture(Handle);
    Handle = FImGuiTextureHandle();
}

FString AddressText(const void* Address)
{
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%p", Address);
    return Text;
}

/** Grey squares behind an image square at Min of side Side, the dark ones on odd cells. */
void DrawCheckerboard(ImVec2 Min, float Side)
{
    ImDrawList* DrawList = ImGui::GetWindowDrawList();
    const ImVec2 Max(Min.x + Side, Min.y + Side);
    DrawList->AddRectFilled(Min, Max, CheckerLight);
    // The extra cell covers a side that is not a multiple of 16. A side of 250 gives 15 + 1 = 16
    // cells, the last starting at 240 and cut to 250. A side of 400 gives 26, and the last,
    // starting exactly at the edge, is rejected below.
    const int32 Cells = int32(Side / CheckerCell) + 1;
    for (int32 Row = 0; Row < Cells; ++Row)
        for (int32 Column = 0; Column < Cells; ++Column)
        {
            if ((Row + Column) % 2 == 0)
                continue;
            const ImVec2 CellMin(Min.x + float(Column) * CheckerCell, Min.y + float(Row) * CheckerCell);
            const ImVec2 CellMax(std::min(CellMin.x + CheckerCell, Max.x), std::min(CellMin.y + CheckerCell, Max.y));
            if (CellMin.x < Max.x && CellMin.y < Max.y)
                DrawList->AddRectFilled(CellMin, CellMax, CheckerDark);
        }
}

const char* ChannelName(EQKStampAlphaChannel Channel)
{
    switch (Channel)
    {
    case EQKStampAlphaChannel::R: return "R";
    case EQKStampAlphaChannel::G: return "G";
    case EQKStampAlphaChannel::B: return "B";
    case EQKStampAlphaChannel::A: return "A";
    case EQKStampAlphaChannel::MaxRGB: return "MaxRGB";
    }
    return "A";
}

const char* TypeName(EQKStampType Type) { return Type == EQKStampType::AlphaMask ? "AlphaMask" : "FullRGBA"; }

// The grid and both side panes are given this one height, so they line up. A frame height of 20
// gives 660.
float GridHeight() { return 2.0f * ImGui::GetFrameHeight() + 620.0f; }
} // namespace

namespace QK
{
// Spreads a rand() value over the positive int32 range. Only the low 15 bits count, so the result
// does not depend on the platform's RAND_MAX: 0 gives 1, 1 gives 65539 and 32767 gives 2147483647.
// It is never 0, which Generate would replace with -1.
int32 MakeStampSeed(int RandValue)
{
    const int64 Spread = int64(RandValue & 0x7FFF) * 65538;
    return int32(std::min<int64>(Spread, 2147483646) + 1);
}

// The browser is held weakly, since the panel owns this view and may keep it longer than the
// browser lives. Methods that need the browser fetch it first and do nothing without it.
FStampBrowserView::FStampBrowserView(UQKStampBrowser* InBrowser) : CustomWidget(UQKStampBrowser::WidgetId), Browser(InBrowser)
{
    CopyUtf8(PromptBuffer, DefaultPrompt);
}

// The handles are registered with the ImGui module, so they have to be given back by hand.
FStampBrowserView::~FStampBrowserView()
{
    ReleaseThumbnails();
    ReleasePreview();
}

bool FStampBrowserView::CapturesKeyboard() const
{
    const UQKStampBrowser* Live = Browser.Get();
    return Live && Live->WantsKeyboard();
}

void FStampBrowserView::OnEscape()
{
    if (UQKStampBrowser* Live = Browser.Get())
        Live->HandleEscape();
}

void FStampBrowserView::ReleaseThumbnails()
{
    for (FThumbnailSlot& Slot : ThumbnailCache)
        ReleaseHandle(Slot.Handle);
    ThumbnailCache.clear();
}

void FStampBrowserView::ReleasePreview()
{
    ReleaseHandle(PreviewHandle);
    // Forgetting the revision along with the handle makes the next texture count as new.
    PreviewHandleRevision = -1;
}

// Returns the handle for one list entry, registering its texture on first use. The cache is
// indexed like the stamp list and grows on demand. An invalid handle means the caller has to draw
// something else, such as the grid's text button.
FImGuiTextureHandle FStampBrowserView::GetThumbnail(int32 Index, const std::shared_ptr<FQKStamp>& Stamp)
{
    if (Index < 0 || !Stamp || !Stamp->Texture || !FImGuiModule::IsAvailable())
        return FImGuiTextureHandle();
    if (ThumbnailCache.size() <= size_t(Index))
        ThumbnailCache.resize(size_t(Index) + 1);
    // Taken only after the resize, which may move the slots.
    FThumbnailSlot& Slot = ThumbnailCache[size_t(Index)];
    // The slot counts only if it was filled for this very stamp; after a rescan the same index can
    // mean another one. A failed registration leaves an invalid handle, so it is tried again on
    // the next draw.
    if (Slot.Stamp.lock() == Stamp && Slot.Handle.IsValid())
        return Slot.Handle;
    ReleaseHandle(Slot.Handle);
    // The texture's address keeps two stamps of one name apart; the name is data, not a format.
    const FString Name = "QKStampBrowser_" + Stamp->Name + "_" + AddressText(Stamp->Texture.Get());
    Slot.Stamp = Stamp;
    Slot.Handle = FImGuiModule::Get().RegisterTexture(FName(Name.c_str()), Stamp->Texture.Get());
    return Slot.Handle;
}

// Keeps one handle for the browser's current preview and exchanges it when PreviewRevision has
// moved on. Without a texture the old handle is released and an invalid one returned.
FImGuiTextureHandle FStampBrowserView::GetPreviewHandle()
{
    UQKStampBrowser* Live = Browser.Get();
    if (!Live || !Live->PreviewTexture)
    {
        ReleasePreview();
        return PreviewHandle;
    }
    if (Live->PreviewRevision != PreviewHandleRevision && FImGuiModule::IsAvailable())
    {
        ReleasePreview();
        // The revision is part of the name because a new texture may be given the address of the
        // one just freed.
        const FString Name = FString("QKStampBrowser_Vibe_") + FString(std::to_string(Live->PreviewRevision)) + "_" +
                             AddressText(Live->PreviewTexture.Get());
        PreviewHandle = FImGuiModule::Get().RegisterTexture(FName(Name.c_str()), Live->PreviewTexture.Get());
        PreviewHandleRevision = Live->PreviewRevision;
    }
    return PreviewHandle;
}

FString FStampBrowserView::GetPrompt() const { return BufferText(PromptBuffer); }
void FStampBrowserView::SetPrompt(const FString& Text) { CopyUtf8(PromptBuffer, Text); }
FString FStampBrowserView::GetFileName() const { return BufferText(FileNameBuffer); }

void FStampBrowserView::SetFileName(const FString& Text)
{
    CopyUtf8(FileNameBuffer, Text);
    // Text set from code counts as a user's edit, so suggestions no longer replace it.
    bFileNameEdited = true;
}

// Copies the suggestion into an empty, unedited field. The answer arrives at no fixed time, so the
// settings pane calls this on every draw. A field the user emptied by hand stays empty, and
// CreateStamp then picks the name.
void FStampBrowserView::TakeSuggestedFileName()
{
    const UQKStampBrowser* Live = Browser.Get();
    if (Live && FileNameBuffer[0] == '\0' && !bFileNameEdited && !Live->SuggestedFileName.empty())
        CopyUtf8(FileNameBuffer, Live->SuggestedFileName);
}

void FStampBrowserView::PressGenerate()
{
    UQKStampBrowser* Live = Browser.Get();
    if (!Live)
        return;
    // A name that was only suggested makes room for the new prompt's suggestion; a typed one
    // stays. If the prompt is unchanged, the browser still has its suggestion and the next draw
    // puts it back.
    if (!bFileNameEdited)
        FileNameBuffer.fill('\0');
    Live->Generate(GetPrompt());
}

bool FStampBrowserView::PressCreate()
{
    UQKStampBrowser* Live = Browser.Get();
    return Live && Live->CreateStamp(GetFileName());
}

// Leaves Vibe mode and forgets the edit, so the next visit accepts suggestions again. A running
// generation is not stopped; its image still reaches the browser.
void FStampBrowserView::PressDone()
{
    FileNameBuffer.fill('\0');
    bFileNameEdited = false;
    if (UQKStampBrowser* Live = Browser.Get())
        Live->bVibeMode = false;
}

void FStampBrowserView::Draw()
{
    UQKStampBrowser* Live = Browser.Get();
    if (!Live)
        return;
    ImGui::PushID("QKStampBrowser");
    const float Height = GridHeight();
    // The grid is drawn first but has to know which pane will stand beside it, to leave that much
    // width free.
    DrawGrid(*Live, Height, GridWidth(Live->bVibeMode ? VibePaneWidth() : Live->bShowDetails ? DetailPaneWidth() : 0.0f));
    if (Live->bVibeMode)
    {
        ImGui::SameLine();
        DrawVibePane(*Live, Height);
    }
    else if (Live->bShowDetails)
    {
        ImGui::SameLine();
        DrawDetail(*Live, Height);
    }
    ImGui::PopID();
}

// Gives the grid its wanted width or what the screen leaves over, but at least five frame heights.
// With a frame height of 20, padding 8, border 1, scroll bar 14 and spacing 8 x 4, the wanted
// width is 364. Beside a 432 wide pane, a 1920 wide screen allows all of it; an 800 wide one
// leaves 328.
float FStampBrowserView::GridWidth(float SidePaneWidth)
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    const float FrameHeight = ImGui::GetFrameHeight();
    const float Wanted = 15.0f * FrameHeight + 30.0f + Style.ScrollbarSize + Style.ItemSpacing.y + 2.0f * Style.WindowPadding.x;
    // On a narrow screen the list gives way to the side pane, down to a column of thumbnails, so
    // the window never needs more width than the screen has (with room for a scroll bar on a low one).
    const float Room = ImGui::GetMainViewport()->WorkSize.x - 2.0f * (Style.WindowPadding.x + Style.WindowBorderSize) -
                       Style.ScrollbarSize - (SidePaneWidth > 0.0f ? SidePaneWidth + Style.ItemSpacing.x : 0.0f);
    // The lower bound stays below the upper one because Wanted starts from fifteen frame heights;
    // std::clamp requires that.
    return std::clamp(Room, 5.0f * FrameHeight, Wanted);
}

float FStampBrowserView::DetailPaneWidth()
{
    // Padding and the indent DrawDetail makes, plus slightly more than the 400 at which it caps
    // the image.
    return 2.0f * ImGui::GetStyle().WindowPadding.x + ImGui::GetStyle().ScrollbarSize + 402.0f;
}

float FStampBrowserView::VibePaneWidth()
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    return PreviewSide + Style.ItemSpacing.x + SettingsMinWidth + 2.0f * Style.WindowPadding.x;
}

// Draws the stamps as square tiles in rows and turns clicks into the selection. A tile shows the
// thumbnail, or the stamp's name when there is no handle. Each style, ID and indent pushed here
// has to be undone before the end, or it would leak into the rest of the window.
void FStampBrowserView::DrawGrid(UQKStampBrowser& Live, float Height, float Width)
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    const float FrameHeight = ImGui::GetFrameHeight();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, PaneBackground);
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, PaneBackground);
    ImGui::BeginChild("StampList", ImVec2(Width, Height), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    const float Indent = Style.ItemSpacing.y + 6.0f;
    ImGui::Indent(Indent);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));

    const std::shared_ptr<FQKStampLibrary> Library = Live.StampLibrary;
    const int32 Count = Library ? Library->Num() : 0;
    const float Side = 3.75f * FrameHeight;
    // A row of n tiles has n - 1 gaps, so one gap is added to the width before dividing. With 340
    // available and tiles of 75, 348 / 83 gives 4 columns. The minimum of 1 keeps the modulo below
    // from dividing by zero.
    const int32 Columns = std::max(1, int32((ImGui::GetContentRegionAvail().x + 8.0f) / (Side + 8.0f)));
    for (int32 Index = 0; Index < Count; ++Index)
    {
        const std::shared_ptr<FQKStamp> Stamp = Library->GetStamp(Index);
        if (!Stamp)
            continue;
        if (Index % Columns != 0)
            ImGui::SameLine();
        // Remembered for the whole tile: a click below changes the selection, and the colours
        // popped at the end must match those pushed here.
        const bool bSelected = Index == Live.SelectedStampIndex;
        if (bSelected)
        {
            ImGui::PushStyleColor(ImGuiCol_Button, SelectedButton);
            ImGui::PushStyleColor(ImGuiCol_ButtonHovered, SelectedButton);
            ImGui::PushStyleColor(ImGuiCol_ButtonActive, SelectedButton);
        }
        // Tiles are told apart by index, so stamps with the same name still react separately.
        ImGui::PushID(Index);
        const FImGuiTextureHandle Handle = GetThumbnail(Index, Stamp);
        bool bClicked = false;
        if (Handle.IsValid())
        {
            ImGui::PushID("##stamp");
            const ImVec2 Padding = Style.FramePadding;
            // ImageButton adds the frame padding around the image, so it is taken off first to
            // make the tile as large as a text button.
            bClicked = ImGui::ImageButton(Handle.GetTextureId(), ImVec2(Side - 2.0f * Padding.x, Side - 2.0f * Padding.y));
            ImGui::PopID();
        }
        else
        {
            // ImGui needs a non-empty label to identify a button; the text after ## is not shown.
            bClicked = ImGui::Button(Stamp->Name.empty() ? "##unnamed" : Stamp->Name.c_str(), ImVec2(Side, Side));
        }
        if (bClicked)
            Live.SelectedStampIndex = Index;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", MakeStampTooltip(*Stamp).c_str());
        ImGui::PopID();
        if (bSelected)
            ImGui::PopStyleColor(3);
    }
    if (Count == 0)
        ImGui::TextDisabled("(no stamps found)");

    ImGui::PopStyleVar();
    ImGui::Unindent(Indent);
    // A click on the empty background clears the selection. The test must come before EndChild,
    // while the list is still the current window.
    if (ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        Live.SelectedStampIndex = -1;
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
}

void FStampBrowserView::DrawDetail(UQKStampBrowser& Live, float Height)
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    ImGui::BeginChild("StampDetail", ImVec2(DetailPaneWidth(), Height), false);
    ImGui::Indent(Style.ScrollbarSize);
    const float Side = std::min(ImGui::GetContentRegionAvail().x, 400.0f);
    const std::shared_ptr<FQKStamp> Stamp = Live.StampLibrary ? Live.StampLibrary->GetStamp(Live.SelectedStampIndex) : nullptr;
    if (Stamp)
    {
        const FImGuiTextureHandle Handle = GetThumbnail(Live.SelectedStampIndex, Stamp);
        if (Handle.IsValid())
        {
            // Drawn before the image at the same position, so the squares show through its
            // transparent parts.
            if (Live.bShowChecker)
                DrawCheckerboard(ImGui::GetCursorScreenPos(), Side);
            ImGui::Image(Handle.GetTextureId(), ImVec2(Side, Side), ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImageBorder);
        }
        // A wrap position of 0 breaks a long name at the pane's edge.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(Stamp->Name.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Text("Type: %s", TypeName(Stamp->Type));
        ImGui::Text("%dx%d", Stamp->Width, Stamp->Height);
        if (Stamp->Type == EQKStampType::AlphaMask)
            ImGui::Text("Alpha From: %s", ChannelName(Stamp->AlphaChannel));
    }
    else
    {
        // Takes the image's place, so the text below starts at about the same height with or
        // without a selection.
        ImGui::Dummy(ImVec2(Side, Side));
        ImGui::TextDisabled("(no stamp selected)");
    }
    ImGui::Unindent(Style.ScrollbarSize);
    ImGui::EndChild();
}

void FStampBrowserView::DrawVibePane(UQKStampBrowser& Live, float Height)
{
    ImGui::PushStyleColor(ImGuiCol_ChildBg, PaneBackground);
    ImGui::BeginChild("StampVibe", ImVec2(VibePaneWidth(), Height), false);

    // Fetched on each draw so that a newly generated image replaces the old one without any
    // message from the browser.
    const FImGuiTextureHandle Handle = GetPreviewHandle();
    ImGui::BeginGroup();
    const ImVec2 Min = ImGui::GetCursorScreenPos();
    if (Live.bShowChecker)
        DrawCheckerboard(Min, PreviewSide);
    // A texture without matching pixels is not shown, so what the user sees here is also something
    // Create accepts.
    if (Handle.IsValid() && Live.HasValidGeneratedImage())
    {
        ImGui::Image(Handle.GetTextureId(), ImVec2(PreviewSide, PreviewSide), ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImageBorder);
    }
    else
    {
        // Reserves the square for the layout, since a rectangle drawn through the draw list takes
        // up no space.
        ImGui::Dummy(ImVec2(PreviewSide, PreviewSide));
        ImGui::GetWindowDrawList()->AddRect(Min, ImVec2(Min.x + PreviewSide, Min.y + PreviewSide), ImGui::GetColorU32(ImageBorder));
    }
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    DrawVibeSettings(Live, std::max(SettingsMinWidth, ImGui::GetContentRegionAvail().x));
    ImGui::EndGroup();

    // ImGui edits the buffer in place and needs its full size, terminating zero included. The
    // negative width stretches the field to the right edge.
    ImGui::InputTextMultiline("##VibePrompt", PromptBuffer.data(), PromptBuffer.size(), ImVec2(-FLT_MIN, 4.5f * ImGui::GetFontSize()));
    DrawVibeButtons(Live);
    DrawDownloadProgress(Live);
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

void FStampBrowserView::DrawVibeSettings(UQKStampBrowser& Live, float Width)
{
    const ImGuiStyle& Style = ImGui::GetStyle();
    const FStableDiffusionModelInfo Info = UStableDiffusionCppSubsystem::GetModelInfo(EStableDiffusionModel(Live.VibeModel));

    int32 Model = std::clamp(int32(Live.VibeModel), 0, ModelCount - 1);
    ImGui::SetNextItemWidth(0.6f * Width);
    // SelectVibeModel overwrites size, steps and guidance with the model's defaults, so picking
    // the current model again must not call it and lose the user's values.
    if (ImGui::Combo("##VibeModel", &Model, ModelLabels, ModelCount) && Model != int32(Live.VibeModel))
        Live.SelectVibeModel(uint8(Model));
    ImGui::SetItemTooltip("Diffusion model used to generate the image. Different models trade off speed, quality, and VRAM usage.");
    ImGui::SameLine();
    // The two combos and the gap fill the row: a width of 300 with spacing 8 gives 180 + 8 + 112.
    // The floor of 40 keeps the field usable in a narrow pane.
    ImGui::SetNextItemWidth(std::max(40.0f, 0.4f * Width - Style.ItemSpacing.x));
    char SizeText[32];
    std::snprintf(SizeText, sizeof(SizeText), "%d x %d", Live.VibeSize, Live.VibeSize);
    if (ImGui::BeginCombo("##VibeSize", SizeText))
    {
        for (int32 Size : Info.Sizes)
        {
            // The buffer can be reused, as BeginCombo has already drawn the current size from it.
            std::snprintf(SizeText, sizeof(SizeText), "%d x %d", Size, Size);
            if (ImGui::Selectable(SizeText, Size == Live.VibeSize))
                Live.VibeSize = Size;
        }
        ImGui::EndCombo();
    }
    ImGui::SetItemTooltip("Output image size in pixels (square). Available sizes depend on the selected model.");

    ImGui::Spacing();
    // Both sliders give up their label and two gaps. With a width of 300, labels of 42 and spacing
    // 8 they get 107 and 77; with the labels and three gaps the row takes 292.
    const float CfgWidth = std::max(40.0f, 0.55f * Width - ImGui::CalcTextSize("Scale:").x - 2.0f * Style.ItemSpacing.x);
    const float StepsWidth = std::max(40.0f, 0.45f * Width - ImGui::CalcTextSize("Steps:").x - 2.0f * Style.ItemSpacing.x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Scale:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(CfgWidth);
    ImGui::SliderFloat("##VibeCfg", &Live.VibeCfg, Info.MinCfg, Info.MaxCfg, "%.2f");
    Live.VibeCfg = std::clamp(Live.VibeCfg, Info.MinCfg, Info.MaxCfg);
    ImGui::SetItemTooltip("Classifier-free guidance scale: how strictly to follow the prompt.\nLower = more creative, higher = more "
                          "literal. Turbo models prefer 1.0.");
    ImGui::SameLine();
    ImGui::TextUnformatted("Steps:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(StepsWidth);
    ImGui::SliderInt("##VibeSteps", &Live.VibeSteps, Info.MinSteps, Info.MaxSteps, "%d");
    Live.VibeSteps = std::clamp(Live.VibeSteps, Info.MinSteps, Info.MaxSteps);
    ImGui::SetItemTooltip("Sampling iterations. Fewer = faster, more = higher fidelity. Range depends on the selected model.");

    ImGui::Spacing();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Seed:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(40.0f, Width - 140.0f));
    ImGui::InputInt("##VibeSeed", &Live.VibeSeed);
    // The field accepts negative numbers; they become 0, the value for a fresh seed.
    Live.VibeSeed = std::max(Live.VibeSeed, 0);
    ImGui::SetItemTooltip("Random seed for deterministic generation.\n0 = pick a fresh random seed each time.");
    ImGui::SameLine();
    if (ImGui::Button("rand()"))
        Live.VibeSeed = MakeStampSeed(std::rand());
    ImGui::SetItemTooltip("Roll a fresh random seed.");

    ImGui::Spacing();
    int32 OutputType = int32(Live.VibeOutputType);
    ImGui::SetNextItemWidth(120.0f);
    // The output type is used only when the stamp is written, so it can be changed after
    // generating. The matte below is applied as the image arrives, so changing it later needs a
    // new generation.
    if (ImGui::Combo("##VibeOutputType", &OutputType, OutputTypeLabels, 2))
        Live.VibeOutputType = EQKStampOutputType(OutputType);
    ImGui::SetItemTooltip("How Create writes the stamp's .json:\n  RGB   - stamp painted as-is (FullRGBA).\n  Alpha - alpha channel "
                          "modulates the active stroke color (AlphaMask).");
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Matte:");
    ImGui::SameLine();
    int32 Matte = int32(Live.VibeMatte);
    ImGui::SetNextItemWidth(std::max(40.0f, ImGui::GetContentRegionAvail().x));
    if (ImGui::Combo("##VibeBgRemoval", &Matte, MatteLabels, 3))
        Live.VibeMatte = EQKStampMatte(Matte);
    ImGui::SetItemTooltip("Post-process applied to the generated image:\n  None  - keep raw SD output (alpha = 255 everywhere).\n  RemBG - "
                          "ONNX RMBG-1.4 content-aware background removal.\n  Value - alpha = max(R,G,B); brightness keys out dark "
                          "backgrounds.");

    ImGui::Spacing();
    // Runs just before the field is drawn, so a suggestion that has arrived appears in the same
    // frame.
    TakeSuggestedFileName();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Filename:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(40.0f, Width - ImGui::CalcTextSize("Filename:").x - Style.ItemSpacing.x));
    // InputText returns true when the user changes the text; from then on suggestions stay out
    // until PressDone.
    if (ImGui::InputText("##VibeFilename", FileNameBuffer.data(), FileNameBuffer.size()))
        bFileNameEdited = true;
    ImGui::SetItemTooltip("Filename for the saved stamp (no extension). Auto-suggested by the LLM from your prompt; edits are preserved "
                          "across repeat Creates until you exit Vibe mode.");
}

void FStampBrowserView::DrawVibeButtons(UQKStampBrowser& Live)
{
    const float Spacing = ImGui::GetStyle().ItemSpacing.x;
    // Three equal buttons share the row with two gaps, so 316 wide with spacing 8 gives 100 each.
    const float ButtonWidth = std::max(1.0f, (ImGui::GetContentRegionAvail().x - 2.0f * Spacing) / 3.0f);
    if (Live.bGenerating)
    {
        static const char* const Labels[] = {"Generating.  ##Generate", "Generating.. ##Generate", "Generating...##Generate"};
        // The dots advance every half second: at 4.3 seconds the product is 8, and 8 % 3 picks the
        // third label.
        const int32 Phase = int32(2.0 * ImGui::GetTime()) % 3;
        ImGui::BeginDisabled();
        ImGui::PushStyleColor(ImGuiCol_Button, BusyButton);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, BusyButton);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, BusyButton);
        ImGui::Button(Labels[Phase], ImVec2(ButtonWidth, 0.0f));
        ImGui::PopStyleColor(3);
        ImGui::EndDisabled();
    }
    else
    {
        if (ImGui::Button("Generate", ImVec2(ButtonWidth, 0.0f)))
            PressGenerate();
        ImGui::SetItemTooltip("Generate a new image from the prompt above.");
    }
    ImGui::SameLine();
    // bGenerating is read again here, so pressing Generate disables this button within the same
    // frame. Otherwise the previous image could be saved while a new one is being made.
    ImGui::BeginDisabled(Live.bGenerating || !Live.HasValidGeneratedImage());
    if (ImGui::Button("Create", ImVec2(ButtonWidth, 0.0f)))
        PressCreate();
    ImGui::EndDisabled();
    ImGui::SetItemTooltip("Save the current image as a new stamp in the project Stamps folder.");
    ImGui::SameLine();
    if (ImGui::Button("Done", ImVec2(ButtonWidth, 0.0f)))
        PressDone();
    ImGui::SetItemTooltip("Exit Vibe mode and return to the stamp browser.");
}

void FStampBrowserView::DrawDownloadProgress(UQKStampBrowser& Live)
{
    if (!Live.bDownloadingWeights)
        return;
    // The index counts from 0, so index 1 of 3 reads 2/3. The minimum below avoids showing a count
    // of 0 when none has been reported.
    const int32 FileNumber = Live.DownloadFileIndex + 1;
    const int32 FileCount = std::max(Live.DownloadFileCount, 1);
    // Without a known total only the name is shown. The divisor is 1024 x 1024, so 5242880 bytes
    // read as 5.0 MB.
    if (Live.DownloadTotalBytes > 0)
        ImGui::Text("%d/%d  %s   %.1f / %.1f MB", FileNumber, FileCount, Live.DownloadFileName.c_str(),
                    double(Live.DownloadBytesReceived) / 1048576.0, double(Live.DownloadTotalBytes) / 1048576.0);
    else
        ImGui::Text("%d/%d  %s...", FileNumber, FileCount, Live.DownloadFileName.empty() ? "(starting)" : Live.DownloadFileName.c_str());
    ImGui::ProgressBar(Live.DownloadProgress, ImVec2(-FLT_MIN, 0.0f));
}
} // namespace QK
