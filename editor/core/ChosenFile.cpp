/*
 * Joins folder and name, adding a slash only if the folder lacks one.
 */
#include "editor/core/ChosenFile.h"

std::filesystem::path ChosenFile(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}
