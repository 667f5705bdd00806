/*
 * Loads libX11 and libXtst with dlopen and drives the X server through the function pointers it
 * looks up in them. Open must succeed before pixels are read or input is sent, since those methods
 * use the connection and pointers unchecked. Input goes to the server as XTEST events, and each
 * method ends its requests with a sync so that the server has processed them on return.
 */
#include "XTestClient.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <unistd.h>

struct FXTestClient::FImpl
{
    void* X11 = nullptr;
    void* XTest = nullptr;
    Display* Connection = nullptr;

    Display* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(Display*) = nullptr;
    XImage* (*GetImage)(Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    int (*Sync)(Display*, Bool) = nullptr;
    Bool (*TranslateCoordinates)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
    KeyCode (*KeysymToKeycode)(Display*, KeySym) = nullptr;
    int (*FakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*FakeButton)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*FakeKey)(Display*, unsigned int, Bool, unsigned long) = nullptr;

    template <typename T> bool Find(void* Library, const char* Name, T& Out)
    {
        // T is deduced from the member passed as Out, so that member's declared signature must
        // match the library function; the cast checks nothing.
        Out = reinterpret_cast<T>(dlsym(Library, Name));
        return Out != nullptr;
    }
};

FXTestClient::FXTestClient() : Impl(std::make_unique<FImpl>()) {}

FXTestClient::~FXTestClient()
{
    // The connection closes first because CloseDisplay points into libX11, which must still be
    // loaded. The null checks cover an Open that failed partway or never ran.
    if (Impl->Connection) Impl->CloseDisplay(Impl->Connection);
    if (Impl->XTest) dlclose(Impl->XTest);
    if (Impl->X11) dlclose(Impl->X11);
}

bool FXTestClient::Open()
{
    FImpl& I = *Impl;
    I.X11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    I.XTest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!I.X11 || !I.XTest) return false;
    const bool bFound = I.Find(I.X11, "XOpenDisplay", I.OpenDisplay) && I.Find(I.X11, "XCloseDisplay", I.CloseDisplay) &&
                        I.Find(I.X11, "XGetImage", I.GetImage) && I.Find(I.X11, "XSync", I.Sync) &&
                        I.Find(I.X11, "XTranslateCoordinates", I.TranslateCoordinates) &&
                        I.Find(I.X11, "XKeysymToKeycode", I.KeysymToKeycode) &&
                        I.Find(I.XTest, "XTestFakeMotionEvent", I.FakeMotion) &&
                        I.Find(I.XTest, "XTestFakeButtonEvent", I.FakeButton) && I.Find(I.XTest, "XTestFakeKeyEvent", I.FakeKey);
    I.Connection = bFound ? I.OpenDisplay(nullptr) : nullptr;
    return I.Connection != nullptr;
}

FColor FXTestClient::ReadPixel(uint64 WindowId, FIntPoint Pixel)
{
    FImpl& I = *Impl;
    XImage* Image = I.GetImage(I.Connection, Window(WindowId), Pixel.X, Pixel.Y, 1, 1, AllPlanes, ZPixmap);
    if (!Image) return FColor(0, 0, 0, 0);
    // XGetPixel and XDestroyImage are macros that call through pointers in the image itself, so
    // they need no lookup in Open.
    const unsigned long Value = XGetPixel(Image, 0, 0);
    XDestroyImage(Image);
    // Assumes eight bits per channel with red highest: 0x336699 becomes (51, 102, 153). Alpha 255
    // tells a real pixel from the all-zero failure result.
    return FColor(uint8((Value >> 16) & 0xFF), uint8((Value >> 8) & 0xFF), uint8(Value & 0xFF), 255);
}

void FXTestClient::Click(uint64 WindowId, FIntPoint Pixel)
{
    FImpl& I = *Impl;
    int RootX = 0;
    int RootY = 0;
    Window Child = 0;
    // XTEST motion takes root coordinates: with the window's origin at (100, 50), Pixel (10, 20)
    // becomes (110, 70).
    I.TranslateCoordinates(I.Connection, Window(WindowId), DefaultRootWindow(I.Connection), Pixel.X, Pixel.Y, &RootX, &RootY, &Child);
    I.FakeMotion(I.Connection, -1, RootX, RootY, 0);
    // Sync sends the buffered request and waits for the server, while False keeps queued events.
    // The pause then gives the application time to handle the motion before the press.
    I.Sync(I.Connection, False);
    usleep(100000);
    I.FakeButton(I.Connection, 1, True, 0);
    I.Sync(I.Connection, False);
    usleep(100000);
    I.FakeButton(I.Connection, 1, False, 0);
    I.Sync(I.Connection, False);
}

void FXTestClient::PressEscape()
{
    FImpl& I = *Impl;
    const KeyCode Key = I.KeysymToKeycode(I.Connection, XK_Escape);
    I.FakeKey(I.Connection, Key, True, 0);
    // Without this release the server would go on treating Escape as held down.
    I.FakeKey(I.Connection, Key, False, 0);
    I.Sync(I.Connection, False);
}
