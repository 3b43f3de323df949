#include "explorer/ExplorerOptions.h"

#include "export/FrameExport.h"
#include "foundation/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>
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

// "WxH", each side a whole number of pixels.
std::pair<int, int> ParseSize(const std::string& option, const std::string& text) {
    constexpr int largestSide = 16384;
    const std::size_t x = text.find('x');
    auto whole = [](const char* first, const char* last, int& value) {
        const auto [stop, error] = std::from_chars(first, last, value);
        return error == std::errc() && stop == last;
    };
    int width = 0;
    int height = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const bool parsed = x != std::string::npos && whole(begin, begin + x, width) &&
                        whole(begin + x + 1, end, height);
    if (!parsed || width < 1 || height < 1 || width > largestSide || height > largestSide) {
        throw GeneralException(option + " needs a width and height in pixels from 1 to " +
                               std::to_string(largestSide) + " as WxH, such as 1920x1080, not '" +
                               text + "'");
    }
    return {width, height};
}

void CheckCombinations(const ExplorerOptions& options) {
    if (!options.screenshotPath.empty() && !options.frames) {
        throw GeneralException("--screenshot needs --frames: it saves the last of those frames");
    }
    if (!options.exportPath.empty() && !options.frames && options.replayPath.empty()) {
        throw GeneralException(
            "--export needs --frames or --replay: it writes the frame the run ends on");
    }
    if (!options.recordPath.empty() && !options.replayPath.empty()) {
        throw GeneralException("--record and --replay cannot go together");
    }
    if (options.seed && !options.replayPath.empty()) {
        throw GeneralException(
            "--seed cannot go with --replay: a flight is replayed with the "
            "seed it was recorded with");
    }
    if (!options.framesFolder.empty() && options.replayPath.empty()) {
        throw GeneralException("--frames-out needs --replay: it writes the replayed frames");
    }
    if (options.frameSize && options.framesFolder.empty()) {
        throw GeneralException("--size needs --frames-out: it is the size of the written frames");
    }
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
        if (argument == "--no-watch") {
            options.noWatch = true;
            continue;
        }
        if (argument == "--no-occlusion") {
            options.noOcclusion = true;
            continue;
        }
        static const char* const withValue[] = {"--seed",   "--frames", "--screenshot",
                                                "--export", "--record", "--frames-out",
                                                "--replay", "--size",   "--look"};
        if (std::find(std::begin(withValue), std::end(withValue), argument) ==
            std::end(withValue)) {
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
        } else if (argument == "--screenshot") {
            options.screenshotPath = value;
        } else if (argument == "--size") {
            options.frameSize = ParseSize(argument, value);
        } else if (argument == "--look") {
            const std::optional<Look::Style> look = Look::StyleNamed(value);
            if (!look) {
                throw GeneralException("--look needs studio or classic, not '" + value + "'");
            }
            options.look = *look;
        } else if (value.empty()) {
            throw GeneralException(argument + " needs a value");
        } else if (argument == "--export") {
            if (!ExportFormatOf(value)) {
                throw GeneralException("--export needs " + ExportFormatsText() + ", not '" + value +
                                       "'");
            }
            options.exportPath = value;
        } else if (argument == "--record") {
            options.recordPath = value;
        } else if (argument == "--replay") {
            options.replayPath = value;
        } else {
            options.framesFolder = value;
        }
    }
    CheckCombinations(options);
    return options;
}

Look ExplorerOptions::ChosenLook() const {
    const bool files = !screenshotPath.empty() || !framesFolder.empty();
    return Look::For(look, files ? Look::Output::File : Look::Output::Window);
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
           "  F9            export what the current view shows to vantorel-export-N.glb in\n"
           "                the current folder (binary glTF, N the first number not taken)\n"
           "  Escape        quit (so does closing the window)\n"
           "\n"
           "Options:\n"
           "  --seed N      seed the random choice of productions with N (0 to 4294967295);\n"
           "                without it every run makes the same choices\n"
           "  --frames N    batch mode: draw N frames, then quit\n"
           "  --screenshot FILE\n"
           "                with --frames: save the last frame to FILE as PNG\n"
           "  --export FILE\n"
           "                with --frames or --replay: write the instances drawn in the last\n"
           "                frame to FILE, with their models, materials and the view, for\n"
           "                other 3-D tools: binary glTF (FILE.glb), glTF (FILE.gltf) or\n"
           "                Wavefront OBJ (FILE.obj, its materials in FILE.mtl beside it)\n"
           "  --record FLIGHT\n"
           "                write the flight to the text file FLIGHT as you fly: the seed,\n"
           "                the world's digest and each frame's time step, keys, mouse\n"
           "                movement and window size\n"
           "  --replay FLIGHT\n"
           "                fly a recorded flight again on the same world, frame for frame\n"
           "                (however fast this machine draws), then quit\n"
           "  --frames-out FOLDER\n"
           "                with --replay: save every frame in FOLDER as frame-000001.png ...\n"
           "  --size WxH    with --frames-out: draw those frames off-screen at W by H pixels\n"
           "                instead of in the window\n"
           "  --no-watch    do not follow saved changes to the world, its models and\n"
           "                materials (recording and replaying never follow them)\n"
           "  --no-occlusion\n"
           "                draw everything in each frame, also what nearer things certainly\n"
           "                hide; the pictures are the same, only slower\n"
           "  --look STYLE  studio (the default): a sky, soft light from it, contact shadows,\n"
           "                depth haze and smoothed edges; classic: one light on a white\n"
           "                background, as the explorer has always drawn. Contact shadows and\n"
           "                smoothed edges go into pictures written to files (F12's too),\n"
           "                not into the window, which keeps its frame rate\n"
           "  --help        show this text\n"
           "\n"
           "While you fly, each save of the world file (or of symbols.txt and the production\n"
           "files of a folder) and of the models and materials it uses shows at once, with\n"
           "the view kept where it was. A file that cannot be read keeps the last good world\n"
           "and gives one error line.\n"
           "The frame rate is printed about once a second.\n";
}
