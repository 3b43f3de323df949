#include "explorer/ExplorerOptions.h"

#include "foundation/Exceptions.h"

#include <charconv>
#include <limits>

namespace {

template <class Number>
Number ParseNumber(const std::string& option, const std::string& text, Number smallest) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < smallest) {
        throw GeneralException(option + " needs a whole number from " + std::to_string(smallest) +
                               " to " + std::to_string(std::numeric_limits<Number>::max()) +
                               ", not '" + text + "'");
    }
    return value;
}

}  // namespace

ExplorerOptions ExplorerOptions::Parse(const std::vector<std::string>& arguments) {
    ExplorerOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (options.worldPath.empty()) {
                options.worldPath = argument;
            }
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument != "--seed" && argument != "--frames" && argument != "--screenshot") {
            throw GeneralException("Unknown option " + argument);
        }
        if (i + 1 == arguments.size()) {
            throw GeneralException(argument + " needs a value");
        }
        const std::string& value = arguments[++i];
        if (argument == "--seed") {
            options.seed = ParseNumber<unsigned>(argument, value, 0);
        } else if (argument == "--frames") {
            options.frames = ParseNumber<std::uint64_t>(argument, value, 1);
        } else {
            options.screenshotPath = value;
        }
    }
    if (!options.screenshotPath.empty() && !options.frames) {
        throw GeneralException("--screenshot needs --frames: it saves the last of those frames");
    }
    return options;
}

std::string ExplorerOptions::HelpText() {
    return "Usage: vantorel [options] world.tsy\n"
           "       vantorel [options] FOLDER\n"
           "Flies through a Tessary world in a 1024x768 window: a world file, or a folder\n"
           "holding symbols.txt and the OBJ files it names.\n"
           "\n"
           "Controls:\n"
           "  W, S          fly forward, back\n"
           "  A, D          fly left, right (at half speed)\n"
           "  mouse         turn the view\n"
           "  F             full screen on and off\n"
           "  F12           save a PNG screenshot of the current view in the current folder\n"
           "  Escape        quit (so does closing the window)\n"
           "\n"
           "Options:\n"
           "  --seed N      seed the random choice of productions with N (0 to 4294967295);\n"
           "                without it every run makes the same choices\n"
           "  --frames N    batch mode: draw N frames, then quit\n"
           "  --screenshot FILE\n"
           "                with --frames: save the last frame to FILE as PNG\n"
           "  --help        show this text\n"
           "\n"
           "The frame rate is printed about once a second.\n";
}
