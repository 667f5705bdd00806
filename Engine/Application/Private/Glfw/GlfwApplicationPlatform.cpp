/*
 * Implements the application platform on a single GLFW window with an OpenGL context. Create opens
 * the window, then installs the GLFW callbacks and the hooks through which game settings resize
 * it. PumpMessages polls GLFW, whose static callbacks find the platform through the window's user
 * pointer, build an input event and pass it to Dispatch, which runs the preprocessors and then
 * updates the shared input state. Drawing goes from MakeCurrent to Present, which only asks for a
 * swap, and FinishFrame carries it out after copying the picture. GLFW expects nearly all of these
 * calls on the main thread.
 */
#include "Application/GlfwApplicationPlatform.h"

#include "Application/ApplicationWindowHooks.h"
#include "Glfw/ConvenientResolutions.h"
#include "Glfw/GlfwKeyNames.h"
#include "Kismet/KismetSystemLibrary.h"
#include "Modal/WindowPictureCopy.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cstring>

DEFINE_LOG_CATEGORY_STATIC(LogWindow, Log, All);

namespace
{
// Set by the constructor and cleared by the destructor. Create refuses to run while it is set,
// because the destructor shuts GLFW down for the whole process and would take a second window with
// it.
FGlfwApplicationPlatform* GActivePlatform = nullptr;

FGlfwApplicationPlatform* FromWindow(GLFWwindow* Window)
{
    return static_cast<FGlfwApplicationPlatform*>(glfwGetWindowUserPointer(Window));
}

void ReportGlfwError(int Code, const char* Description)
{
    UE_LOG(LogWindow, Warning, "GLFW error %d: %s", Code, Description ? Description : "");
}
} // namespace

std::unique_ptr<FGlfwApplicationPlatform> FGlfwApplicationPlatform::Create(const FWindowSettings& Settings)
{
    if (GActivePlatform)
    {
        UE_LOG(LogWindow, Error, "A window is already open");
        return nullptr;
    }
    // GLFW allows this before glfwInit, and doing it first means that errors during initialisation
    // are logged too.
    glfwSetErrorCallback(ReportGlfwError);
    if (!glfwInit())
    {
        UE_LOG(LogWindow, Error, "No display: the window system could not start");
        return nullptr;
    }
    // Hints affect only windows created after them, so they must all be set before
    // glfwCreateWindow.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, Settings.bVisible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    // GLFW rejects sizes below 1, so a setting of 0 by 0 opens a 1 by 1 window.
    const int Width = std::max(1, Settings.Size.X);
    const int Height = std::max(1, Settings.Size.Y);
    GLFWwindow* Window = glfwCreateWindow(Width, Height, Settings.Title.c_str(), nullptr, nullptr);
    if (!Window)
    {
        UE_LOG(LogWindow, Error, "Could not open a window with an OpenGL 3.3 core context");
        // Undoes glfwInit, so a later Create starts from a clean state.
        glfwTerminate();
        return nullptr;
    }
    // The swap interval applies to the current context, and the OpenGL calls below need one as
    // well.
    glfwMakeContextCurrent(Window);
    glfwSwapInterval(Settings.bVSync ? 1 : 0);

    std::unique_ptr<FGlfwApplicationPlatform> Platform(new FGlfwApplicationPlatform(Window));
    Platform->InstallCallbacks();
    Platform->InstallSettingsHooks();
    // The window was created without a monitor, so it is already windowed and only the full-screen
    // modes need a further step.
    if (Settings.Mode != EWindowMode::Windowed)
    {
        Platform->ApplyWindowSettings(Settings.Size, Settings.Mode);
    }
    UE_LOG(LogWindow, Log, "Window open: OpenGL %s, %s", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
           reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return Platform;
}

// Reads the framebuffer size directly, because the callback that keeps it up to date is not
// installed yet and reports only later changes. The window position is kept as the place to return
// to after full screen.
FGlfwApplicationPlatform::FGlfwApplicationPlatform(GLFWwindow* InWindow)
    : Window(InWindow), LastShownFrame(std::make_unique<FWindowPictureCopy>())
{
    GActivePlatform = this;
    int Width = 0;
    int Height = 0;
    glfwGetFramebufferSize(Window, &Width, &Height);
    FramebufferSize = FIntPoint(Width, Height);
    int X = 0;
    int Y = 0;
    glfwGetWindowPos(Window, &X, &Y);
    WindowedPosition = FIntPoint(X, Y);
}

FGlfwApplicationPlatform::~FGlfwApplicationPlatform()
{
    // Both hooks hold lambdas that capture this object, so they are cleared before anything is
    // torn down.
    UGameUserSettings::ApplyWindowSettings = nullptr;
    UKismetSystemLibrary::ConvenientWindowedResolutionsProvider = nullptr;
    // The frame copy hands out an OpenGL texture, so it is released while this window's context is
    // current and before the window that owns the context is destroyed.
    glfwMakeContextCurrent(Window);
    LastShownFrame.reset();
    glfwDestroyWindow(Window);
    glfwTerminate();
    GActivePlatform = nullptr;
}

void FGlfwApplicationPlatform::InstallCallbacks()
{
    // GLFW hands its callbacks nothing but the window, so this pointer is how FromWindow gets back
    // to the object. It has to be set before a callback can fire.
    glfwSetWindowUserPointer(Window, this);
    glfwSetKeyCallback(Window, &OnKey);
    glfwSetCharCallback(Window, &OnChar);
    glfwSetMouseButtonCallback(Window, &OnMouseButton);
    glfwSetCursorPosCallback(Window, &OnCursorPos);
    glfwSetScrollCallback(Window, &OnScroll);
    glfwSetDropCallback(Window, &OnDrop);
    glfwSetWindowFocusCallback(Window, &OnFocus);
    glfwSetFramebufferSizeCallback(Window, &OnFramebufferSize);
    glfwSetWindowContentScaleCallback(Window, &OnContentScale);
}

void FGlfwApplicationPlatform::InstallSettingsHooks()
{
    UGameUserSettings::ApplyWindowSettings = [this](FIntPoint Resolution, EWindowMode::Type Mode) {
        ApplyWindowSettings(Resolution, Mode);
    };
    UKismetSystemLibrary::ConvenientWindowedResolutionsProvider = [this] { return GetConvenientWindowedResolutions(); };
}

void FGlfwApplicationPlatform::PumpMessages()
{
    // A frame drawn outside the application's loop (which ends its frames itself) is shown now.
    FinishFrame();
    // glfwPollEvents calls the input callbacks before it returns, so the per-frame state must be
    // cleared first. The other way round, the presses and wheel movement just gathered would be
    // wiped before game code could read them.
    FApplicationWindowHooks::Get().GetInputState().BeginFrame();
    glfwPollEvents();
}

bool FGlfwApplicationPlatform::IsCloseRequested() const
{
    // Closing can be asked for by the program through RequestClose or by the user through the
    // window itself.
    return bCloseRequested || glfwWindowShouldClose(Window);
}

void FGlfwApplicationPlatform::RequestClose()
{
    bCloseRequested = true;
}

FGlfwApplicationPlatform* FGlfwApplicationPlatform::GetActive()
{
    return GActivePlatform;
}

uint32 FGlfwApplicationPlatform::GetLastShownFrameTexture() const
{
    return LastShownFrame->GetTexture();
}

void FGlfwApplicationPlatform::MakeCurrent()
{
    glfwMakeContextCurrent(Window);
    bFrameBeingDrawn = true;
}

void FGlfwApplicationPlatform::Present()
{
    // Only records the wish to swap. The back buffer keeps its content until FinishFrame, so it
    // can still be drawn on or read back after this call.
    bSwapPending = true;
}

void FGlfwApplicationPlatform::FinishFrame()
{
    // Without a new Present this does nothing, so the end of the frame and the next PumpMessages
    // can both call it and the picture is swapped once.
    if (bSwapPending)
    {
        bSwapPending = false;
        bFrameBeingDrawn = false;
        // The back buffer's content is gone after the swap; a modal interaction shows this copy instead.
        glfwMakeContextCurrent(Window);
        LastShownFrame->CopyFromBackBuffer(FramebufferSize);
        glfwSwapBuffers(Window);
    }
}

bool FGlfwApplicationPlatform::ReadPixels(std::vector<FColor>& OutPixels, const FIntRect& Rect)
{
    OutPixels.clear();
    const FIntPoint Size = FramebufferSize;
    // Rect counts from the top left and its Max is exclusive. An empty rectangle, or one reaching
    // outside the framebuffer, is refused and leaves OutPixels empty.
    if (Rect.Min.X < 0 || Rect.Min.Y < 0 || Rect.Max.X > Size.X || Rect.Max.Y > Size.Y || Rect.Max.X <= Rect.Min.X ||
        Rect.Max.Y <= Rect.Min.Y)
    {
        return false;
    }
    const int32 Width = Rect.Max.X - Rect.Min.X;
    const int32 Height = Rect.Max.Y - Rect.Min.Y;
    const size_t RowBytes = size_t(Width) * 4;
    PixelScratch.resize(RowBytes * size_t(Height));
    glfwMakeContextCurrent(Window);
    // Framebuffer 0 is the window's own. It is bound explicitly because drawing code may have left
    // another one bound for reading.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Packs rows without padding, which is what RowBytes and the size of the scratch buffer
    // assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL rows start at the bottom.
    glReadPixels(Rect.Min.X, Size.Y - Rect.Max.Y, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, PixelScratch.data());
    if (glGetError() != GL_NO_ERROR)
    {
        return false;
    }
    OutPixels.resize(size_t(Width) * size_t(Height));
    // Turns the picture the right way up. With a framebuffer 600 high and a Rect from Y 100 to
    // 150, the read starts at OpenGL row 450 and covers 50 rows; output row 0 is then taken from
    // scratch row 49 and output row 49 from scratch row 0.
    for (int32 Row = 0; Row < Height; ++Row)
    {
        // Copying whole rows relies on FColor being four bytes in blue, green, red, alpha order.
        std::memcpy(&OutPixels[size_t(Row) * size_t(Width)], &PixelScratch[size_t(Height - 1 - Row) * RowBytes], RowBytes);
    }
    return true;
}

FString FGlfwApplicationPlatform::GetClipboardText() const
{
    const char* Text = glfwGetClipboardString(Window);
    // GLFW returns null when the clipboard is empty or holds something other than text; the caller
    // then gets an empty string.
    return Text ? FString(Text) : FString();
}

void FGlfwApplicationPlatform::SetClipboardText(const FString& Text)
{
    glfwSetClipboardString(Window, Text.c_str());
}

void FGlfwApplicationPlatform::ApplyWindowSettings(FIntPoint Resolution, EWindowMode::Type Mode)
{
    // Keeps odd requests within a usable range: 0 by 0 becomes 64 by 64.
    const int Width = std::clamp(Resolution.X, 64, 16384);
    const int Height = std::clamp(Resolution.Y, 64, 16384);
    // Null means the window is not in full screen at the moment.
    GLFWmonitor* CurrentMonitor = glfwGetWindowMonitor(Window);
    if (Mode == EWindowMode::Windowed)
    {
        if (CurrentMonitor)
        {
            // Leaving full screen puts the window back where it was before. When it is already
            // windowed, the branch below changes only the size and leaves the position to the
            // user.
            glfwSetWindowMonitor(Window, nullptr, WindowedPosition.X, WindowedPosition.Y, Width, Height, GLFW_DONT_CARE);
        }
        else
        {
            glfwSetWindowSize(Window, Width, Height);
        }
        return;
    }
    // The position is saved only on the way out of windowed mode. Saving it when going from one
    // full-screen mode to the other would replace it with the full-screen position.
    if (!CurrentMonitor)
    {
        int X = 0;
        int Y = 0;
        glfwGetWindowPos(Window, &X, &Y);
        WindowedPosition = FIntPoint(X, Y);
    }
    GLFWmonitor* Monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* VideoMode = Monitor ? glfwGetVideoMode(Monitor) : nullptr;
    // With no monitor or video mode to switch to, the window stays as it is and only takes the new
    // size.
    if (!VideoMode)
    {
        glfwSetWindowSize(Window, Width, Height);
        return;
    }
    // Windowed full screen keeps the desktop's mode; exclusive full screen asks for the resolution.
    const bool bDesktopMode = Mode == EWindowMode::WindowedFullscreen;
    // On a 2560 by 1440 desktop with a Resolution of 1280 by 720, WindowedFullscreen uses 2560 by
    // 1440 and the exclusive mode asks for 1280 by 720. Both keep the desktop's refresh rate.
    glfwSetWindowMonitor(Window, Monitor, 0, 0, bDesktopMode ? VideoMode->width : Width,
                         bDesktopMode ? VideoMode->height : Height, VideoMode->refreshRate);
}

std::vector<FIntPoint> FGlfwApplicationPlatform::GetConvenientWindowedResolutions() const
{
    GLFWmonitor* Monitor = glfwGetPrimaryMonitor();
    if (!Monitor)
    {
        return {};
    }
    int AreaX = 0;
    int AreaY = 0;
    int AreaWidth = 0;
    int AreaHeight = 0;
    // The work area leaves out space taken by task bars and docks, so a size equal to the full
    // screen may not pass the filter.
    glfwGetMonitorWorkarea(Monitor, &AreaX, &AreaY, &AreaWidth, &AreaHeight);
    int Count = 0;
    const GLFWvidmode* Modes = glfwGetVideoModes(Monitor, &Count);
    std::vector<FIntPoint> ModeSizes;
    // GLFW returns null for the modes on an error, and the loop then adds nothing. Sizes can
    // repeat here, since modes may differ only in refresh rate or colour depth.
    for (int Index = 0; Modes && Index < Count; ++Index)
    {
        ModeSizes.emplace_back(Modes[Index].width, Modes[Index].height);
    }
    return SelectConvenientWindowedResolutions(ModeSizes, FIntPoint(AreaWidth, AreaHeight));
}

void FGlfwApplicationPlatform::HandleDroppedFiles(int32 Count, const char** Paths)
{
    // GLFW keeps the path strings alive only until its callback returns, so they are turned into
    // FString objects here. Null and empty paths are skipped, and listeners hear nothing if no
    // path remains.
    if (Count <= 0 || !Paths)
    {
        return;
    }
    std::vector<FString> Files;
    Files.reserve(static_cast<size_t>(Count));
    for (int32 Index = 0; Index < Count; ++Index)
    {
        if (Paths[Index] && Paths[Index][0] != '\0')
        {
            Files.emplace_back(Paths[Index]);
        }
    }
    if (!Files.empty())
    {
        FApplicationWindowHooks::Get().OnFilesDropped.Broadcast(Files);
    }
}

FApplicationModifierState FGlfwApplicationPlatform::ReadModifiers(int32 GlfwMods) const
{
    FApplicationModifierState State;
    State.bShift = (GlfwMods & GLFW_MOD_SHIFT) != 0;
    State.bControl = (GlfwMods & GLFW_MOD_CONTROL) != 0;
    State.bAlt = (GlfwMods & GLFW_MOD_ALT) != 0;
    State.bCommand = (GlfwMods & GLFW_MOD_SUPER) != 0;
    return State;
}

FVector2D FGlfwApplicationPlatform::ToFramebufferPixels(double X, double Y) const
{
    int WindowWidth = 0;
    int WindowHeight = 0;
    glfwGetWindowSize(Window, &WindowWidth, &WindowHeight);
    // GLFW gives cursor positions in window coordinates, which differ from pixels on scaled
    // displays. With a window 800 wide and a framebuffer 1600 wide, X 100 becomes 200. A window
    // without width or height uses a scale of 1 instead of dividing by zero.
    const double ScaleX = WindowWidth > 0 ? double(FramebufferSize.X) / WindowWidth : 1.0;
    const double ScaleY = WindowHeight > 0 ? double(FramebufferSize.Y) / WindowHeight : 1.0;
    return FVector2D(X * ScaleX, Y * ScaleY);
}

void FGlfwApplicationPlatform::Dispatch(FApplicationInputEvent& Event)
{
    // Character, move, wheel and focus callbacks carry no modifiers, so each event is stamped with
    // those last seen on a key or mouse button.
    Event.Modifiers = Modifiers;
    FApplicationWindowHooks& Hooks = FApplicationWindowHooks::Get();
    const bool bConsumed = Hooks.PreprocessInput(Event);
    // The input state gets consumed events too and decides by type what still counts, so this call
    // must not be skipped when bConsumed is true.
    Hooks.GetInputState().ApplyEvent(Event, bConsumed);
}

void FGlfwApplicationPlatform::OnKey(GLFWwindow* Window, int Key, int ScanCode, int Action, int Mods)
{
    (void)ScanCode;
    FGlfwApplicationPlatform* Self = FromWindow(Window);
    Self->Modifiers = Self->ReadModifiers(Mods);
    // GLFW reports the modifier state before a modifier key's own change; keep it exact.
    const bool bDown = Action != GLFW_RELEASE;
    if (Key == GLFW_KEY_LEFT_SHIFT || Key == GLFW_KEY_RIGHT_SHIFT) Self->Modifiers.bShift = bDown;
    if (Key == GLFW_KEY_LEFT_CONTROL || Key == GLFW_KEY_RIGHT_CONTROL) Self->Modifiers.bControl = bDown;
    if (Key == GLFW_KEY_LEFT_ALT || Key == GLFW_KEY_RIGHT_ALT) Self->Modifiers.bAlt = bDown;
    if (Key == GLFW_KEY_LEFT_SUPER || Key == GLFW_KEY_RIGHT_SUPER) Self->Modifiers.bCommand = bDown;
    FApplicationInputEvent Event;
    Event.Type = Action == GLFW_PRESS    ? EApplicationInputEventType::KeyDown
                 : Action == GLFW_REPEAT ? EApplicationInputEventType::KeyRepeat
                                         : EApplicationInputEventType::KeyUp;
    Event.Key = GlfwKeyToName(Key);
    Event.PlatformKeyCode = Key;
    // GLFW sends no cursor position with a key, so the last one recorded from a mouse move is
    // used.
    Event.CursorPosition = FApplicationWindowHooks::Get().GetInputState().GetCursorPosition();
    Self->Dispatch(Event);
}

void FGlfwApplicationPlatform::OnChar(GLFWwindow* Window, unsigned int CodePoint)
{
    FApplicationInputEvent Event;
    Event.Type = EApplicationInputEventType::Character;
    Event.Character = CodePoint;
    FromWindow(Window)->Dispatch(Event);
}

void FGlfwApplicationPlatform::OnMouseButton(GLFWwindow* Window, int Button, int Action, int Mods)
{
    FGlfwApplicationPlatform* Self = FromWindow(Window);
    Self->Modifiers = Self->ReadModifiers(Mods);
    FApplicationInputEvent Event;
    Event.Type = Action == GLFW_PRESS ? EApplicationInputEventType::MouseButtonDown : EApplicationInputEventType::MouseButtonUp;
    Event.Key = GlfwMouseButtonToName(Button);
    Event.PlatformKeyCode = Button;
    Event.CursorPosition = FApplicationWindowHooks::Get().GetInputState().GetCursorPosition();
    Self->Dispatch(Event);
}

void FGlfwApplicationPlatform::OnCursorPos(GLFWwindow* Window, double X, double Y)
{
    FGlfwApplicationPlatform* Self = FromWindow(Window);
    FApplicationInputEvent Event;
    Event.Type = EApplicationInputEventType::MouseMove;
    Event.CursorPosition = Self->ToFramebufferPixels(X, Y);
    Self->Dispatch(Event);
}

void FGlfwApplicationPlatform::OnScroll(GLFWwindow* Window, double X, double Y)
{
    (void)X;
    FApplicationInputEvent Event;
    Event.Type = EApplicationInputEventType::MouseWheel;
    // Only vertical scrolling is passed on. The input state adds these values up until the next
    // BeginFrame.
    Event.WheelDelta = static_cast<float>(Y);
    Event.CursorPosition = FApplicationWindowHooks::Get().GetInputState().GetCursorPosition();
    FromWindow(Window)->Dispatch(Event);
}

void FGlfwApplicationPlatform::OnDrop(GLFWwindow* Window, int Count, const char** Paths)
{
    FromWindow(Window)->HandleDroppedFiles(Count, Paths);
}

void FGlfwApplicationPlatform::OnFocus(GLFWwindow* Window, int Focused)
{
    FGlfwApplicationPlatform* Self = FromWindow(Window);
    Self->bFocused = Focused == GLFW_TRUE;
    FApplicationInputEvent Event;
    Event.Type = EApplicationInputEventType::FocusChanged;
    // Losing focus makes the input state release its held keys, so this event must reach Dispatch
    // like the others.
    Event.bFocused = Self->bFocused;
    Self->Dispatch(Event);
}

float FGlfwApplicationPlatform::GetContentScale() const
{
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    glfwGetWindowContentScale(Window, &ScaleX, &ScaleY);
    // The larger axis wins and 0.125 is the floor: 1.25 and 1.5 give 1.5, while 0 and 0 give
    // 0.125. OnContentScale applies the same rule, so a change reports the same value as this
    // getter.
    return std::max({ScaleX, ScaleY, 0.125f});
}

void FGlfwApplicationPlatform::OnContentScale(GLFWwindow* Window, float ScaleX, float ScaleY)
{
    FGlfwApplicationPlatform* Self = FromWindow(Window);
    if (Self && Self->OnContentScaleChanged)
    {
        Self->OnContentScaleChanged(std::max({ScaleX, ScaleY, 0.125f}));
    }
}

void FGlfwApplicationPlatform::OnFramebufferSize(GLFWwindow* Window, int Width, int Height)
{
    // A minimised window can report 0 by 0; ReadPixels then refuses any rectangle until the window
    // has a size again.
    FromWindow(Window)->FramebufferSize = FIntPoint(std::max(0, Width), std::max(0, Height));
}
