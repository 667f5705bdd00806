#pragma once

// FGlfwApplicationPlatform: a GLFW window with an OpenGL 3.3 core context. It feeds window input to
// FApplicationWindowHooks (pre-processors first, then the engine's input state), announces dropped
// files, offers the clipboard, and applies the window mode and resolution of UGameUserSettings; it
// also answers the convenient windowed resolutions from the monitor's video modes.

#include "Application/ApplicationInput.h"
#include "Application/ApplicationPlatform.h"
#include "Application/Viewport.h"
#include "GameFramework/GameUserSettings.h"

#include <functional>
#include <memory>

struct GLFWwindow;
class FWindowPictureCopy;

struct FWindowSettings
{
    FString Title = "Qelmark 2";
    FIntPoint Size = FIntPoint(1280, 720);
    EWindowMode::Type Mode = EWindowMode::Windowed;
    /** Hidden windows still draw (offscreen tests and benchmarks). */
    bool bVisible = true;
    /** Swap interval: true waits for the display's refresh. */
    bool bVSync = false;
};

class FGlfwApplicationPlatform : public IApplicationPlatform, public FViewport
{
public:
    /** Opens the window; null (logged) when there is no display or no OpenGL 3.3 context. Only one
        window exists at a time. */
    static std::unique_ptr<FGlfwApplicationPlatform> Create(const FWindowSettings& Settings);
    ~FGlfwApplicationPlatform() override;

    void PumpMessages() override;
    bool IsCloseRequested() const override;
    FViewport* GetViewport() const override { return const_cast<FGlfwApplicationPlatform*>(this); }
    FIntPoint GetViewportSize() const override { return FramebufferSize; }

    FIntPoint GetSizeXY() const override { return FramebufferSize; }
    void MakeCurrent() override;
    void Present() override;
    bool ReadPixels(std::vector<FColor>& OutPixels, const FIntRect& Rect) override;
    /** Swaps the buffers when a frame was presented since the last swap. */
    void FinishFrame() override;

    FString GetClipboardText() const;
    void SetClipboardText(const FString& Text);
    bool HasFocus() const { return bFocused; }
    void RequestClose();

    /** Resizes the window or switches it to full screen (on its current monitor). */
    void ApplyWindowSettings(FIntPoint Resolution, EWindowMode::Type Mode);
    /** Distinct video-mode sizes of the primary monitor that fit inside its work area, smallest first. */
    std::vector<FIntPoint> GetConvenientWindowedResolutions() const;

    /** The path the window's drop callback takes: null entries are skipped, the rest are broadcast. */
    void HandleDroppedFiles(int32 Count, const char** Paths);

    GLFWwindow* GetWindowHandle() const { return Window; }

    /** The desktop's scale for the window (1 at 100 %; the larger of the two axes, never below 1/8). */
    float GetContentScale() const;
    /** Called on the game thread with the new content scale when it changes (the window moved to a
        monitor of another scale, or the desktop's scale changed). */
    std::function<void(float ContentScale)> OnContentScaleChanged;
    /** The window's X window id, which other programs take to place their windows above it; 0 when
        the window system has none. */
    uint64 GetNativeWindowId() const;
    /** The open window, or null. */
    static FGlfwApplicationPlatform* GetActive();
    /** True from the start of a frame's drawing until it is shown: the back buffer then holds that
        frame; otherwise the last shown picture is only in the front buffer. */
    bool IsFrameBeingDrawn() const { return bFrameBeingDrawn; }
    /** An OpenGL texture with the last frame shown (rows bottom up), 0 before the first; what a modal
        interaction shows behind itself. */
    uint32 GetLastShownFrameTexture() const;

private:
    explicit FGlfwApplicationPlatform(GLFWwindow* InWindow);
    void InstallCallbacks();
    void InstallSettingsHooks();
    void Dispatch(FApplicationInputEvent& Event);
    FApplicationModifierState ReadModifiers(int32 GlfwMods) const;
    FVector2D ToFramebufferPixels(double X, double Y) const;

    static void OnKey(GLFWwindow* Window, int Key, int ScanCode, int Action, int Mods);
    static void OnChar(GLFWwindow* Window, unsigned int CodePoint);
    static void OnMouseButton(GLFWwindow* Window, int Button, int Action, int Mods);
    static void OnCursorPos(GLFWwindow* Window, double X, double Y);
    static void OnScroll(GLFWwindow* Window, double X, double Y);
    static void OnDrop(GLFWwindow* Window, int Count, const char** Paths);
    static void OnFocus(GLFWwindow* Window, int Focused);
    static void OnFramebufferSize(GLFWwindow* Window, int Width, int Height);
    static void OnContentScale(GLFWwindow* Window, float ScaleX, float ScaleY);

    GLFWwindow* Window = nullptr;
    FIntPoint FramebufferSize = FIntPoint(0, 0);
    FIntPoint WindowedPosition = FIntPoint(100, 100);
    FApplicationModifierState Modifiers;
    bool bFocused = true;
    bool bCloseRequested = false;
    bool bSwapPending = false;
    bool bFrameBeingDrawn = false;
    std::vector<uint8> PixelScratch;
    std::unique_ptr<FWindowPictureCopy> LastShownFrame;
};
