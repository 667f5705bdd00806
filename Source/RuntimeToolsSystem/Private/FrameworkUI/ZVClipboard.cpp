// Dear ImGui's clipboard callbacks over the window system's clipboard.

#include "FrameworkUI/ZVInterfaceFrame.h"

#include "OpenGLRenderer.h"

#include <GLFW/glfw3.h>

#include <cstring>

namespace
{
// GLFW is only initialised while the OpenGL renderer runs in a window; without it there is no clipboard.
FString GetWindowClipboardText()
{
    if (!FOpenGLRenderer::Get())
    {
        return FString();
    }
    const char* Text = glfwGetClipboardString(nullptr);
    return Text ? FString(Text) : FString();
}

void SetWindowClipboardText(const FString& Text)
{
    if (FOpenGLRenderer::Get())
    {
        glfwSetClipboardString(nullptr, Text.c_str());
    }
}

FZVClipboardAccess GClipboard{&GetWindowClipboardText, &SetWindowClipboardText};

// The last text handed to Dear ImGui, with its terminating zero.
std::vector<char>& ClipboardTextBuffer()
{
    static std::vector<char> Buffer;
    return Buffer;
}
} // namespace

void SetClipboardAccess(const FZVClipboardAccess& Access)
{
    GClipboard.GetText = Access.GetText ? Access.GetText : &GetWindowClipboardText;
    GClipboard.SetText = Access.SetText ? Access.SetText : &SetWindowClipboardText;
}

const char* GetClipboardTextCallback(void*)
{
    const FString Text = GClipboard.GetText();
    std::vector<char>& Buffer = ClipboardTextBuffer();
    Buffer.resize(Text.size() + 1);
    std::memcpy(Buffer.data(), Text.data(), Text.size());
    Buffer[Text.size()] = '\0';
    return Buffer.data();
}

void SetClipboardTextCallback(void*, const char* Text)
{
    if (Text)
    {
        GClipboard.SetText(FString(Text));
    }
}
