/*
 * Turns the argument list into a filled ExplorerOptions, or throws at the first fault it meets.
 * One pass stores each flag or value, with small helpers turning text into numbers, sizes and
 * frame ranges; only after that pass are the options checked against each other, so an option may
 * come before the one it depends on. Those checks rest on one convention: an empty path or an
 * empty optional means the option was not given. The look of the pictures is worked out afterwards
 * from the stored paths, and the help text is kept by hand beside the parser.
 */
#include "explorer/ExplorerOptions.h"

#include "export/FrameExport.h"
#include "foundation/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>

namespace {

// Reads the whole of `text` as a Number no less than `smallest`; the upper bound is whatever the
// type holds. For --seed, "42" gives 42, while "42x", "+42", " 42" and "-1" are all refused, as is
// 4294967296 where unsigned has 32 bits. A caller with a lower ceiling must test it itself, as
// --fps does.
template <class Number>
Number ParseNumber(const std::string& option, const std::string& text, Number smallest) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Each test catches something different: `error` an empty text, one without leading digits or
    // a number too big for the type; `stop` digits followed by something else, as in "12abc"; the
    // last one a well-formed number below the minimum, such as --frames 0.
    if (error != std::errc() || stop != end || value < smallest) {
        throw GeneralException(option + " needs a whole number from " + std::to_string(smallest) +
                               " to " + std::to_string(std::numeric_limits<Number>::max()) +
                               ", not '" + text + "'");
    }
    return value;
}

// "WxH", each side a whole number of pixels.
std::pair<int, int> ParseSize(const std::string& option, const std::string& text) {
    // The bound is inclusive and holds for each side separately: 16384x1 passes, 16385x1 does not.
    constexpr int largestSide = 16384;
    const std::size_t x = text.find('x');
    // True only if the text between the two pointers is a number to its last character. An int may
    // carry a minus sign, so "-5" passes here and is left to the range test below.
    auto whole = [](const char* first, const char* last, int& value) {
        const auto [stop, error] = std::from_chars(first, last, value);
        return error == std::errc() && stop == last;
    };
    int width = 0;
    int height = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The search for 'x' must be tested first, since `begin + x` is no valid pointer when nothing
    // was found. The split is at the first 'x': "1920x1080" gives 1920 and 1080, "1920x1080x2"
    // fails because "1080x2" is not used up, and "x1080" fails on its empty width.
    const bool parsed = x != std::string::npos && whole(begin, begin + x, width) &&
                        whole(begin + x + 1, end, height);
    if (!parsed || width < 1 || height < 1 || width > largestSide || height > largestSide) {
        throw GeneralException(option + " needs a width and height in pixels from 1 to " +
                               std::to_string(largestSide) + " as WxH, such as 1920x1080, not '" +
                               text + "'");
    }
    return {width, height};
}

// "A-B", the first and last frame, counted from 1.
std::pair<std::uint64_t, std::uint64_t> ParseRange(const std::string& option,
                                                   const std::string& text) {
    // Only the first dash splits the text, so "1-600" gives 1 and 600, while "1-5-9" leaves "5-9"
    // for the second number and is refused.
    const std::size_t dash = text.find('-');
    auto whole = [](const char* first, const char* last, std::uint64_t& value) {
        const auto [stop, error] = std::from_chars(first, last, value);
        // Neither side may be empty or signed: "-5" has nothing before its dash, "5-" nothing
        // after it, and "1--5" leaves "-5" as its second number. All three are refused rather than
        // read as open-ended ranges.
        return first != last && *first != '-' && error == std::errc() && stop == last;
    };
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const bool parsed = dash != std::string::npos && whole(begin, begin + dash, first) &&
                        whole(begin + dash + 1, end, last);
    // Equal ends are allowed, so 7-7 picks the single frame 7. As frames count from 1, 0-10 is
    // refused, and so is 10-5.
    if (!parsed || first < 1 || last < first) {
        throw GeneralException(option +
                               " needs the first and last frame as A-B, counted from 1 with A "
                               "not after B, such as 1-600, not '" +
                               text + "'");
    }
    return {first, last};
}

// The rules for runs that write frames to a folder or a video. CheckCombinations calls this last,
// so a frames folder is known to come with a replay or a path by now; the same condition for a
// video is tested here. Each rule throws at once, so of several faults the user hears of the first
// in this order.
void CheckFrameJob(const ExplorerOptions& options) {
    const bool writesFrames = !options.framesFolder.empty() || !options.videoPath.empty();
    if (!options.videoPath.empty() && options.replayPath.empty() && options.pathPath.empty()) {
        throw GeneralException("--video needs --replay or --path: it encodes the frames flown");
    }
    if (!options.videoPath.empty() && !options.framesFolder.empty()) {
        throw GeneralException(
            "--video and --frames-out cannot go together: the frames go into one or the other");
    }
    if (options.range && !writesFrames) {
        throw GeneralException("--range needs --frames-out or --video: it says which frames");
    }
    if (options.skipExisting && !writesFrames) {
        throw GeneralException(
            "--skip-existing needs --frames-out or --video: it leaves what they wrote before");
    }
    // Both options set the run's last frame, so --range 1-600 with --frames 300 would name two
    // different ends.
    if (options.range && options.frames) {
        throw GeneralException(
            "--range and --frames cannot go together: the range says where "
            "the run ends");
    }
    // Either option can leave out frames of the flight, among them the one that --export and
    // --screenshot are meant to take. With --range, a screenshot never gets this far: it needs
    // --frames, which the test above refuses beside a range. The screenshot half therefore matters
    // for --skip-existing.
    const bool picksFrames = options.range || options.skipExisting;
    if (picksFrames && (!options.exportPath.empty() || !options.screenshotPath.empty())) {
        throw GeneralException(
            "--export and --screenshot cannot go with --range or --skip-existing: they take "
            "the frame a whole run ends on");
    }
}

// Checks the options against each other once all are stored. The order of the tests decides which
// message a user with several faults sees, and some later tests build on what earlier ones have
// ruled out, so a new rule should be placed with care.
void CheckCombinations(const ExplorerOptions& options) {
    if (!options.screenshotPath.empty() && !options.frames) {
        throw GeneralException("--screenshot needs --frames: it saves the last of those frames");
    }
    // Unlike a screenshot, an export is also content with a replay, whose flight has a last frame
    // of its own. A camera path alone is not enough; it needs --frames as well.
    if (!options.exportPath.empty() && !options.frames && options.replayPath.empty()) {
        throw GeneralException(
            "--export needs --frames or --replay: it writes the frame the run ends on");
    }
    // The empty path is tested first, so the format is looked up only for a path that was given.
    // Parse has already refused an extension without a format, which leaves OBJ as the one to turn
    // away here.
    if (options.exportInstancing &&
        (options.exportPath.empty() || ExportFormatOf(options.exportPath) == ExportFormat::Obj)) {
        throw GeneralException(
            "--export-instancing needs --export with a .glb or .gltf file: only glTF has "
            "instancing");
    }
    if (!options.recordPath.empty() && !options.replayPath.empty()) {
        throw GeneralException("--record and --replay cannot go together");
    }
    // This asks whether a seed was given, not what it is, so --seed 0 is refused with a replay
    // too.
    if (options.seed && !options.replayPath.empty()) {
        throw GeneralException(
            "--seed cannot go with --replay: a flight is replayed with the "
            "seed it was recorded with");
    }
    // Past this test at most one of recording, replaying and a camera path is set, as the first
    // two were kept apart above.
    if (!options.pathPath.empty() && (!options.recordPath.empty() || !options.replayPath.empty())) {
        throw GeneralException("--path cannot go with --record or --replay");
    }
    if (!options.framesFolder.empty() && options.replayPath.empty() && options.pathPath.empty()) {
        throw GeneralException(
            "--frames-out needs --replay or --path: it writes the replayed frames");
    }
    // A path is rendered, rather than edited in the window, as soon as there is a folder, a video
    // or a number of frames to render it to. --fps and --camera-out both hang on this, so a new
    // way of rendering a path has to be added here for them to accept it.
    const bool rendersPath =
        !options.pathPath.empty() &&
        (!options.framesFolder.empty() || !options.videoPath.empty() || options.frames);
    // `fps` holds 60 even when nobody asked for it, so its value cannot tell whether the option
    // was used. The separate flag makes --fps 60 without a rendered path an error like any other
    // rate.
    if (options.fpsGiven && !rendersPath) {
        throw GeneralException(
            "--fps needs --path with --frames-out, --video or --frames: it is the "
            "rate at which the path is rendered");
    }
    if (!options.cameraOut.empty() && !rendersPath) {
        throw GeneralException(
            "--camera-out needs --path with --frames-out, --video or --frames: it "
            "writes the camera of each rendered frame");
    }
    if (options.frameSize && options.framesFolder.empty() && options.videoPath.empty()) {
        throw GeneralException(
            "--size needs --frames-out or --video: it is the size of the written frames");
    }
    CheckFrameJob(options);
}

}  // namespace

// Goes through the arguments once, then checks the combinations. A repeated option with a value
// keeps its last one, while of several worlds the first is kept. Code that fills an
// ExplorerOptions by itself gets none of these checks.
ExplorerOptions ExplorerOptions::Parse(const std::vector<std::string>& arguments) {
    ExplorerOptions options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is too short to be an option and counts as the world.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (options.worldPath.empty()) {
                options.worldPath = argument;
            }
            continue;
        }
        // The marker itself is dropped, and everything after it is taken as plain text: "--
        // -odd.tsy" opens the world "-odd.tsy".
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Asking for help does not end the parsing: the remaining arguments are still read and
        // checked, so --help followed by an unknown option throws.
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
        if (argument == "--no-simplify") {
            options.noSimplify = true;
            continue;
        }
        if (argument == "--example") {
            options.example = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        if (argument == "--export-instancing") {
            options.exportInstancing = true;
            continue;
        }
        if (argument == "--skip-existing") {
            options.skipExisting = true;
            continue;
        }
        // Each name here needs its own branch in the chain below. The final else stores into the
        // frames folder without looking at the name, so an option added only to this list would
        // silently set that folder.
        static const char* const withValue[] = {
            "--seed",       "--frames", "--screenshot", "--export", "--record",
            "--frames-out", "--replay", "--size",       "--path",   "--fps",
            "--camera-out", "--range",  "--video",      "--look"};
        // Tested before the value is looked for, so a misspelt option at the end of the line is
        // reported as unknown, not as lacking a value.
        if (std::find(std::begin(withValue), std::end(withValue), argument) ==
            std::end(withValue)) {
            throw GeneralException("Unknown option " + argument);
        }
        if (i + 1 == arguments.size()) {
            throw GeneralException(argument + " needs a value");
        }
        // Steps past the value so that the loop does not read it again. It is taken whatever it
        // looks like: "--record --replay" records to a file named "--replay".
        const std::string& value = arguments[++i];
        if (argument == "--seed") {
            options.seed = ParseNumber<unsigned>(argument, value, 0);
        } else if (argument == "--frames") {
            options.frames = ParseNumber<std::uint64_t>(argument, value, 1);
        } else if (argument == "--screenshot") {
            options.screenshotPath = value;
        } else if (argument == "--size") {
            options.frameSize = ParseSize(argument, value);
        } else if (argument == "--fps") {
            constexpr unsigned mostFrames = 1000;
            const unsigned rate = ParseNumber<unsigned>(argument, value, 1);
            // ParseNumber knows only a lower bound, so the ceiling is applied here: 1000 passes,
            // 1001 is refused.
            if (rate > mostFrames) {
                throw GeneralException("--fps needs a whole number from 1 to 1000, not '" + value +
                                       "'");
            }
            options.fps = rate;
            options.fpsGiven = true;
        } else if (argument == "--range") {
            options.range = ParseRange(argument, value);
        } else if (argument == "--look") {
            const std::optional<Look::Style> look = Look::StyleNamed(value);
            if (!look) {
                throw GeneralException("--look needs studio or classic, not '" + value + "'");
            }
            options.look = *look;
        } else if (value.empty()) {
            // The branches below store the text as a path, where empty would read as "not given";
            // the option would then be ignored without a word.
            throw GeneralException(argument + " needs a value");
        } else if (argument == "--export") {
            // Settled while parsing, so that the instancing check later can rely on a path whose
            // format is known.
            if (!ExportFormatOf(value)) {
                throw GeneralException("--export needs " + ExportFormatsText() + ", not '" + value +
                                       "'");
            }
            options.exportPath = value;
        } else if (argument == "--record") {
            options.recordPath = value;
        } else if (argument == "--replay") {
            options.replayPath = value;
        } else if (argument == "--path") {
            options.pathPath = value;
        } else if (argument == "--camera-out") {
            options.cameraOut = value;
        } else if (argument == "--video") {
            options.videoPath = value;
        } else {
            options.framesFolder = value;
        }
    }
    CheckCombinations(options);
    return options;
}

// One output of pictures is enough to give the whole run the look for files, the frames shown in
// the window included. An export does not count: with --frames 10 and --export alone the look
// stays the window's.
Look ExplorerOptions::ChosenLook() const {
    const bool files = !screenshotPath.empty() || !framesFolder.empty() || !videoPath.empty();
    return Look::For(look, files ? Look::Output::File : Look::Output::Window);
}

// Nothing here is derived from the parser: option names, the seed's limit of 4294967295 and the
// default rate of 60 are repeated by hand and must be changed together with the code. Descriptions
// start at column 16 after a two-blank indent, so a name of 14 characters or more, such as
// --no-occlusion, gets a line of its own.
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
           "  F12           save a PNG screenshot of the current view in your pictures folder\n"
           "                (XDG_PICTURES_DIR, or the home folder); the title says where\n"
           "  F9            export what the current view shows to vantorel-export-N.glb in\n"
           "                the pictures folder (binary glTF, N the first number not taken)\n"
           "  Shift+F9      the same with each mesh's instances as one instancing node\n"
           "  K             with --path: add a key to the camera path at the current view\n"
           "  Backspace     with --path: remove the path's last key\n"
           "  P             with --path: play the path from its first key (a movement key\n"
           "                or the mouse takes the camera back)\n"
           "  Home          with --path: jump to the path's first key\n"
           "  Escape        quit (so does closing the window)\n"
           "\n"
           "Options:\n"
           "  --seed N      seed the random choice of productions with N (0 to 4294967295);\n"
           "                without it every run makes the same choices\n"
           "  --frames N    batch mode: draw N frames, then quit\n"
           "  --screenshot FILE\n"
           "                with --frames: save the last frame to FILE as PNG\n"
           "  --export FILE\n"
           "                with --frames or --replay (or --path and --frames N): write the\n"
           "                instances drawn in the last frame to FILE, with their models,\n"
           "                materials and the view, for other 3-D tools: binary glTF\n"
           "                (FILE.glb), glTF (FILE.gltf) or\n"
           "                Wavefront OBJ (FILE.obj, its materials in FILE.mtl beside it)\n"
           "  --export-instancing\n"
           "                with --export to glTF: each mesh's instances as one node of the\n"
           "                EXT_mesh_gpu_instancing extension, for frames of many instances\n"
           "  --record FLIGHT\n"
           "                write the flight to the text file FLIGHT as you fly: the seed,\n"
           "                the world's digest and each frame's time step, keys, mouse\n"
           "                movement and window size\n"
           "  --replay FLIGHT\n"
           "                fly a recorded flight again on the same world, frame for frame\n"
           "                (however fast this machine draws), then quit\n"
           "  --path FILE   set a camera path while you fly (keys K, Backspace, P, Home),\n"
           "                kept in the text file FILE (made if missing), each key saved at\n"
           "                once; it holds its place in the world's tree at any depth and\n"
           "                the camera flies smoothly between keys, 3 seconds apart unless\n"
           "                the file says otherwise. With --frames-out, --video or --frames\n"
           "                the path is rendered instead\n"
           "  --frames-out FOLDER\n"
           "                with --replay or --path: save every frame in FOLDER as\n"
           "                frame-000001.png ...; a path is rendered from its first key to\n"
           "                its last, with --frames N up to frame N\n"
           "  --fps N       with --path rendered: N frames a second of path time (60)\n"
           "  --camera-out CAMERA.csv\n"
           "                with --path rendered: write each frame's camera (position,\n"
           "                orientation quaternion, size and vertical field of view) in the\n"
           "                coordinates of the path's top node, one line per frame\n"
           "  --size WxH    with --frames-out or --video: draw those frames off-screen at W\n"
           "                by H pixels instead of in the window\n"
           "  --video FILE  with --replay or --path: encode the frames into the video FILE\n"
           "                (such as flight.mp4): H.264, constant quality, at the flight's\n"
           "                frame rate\n"
           "  --range A-B   with --frames-out or --video: only frames A to B of the flight\n"
           "                (counted from 1), each the same as in a run of the whole flight;\n"
           "                the videos of consecutive ranges join without re-encoding\n"
           "  --skip-existing\n"
           "                with --frames-out: leave the frames already in the folder and draw\n"
           "                only the others; with --video: leave a video already there\n"
           "  --no-watch    do not follow saved changes to the world, its models and\n"
           "                materials (recording, replaying and paths never follow them)\n"
           "  --no-occlusion\n"
           "                draw everything in each frame, also what nearer things certainly\n"
           "                hide; the pictures are the same, only slower\n"
           "  --no-simplify draw every model's meshes whole, also where a simplified\n"
           "                version differs by less than half a pixel; slower on\n"
           "                detailed models\n"
           "  --look STYLE  studio (the default): a sky, soft light from it, contact shadows,\n"
           "                depth haze and smoothed edges; classic: one light on a white\n"
           "                background, as the explorer has always drawn. Contact shadows and\n"
           "                smoothed edges go into pictures written to files (F12's too),\n"
           "                not into the window, which keeps its frame rate\n"
           "  --example     without a world: fly through the example self-similar.tsy\n"
           "                installed with the program\n"
           "  --            take what follows as the world, even when it starts with \"-\"\n"
           "  --version     show the version\n"
           "  --help, -h    show this text\n"
           "\n"
           "While you fly, each save of the world file (or of symbols.txt and the production\n"
           "files of a folder) and of the models and materials it uses shows at once, with\n"
           "the view kept where it was. A file that cannot be read keeps the last good world\n"
           "and gives one error line.\n"
           "The frame rate is printed about once a second; while frames are written or a\n"
           "video is encoded, a progress line says how far the run is instead.\n";
}
