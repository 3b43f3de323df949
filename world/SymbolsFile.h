#pragma once

#include "foundation/Exceptions.h"
#include "world/FadeType.h"

#include <exception>
#include <istream>
#include <memory>
#include <string>
#include <vector>

struct SymbolDefinition {
    std::string name;
    float threshold;
    // The model's OBJ file relative to the symbols directory; empty for none.
    std::string model;
};

struct ProductionDefinition {
    const SymbolDefinition* lhs;
    // The OBJ file whose objects place the children, relative to the directory; empty for a
    // production without children.
    std::string file;
    FadeType fade;
};

// The hand-written "symbols.txt" of a symbols directory: one symbol definition or production
// per line, tokens separated by white space.
class SymbolsFile {
public:
    // A syntax error on a line counted from 1, comment and empty lines included. Once the
    // file is known, what() names it and the line as well: "<file>, line <n>: <message>".
    // Message() is the message alone.
    class ParseException : public LineException {
    public:
        ParseException(int line, std::string message)
            : LineException(line, std::move(message)), description(Message()) {}
        ParseException(const ParseException& error, const std::string& file)
            : LineException(error),
              description(file + ", line " + std::to_string(Line()) + ": " + Message()) {}
        const char* what() const noexcept override { return description.c_str(); }

    private:
        std::string description;
    };

    // The longest line a symbols file may hold, line break excluded.
    static constexpr std::size_t MaxLineLength = 499;

    // Parses the whole stream; throws ParseException at the first error.
    explicit SymbolsFile(std::istream& in);
    SymbolsFile(const SymbolsFile&) = delete;
    SymbolsFile& operator=(const SymbolsFile&) = delete;

    // The first definition in file order with exactly this name, or null.
    const SymbolDefinition* FindSymbol(const std::string& name) const;

    const std::vector<std::unique_ptr<SymbolDefinition>>& Symbols() const { return symbols; }
    const std::vector<std::unique_ptr<ProductionDefinition>>& Productions() const {
        return productions;
    }

private:
    void ParseLine(const std::string& line, int lineNumber);
    void ParseSymbolDefinition(const std::string& name, std::istream& commands, int lineNumber);
    void ParseProduction(const std::string& lhsName, std::istream& rest, int lineNumber);

    std::vector<std::unique_ptr<SymbolDefinition>> symbols;
    std::vector<std::unique_ptr<ProductionDefinition>> productions;
};
