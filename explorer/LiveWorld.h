#pragma once

#include "exploration/WorldSwap.h"
#include "foundation/Mutex.h"
#include "platform/inotify/FolderWatcher.h"
#include "world/WorldSource.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ResourceManager;
class Symbol;
class WorldDefinition;

// Keeps the explored world in step with its files as they are saved. It watches the world (a
// world file, or a folder with "symbols.txt" and its production files) and every model and
// material library the world uses; once a burst of writes has settled it reads what changed
// again and hands the new world to the explorer core. A damaged or vanished file leaves the
// world flown as it was and gives one error line naming the file; the next good save is
// taken.
class LiveWorld {
public:
    using Paths = std::set<std::filesystem::path>;
    using Replace = std::function<void(WorldSwap)>;
    // Takes one error line, without its line break; called on the watcher's thread.
    using Report = std::function<void(const std::string& line)>;

    // Writes are taken as finished after this long without another.
    static constexpr std::chrono::milliseconds QuietTime{100};

    // What the caller read when it loaded the world shown, so that it is not read again.
    struct Loaded {
        std::vector<std::string> names;  // in the order of the world's symbols
        WorldSource::Files files;
    };

    // `shown` is the world being flown, as loaded from `path` with `resources`, and `loaded`
    // what that loading read, if the caller knows; `replace` hands a new one to the core.
    // Throws GeneralException when files cannot be watched.
    LiveWorld(const std::filesystem::path& path, const WorldDefinition& shown,
              ResourceManager& resources, Replace replace, Report report,
              const std::optional<Loaded>& loaded = std::nullopt);
    // Waits for a reload under way.
    ~LiveWorld();
    LiveWorld(const LiveWorld&) = delete;
    LiveWorld& operator=(const LiveWorld&) = delete;

    // Takes up the change of these files, as the watcher does once they have settled: files
    // the world does not use are passed over. Reloads take turns, whoever asks.
    void Reload(const Paths& changed);

private:
    // What is known of the world flown now.
    struct Known {
        std::vector<Symbol*> symbols;
        std::vector<std::string> names;
        Paths grammar;
        // Each model file with the material libraries it names.
        std::map<std::filesystem::path, std::vector<std::filesystem::path>> models;
    };

    void TakeUp(const Paths& changed);
    bool Uses(const std::filesystem::path& file) const;
    // Reads the world's names and files again without loading it and checks each model file
    // that is new or changed (or whose libraries changed): a file read through the resource
    // manager would report its faults on lines of its own. Throws with the message to report;
    // with `lenient` (the world just loaded, whose loading reported its faults), models are
    // only scanned for their libraries, and one that cannot be read is kept without them.
    Known Describe(const Paths& changed, bool lenient) const;
    // From what the caller read, the models' libraries taken from their "mtllib" lines.
    Known Describe(const Loaded& loaded) const;
    // The resource manager reads again what changed, and the models whose libraries did.
    void Forget(const Paths& changed, const Known& next);
    Paths Folders() const;
    WorldSwap MakeSwap(std::shared_ptr<WorldDefinition> world, const Known& next) const;

    std::filesystem::path path;
    ResourceManager& resources;
    Replace replace;
    Report report;
    Mutex reloadLock;  // one reload at a time; guards what follows
    Known known;
    // Changes of reloads that failed, taken up again with the next.
    Paths unsettled;
    // Last, so that its thread stops before anything it uses goes.
    FolderWatcher watcher;
};
