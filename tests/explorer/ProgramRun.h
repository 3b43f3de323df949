#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

// A program started as a user starts it, with its output caught in files. The destructor kills
// a run that is still going, so no test leaves a program behind.
class ProgramRun {
public:
    // `display` becomes DISPLAY; an empty one leaves DISPLAY unset. The program runs in a
    // fresh folder of its own (Folder()), which is also its HOME, where it writes its
    // screenshots.
    // A `workingFolder` given is where the program starts instead (its HOME stays Folder()).
    ProgramRun(std::string program, const std::vector<std::string>& arguments,
               const std::string& display, const std::string& workingFolder = "");
    // Runs the explorer, in the tests that name it with VANTOREL_PROGRAM.
    ProgramRun(const std::vector<std::string>& arguments, const std::string& display);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Sends the running program a signal, as Ctrl+C in its terminal does with SIGINT.
    void Signal(int signal);
    // Waits at most `seconds` for the program to end; true when it has. Every wait ends.
    bool WaitForExit(double seconds);
    // The exit status (0 to 255), or -1 while running or when killed by a signal.
    int ExitCode() const { return exitCode; }
    std::string Output() const;
    std::string Errors() const;
    const std::string& Folder() const { return folder; }

private:
    pid_t child = -1;
    bool ended = false;
    int exitCode = -1;
    std::string folder;
    std::string outputPath;
    std::string errorsPath;
};
