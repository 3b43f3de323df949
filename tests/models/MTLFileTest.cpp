/*
 * Feeds short material libraries to MTLFile as text and checks the materials that come out, in
 * file order. A newmtl line opens a material and the lines after it fill that one, so a property
 * before the first newmtl is an error. The last test reads one large library both as text and
 * through a stream and expects equal results.
 */
#include "models/MTLFile.h"

#include "foundation/Exceptions.h"
#include "tests/models/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(MTLFileTest, ReadsEveryKeywordIntoTheCurrentMaterial) {
    const MTLFile library(
        "# a library\n"
        "newmtl Red\n"
        "Ns 96.5\n"
        "Ka 0.1 0.2 0.3\n"
        "Kd 1 0 0\n"
        "Ks 0.5 0.5 0.5\n"
        "d 0.25\n"
        "illum 2\n"
        "map_Kd red.png\n"
        "newmtl Plain\n"
        "illum 1\n");
    ASSERT_EQ(library.Materials().size(), 2u);
    const Material& red = *library.Materials()[0];
    EXPECT_EQ(red.name, "Red");
    EXPECT_FLOAT_EQ(red.shininess, 96.5f);
    EXPECT_EQ(red.ambient, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(red.diffuse, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(red.specular, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(red.dissolve, 0.25f);
    // illum 2 switches specular lighting on, illum 1 leaves it off.
    EXPECT_TRUE(red.specularLighting);

    // Plain sets only illum, so the rest must be defaults: nothing may carry over from Red before
    // it.
    const Material& plain = *library.Materials()[1];
    EXPECT_EQ(plain.name, "Plain");
    EXPECT_EQ(plain.shininess, Material::defaultShininess);
    EXPECT_EQ(plain.ambient, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(plain.dissolve, 1.0f);
    EXPECT_FALSE(plain.specularLighting);
}

TEST(MTLFileTest, NamesAreTakenVerbatimAfterOneSeparator) {
    // Just one separator after the keyword is dropped. Of the two blanks before "leading" the
    // second belongs to the name, and a bare newmtl defines a material with an empty name.
    const MTLFile library("newmtl  leading\nnewmtl trailing  \nnewmtl\nnewmtl two words\n");
    ASSERT_EQ(library.Materials().size(), 4u);
    EXPECT_EQ(library.Materials()[0]->name, " leading");
    EXPECT_EQ(library.Materials()[1]->name, "trailing  ");
    EXPECT_EQ(library.Materials()[2]->name, "");
    EXPECT_EQ(library.Materials()[3]->name, "two words");
}

TEST(MTLFileTest, CrLfLinesReadLikeLfLines) {
    const MTLFile crlf("newmtl Stone\r\nKd 0.5 0.5 0.5\r\nillum 2\r\n");
    ASSERT_EQ(crlf.Materials().size(), 1u);
    // If the carriage return were left on the line it would end up in the name, as names are not
    // trimmed.
    EXPECT_EQ(crlf.Materials()[0]->name, "Stone");
    EXPECT_TRUE(crlf.Materials()[0]->specularLighting);
}

TEST(MTLFileTest, DuplicateNamesAreBothKeptInOrder) {
    const MTLFile library("newmtl A\nKd 1 0 0\nnewmtl A\nKd 0 1 0\n");
    // A library is a list, not a map: the second A neither replaces the first nor is merged into
    // it.
    ASSERT_EQ(library.Materials().size(), 2u);
    EXPECT_EQ(library.Materials()[0]->diffuse[0], 1.0f);
    EXPECT_EQ(library.Materials()[1]->diffuse[1], 1.0f);
}

TEST(MTLFileTest, EmptyOrCommentOnlyTextGivesAnEmptyLibrary) {
    for (const char* text : {"", "# only\n\n   \n# comments", "\n"}) {
        EXPECT_TRUE(MTLFile(text).Materials().empty()) << text;
    }
}

TEST(MTLFileTest, MalformedNumbersReadAsAStreamWould) {
    // The x stops the Ka line, so 0.7 is never read and the rest stays 0. 1e-50 is too small for a
    // float and becomes 0 without stopping the line, so .5 still counts. 1e99 is clamped to the
    // largest float and does stop it.
    const MTLFile library("newmtl M\nKa 0.5 x 0.7\nKd +0.25 1e-50 .5\nKs 1e99 0.5 0.5\n");
    const Material& m = *library.Materials()[0];
    EXPECT_EQ(m.ambient, (std::array<float, 3>{0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(m.diffuse, (std::array<float, 3>{0.25f, 0.0f, 0.5f}));
    EXPECT_EQ(m.specular[0], std::numeric_limits<float>::max());
    EXPECT_EQ(m.specular[1], 0.0f);
}

TEST(MTLFileTest, ErrorsCarryTheirMessageAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"# header\n\nKd 1 1 1\n", 3, "No material has been defined yet!"},
        {"Ns 10\n", 1, "No material has been defined yet!"},
        {"d 0.5", 1, "No material has been defined yet!"},
        {"illum 2\n", 1, "No material has been defined yet!"},
        {"newmtl A\r\nillum 3\r\n", 2, "Invalid illum value (currently only support 1 and 2)"},
        {"newmtl A\nillum\n", 2, "Invalid illum value (currently only support 1 and 2)"},
        {"newmtl A\n\n# c\nillum 0\n", 4, "Invalid illum value (currently only support 1 and 2)"},
    };
    for (const Case& c : cases) {
        try {
            MTLFile library(c.text);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const ParseException& e) {
            EXPECT_EQ(e.Line(), c.line) << c.text;
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

TEST(MTLFileTest, BlockwiseStreamAndTextReadAlike) {
    std::string text;
    // Some 1.6 million bytes of short lines, followed by a single name of 3 million, so a reader
    // working in blocks must cope with lines cut anywhere and with one longer than all the text
    // before it.
    for (int i = 0; i < 40000; ++i) {
        text += "newmtl material" + std::to_string(i) + "\r\nKd 0.5 0.25 0.125\r\n";
    }
    text += "newmtl " + std::string(3000000, 'x') + "\r\n";
    PlainStreamBuffer buffer(text);
    std::istream in(&buffer);
    const MTLFile fromStream(in, nullptr);
    const MTLFile fromText(text);
    ASSERT_EQ(fromStream.Materials().size(), 40001u);
    ASSERT_EQ(fromText.Materials().size(), 40001u);
    for (std::size_t i = 0; i < fromText.Materials().size(); ++i) {
        // ASSERT ends the test at the first difference instead of reporting tens of thousands.
        ASSERT_EQ(fromStream.Materials()[i]->name, fromText.Materials()[i]->name);
        ASSERT_EQ(fromStream.Materials()[i]->diffuse, fromText.Materials()[i]->diffuse);
    }
    EXPECT_EQ(fromText.Materials().back()->name.size(), 3000000u);
}

}  // namespace
