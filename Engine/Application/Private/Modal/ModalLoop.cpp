// The modal loop: a context of its own for the interaction's widgets (borrowing the application's
// font atlas and style), the window's input routed to it alone, and frames of the dimmed last picture
// with the widgets on top until the interaction is answered.

#include "Application/ModalLoop.h"

#include "Application/ApplicationWindowHooks.h"
#include "Application/GlfwApplicationPlatform.h"
#include "HAL/PlatformProcess.h"
#include "Modal/ModalInput.h"
#include "Modal/WindowPictureCopy.h"

#include <epoxy/gl.h>
#include <GLFW/glfw3.h>

#include "backends/imgui_impl_opengl3.h"
#include "imgui.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

DEFINE_LOG_CATEGORY_STATIC(LogModalLoop, Log, All);

namespace
{
bool GModalLoopRunning = false;
std::function<ImGuiContext*()> GLookProvider;

// The picture behind the interface is shown at this brightness.
const ImU32 DimmedTint = IM_COL32(105, 105, 105, 255);
const double FrameSeconds = 1.0 / 60.0;

/** What the modal context borrows from the application's interface context. */
struct FModalLook
{
    ImFontAtlas* FontAtlas = nullptr;
    std::optional<ImGuiStyle> Style;
    float FontGlobalScale = 1.0f;
};

FModalLook ReadLook()
{
    FModalLook Look;
    ImGuiContext* Source = GLookProvider ? GLookProvider() : nullptr;
    if (!Source)
    {
        return Look;
    }
    ImGuiContext* Previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(Source);
    ImFontAtlas* Atlas = ImGui::GetIO().Fonts;
    // Only an atlas with its texture data kept can be shared: rebuilding one in use is not allowed.
    if (Atlas && Atlas->IsBuilt() && Atlas->TexPixelsRGBA32)
    {
        Look.FontAtlas = Atlas;
    }
    Look.Style = ImGui::GetStyle();
    Look.FontGlobalScale = ImGui::GetIO().FontGlobalScale;
    ImGui::SetCurrentContext(Previous);
    return Look;
}

/** The modal ImGui context with its OpenGL back end; whoever's context was current is current again
    afterwards, and a borrowed atlas keeps its texture and lock state. */
class FModalContext
{
public:
    explicit FModalContext(const FModalLook& Look) : Previous(ImGui::GetCurrentContext()), Atlas(Look.FontAtlas)
    {
        if (Atlas)
        {
            SavedTexture = Atlas->TexID;
            bSavedLocked = Atlas->Locked;
            // The atlas is not changed here; a frame of its owner may hold the lock meanwhile.
            Atlas->Locked = false;
        }
        Context = ImGui::CreateContext(Atlas);
        ImGui::SetCurrentContext(Context);
        ImGuiIO& IO = ImGui::GetIO();
        IO.IniFilename = nullptr;
        IO.LogFilename = nullptr;
        IO.FontGlobalScale = Look.FontGlobalScale;
        if (Look.Style)
        {
            ImGui::GetStyle() = *Look.Style;
        }
        else
        {
            ImGui::StyleColorsDark();
        }
        // The loop dims the picture itself; a modal popup's own (light) dimming would add to it.
        ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
        ImGui_ImplOpenGL3_Init("#version 330 core");
    }

    ~FModalContext()
    {
        ImGui::SetCurrentContext(Context);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext(Context);
        if (Atlas)
        {
            Atlas->SetTexID(SavedTexture);
            Atlas->Locked = bSavedLocked;
        }
        ImGui::SetCurrentContext(Previous);
    }

    FModalContext(const FModalContext&) = delete;
    FModalContext& operator=(const FModalContext&) = delete;

private:
    ImGuiContext* Previous = nullptr;
    ImGuiContext* Context = nullptr;
    ImFontAtlas* Atlas = nullptr;
    ImTextureID SavedTexture = nullptr;
    bool bSavedLocked = false;
};

/** Routes the window's input to the modal context for as long as it lives. */
class FModalInputScope
{
public:
    explicit FModalInputScope(FModalInput& Input) { FApplicationWindowHooks::Get().SetModalInputPreprocessor(&Input); }
    ~FModalInputScope() { FApplicationWindowHooks::Get().SetModalInputPreprocessor(nullptr); }
    FModalInputScope(const FModalInputScope&) = delete;
    FModalInputScope& operator=(const FModalInputScope&) = delete;
};

void DrawModalFrame(GLFWwindow* Window, FIntPoint Size, float DeltaTime, uint32 Backdrop,
                    const std::function<void()>& DrawContent)
{
    ImGuiIO& IO = ImGui::GetIO();
    IO.DisplaySize = ImVec2(static_cast<float>(Size.X), static_cast<float>(Size.Y));
    IO.DeltaTime = std::max(DeltaTime, 1.0e-4f);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    if (Backdrop)
    {
        // OpenGL keeps rows bottom up.
        ImGui::GetBackgroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(Backdrop)),
                                                 ImVec2(0, 0), IO.DisplaySize, ImVec2(0, 1), ImVec2(1, 0), DimmedTint);
    }
    if (DrawContent)
    {
        DrawContent();
    }
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, Size.X, Size.Y);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(Window);
}

/** Keeps GL state that the frame being drawn (if any) goes on with. */
struct FDrawStateScope
{
    GLint Viewport[4] = {};
    GLfloat ClearColor[4] = {};
    GLint DrawBuffer = GL_BACK;
    GLint Framebuffer = 0;
    FDrawStateScope()
    {
        glGetIntegerv(GL_VIEWPORT, Viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, ClearColor);
        glGetIntegerv(GL_DRAW_BUFFER, &DrawBuffer);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &Framebuffer);
    }
    ~FDrawStateScope()
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(Framebuffer));
        glDrawBuffer(static_cast<GLenum>(DrawBuffer));
        glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
        glClearColor(ClearColor[0], ClearColor[1], ClearColor[2], ClearColor[3]);
    }
};

/** The loop's frames: the window's events go to the modal context only, and each frame draws the
    dimmed backdrop and the content, about 60 times a second. */
void RunFramesUntilFinished(FGlfwApplicationPlatform& Platform, FModalInput& Input, uint32 Backdrop,
                            const std::function<bool()>& IsFinished, const std::function<void()>& DrawContent)
{
    double Previous = FPlatformTime::Seconds();
    while (!IsFinished())
    {
        FApplicationWindowHooks::Get().GetInputState().BeginFrame();
        glfwPollEvents();
        const double Now = FPlatformTime::Seconds();
        const FIntPoint Size = Platform.GetViewportSize();
        if (Size.X > 0 && Size.Y > 0)  // minimised windows draw nothing
        {
            Input.BeginFrame();
            DrawModalFrame(Platform.GetWindowHandle(), Size, static_cast<float>(Now - Previous), Backdrop, DrawContent);
        }
        Previous = Now;
        const double Remaining = Now + FrameSeconds - FPlatformTime::Seconds();
        if (Remaining > 0.0)
        {
            std::this_thread::sleep_for(std::chrono::duration<double>(Remaining));
        }
    }
}
} // namespace

bool IsModalLoopRunning()
{
    return GModalLoopRunning;
}

void SetModalLoopLookProvider(std::function<ImGuiContext*()> Provider)
{
    GLookProvider = std::move(Provider);
}

bool RunModalLoop(const std::function<bool()>& IsFinished, const std::function<void()>& DrawContent)
{
    FGlfwApplicationPlatform* Platform = FGlfwApplicationPlatform::GetActive();
    if (!Platform || GModalLoopRunning || !IsFinished)
    {
        if (GModalLoopRunning)
        {
            UE_LOG(LogModalLoop, Warning, "A modal interaction is already running; a second one is refused");
        }
        return false;
    }
    struct FRunningFlag
    {
        FRunningFlag() { GModalLoopRunning = true; }
        ~FRunningFlag() { GModalLoopRunning = false; }
    } Running;
    GLFWwindow* Window = Platform->GetWindowHandle();
    GLFWwindow* PreviousGLContext = glfwGetCurrentContext();
    glfwMakeContextCurrent(Window);
    {
        FDrawStateScope KeepDrawState;
        // A frame interrupted while drawing has its picture so far in the back buffer, and gets it back.
        FWindowPictureCopy InterruptedFrame;
        const bool bInterruptsFrame = Platform->IsFrameBeingDrawn();
        if (bInterruptsFrame)
        {
            InterruptedFrame.CopyFromBackBuffer(Platform->GetViewportSize());
        }
        const uint32 Backdrop = bInterruptsFrame ? InterruptedFrame.GetTexture() : Platform->GetLastShownFrameTexture();
        FModalContext Context(ReadLook());
        FModalInput Input(ImGui::GetIO());
        FModalInputScope RouteInput(Input);
        RunFramesUntilFinished(*Platform, Input, Backdrop, IsFinished, DrawContent);
        if (bInterruptsFrame)
        {
            InterruptedFrame.RestoreToBackBuffer();
        }
    }
    glfwMakeContextCurrent(PreviousGLContext ? PreviousGLContext : Window);
    return true;
}
