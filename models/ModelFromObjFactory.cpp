/*
 * Parses the stream into a temporary OBJFile, then constructs a Model from its first object in the
 * caller's memory.
 */
#include "models/ModelFromObjFactory.h"

#include "foundation/Exceptions.h"
#include "models/OBJFile.h"

#include <new>

void ModelFromObjFactory::Create(void* memory, std::istream& in) {
    const OBJFile file(in, manager);
    if (file.Objects().empty()) {
        throw ParseException(file.LineCount(),
                             "The file declares no object (\"o\") to make a model of");
    }
    // If this constructor throws, memory holds no Model to destroy.
    new (memory) Model(*file.Objects().front());
}
