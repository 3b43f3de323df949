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
// controls and every command, so that a new option cannot reach users without its page; and
// every option the page lists is one the program's --help names, so that neither forgets one.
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
    // Together the two replacements turn \fB\-\-seed\fR into --seed, the form the help uses.
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(page, std::regex(R"(\\-)"), "-");
}

// The options a text names: long ones, single letters and the "--" that ends them.
std::set<std::string> OptionsIn(const std::string& text) {
    std::set<std::string> names;
    const std::regex option(R"(--[a-z][a-z-]*|(^|\s)-[a-z]\b|(^|\s)--(?=\s|$))");
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
        names.insert(std::regex_replace(it->str(), std::regex(R"(^\s+)"), ""));
    }
    return names;
}

// The options a manual page lists: those in the tags of the entries of its OPTIONS section.
std::set<std::string> OptionsOfPage(const std::string& page) {
    std::set<std::string> names;
    std::istringstream lines(page);
    bool inOptions = false;
    bool tagFollows = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(".SH", 0) == 0) {
            inOptions = line == ".SH OPTIONS";
        } else if (inOptions && tagFollows) {
            names.merge(OptionsIn(line));
        }
        tagFollows = line.rfind(".TP", 0) == 0;
    }
    return names;
}

// The options, the keys listed under "Controls:" (left of the description) and the commands
// of "Usage:" lines that a help text names.
std::set<std::string> NamedInHelp(const std::string& program, const std::string& help) {
    std::set<std::string> names = OptionsIn(help);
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
    const std::set<std::string> listed = OptionsOfPage(page);
    EXPECT_TRUE(listed.count("--help")) << pagePath;
    for (const std::string& option : listed) {
        EXPECT_TRUE(names.count(option))
            << GetParam().program << " --help does not name " << option << " that its page lists";
    }
}

TEST_P(ManualPageTest, VersionIsThePackageVersion) {
    const CommandResult version = RunCommand(GetParam().path, {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.errors;
    EXPECT_EQ(version.output, std::string(GetParam().program) + " " TESSARY_VERSION "\n");
}

// The page quotes the explorer's usage sentence as the program prints it.
TEST(ManualPageUsageTest, TheExplorerPageQuotesTheUsageLine) {
    const CommandResult usage = RunCommand(VANTOREL_PROGRAM, {});
    EXPECT_EQ(usage.exitCode, 255);
    ASSERT_FALSE(usage.errors.empty());
    const std::string line = usage.errors.substr(0, usage.errors.find('\n'));
    const std::string page = PlainText(ReadAll(SourceFolder() / "packaging/man/vantorel.1"));
    EXPECT_NE(page.find('"' + line + '"'), std::string::npos) << line;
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
        "  --            the end of options\n"
        "  -h            help, not-an-option\n";
    const std::set<std::string> expected = {
        "pack", "W", "S", "Escape", "F9", "--seed", "-h", "--frames-out", "--"};
    EXPECT_EQ(NamedInHelp("tool", help), expected);
}

TEST(ManualPageHelpTest, FindsTheOptionsThePageLists) {
    const std::string page =
        ".SH CONTROLS\n"
        ".TP\n"
        ".B F9\n"
        "export, unlike --not-listed\n"
        ".SH OPTIONS\n"
        ".TP\n"
        ".BI --seed \" N\"\n"
        "Seed; see --frames-out.\n"
        ".TP 12\n"
        ".BR --help \", \" -h\n"
        "Help.\n"
        ".TP\n"
        ".B --\n"
        "The end.\n"
        ".SH EXIT STATUS\n"
        ".TP\n"
        ".B --exit\n";
    const std::set<std::string> expected = {"--seed", "--help", "-h", "--"};
    EXPECT_EQ(OptionsOfPage(page), expected);
}

}  // namespace
