#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "models/MTLFile.h"
#include "models/Material.h"

class ResourceManager;

// The parsed content of a Wavefront OBJ file in the supported subset: objects ("o") with their
// own vertex ("v") and normal ("vn") lists and faces ("f") of 3 or 4 corners, and copies of the
// materials of the libraries named by "mtllib". What comes before any "o" forms one object
// named after the file. Throws ParseException on bad content.
class OBJFile {
public:
    struct Face {
        std::int32_t vertexCount = 0;
        std::int32_t line = 0;  // where the face was read, for errors found when building
        std::array<std::int32_t, 4> vertexIndex{-1, -1, -1, -1};  // 0-based; -1 where absent
        std::array<std::int32_t, 4> normalIndex{-1, -1, -1, -1};  // 0-based; -1 where absent
        const Material* material = nullptr;                       // current at the "f" line
    };

    struct Object {
        std::string name;
        std::vector<std::array<float, 3>> vertices;
        std::vector<std::array<float, 3>> normals;
        std::vector<Face> faces;
    };

    // Asked for the library named by an "mtllib" line; calls `use` with it while it is held, or
    // not at all when the library cannot be had.
    using LibrarySource = std::function<void(const std::string& name,
                                             const std::function<void(const MTLFile&)>& use)>;

    // Read as the resource the calling creation worker creates: libraries are requested from
    // `manager` as resources, relative to this file's directory, and an object before any "o"
    // is named after the file's stem (unnamed without a manager).
    OBJFile(std::istream& in, ResourceManager* manager);
    // `unnamedObject` names the object of the statements before any "o": the file's stem.
    OBJFile(std::istream& in, const LibrarySource& libraries, std::string unnamedObject = {});
    OBJFile(std::string_view text, const LibrarySource& libraries, std::string unnamedObject = {});
    virtual ~OBJFile();
    OBJFile(const OBJFile&) = delete;
    OBJFile& operator=(const OBJFile&) = delete;

    const std::vector<std::unique_ptr<Object>>& Objects() const { return objects; }
    const std::vector<std::unique_ptr<Material>>& Materials() const { return materials; }
    // A later object with the same name replaces an earlier one.
    const std::map<std::string, Object*>& ObjectsByName() const { return objectsByName; }
    const std::map<std::string, Material*>& MaterialsByName() const { return materialsByName; }
    // Lines read, comments and empty lines included.
    int LineCount() const { return lineCount; }

private:
    class Reader;

    std::vector<std::unique_ptr<Object>> objects;
    std::vector<std::unique_ptr<Material>> materials;
    std::map<std::string, Object*> objectsByName;
    std::map<std::string, Material*> materialsByName;
    int lineCount = 0;
};
