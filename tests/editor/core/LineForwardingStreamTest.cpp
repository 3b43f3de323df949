/*
 * Writes text to a stream in pieces and checks which lines reach the callback given to it, first
 * from one thread and then from two at once. Both tests gather the lines in a vector and compare
 * them once the writing is done.
 */
#include "editor/core/LineForwardingStream.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LineForwardingStreamTest, EachCompletedLineIsHandedOnWithoutItsNewline) {
    std::vector<std::string> lines;
    LineForwardingStream stream([&](const std::string& line) { lines.push_back(line); });
    stream << "Error: "
           << "no model" << std::endl;
    // One piece of text can complete several lines; what follows the last newline is held back
    // until a later write ends it.
    stream << "two\nthree\n"
           << "unfinished";
    EXPECT_EQ(lines, (std::vector<std::string>{"Error: no model", "two", "three"}));
    stream << '\n';
    EXPECT_EQ(lines.back(), "unfinished");
}

TEST(LineForwardingStreamTest, ThreadsWritingWholeLinesAtOnceKeepTheirLinesWhole) {
    std::mutex linesLock;
    std::vector<std::string> lines;
    LineForwardingStream stream([&](const std::string& line) {
        std::lock_guard hold(linesLock);
        lines.push_back(line);
    });
    constexpr int linesPerThread = 200;
    std::vector<std::thread> writers;
    for (const char* text : {"Error: first", "Error: second"}) {
        writers.emplace_back([&stream, text] {
            const std::string line = std::string(text) + "\n";
            for (int i = 0; i < linesPerThread; ++i) {
                // The text and its newline go in one call: sent separately, they would leave a gap
                // for the other thread's text.
                stream.write(line.data(), static_cast<std::streamsize>(line.size()));
            }
        });
    }
    // Both writers must have finished before the vector is read below without the lock.
    for (std::thread& writer : writers) {
        writer.join();
    }
    ASSERT_EQ(lines.size(), 2u * linesPerThread);
    for (const std::string& line : lines) {
        EXPECT_TRUE(line == "Error: first" || line == "Error: second") << line;
    }
}

}  // namespace
