/*
 * A background thread sleeps in poll on an inotify handle and an eventfd, gathers the paths that
 * inotify names into a set, and hands that set to the callback once the settle timer is due. Watch
 * and the thread share the descriptor map under the lock, while the set and the timer are the
 * thread's own once it runs. The eventfd serves just to end the loop.
 */
#include "platform/inotify/FolderWatcher.h"

#include "foundation/Exceptions.h"
#include "foundation/Thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Writes in progress count as well, so that a file written in steps settles only after the
// last of them.
constexpr std::uint32_t watchedEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;

// Rounds up so that poll does not return just short of the deadline and spin: 0.4 ms becomes 1,
// not 0. A wait of over a minute is cut to 60000 ms, and Run works out what is left when it wakes.
int Milliseconds(SettleTimer::Clock::duration duration) {
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return static_cast<int>(std::min<std::int64_t>(milliseconds, 60000));
}

}  // namespace

FolderWatcher::FolderWatcher(SettleTimer::Clock::duration quiet, Changes changes)
    : changes(std::move(changes)),
      settle(quiet),
      notifyHandle(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      wakeHandle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (notifyHandle < 0 || wakeHandle < 0) {
        // Taken first, since close may overwrite errno. The destructor does not run after a throw
        // here, so a handle that did open is closed by hand.
        const std::string reason = std::strerror(errno);
        if (notifyHandle >= 0) {
            close(notifyHandle);
        }
        if (wakeHandle >= 0) {
            close(wakeHandle);
        }
        throw GeneralException("Cannot watch files for changes: " + reason);
    }
    thread = std::make_unique<Thread>("watch", [this] { Run(); });
}

FolderWatcher::~FolderWatcher() {
    const std::uint64_t one = 1;
    while (write(wakeHandle, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // Joined before the handles are closed, because the thread polls both until it returns.
    thread->Join();
    close(notifyHandle);
    close(wakeHandle);
}

void FolderWatcher::Watch(const Paths& wanted) {
    ScopedLock hold(lock);
    for (auto watch = folders.begin(); watch != folders.end();) {
        if (wanted.count(watch->second) == 0) {
            inotify_rm_watch(notifyHandle, watch->first);
            watch = folders.erase(watch);
        } else {
            ++watch;
        }
    }
    for (const std::filesystem::path& folder : wanted) {
        const int descriptor = inotify_add_watch(notifyHandle, folder.c_str(), watchedEvents);
        if (descriptor >= 0) {
            folders[descriptor] = folder;
        }
    }
}

FolderWatcher::Paths FolderWatcher::Watched() {
    ScopedLock hold(lock);
    Paths watched;
    for (const auto& [descriptor, folder] : folders) {
        watched.insert(folder);
    }
    return watched;
}

void FolderWatcher::Run() {
    Paths changed;
    for (;;) {
        const std::optional<SettleTimer::Clock::duration> remaining =
            settle.Remaining(SettleTimer::Clock::now());
        pollfd handles[2] = {{notifyHandle, POLLIN, 0}, {wakeHandle, POLLIN, 0}};
        const int ready = poll(handles, 2, remaining ? Milliseconds(*remaining) : -1);
        if (ready < 0 && errno != EINTR) {
            throw GeneralException(std::string("Watching files failed: ") + std::strerror(errno));
        }
        if (handles[1].revents != 0) {
            // Stopping wins over reporting: changes gathered but not yet settled are dropped.
            return;
        }
        if (handles[0].revents != 0 && ReadEvents(changed)) {
            settle.Note(SettleTimer::Clock::now());
        }
        if (settle.Due(SettleTimer::Clock::now())) {
            settle.Clear();
            // The swap leaves an empty set for the next batch. The lock is not held during the
            // callback, which may therefore call Watch.
            Paths settled;
            settled.swap(changed);
            changes(settled);
        }
    }
}

bool FolderWatcher::ReadEvents(Paths& changed) {
    alignas(inotify_event) char buffer[16384];
    bool any = false;
    for (;;) {
        const ssize_t length = read(notifyHandle, buffer, sizeof buffer);
        if (length <= 0) {
            return any;
        }
        ScopedLock hold(lock);
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // The kernel's queue overflowed and events were lost. This event belongs to no single
            // folder, so every watched folder is reported.
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                for (const auto& [descriptor, folder] : folders) {
                    changed.insert(folder);
                }
                any = true;
                continue;
            }
            const auto folder = folders.find(event->wd);
            // Events still queued for a folder no longer watched find no entry, and events about
            // the folder itself carry no name.
            if (folder == folders.end() || event->len == 0) {
                continue;
            }
            changed.insert(folder->second / event->name);
            any = true;
        }
    }
}
