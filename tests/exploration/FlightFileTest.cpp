#include "exploration/FlightFile.h"

#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

namespace {

// Must stay equal to what HeaderText gives for seed 42, this name and this digest. The blank in
// the world name shows that the value runs to the end of its line, not to the next blank.
const std::string Header =
    "Tessary flight 1\nseed 42\nworld my world.tsy\ndigest 00ff00ff00ff00ff\n";

FlightFile Parse(const std::string& text) {
    std::istringstream in(text);
    return FlightFile::Parse(in, "f.flight");
}

TEST(FlightFileTest, WrittenLinesReadBackAsTheSameSteps) {
    // The values reach the ends of their ranges: the smallest positive float and 86400 as time
    // steps, both limits of a 32-bit mouse movement, and sizes of 1 and 65535.
    const FrameStep steps[] = {
        {0.1f, {}, 1024, 768},
        {1.0f / 60.0f, {true, false, false, true, -12, 7}, 1280, 1024},
        {std::numeric_limits<float>::denorm_min(), {false, true, true, false, 0, 0}, 1, 1},
        {86400.0f,
         {true, true, true, true, std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::max()},
         65535,
         65535},
    };
    std::string text = FlightFile::HeaderText(42, "my world.tsy", 0x00ff00ff00ff00ff);
    EXPECT_EQ(text, Header);
    for (const FrameStep& step : steps) {
        text += FlightFile::FrameLine(step);
    }
    // Eight significant digits are enough here to get the same float back from 1/60. The first and
    // fourth flags become W and D.
    EXPECT_EQ(FlightFile::FrameLine(steps[1]), "frame 0.016666668 WD -12 7 1280 1024\n");

    const FlightFile flight = Parse(text);
    EXPECT_EQ(flight.seed, 42u);
    EXPECT_EQ(flight.worldName, "my world.tsy");
    EXPECT_EQ(flight.worldDigest, 0x00ff00ff00ff00ffu);
    ASSERT_EQ(flight.frames.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Exact comparison, time step included: a replay can repeat a flight only if the text
        // loses nothing.
        EXPECT_EQ(flight.frames[i], steps[i]) << "frame " << i;
    }
    // Line ends of either kind, keys in any order, runs of blanks between the values.
    const FlightFile crlf = Parse(
        "Tessary flight 1\r\nseed 0\r\nworld w\r\ndigest 0000000000000000\r\n"
        "frame  0.5\tDW 1 2 3 4\r\n");
    ASSERT_EQ(crlf.frames.size(), 1u);
    // DW sets the same two flags as WD above, and the double blank and the tab separate values
    // like a single blank.
    EXPECT_EQ(crlf.frames[0], (FrameStep{0.5f, {true, false, false, true, 1, 2}, 3, 4}));
    EXPECT_TRUE(Parse(Header).frames.empty()) << "a flight ended before its first frame";
}

TEST(FlightFileTest, DamagedFlightsAreRefusedWithTheirLine) {
    const struct {
        std::string text;
        // What follows the prefix with the file name, which the loop adds.
        std::string message;
    } cases[] = {
        {"", "line 1: the file is empty; a flight starts with the line \"Tessary flight 1\""},
        {"Tessary flight 2\n",
         "line 1: expected \"Tessary flight 1\", found 'Tessary flight 2' (not a flight, or one "
         "of a version this program does not read)"},
        {"Tessary flight 1\nseed 1\n", "line 3: the file ends where its \"world\" line belongs"},
        {"Tessary flight 1\nseed -1\n",
         "line 2: the seed '-1' is not a number from 0 to 4294967295"},
        {"Tessary flight 1\nseed 1\nworld \n",
         "line 3: expected \"world\" and a value, found 'world '"},
        {"Tessary flight 1\nseed 1\nworld w\ndigest 12ab\n",
         "line 4: the digest '12ab' is not 16 hexadecimal digits"},
        {"Tessary flight 1\nseed 1\nworld w\ndigest 00000000000000zz\n",
         "line 4: the digest '00000000000000zz' is not a number from 0 to 18446744073709551615"},
        // Truncated: the recording stopped in the middle of a line.
        {Header + "frame 0.1 - 0 0 1024 768\nframe 0.1 W 3",
         "line 6: the line is cut short: the file ends before its line break"},
        {Header + "frame 0.1 - 0 0 1024 768\n\n",
         "line 6: expected \"frame\" and six values (time step, keys, mouse x and y, width and "
         "height), found ''"},
        // Garbled values.
        {Header + "frame x - 0 0 1024 768\n",
         "line 5: the time step 'x' is not a number from 0 to 86400"},
        {Header + "frame nan - 0 0 1024 768\n",
         "line 5: the time step 'nan' is not a number from 0 to 86400"},
        {Header + "frame -0.5 - 0 0 1024 768\n",
         "line 5: the time step '-0.5' is not a number from 0 to 86400"},
        {Header + "frame 0.1 WW 0 0 1024 768\n",
         "line 5: the keys 'WW' are not \"-\" or some of W, S, A, D each at most once"},
        {Header + "frame 0.1 Q 0 0 1024 768\n",
         "line 5: the keys 'Q' are not \"-\" or some of W, S, A, D each at most once"},
        {Header + "frame 0.1 - 2147483648 0 1024 768\n",
         "line 5: the mouse movement '2147483648' is not a number from -2147483648 to "
         "2147483647"},
        {Header + "frame 0.1 - 0 0 0 768\n",
         "line 5: the width '0' is not a number from 1 to 65535"},
        {Header + "frame 0.1 - 0 0 1024 7e2\n",
         "line 5: the height '7e2' is not a number from 1 to 65535"},
        {Header + "frame 0.1 - 0 0 1024 768 9\n",
         "line 5: expected \"frame\" and six values (time step, keys, mouse x and y, width and "
         "height), found 'frame 0.1 - 0 0 1024 768 9'"},
    };
    // A case that is wrongly accepted is noted with ADD_FAILURE, which lets the remaining cases
    // run, where FAIL would leave the test.
    for (const auto& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FlightFile::ParseException& e) {
            EXPECT_EQ(std::string(e.what()), "Flight file 'f.flight', " + c.message);
        }
    }
}

// Damage of a kind listed above, caught here by the general type, so code that knows only
// LineException still gets the line as a number and the full text.
TEST(FlightFileTest, DamageIsCaughtAsTheSystemsOwnLineException) {
    try {
        Parse(Header + "frame x - 0 0 1024 768\n");
        FAIL() << "accepted";
    } catch (const LineException& e) {
        EXPECT_EQ(e.Line(), 5);
        EXPECT_EQ(e.Message(), e.what());
    }
}

TEST(FlightFileTest, AFlightOfAnotherWorldIsRefused) {
    const FlightFile flight = Parse(Header);
    // The folder before the name may differ as long as the digest is the same.
    EXPECT_NO_THROW(flight.CheckWorld("elsewhere/my world.tsy", 0x00ff00ff00ff00ff));
    try {
        // The short digest 0xab appears in the message filled up with zeros to 16 digits.
        flight.CheckWorld("other.tsy", 0xab);
        FAIL() << "another world was accepted";
    } catch (const GeneralException& e) {
        EXPECT_STREQ(e.what(),
                     "This flight was recorded on another world: 'my world.tsy' with digest "
                     "00ff00ff00ff00ff, but 'other.tsy' has digest 00000000000000ab");
    }
}

}  // namespace
