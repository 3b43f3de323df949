/*
 * Reads a hand-written world folder into memory and turns it into an editable world. The
 * constructor parses "symbols.txt" first, then each production file against those definitions,
 * keeping the bytes it read for a later digest. Each child gets the matrix its box shows and, if a
 * placement note still matches the box, the exact transform too. BuildWorld then adds symbols
 * before productions and gathers the problems it meets into one exception.
 */
#include "world/WorldFolder.h"

#include "foundation/Exceptions.h"
#include "foundation/RegularFile.h"
#include "world/PlacementBox.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldDefinition.h"
#include "world/WorldFileLimits.h"
#include "world/detail/PlacementNote.h"
#include "world/detail/SymbolsDirectory.h"

#include <cctype>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

namespace {

// Refuses files above the folder limit, and turns the failure to open into the LoadException
// promised for production files.
std::string ReadText(const std::string& path) {
    try {
        return RegularFile::Read(path, WorldFileLimits::FolderFile, "production file");
    } catch (const RegularFile::OpenException& error) {
        throw WorldDefinition::LoadException(error.Message());
    }
}

// The placement notes of a production file, by the number of the object they follow.
std::map<std::size_t, Transform> PlacementNotes(std::string_view text) {
    std::map<std::size_t, Transform> notes;
    std::size_t objects = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a further newline the line is the whole rest of the text, and removing all of it
        // ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            continue;
        }
        const std::string_view rest = line.substr(start);
        // The letter has to stand alone: "o Tree" and a bare "o" start an object, while "object"
        // does not.
        const bool startsObject =
            rest[0] == 'o' &&
            (rest.size() == 1 || std::isspace(static_cast<unsigned char>(rest[1])));
        if (startsObject) {
            ++objects;
        } else if (objects > 0) {
            // Lines before the first object are not looked at, and lines that are no placement
            // note give nothing here.
            if (const std::optional<Transform> note = PlacementNote::Parse(rest)) {
                // Numbers count from 0, so a note after the third "o" line is stored under 2. A
                // second note for the same object replaces the first.
                notes[objects - 1] = *note;
            }
        }
    }
    return notes;
}

// Whether the object's box is exactly the one `transform` draws.
bool DrawsBox(const Transform& transform, const OBJFile::Object& object) {
    if (object.vertices.size() != PlacementBox::CornerCount) {
        return false;
    }
    // Compared without a tolerance: once someone moves a corner, the note no longer describes the
    // box, and the box has to win.
    const auto corners = PlacementBox::Corners(transform.ToMatrix());
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (corners[i] != object.vertices[i]) {
            return false;
        }
    }
    return true;
}

std::filesystem::path Normal(const std::filesystem::path& path) {
    // The one form of path used as a key of filesRead; WorldDigest looks files up in the same
    // form.
    return std::filesystem::absolute(path).lexically_normal();
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

}  // namespace

// The base class is initialised before the member, so the lines are joined before the vector is
// moved from.
WorldFolder::ConversionException::ConversionException(std::vector<std::string> problems)
    : MessageException(JoinLines(problems)), problems(std::move(problems)) {}

// The parameter hides the member of the same name, hence this->folder for the path without
// trailing slashes. The definitions have to be parsed before the production files, whose entries
// point into them.
WorldFolder::WorldFolder(const std::filesystem::path& folder)
    : folder(SymbolsDirectory::WithoutTrailingSlashes(folder.string())) {
    const std::string symbols = SymbolsDirectory::ReadSymbolsText(this->folder.string());
    definitions = SymbolsDirectory::ParseSymbolsFile(this->folder.string(), symbols);
    filesRead.emplace(Normal(this->folder / "symbols.txt"), symbols);
    for (const auto& definition : definitions->Productions()) {
        productions.push_back(ReadProductionFile(*definition));
    }
}

WorldFolder::ProductionFile WorldFolder::ReadProductionFile(
    const ProductionDefinition& definition) {
    ProductionFile production{&definition, "", {}};
    if (definition.file.empty()) {
        return production;
    }
    production.path = SymbolsDirectory::FilePath(folder.string(), definition.file);
    // When two productions name the same file, emplace keeps the first entry, so both are parsed
    // from the same bytes and the digest sees those bytes too. The reference stays valid because a
    // map does not move its elements.
    const std::string& text =
        filesRead.emplace(Normal(production.path), ReadText(production.path)).first->second;
    // Libraries of materials do not matter for placing children.
    const auto noLibraries = [](const std::string&, const std::function<void(const MTLFile&)>&) {};
    std::unique_ptr<OBJFile> file;
    try {
        file = std::make_unique<OBJFile>(std::string_view(text), noLibraries,
                                         std::filesystem::path(production.path).stem().string());
    } catch (const ParseException& error) {
        throw WorldDefinition::LoadException("Production file '" + production.path +
                                             "' could not be loaded: line " +
                                             std::to_string(error.Line()) + ": " + error.what());
    }
    const std::map<std::size_t, Transform> notes = PlacementNotes(text);
    const auto placed = SymbolsDirectory::PlacedChildren(*file, *definitions, production.path);
    // Notes are numbered by object, so this relies on the placed children standing in the order of
    // the file's objects, one for each.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        Child child{placed[i].object->name, placed[i].symbol, placed[i].placement, std::nullopt};
        // A note whose box has changed is dropped, and the child keeps only the matrix read from
        // the box.
        if (const auto note = notes.find(i);
            note != notes.end() && DrawsBox(note->second, *placed[i].object)) {
            child.exact = note->second;
        }
        production.children.push_back(std::move(child));
    }
    return production;
}

std::filesystem::path WorldFolder::ModelPath(const SymbolDefinition& symbol) const {
    if (symbol.model.empty()) {
        return {};
    }
    const std::filesystem::path path(SymbolsDirectory::FilePath(folder.string(), symbol.model));
    return std::filesystem::absolute(path).lexically_normal();
}

// The world is filled while problems are being collected, so after a ConversionException it holds
// a partial conversion and is not meant for use.
void WorldFolder::BuildWorld(ToolWorldDefinition& world) const {
    std::vector<std::string> problems;
    std::set<std::string> names;
    for (const auto& definition : definitions->Symbols()) {
        if (!names.insert(definition->name).second) {
            problems.push_back((folder / "symbols.txt").string() + ": symbol '" + definition->name +
                               "' is defined more than once; world files need a name for each");
        }
    }

    // Maps definitions by address, so children reach the very definition they were resolved to.
    std::map<const SymbolDefinition*, ToolSymbol*> symbolOf;
    for (const auto& definition : definitions->Symbols()) {
        ToolSymbol* symbol = world.AddSymbol(definition->name);
        if (!definition->model.empty()) {
            world.SetModel(symbol, ModelPath(*definition));
        }
        world.SetThreshold(symbol, definition->threshold);
        symbolOf[definition.get()] = symbol;
    }
    for (const ProductionFile& file : productions) {
        ToolProduction* production =
            world.CreateProduction(symbolOf[file.definition->lhs], file.definition->fade);
        for (const Child& child : file.children) {
            // The exact transform is preferred, because one worked out again from the corners
            // could differ in its last digits.
            std::optional<Transform> transform = child.exact;
            if (!transform) {
                PlacementBox::ReadBack readBack = PlacementBox::TransformOf(child.placement);
                if (!readBack.transform) {
                    problems.push_back(file.path + ": object '" + child.objectName +
                                       "' is not a uniformly scaled cube: " + readBack.problem);
                    // The loop goes on to the next child, so that one run reports every box that
                    // cannot be converted.
                    continue;
                }
                transform = readBack.transform;
            }
            world.SetChildTransform(production, world.AddChild(production, symbolOf[child.symbol]),
                                    *transform);
        }
    }
    if (!problems.empty()) {
        throw ConversionException(std::move(problems));
    }
}
