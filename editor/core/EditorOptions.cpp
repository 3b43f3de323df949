/*
 * Turns the command line's arguments into the options the program starts with, and holds the help
 * text. Parse goes through the arguments once, in order, and throws at the first it cannot accept,
 * so a caller gets a complete result or none. The help and version flags are only recorded here.
 */
#include "editor/core/EditorOptions.h"

#include "foundation/Exceptions.h"

EditorOptions EditorOptions::Parse(const std::vector<std::string>& arguments) {
    EditorOptions options;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        // Only the first "--" is a separator. A second one falls through to the last branch, so
        // "-- --" names a world file called "--".
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            options.help = true;
        } else if (!optionsEnded && argument == "--version") {
            // A lone "-" is too short to count as an option and is taken as the world file.
            options.version = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            throw GeneralException("Unknown option '" + argument + "'");
        } else if (options.world) {
            throw GeneralException("Only one world file can be opened, not also '" + argument +
                                   "'");
        } else {
            options.world = argument;
        }
    }
    return options;
}

std::string EditorOptions::Usage() {
    return "Usage: ostrevan [world.tsy]\n"
           "Edits a Tessary world: the world file given is opened at start, otherwise a new\n"
           "empty world. View > Preview flies through the world: drag with the left button\n"
           "to look around, W A S D to move, Escape to close the preview. A world folder is\n"
           "opened by naming the folder or its symbols.txt. Without a display it ends with\n"
           "status 1.\n"
           "  --help, -h  show this text\n"
           "  --version   show the version\n"
           "  --          take what follows as the world file, even when it starts with \"-\"\n";
}
