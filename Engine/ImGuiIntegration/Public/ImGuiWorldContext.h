#pragma once

// FImGuiWorldContext: one ImGui context (drawing one world's interface) over the kit's shared font
// atlas. Input arrives between frames through the Add/Set calls; a key or button pressed and released
// before the next frame still counts as pressed in that frame and is released in the one after, so
// quick taps are not lost. io.IniFilename is null: no settings file is read or written.

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

#include "imgui.h"

#include <bitset>

class FImGuiWorldContext
{
public:
    /** Native key indices of the kit (io.KeysDown[] / io.KeyMap[]): letters at their ASCII capitals,
        the other named keys from SpecialKeyBase on. */
    static constexpr int32 SpecialKeyBase = 256;
    static constexpr int32 MouseButtonCount = 5;

    explicit FImGuiWorldContext(ImFontAtlas* SharedFontAtlas);
    ~FImGuiWorldContext();
    FImGuiWorldContext(const FImGuiWorldContext&) = delete;
    FImGuiWorldContext& operator=(const FImGuiWorldContext&) = delete;

    ImGuiContext* GetContext() const { return Context; }
    ImGuiIO& GetIO() const;
    /** Points the context at a replacement atlas; only between frames. */
    void SetFontAtlas(ImFontAtlas* FontAtlas);

    /** Makes the context current and begins a frame (DisplaySize in pixels; a non-positive DeltaTime
        counts as 1/60 s). The atlas must be built. False, with nothing changed, while a frame is begun. */
    bool BeginFrame(FVector2D DisplaySize, float DeltaTime);
    /** Ends the begun frame and returns its draw data (valid until the next frame); restores the context
        that was current before BeginFrame. Null when no frame is begun. */
    ImDrawData* EndFrame();
    bool IsFrameBegun() const { return bFrameBegun; }

    /** Key by native index (see SpecialKeyBase); indices outside io.KeysDown are ignored. */
    void AddKeyEvent(int32 NativeKey, bool bDown);
    void SetModifiers(bool bShift, bool bControl, bool bAlt, bool bSuper);
    /** A typed Unicode code point (0 and values past U+10FFFF are ignored). */
    void AddCharacter(uint32 CodePoint);
    void SetMousePosition(FVector2D Position);
    /** Buttons 0 left, 1 right, 2 middle, 3 and 4 extra; others are ignored. */
    void AddMouseButtonEvent(int32 Button, bool bDown);
    /** Wheel steps, positive away from the user (vertical) or to the right (horizontal). */
    void AddMouseWheel(float Vertical, float Horizontal = 0.0f);
    void SetFocused(bool bFocused);

    /** What the interface wants, as of the last frame. */
    bool WantsMouse() const;
    bool WantsKeyboard() const;
    bool WantsTextInput() const;

private:
    // Press/release latch for one bank of booleans in io (keys or mouse buttons).
    template <size_t Count>
    struct TButtonLatch
    {
        std::bitset<Count> PressedSinceFrame;
        std::bitset<Count> ReleaseAfterFrame;
        std::bitset<Count> ReleaseBeforeFrame;
        void Press(bool* Down, size_t Index);
        void Release(bool* Down, size_t Index);
        void BeforeNewFrame(bool* Down);
        void AfterNewFrame();
    };

    void SetUpKeyMap();

    ImGuiContext* Context = nullptr;
    ImGuiContext* PreviousContext = nullptr;
    TButtonLatch<512> Keys;
    TButtonLatch<MouseButtonCount> MouseButtons;
    bool bFrameBegun = false;
};

/** Makes an ImGui context current for a scope and restores the previous one. */
class FImGuiScopedContext
{
public:
    explicit FImGuiScopedContext(ImGuiContext* Context) : Previous(ImGui::GetCurrentContext())
    {
        ImGui::SetCurrentContext(Context);
    }
    ~FImGuiScopedContext() { ImGui::SetCurrentContext(Previous); }
    FImGuiScopedContext(const FImGuiScopedContext&) = delete;
    FImGuiScopedContext& operator=(const FImGuiScopedContext&) = delete;

private:
    ImGuiContext* Previous;
};
