#include "VirtualDisplay.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <string>

VirtualDisplay::VirtualDisplay(const std::vector<std::string>& serverArguments) {
    int ready[2];
    if (pipe(ready) != 0) {
        return;
    }
    server = fork();
    if (server == 0) {
        close(ready[0]);
        // The server must not hold the test's output open after the test has gone.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(ready[1]);
        const std::string screen =
            std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
        std::vector<std::string> arguments = {"Xvfb", "-displayfd", fd,          "-screen",
                                              "0",    screen,       "-nolisten", "tcp"};
        arguments.insert(arguments.end(), serverArguments.begin(), serverArguments.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(ready[1]);
    // The server writes its display number once it accepts connections; the pipe closes
    // without it when the server cannot start, so this read always ends.
    std::string number;
    char c;
    while (server > 0 && read(ready[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(ready[0]);
    if (!number.empty()) {
        name = ":" + number;
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}
