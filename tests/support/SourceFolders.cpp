/*
 * Turns two path macros set by the build into folders the tests read.
 */
#include "tests/support/SourceFolders.h"

std::filesystem::path SourceFolder() {
    return TESSARY_SOURCE_DIR;
}

std::filesystem::path ExampleWorldsFolder() {
    return SourceFolder() / "examples" / "worlds";
}

std::filesystem::path SharedModelsFolder() {
    return TESSARY_SHARED_MODELS;
}
