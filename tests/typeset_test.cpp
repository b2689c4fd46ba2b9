// Typesets what booklet writes with the engine users run, and checks the PDF:
// the page count and size, a clean log and the embedded title font.

#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>

namespace {

// The lines of a log that show a LaTeX error, an undefined command or a font
// that had to be replaced by another.
std::string trouble_in(std::string const& log)
{
    static std::regex const trouble(
        R"(^! |Undefined control sequence|Font shape .* undefined|Some font shapes were not available)");
    std::istringstream lines(log);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, trouble))
            found += line + "\n";
    return found;
}

// Runs pdflatex in dir as a user would, and returns its log.
std::string pdflatex(fs::path const& dir, std::string const& job, std::string const& input)
{
    Outcome const result = run(dir,
        { "pdflatex", "-interaction=nonstopmode", "-halt-on-error", "-jobname=" + job, input });
    std::string const log = read_file(dir / (job + ".log"));
    std::string const& out = result.out;
    EXPECT_EQ(result.status, 0) << "pdflatex failed on " << input << ", ending:\n"
                                << out.substr(out.size() - std::min<std::size_t>(out.size(), 2000));
    EXPECT_EQ(trouble_in(log), "") << "in " << job << ".log";
    return log;
}

std::string field(std::string const& report, std::string const& name)
{
    std::smatch match;
    std::regex const line("(^|\n)" + name + ":[ ]*([^\n]*)");
    return std::regex_search(report, match, line) ? match[2].str() : "(no " + name + ")";
}

TEST(Typesetting, TheBookletIsFiveLetterPagesInAlegreya)
{
    NEED_TOOLS("pdflatex", "pdfinfo", "pdffonts");
    Scratch scratch;
    ASSERT_EQ(run_booklet(scratch.dir).status, 0);
    pdflatex(scratch.dir, "yea", "yea.tex");

    std::string const info = run(scratch.dir, { "pdfinfo", "yea.pdf" }).out;
    EXPECT_EQ(field(info, "Pages"), "5");
    EXPECT_EQ(field(info, "Page size"), "612 x 792 pts (letter)");

    // The titles' face: embedded, as a subset (a "+" after the tag).
    std::string const fonts = run(scratch.dir, { "pdffonts", "yea.pdf" }).out;
    EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\+Alegreya-Regular +\S.* yes +yes )")))
        << fonts;
}

struct Colour {
    char const* name;
    char const* input; // what pdflatex is given, beside a fresh booklet
    char const* colour;
};

void PrintTo(Colour const& row, std::ostream* os)
{
    *os << row.name;
}

class HeadingsAreColoured : public testing::TestWithParam<Colour> { };

TEST_P(HeadingsAreColoured, AsTheOptionSays)
{
    NEED_TOOLS("pdflatex");
    Scratch scratch;
    ASSERT_EQ(run_booklet(scratch.dir).status, 0);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "winter-invitational.tex",
        scratch.dir / "winter-invitational.tex");

    std::string const log = pdflatex(scratch.dir, "colour", GetParam().input);
    EXPECT_NE(
        log.find(std::string("Heading colour: ") + GetParam().colour + "\n"), std::string::npos)
        << "no heading colour " << GetParam().colour << " in the log";
}

INSTANTIATE_TEST_SUITE_P(Typesetting, HeadingsAreColoured,
    testing::Values(
        // The worked example loads the package with the option "lucky".
        Colour { "PurpleInTheLuckyExample", "winter-invitational.tex", "darkpurple" },
        // The booklet as written, with only a line added to the log.
        Colour { "MidnightBlueInThePlainBooklet",
            R"(\AtBeginDocument{\typeout{Heading colour: \sectioncolor}}\input{yea.tex})",
            "darkmidnightblue" }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
