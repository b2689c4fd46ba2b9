// What the tests of the documents share: the fenced blocks of README.md and
// docs/*.md, the rows that run them, and what a row needs to run a block as
// its reader would and to judge the typeset page. Each document's rows are
// in a file of their own, named after it: readme_rows.cpp, guide_rows.cpp,
// windows_rows.cpp, packaging_rows.cpp, release_rows.cpp, benchmark_rows.cpp;
// the guide's sections for other scripts add guide_cyrillic_greek_rows.cpp.
#pragma once

#include "run.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// A fenced block of a document: its file, language and text, and the
// paragraph that leads into it, which says where the block goes.
struct Block {
    std::string file;
    std::string language;
    std::string text;
    std::string lead;
    std::string first_line() const { return text.substr(0, text.find('\n')); }
};

inline std::vector<Block> blocks_of(std::string const& file)
{
    std::vector<Block> found;
    std::istringstream lines(read_file(fs::path(SOURCE_DIR) / file));
    Block* open = nullptr;
    std::size_t indent = 0;
    std::string paragraph, last;
    for (std::string line; std::getline(lines, line);) {
        std::size_t const at = line.find_first_not_of(' ');
        bool const fence = at != std::string::npos && line.compare(at, 3, "```") == 0;
        if (open == nullptr && fence) {
            found.push_back(
                { file, line.substr(at + 3), "", paragraph.empty() ? last : paragraph });
            open = &found.back();
            indent = at;
        } else if (open != nullptr && fence) {
            open = nullptr;
            paragraph.clear();
            last.clear();
        } else if (open != nullptr) {
            open->text += (line.size() >= indent ? line.substr(indent) : line) + "\n";
        } else if (at == std::string::npos) {
            if (!paragraph.empty())
                last = paragraph;
            paragraph.clear();
        } else {
            if (!paragraph.empty())
                paragraph += ' ';
            paragraph += line.substr(at);
        }
    }
    return found;
}

inline std::vector<Block> all_blocks()
{
    std::vector<Block> all = blocks_of("README.md");
    for (auto const& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".md")
            for (Block const& block : blocks_of("docs/" + entry.path().filename().string()))
                all.push_back(block);
    return all;
}

// The block of that file whose first line this is.
inline Block block(std::string const& file, std::string const& first_line)
{
    for (Block const& block : blocks_of(file))
        if (block.first_line() == first_line)
            return block;
    ADD_FAILURE() << file << " has no block that starts with " << first_line;
    return {};
}

// The guide's block whose text starts with the given text: its first line,
// the start of it, or more where two blocks share a first line.
inline Block guide_block(std::string const& start)
{
    for (Block const& found : blocks_of("docs/guide.md"))
        if (found.text.starts_with(start))
            return found;
    ADD_FAILURE() << "docs/guide.md has no block that starts with " << start;
    return {};
}

// Runs a shell block in dir, as sh does, with the environment given.
inline Outcome sh(fs::path const& dir, std::string const& text, std::vector<std::string> env = {})
{
    std::vector<std::string> argv { "env" };
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), { "sh", "-ec", text });
    return run(dir, argv);
}

// What installs a package runs under apt's simulation, which needs no root,
// with sudo left out: every package is found and nothing is refused.
inline void simulated_install(fs::path const& dir, std::string text)
{
    NEED_TOOLS("apt-get");
    if (run(dir, { "apt-cache", "show", "dpkg" }).status != 0)
        SKIP_OR_FAIL("apt has no package lists (apt-get update makes them)");
    text = std::regex_replace(text, std::regex("(^|&& )sudo "), "$1");
    write_file(dir / "apt.conf", "APT::Get::Simulate \"true\";\n");
    Outcome const result = sh(dir, text, { "APT_CONFIG=" + (dir / "apt.conf").string() });
    EXPECT_EQ(result.status, 0) << text << result.out << result.err;
    EXPECT_NE(result.out.find(" newly installed"), std::string::npos) << result.out;
}

// A row's check for an install line: the block under apt's simulation.
inline void installs(Block const& block)
{
    Scratch scratch;
    simulated_install(scratch.dir, block.text);
}

// The source tree without its build folder, as a reader's checkout is:
// writable, even where the tree it is copied from is not.
inline void copy_of_the_tree(fs::path const& to)
{
    fs::create_directories(to);
    Outcome const copied = run(to,
        { "sh", "-c",
            "cd \"$0\" && tar --exclude=./build -cf - . | (cd \"$1\" && tar -xf -) && chmod -R u+w \"$1\"",
            SOURCE_DIR, to.string() });
    ASSERT_EQ(copied.status, 0) << copied.err;
}

// The release that the release test made, which the download blocks use.
inline fs::path release_folder()
{
    return fs::path(BUILD_DIR) / "release-test" / "a" / "build" / "release";
}

// A file of that release, copied into dir as a user downloads it.
inline void download(fs::path const& dir, std::string const& name)
{
    fs::copy_file(release_folder() / name, dir / name);
}

// The files a rebuilder starts from, downloaded into dir.
inline void download_for_a_rebuild(fs::path const& dir)
{
    for (char const* file : { "SHA256SUMS", "booklet-" BOOKLET_VERSION ".buildinfo",
             "booklet-" BOOKLET_VERSION ".tar.gz" })
        download(dir, file);
}

// A row that takes the release is in the release's tier, whose tests run
// after the release test; marked otherwise, it could run before it.
#define NEED_RELEASE()                                                                             \
    if (std::string(testing::UnitTest::GetInstance()->current_test_suite()->name())                \
            .starts_with("DocsFromTheRelease/")                                                    \
        == false)                                                                                  \
        FAIL() << "a row that takes the release must be marked so (release = true)";               \
    if (!fs::exists(release_folder() / "SHA256SUMS"))                                              \
        SKIP_OR_FAIL("there is no release: Release.TwoBuildsOfOneCommitAreTheSameBytes makes it "  \
                     "in a git checkout");

// A fresh booklet in dir, whose document is given back with changes.
inline std::string fresh_document(fs::path const& dir)
{
    EXPECT_EQ(run_booklet(dir).status, 0);
    return read_file(dir / "yea.tex");
}

inline std::string replaced(std::string text, std::string const& what, std::string const& with)
{
    std::size_t const at = text.find(what);
    EXPECT_NE(at, std::string::npos) << "no " << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// The block, added to the preamble where the paragraph that leads into it
// says: right before or right after \usepackage{contest}. A document that
// moves the block moves it here too.
inline std::string with_preamble(std::string const& document, Block const& lines)
{
    std::string const load = "\\usepackage{contest}\n";
    std::string const lead = std::regex_replace(lines.lead, std::regex(R"(\*)"), ""); // bold
    bool const before = lead.find("before `\\usepackage{contest}`") != std::string::npos;
    bool const after = lead.find("after `\\usepackage{contest}`") != std::string::npos;
    EXPECT_NE(before, after) << "the text does not say where the block goes: " << lines.lead;
    return replaced(document, load, before ? lines.text + load : load + lines.text);
}

// The document's own answer line, line 4, replaced by the block.
inline std::string with_answer_line(std::string const& document, Block const& line)
{
    std::size_t const at = document.find("\\newcommand{\\answer}");
    EXPECT_NE(at, std::string::npos) << "the document defines no \\answer";
    std::size_t const end = document.find('\n', at);
    return std::string(document).replace(at, end + 1 - at, line.text);
}

// The block as a line of the document's own, right after line 4.
inline std::string with_line_after_answer(std::string document, Block const& line)
{
    std::size_t const line4 = document.find('\n', document.find("\\newcommand{\\answer}"));
    return document.insert(line4 + 1, line.text);
}

inline std::string const first_slot = "\\prob{Problem 1}\n\n\n\n\\answer{}{}{}{}{}\n";

// The page as a reader sees it, through pdftotext: "-raw" in the order it
// was set, "-layout" line by line as it stands on the page; from the first
// page to the last, or all of them.
inline std::string page_text(fs::path const& dir, std::string const& pdf,
    std::string const& mode = "", int first = 0, int last = 0)
{
    std::vector<std::string> argv { "pdftotext" };
    if (!mode.empty())
        argv.push_back(mode);
    if (first > 0)
        argv.insert(argv.end(), { "-f", std::to_string(first), "-l", std::to_string(last) });
    argv.insert(argv.end(), { pdf, "-" });
    return run(dir, argv).out;
}

inline std::string text_of(fs::path const& dir, std::string const& pdf)
{
    return page_text(dir, pdf);
}

// The fonts a PDF embeds, as pdffonts lists them.
inline std::string fonts_of(fs::path const& dir, std::string const& pdf)
{
    return run(dir, { "pdffonts", pdf }).out;
}

inline std::string without_white_space(std::string const& text)
{
    return std::regex_replace(text, std::regex(R"([ \t\r\n\f]+)"), "");
}

// Whether a line of the page, as pdftotext -layout gives it with each run of
// spaces made one, holds the text.
inline bool on_one_line(std::string const& layout, std::string const& text)
{
    std::istringstream lines(layout);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_replace(line, std::regex(" +"), " ").find(text) != std::string::npos)
            return true;
    return false;
}

// A problem whose page shows at once when fonts go wrong: brackets, braces,
// a slash, a root, a sum and bars, which lose or change their signs, and a
// line of choices with a negative one and a polynomial. In the accented
// one, names with accents and « », which OT1 has not.
inline std::string const mathematics_slot
    = "\\prob{Problem 1}\n\n"
      "Find $(a+b)/2$ and $\\{x\\}$ and $\\sqrt{2}$ and $\\sum_k k$ "
      "and $|x|$.\n\n\\answer{{-5}}{0}{5}{{x^2-1}}{{x^4-2x^3+5x-2}}\n";
inline std::string const accented_slot
    = "\\prob{Problem 1}\n\n"
      "Émile and Zoë ask « combien ? » for $(a+b)/2$ and $\\{x\\}$ "
      "and $\\sqrt{2}$ and $\\sum_k k$ and $|x|$.\n\n"
      "\\answer{{-5}}{0}{5}{{x^2-1}}{{x^4-2x^3+5x-2}}\n";

// What a reader must see of it: the signs as written, in the order they
// were set, and the sign of the first choice tight against its 5.
inline void expect_mathematics_read_right(
    fs::path const& dir, std::string const& pdf, bool accented = false)
{
    std::string const statement = accented
        ? "Émile and Zoë ask « combien ? » for (a + b)/2 and {x} and √2 and ∑k k and ∣x∣."
        : "Find (a + b)/2 and {x} and √2 and ∑k k and ∣x∣.";
    std::string const set = without_white_space(page_text(dir, pdf, "-raw", 1, 1));
    for (std::string const& text :
        { statement, std::string("(A) −5 (B) 0 (C) 5 (D) x2 − 1 (E) x4 − 2x3 + 5x − 2") })
        EXPECT_NE(set.find(without_white_space(text)), std::string::npos)
            << "the page of " << pdf << " does not read " << text << ":\n"
            << page_text(dir, pdf, "-raw", 1, 1);
    std::string const page = page_text(dir, pdf, "-layout", 1, 1);
    EXPECT_TRUE(on_one_line(page, "(A) −5 (B) 0 (C) 5")) << "the page of " << pdf << " reads:\n"
                                                         << page;
}

inline int pages_of(fs::path const& dir, std::string const& pdf)
{
    return std::stoi(field(run(dir, { "pdfinfo", pdf }).out, "Pages"));
}

// A PDF's pages drawn at the given dots an inch, pixel by pixel: every page,
// or the first only.
struct Pixel {
    int y; // the row, from the top
    unsigned char r, g, b;
};
template <class Visit>
inline void each_pixel(
    fs::path const& dir, std::string const& pdf, int resolution, bool first_only, Visit visit)
{
    int const pages = first_only ? 1 : pages_of(dir, pdf);
    for (int page = 1; page <= pages; ++page) {
        Outcome const drawn = run(dir,
            { "pdftoppm", "-r", std::to_string(resolution), "-f", std::to_string(page), "-l",
                std::to_string(page), "-singlefile", pdf, "drawn" });
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        // A binary PPM: "P6", the width, the height and 255, each after white
        // space, one more byte, then three bytes a pixel.
        std::istringstream image(read_file(dir / "drawn.ppm"));
        std::string magic;
        int width = 0, height = 0, top = 0;
        image >> magic >> width >> height >> top;
        image.get();
        ASSERT_EQ(magic, "P6");
        for (int at = 0; at < width * height; ++at) {
            unsigned char rgb[3];
            if (!image.read(reinterpret_cast<char*>(rgb), 3))
                break;
            visit(Pixel { at / width, rgb[0], rgb[1], rgb[2] });
        }
    }
}

// A colour of the package, in 0 to 255 a channel.
struct Rgb {
    int r, g, b;
};
inline std::ostream& operator<<(std::ostream& os, Rgb const& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The colour the package defines under that name, as its expected copy
// defines it: \definecolor{NAME}{rgb}{0.0, 0.2, 0.4} or {RGB}{45,0,90}.
inline Rgb package_colour(std::string const& name)
{
    std::string const package = read_file(fs::path(EXPECTED_DIR) / "contest.sty");
    std::smatch found;
    if (!std::regex_search(package, found,
            std::regex("\\\\definecolor\\{" + name
                + "\\}\\{(rgb|RGB)\\}\\{ *([0-9.]+), *([0-9.]+), *([0-9.]+)\\}"))) {
        ADD_FAILURE() << "the package defines no colour " << name;
        return { -1000, -1000, -1000 };
    }
    double const scale = found[1] == "rgb" ? 255 : 1;
    auto channel = [&](int i) { return int(std::stod(found[i + 2]) * scale + 0.5); };
    return { channel(0), channel(1), channel(2) };
}

// The colour of the headings, \sectioncolor, as the package sets it with
// the option lucky or without it.
inline Rgb heading_colour(bool lucky = false)
{
    std::string const package = read_file(fs::path(EXPECTED_DIR) / "contest.sty");
    std::regex const named(R"(\\newcommand\{\\sectioncolor\}\{([A-Za-z]+)\})");
    std::vector<std::string> names;
    for (auto at = std::sregex_iterator(package.begin(), package.end(), named);
         at != std::sregex_iterator(); ++at)
        names.push_back((*at)[1]);
    if (names.size() != 2) {
        ADD_FAILURE() << "the package does not set \\sectioncolor once for each option";
        return { -1000, -1000, -1000 };
    }
    return package_colour(names[lucky ? 0 : 1]);
}

// Whether a pixel is in the colour or in what smoothing its edges on white
// leaves of it: on the line from the colour to white, in its darker half,
// where no grey comes near (a grey is at least 30 from that half of the
// line of either heading colour).
inline bool in_colour(Pixel const& p, Rgb const& c)
{
    double const d[3] = { 255.0 - c.r, 255.0 - c.g, 255.0 - c.b };
    double const q[3] = { double(p.r - c.r), double(p.g - c.g), double(p.b - c.b) };
    double const length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double const t = length == 0 ? 0 : (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / length;
    if (t < -0.05 || t > 0.5)
        return false;
    double off = 0;
    for (int i = 0; i < 3; ++i)
        off += (q[i] - t * d[i]) * (q[i] - t * d[i]);
    return off <= 16 * 16;
}

// How many pixels of a PDF's first page, drawn at 100 dots an inch (or the
// resolution given), are in the colour (in_colour).
inline int pixels_in(
    fs::path const& dir, std::string const& pdf, Rgb const& colour, int resolution = 100)
{
    int count = 0;
    each_pixel(dir, pdf, resolution, true, [&](Pixel const& p) { count += in_colour(p, colour); });
    return count;
}

// The colours most drawn on the first page (or every page) but white, black
// and grey, with their counts, to say in a failure what was found in place of a colour.
inline std::string colours_on(
    fs::path const& dir, std::string const& pdf, int resolution = 100, bool first_only = true)
{
    std::map<std::tuple<int, int, int>, int> counts;
    each_pixel(dir, pdf, resolution, first_only, [&](Pixel const& p) {
        if (std::max({ p.r, p.g, p.b }) - std::min({ p.r, p.g, p.b }) > 24)
            ++counts[{ p.r / 8 * 8, p.g / 8 * 8, p.b / 8 * 8 }];
    });
    std::vector<std::pair<int, std::tuple<int, int, int>>> most;
    for (auto const& [colour, count] : counts)
        most.push_back({ count, colour });
    std::sort(most.rbegin(), most.rend());
    std::ostringstream said;
    for (std::size_t i = 0; i < std::min<std::size_t>(most.size(), 5); ++i)
        said << (i ? ", " : "") << "(" << std::get<0>(most[i].second) << ", "
             << std::get<1>(most[i].second) << ", " << std::get<2>(most[i].second) << ") "
             << most[i].first << " pixels";
    return most.empty() ? "no colour but grey" : said.str();
}

// The first error of a TeX log, without its "! ".
inline std::string first_error(std::string const& log)
{
    std::smatch error;
    return std::regex_search(log, error, std::regex("\n! ([^\n]*)")) ? error[1].str() : "";
}

// Whether the run that should have made the job's PDF stopped; if so, says
// so, "[stopped]", with TeX's first error and the end of what the run
// printed.
inline bool stopped(fs::path const& dir, Outcome const& made, std::string const& job)
{
    if (made.status == 0 && fs::exists(dir / (job + ".pdf")))
        return false;
    std::string const log = fs::exists(dir / (job + ".log")) ? read_file(dir / (job + ".log")) : "";
    ADD_FAILURE() << "[stopped] " << job << ", " << made.status << ": " << first_error(log) << "\n"
                  << made.out.substr(
                         made.out.size() - std::min<std::size_t>(made.out.size(), 1500));
    return true;
}

// What the log says of a page that looks whole but is not: "[missing]" for
// a character that no font had, which the page leaves out without an error,
// and "[font]" for a font shape that another replaced.
inline void expect_nothing_lost_in(std::string const& log)
{
    std::smatch trouble;
    EXPECT_FALSE(std::regex_search(log, trouble, std::regex("Missing character[^\n]*")))
        << "[missing] " << trouble[0];
    EXPECT_FALSE(std::regex_search(log, trouble, std::regex("Font shape [^\n]* undefined")))
        << "[font] " << trouble[0];
}

// A key's marked answer: its \ansbold, and whether the package's own
// \ansbold stops on it or leaves it unbold, so that the guide's line for it
// is needed.
struct MarkedAnswer {
    char const* name;
    char const* mark;
    bool fails_without;
};

// How a key's marked answers are set and seen: by which engine; in what
// document, with the guide's line or without it; which pixels count as the
// heading colour, and how many more than the answer unmarked has; which
// fonts on the page are bold.
struct Marking {
    std::string engine;
    std::function<std::string(std::string const& answer, bool with_line)> document;
    std::function<int(fs::path const& dir, std::string const& pdf)> coloured;
    int more;
    std::regex bold;
};

// Each answer, marked with the line, typesets bold (a bold font on the page)
// and in the heading colour; where the line is needed, the package's own
// \ansbold stops or shows no bold, so that the case shows something.
inline void judge_marked_answers(
    fs::path const& dir, std::vector<MarkedAnswer> const& answers, Marking const& marking)
{
    for (MarkedAnswer const& answer : answers) {
        std::string const unmarked = std::regex_replace(
            answer.mark, std::regex(R"(^(\$?)\\ansbold\{(.*)\}(\$?)$)"), "$$$2$$");
        write_file(dir / "unmarked.tex", marking.document(unmarked, false));
        typeset(dir, marking.engine, "unmarked", "unmarked.tex");
        int const uncoloured = marking.coloured(dir, "unmarked.pdf");
        write_file(dir / "marked.tex", marking.document(answer.mark, true));
        typeset(dir, marking.engine, "marked", "marked.tex");
        EXPECT_GT(marking.coloured(dir, "marked.pdf"), uncoloured + marking.more)
            << answer.name << ": not in the heading colour: looked for " << heading_colour()
            << ", found " << colours_on(dir, "marked.pdf");
        std::string const fonts = run(dir, { "pdffonts", "marked.pdf" }).out;
        EXPECT_TRUE(std::regex_search(fonts, marking.bold)) << answer.name << ": not bold\n"
                                                            << fonts;
        if (!answer.fails_without)
            continue;
        write_file(dir / "package.tex", marking.document(answer.mark, false));
        Outcome const made = run(
            dir, { marking.engine, "-interaction=nonstopmode", "-halt-on-error", "package.tex" });
        EXPECT_TRUE(made.status != 0
            || !std::regex_search(run(dir, { "pdffonts", "package.pdf" }).out, marking.bold))
            << answer.name << ": the package alone marks it: the case shows nothing";
    }
}

// A fresh booklet with the block in its preamble where the text says, and
// the fixture in its first slot, typeset by the engine; the reader must see
// the mathematics as written.
inline void typesets_the_mathematics(Block const& block, std::string const& engine, bool accented,
    std::string const& more_preamble = "")
{
    NEED_TOOLS(engine.c_str(), "pdftotext");
    Scratch scratch;
    std::string document = with_preamble(fresh_document(scratch.dir), block);
    if (!more_preamble.empty())
        document = replaced(
            document, "\\usepackage{contest}\n", "\\usepackage{contest}\n" + more_preamble);
    document = replaced(document, first_slot, accented ? accented_slot : mathematics_slot);
    write_file(scratch.dir / "doc.tex", document);
    typeset(scratch.dir, engine, "doc", "doc.tex");
    expect_mathematics_read_right(scratch.dir, "doc.pdf", accented);
}

// The line of one problem whose choices are the given ones, as pdftotext
// -layout shows the first page.
inline std::string choices_page(fs::path const& dir, std::string const& document,
    std::string const& job, std::string const& choices, std::string* log = nullptr)
{
    write_file(dir / (job + ".tex"),
        replaced(document, first_slot, "\\prob{Problem 1}\n\nWhich one?\n\n" + choices));
    std::string const made = typeset(dir, "pdflatex", job, job + ".tex");
    if (log != nullptr)
        *log = made;
    return page_text(dir, job + ".pdf", "-layout", 1, 1);
}

// Choices long enough that the line of the document's own answer macro must
// break, and does so inside the last one.
inline std::string const long_choices
    = "\\answer{-5}{2x^5-3x^4+3x^3-x^2+x-10}{x^3+x^2-x-10}{x^4-2x^3+5x-2}{x^5+x^3-2x^2-3}\n";

// The pair as booklet.exe writes it: the Linux program's, with each line
// ending in a carriage return and a line feed (Windows/UnderWine.* holds
// booklet.exe to exactly that).
inline void windows_pair(fs::path const& dir)
{
    for (char const* name : { "yea.tex", "contest.sty" })
        write_file(dir / name,
            std::regex_replace(read_file(fs::path(EXPECTED_DIR) / name), std::regex("\n"), "\r\n"));
}

// A writer's folder for a paper with figures: a fresh booklet, and beside it
// examples/latexmkrc and, unless told otherwise, the stand-in modules, as
// the guide has the writer put them there. Written, not copied: a copy keeps
// the mode of a read-only source tree, and could not be written over.
inline void paper_folder(fs::path const& dir, bool modules = true)
{
    fresh_document(dir);
    if (modules)
        for (char const* module : { "olympiad.asy", "cse5.asy" })
            write_file(dir / module, read_file(fs::path(FIXTURES_DIR) / module));
    write_file(dir / "latexmkrc", read_file(fs::path(EXAMPLES_DIR) / "latexmkrc"));
}

// The contest paper of the fixtures, written as real material is, in dir
// beside a fresh contest.sty, the stand-in modules and examples/latexmkrc,
// with the block (if any) added to its preamble where the text says, and
// the changes given made to it; over an earlier one, as a writer edits it,
// a second or more after the last run: latexmk takes a figure's file that
// the next run writes in the same second, at the same size, as unchanged,
// and draws it no more.
inline void real_paper(fs::path const& dir, Block const* block = nullptr,
    std::vector<std::pair<std::string, std::string>> const& changes = {})
{
    if (fs::exists(dir / "contest-paper.tex"))
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    paper_folder(dir);
    std::string paper = read_file(fs::path(FIXTURES_DIR) / "contest-paper.tex");
    if (block != nullptr)
        paper = with_preamble(paper, *block);
    for (auto const& [what, with] : changes)
        paper = replaced(paper, what, with);
    write_file(dir / "contest-paper.tex", paper);
}

// latexmk with the example set-up, as the guide runs it, with no display to
// draw on, as on a server.
inline Outcome latexmk(fs::path const& dir, std::vector<std::string> const& options = {})
{
    std::vector<std::string> argv { "env", "-u", "DISPLAY", "latexmk", "-pdf",
        "-interaction=nonstopmode" };
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("contest-paper.tex");
    return run(dir, argv);
}

// The first line of each page of a PDF, as pdftotext -layout sets it.
inline std::vector<std::string> first_lines(fs::path const& dir, std::string const& pdf)
{
    std::vector<std::string> found;
    int const pages = pages_of(dir, pdf);
    for (int page = 1; page <= pages; ++page) {
        std::istringstream lines(page_text(dir, pdf, "-layout", page, page));
        std::string first;
        while (std::getline(lines, first) && first.find_first_not_of(" \f") == std::string::npos) {
        }
        found.push_back(first);
    }
    return found;
}

// The pages of a PDF that do not begin with a heading, "Problem 7" or
// "Problems 6-10", each with the line it begins with.
inline std::string pages_not_begun_by_a_heading(fs::path const& dir, std::string const& pdf)
{
    std::string found;
    std::vector<std::string> const lines = first_lines(dir, pdf);
    for (std::size_t page = 0; page < lines.size(); ++page)
        if (!std::regex_search(lines[page], std::regex(R"(^[ \f]*Problems? [0-9]+(-[0-9]+)? *$)")))
            found += "page " + std::to_string(page + 1) + ": " + lines[page] + "\n";
    return found;
}

// The round headings, "Problems 6-10", that begin a page of a PDF.
inline std::string rounds_begun_on_a_page(fs::path const& dir, std::string const& pdf)
{
    std::string found;
    for (std::string const& line : first_lines(dir, pdf))
        if (std::regex_search(line, std::regex(R"(^[ \f]*Problems [0-9]+-[0-9]+ *$)")))
            found += std::regex_replace(line, std::regex(R"(^[ \f]+| +$)"), "") + "\n";
    return found;
}

// The pixels of vivid colours (blue, red, magenta, green, as cse5 draws
// by default) on every page, but the headings' own colour, whichever the
// package gives them; black and grey have none.
inline int vivid_pixels(fs::path const& dir, std::string const& pdf)
{
    Rgb const headings[] = { heading_colour(false), heading_colour(true) };
    int count = 0;
    each_pixel(dir, pdf, 50, false, [&](Pixel const& p) {
        count += std::max({ p.r, p.g, p.b }) - std::min({ p.r, p.g, p.b }) > 120
            && !in_colour(p, headings[0]) && !in_colour(p, headings[1]);
    });
    return count;
}

// What a check of black figures says it found where it found colour.
inline std::string vivid_found(fs::path const& dir, std::string const& pdf)
{
    return "looked for no vivid colour but the headings' " +
        [] {
            std::ostringstream os;
            os << heading_colour(false) << " or " << heading_colour(true);
            return os.str();
        }()
        + "; found " + colours_on(dir, pdf, 50, false);
}

// The underlines of the first page: the runs of rows, drawn at 300 dots an
// inch, in which a dark stroke goes on for two thirds of an inch, far
// longer than any letter's.
inline int rules_on_the_first_page(fs::path const& dir, std::string const& pdf)
{
    int rules = 0, run = 0, last_row = -2;
    bool ruled_row = false;
    int row = -1;
    each_pixel(dir, pdf, 300, true, [&](Pixel const& p) {
        if (p.y != row) {
            if (ruled_row) {
                rules += last_row != row - 1;
                last_row = row;
            }
            row = p.y;
            run = 0;
            ruled_row = false;
        }
        run = std::max({ p.r, p.g, p.b }) < 128 ? run + 1 : 0;
        ruled_row = ruled_row || run >= 200;
    });
    return rules;
}

// Whether the check fails, with a failure whose message names the
// behaviour (a tag such as "[text]", or the run's own error); the failures
// are caught, not reported. Needs <gtest/gtest-spi.h>.
template <class Check>
testing::AssertionResult fails_naming(Check const& check, std::string const& behaviour)
{
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter catching(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        check();
    }
    std::string messages;
    for (int i = 0; i < failures.size(); ++i) {
        std::string const message = failures.GetTestPartResult(i).message();
        if (message.find(behaviour) != std::string::npos)
            return testing::AssertionSuccess();
        messages += message + "\n";
    }
    return testing::AssertionFailure() << "no failure names " << behaviour << ":\n" << messages;
}

// The characters of a UTF-8 text, by their Unicode numbers, and back.
inline std::vector<char32_t> characters(std::string const& text)
{
    std::vector<char32_t> found;
    for (std::size_t at = 0; at < text.size();) {
        unsigned char const lead = text[at];
        int const length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7f >> length);
        for (int i = 1; i < length && at + i < text.size(); ++i)
            c = (c << 6) | (text[at + i] & 0x3f);
        found.push_back(c);
        at += length;
    }
    return found;
}

inline std::string utf8(char32_t c)
{
    if (c < 0x80)
        return std::string(1, char(c));
    if (c < 0x800)
        return { char(0xc0 | c >> 6), char(0x80 | (c & 0x3f)) };
    if (c < 0x10000)
        return { char(0xe0 | c >> 12), char(0x80 | (c >> 6 & 0x3f)), char(0x80 | (c & 0x3f)) };
    return { char(0xf0 | c >> 18), char(0x80 | (c >> 12 & 0x3f)), char(0x80 | (c >> 6 & 0x3f)),
        char(0x80 | (c & 0x3f)) };
}

// What draws nothing of its own: white space (the ideographic space among
// it), the non-joiner of Persian words, and the marks of direction that
// pdftotext puts around text set from the right. A reader's copy of the
// page need not hold them, and the checks leave them out of both sides.
inline bool unseen(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0xa0 || c == 0x3000
        || c == 0x200c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e);
}

// The marks above and below Arabic letters, which XeTeX's PDF draws in
// place with no text of their own: pdftotext reads مرحلهٔ as مرحله, and
// these checks cannot see them.
inline bool arabic_mark(char32_t c)
{
    return (c >= 0x64b && c <= 0x65f) || c == 0x670;
}

// Arabic letters as the letters and marks they are made of, by Unicode's
// compatibility decomposition (perl's, which comes with TeX): a letter
// with its mark written as one character, and the joined forms (U+FB50 to
// U+FDFF, U+FE70 to U+FEFF) that some fonts' PDFs give a reader's copy in
// place of the letters. Without perl the table is empty, and the checks
// only stricter.
inline std::map<char32_t, std::string> const& arabic_decompositions()
{
    static std::map<char32_t, std::string> const table = [] {
        std::map<char32_t, std::string> found;
        Outcome const listed = run(SOURCE_DIR,
            { "perl", "-CSD", "-MUnicode::Normalize", "-e",
                "for my $c (0x600..0x6FF, 0xFB50..0xFDFF, 0xFE70..0xFEFE) {"
                " my $d = NFKD(chr $c); printf \"%X %s\\n\", $c, $d if $d ne chr $c }" });
        std::istringstream lines(listed.out);
        for (std::string code, text; lines >> code && std::getline(lines >> std::ws, text);)
            found[char32_t(std::stoul(code, nullptr, 16))] = text;
        return found;
    }();
    return table;
}

// The text as the checks compare it: without what draws nothing and the
// marks of Arabic letters, and each Arabic letter as it is made.
inline std::string seen(std::string const& text)
{
    std::string kept;
    for (char32_t c : characters(text)) {
        auto const made = arabic_decompositions().find(c);
        for (char32_t part :
            made == arabic_decompositions().end() ? std::vector { c } : characters(made->second))
            if (!unseen(part) && !arabic_mark(part))
                kept += utf8(part);
    }
    return kept;
}

inline std::string reversed(std::string const& text)
{
    std::vector<char32_t> letters = characters(text);
    std::string back;
    for (auto c = letters.rbegin(); c != letters.rend(); ++c)
        back += utf8(*c);
    return back;
}

inline int times_found(std::string const& text, std::string const& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The characters of the parts beyond ASCII that are not on the page, as
// seen() compares them.
inline std::string lost_from(std::string const& page, std::vector<std::string> const& parts)
{
    std::string const on_page = seen(page);
    std::string lost;
    for (std::string const& part : parts)
        for (char32_t c : characters(seen(part)))
            if (c > 0x7f && !unseen(c) && !arabic_mark(c)
                && on_page.find(utf8(c)) == std::string::npos
                && lost.find(utf8(c)) == std::string::npos)
                lost += utf8(c);
    return lost;
}

// Whether a line of the page, as pdftotext -layout sets it, ends in a word
// broken by a hyphen, the letter before it one of those from first to last
// (a script's letters), as the language's hyphenation breaks words.
inline bool hyphenated(std::string const& layout, char32_t first, char32_t last)
{
    std::istringstream lines(layout);
    for (std::string line; std::getline(lines, line);) {
        line = std::regex_replace(line, std::regex(" +$"), "");
        if (line.size() < 3 || line.back() != '-')
            continue;
        std::vector<char32_t> const points = characters(line.substr(0, line.size() - 1));
        if (!points.empty() && points.back() >= first && points.back() <= last)
            return true;
    }
    return false;
}

// A mutation of a writer's lines: a part of them changed into another text,
// or (instead is nullptr) the line that holds the part left out; and the
// behaviour whose check must then fail, named as the check's failure names
// it (a tag such as "[footnote]", or TeX's own error).
struct Mutation {
    char const* name;
    std::string part;
    char const* instead;
    char const* caught_by;
};

// The lines without the line that holds the part.
inline std::string left_out(std::string const& lines, std::string const& part)
{
    std::size_t const at = lines.find(part);
    EXPECT_NE(at, std::string::npos) << "no " << part;
    if (at == std::string::npos)
        return lines;
    std::size_t const start
        = lines.rfind('\n', at) == std::string::npos ? 0 : lines.rfind('\n', at) + 1;
    return std::string(lines).erase(start, lines.find('\n', at) + 1 - start);
}

// The lines with the part changed, or its line left out, as the mutation says.
inline std::string mutated(std::string const& lines, Mutation const& mutation)
{
    if (mutation.instead == nullptr)
        return left_out(lines, mutation.part);
    std::size_t const at = lines.find(mutation.part);
    EXPECT_NE(at, std::string::npos) << mutation.name << ": no " << mutation.part;
    return at == std::string::npos
        ? lines
        : std::string(lines).replace(at, mutation.part.size(), mutation.instead);
}

// A block of a document, named by its file and first line, and what runs it
// or why it is not run here.
struct Row {
    char const* name;
    char const* file;
    char const* first_line;
    void (*check)(Block const&);
    char const* excused = nullptr; // why it is not run here, and what runs it
    bool release = false; // it takes the release that the release test makes
    // It sets a language of another script from the guide's lines, with that
    // language's TeX packages: it typesets, and is in the tex tier.
    bool script = false;
};

// The rows of each document, in the document's order.
std::vector<Row> readme_rows();
std::vector<Row> guide_rows();
// The guide's sections for writers in other scripts, which guide_rows()
// takes in: each script's rows in a file of their own.
std::vector<Row> guide_cyrillic_greek_rows();
std::vector<Row> guide_cjk_rtl_rows();
// The key section's lines that mark each answer once.
std::vector<Row> guide_key_rows();
std::vector<Row> windows_rows();
std::vector<Row> packaging_rows();
std::vector<Row> release_rows();
std::vector<Row> benchmark_rows();
