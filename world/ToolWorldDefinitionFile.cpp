// Reading and writing the binary world file: a flat little-endian stream read front to back.
#include "world/ToolWorldDefinition.h"

#include "foundation/RegularFile.h"
#include "foundation/SafeFileWriter.h"
#include "world/WorldFileLimits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace {

constexpr std::int32_t WorldFileVersion = 1;

// Smallest encodings, used to refuse counts that the rest of the file could not hold before
// anything is allocated for them: a symbol without a model is an empty name, the model flag
// and the threshold; a production without children is the fade, an empty name and the count;
// a child is an empty name and the 32-byte transform.
constexpr std::size_t SmallestSymbolRecord = 4 + 1 + 4;
constexpr std::size_t SmallestProductionRecord = 4 + 4 + 4;
constexpr std::size_t SmallestChildRecord = 4 + 32;

// On platforms where a backslash is an ordinary character, "models\a.obj" would be a single path
// element; after the replacement it splits into "models" and "a.obj", so a path written on Windows
// resolves elsewhere too.
std::filesystem::path WithForwardSlashes(const std::filesystem::path& path) {
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return std::filesystem::path(text);
}

// Every read is bounds-checked against the bytes the file holds, and every failure names what
// was being read and the byte offset where it starts.
class WorldFileReader {
public:
    WorldFileReader(std::string bytes, std::string fileName)
        : bytes(std::move(bytes)), fileName(std::move(fileName)) {}

    std::size_t Offset() const { return offset; }

    // Walks from the highest byte down to the lowest: 01 02 00 00 gives 0x0201, which is 513. The
    // cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the bits
    // already gathered.
    std::int32_t ReadInt32(const char* what) {
        Require(4, what);
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
        }
        offset += 4;
        return static_cast<std::int32_t>(value);
    }

    float ReadFloat(const char* what) { return std::bit_cast<float>(ReadInt32(what)); }

    bool ReadBool(const char* what) {
        Require(1, what);
        return bytes[offset++] != 0;
    }

    // The text ends at the first zero byte, if the string holds one.
    std::string ReadString(const char* what) {
        // The failures below report where the length field starts, although the read has already
        // moved past it.
        const std::size_t start = offset;
        const std::int32_t length = ReadInt32(what);
        if (length < 0) {
            Fail(start, "negative length " + std::to_string(length) + " of the " + what);
        }
        if (static_cast<std::size_t>(length) > Remaining()) {
            Fail(start, "length " + std::to_string(length) + " of the " + what +
                            " runs past the end of the file");
        }
        const char* text = bytes.data() + offset;
        // Skips the full stored length even when the text is cut at a zero byte, so the next field
        // is still read from its own start.
        offset += static_cast<std::size_t>(length);
        return std::string(text, std::find(text, text + length, '\0'));
    }

    // A record count that the remaining bytes could hold at `smallestRecord` bytes each.
    int ReadCount(const char* what, std::size_t smallestRecord) {
        const std::size_t start = offset;
        const std::int32_t count = ReadInt32(what);
        if (count < 0) {
            Fail(start, "negative " + std::string(what) + " " + std::to_string(count));
        }
        // Dividing avoids the overflow that count times record size could cause with a 32-bit
        // size_t. With 90 bytes left and children of at least 36 bytes, 90 / 36 is 2, so a count
        // of 3 is refused.
        if (static_cast<std::size_t>(count) > Remaining() / smallestRecord) {
            Fail(start, std::string(what) + " " + std::to_string(count) +
                            " is more than the rest of the file can hold");
        }
        return count;
    }

    [[noreturn]] void Fail(std::size_t at, const std::string& problem) const {
        throw WorldDefinition::LoadException("World file '" + fileName + "' is damaged: " +
                                             problem + " at byte offset " + std::to_string(at));
    }

private:
    // Cannot wrap below zero: each read checks its length before moving the offset, so the offset
    // stays at or below the size.
    std::size_t Remaining() const { return bytes.size() - offset; }

    // Runs before the offset moves, so the reported position is the start of the field that was
    // cut short.
    void Require(std::size_t count, const char* what) const {
        if (count > Remaining()) {
            Fail(offset, std::string("the file ends inside the ") + what);
        }
    }

    std::string bytes;
    std::string fileName;
    std::size_t offset = 0;
};

class WorldFileWriter {
public:
    // Mirrors ReadInt32, lowest byte first: 513 becomes 01 02 00 00. Going through unsigned makes
    // the shifts well defined for negative values.
    void WriteInt32(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
        }
    }
    void WriteFloat(float value) { WriteInt32(std::bit_cast<std::int32_t>(value)); }
    void WriteBool(bool value) { bytes.push_back(value ? 1 : 0); }
    void WriteString(const std::string& text) {
        WriteInt32(static_cast<std::int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    // Four rotation floats, three for the translation and one for the scale make the 32 bytes that
    // SmallestChildRecord counts. ReadTransform must read them in this same order.
    void WriteTransform(const Transform& transform) {
        for (float component : transform.rotation) {
            WriteFloat(component);
        }
        for (float component : transform.translation) {
            WriteFloat(component);
        }
        WriteFloat(transform.scale);
    }

    std::vector<char> Take() { return std::move(bytes); }

private:
    std::vector<char> bytes;
};

Transform ReadTransform(WorldFileReader& reader) {
    Transform transform;
    for (float& component : transform.rotation) {
        component = reader.ReadFloat("child rotation");
    }
    for (float& component : transform.translation) {
        component = reader.ReadFloat("child translation");
    }
    transform.scale = reader.ReadFloat("child scale");
    return transform;
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    try {
        return RegularFile::Read(file, WorldFileLimits::WorldFile, "world file");
    } catch (const RegularFile::OpenException& error) {
        throw WorldDefinition::LoadException(error.Message());
    }
}

// Tests for a root rather than for an absolute path: on Windows a path with just a drive or a
// leading slash also has one and is returned unchanged.
std::filesystem::path Absolute(const std::filesystem::path& path) {
    if (path.has_root_path()) {
        return path;
    }
    return std::filesystem::current_path() / path;
}

}  // namespace

// The file is read while the arguments of the delegating call are evaluated, so a file that cannot
// be opened throws before any member exists.
ToolWorldDefinition::ToolWorldDefinition(ResourceManager* resources,
                                         const std::filesystem::path& file)
    : ToolWorldDefinition(resources, file, ReadWholeFile(file)) {}

ToolWorldDefinition::ToolWorldDefinition(ResourceManager* resources,
                                         const std::filesystem::path& file, std::string bytes)
    : ToolWorldDefinition(resources) {
    // Has to come before ReadWorld, which takes the model directory from filePath. Since the
    // delegated constructor has finished by now, an exception from ReadWorld runs the destructor
    // and releases what was read so far.
    filePath.Construct(Absolute(file));
    ReadWorld(file, std::move(bytes));
}

// Consumes the fields in the order FileBytes writes them, so a change to one needs the same change
// in the other. Symbols come first because productions refer to them by name.
void ToolWorldDefinition::ReadWorld(const std::filesystem::path& file, std::string bytes) {
    WorldFileReader reader(std::move(bytes), file.string());
    const std::filesystem::path directory = filePath->parent_path();

    reader.ReadInt32("version");
    const int symbolCount = reader.ReadCount("symbol count", SmallestSymbolRecord);
    for (int i = 0; i < symbolCount; ++i) {
        auto symbol = std::make_unique<ToolSymbol>(reader.ReadString("symbol name"));
        if (reader.ReadBool("model flag")) {
            const std::string model = reader.ReadString("model path");
            // Joins the stored path to the world file's directory: "../m/a.obj" with the directory
            // "/w/x" becomes "/w/x/../m/a.obj". A stored path that is absolute replaces the
            // directory instead.
            symbol->SetModel(resources, directory / WithForwardSlashes(model));
        }
        const std::size_t thresholdStart = reader.Offset();
        const float threshold = reader.ReadFloat("threshold");
        if (!std::isfinite(threshold)) {
            reader.Fail(thresholdStart, "the threshold is not a finite number");
        }
        symbol->symbol->SetThreshold(threshold);
        InsertSymbol(symbols.size(), std::move(symbol));
    }

    const int productionCount = reader.ReadCount("production count", SmallestProductionRecord);
    for (int i = 0; i < productionCount; ++i) {
        const std::size_t recordStart = reader.Offset();
        const auto fade = static_cast<FadeType>(reader.ReadInt32("fade type"));
        const std::string lhsName = reader.ReadString("left-hand symbol name");
        ToolSymbol* lhs = FindSymbol(lhsName);
        if (lhs == nullptr) {
            // Points at the start of the record, which is the fade type, four bytes before the
            // name field.
            reader.Fail(recordStart, "production names unknown left-hand symbol '" + lhsName + "'");
        }
        ToolProduction* production = CreateProduction(lhs, fade);
        const int childCount = reader.ReadCount("child count", SmallestChildRecord);
        for (int child = 0; child < childCount; ++child) {
            const std::size_t childStart = reader.Offset();
            const std::string childName = reader.ReadString("child symbol name");
            ToolSymbol* symbol = FindSymbol(childName);
            if (symbol == nullptr) {
                reader.Fail(childStart, "child names unknown symbol '" + childName + "'");
            }
            const Transform transform = ReadTransform(reader);
            // Checked before AddChild, so a transform that cannot be placed does not reach the
            // engine as a matrix. The text from Flaw() completes the message "child 'B' has ...".
            if (const char* flaw = transform.Flaw()) {
                reader.Fail(childStart, "child '" + childName + "' has " + flaw);
            }
            // The production began empty, so the index of the appended child equals the loop
            // variable, and SetTransform then replaces the default transform in both the list and
            // the engine matrix.
            AddChild(production, symbol);
            production->SetTransform(child, transform);
        }
    }
}

void ToolWorldDefinition::Save(const std::filesystem::path& file) {
    const std::vector<char> bytes = FileBytes(file);
    try {
        SafeFileWriter::Write(file, std::string_view(bytes.data(), bytes.size()));
    } catch (const SafeFileWriter::WriteException& error) {
        throw SaveException(error.Message());
    }
    // Reached only after a successful write, since the catch block throws.
    SetFilePath(file);
}

void ToolWorldDefinition::SetFilePath(const std::optional<std::filesystem::path>& file) {
    filePath.Destroy();
    if (file) {
        filePath.Construct(*file);
    }
}

std::vector<char> ToolWorldDefinition::FileBytes(const std::filesystem::path& file) const {
    // Model paths are made relative to where the file really goes, even when the world or a
    // model was named relative to the current directory.
    const std::filesystem::path worldFile = Absolute(file);
    WorldFileWriter writer;
    writer.WriteInt32(WorldFileVersion);
    writer.WriteInt32(static_cast<std::int32_t>(symbols.size()));
    for (const auto& symbol : symbols) {
        writer.WriteString(symbol->name);
        const ToolSymbol::ModelInfo* model = symbol->GetModelInfo();
        writer.WriteBool(model != nullptr);
        if (model != nullptr) {
            // Both paths are made absolute because MakeRelativePath compares leading elements, and
            // a relative path would share none with a rooted one.
            writer.WriteString(MakeRelativePath(worldFile, Absolute(model->path)));
        }
        writer.WriteFloat(symbol->symbol->Threshold());
    }
    writer.WriteInt32(static_cast<std::int32_t>(productions.size()));
    for (const auto& production : productions) {
        const Production* engineProduction = production->production;
        writer.WriteInt32(engineProduction->Fade());
        writer.WriteString(SymbolName(ToolSymbolOf(engineProduction->Lhs())));
        const std::vector<ProductionChild>& children = engineProduction->Children();
        writer.WriteInt32(static_cast<std::int32_t>(children.size()));
        for (std::size_t i = 0; i < children.size(); ++i) {
            writer.WriteString(SymbolName(ToolSymbolOf(children[i].symbol)));
            // Children and transforms are parallel lists: entry i of both describes the same
            // child, which ToolProduction keeps true by editing them together.
            writer.WriteTransform(production->transforms[i]);
        }
    }
    return writer.Take();
}

std::string ToolWorldDefinition::MakeRelativePath(const std::filesystem::path& worldFile,
                                                  const std::filesystem::path& model) {
    const std::filesystem::path from = WithForwardSlashes(worldFile).parent_path();
    const std::filesystem::path modelPath = WithForwardSlashes(model);
    const std::filesystem::path to = modelPath.parent_path();

    auto walkedFrom = from.begin();
    auto walkedTo = to.begin();
    // Drops the leading directories both share. For a world in "/a/b" and the model "/a/c/m.obj",
    // "/" and "a" match; the remaining "b" becomes ".." and "c" is appended, giving "../c/m.obj".
    // Elements are compared as text, so differing case or a "." counts as a difference.
    while (walkedFrom != from.end() && walkedTo != to.end() &&
           walkedFrom->string() == walkedTo->string()) {
        ++walkedFrom;
        ++walkedTo;
    }
    std::filesystem::path relative;
    for (; walkedFrom != from.end(); ++walkedFrom) {
        relative /= "..";
    }
    for (; walkedTo != to.end(); ++walkedTo) {
        relative /= *walkedTo;
    }
    // With both files in one directory the loops add nothing and the result is the bare file name.
    relative /= modelPath.filename();
    return relative.generic_string();
}
