/*
 * Runs the frames of one ImGui context and feeds it input between them. Input calls write to the
 * context's io, with keys and mouse buttons passing through a latch that holds back a release
 * until a frame has seen the press. BeginFrame applies releases held back earlier, starts the
 * ImGui frame and then moves the latches on; EndFrame renders and puts back the context that was
 * current before. Input goes through Context directly, so it does not matter which context is
 * current when it arrives.
 */
#include "ImGuiWorldContext.h"

#include "ImGuiInputMapping.h"
#include "imgui_internal.h"

namespace
{
constexpr float FallbackDeltaTime = 1.0f / 60.0f;
constexpr uint32 LastCodePoint = 0x10FFFF;
} // namespace

// A new press cancels a release still held back from an earlier tap; otherwise the next frame
// would lift a key that is held again.
template <size_t Count>
void FImGuiWorldContext::TButtonLatch<Count>::Press(bool* Down, size_t Index)
{
    Down[Index] = true;
    PressedSinceFrame.set(Index);
    ReleaseAfterFrame.reset(Index);
    ReleaseBeforeFrame.reset(Index);
}

template <size_t Count>
void FImGuiWorldContext::TButtonLatch<Count>::Release(bool* Down, size_t Index)
{
    // A press that no frame has seen yet stays down for one frame, or the press would vanish.
    if (PressedSinceFrame.test(Index))
    {
        ReleaseAfterFrame.set(Index);
        return;
    }
    // A frame has already seen this press, so the release takes effect at once and a held-back one
    // is no longer needed.
    Down[Index] = false;
    ReleaseBeforeFrame.reset(Index);
}

template <size_t Count>
void FImGuiWorldContext::TButtonLatch<Count>::BeforeNewFrame(bool* Down)
{
    if (ReleaseBeforeFrame.none())
    {
        return;
    }
    for (size_t Index = 0; Index < Count; ++Index)
    {
        if (ReleaseBeforeFrame.test(Index))
        {
            Down[Index] = false;
        }
    }
    ReleaseBeforeFrame.reset();
}

// Moves releases on by one frame. If key 65 is tapped before frame 2, Press sets Down and Release
// only marks ReleaseAfterFrame; frame 2 sees the key down, this call moves the mark to
// ReleaseBeforeFrame, and frame 3 clears Down before it starts.
template <size_t Count>
void FImGuiWorldContext::TButtonLatch<Count>::AfterNewFrame()
{
    ReleaseBeforeFrame |= ReleaseAfterFrame;
    ReleaseAfterFrame.reset();
    PressedSinceFrame.reset();
}

FImGuiWorldContext::FImGuiWorldContext(ImFontAtlas* SharedFontAtlas)
{
    // CreateContext makes the new context current when there was none, so the earlier state, null
    // included, is put back at the end.
    ImGuiContext* Previous = ImGui::GetCurrentContext();
    Context = ImGui::CreateContext(SharedFontAtlas);
    ImGuiIO& IO = Context->IO;
    IO.IniFilename = nullptr;
    IO.LogFilename = nullptr;
    SetUpKeyMap();
    ImGui::SetCurrentContext(Previous);
}

FImGuiWorldContext::~FImGuiWorldContext()
{
    // Closing an open frame also brings back the context that was current before it began.
    if (bFrameBegun)
    {
        EndFrame();
    }
    ImGuiContext* Previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(Context);
    // If the destroyed context was the current one, putting it back would leave ImGui with a
    // dangling pointer.
    ImGui::SetCurrentContext(Previous == Context ? nullptr : Previous);
}

ImGuiIO& FImGuiWorldContext::GetIO() const
{
    return Context->IO;
}

void FImGuiWorldContext::SetFontAtlas(ImFontAtlas* FontAtlas)
{
    if (!bFrameBegun)
    {
        Context->IO.Fonts = FontAtlas;
        // The default font belonged to the old atlas; null makes ImGui take the first font of the
        // new one.
        Context->IO.FontDefault = nullptr;
    }
}

void FImGuiWorldContext::SetUpKeyMap()
{
    ImGuiFillKeyMap(Context->IO.KeyMap);
}

bool FImGuiWorldContext::BeginFrame(FVector2D DisplaySize, float DeltaTime)
{
    if (bFrameBegun)
    {
        return false;
    }
    PreviousContext = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(Context);
    ImGuiIO& IO = Context->IO;
    // Negative sizes become 0, so -5 by 600 gives 0 by 600.
    IO.DisplaySize = ImVec2(static_cast<float>(std::max(0.0, DisplaySize.X)), static_cast<float>(std::max(0.0, DisplaySize.Y)));
    // ImGui asserts on a time step that is not positive once the first frame has passed. The
    // comparison also sends NaN to the fallback.
    IO.DeltaTime = DeltaTime > 0.0f ? DeltaTime : FallbackDeltaTime;
    // Held-back releases must reach io before NewFrame reads it, and the latches may move on only
    // after it. Moving them on first would lift a tap in the very frame meant to show it.
    Keys.BeforeNewFrame(IO.KeysDown);
    MouseButtons.BeforeNewFrame(IO.MouseDown);
    ImGui::NewFrame();
    Keys.AfterNewFrame();
    MouseButtons.AfterNewFrame();
    bFrameBegun = true;
    return true;
}

ImDrawData* FImGuiWorldContext::EndFrame()
{
    if (!bFrameBegun)
    {
        return nullptr;
    }
    // Render works on the current context, which code run inside the frame may have changed.
    ImGui::SetCurrentContext(Context);
    ImGui::Render();
    ImDrawData* DrawData = ImGui::GetDrawData();
    bFrameBegun = false;
    ImGui::SetCurrentContext(PreviousContext);
    PreviousContext = nullptr;
    return DrawData;
}

void FImGuiWorldContext::AddKeyEvent(int32 NativeKey, bool bDown)
{
    // Guards both the io array and the latch, whose bit count must not be smaller than the array.
    if (NativeKey < 0 || NativeKey >= static_cast<int32>(IM_ARRAYSIZE(Context->IO.KeysDown)))
    {
        return;
    }
    if (bDown)
    {
        Keys.Press(Context->IO.KeysDown, static_cast<size_t>(NativeKey));
    }
    else
    {
        Keys.Release(Context->IO.KeysDown, static_cast<size_t>(NativeKey));
    }
}

void FImGuiWorldContext::SetModifiers(bool bShift, bool bControl, bool bAlt, bool bSuper)
{
    ImGuiIO& IO = Context->IO;
    IO.KeyShift = bShift;
    IO.KeyCtrl = bControl;
    IO.KeyAlt = bAlt;
    IO.KeySuper = bSuper;
}

void FImGuiWorldContext::AddCharacter(uint32 CodePoint)
{
    if (CodePoint != 0 && CodePoint <= LastCodePoint)
    {
        Context->IO.AddInputCharacter(CodePoint);
    }
}

void FImGuiWorldContext::SetMousePosition(FVector2D Position)
{
    // Later positions overwrite earlier ones, so a frame sees only the last move before it.
    Context->IO.MousePos = ImVec2(static_cast<float>(Position.X), static_cast<float>(Position.Y));
}

void FImGuiWorldContext::AddMouseButtonEvent(int32 Button, bool bDown)
{
    if (Button < 0 || Button >= MouseButtonCount)
    {
        return;
    }
    if (bDown)
    {
        MouseButtons.Press(Context->IO.MouseDown, static_cast<size_t>(Button));
    }
    else
    {
        MouseButtons.Release(Context->IO.MouseDown, static_cast<size_t>(Button));
    }
}

void FImGuiWorldContext::AddMouseWheel(float Vertical, float Horizontal)
{
    // Steps add up until ImGui clears them at the end of a frame: two events of 1 scroll by 2.
    Context->IO.MouseWheel += Vertical;
    Context->IO.MouseWheelH += Horizontal;
}

void FImGuiWorldContext::SetFocused(bool bFocused)
{
    Context->IO.AddFocusEvent(bFocused);
    if (!bFocused)
    {
        // The pointer is over another window now; ImGui clears the held keys itself.
        Context->IO.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
}

bool FImGuiWorldContext::WantsMouse() const
{
    return Context->IO.WantCaptureMouse;
}

bool FImGuiWorldContext::WantsKeyboard() const
{
    return Context->IO.WantCaptureKeyboard;
}

bool FImGuiWorldContext::WantsTextInput() const
{
    return Context->IO.WantTextInput;
}
