#include "models/OBJFile.h"

#include "foundation/Exceptions.h"
#include "models/detail/LineScanner.h"
#include "models/detail/TextLines.h"
#include "resources/ResourceHandle.h"

#include <filesystem>
#include <utility>

namespace {

constexpr int smallestFace = 3;
constexpr int largestFace = 4;

// The 0-based index of one part of a face corner ("7" in "7/2/5"); -1 where the part is empty.
// Read as a stream reads an integer: text that does not start with a number reads as 0.
std::int32_t ReadIndex(std::string_view part) {
    if (part.empty()) {
        return -1;
    }
    // Nine digits at most stay below 2^31, so this loop needs no overflow check; "12x" stops at
    // the x and gives 11. Signed, longer and other forms go to the scanner.
    if (part.size() <= 9 && part[0] >= '0' && part[0] <= '9') {
        std::int32_t number = 0;
        for (char c : part) {
            if (c < '0' || c > '9') {
                break;
            }
            number = number * 10 + (c - '0');
        }
        return number - 1;
    }
    std::int32_t number = 0;
    LineScanner(part).ReadInt(number);
    // ReadInt never returns the minimum, so this cannot overflow. "0" becomes -1, the same as an
    // empty part, and "-1" becomes -2.
    return number - 1;
}

// Each library is a resource of its own, shared by every OBJ file that names it. A relative
// name is resolved against the directory of the OBJ file being created.
OBJFile::LibrarySource LibrariesFrom(ResourceManager* manager) {
    return [manager](const std::string& name, const std::function<void(const MTLFile&)>& use) {
        // The handle lives until `use` returns, so `use` must copy what it wants to keep. The
        // manager must outlive the returned function.
        const ResourceHandle<MTLFile> library(manager, name);
        if (const MTLFile* file = library.Get(); file != nullptr) {
            use(*file);
        }
    };
}

// The file being read is the resource the calling creation worker creates.
std::string StemOfFileInCreation(ResourceManager* manager) {
    if (manager == nullptr) {
        return {};
    }
    return std::filesystem::path(manager->PathInCreation()).stem().string();
}

// How many statements of each kind an object has, counted ahead so that its lists are allocated
// once: growing them would copy and touch fresh memory several times over.
struct StatementCounts {
    std::size_t vertices = 0;
    std::size_t normals = 0;
    std::size_t faces = 0;
};

// Entry 0 counts the statements before any "o", entry k those of the k-th "o".
std::vector<StatementCounts> CountStatementsOfObjects(std::string_view text) {
    std::vector<StatementCounts> counts(1);
    StatementCounts* current = &counts.front();
    while (!text.empty()) {
        std::size_t start = 0;
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) {
            ++start;
        }
        const std::string_view rest = text.substr(start);
        const auto startsWord = [&rest](std::size_t length) {
            return rest.size() == length || LineScanner::IsSpace(rest[length]);
        };
        if (rest.size() >= 1 && rest[0] == 'v' && startsWord(1)) {
            ++current->vertices;
        } else if (rest.size() >= 2 && rest[0] == 'v' && rest[1] == 'n' && startsWord(2)) {
            ++current->normals;
        } else if (rest.size() >= 1 && rest[0] == 'f' && startsWord(1)) {
            ++current->faces;
        } else if (rest.size() >= 1 && rest[0] == 'o' && startsWord(1)) {
            counts.emplace_back();
            current = &counts.back();
        }
        const std::size_t end = text.find('\n', start);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return counts;
}

}  // namespace

class OBJFile::Reader {
public:
    Reader(OBJFile& file, const LibrarySource& libraries, std::string unnamedObject)
        : file(file), libraries(libraries), unnamedObject(std::move(unnamedObject)) {}

    void Read(TextLines& lines) {
        if (lines.InMemory()) {
            expectedCounts = CountStatementsOfObjects(lines.Remaining());
        }
        std::string_view text;
        while (lines.Next(text)) {
            // Counted before the line is parsed, so errors and faces carry 1-based line numbers.
            ++line;
            ReadLine(text);
        }
        file.lineCount = line;
        for (const auto& object : file.objects) {
            file.objectsByName[object->name] = object.get();
        }
    }

private:
    void ReadLine(std::string_view text) {
        LineScanner scanner(text);
        const std::string_view keyword = scanner.NextWord();
        if (keyword == "v") {
            CurrentObject().vertices.push_back(ReadTriple(scanner));
        } else if (keyword == "vn") {
            CurrentObject().normals.push_back(ReadTriple(scanner));
        } else if (keyword == "vt") {
            // Texture coordinates are not kept, but like the other statements of an object's
            // data they make one where the file has declared none.
            CurrentObject();
        } else if (keyword == "f") {
            ReadFace(scanner);
        } else if (keyword == "o") {
            StartObject(scanner);
        } else if (keyword == "mtllib") {
            ReadLibrary(std::string(scanner.RestWithoutSeparator()));
        } else if (keyword == "usemtl") {
            UseMaterial(std::string(scanner.RestWithoutSeparator()));
        }
    }

    // Data before any "o" forms one object named after the file, as files written by
    // scanners and many tools have no "o" at all.
    Object& CurrentObject() {
        if (current == nullptr) {
            auto object = std::make_unique<Object>();
            object->name = unnamedObject;
            Reserve(*object, 0);
            current = object.get();
            file.objects.push_back(std::move(object));
        }
        return *current;
    }

    // Room for what the statement counts say the object will hold; `index` as in
    // CountStatementsOfObjects.
    void Reserve(Object& object, std::size_t index) const {
        if (index < expectedCounts.size()) {
            const StatementCounts& expected = expectedCounts[index];
            object.vertices.reserve(expected.vertices);
            object.normals.reserve(expected.normals);
            object.faces.reserve(expected.faces);
        }
    }

    // Missing numbers stay 0, as do those after an unreadable one: "1 2" gives {1, 2, 0} and "1 x
    // 3" gives {1, 0, 0}.
    static std::array<float, 3> ReadTriple(LineScanner& scanner) {
        std::array<float, 3> values{0.0f, 0.0f, 0.0f};
        for (float& value : values) {
            scanner.ReadFloat(value);
        }
        return values;
    }

    void StartObject(LineScanner& scanner) {
        auto object = std::make_unique<Object>();
        bool first = true;
        for (std::string_view word = scanner.NextWord(); !word.empty(); word = scanner.NextWord()) {
            if (!first) {
                object->name += ' ';
            }
            object->name += word;
            first = false;
        }
        Reserve(*object, ++objectLines);
        current = object.get();
        file.objects.push_back(std::move(object));
    }

    void ReadFace(LineScanner& scanner) {
        Object& object = CurrentObject();
        Face face;
        face.material = material;
        face.line = line;
        for (std::string_view word = scanner.NextWord(); !word.empty(); word = scanner.NextWord()) {
            if (face.vertexCount < largestFace) {
                ReadCorner(word, face);
            }
            if (face.vertexCount <= largestFace) {
                ++face.vertexCount;
            }
        }
        if (face.vertexCount < smallestFace || face.vertexCount > largestFace) {
            throw ParseException(line, "Reading a face that has an unsupported number of vertices");
        }
        object.faces.push_back(face);
    }

    // "v", "v/t", "v//n" or "v/t/n"; the texture index is not used.
    static void ReadCorner(std::string_view word, Face& face) {
        // "7/2/5" and "7//5" both give vertex 6 and normal 4; "7/2" leaves the normal at -1.
        const std::size_t firstSlash = word.find('/');
        face.vertexIndex[face.vertexCount] = ReadIndex(word.substr(0, firstSlash));
        if (firstSlash == std::string_view::npos) {
            return;
        }
        const std::size_t secondSlash = word.find('/', firstSlash + 1);
        if (secondSlash != std::string_view::npos) {
            face.normalIndex[face.vertexCount] = ReadIndex(word.substr(secondSlash + 1));
        }
    }

    // Copies the library's materials; the library itself is released when the statement ends.
    void ReadLibrary(const std::string& name) {
        libraries(name, [this](const MTLFile& library) {
            for (const auto& source : library.Materials()) {
                // Names must be unique across all libraries, so naming the same non-empty library
                // twice throws as well.
                if (file.materialsByName.count(source->name) != 0) {
                    throw ParseException(
                        line, "The material '" + source->name + "' is being defined twice");
                }
                // Each copy has its own allocation, so the pointers held by faces and the name map
                // stay valid as the list grows.
                file.materials.push_back(std::make_unique<Material>(*source));
                file.materialsByName[source->name] = file.materials.back().get();
            }
        });
    }

    void UseMaterial(const std::string& name) {
        const auto found = file.materialsByName.find(name);
        // An unknown name is no error: the faces that follow get a null material until a later
        // "usemtl" finds one.
        material = found == file.materialsByName.end() ? nullptr : found->second;
    }

    OBJFile& file;
    const LibrarySource& libraries;
    const std::string unnamedObject;
    int line = 0;
    std::size_t objectLines = 0;  // "o" statements read
    Object* current = nullptr;
    const Material* material = nullptr;
    std::vector<StatementCounts> expectedCounts;
};

OBJFile::OBJFile(std::istream& in, ResourceManager* manager)
    : OBJFile(in, LibrariesFrom(manager), StemOfFileInCreation(manager)) {}

OBJFile::OBJFile(std::istream& in, const LibrarySource& libraries, std::string unnamedObject) {
    TextLines lines(in);
    Reader(*this, libraries, std::move(unnamedObject)).Read(lines);
}

OBJFile::OBJFile(std::string_view text, const LibrarySource& libraries, std::string unnamedObject) {
    TextLines lines(text);
    Reader(*this, libraries, std::move(unnamedObject)).Read(lines);
}

OBJFile::~OBJFile() = default;
