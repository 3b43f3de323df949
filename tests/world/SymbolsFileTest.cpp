/*
 * Checks how text with symbol definitions ("A = T:0.1 M:a.obj") and productions ("A -> fadein
 * a.obj") is read into lists, and with which message and line number bad text is refused. The
 * tests hand their text to Parse, then look at the symbols and productions of the result or at the
 * ParseException thrown. A production's left side points to a symbol defined in the same text, so
 * the inputs define a name before they use it.
 */
#include "world/SymbolsFile.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The stream is gone once this returns, so a SymbolsFile has to take what it needs from it while
// being constructed.
SymbolsFile Parse(const std::string& text) {
    std::istringstream in(text);
    return SymbolsFile(in);
}

struct LineCase {
    const char* line;
    const char* error;  // null when the line parses
};

// Each line follows a definition of A, so productions of A resolve.
TEST(SymbolsFileTest, SingleLines) {
    // A '#' with a space before it is taken as a name, not as the start of a comment, and the A
    // after it is then not a sign. A lone name passes without any sign, but a name followed by
    // another word does not.
    const LineCase cases[] = {
        {"# A = T:1", nullptr},
        {" # A = T:1", "Expected '=' or '->' sign"},
        {"A = T:0.1 M:a.obj", nullptr},
        {"A = M:a.obj T:0.1", nullptr},
        {"A =", nullptr},
        {"A=T:1", nullptr},
        {"A = X:1", "Unexpected symbol definition command"},
        {"A = T", "Expected ':' sign"},
        {"A = T=1", "Expected ':' sign"},
        {"B -> nofade b.obj", "Could not find symbol"},
        {"A -> fadein a.obj", nullptr},
        {"A -> fadein", nullptr},
        {"A ->", nullptr},
        {"A -> a.obj", "Expected fadein or fadeout"},
        {"A is B", "Expected '=' or '->' sign"},
        {"", nullptr},
        {"   A   ", nullptr},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = std::string("A =\n") + c.line + "\n";
        if (c.error == nullptr) {
            EXPECT_NO_THROW(Parse(text));
            continue;
        }
        try {
            Parse(text);
            ADD_FAILURE() << "no error";
        } catch (const SymbolsFile::ParseException& error) {
            EXPECT_EQ(error.Message(), c.error);
            EXPECT_EQ(error.Line(), 2);
        }
    }
}

TEST(SymbolsFileTest, DefinitionsAndProductionsKeepTheirValues) {
    // Leftovers are tolerated: 1.5x gives 1.5, the later of two M: commands wins, and a word after
    // a production's file name is dropped. A production with nothing after its arrow gets NoFade
    // and an empty file name.
    const SymbolsFile file = Parse(
        "A = T:0.1 M:a.obj\n"
        "B = M:b.obj T:0.1\n"
        "C =\n"
        "D = T:1.5x M:first.obj M:second.obj\n"
        "A -> fadein a.obj extra\n"
        "A -> fadeout\n"
        "B ->\n"
        "C -> nofade c.obj\n");
    ASSERT_EQ(file.Symbols().size(), 4u);
    const SymbolDefinition& a = *file.Symbols()[0];
    EXPECT_EQ(a.name, "A");
    EXPECT_EQ(a.threshold, 0.1f);
    EXPECT_EQ(a.model, "a.obj");
    EXPECT_EQ(file.Symbols()[1]->threshold, 0.1f);
    EXPECT_EQ(file.Symbols()[1]->model, "b.obj");
    EXPECT_EQ(file.Symbols()[2]->model, "");
    EXPECT_EQ(file.Symbols()[3]->threshold, 1.5f);
    EXPECT_EQ(file.Symbols()[3]->model, "second.obj");

    ASSERT_EQ(file.Productions().size(), 4u);
    const struct {
        const char* lhs;
        FadeType fade;
        const char* file;
    } expected[] = {
        {"A", FadeIn, "a.obj"}, {"A", FadeOut, ""}, {"B", NoFade, ""}, {"C", NoFade, "c.obj"}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.Productions()[i]->lhs->name, expected[i].lhs);
        EXPECT_EQ(file.Productions()[i]->fade, expected[i].fade);
        EXPECT_EQ(file.Productions()[i]->file, expected[i].file);
    }
}

TEST(SymbolsFileTest, MissingOrNonNumericThresholdGivesTheSymbolDefault) {
    // The second T: of C has no number and puts back the default instead of leaving the 0.5 set
    // before it.
    const SymbolsFile file = Parse("A = M:a.obj\nB = T:abc\nC = T:0.5 T:\n");
    for (const auto& definition : file.Symbols()) {
        SCOPED_TRACE(definition->name);
        EXPECT_EQ(definition->threshold, 0.02f);
    }
}

TEST(SymbolsFileTest, LineNumbersCountCommentsAndEmptyLines) {
    try {
        Parse("# comment\n\nA = T:1\r\n   \nB -> nofade b.obj\n");
        FAIL() << "no error";
    } catch (const SymbolsFile::ParseException& error) {
        EXPECT_EQ(error.Line(), 5);
        EXPECT_STREQ(error.what(), "Could not find symbol");
    }
}

TEST(SymbolsFileTest, CrLfLinesReadLikeLfLines) {
    // "A = M:" takes 6 characters, so this line is exactly MaxLineLength long, and counting the CR
    // would push it over the limit.
    const std::string longest = "A = M:" + std::string(SymbolsFile::MaxLineLength - 6, 'x');
    const SymbolsFile file = Parse("# comment\r\n\r\n" + longest + "\r\nA -> fadein\r\n");
    EXPECT_EQ(file.Symbols()[0]->model.size(), SymbolsFile::MaxLineLength - 6)
        << "the CR neither ends up in a name nor counts towards the line length";
    EXPECT_EQ(file.Productions()[0]->fade, FadeIn);
}

TEST(SymbolsFileTest, ProductionsAndFindSymbolUseTheFirstOfTwoNamesakes) {
    const SymbolsFile file = Parse("A = T:0.1\nA = T:0.2\nA -> nofade\n");
    ASSERT_EQ(file.Symbols().size(), 2u);
    EXPECT_EQ(file.FindSymbol("A"), file.Symbols()[0].get());
    EXPECT_EQ(file.Productions()[0]->lhs, file.Symbols()[0].get());
    EXPECT_EQ(file.FindSymbol("a"), nullptr);
}

TEST(SymbolsFileTest, OverlongLineIsAnErrorOnItsLine) {
    // With its prefix this line is 6 characters over the limit; the one further down is exactly at
    // the limit and passes.
    const std::string longLine = "A = M:" + std::string(SymbolsFile::MaxLineLength, 'x');
    try {
        Parse("A =\n" + longLine + "\nB =\n");
        FAIL() << "no error";
    } catch (const SymbolsFile::ParseException& error) {
        EXPECT_EQ(error.Line(), 2);
        EXPECT_EQ(error.Message(), "Line is longer than 499 characters");
    }
    const std::string longest = "A = M:" + std::string(SymbolsFile::MaxLineLength - 6, 'x');
    EXPECT_EQ(Parse(longest + "\n").Symbols()[0]->model.size(), SymbolsFile::MaxLineLength - 6);
}

// Callers that handle every kind of bad content by the system's own base catch this one too;
// what() names the file once it is known, Message() stays the message alone.
TEST(SymbolsFileTest, ParseErrorIsCaughtAsTheSystemsOwnLineException) {
    try {
        try {
            Parse("A =\nA is B\n");
        } catch (const SymbolsFile::ParseException& error) {
            // Thrown inside the handler, this leaves the inner try and reaches the outer one,
            // which catches it by its base class.
            throw SymbolsFile::ParseException(error, "world/symbols.txt");
        }
        FAIL() << "no error";
    } catch (const LineException& error) {
        EXPECT_EQ(error.Line(), 2);
        EXPECT_EQ(error.Message(), "Expected '=' or '->' sign");
        EXPECT_STREQ(error.what(), "world/symbols.txt, line 2: Expected '=' or '->' sign");
    }
}

}  // namespace
