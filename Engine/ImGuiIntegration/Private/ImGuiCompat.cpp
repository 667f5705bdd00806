/*
 * Adds separator titles, their style values and item tooltips to the ImGui namespace. A push
 * stores its value in a list kept for the current context and frame, and leaves a marker on
 * ImGui's own style stack. The getters search that stack for a live value and fall back to a
 * default, and SeparatorText takes its border, alignment and padding from them. A current ImGui
 * context is needed throughout, and no pushed value outlasts its frame.
 */
#include "ImGuiCompat.h"

#include <vector>

// The separator-title values live beside ImGui's style stack: each push adds a marker entry to that
// stack (an Alpha entry that restores Alpha unchanged) so PopStyleVar pops ours in order with the
// others, and the marker's spare backup slot names our value. A value counts while its marker is still
// on the stack, so popping needs no help from us.

namespace
{
// The tag sits in the high bits and the low 20 hold the index. Index 3 is stored as 0x5E700003:
// clearing the masked bits gives the tag back, and masking gives 3.
constexpr int MarkerTag = 0x5E700000;
constexpr int MarkerIndexMask = 0x000FFFFF;

struct FCompatStyleValue
{
    ImGuiCompatStyleVar_ Var;
    ImVec2 Value;
    int StackIndex;
};

struct FCompatStyleValues
{
    ImGuiContext* Context = nullptr;
    int FrameCount = -1;
    std::vector<FCompatStyleValue> Values;
};

FCompatStyleValues& CurrentValues()
{
    // One context is current at a time; values of an earlier frame are never on the stack any more,
    // since ImGui insists on a balanced style stack at the end of every frame.
    static FCompatStyleValues Values;
    ImGuiContext& G = *GImGui;
    if (Values.Context != &G || Values.FrameCount != G.FrameCount)
    {
        Values.Context = &G;
        Values.FrameCount = G.FrameCount;
        Values.Values.clear();
    }
    return Values;
}

void PushCompatValue(ImGuiCompatStyleVar_ Var, ImVec2 Value)
{
    ImGuiContext& G = *GImGui;
    FCompatStyleValues& Values = CurrentValues();
    const int Index = static_cast<int>(Values.Values.size());
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, G.Style.Alpha);
    // The Alpha entry is already on the stack, so the caller's PopStyleVar still has something to
    // take off. Only the value is dropped, because its index would run into the tag bits.
    if (Index > MarkerIndexMask)
    {
        return;
    }
    ImGuiStyleMod& Marker = G.StyleVarStack.back();
    // Alpha is a single float restored from slot 0, so slot 1 is free to carry the index.
    Marker.BackupInt[1] = MarkerTag | Index;
    Values.Values.push_back(FCompatStyleValue{Var, Value, G.StyleVarStack.Size - 1});
}

const ImVec2* FindCompatValue(ImGuiCompatStyleVar_ Var)
{
    ImGuiContext& G = *GImGui;
    FCompatStyleValues& Values = CurrentValues();
    // From the top down, so that the innermost push of a variable wins.
    for (int StackIndex = G.StyleVarStack.Size - 1; StackIndex >= 0; --StackIndex)
    {
        const ImGuiStyleMod& Entry = G.StyleVarStack[StackIndex];
        if (Entry.VarIdx != ImGuiStyleVar_Alpha || (Entry.BackupInt[1] & ~MarkerIndexMask) != MarkerTag)
        {
            continue;
        }
        const size_t Index = static_cast<size_t>(Entry.BackupInt[1] & MarkerIndexMask);
        // The index must exist in this frame's list, belong to this stack position and be for the
        // variable asked for; otherwise the search goes on further down.
        if (Index < Values.Values.size() && Values.Values[Index].StackIndex == StackIndex &&
            Values.Values[Index].Var == Var)
        {
            return &Values.Values[Index].Value;
        }
    }
    return nullptr;
}
} // namespace

namespace ImGui
{
void PushStyleVar(ImGuiCompatStyleVar_ Var, float Value)
{
    IM_ASSERT(Var == ImGuiStyleVar_SeparatorTextBorderSize && "PushStyleVar() float variant but the value is not a float");
    PushCompatValue(Var, ImVec2(Value, 0.0f));
}

void PushStyleVar(ImGuiCompatStyleVar_ Var, const ImVec2& Value)
{
    IM_ASSERT(Var != ImGuiStyleVar_SeparatorTextBorderSize && "PushStyleVar() ImVec2 variant but the value is not an ImVec2");
    PushCompatValue(Var, Value);
}

float GetSeparatorTextBorderSize()
{
    const ImVec2* Value = FindCompatValue(ImGuiStyleVar_SeparatorTextBorderSize);
    return Value ? Value->x : 3.0f;
}

ImVec2 GetSeparatorTextAlign()
{
    const ImVec2* Value = FindCompatValue(ImGuiStyleVar_SeparatorTextAlign);
    return Value ? *Value : ImVec2(0.0f, 0.5f);
}

ImVec2 GetSeparatorTextPadding()
{
    const ImVec2* Value = FindCompatValue(ImGuiStyleVar_SeparatorTextPadding);
    return Value ? *Value : ImVec2(20.0f, 3.0f);
}

void SeparatorText(const char* Label)
{
    ImGuiWindow* Window = GetCurrentWindow();
    if (Window->SkipItems)
    {
        return;
    }
    const ImGuiStyle& Style = GetStyle();
    const float BorderSize = GetSeparatorTextBorderSize();
    const ImVec2 Align = GetSeparatorTextAlign();
    const ImVec2 Padding = GetSeparatorTextPadding();

    const char* LabelEnd = FindRenderedTextEnd(Label);
    const ImVec2 LabelSize = CalcTextSize(Label, LabelEnd, false);
    const ImVec2 Position = Window->DC.CursorPos;
    const float MinX = Position.x;
    const float MaxX = ImMax(GetContentRegionMaxAbs().x, MinX + LabelSize.x + Padding.x * 2.0f);
    const float Height = ImMax(LabelSize.y + Padding.y * 2.0f, BorderSize);
    const ImRect Bounds(Position, ImVec2(MaxX, Position.y + Height));

    // Layout is told only the width the label needs, not the whole row, so a window that fits
    // itself to its content is not held wide by the separator. It comes before ItemAdd so that the
    // cursor moves on even when the row is clipped.
    ItemSize(ImVec2(LabelSize.x + Padding.x * 2.0f, Height), Padding.y);
    if (!ItemAdd(Bounds, 0))
    {
        return;
    }

    // The space left for alignment. A 400 wide row with a 100 wide label and 20 padding leaves
    // 260, so Align.x of 0, 0.5 and 1 puts the label 20, 150 and 280 from the left.
    const float Room = ImMax(0.0f, MaxX - MinX - LabelSize.x - Padding.x * 2.0f);
    const ImVec2 LabelPosition(ImFloor(MinX + Padding.x + Room * ImClamp(Align.x, 0.0f, 1.0f)),
                               ImFloor(Position.y + (Height - LabelSize.y) * 0.5f));
    const float LineY = ImFloor(LabelPosition.y + LabelSize.y * ImClamp(Align.y, 0.0f, 1.0f));
    if (BorderSize > 0.0f)
    {
        const ImU32 Colour = GetColorU32(ImGuiCol_Separator);
        const float HalfThickness = BorderSize * 0.5f;
        // Without a label the left piece runs to MaxX and the right one is empty, which gives one
        // unbroken line.
        const float LeftEnd = LabelSize.x > 0.0f ? LabelPosition.x - Style.ItemSpacing.x : MaxX;
        const float RightStart = LabelSize.x > 0.0f ? LabelPosition.x + LabelSize.x + Style.ItemSpacing.x : MaxX;
        if (LeftEnd > MinX)
        {
            Window->DrawList->AddRectFilled(ImVec2(MinX, LineY - HalfThickness), ImVec2(LeftEnd, LineY + HalfThickness), Colour);
        }
        if (MaxX > RightStart)
        {
            Window->DrawList->AddRectFilled(ImVec2(RightStart, LineY - HalfThickness), ImVec2(MaxX, LineY + HalfThickness), Colour);
        }
    }
    if (LabelSize.x > 0.0f)
    {
        RenderText(LabelPosition, Label, LabelEnd, false);
    }
}

void SetItemTooltipV(const char* Format, va_list Arguments)
{
    if (IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    {
        SetTooltipV(Format, Arguments);
    }
}

void SetItemTooltip(const char* Format, ...)
{
    va_list Arguments;
    va_start(Arguments, Format);
    SetItemTooltipV(Format, Arguments);
    va_end(Arguments);
}

// After true the caller must close the tooltip with EndTooltip; after false it must not.
bool BeginItemTooltip()
{
    if (!IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    {
        return false;
    }
    BeginTooltip();
    return true;
}
} // namespace ImGui
