/*
 * Turns SIGINT and SIGTERM into a call of `quit` on an ordinary thread, free of the limits on
 * signal handlers. Block must run before other threads start, since they inherit the mask and one
 * without it could take the signal's default action. Run polls a signalfd and a pipe, and the
 * destructor ends it by writing to the pipe.
 */
#include "explorer/QuitSignals.h"

#include "foundation/Exceptions.h"
#include "foundation/Thread.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

sigset_t QuitSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void QuitSignals::Block() {
    const sigset_t set = QuitSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitSignals::QuitSignals(std::function<void()> quit) : quit(std::move(quit)) {
    const sigset_t set = QuitSet();
    signals = signalfd(-1, &set, SFD_CLOEXEC);
    int ends[2];
    if (signals < 0 || pipe2(ends, O_CLOEXEC) != 0) {
        // Copied before close, which may change errno.
        const std::string error = std::strerror(errno);
        if (signals >= 0) {
            close(signals);
        }
        throw GeneralException("Cannot wait for quit signals: " + error);
    }
    stopRead = ends[0];
    stopWrite = ends[1];
    thread = std::make_unique<Thread>("signals", [this] { Run(); });
}

QuitSignals::~QuitSignals() {
    const char stop = 0;
    while (write(stopWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    // Run still polls these descriptors, so they are closed only once it has ended.
    thread->Join();
    close(stopWrite);
    close(stopRead);
    close(signals);
}

void QuitSignals::Run() {
    pollfd waited[2] = {{signals, POLLIN, 0}, {stopRead, POLLIN, 0}};
    for (;;) {
        if (poll(waited, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Looked at first, so that a stop wins over a signal that arrives with it.
        if (waited[1].revents != 0) {
            return;
        }
        signalfd_siginfo taken;
        if (read(signals, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) {
            quit();
        }
    }
}
