#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a test sees of the screen through its own X connection: windows by title, their size,
// their pixels, and the close request a window manager sends.
// Kept free of Xlib's headers, whose macros clash with test frameworks.
struct _XDisplay;

class XClient {
public:
    using Window = unsigned long;

    struct Size {
        int width;
        int height;
    };

    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool IsConnected() const { return display != nullptr; }
    // The first mapped window with this title, or 0.
    Window FindWindow(const std::string& title);
    // The window with this title once it is mapped, or 0 if it does not appear in time.
    Window WaitForWindow(const std::string& title);
    Size GetSize(Window window);
    // The window's title as the window manager reads it.
    std::string Title(Window window);
    // The size of the first picture of the window's icon (_NET_WM_ICON); 0 by 0 without one.
    Size IconSize(Window window);
    // Whether the window comes to have this size in time.
    bool WaitForSize(Window window, int width, int height);
    // The window's pixels as 0xRRGGBB values, row by row.
    std::vector<std::uint32_t> Pixels(Window window);
    // What a window manager's close button does: a WM_DELETE_WINDOW message.
    void RequestClose(Window window);
    // Opens a small window of the test's own and gives it the keyboard focus, as switching
    // to another application does.
    Window FocusNewWindow();

private:
    Window Search(Window under, const std::string& title);

    _XDisplay* display;
};
