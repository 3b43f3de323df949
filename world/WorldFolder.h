#pragma once

#include "foundation/Exceptions.h"
#include "math/Matrix.h"
#include "world/SymbolsFile.h"
#include "world/Transform.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ToolWorldDefinition;

// A world in the form people write by hand: a folder with "symbols.txt" and one OBJ file per
// production whose objects are boxes placing the children (PlacementBox). Reads the folder's
// text and production files, not its models, so that it can be listed or turned into an
// editable world and saved as a world file.
class WorldFolder {
public:
    // What one form holds that the other cannot, one line per problem; nothing is converted.
    class ConversionException : public MessageException {
    public:
        explicit ConversionException(std::vector<std::string> problems);
        const std::vector<std::string>& Problems() const { return problems; }

    private:
        std::vector<std::string> problems;
    };

    struct Child {
        std::string objectName;
        const SymbolDefinition* symbol;
        Matrix4 placement;
        // The transform a "# placement" line beside the box gives, while the box is still the
        // one that transform draws: world files made into folders come back unchanged.
        std::optional<Transform> exact;
    };

    struct ProductionFile {
        const ProductionDefinition* definition;
        // As messages name it; empty for a production without children.
        std::string path;
        std::vector<Child> children;
    };

    // Throws RegularFile::OpenException without a readable "symbols.txt",
    // SymbolsFile::ParseException naming it for a syntax error, and
    // WorldDefinition::LoadException for a production file that cannot be read or an object
    // that places no child; each message names the file.
    explicit WorldFolder(const std::filesystem::path& folder);

    const std::filesystem::path& Folder() const { return folder; }
    const SymbolsFile& Definitions() const { return *definitions; }
    const std::vector<ProductionFile>& Productions() const { return productions; }
    // The bytes of every file read ("symbols.txt" and the production files), by path as
    // ModelPath gives paths: what a digest of the folder takes, without reading them again.
    const std::map<std::filesystem::path, std::string>& FilesRead() const { return filesRead; }
    // The model file of a definition, absolute and without "." or ".." steps; empty for none.
    std::filesystem::path ModelPath(const SymbolDefinition& symbol) const;

    // Adds the folder's symbols and productions to an empty editable world, each child at the
    // transform its box shows. Throws ConversionException listing every box that is not a cube
    // and every name defined twice (a world file would resolve it to the other definition).
    void BuildWorld(ToolWorldDefinition& world) const;

private:
    ProductionFile ReadProductionFile(const ProductionDefinition& definition);

    std::filesystem::path folder;
    std::map<std::filesystem::path, std::string> filesRead;
    std::unique_ptr<SymbolsFile> definitions;
    std::vector<ProductionFile> productions;
};
