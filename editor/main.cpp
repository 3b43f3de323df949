// Ostrevan, the world editor: `ostrevan [world.tsy]`.
#include "editor/MyApp.h"
#include "editor/core/EditorOptions.h"
#include "editor/core/EditorText.h"
#include "foundation/Exceptions.h"

#include <wx/init.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int usageExitCode = 255;
constexpr int noDisplayExitCode = 1;

}  // namespace

int main(int argc, char** argv) {
    // Render threads draw with GLX on display connections of their own while the GUI thread
    // uses the toolkit's: Xlib must be made thread-safe before anything opens a display.
    XInitThreads();
    // The canvases draw with GLX, which needs the toolkit on X11 (XWayland on a Wayland
    // session); a backend the user chose is left alone.
    if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("GDK_BACKEND")) {
        setenv("GDK_BACKEND", "x11", 1);
    }

    EditorOptions options;
    try {
        options = EditorOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const GeneralException& error) {
        std::cerr << error.what() << "\n" << EditorOptions::Usage();
        return usageExitCode;
    }
    if (options.help) {
        std::cout << EditorOptions::Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "ostrevan " << TESSARY_VERSION << std::endl;
        return 0;
    }

    // Without a display the toolkit would fail with assertions of its own; the user is told
    // in one line instead.
    if (Display* display = XOpenDisplay(nullptr)) {
        XCloseDisplay(display);
    } else {
        std::cerr << EditorText::NoDisplayLine(std::getenv("DISPLAY"));
        return noDisplayExitCode;
    }

    std::optional<std::filesystem::path> world;
    if (options.world) {
        world = std::filesystem::absolute(*options.world);
    }
    // The toolkit sees only the program's name: the options are the editor's own.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    wxApp::SetInstance(new MyApp(world));
    return wxEntry(toolkitArgc, toolkitArgv);
}
