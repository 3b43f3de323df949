/*
 * Writes an editable world as a folder of text: "symbols.txt" and one OBJ file of boxes for each
 * production with children. FolderPlan first checks everything the text form cannot hold and
 * chooses the file names, throwing before the disk is touched. It then produces the texts and
 * hands them to StagedFiles, which writes them into a temporary folder and renames them into place
 * at the end. WorldFolder reads the result back, and placement notes beside the boxes carry the
 * exact transforms.
 */
#include "world/WorldFolderWriter.h"

#include "foundation/FloatText.h"
#include "world/PlacementBox.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldFolder.h"
#include "world/detail/PlacementNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr const char* SymbolsHeader =
    "# Symbols:     NAME = T:threshold M:model.obj\n"
    "# Productions: NAME -> fadein|fadeout|nofade children.obj\n"
    "# In a children file every object is a box that places one child: the object's name up\n"
    "# to its first '.' names the child's symbol.\n";

constexpr const char* ChildrenHeader =
    "# One box per child; the object's name up to its first '.' names the child's symbol.\n"
    "# Vertex 3 is the child's origin, vertices 2, 4 and 7 the ends of its x, y and z edges.\n"
    "# A '# placement' line keeps the exact transform for as long as its box is unchanged.\n";

// Null for FadeInAndOut and for unknown values. CheckProductions refuses both, so Write can append
// the result without testing it.
const char* FadeWord(FadeType fade) {
    switch (fade) {
        case FadeIn:
            return "fadein";
        case FadeOut:
            return "fadeout";
        case NoFade:
            return "nofade";
        default:
            return nullptr;
    }
}

// The written lines separate their parts with white space, so a name or path containing any would
// be split on reading.
bool HasSpace(const std::string& text) {
    return text.find_first_of(" \t\n\v\f\r") != std::string::npos;
}

// A threshold is written only if the symbols file reads its text back as the same value.
bool ReadsBackAs(const std::string& text, float value) {
    // Runs the real parser over a file with a single symbol, for example "A = T:0.5", so this
    // check cannot drift away from what reading does.
    std::istringstream in("A = T:" + text + "\n");
    const SymbolsFile file(in);
    const float read = file.Symbols()[0]->threshold;
    // Compares bits and not values: 0 and -0 count as different, and a NaN can equal itself.
    return std::memcmp(&read, &value, sizeof value) == 0;
}

bool IsFinite(const Transform& transform) {
    for (float component : transform.rotation) {
        if (!std::isfinite(component)) {
            return false;
        }
    }
    for (float component : transform.translation) {
        if (!std::isfinite(component)) {
            return false;
        }
    }
    return std::isfinite(transform.scale);
}

std::string ModelText(const std::filesystem::path& model, const std::filesystem::path& folder) {
    // Both paths have to be absolute and normal for the comparison; the folder already is, from
    // FolderPlan. A model "/w/models/tree.obj" seen from "/w/forest" becomes "../models/tree.obj".
    const std::filesystem::path absolute = std::filesystem::absolute(model).lexically_normal();
    const std::filesystem::path relative = absolute.lexically_relative(folder);
    return (relative.empty() ? absolute : relative).generic_string();
}

// The error number is an argument so that a caller can save errno before cleaning up, as
// MoveIntoPlace does.
[[noreturn]] void FailWriting(const std::string& what, const std::filesystem::path& path,
                              int error) {
    throw ToolWorldDefinition::SaveException(what + " '" + path.string() +
                                             "': " + std::strerror(error));
}

// The files of a folder written first into a folder of their own inside it, then moved into
// place together: a full disk or a failed write leaves the folder as it was, and a name in it
// that is a symbolic link is replaced as a name, never followed to the file it names.
class StagedFiles {
public:
    // create_directories returns true only if it made the folder, which tells the destructor
    // whether the folder may be removed again. The staging folder lies inside the target because
    // rename cannot move files between file systems.
    explicit StagedFiles(const std::filesystem::path& folder)
        : folder(folder), createdFolder(std::filesystem::create_directories(folder)) {
        for (int attempt = 0;; ++attempt) {
            staging =
                folder / (".unpacking-" + std::to_string(getpid()) + "-" + std::to_string(attempt));
            // mkdir fails with EEXIST for any name already in use, so the folder is newly made by
            // this call and not shared with another run; the next attempt tries the next number.
            // Mode 0700 keeps other users out of unfinished files.
            if (mkdir(staging.c_str(), 0700) == 0) {
                break;
            }
            if (errno != EEXIST) {
                FailWriting("Cannot make a folder for the new files in", folder, errno);
            }
        }
    }
    // Runs after success as well, when the staged files have been renamed away and only the empty
    // staging folder is left. Errors are ignored because a destructor must not throw.
    ~StagedFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
        // A folder made for files that never arrived goes again.
        if (createdFolder && !moved) {
            // remove deletes a directory only when it is empty, so a folder that has received
            // anything stays.
            std::filesystem::remove(folder, ignored);
        }
    }
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    void Write(const std::string& name, std::string_view text) {
        const std::filesystem::path path = staging / name;
        // O_EXCL makes a second file of the same name an error instead of an overwrite. The umask
        // narrows the mode 0666. Messages name the final path, since the staging folder will be
        // gone when they are read.
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            FailWriting("Cannot write", folder / name, errno);
        }
        int error = 0;
        while (!text.empty() && error == 0) {
            // A call may take only part of the text; the loop continues with the rest.
            const ssize_t written = write(descriptor, text.data(), text.size());
            if (written > 0) {
                text.remove_prefix(static_cast<std::size_t>(written));
            } else if (written == 0 || errno != EINTR) {
                // A call interrupted by a signal leaves error at 0 and is repeated. Writing zero
                // bytes sets no errno, so it is reported as a full disk, which also keeps the loop
                // from spinning.
                error = written == 0 ? ENOSPC : errno;
            }
        }
        // Some file systems report a failed write only on close, so its result counts too, unless
        // an earlier error already explains the failure.
        if (close(descriptor) != 0 && error == 0) {
            error = errno;
        }
        if (error != 0) {
            FailWriting("Cannot write", folder / name, error);
        }
        // Only complete files are listed, in the order in which MoveIntoPlace will rename them.
        names.push_back(name);
    }

    // Everything reaches the disk before any name changes, so a crash leaves either the old
    // files or the new ones under each name.
    void MoveIntoPlace() {
        const int descriptor = open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // syncfs flushes the whole file system holding the staging folder, so one call covers all
        // the files written.
        if (descriptor < 0 || syncfs(descriptor) != 0) {
            // Saved first, because close may change errno.
            const int error = errno;
            if (descriptor >= 0) {
                close(descriptor);
            }
            FailWriting("Cannot flush the new files of", folder, error);
        }
        close(descriptor);
        for (const std::string& name : names) {
            if (rename((staging / name).c_str(), (folder / name).c_str()) != 0) {
                FailWriting("Cannot replace", folder / name, errno);
            }
        }
        // Set only after every rename has succeeded; from here the destructor leaves a newly made
        // folder alone.
        moved = true;
        // The renames are changes to the folder itself, so it is flushed separately. The new files
        // are already in place, and a failure here is not reported.
        const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderDescriptor >= 0) {
            fsync(folderDescriptor);
            close(folderDescriptor);
        }
    }

private:
    std::filesystem::path folder;
    // Whether this object made the target folder, rather than finding it there.
    bool createdFolder;
    bool moved = false;
    std::filesystem::path staging;
    std::vector<std::string> names;
};

// What the text form cannot hold, and the names it can, checked before anything is written.
class FolderPlan {
public:
    // Both checks run before anything is thrown, so that one exception lists the problems of
    // symbols and productions together. The set of child symbols is needed first, because a '.' in
    // a name matters only for symbols that a box has to name.
    FolderPlan(const ToolWorldDefinition& world, const std::filesystem::path& folder)
        : world(world), folder(std::filesystem::absolute(folder).lexically_normal()) {
        std::set<const ToolSymbol*> children;
        for (const auto& production : world.Productions()) {
            for (const ProductionChild& child : production->EngineProduction()->Children()) {
                children.insert(world.ToolSymbolOf(child.symbol));
            }
        }
        CheckSymbols(children);
        CheckProductions();
        if (!problems.empty()) {
            throw WorldFolder::ConversionException(problems);
        }
        // Needs the model paths that CheckSymbols collected, so that no children file takes one of
        // their names.
        NameChildrenFiles();
    }

    // Relies on the checks in the constructor, and on the world being unchanged since: thresholds,
    // models and childrenFiles are matched to its symbols and productions by index.
    void Write() const {
        StagedFiles files(folder);
        std::string text = SymbolsHeader;
        for (std::size_t i = 0; i < world.Symbols().size(); ++i) {
            const ToolSymbol& symbol = *world.Symbols()[i];
            text += symbol.Name() + " = T:" + thresholds[i];
            if (!models[i].empty()) {
                text += " M:" + models[i];
            }
            text += "\n";
        }
        text += "\n";
        for (std::size_t i = 0; i < world.Productions().size(); ++i) {
            const Production& production = *world.Productions()[i]->EngineProduction();
            text += world.SymbolName(world.ToolSymbolOf(production.Lhs())) + " -> " +
                    FadeWord(production.Fade());
            if (!childrenFiles[i].empty()) {
                text += " " + childrenFiles[i];
                files.Write(childrenFiles[i], ChildrenText(*world.Productions()[i]));
            }
            text += "\n";
        }
        // Staged last and therefore renamed last, so that the children files it refers to are in
        // place before it is.
        files.Write("symbols.txt", text);
        files.MoveIntoPlace();
    }

private:
    void CheckSymbols(const std::set<const ToolSymbol*>& children) {
        // Holds only names that passed the tests before it, so each symbol gets at most one
        // complaint about its name. Threshold and model are checked whatever the name was like.
        std::set<std::string> names;
        for (std::size_t i = 0; i < world.Symbols().size(); ++i) {
            const ToolSymbol& symbol = *world.Symbols()[i];
            const std::string& name = symbol.Name();
            const std::string which = "Symbol " + std::to_string(i + 1) + " '" + name + "'";
            if (name.empty()) {
                problems.push_back("Symbol " + std::to_string(i + 1) +
                                   " has an empty name, which the text form cannot hold");
            } else if (HasSpace(name)) {
                problems.push_back(which + " has white space in its name");
            } else if (name[0] == '#') {
                // Reading the first character depends on the empty name having been handled above.
                problems.push_back(which + " begins with '#', which makes its line a comment");
            } else if (name.find('.') != std::string::npos && children.count(&symbol) != 0) {
                problems.push_back(which +
                                   " is a child and has a '.' in its name; a box's name ends its "
                                   "symbol's name at the first '.'");
            } else if (!names.insert(name).second) {
                problems.push_back(which + " shares its name with an earlier symbol");
            }

            const float threshold = symbol.EngineSymbol()->Threshold();
            // Appended even when the check below fails, so that thresholds[i] always belongs to
            // symbol i.
            thresholds.push_back(FloatText(threshold));
            if (!ReadsBackAs(thresholds.back(), threshold)) {
                problems.push_back(which + " has the threshold " + thresholds.back() +
                                   ", which the text form cannot hold");
            }

            // Every symbol gets an entry, and one that stays empty means no model; Write then
            // leaves out the "M:" part.
            models.emplace_back();
            if (const ToolSymbol::ModelInfo* model = symbol.GetModelInfo()) {
                models.back() = ModelText(model->path, folder);
                if (models.back().empty() || HasSpace(models.back()) ||
                    models.back().find('\\') != std::string::npos) {
                    problems.push_back(which + " has the model '" + models.back() +
                                       "', whose path the text form cannot hold");
                }
            }
        }
    }

    void CheckProductions() {
        for (std::size_t i = 0; i < world.Productions().size(); ++i) {
            const ToolProduction& production = *world.Productions()[i];
            const Production& engine = *production.EngineProduction();
            const std::string which = "Production " + std::to_string(i + 1) + " (" +
                                      world.DescribeProduction(&engine) + ")";
            // Told apart from the unknown values below, as this is a valid fade type that merely
            // has no word.
            if (engine.Fade() == FadeInAndOut) {
                problems.push_back(which + " fades in and out, which has no word in the text form");
            } else if (FadeWord(engine.Fade()) == nullptr) {
                problems.push_back(which + " has the unknown fade type " +
                                   std::to_string(engine.Fade()));
            }
            for (std::size_t child = 0; child < production.Transforms().size(); ++child) {
                // An infinite or NaN component could not give a box with usable corners.
                if (!IsFinite(production.Transforms()[child])) {
                    problems.push_back(which + ": child " + std::to_string(child + 1) +
                                       " has a transform that is not a number");
                }
            }
        }
    }

    // One file per production with children, named after its left-hand symbol where the name
    // makes a plain file name, and never the name of a model the folder refers to.
    void NameChildrenFiles() {
        // Model paths are relative to the folder where possible, so one lying directly in it has
        // the same form as a generated name.
        std::set<std::string> taken(models.begin(), models.end());
        taken.insert("symbols.txt");
        std::map<std::string, int> counts;
        for (std::size_t i = 0; i < world.Productions().size(); ++i) {
            const Production& engine = *world.Productions()[i]->EngineProduction();
            // The empty entry keeps childrenFiles in step with the productions and tells Write
            // that there is no file to name.
            if (engine.Children().empty()) {
                childrenFiles.emplace_back();
                continue;
            }
            std::string stem = world.SymbolName(world.ToolSymbolOf(engine.Lhs()));
            // Any other character, such as the '/' in "a/b", could change the path or be awkward
            // in a file name, so these symbols share the stem "production".
            if (stem.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789_-") != std::string::npos) {
                stem = "production";
            }
            std::string name;
            do {
                // Each stem has its own counter, which only grows, so the loop ends. If a model is
                // called "Tree-1.obj", the first file for the symbol Tree becomes "Tree-2.obj" and
                // the next one "Tree-3.obj".
                name = stem + "-" + std::to_string(++counts[stem]) + ".obj";
            } while (!taken.insert(name).second);
            childrenFiles.push_back(name);
        }
    }

    std::string ChildrenText(const ToolProduction& production) const {
        const Production& engine = *production.EngineProduction();
        std::string text = ChildrenHeader;
        // How many boxes in this file have already used each symbol.
        std::map<const Symbol*, int> uses;
        for (std::size_t i = 0; i < engine.Children().size(); ++i) {
            const Symbol* symbol = engine.Children()[i].symbol;
            std::string objectName = world.SymbolName(world.ToolSymbolOf(symbol));
            // Modelling programs want distinct object names; the part after the "." is free.
            if (const int use = uses[symbol]++; use > 0) {
                // The first box has the bare name. The second use of Tree becomes "Tree.001", the
                // thirteenth "Tree.012", and numbers of more than three digits are written in
                // full.
                const std::string number = std::to_string(use);
                objectName += '.';
                objectName.append(number.size() < 3 ? 3 - number.size() : 0, '0');
                objectName += number;
            }
            const Transform& transform = production.Transforms()[i];
            // The note follows the "o" line directly, because the reader assigns a note to the
            // latest object before it.
            text += "o " + objectName + "\n" + PlacementNote::Format(transform) + "\n";
            // Made from the same matrix the reader computes from the note, so an untouched box
            // compares equal and its exact transform is used again.
            for (const PlacementBox::Point& corner : PlacementBox::Corners(transform.ToMatrix())) {
                text += "v";
                for (float coordinate : corner) {
                    text += ' ';
                    text += FloatText(coordinate);
                }
                text += '\n';
            }
            // Faces count vertices across the whole file, as OBJ files usually do; the
            // engine places children by their vertices alone.
            const std::size_t first = i * PlacementBox::CornerCount + 1;
            for (const auto& face : PlacementBox::Faces) {
                text += "f";
                for (int corner : face) {
                    text += ' ';
                    text += std::to_string(first + static_cast<std::size_t>(corner));
                }
                text += "\n";
            }
        }
        return text;
    }

    // Only referred to, so the world has to outlive the plan.
    const ToolWorldDefinition& world;
    std::filesystem::path folder;
    std::vector<std::string> problems;
    // This and models have one entry per symbol, in the world's order.
    std::vector<std::string> thresholds;
    std::vector<std::string> models;
    // One entry per production, in the world's order; empty for one without children.
    std::vector<std::string> childrenFiles;
};

}  // namespace

void WriteWorldFolder(const ToolWorldDefinition& world, const std::filesystem::path& folder) {
    // The plan is complete before Write begins, so a ConversionException leaves the folder neither
    // created nor changed.
    FolderPlan(world, folder).Write();
}
