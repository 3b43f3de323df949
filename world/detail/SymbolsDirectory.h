#pragma once

#include "math/Matrix.h"
#include "models/OBJFile.h"
#include "world/SymbolsFile.h"

#include <memory>
#include <string>
#include <vector>

// The steps of reading a symbols directory that the explorer's loader and the conversion to and
// from world files share, so that both read a folder alike.
namespace SymbolsDirectory {

// A directory named with trailing "/" (as shells complete folders) names files without "//".
std::string WithoutTrailingSlashes(std::string directory);

// directory + "/" + name, without trailing blanks or line breaks, backslashes made "/".
std::string FilePath(const std::string& directory, const std::string& name);

// Parses `text`, read from directory + "/symbols.txt"; throws SymbolsFile::ParseException
// naming the file for a syntax error.
std::unique_ptr<SymbolsFile> ParseSymbolsFile(const std::string& directory,
                                              const std::string& text);
// The text of directory + "/symbols.txt"; throws RegularFile::OpenException when it cannot
// be read.
std::string ReadSymbolsText(const std::string& directory);

struct PlacedChild {
    const SymbolDefinition* symbol;
    const OBJFile::Object* object;
    Matrix4 placement;
};

// The children a production file places, one per object, in object order; `named` is the
// file as messages name it. Throws WorldDefinition::LoadException for an object whose name
// before the first "." is no defined symbol, or that has too few vertices to place a child.
std::vector<PlacedChild> PlacedChildren(const OBJFile& file, const SymbolsFile& symbols,
                                        const std::string& named);

}  // namespace SymbolsDirectory
