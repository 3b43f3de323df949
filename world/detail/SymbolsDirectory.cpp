#include "world/detail/SymbolsDirectory.h"

#include "foundation/RegularFile.h"
#include "world/PlacementBox.h"
#include "world/WorldDefinition.h"
#include "world/WorldFileLimits.h"

#include <algorithm>
#include <sstream>

namespace SymbolsDirectory {

std::string WithoutTrailingSlashes(std::string directory) {
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

std::string FilePath(const std::string& directory, const std::string& name) {
    std::string path = directory + "/" + name;
    path.erase(path.find_last_not_of(" \t\r\n") + 1);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::unique_ptr<SymbolsFile> ReadSymbolsFile(const std::string& directory) {
    const std::string path = directory + "/symbols.txt";
    std::istringstream file(RegularFile::Read(path, WorldFileLimits::FolderFile, "symbols file"));
    try {
        return std::make_unique<SymbolsFile>(file);
    } catch (const SymbolsFile::ParseException& error) {
        throw SymbolsFile::ParseException(error, path);
    }
}

std::vector<PlacedChild> PlacedChildren(const OBJFile& file, const SymbolsFile& symbols,
                                        const std::string& named) {
    std::vector<PlacedChild> children;
    for (const auto& object : file.Objects()) {
        const SymbolDefinition* child =
            symbols.FindSymbol(object->name.substr(0, object->name.find('.')));
        if (child == nullptr) {
            throw WorldDefinition::LoadException("Symbol '" + object->name +
                                                 "' was not defined, referenced in " + named);
        }
        if (object->vertices.size() < PlacementBox::RequiredVertices) {
            throw WorldDefinition::LoadException("Object '" + object->name + "' in " + named +
                                                 " has " + std::to_string(object->vertices.size()) +
                                                 " vertices; placing a child takes at least " +
                                                 std::to_string(PlacementBox::RequiredVertices));
        }
        children.push_back({child, object.get(), PlacementBox::PlacementMatrix(object->vertices)});
    }
    return children;
}

}  // namespace SymbolsDirectory
