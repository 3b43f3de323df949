// ostrevan_random_input: drives the editor with random real X input for a while, on a virtual
// X server of its own, and fails when the editor crashes or a sanitizer reports.
//
//   ostrevan_random_input --program PATH --world FILE [--seconds N] [--seed N]
//
// Clicks, double-clicks, drags with either button and any modifier, wheel turns, keys, typed
// text, the editor's shortcuts and the close requests a window manager sends go to whichever of
// the editor's windows is on top (main window, symbol panel, production editor, preview, small
// dialogs, message boxes and file choosers alike). A run of the editor that ends by itself (a
// random Quit) is started again. The world and its models are copied to a scratch folder first.
//
// Run as the superuser, the editor runs as "nobody": random input in a file chooser may save
// anywhere the editor may write, and that must not be the machine's own files.
#include "VirtualDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
constexpr int defaultSeconds = 60;
// Between two batches of input: long enough for the editor to answer, short enough to catch it
// in the middle of what the last batch started.
constexpr auto pause = std::chrono::milliseconds(40);
constexpr auto startTimeout = std::chrono::seconds(60);

struct Options {
    std::string program;
    fs::path world;
    int seconds = defaultSeconds;
    unsigned seed = std::random_device{}();
};

struct Window {
    ::Window id;
    std::string title;
    int x, y, width, height;
};

struct Counts {
    long events = 0;
    long batches = 0;
    long starts = 0;
    std::map<std::string, long> byKind;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--program") {
            // The editor runs in the scratch folder.
            options.program = fs::absolute(value).string();
        } else if (name == "--world") {
            options.world = fs::absolute(value);
        } else if (name == "--seconds") {
            options.seconds = std::stoi(value);
        } else if (name == "--seed") {
            options.seed = static_cast<unsigned>(std::stoul(value));
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    if (options.program.empty() || options.world.empty()) {
        throw std::runtime_error(
            "usage: ostrevan_random_input --program PATH --world FILE [--seconds N] [--seed N]");
    }
    return options;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a sanitizer or a crash leaves in the editor's standard error.
bool ReportsAFault(const std::string& errors) {
    for (const char* sign :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
          "runtime error:", "WARNING: ThreadSanitizer", "Segmentation fault", "terminate called"}) {
        if (errors.find(sign) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The editor, started in the scratch folder with its output in files there.
class Editor {
public:
    Editor(const Options& options, const fs::path& scratch, const fs::path& world,
           const std::string& display, int number)
        : errorsPath(scratch / ("errors-" + std::to_string(number) + ".txt")) {
        const fs::path outputPath = scratch / ("output-" + std::to_string(number) + ".txt");
        child = fork();
        if (child != 0) {
            return;
        }
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", (scratch / "home").c_str(), 1);
        setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // Settings kept in memory: the toolkit's settings service is not there for "nobody",
        // and its failures would only fill the log.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // No session bus for the file chooser to start either; the toolkit's I/O library keeps
        // a few bytes for good when it cannot reach one, which is not the editor's to answer.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        const std::string leaks = "suppressions=" + (scratch / "toolkit-leaks.txt").string();
        setenv("LSAN_OPTIONS", leaks.c_str(), 1);
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(output, 1);
        dup2(errors, 2);
        if (chdir(scratch.c_str()) != 0) {
            _exit(127);
        }
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
            _exit(126);
        }
        execl(options.program.c_str(), options.program.c_str(), world.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ~Editor() {
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Whether the editor is still running; once it has ended, its status is kept.
    bool Running() {
        if (!ended && waitpid(child, &status, WNOHANG) == child) {
            ended = true;
        }
        return !ended;
    }
    bool EndedCleanly() const { return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string Outcome() const {
        if (!ended) {
            return "running";
        }
        if (WIFSIGNALED(status)) {
            return "killed by signal " + std::to_string(WTERMSIG(status));
        }
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    std::string Errors() const { return ReadFile(errorsPath); }

private:
    fs::path errorsPath;
    pid_t child = -1;
    int status = 0;
    bool ended = false;
};

// The editor's mapped top-level windows as the X server stacks them, bottom first.
std::vector<Window> TopWindows(Display* display) {
    std::vector<Window> windows;
    ::Window root = DefaultRootWindow(display);
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) {
        return windows;
    }
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable || attributes.width < 20 || attributes.height < 20) {
            continue;
        }
        char* name = nullptr;
        std::string title;
        if (XFetchName(display, children[i], &name) && name) {
            title = name;
            XFree(name);
        }
        // Menus and pop-ups have no title; they are reached through their windows' keys.
        if (!title.empty()) {
            windows.push_back({children[i], title, attributes.x, attributes.y, attributes.width,
                               attributes.height});
        }
    }
    if (children) {
        XFree(children);
    }
    return windows;
}

void RequestClose(Display* display, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// One batch of random input for one window, as xdotool commands.
class InputMaker {
public:
    explicit InputMaker(unsigned seed) : random(seed) {}

    // Adds to `commands` and returns the kind of input made and the number of events in it.
    std::pair<std::string, int> Make(const Window& window, std::string& commands) {
        const int kind = Pick(100);
        if (kind < 30) {
            return Click(window, commands);
        }
        if (kind < 45) {
            return DragIn(window, commands);
        }
        if (kind < 52) {
            commands += Move(window) + " click " + std::string(Pick(2) ? "4" : "5");
            return {"wheel", 2};
        }
        if (kind < 72) {
            commands += " key " + Key();
            return {"key", 1};
        }
        if (kind < 84) {
            commands += " type --delay 5 '" + Text() + "'";
            return {"text", 1};
        }
        commands += " key " + Shortcut();
        return {"shortcut", 1};
    }

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

private:
    std::string Move(const Window& window) {
        const int x = window.x + Pick(window.width);
        const int y = window.y + Pick(window.height);
        return " mousemove " + std::to_string(x) + " " + std::to_string(y);
    }

    std::pair<std::string, int> Click(const Window& window, std::string& commands) {
        const char* button = Pick(4) == 0 ? "3" : "1";
        const bool twice = Pick(6) == 0;
        commands += Move(window) + " click " + (twice ? "--repeat 2 --delay 80 " : "") + button;
        return {twice ? "double-click" : "click", twice ? 5 : 3};
    }

    std::pair<std::string, int> DragIn(const Window& window, std::string& commands) {
        static const char* modifiers[] = {"", "shift", "ctrl", ""};
        const std::string modifier = modifiers[Pick(4)];
        const std::string button = Pick(2) ? "1" : "3";
        commands += Move(window);
        if (!modifier.empty()) {
            commands += " keydown " + modifier;
        }
        commands += " mousedown " + button;
        const int steps = 2 + Pick(8);
        for (int i = 0; i < steps; ++i) {
            commands += " sleep 0.01" + Move(window);
        }
        commands += " mouseup " + button;
        if (!modifier.empty()) {
            commands += " keyup " + modifier;
        }
        return {"drag", steps + 3 + (modifier.empty() ? 0 : 2)};
    }

    std::string Key() {
        static const char* keys[] = {
            "Return", "Escape", "Tab",     "shift+Tab", "space", "BackSpace", "Delete", "Up",
            "Down",   "Left",   "Right",   "Home",      "End",   "w",         "a",      "s",
            "d",      "f",      "Page_Up", "Page_Down", "F10",   "alt+f",     "alt+v",  "alt+e"};
        return keys[Pick(static_cast<int>(std::size(keys)))];
    }

    // Digits and periods mostly, as the number fields take them, and letters for names. No
    // slash: a typed path leads a file chooser out of the scratch folder.
    std::string Text() {
        static const std::string characters = "0123456789....--abcXYZ e";
        std::string text;
        const int length = 1 + Pick(12);
        for (int i = 0; i < length; ++i) {
            text += characters[static_cast<std::size_t>(Pick(static_cast<int>(characters.size())))];
        }
        return text;
    }

    std::string Shortcut() {
        static const char* shortcuts[] = {"ctrl+n", "ctrl+o",       "ctrl+s", "ctrl+shift+s",
                                          "ctrl+z", "ctrl+shift+z", "ctrl+y", "ctrl+a",
                                          "ctrl+c", "ctrl+v"};
        // Quit ends the run; rarely, so that runs get deep into the windows.
        if (Pick(40) == 0) {
            return "ctrl+q";
        }
        return shortcuts[Pick(static_cast<int>(std::size(shortcuts)))];
    }

    std::mt19937 random;
};

void Xdotool(const std::string& display, const std::string& commands) {
    const std::string command = "DISPLAY=" + display + " xdotool" + commands + " >/dev/null 2>&1";
    // A command that fails (a window gone meanwhile) is as good as any other random input.
    [[maybe_unused]] const int status = std::system(command.c_str());
}

// The world and its models in a folder "nobody" may write, so that saving works.
fs::path PrepareScratch(const fs::path& world) {
    char pattern[] = "/tmp/ostrevan-random-XXXXXX";
    const fs::path scratch = mkdtemp(pattern);
    std::ofstream(scratch / "toolkit-leaks.txt") << "leak:libgio-2.0.so\n";
    fs::create_directories(scratch / "home");
    fs::create_directories(scratch / "state");
    const fs::path models = world.parent_path() / "models";
    if (fs::exists(models)) {
        fs::copy(models, scratch / "models", fs::copy_options::recursive);
    }
    fs::copy_file(world, scratch / world.filename());
    if (geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
            [[maybe_unused]] const int changed = chown(entry.path().c_str(), nobody, nobody);
        }
        [[maybe_unused]] const int changed = chown(scratch.c_str(), nobody, nobody);
    }
    return scratch;
}

bool WaitForWindow(Display* display, Editor& editor) {
    const auto end = std::chrono::steady_clock::now() + startTimeout;
    while (std::chrono::steady_clock::now() < end && editor.Running()) {
        for (const Window& window : TopWindows(display)) {
            if (window.title.rfind("Ostrevan", 0) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int Run(const Options& options) {
    const VirtualDisplay server;
    if (!server.IsRunning()) {
        std::cerr << "Xvfb could not be started\n";
        return 1;
    }
    // Windows come and go between listing and use: such errors are part of the game.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(server.Name().c_str());
    if (!display) {
        std::cerr << "cannot connect to " << server.Name() << "\n";
        return 1;
    }
    const fs::path scratch = PrepareScratch(options.world);
    const fs::path world = scratch / options.world.filename();
    std::cout << "seed " << options.seed << ", " << options.seconds << " s, scratch " << scratch
              << std::endl;

    InputMaker maker(options.seed);
    Counts counts;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    int failures = 0;
    while (std::chrono::steady_clock::now() < end && failures == 0) {
        Editor editor(options, scratch, world, server.Name(), static_cast<int>(++counts.starts));
        if (!WaitForWindow(display, editor)) {
            std::cerr << "the editor showed no window (" << editor.Outcome() << ")\n"
                      << editor.Errors();
            return 1;
        }
        while (std::chrono::steady_clock::now() < end && editor.Running()) {
            const std::vector<Window> windows = TopWindows(display);
            if (windows.empty()) {
                std::this_thread::sleep_for(pause);
                continue;
            }
            // Mostly the top window, where a modal dialog is; now and then any other.
            const Window& target = maker.Pick(5) == 0 ? windows[static_cast<std::size_t>(maker.Pick(
                                                            static_cast<int>(windows.size())))]
                                                      : windows.back();
            if (maker.Pick(150) == 0) {
                RequestClose(display, target.id);
                // Sometimes a second close right behind the first.
                if (maker.Pick(3) == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(maker.Pick(150)));
                    RequestClose(display, target.id);
                    ++counts.events;
                }
                ++counts.events;
                ++counts.byKind["close request"];
            } else {
                std::string commands = " windowfocus " + std::to_string(target.id);
                const auto [kind, events] = maker.Make(target, commands);
                Xdotool(server.Name(), commands);
                counts.events += events;
                ++counts.byKind[kind];
            }
            ++counts.batches;
            std::this_thread::sleep_for(pause);
        }
        const bool running = editor.Running();
        const std::string errors = editor.Errors();
        if (ReportsAFault(errors) || (!running && !editor.EndedCleanly())) {
            std::cerr << "FAULT in run " << counts.starts << " (" << editor.Outcome() << "):\n"
                      << errors << "\n";
            ++failures;
        }
    }
    XCloseDisplay(display);
    std::cout << counts.events << " events in " << counts.batches << " batches over "
              << counts.starts << " runs of the editor:";
    for (const auto& [kind, count] : counts.byKind) {
        std::cout << " " << kind << " " << count << ";";
    }
    std::cout << (failures ? " FAILED" : " no fault") << std::endl;
    if (!failures) {
        fs::remove_all(scratch);
    }
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
}
