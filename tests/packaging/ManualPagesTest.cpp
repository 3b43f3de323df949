#include "Commands.h"
#include "tests/support/SourceFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// Each program's manual page names everything its --help names: every option, every key of its
// controls and every command, so that a new option cannot reach users without its page.
namespace {

struct ManualPageCase {
    const char* program;
    const char* path;
};

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page's text with the markup that can split a word taken out: font changes and the
// escaped hyphen.
std::string PlainText(std::string page) {
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(page, std::regex(R"(\\-)"), "-");
}

// The options, the keys listed under "Controls:" (left of the description) and the commands
// of "Usage:" lines that a help text names.
std::set<std::string> NamedInHelp(const std::string& program, const std::string& help) {
    std::set<std::string> names;
    const std::regex option(R"(--[a-z][a-z-]*|(^|\s)-[a-z]\b)");
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
        names.insert(std::regex_replace(it->str(), std::regex(R"(^\s+)"), ""));
    }
    const std::regex command("^(Usage:)? +" + program + " ([a-z]+)\\b");
    const std::regex control(R"(^  (\S+(?: \S+)*?)(?:  |$))");
    std::istringstream lines(help);
    bool inControls = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, command)) {
            names.insert(match[2]);
        }
        if (line.empty() || line.back() == ':') {
            inControls = line == "Controls:";
        } else if (inControls && std::regex_search(line, match, control)) {
            std::istringstream keys(std::regex_replace(match[1].str(), std::regex(","), " "));
            for (std::string key; keys >> key;) {
                names.insert(key);
            }
        }
    }
    return names;
}

class ManualPageTest : public testing::TestWithParam<ManualPageCase> {};

TEST_P(ManualPageTest, NamesEverythingTheHelpNames) {
    const CommandResult help = RunCommand(GetParam().path, {"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.errors;
    const std::set<std::string> names = NamedInHelp(GetParam().program, help.output);
    ASSERT_TRUE(names.count("--help")) << help.output;

    const std::filesystem::path pagePath =
        SourceFolder() / "packaging" / "man" / (std::string(GetParam().program) + ".1");
    const std::string page = PlainText(ReadAll(pagePath));
    ASSERT_FALSE(page.empty()) << pagePath;
    for (const std::string& name : names) {
        // Names such as "Shift+F9" hold characters that regular expressions give a meaning.
        const std::string literal =
            std::regex_replace(name, std::regex(R"([-+.*?^$()\[\]{}|\\])"), R"(\$&)");
        const std::regex word("(^|[^A-Za-z0-9-])" + literal + "($|[^A-Za-z0-9-])");
        EXPECT_TRUE(std::regex_search(page, word)) << pagePath << " does not name " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPageTest,
                         testing::Values(ManualPageCase{"vantorel", VANTOREL_PROGRAM},
                                         ManualPageCase{"ostrevan", OSTREVAN_PROGRAM},
                                         ManualPageCase{"tsy", TSY_PROGRAM}),
                         [](const auto& info) { return std::string(info.param.program); });

TEST(ManualPageHelpTest, FindsOptionsKeysAndCommands) {
    const std::string help =
        "Usage: tool [options] world.tsy\n"
        "       tool pack FOLDER\n"
        "Controls:\n"
        "  W, S          fly forward, back\n"
        "  Escape        quit\n"
        "  F9\n"
        "Options:\n"
        "  --seed N      seed; see --frames-out\n"
        "  -h            help, not-an-option\n";
    const std::set<std::string> expected = {"pack", "W",      "S",  "Escape",
                                            "F9",   "--seed", "-h", "--frames-out"};
    EXPECT_EQ(NamedInHelp("tool", help), expected);
}

}  // namespace
