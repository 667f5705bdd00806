// The window's id in the X window system, which other programs take to place their windows above it.
#include "Application/GlfwApplicationPlatform.h"

#include <GLFW/glfw3.h>

// GLFW's native-access header needs the X11 development headers (Xrandr among them), which the
// application does not otherwise use; the one call it needs is declared here instead. An X window
// id is an XID, an unsigned long.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* Window);

uint64 FGlfwApplicationPlatform::GetNativeWindowId() const
{
    // 0 (None) when the window is not an X window.
    return Window ? static_cast<uint64>(glfwGetX11Window(Window)) : 0;
}
