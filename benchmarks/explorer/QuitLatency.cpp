// quit-latency [program...]: how long the explorer takes to end when asked to while a frame of
// a heavy world (tests/explorer/HeavyWorld.h) is in flight. Each program named (the one built
// here by default) is started in a window on the heavy world with a software renderer of two
// threads, left to draw for a few seconds, sent SIGTERM (which the explorer takes as its close
// box), and timed until it ends; the programs' figures are printed side by side.
//
// Needs an X display: run it as `xvfb-run -a -s "-screen 0 1280x1024x24" quit-latency`.
#include "tests/explorer/HeavyWorld.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr auto drawing = std::chrono::seconds(5);
// A program that takes longer is ended with SIGKILL, and said to take at least this long.
constexpr double longestSeconds = 300.0;

// Seconds from SIGTERM to the end, or longestSeconds for a program that had to be killed.
double Measure(const std::string& program, const std::string& world) {
    const std::string output = "/dev/null";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY, 0);
    std::vector<char*> arguments{const_cast<char*>(program.c_str()),
                                 const_cast<char*>(world.c_str()), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::this_thread::sleep_for(drawing);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point asked = Clock::now();
    kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::duration<double>(Clock::now() - asked).count() > longestSeconds) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return longestSeconds;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::chrono::duration<double>(Clock::now() - asked).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> programs(argv + 1, argv + argc);
    if (programs.empty()) {
        programs.push_back(VANTOREL_PROGRAM);
    }
    // Set before the programs start, as on a machine of two cores.
    setenv("LP_NUM_THREADS", "2", 0);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quit-latency-" + std::to_string(getpid()));
    const std::string world = WriteHeavyWorld(folder);
    for (const std::string& program : programs) {
        const double seconds = Measure(program, world);
        std::printf("%s: ended %s%.3f s after SIGTERM, a frame in flight\n", program.c_str(),
                    seconds >= longestSeconds ? "more than " : "", seconds);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
}
