/*
 * Feeds short OBJ texts to OBJFile and compares the objects, faces and materials it builds, or the
 * errors it throws, with expected ones. Text goes in whole or through a stream, while a table in
 * memory answers the "mtllib" lines and records the names asked for. Reading carries state from
 * line to line: the current object collects vertices, normals and faces, and the selected material
 * is attached to the faces that follow. Faces hold plain pointers to materials the file object
 * owns, so it must outlive whatever is taken from it.
 */
#include "models/OBJFile.h"

#include "foundation/Exceptions.h"
#include "tests/models/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using Indices = std::array<std::int32_t, 4>;
using Triple = std::array<float, 3>;

// Indices are stored from 0 and count within their own object: the second object's "f 1 1 1"
// becomes 0, 0, 0 although two vertices were read before it. A triangle leaves the fourth slot at
// -1.
TEST(OBJFileTest, ObjectsKeepTheirOwnVerticesNormalsAndFaces) {
    const OBJFile file = ReadObj(
        "# two objects\n"
        "o first\n"
        "v 1 2 3\n"
        "v 4 5 6 1.0\n"
        "vn 0 0 1\n"
        "vt 0.5 0.5\n"
        "g ignored\n"
        "s 1\n"
        "f 1 2 1\n"
        "o second\n"
        "v 7 8 9\n"
        "f 1 1 1\n");
    ASSERT_EQ(file.Objects().size(), 2u);
    const OBJFile::Object& first = *file.Objects()[0];
    EXPECT_EQ(first.name, "first");
    EXPECT_EQ(first.vertices, (std::vector<Triple>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(first.normals, (std::vector<Triple>{{0, 0, 1}}));
    ASSERT_EQ(first.faces.size(), 1u);
    EXPECT_EQ(first.faces[0].line, 9);
    const OBJFile::Object& second = *file.Objects()[1];
    EXPECT_EQ(second.vertices, (std::vector<Triple>{{7, 8, 9}}));
    EXPECT_EQ(second.faces[0].vertexIndex, (Indices{0, 0, 0, -1}));
    EXPECT_EQ(file.LineCount(), 12);
}

TEST(OBJFileTest, FaceCornersInAllFourForms) {
    struct Case {
        const char* line;
        std::int32_t count;
        Indices vertices;
        Indices normals;
    };
    // An index is stored as the written number less one, so a missing number, an unreadable one
    // such as "x", and 0 all become -1, while -3 becomes -4. Reading a number stops at the first
    // odd character ("2abc" gives 1), and 99999999999 is held at 2147483647 before the one is
    // taken off. In "3/4/5/6" the third number is the normal, stored as 4, and the rest is
    // ignored.
    const Case cases[] = {
        {"f 1 2 3", 3, {0, 1, 2, -1}, {-1, -1, -1, -1}},
        {"f 1/1 2/2 3/3", 3, {0, 1, 2, -1}, {-1, -1, -1, -1}},
        {"f 1//4 2//5 3//6 4//7", 4, {0, 1, 2, 3}, {3, 4, 5, 6}},
        {"f 1/9/4 2/9/5 3/9/6", 3, {0, 1, 2, -1}, {3, 4, 5, -1}},
        {"f\t1//2  2//2 3  4//2\t", 4, {0, 1, 2, 3}, {1, 1, -1, 1}},
        {"f /1/2 -3 0 99999999999", 4, {-1, -4, -1, 2147483646}, {1, -1, -1, -1}},
        {"f x 2abc 3/4/5/6", 3, {-1, 1, 2, -1}, {-1, -1, 4, -1}},
    };
    for (const Case& c : cases) {
        const OBJFile file = ReadObj(std::string(c.line) + "\n");
        const OBJFile::Face& face = file.Objects()[0]->faces.at(0);
        EXPECT_EQ(face.vertexCount, c.count) << c.line;
        EXPECT_EQ(face.vertexIndex, c.vertices) << c.line;
        EXPECT_EQ(face.normalIndex, c.normals) << c.line;
        EXPECT_EQ(face.material, nullptr) << c.line;
    }
}

// The carriage return must be dropped from the last name: with it kept, the two objects called
// "same" would differ and the map would hold four entries instead of three.
TEST(OBJFileTest, ObjectNamesJoinTheirWordsWithSingleBlanks) {
    const OBJFile file = ReadObj("o  tall   tree \no\no same\no same\r\n");
    ASSERT_EQ(file.Objects().size(), 4u);
    EXPECT_EQ(file.Objects()[0]->name, "tall tree");
    EXPECT_EQ(file.Objects()[1]->name, "");
    // Two objects named alike are both kept; the map holds the later one.
    EXPECT_EQ(file.ObjectsByName().size(), 3u);
    EXPECT_EQ(file.ObjectsByName().at("same"), file.Objects()[3].get());
}

// A selection lasts until the next "usemtl", and an unknown name clears it: the face after "usemtl
// green" gets null, not the blue chosen before.
TEST(OBJFileTest, LibrariesAreCopiedAndUsemtlSelectsTheFacesMaterial) {
    LibraryTable libraries;
    libraries.Add("lib/colours.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    const OBJFile file(
        "mtllib lib/colours.mtl\r\n"
        "o x\r\n"
        "v 0 0 0\r\n"
        "f 1 1 1\r\n"
        "usemtl blue\r\n"
        "f 1 1 1\r\n"
        "usemtl green\r\n"
        "f 1 1 1\r\n"
        "usemtl red\r\n"
        "f 1 1 1\r\n",
        libraries.Source());
    EXPECT_EQ(libraries.requested, (std::vector<std::string>{"lib/colours.mtl"}));
    ASSERT_EQ(file.Materials().size(), 2u);
    const Material* red = file.MaterialsByName().at("red");
    const Material* blue = file.MaterialsByName().at("blue");
    EXPECT_EQ(red, file.Materials()[0].get());
    EXPECT_EQ(blue->diffuse, (Triple{0, 0, 1}));
    const auto& faces = file.Objects()[0]->faces;
    EXPECT_EQ(faces[0].material, nullptr);
    EXPECT_EQ(faces[1].material, blue);
    EXPECT_EQ(faces[2].material, nullptr);  // an unknown name is no error
    EXPECT_EQ(faces[3].material, red);
}

// Unlike object names, these are taken literally after the one blank that follows the keyword. The
// second blank after "mtllib" therefore belongs to the name, and "a b " matches since both sides
// end in a blank.
TEST(OBJFileTest, LibraryAndMaterialNamesKeepInnerAndTrailingBlanks) {
    LibraryTable libraries;
    libraries.Add(" spaced name.mtl", "newmtl a b \n");
    const OBJFile file("mtllib  spaced name.mtl\no x\nusemtl a b \nf 1 1 1\n", libraries.Source());
    EXPECT_EQ(libraries.requested, (std::vector<std::string>{" spaced name.mtl"}));
    EXPECT_NE(file.Objects()[0]->faces[0].material, nullptr);
}

TEST(OBJFileTest, AMissingLibraryLeavesItsMaterialsUnknown) {
    LibraryTable libraries;
    // The face names vertices 1 to 3 though the object has none; reading accepts that without an
    // error.
    const OBJFile file("mtllib gone.mtl\no x\nusemtl stone\nf 1 2 3\n", libraries.Source());
    EXPECT_EQ(libraries.requested, (std::vector<std::string>{"gone.mtl"}));
    EXPECT_TRUE(file.Materials().empty());
    EXPECT_EQ(file.Objects()[0]->faces[0].material, nullptr);
}

// Scanners and many tools write no "o" at all: what comes before any "o" is one object, named
// after the file.
TEST(OBJFileTest, DataBeforeAnyObjectFormsOneObjectNamedAfterTheFile) {
    struct Case {
        const char* text;
        std::size_t vertices;
        std::size_t normals;
        std::size_t faces;
        const char* material;  // of the first face; null for none
    };
    // A lone "vt" line is enough to create the object, though no count shows it. The last row
    // selects its material before any object exists, so the selection has to carry over into the
    // object made later.
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 3, 0, 1, nullptr},
        {"# c\n\n  # indented\nv 1 2 3\n", 1, 0, 0, nullptr},
        {"\r\n\r\nvn 0 0 1\r\n", 0, 1, 0, nullptr},
        {"mtllib m.mtl\nf 1 2 3\n", 0, 0, 1, nullptr},
        {"vt 0.5 0.5\n", 0, 0, 0, nullptr},
        {"mtllib m.mtl\nusemtl stone\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
         "g part\nf 1/1/1 2/1/1 3/1/1\nf 3 2 1\n",
         3, 1, 2, "stone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LibraryTable libraries;
        libraries.Add("m.mtl", "newmtl stone\nKd 0.5 0.5 0.5\n");
        const OBJFile file(std::string_view(c.text), libraries.Source(), "scan");
        ASSERT_EQ(file.Objects().size(), 1u);
        const OBJFile::Object& object = *file.Objects()[0];
        EXPECT_EQ(object.name, "scan");
        EXPECT_EQ(file.ObjectsByName().at("scan"), &object);
        EXPECT_EQ(object.vertices.size(), c.vertices);
        EXPECT_EQ(object.normals.size(), c.normals);
        ASSERT_EQ(object.faces.size(), c.faces);
        const Material* material = object.faces.empty() ? nullptr : object.faces[0].material;
        if (c.material == nullptr) {
            EXPECT_EQ(material, nullptr);
        } else {
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->name, c.material);
        }
    }
    EXPECT_TRUE(ReadObj("mtllib m.mtl\nusemtl x\n# only\n").Objects().empty())
        << "statements that hold no data make no object";
}

// An "o" after such data starts an object of its own, read as ever: its indices count its own
// vertices from 1.
TEST(OBJFileTest, ObjectDeclaredAfterUnnamedDataIsReadAsEver) {
    // The source points into the temporary table, which lives until the constructor has returned;
    // it must not be called after that.
    const OBJFile file(std::string_view("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                                        "o later\nv 5 5 5\nf 1 1 1\no scan\n"),
                       LibraryTable().Source(), "scan");
    ASSERT_EQ(file.Objects().size(), 3u);
    EXPECT_EQ(file.Objects()[0]->vertices.size(), 3u);
    const OBJFile::Object& later = *file.Objects()[1];
    EXPECT_EQ(later.name, "later");
    EXPECT_EQ(later.vertices, (std::vector<Triple>{{5, 5, 5}}));
    EXPECT_EQ(later.faces.at(0).vertexIndex, (Indices{0, 0, 0, -1}));
    // Lines count from the start of the file, not of the object: four lines, then "o", "v" and
    // this face make 7.
    EXPECT_EQ(later.faces.at(0).line, 7);
    EXPECT_EQ(file.ObjectsByName().at("scan"), file.Objects()[2].get())
        << "a later object of the file's name replaces the unnamed one by name";
}

TEST(OBJFileTest, ErrorsCarryTheirMessageAndLine) {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const std::string longComment = "# " + std::string(2000, 'c') + "\n";
    // Faces take three or four corners; a long run of blanks adds none. Errors from a library
    // carry the line of the "mtllib" statement that brought it in, such as 2 for the second
    // "twice.mtl".
    const Case cases[] = {
        {"o x\nf 1 2\n", 2, "Reading a face that has an unsupported number of vertices"},
        {"o x\nf\n", 2, "Reading a face that has an unsupported number of vertices"},
        {"o x\n" + longComment + "f 1 2 3 4 5\n", 3,
         "Reading a face that has an unsupported number of vertices"},
        {"o x\nf 1" + std::string(5000, ' ') + "2\n", 2,
         "Reading a face that has an unsupported number of vertices"},
        {"mtllib twice.mtl\nmtllib twice.mtl\n", 2, "The material 'first' is being defined twice"},
        {"o x\n\nmtllib duplicates.mtl\n", 3, "The material 'A' is being defined twice"},
    };
    for (const Case& c : cases) {
        LibraryTable libraries;
        libraries.Add("twice.mtl", "newmtl first\nnewmtl second\n");
        // This stands outside the try block, so building a library with a repeated name must
        // succeed; the repeat is reported once an OBJ file takes the library in.
        libraries.Add("duplicates.mtl", "newmtl A\nKd 1 0 0\nnewmtl A\n");
        try {
            OBJFile file(c.text, libraries.Source());
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const ParseException& e) {
            EXPECT_EQ(e.Line(), c.line) << c.text;
            EXPECT_EQ(e.what(), c.message) << c.text;
        }
    }
}

TEST(OBJFileTest, LinesOfAnyLengthAreReadWhole) {
    const std::string name(5000, 'n');
    const OBJFile file = ReadObj("o " + name + "\nv 1 2 3\n");
    EXPECT_EQ(file.Objects()[0]->name, name);
    EXPECT_EQ(file.Objects()[0]->vertices.size(), 1u);
}

TEST(OBJFileTest, StringStreamIsReadFromItsCurrentPosition) {
    std::istringstream in("skipped\no x\nv 1 2 3\n");
    std::string skipped;
    std::getline(in, skipped);
    LibraryTable none;
    const OBJFile file(in, none.Source());
    EXPECT_EQ(file.Objects().at(0)->vertices.size(), 1u);
    // Copying a string stream's text out with str() would neither move its position nor set this
    // flag, so a reader taking that path must mark the stream as used up itself.
    EXPECT_TRUE(in.eof());
}

TEST(OBJFileTest, BlockwiseStreamAndTextReadAlike) {
    std::string text = "o big\n";
    // The rounds come to about 4.7 million characters, and their length changes with the digits of
    // i, so block borders can fall at differing places within a line.
    for (int i = 0; i < 100000; ++i) {
        text += "v " + std::to_string(i) + " 0.5 -2.25\r\nvn 0 1 0\r\nf 1//1 2//1 3//1\r\n";
    }
    text += "f 1 2 3";  // no final line feed
    // The buffer points into the text without copying it, so the text must be complete by now and
    // stay unchanged while the stream is read.
    PlainStreamBuffer buffer(text);
    std::istream in(&buffer);
    LibraryTable none;
    const OBJFile fromStream(in, none.Source());
    const OBJFile fromText(text, none.Source());
    const OBJFile::Object& a = *fromStream.Objects()[0];
    const OBJFile::Object& b = *fromText.Objects()[0];
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.normals.size(), b.normals.size());
    ASSERT_EQ(a.faces.size(), 100001u);
    ASSERT_EQ(b.faces.size(), 100001u);
    // One "o" line, 100000 rounds of three lines and the last face make 300002, which shows that a
    // line without a final line feed is still read.
    EXPECT_EQ(a.faces.back().line, 300002);
    EXPECT_EQ(a.vertices[99999], (Triple{99999, 0.5f, -2.25f}));
}

}  // namespace
