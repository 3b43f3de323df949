/*
 * Starts a program in a child process, with its standard output and error sent to files in a new
 * folder, and lets a test signal it, wait for it and read what it wrote. The constructor forks and
 * returns without waiting. WaitForExit reaps the child and sets `ended`, which Signal and the
 * destructor check so that neither touches a process id already given back. The destructor also
 * deletes the folder, so the run's files must be read before it.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string NewFolder(const std::string& program) {
    static int runs = 0;
    // The process id keeps test processes running side by side apart, the counter the runs within
    // one process.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::filesystem::path(program).filename().string() + "-run-" + std::to_string(getpid()) +
         "-" + std::to_string(++runs));
    std::filesystem::create_directories(folder);
    return folder.string();
}

}  // namespace

#ifdef VANTOREL_PROGRAM
ProgramRun::ProgramRun(const std::vector<std::string>& arguments, const std::string& display)
    : ProgramRun(VANTOREL_PROGRAM, arguments, display) {}
#endif

ProgramRun::ProgramRun(std::string program, const std::vector<std::string>& arguments,
                       const std::string& display, const std::string& workingFolder)
    : folder(NewFolder(program)), outputPath(folder + "/.output"), errorsPath(folder + "/.errors") {
    std::vector<char*> argv;
    argv.push_back(program.data());
    // execv takes pointers to writable text, so they point into copies that live until the call.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    child = fork();
    if (child == 0) {
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(output, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        if (chdir(workingFolder.empty() ? folder.c_str() : workingFolder.c_str()) != 0) {
            _exit(125);
        }
        // A home of its own, so that what the program keeps for its user (pictures, recovery
        // copies, caches) stays in the run's folder too.
        setenv("HOME", folder.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        if (display.empty()) {
            unsetenv("DISPLAY");
        } else {
            setenv("DISPLAY", display.c_str(), 1);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers that the
        // fork copied from the test.
        _exit(126);
    }
}

ProgramRun::~ProgramRun() {
    if (child > 0 && !ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::filesystem::remove_all(folder);
}

void ProgramRun::Signal(int signal) {
    if (child > 0 && !ended) {
        kill(child, signal);
    }
}

bool ProgramRun::WaitForExit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ended && child > 0) {
        int status = 0;
        // WNOHANG makes this return at once while the child runs. The deadline is checked
        // afterwards, so a wait of 0 seconds still looks once.
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ended;
}

std::string ProgramRun::Output() const {
    return ReadFile(outputPath);
}

std::string ProgramRun::Errors() const {
    return ReadFile(errorsPath);
}
