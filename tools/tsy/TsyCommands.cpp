/*
 * Runs one command of a command line made of a name and its operands. Run answers help and version
 * requests itself, then looks the name up in the Commands table, checks the operand count and
 * hands over to RunCommand, which turns an exception into lines on the error stream and a failure
 * code. Info reads a summary and test-loads the models it names; Pack and Unpack build a world
 * from one form and write it in the other. The usage and help texts come from the same table that
 * drives the dispatch.
 */
#include "tools/tsy/TsyCommands.h"

#include "foundation/FloatText.h"
#include "foundation/RegularFile.h"
#include "foundation/StandardAllocator.h"
#include "models/ModelFromObjFactory.h"
#include "resources/FileFetcher.h"
#include "resources/ResourceManager.h"
#include "tools/tsy/WorldSummary.h"
#include "world/ToolWorldDefinition.h"
#include "world/WorldFolder.h"
#include "world/WorldFolderWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <system_error>

namespace TsyCommands {

namespace {

constexpr std::int64_t FetcherBufferBudget = 10000000;
constexpr std::size_t ResourceBudget = 100000000;

struct Command {
    const char* name;
    const char* usage;
    const char* description;
    // Run compares the operand count with this before it calls `run`, so a command may index its
    // operands up to this number without checking. Raise it together with any further operand the
    // function reads.
    std::size_t operands;
    int (*run)(const std::vector<std::string>& operands, std::ostream& out, std::ostream& errors);
};

// Declared ahead because the table below holds their addresses while their bodies come after it.
int Info(const std::vector<std::string>& operands, std::ostream& out, std::ostream& errors);
int Pack(const std::vector<std::string>& operands, std::ostream& out, std::ostream& errors);
int Unpack(const std::vector<std::string>& operands, std::ostream& out, std::ostream& errors);

const Command Commands[] = {
    {"info", "tsy info WORLD",
     "Lists the symbols of WORLD (a world file or a folder with symbols.txt) with their models\n"
     "and thresholds, its productions with their fades, and the symbols the explorer can never\n"
     "reach from its start symbol. Ends with exit code 1 when a model is missing or fails to\n"
     "load.\n",
     1, Info},
    {"pack", "tsy pack FOLDER OUT.tsy",
     "Writes the folder world FOLDER (symbols.txt and its OBJ files) as the world file OUT.tsy,\n"
     "model paths relative to OUT.tsy. Each child's box must be a cube, turned and scaled\n"
     "alike in all directions; every box that is not is named with its file.\n",
     2, Pack},
    {"unpack", "tsy unpack WORLD.tsy FOLDER",
     "Writes the world file WORLD.tsy as a folder world in FOLDER: symbols.txt and one OBJ\n"
     "file per production with a box for each child. Files of the same names are replaced,\n"
     "all at once when every one has been written.\n"
     "Names, fades and numbers the text cannot hold are listed and nothing is written.\n",
     2, Unpack},
};

std::string UsageLines() {
    std::ostringstream lines;
    // The first line gets the word, later ones seven spaces of the same length, so that the
    // commands line up in one column.
    const char* lead = "Usage: ";
    for (const Command& command : Commands) {
        lines << lead << command.usage << "\n";
        lead = "       ";
    }
    lines << lead << "tsy [COMMAND] --help\n";
    lines << lead << "tsy --version\n";
    return lines.str();
}

std::string HelpText() {
    std::ostringstream text;
    text << UsageLines()
         << "Inspects Tessary worlds and converts them between world files (*.tsy) and folders "
            "of text and OBJ files.\n";
    for (const Command& command : Commands) {
        text << "\n" << command.usage << "\n" << command.description;
    }
    text << "\nOptions:\n"
            "  --help, -h    show this text, or with a COMMAND before it, that command's\n"
            "  --version     show the version\n";
    return text.str();
}

// Takes the plain integer rather than the enum, so a value outside the four known ones still gets
// a label: 7 gives "fade type 7".
std::string FadeLabel(std::int32_t fade) {
    switch (fade) {
        case FadeIn:
            return "fade in";
        case FadeOut:
            return "fade out";
        case NoFade:
            return "no fade";
        case FadeInAndOut:
            return "fade in and out";
        default:
            return "fade type " + std::to_string(fade);
    }
}

// Every line of an error's text, without the line break some messages end with.
void Report(const std::string& message, std::ostream& errors) {
    // Splitting at line breaks and skipping empty pieces turns "a\n\nb\n" into the two lines "a"
    // and "b"; an empty message prints nothing.
    std::istringstream lines(message);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            errors << line << "\n";
        }
    }
}

// Whether the model file is there and loads as the explorer would load it; a problem goes to
// `errors`. Missing files are not requested, which keeps the resource loader's own report of
// them away from the listing.
std::string CheckModel(const WorldSummary::SymbolEntry& symbol, ResourceManager& resources,
                       std::ostream& errors) {
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file passes both tests here. Any failure
    // of stat counts as missing, a folder that may not be searched included.
    if (stat(symbol.modelPath.c_str(), &status) != 0) {
        errors << "Model '" << symbol.modelPath.string() << "' of symbol '" << symbol.name
               << "' is missing\n";
        return "missing";
    }
    // Nor are files that are not regular files: the loader would refuse them.
    if (!S_ISREG(status.st_mode)) {
        errors << "Model '" << symbol.modelPath.string() << "' of symbol '" << symbol.name
               << "' is " << RegularFile::KindOf(status.st_mode) << ", not a regular file\n";
        return "not a regular file";
    }
    const ResourceHandle<Model> model(&resources, symbol.modelPath.string());
    if (model.Get() == nullptr) {
        errors << "Model '" << symbol.modelPath.string() << "' of symbol '" << symbol.name
               << "' could not be loaded\n";
        return "fails to load";
    }
    // Info compares the state with this exact word to choose the exit code, so the two must change
    // together.
    return "loads";
}

int Info(const std::vector<std::string>& operands, std::ostream& out, std::ostream& errors) {
    const std::filesystem::path path = operands[0];
    // Reading comes before the first output, so a world that cannot be read throws to RunCommand
    // with nothing listed.
    const WorldSummary summary = WorldSummary::Read(path);
    // Declared before the resource manager that is given it: locals are destroyed in reverse
    // order, so the fetcher outlives the manager.
    FileFetcher fetcher(FetcherBufferBudget);
    ResourceManager resources(&StandardAllocator::Instance(), ResourceBudget, fetcher);

    std::size_t children = 0;
    for (const auto& production : summary.productions) {
        children += production.children.size();
    }
    // The longest name sets the column width: with a longest name of 5 characters, "ab" is
    // followed by 3 spaces of padding and then the 2 that separate the columns. The subtraction
    // below cannot go under zero because the width is the maximum over the same names.
    std::size_t width = 0;
    for (const auto& symbol : summary.symbols) {
        width = std::max(width, symbol.name.size());
    }
    out << "World '" << path.string() << "': " << summary.symbols.size() << " symbols, "
        << summary.productions.size() << " productions, " << children << " children\n";

    out << "\nSymbols (name, threshold, model):\n";
    bool modelsFine = true;
    for (const auto& symbol : summary.symbols) {
        out << "  " << symbol.name << std::string(width - symbol.name.size(), ' ') << "  "
            << FloatText(symbol.threshold);
        // A symbol without a model is no failure and leaves the exit code alone.
        if (symbol.model.empty()) {
            out << "  no model\n";
            continue;
        }
        const std::string state = CheckModel(symbol, resources, errors);
        // The check runs before this line and does not depend on earlier results, so one bad model
        // does not keep the later ones from being checked and listed.
        modelsFine = modelsFine && state == "loads";
        out << "  " << symbol.model << " (" << state << ")\n";
    }

    out << "\nProductions (with their fades):\n";
    for (const auto& production : summary.productions) {
        // Productions refer to symbols by index into the summary's list, not by name, so each
        // index must be below the symbol count.
        out << "  " << summary.symbols[production.lhs].name << " ->";
        for (std::size_t child : production.children) {
            out << " " << summary.symbols[child].name;
        }
        out << "  (" << FadeLabel(production.fade) << ")\n";
    }

    out << "\n";
    // Tested first because the branch below reads symbol 0, which an empty world does not have.
    if (summary.symbols.empty()) {
        out << "No start symbol: the explorer refuses a world without symbols.\n";
    } else {
        out << "Start symbol: " << summary.symbols[0].name << "\n";
        const std::vector<std::size_t> unreachable = summary.Unreachable();
        if (unreachable.empty()) {
            out << "Every symbol can be reached from the start symbol.\n";
        } else {
            out << "Never reached from the start symbol:";
            for (std::size_t symbol : unreachable) {
                out << " " << summary.symbols[symbol].name;
            }
            out << "\n";
        }
    }
    // Unreachable symbols are only reported; the models alone decide between the exit codes.
    return modelsFine ? Succeeded : Failed;
}

// Model paths are made relative to the absolute place of the output, however it was named.
std::filesystem::path Destination(const std::string& operand) {
    // Normalizing works on the text alone and follows no links: from the folder /w, "out/../a.tsy"
    // becomes /w/a.tsy. The target need not exist yet.
    return std::filesystem::absolute(operand).lexically_normal();
}

// The error stream stays unnamed because problems leave as exceptions, which RunCommand prints.
// The summary line comes after Save, so it does not appear when building or saving throws.
int Pack(const std::vector<std::string>& operands, std::ostream& out, std::ostream&) {
    const WorldFolder folder(operands[0]);
    ToolWorldDefinition world(nullptr);
    folder.BuildWorld(world);
    world.Save(Destination(operands[1]));
    out << "Packed " << world.Symbols().size() << " symbols and " << world.Productions().size()
        << " productions from '" << operands[0] << "' into '" << operands[1] << "'\n";
    return Succeeded;
}

int Unpack(const std::vector<std::string>& operands, std::ostream& out, std::ostream&) {
    const ToolWorldDefinition world(nullptr, operands[0]);
    // The world has been read completely by its constructor before the writer starts, so an
    // unreadable input throws before the destination is touched here.
    WriteWorldFolder(world, Destination(operands[1]));
    out << "Unpacked " << world.Symbols().size() << " symbols and " << world.Productions().size()
        << " productions from '" << operands[0] << "' into '" << operands[1] << "'\n";
    return Succeeded;
}

bool IsHelp(const std::string& argument) {
    return argument == "--help" || argument == "-h";
}

int RunCommand(const Command& command, const std::vector<std::string>& operands, std::ostream& out,
               std::ostream& errors) {
    // Output a command wrote before it threw stays on `out`; only the exit code and the error
    // lines tell that the result is incomplete.
    try {
        return command.run(operands, out, errors);
    } catch (const std::exception& error) {
        Report(error.what(), errors);
    }
    return Failed;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& errors) {
    if (arguments.empty()) {
        errors << UsageLines();
        return WrongUsage;
    }
    // Only the first argument is looked at, so whatever follows a leading --help is ignored. The
    // bare word "help" counts here but not after a command, where it is an ordinary operand.
    if (IsHelp(arguments[0]) || arguments[0] == "help") {
        out << HelpText();
        return Succeeded;
    }
    if (arguments[0] == "--version") {
        out << "tsy " << TESSARY_VERSION << "\n";
        return Succeeded;
    }
    for (const Command& command : Commands) {
        if (arguments[0] != command.name) {
            continue;
        }
        const std::vector<std::string> operands(arguments.begin() + 1, arguments.end());
        // Asked before the count is checked, so "tsy pack --help" shows the help instead of
        // complaining about one operand in place of two. It also means that a folder named "-h"
        // has to be given as "./-h".
        if (std::any_of(operands.begin(), operands.end(), IsHelp)) {
            out << "Usage: " << command.usage << "\n" << command.description;
            return Succeeded;
        }
        if (operands.size() != command.operands) {
            errors << "tsy " << command.name << " takes " << command.operands
                   << (command.operands == 1 ? " operand" : " operands") << ", not "
                   << operands.size() << "\nUsage: " << command.usage << "\n";
            return WrongUsage;
        }
        return RunCommand(command, operands, out, errors);
    }
    errors << "Unknown command '" << arguments[0] << "'\n" << UsageLines();
    return WrongUsage;
}

}  // namespace TsyCommands
