#pragma once

#include "foundation/Mutex.h"
#include "foundation/SettleTimer.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

class Thread;

// Follows the files of a set of folders on a thread of its own (Linux inotify) and reports
// what changed once writing has settled. Folders are watched rather than files: an editor that
// saves by writing a new file and renaming it over the old one replaces the file's inode.
class FolderWatcher {
public:
    using Paths = std::set<std::filesystem::path>;
    // Called on the watcher's thread with each file written, created, deleted or renamed in or
    // out of a watched folder since the last call, as folder / name. A watched folder itself is
    // among them when the system lost track of its events, so anything there may have changed.
    using Changes = std::function<void(const Paths& changed)>;

    // Throws GeneralException when the system cannot watch files.
    FolderWatcher(SettleTimer::Clock::duration quiet, Changes changes);
    // Stops the thread, after a report under way has returned.
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // Watches these folders from now on, and no others; one that cannot be watched (gone, or
    // not a folder) is left out. Callable from any thread, the report included.
    void Watch(const Paths& folders);
    Paths Watched();

private:
    void Run();
    // Adds the files of the waiting events to `changed`; whether there were any.
    bool ReadEvents(Paths& changed);

    Changes changes;
    SettleTimer settle;
    int notifyHandle;
    // Written to wake the thread when it is to stop.
    int wakeHandle;
    Mutex lock;                                    // guards the folders
    std::map<int, std::filesystem::path> folders;  // by watch descriptor
    std::unique_ptr<Thread> thread;
};
