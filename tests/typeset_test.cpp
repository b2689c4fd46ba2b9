// Typesets what booklet writes with each engine users run, and checks the
// PDF: the page count and size, a clean log and the title face.

#include "run.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace {

// The line a XeLaTeX or LuaLaTeX user adds after \usepackage{contest}, as
// docs/guide.md gives it: the title font exists only in 8-bit encodings, and
// these engines default to TU, so the titles alone are set in the OpenType
// Alegreya. The copy in the man page is held to this one by the docs test.
std::string title_line()
{
    std::istringstream guide(read_file(fs::path(SOURCE_DIR) / "docs/guide.md"));
    for (std::string line; std::getline(guide, line);)
        if (line.starts_with(
                R"(\PassOptionsToPackage{no-math}{fontspec}\usepackage{fontspec}\renewfontfamily\alegreyafont)"))
            return line;
    ADD_FAILURE() << "docs/guide.md gives no line for the title font";
    return "";
}

// The document with a line added after the one that loads the package, as a
// user would add it.
std::string with_line_after_package(std::string const& text, std::string const& line)
{
    std::size_t const at = text.find("{contest}\n");
    EXPECT_NE(at, std::string::npos) << "the document does not load the package";
    std::size_t const end = at + std::string("{contest}\n").size();
    return text.substr(0, end) + line + "\n" + text.substr(end);
}

struct Engine {
    char const* name;
    char const* engine;
    char const* document; // yea.tex, or the worked example
    int pages;
    bool title_line; // the user's line for the title font is added
    bool alegreya; // the titles come out in Alegreya
};

class EveryEngine : public testing::TestWithParam<Engine> { };

TEST_P(EveryEngine, TypesetsLetterPages)
{
    Engine const& row = GetParam();
    NEED_TOOLS(row.engine, "pdfinfo", "pdffonts");
    Scratch scratch;
    ASSERT_EQ(run_booklet(scratch.dir).status, 0);
    fs::path const source = std::string(row.document) == "yea.tex"
        ? scratch.dir / "yea.tex"
        : fs::path(EXAMPLES_DIR) / row.document;
    std::string text = read_file(source);
    if (row.title_line)
        text = with_line_after_package(text, title_line());
    write_file(scratch.dir / "doc.tex", text);

    // Without the line, the titles fall back to the body font, which the log
    // reports; nothing else may go wrong.
    std::string const fallback = row.alegreya ? "" : "Font shape `TU/Alegreya-LF/m/n' undefined";
    typeset(scratch.dir, row.engine, "doc", "doc.tex", fallback);

    std::string const info = run(scratch.dir, { "pdfinfo", "doc.pdf" }).out;
    EXPECT_EQ(field(info, "Pages"), std::to_string(row.pages));
    EXPECT_EQ(field(info, "Page size"), "612 x 792 pts (letter)");

    // The titles' face, embedded as a subset (a "+" after the tag).
    std::string const fonts = run(scratch.dir, { "pdffonts", "doc.pdf" }).out;
    EXPECT_EQ(
        std::regex_search(fonts, std::regex(R"(\+Alegreya-Regular(-Identity-H)? .* yes +yes )")),
        row.alegreya)
        << fonts;
}

INSTANTIATE_TEST_SUITE_P(Typesetting, EveryEngine,
    testing::Values(Engine { "PdfLaTeXBooklet", "pdflatex", "yea.tex", 5, false, true },
        Engine { "PdfLaTeXExample", "pdflatex", "winter-invitational.tex", 2, false, true },
        Engine { "XeLaTeXBookletWithTitleLine", "xelatex", "yea.tex", 5, true, true },
        Engine {
            "XeLaTeXExampleWithTitleLine", "xelatex", "winter-invitational.tex", 2, true, true },
        Engine { "XeLaTeXBookletFallsBackWithoutIt", "xelatex", "yea.tex", 5, false, false },
        Engine { "LuaLaTeXBookletWithTitleLine", "lualatex", "yea.tex", 5, true, true },
        Engine {
            "LuaLaTeXExampleWithTitleLine", "lualatex", "winter-invitational.tex", 2, true, true },
        Engine { "LuaLaTeXBookletFallsBackWithoutIt", "lualatex", "yea.tex", 5, false, false }),
    ByName());

struct Colour {
    char const* name;
    char const* input; // what pdflatex is given, beside a fresh booklet
    char const* colour;
};

class HeadingsAreColoured : public testing::TestWithParam<Colour> { };

TEST_P(HeadingsAreColoured, AsTheOptionSays)
{
    NEED_TOOLS("pdflatex");
    Scratch scratch;
    ASSERT_EQ(run_booklet(scratch.dir).status, 0);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "winter-invitational.tex",
        scratch.dir / "winter-invitational.tex");

    std::string const log = typeset(scratch.dir, "pdflatex", "colour", GetParam().input);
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
    ByName());

// A folder with a fresh booklet, the example figure and, unless left out,
// the stand-in modules.
void figure_folder(fs::path const& dir, bool modules = true)
{
    ASSERT_EQ(run_booklet(dir).status, 0);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "figure.tex", dir / "figure.tex");
    if (modules)
        for (char const* name : { "olympiad.asy", "cse5.asy" })
            fs::copy_file(fs::path(FIXTURES_DIR) / name, dir / name);
}

// The figure was drawn and placed at the package's default size, 6cm.
void expect_figure_placed(fs::path const& dir)
{
    EXPECT_TRUE(fs::is_regular_file(dir / "figure-1.pdf")) << "asy drew no figure-1.pdf";
    std::smatch width;
    std::string const log = read_file(dir / "figure.log");
    ASSERT_TRUE(std::regex_search(log, width, std::regex(R"(Figure width: ([0-9.]+)pt)")));
    EXPECT_NEAR(std::stod(width[1]), 72.27 / 2.54 * 6, 0.5) << "the figure is " << width[0];
}

TEST(Figures, ThreeRunsDrawAndPlaceTheFigure)
{
    NEED_TOOLS("pdflatex", "asy");
    Scratch scratch;
    figure_folder(scratch.dir);
    typeset(scratch.dir, "pdflatex", "figure", "figure.tex");
    Outcome const drawn = run(scratch.dir, { "asy", "figure-1.asy" });
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    typeset(scratch.dir, "pdflatex", "figure", "figure.tex");
    expect_figure_placed(scratch.dir);
}

TEST(Figures, LatexmkWithTheExampleSetUpDoesItInOneCommand)
{
    NEED_TOOLS("latexmk", "pdflatex", "asy");
    Scratch scratch;
    figure_folder(scratch.dir);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "latexmkrc", scratch.dir / "latexmkrc");
    Outcome const made
        = run(scratch.dir, { "latexmk", "-pdf", "-interaction=nonstopmode", "figure.tex" });
    EXPECT_EQ(made.status, 0) << made.out << made.err;
    expect_figure_placed(scratch.dir);
}

// As the guide says: without the modules, latexmk stops with status 12.
TEST(Figures, WithoutTheThirdPartyModulesLatexmkStops)
{
    NEED_TOOLS("latexmk", "pdflatex", "asy");
    Scratch scratch;
    figure_folder(scratch.dir, false);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "latexmkrc", scratch.dir / "latexmkrc");
    Outcome const made
        = run(scratch.dir, { "latexmk", "-pdf", "-interaction=nonstopmode", "figure.tex" });
    EXPECT_EQ(made.status, 12) << made.out << made.err;
    EXPECT_NE(made.out.find("Errors, so I did not complete making targets"), std::string::npos)
        << made.out;
}

TEST(Figures, WithoutTheThirdPartyModulesAsyStops)
{
    NEED_TOOLS("pdflatex", "asy");
    Scratch scratch;
    figure_folder(scratch.dir, false);
    typeset(scratch.dir, "pdflatex", "figure", "figure.tex");
    Outcome const drawn = run(scratch.dir, { "asy", "figure-1.asy" });
    EXPECT_NE(drawn.status, 0);
    EXPECT_NE(drawn.err.find("could not load module 'olympiad'"), std::string::npos) << drawn.err;
    EXPECT_FALSE(fs::exists(scratch.dir / "figure-1.pdf"));
}

} // namespace
