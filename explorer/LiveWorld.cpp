/*
 * Turns a settled burst of file changes into a new world for the explorer core. The watcher's
 * callback enters Reload, which passes over unrelated files; TakeUp then describes the files on
 * disk, drops stale resources, loads the world and hands over a swap. Only after that does the new
 * description become `known`, so a failure before it leaves the old description in force.
 * reloadLock is held through the constructor's set-up and each whole reload, which is why the
 * private methods read `known` without locking.
 */
#include "explorer/LiveWorld.h"

#include "foundation/Exceptions.h"
#include "models/ModelFileCheck.h"
#include "resources/ResourceManager.h"
#include "world/WorldDefinition.h"
#include "world/WorldSource.h"

#include <algorithm>
#include <exception>

namespace {

// Gives each file one spelling, since paths are compared as set and map keys: from /home,
// "w/../m/a.obj" becomes "/home/m/a.obj". Symbolic links are not resolved.
std::filesystem::path Normal(const std::filesystem::path& path) {
    return std::filesystem::absolute(path).lexically_normal();
}

// A model just loaded was checked by the loading, which reported its faults: only the
// libraries it names are wanted, and reading it whole again would double the start of a world
// of large models.
std::vector<std::filesystem::path> Libraries(const std::filesystem::path& model, bool loaded) {
    std::vector<std::filesystem::path> libraries =
        loaded ? ModelFileCheck::LibrariesNamed(model) : ModelFileCheck::CheckModel(model);
    std::transform(libraries.begin(), libraries.end(), libraries.begin(), Normal);
    return libraries;
}

bool AnyIn(const std::vector<std::filesystem::path>& files, const LiveWorld::Paths& set) {
    return std::any_of(files.begin(), files.end(),
                       [&](const std::filesystem::path& file) { return set.count(file) != 0; });
}

// Some messages end in a line break of their own.
std::string OneLine(std::string message) {
    // For a message of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    message.erase(message.find_last_not_of(" \t\r\n") + 1);
    return message;
}

}  // namespace

LiveWorld::LiveWorld(const std::filesystem::path& path, const WorldDefinition& shown,
                     ResourceManager& resources, Replace replace, Report report,
                     const std::optional<Loaded>& loaded)
    : path(Normal(path)),
      resources(resources),
      replace(std::move(replace)),
      report(std::move(report)),
      watcher(QuietTime, [this](const Paths& changed) { Reload(changed); }) {
    // A reload on the watcher's thread waits for this lock until `known` has been filled in.
    ScopedLock hold(reloadLock);
    try {
        known = loaded ? Describe(*loaded) : Describe({}, true);
    } catch (const std::exception& error) {
        // Reported rather than thrown, so that watching still begins: Uses knows the world's own
        // file from `path` even while `known` is empty.
        this->report("Error: " + OneLine(error.what()));
    }
    // Symbols and names are paired by position, so the symbols are kept only when the counts
    // agree. With 5 names for 4 symbols they stay empty, and the next swap finds no counterparts.
    if (known.names.size() == shown.Symbols().size()) {
        known.symbols = shown.Symbols();
    }
    watcher.Watch(Folders());
}

LiveWorld::~LiveWorld() = default;

void LiveWorld::Reload(const Paths& changed) {
    ScopedLock hold(reloadLock);
    if (std::none_of(changed.begin(), changed.end(),
                     [this](const std::filesystem::path& file) { return Uses(file); })) {
        return;
    }
    // Changes that failed join the next attempt: if a.obj was saved damaged and b.obj is saved
    // next, both are checked and read again.
    unsettled.insert(changed.begin(), changed.end());
    try {
        TakeUp(unsettled);
        unsettled.clear();
    } catch (const std::exception& error) {
        report("Error: " + OneLine(error.what()));
    }
    // `known` may now name models or libraries in other folders, so the folders to watch are
    // worked out afresh.
    watcher.Watch(Folders());
}

void LiveWorld::TakeUp(const Paths& changed) {
    // Not lenient, so a damaged model throws here, before anything is forgotten or loaded.
    Known next = Describe(changed, false);
    // Must come before the load below, which reads through the same resource manager.
    Forget(changed, next);
    const auto source = std::make_shared<WorldSource>(path, &resources);
    WorldDefinition* world = &source->World();
    if (world->Symbols().empty()) {
        throw MessageException("'" + path.string() + "' has no symbol to fly through");
    }
    next.symbols = world->Symbols();
    // This shared_ptr points at the world but owns the WorldSource, which so lives as long as the
    // world is held. `known` is replaced only afterwards, because MakeSwap needs the old symbols
    // and names.
    replace(MakeSwap(std::shared_ptr<WorldDefinition>(source, world), next));
    known = std::move(next);
}

bool LiveWorld::Uses(const std::filesystem::path& file) const {
    // The world's own file, or its folder's, counts even when it could not be read before.
    if (file == path || file == path / "symbols.txt" || known.grammar.count(file) != 0 ||
        known.models.count(file) != 0 || Folders().count(file) != 0) {
        return true;
    }
    return std::any_of(known.models.begin(), known.models.end(), [&](const auto& model) {
        return std::find(model.second.begin(), model.second.end(), file) != model.second.end();
    });
}

LiveWorld::Known LiveWorld::Describe(const Paths& changed, bool lenient) const {
    const WorldSource source(path, nullptr);
    Known next;
    next.names = source.SymbolNames();
    for (const std::filesystem::path& file : source.FilesRead().grammar) {
        next.grammar.insert(Normal(file));
    }
    for (const std::filesystem::path& file : source.FilesRead().models) {
        const std::filesystem::path model = Normal(file);
        const auto old = known.models.find(model);
        // A model untouched by the change keeps its list of libraries without being read; a new
        // one, a changed one or one with a changed library goes on to be read.
        if (old != known.models.end() && changed.count(model) == 0 &&
            !AnyIn(old->second, changed)) {
            next.models.insert(*old);
            continue;
        }
        try {
            next.models[model] = Libraries(model, lenient);
        } catch (const std::exception&) {
            if (!lenient) {
                throw;
            }
            // The empty entry keeps the model among the used files, so that saving it repaired
            // sets off a reload.
            next.models[model] = {};
        }
    }
    return next;
}

LiveWorld::Known LiveWorld::Describe(const Loaded& loaded) const {
    Known next;
    next.names = loaded.names;
    for (const std::filesystem::path& file : loaded.files.grammar) {
        next.grammar.insert(Normal(file));
    }
    for (const std::filesystem::path& file : loaded.files.models) {
        try {
            next.models[Normal(file)] = Libraries(file, true);
        } catch (const std::exception&) {
            next.models[Normal(file)] = {};
        }
    }
    return next;
}

void LiveWorld::Forget(const Paths& changed, const Known& next) {
    for (const std::filesystem::path& file : changed) {
        resources.Forget(file.string());
    }
    for (const auto& [model, libraries] : next.models) {
        if (AnyIn(libraries, changed)) {
            resources.Forget(model.string());
        }
    }
}

LiveWorld::Paths LiveWorld::Folders() const {
    // For a world file /w/a.tsy with a model /m/b.obj and its library /m/b.mtl the result is /w
    // and /m, the set merging repeats.
    Paths folders{std::filesystem::is_directory(path) ? path : path.parent_path()};
    for (const std::filesystem::path& file : known.grammar) {
        folders.insert(file.parent_path());
    }
    for (const auto& [model, libraries] : known.models) {
        folders.insert(model.parent_path());
        for (const std::filesystem::path& library : libraries) {
            folders.insert(library.parent_path());
        }
    }
    return folders;
}

// Links the symbols of the two worlds by name, since their pointers have nothing in common. If
// "Hall" was renamed, its counterpart is null while nameOf still gives "Hall". Both functions hold
// copies of the maps, so they keep working once `known` has been replaced, and old symbols serve
// only as keys, never followed.
WorldSwap LiveWorld::MakeSwap(std::shared_ptr<WorldDefinition> world, const Known& next) const {
    std::map<const Symbol*, std::string> oldNames;
    if (known.symbols.size() == known.names.size()) {
        for (std::size_t i = 0; i < known.symbols.size(); ++i) {
            oldNames.emplace(known.symbols[i], known.names[i]);
        }
    }
    // Of two symbols of one name, the first stands for it, as a name look-up would find it.
    std::map<std::string, Symbol*> newByName;
    for (std::size_t i = 0; i < next.symbols.size() && i < next.names.size(); ++i) {
        newByName.emplace(next.names[i], next.symbols[i]);
    }
    auto counterpart = [oldNames, newByName](const Symbol* old) -> Symbol* {
        const auto name = oldNames.find(old);
        if (name == oldNames.end()) {
            return nullptr;
        }
        const auto found = newByName.find(name->second);
        return found != newByName.end() ? found->second : nullptr;
    };
    auto nameOf = [oldNames](const Symbol* old) {
        const auto name = oldNames.find(old);
        return name != oldNames.end() ? name->second : std::string();
    };
    return WorldSwap{std::move(world), std::move(counterpart), std::move(nameOf)};
}
