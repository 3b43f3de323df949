/*
 * Looks at an X server through a connection of its own, so that a test can find a program's
 * window, read its title, icon size, size and pixels, and act on it as a window manager or user
 * would. Windows are found by walking the tree from the root, and the resulting id is what the
 * other calls take. A window may vanish between two calls: the error handler swallows the X error
 * and the call answers with 0, an empty value or 0 by 0. The waiting calls simply repeat the plain
 * ones through Eventually.
 */
#include "XClient.h"

#include "Eventually.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Windows come and go while a test walks the tree (a program starting or ending), so a request
// about a window that has just vanished is expected. Xlib's default handler would end the test
// process; the calls report the failure through their results instead.
int IgnoreVanishedWindows(_XDisplay*, XErrorEvent*) {
    return 0;
}

}  // namespace

XClient::XClient(const std::string& name) : display(XOpenDisplay(name.c_str())) {
    // Xlib keeps one error handler for the whole process, so this covers every connection the test
    // process has, not just this one.
    XSetErrorHandler(IgnoreVanishedWindows);
}

XClient::~XClient() {
    if (display) {
        XCloseDisplay(display);
    }
}

XClient::Window XClient::FindWindow(const std::string& title) {
    return Search(DefaultRootWindow(display), title);
}

// Depth first, a window before its children, ending at the first match. A window with the right
// title that is not viewable is passed over, but its children are still searched.
XClient::Window XClient::Search(Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, under, &name) && name) {
        const bool found = title == name;
        XFree(name);
        XWindowAttributes attributes;
        if (found && XGetWindowAttributes(display, under, &attributes) &&
            attributes.map_state == IsViewable) {
            return under;
        }
    }
    Window root;
    Window parent;
    Window* children = nullptr;
    unsigned count = 0;
    Window result = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && result == 0; ++i) {
            result = Search(children[i], title);
        }
        if (children) {
            XFree(children);
        }
    }
    return result;
}

std::string XClient::Title(Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

XClient::Size XClient::IconSize(Window window) {
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    Size size{0, 0};
    // The first two values are the first picture's width and height.
    if (XGetWindowProperty(display, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success &&
        data) {
        // Xlib hands over format 32 data as an array of longs, even where a long has 64 bits, so
        // the values are read as unsigned long and not as 32-bit integers. An icon property with
        // fewer than two values leaves the size at 0 by 0.
        if (format == 32 && count == 2) {
            const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
            size = {static_cast<int>(values[0]), static_cast<int>(values[1])};
        }
        XFree(data);
    }
    return size;
}

XClient::Size XClient::GetSize(Window window) {
    // Zeroed first, because a failed request leaves the structure unfilled; a vanished window then
    // measures 0 by 0.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width, attributes.height};
}

std::vector<std::uint32_t> XClient::Pixels(Window window) {
    const Size size = GetSize(window);
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    if (!image) {
        return pixels;
    }
    pixels.reserve(static_cast<std::size_t>(size.width) * size.height);
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // Keeps the low 24 bits, so a pixel held as 0xFF102030 compares equal to 0x102030.
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return pixels;
}

void XClient::RequestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    // No reply is awaited, so the flush is what gets the request out.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

XClient::Window XClient::FocusNewWindow() {
    constexpr int side = 100;
    const Window root = DefaultRootWindow(display);
    const Window window = XCreateSimpleWindow(display, root, 0, 0, side, side, 0, 0, 0);
    // Selected before the window is mapped; otherwise MapNotify could pass unreported and the loop
    // below would wait forever.
    XSelectInput(display, window, StructureNotifyMask);
    XMapRaised(display, window);
    XEvent event;
    do {
        XWindowEvent(display, window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    // The X server refuses the focus to a window that is not viewable, hence the wait for
    // MapNotify before this. The sync then returns only once the server has handled the request.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    return window;
}

XClient::Window XClient::WaitForWindow(const std::string& title) {
    Window found = 0;
    // Each try overwrites the result, so running out of time leaves the 0 of the last failed
    // search.
    Eventually([&] { return (found = FindWindow(title)) != 0; });
    return found;
}

bool XClient::WaitForSize(Window window, int width, int height) {
    return Eventually([&] {
        const Size size = GetSize(window);
        return size.width == width && size.height == height;
    });
}
