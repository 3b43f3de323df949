#include "explorer/ExplorerOptions.h"
#include "explorer/ExplorerRun.h"
#include "explorer/FramesOutMode.h"
#include "explorer/InstalledExample.h"
#include "explorer/QuitSignals.h"
#include "explorer/WindowMode.h"
#include "foundation/Exceptions.h"
#include "foundation/SafeFileWriter.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* usageLine =
    "Pass the Tessary World file (*.tsy) that you would like to explore";
// A batch run that fails, or whose picture or file could not be written, ends with this code.
constexpr int batchFailed = 1;

int Explore(const ExplorerOptions& options) {
    if (!options.frameSize) {
        // A window's run takes these signals as a request to quit, and its writes end as they
        // would otherwise. Blocked before the run starts its threads, so none of them takes one.
        QuitSignals::Block();
    }
    ExplorerRun run(options);
    if (options.frameSize) {
        // A kill while a frame is written leaves no part of it behind.
        SafeFileWriter::RemoveTemporariesOnSignals();
        RunOffscreen(run, *options.frameSize);
    } else {
        const QuitSignals signals([&run] { run.End().Quit(); });
        RunInWindow(run);
    }
    return run.End().Failed() ? batchFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
    ExplorerOptions options;
    try {
        options = ExplorerOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const GeneralException& error) {
        std::cerr << error.what() << "\n" << usageLine << std::endl;
        return -1;
    }
    if (options.help) {
        std::cout << ExplorerOptions::HelpText() << std::flush;
        return 0;
    }
    if (options.version) {
        std::cout << "vantorel " << TESSARY_VERSION << std::endl;
        return 0;
    }
    if (options.worldPath.empty() && options.example) {
        options.worldPath = InstalledExampleWorld().string();
    }
    if (options.worldPath.empty()) {
        std::cerr << usageLine << std::endl;
        return -1;
    }
    try {
        return Explore(options);
    } catch (const std::exception& error) {
        std::cerr << "FATAL ERROR: " << error.what() << std::endl;
    }
    // A batch run that could not even start has written nothing it was asked for.
    return options.IsBatch() ? batchFailed : 0;
}
