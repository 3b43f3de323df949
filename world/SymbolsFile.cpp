/*
 * Turns a text stream into a list of symbol definitions and a list of productions in one pass over
 * its lines. The constructor cuts and measures each line, ParseLine picks a parser by the second
 * token, and that parser reads the remaining tokens from the same token stream. A production is
 * linked to its left-hand definition as soon as its line is read, so a symbol has to be defined
 * above the productions that start with it. An error leaves the constructor as an exception, so no
 * half-filled object remains.
 */
#include "world/SymbolsFile.h"

#include "world/Symbol.h"

#include <sstream>

namespace {

// A "T:" whose value is missing or not a number gives the same threshold as no "T:" at all:
// the one every new symbol starts with.
float ParseThreshold(const std::string& text) {
    std::istringstream in(text);
    float value = 0.0f;
    // Extraction stops where the number ends, so "0.5;" gives 0.5, while "high" fails and falls
    // through to the default.
    if (in >> value) {
        return value;
    }
    return Symbol::DefaultThreshold;
}

bool ParseFade(const std::string& keyword, FadeType& fade) {
    if (keyword == "fadein") {
        fade = FadeIn;
    } else if (keyword == "fadeout") {
        fade = FadeOut;
    } else if (keyword == "nofade") {
        fade = NoFade;
    } else {
        return false;
    }
    return true;
}

}  // namespace

SymbolsFile::SymbolsFile(std::istream& in) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // A carriage return before the line feed belongs to the line ending, so files saved
        // with CRLF endings read as LF files do.
        if (!line.empty() && line.back() == '\r' && !in.eof()) {
            line.pop_back();
        }
        // Measured before comments are recognised, so an overlong comment line is an error too.
        if (line.size() > MaxLineLength) {
            throw ParseException(lineNumber, "Line is longer than 499 characters");
        }
        ParseLine(line, lineNumber);
    }
}

const SymbolDefinition* SymbolsFile::FindSymbol(const std::string& name) const {
    for (const auto& symbol : symbols) {
        if (symbol->name == name) {
            return symbol.get();
        }
    }
    return nullptr;
}

void SymbolsFile::ParseLine(const std::string& line, int lineNumber) {
    if (!line.empty() && line[0] == '#') {
        return;
    }
    std::istringstream tokens(line);
    std::string first, second;
    // Blank lines and lines with a single token end here without an error.
    if (!(tokens >> first >> second)) {
        return;
    }
    if (second == "=") {
        ParseSymbolDefinition(first, tokens, lineNumber);
    } else if (second == "->") {
        ParseProduction(first, tokens, lineNumber);
    } else {
        throw ParseException(lineNumber, "Expected '=' or '->' sign");
    }
}

void SymbolsFile::ParseSymbolDefinition(const std::string& name, std::istream& commands,
                                        int lineNumber) {
    auto definition = std::make_unique<SymbolDefinition>();
    definition->name = name;
    definition->threshold = Symbol::DefaultThreshold;
    std::string command;
    while (commands >> command) {
        // The size test guards command[1]. A blank after the colon splits "T: 0.5" into "T:",
        // which sets the default, and "0.5", which is rejected because its second character is a
        // dot.
        if (command.size() < 2 || command[1] != ':') {
            throw ParseException(lineNumber, "Expected ':' sign");
        }
        const std::string value = command.substr(2);
        if (command[0] == 'T') {
            definition->threshold = ParseThreshold(value);
        } else if (command[0] == 'M') {
            definition->model = value;
        } else {
            throw ParseException(lineNumber, "Unexpected symbol definition command");
        }
    }
    symbols.push_back(std::move(definition));
}

void SymbolsFile::ParseProduction(const std::string& lhsName, std::istream& rest, int lineNumber) {
    const SymbolDefinition* lhs = FindSymbol(lhsName);
    if (lhs == nullptr) {
        throw ParseException(lineNumber, "Could not find symbol");
    }
    auto definition = std::make_unique<ProductionDefinition>();
    // The pointer stays valid while `symbols` grows: the vector relocates its unique_ptrs, not the
    // definitions they own.
    definition->lhs = lhs;
    definition->fade = NoFade;
    std::string keyword;
    if (rest >> keyword) {
        if (!ParseFade(keyword, definition->fade)) {
            throw ParseException(lineNumber, "Expected fadein or fadeout");
        }
        rest >> definition->file;
    }
    productions.push_back(std::move(definition));
}
