// Runs every shell and LaTeX block that README.md and docs/*.md give, as a
// reader would, in a scratch folder, and checks what the text around it
// promises; a block that cannot run here is in the table with its reason.
// Install lines run under apt's simulation. A block that is added, or
// changed in its first line, without a row fails: nothing in the documents
// goes unrun.

#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A fenced block of a document: its file, language and text, and the
// paragraph that leads into it, which says where the block goes.
struct Block {
    std::string file;
    std::string language;
    std::string text;
    std::string lead;
    std::string first_line() const { return text.substr(0, text.find('\n')); }
};

std::vector<Block> blocks_of(std::string const& file)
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

std::vector<Block> all_blocks()
{
    std::vector<Block> all = blocks_of("README.md");
    for (auto const& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "docs"))
        if (entry.path().extension() == ".md")
            for (Block const& block : blocks_of("docs/" + entry.path().filename().string()))
                all.push_back(block);
    return all;
}

// The block of that file whose first line this is.
Block block(std::string const& file, std::string const& first_line)
{
    for (Block const& block : blocks_of(file))
        if (block.first_line() == first_line)
            return block;
    ADD_FAILURE() << file << " has no block that starts with " << first_line;
    return {};
}

// Runs a shell block in dir, as sh does, with the environment given.
Outcome sh(fs::path const& dir, std::string const& text, std::vector<std::string> env = {})
{
    std::vector<std::string> argv { "env" };
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), { "sh", "-ec", text });
    return run(dir, argv);
}

// What installs a package runs under apt's simulation, which needs no root,
// with sudo left out: every package is found and nothing is refused.
void simulated_install(fs::path const& dir, std::string text)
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

// The source tree without its build folder, as a reader's checkout is:
// writable, even where the tree it is copied from is not.
void copy_of_the_tree(fs::path const& to)
{
    fs::create_directories(to);
    Outcome const copied = run(to,
        { "sh", "-c",
            "cd \"$0\" && tar --exclude=./build -cf - . | (cd \"$1\" && tar -xf -) && chmod -R u+w \"$1\"",
            SOURCE_DIR, to.string() });
    ASSERT_EQ(copied.status, 0) << copied.err;
}

// The release that the release test made, which the download blocks use.
fs::path release_folder()
{
    return fs::path(BUILD_DIR) / "release-test" / "a" / "build" / "release";
}

// A file of that release, copied into dir as a user downloads it.
void download(fs::path const& dir, std::string const& name)
{
    fs::copy_file(release_folder() / name, dir / name);
}

// The files a rebuilder starts from, downloaded into dir.
void download_for_a_rebuild(fs::path const& dir)
{
    for (char const* file : { "SHA256SUMS", "booklet-1.0.0.buildinfo", "booklet-1.0.0.tar.gz" })
        download(dir, file);
}

// A row that takes the release is in the release's tier, whose tests run
// after the release test; marked otherwise, it could run before it.
#define NEED_RELEASE()                                                                             \
    if (std::string(testing::UnitTest::GetInstance()->current_test_suite()->name())                \
            .starts_with("DocsFromTheRelease/")                                                    \
        == false)                                                                                  \
        FAIL() << "a row that takes the release must be marked so (release = true)";              \
    if (!fs::exists(release_folder() / "SHA256SUMS"))                                              \
        SKIP_OR_FAIL("there is no release: Release.TwoBuildsOfOneCommitAreTheSameBytes makes it "  \
                     "in a git checkout");

// A fresh booklet in dir, whose document is given back with changes.
std::string fresh_document(fs::path const& dir)
{
    EXPECT_EQ(run_booklet(dir).status, 0);
    return read_file(dir / "yea.tex");
}

std::string replaced(std::string text, std::string const& what, std::string const& with)
{
    std::size_t const at = text.find(what);
    EXPECT_NE(at, std::string::npos) << "no " << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// The block, added to the preamble where the paragraph that leads into it
// says: right before or right after \usepackage{contest}. A document that
// moves the block moves it here too.
std::string with_preamble(std::string const& document, Block const& lines)
{
    std::string const load = "\\usepackage{contest}\n";
    std::string const lead = std::regex_replace(lines.lead, std::regex(R"(\*)"), ""); // bold
    bool const before = lead.find("before `\\usepackage{contest}`") != std::string::npos;
    bool const after = lead.find("after `\\usepackage{contest}`") != std::string::npos;
    EXPECT_NE(before, after) << "the text does not say where the block goes: " << lines.lead;
    return replaced(document, load, before ? lines.text + load : load + lines.text);
}

// The document's own answer line, line 4, replaced by the block.
std::string with_answer_line(std::string const& document, Block const& line)
{
    std::size_t const at = document.find("\\newcommand{\\answer}");
    EXPECT_NE(at, std::string::npos) << "the document defines no \\answer";
    std::size_t const end = document.find('\n', at);
    return std::string(document).replace(at, end + 1 - at, line.text);
}

// The block as a line of the document's own, right after line 4.
std::string with_line_after_answer(std::string document, Block const& line)
{
    std::size_t const line4 = document.find('\n', document.find("\\newcommand{\\answer}"));
    return document.insert(line4 + 1, line.text);
}

std::string const first_slot = "\\prob{Problem 1}\n\n\n\n\\answer{}{}{}{}{}\n";

// The page as a reader sees it, through pdftotext: "-raw" in the order it
// was set, "-layout" line by line as it stands on the page; from the first
// page to the last, or all of them.
std::string page_text(fs::path const& dir, std::string const& pdf, std::string const& mode = "",
    int first = 0, int last = 0)
{
    std::vector<std::string> argv { "pdftotext" };
    if (!mode.empty())
        argv.push_back(mode);
    if (first > 0)
        argv.insert(argv.end(), { "-f", std::to_string(first), "-l", std::to_string(last) });
    argv.insert(argv.end(), { pdf, "-" });
    return run(dir, argv).out;
}

std::string text_of(fs::path const& dir, std::string const& pdf)
{
    return page_text(dir, pdf);
}

std::string without_white_space(std::string const& text)
{
    return std::regex_replace(text, std::regex(R"([ \t\r\n\f]+)"), "");
}

// Whether a line of the page, as pdftotext -layout gives it with each run of
// spaces made one, holds the text.
bool on_one_line(std::string const& layout, std::string const& text)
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
std::string const mathematics_slot
    = "\\prob{Problem 1}\n\n"
      "Find $(a+b)/2$ and $\\{x\\}$ and $\\sqrt{2}$ and $\\sum_k k$ "
      "and $|x|$.\n\n\\answer{{-5}}{0}{5}{{x^2-1}}{{x^4-2x^3+5x-2}}\n";
std::string const accented_slot = "\\prob{Problem 1}\n\n"
                                  "Émile and Zoë ask « combien ? » for $(a+b)/2$ and $\\{x\\}$ "
                                  "and $\\sqrt{2}$ and $\\sum_k k$ and $|x|$.\n\n"
                                  "\\answer{{-5}}{0}{5}{{x^2-1}}{{x^4-2x^3+5x-2}}\n";

// What a reader must see of it: the signs as written, in the order they
// were set, and the sign of the first choice tight against its 5.
void expect_mathematics_read_right(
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

int pages_of(fs::path const& dir, std::string const& pdf)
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
void each_pixel(fs::path const& dir, std::string const& pdf, int resolution, bool first_only,
    Visit visit)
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

// How many pixels of a PDF's first page, drawn at 100 dots an inch, are in
// the heading colour, darkmidnightblue (rgb 0.0, 0.2, 0.4: 0, 51, 102 of
// 255), give or take what smoothing the edges leaves.
int pixels_in_heading_colour(fs::path const& dir, std::string const& pdf)
{
    int count = 0;
    each_pixel(dir, pdf, 100, true, [&count](Pixel const& p) {
        count += std::abs(p.r - 0) <= 8 && std::abs(p.g - 51) <= 8 && std::abs(p.b - 102) <= 8;
    });
    return count;
}

// A fresh booklet with the block in its preamble where the text says, and
// the fixture in its first slot, typeset by the engine; the reader must see
// the mathematics as written.
void typesets_the_mathematics(Block const& block, std::string const& engine, bool accented,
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
std::string choices_page(fs::path const& dir, std::string const& document, std::string const& job,
    std::string const& choices, std::string* log = nullptr)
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
std::string const long_choices
    = "\\answer{-5}{2x^5-3x^4+3x^3-x^2+x-10}{x^3+x^2-x-10}{x^4-2x^3+5x-2}{x^5+x^3-2x^2-3}\n";

// The pair as booklet.exe writes it: the Linux program's, with each line
// ending in a carriage return and a line feed (Windows/UnderWine.* holds
// booklet.exe to exactly that).
void windows_pair(fs::path const& dir)
{
    for (char const* name : { "yea.tex", "contest.sty" })
        write_file(dir / name,
            std::regex_replace(read_file(fs::path(EXPECTED_DIR) / name), std::regex("\n"), "\r\n"));
}

// The contest paper of the fixtures, written as real material is, in dir
// beside a fresh contest.sty, the stand-in modules and examples/latexmkrc,
// with the block (if any) added to its preamble where the text says, and
// the changes given made to it; over an earlier one, as a writer edits it.
void real_paper(fs::path const& dir, Block const* block = nullptr,
    std::vector<std::pair<std::string, std::string>> const& changes = {})
{
    fresh_document(dir);
    // Written, not copied: a copy keeps the mode of a read-only source tree,
    // and could not be written over.
    for (char const* module : { "olympiad.asy", "cse5.asy" })
        write_file(dir / module, read_file(fs::path(FIXTURES_DIR) / module));
    write_file(dir / "latexmkrc", read_file(fs::path(EXAMPLES_DIR) / "latexmkrc"));
    std::string paper = read_file(fs::path(FIXTURES_DIR) / "contest-paper.tex");
    if (block != nullptr)
        paper = with_preamble(paper, *block);
    for (auto const& [what, with] : changes)
        paper = replaced(paper, what, with);
    write_file(dir / "contest-paper.tex", paper);
}

// latexmk with the example set-up, as the guide runs it, with no display to
// draw on, as on a server.
Outcome latexmk(fs::path const& dir, std::vector<std::string> const& options = {})
{
    std::vector<std::string> argv { "env", "-u", "DISPLAY", "latexmk", "-pdf",
        "-interaction=nonstopmode" };
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("contest-paper.tex");
    return run(dir, argv);
}


// The first line of each page of a PDF, as pdftotext -layout sets it.
std::vector<std::string> first_lines(fs::path const& dir, std::string const& pdf)
{
    std::vector<std::string> found;
    int const pages = pages_of(dir, pdf);
    for (int page = 1; page <= pages; ++page) {
        std::istringstream lines(page_text(dir, pdf, "-layout", page, page));
        std::string first;
        while (std::getline(lines, first) && first.find_first_not_of(" \f") == std::string::npos) { }
        found.push_back(first);
    }
    return found;
}

// The pages of a PDF that do not begin with a heading, "Problem 7" or
// "Problems 6-10", each with the line it begins with.
std::string pages_not_begun_by_a_heading(fs::path const& dir, std::string const& pdf)
{
    std::string found;
    std::vector<std::string> const lines = first_lines(dir, pdf);
    for (std::size_t page = 0; page < lines.size(); ++page)
        if (!std::regex_search(lines[page], std::regex(R"(^[ \f]*Problems? [0-9]+(-[0-9]+)? *$)")))
            found += "page " + std::to_string(page + 1) + ": " + lines[page] + "\n";
    return found;
}

// The round headings, "Problems 6-10", that begin a page of a PDF.
std::string rounds_begun_on_a_page(fs::path const& dir, std::string const& pdf)
{
    std::string found;
    for (std::string const& line : first_lines(dir, pdf))
        if (std::regex_search(line, std::regex(R"(^[ \f]*Problems [0-9]+-[0-9]+ *$)")))
            found += std::regex_replace(line, std::regex(R"(^[ \f]+| +$)"), "") + "\n";
    return found;
}

// The pixels of vivid colours (blue, red, magenta, green, as cse5 draws
// by default) on every page; the headings' dark blue and purple are not
// vivid, and black and grey have none.
int vivid_pixels(fs::path const& dir, std::string const& pdf)
{
    int count = 0;
    each_pixel(dir, pdf, 50, false, [&count](Pixel const& p) {
        count += std::max({ p.r, p.g, p.b }) - std::min({ p.r, p.g, p.b }) > 120;
    });
    return count;
}

// The underlines of the first page: the runs of rows, drawn at 300 dots an
// inch, in which a dark stroke goes on for two thirds of an inch, far
// longer than any letter's.
int rules_on_the_first_page(fs::path const& dir, std::string const& pdf)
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

struct Row {
    char const* name;
    char const* file;
    char const* first_line;
    void (*check)(Block const&);
    char const* excused = nullptr; // why it is not run here, and what runs it
    bool release = false; // it takes the release that the release test makes
};

// The rows, in the documents' order.
Row const rows[] = {
    { "RunOnWindows", "docs/windows.md", "C:\\Users\\me\\booklet-1.0.0-windows-x86_64\\booklet.exe",
        nullptr, "a Windows command: Windows/UnderWine.* runs booklet.exe under wine" },
    { "UnpackOnANewAccount", "README.md",
        "mkdir -p ~/.local && tar -xzf booklet-1.0.0-linux-x86_64.tar.gz --strip-components=1 -C "
        "~/.local",
        [](Block const& block) {
            NEED_RELEASE();
            Scratch scratch;
            download(scratch.dir, "booklet-1.0.0-linux-x86_64.tar.gz");
            fs::create_directory(scratch.dir / "home"); // with no .local yet
            Outcome const result
                = sh(scratch.dir, block.text, { "HOME=" + (scratch.dir / "home").string() });
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_TRUE(fs::exists(scratch.dir / "home/.local/bin/booklet"));
            EXPECT_TRUE(fs::exists(scratch.dir / "home/.local/share/man/man1/booklet.1"));
        },
        nullptr, true },
    { "InstallTheDebianPackage", "README.md", "apt-get install ./booklet_1.0.0_amd64.deb",
        [](Block const& block) {
            NEED_RELEASE();
            Scratch scratch;
            download(scratch.dir, "booklet_1.0.0_amd64.deb");
            simulated_install(scratch.dir, block.text);
        },
        nullptr, true },
    { "BuildAndRun", "README.md",
        "script/setup && cmake -S . -B build && cmake --build build && mkdir -p my-contest && (cd "
        "my-contest && ../build/booklet)",
        [](Block const& block) {
            Scratch scratch;
            copy_of_the_tree(scratch.dir / "tree");
            Outcome const result = sh(scratch.dir / "tree", block.text);
            ASSERT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_TRUE(matches_expected(scratch.dir / "tree/my-contest/yea.tex", "yea.tex"));
            EXPECT_TRUE(
                matches_expected(scratch.dir / "tree/my-contest/contest.sty", "contest.sty"));
        } },
    { "InstallTheBuildTools", "README.md",
        "sudo apt-get install --no-install-recommends g++ cmake make",
        [](Block const& block) {
            Scratch scratch;
            simulated_install(scratch.dir, block.text);
        } },
    { "InstallIntoAPrefix", "docs/packaging.md",
        "cmake -S . -B build && cmake --build build && cmake --install build --strip --prefix "
        "~/.local",
        [](Block const& block) {
            Scratch scratch;
            copy_of_the_tree(scratch.dir / "tree");
            fs::create_directory(scratch.dir / "home");
            Outcome const result = sh(
                scratch.dir / "tree", block.text, { "HOME=" + (scratch.dir / "home").string() });
            ASSERT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_TRUE(fs::exists(scratch.dir / "home/.local/bin/booklet"));
            EXPECT_TRUE(fs::exists(scratch.dir / "home/.local/share/man/man1/booklet.1"));
        } },
    { "InstallTeX", "README.md",
        "sudo apt-get install --no-install-recommends texlive-latex-base texlive-latex-recommended "
        "texlive-latex-extra \\",
        [](Block const& block) {
            Scratch scratch;
            simulated_install(scratch.dir, block.text);
        } },
    { "InstallTheOtherEngines", "README.md",
        "sudo apt-get install --no-install-recommends texlive-xetex texlive-luatex",
        [](Block const& block) {
            Scratch scratch;
            simulated_install(scratch.dir, block.text);
        } },
    { "Typeset", "README.md", "pdflatex yea.tex                      # or: latexmk -pdf yea.tex",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "latexmk", "pdfinfo");
            Scratch scratch;
            fresh_document(scratch.dir);
            Outcome const result = sh(scratch.dir, block.text);
            EXPECT_EQ(result.status, 0) << result.out;
            EXPECT_EQ(field(run(scratch.dir, { "pdfinfo", "yea.pdf" }).out, "Pages"), "5");
            // The alternative in its comment does the same.
            fs::remove(scratch.dir / "yea.pdf");
            Outcome const made = sh(scratch.dir, "latexmk -pdf yea.tex");
            EXPECT_EQ(made.status, 0) << made.out << made.err;
            EXPECT_TRUE(fs::exists(scratch.dir / "yea.pdf"));
        } },
    // The statement on the middle line stands on a line of its own, between
    // the heading and the choices.
    { "AFilledInSlot", "README.md", "\\prob{Problem 1}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            write_file(scratch.dir / "yea.tex",
                replaced(fresh_document(scratch.dir), first_slot, block.text));
            typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
            EXPECT_NE(text_of(scratch.dir, "yea.pdf")
                          .find("Problem 1\nWhat is the sum of the first ten odd positive "
                                "integers?\n(A) 50"),
                std::string::npos)
                << text_of(scratch.dir, "yea.pdf");
        } },
    // \\emph in italics (an italic text font embedded) with the line, and
    // not without it; \\uline and \\myuline still draw their rules.
    { "EmphasisInItalics", "docs/guide.md", "\\normalem",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdffonts", "pdftoppm");
            std::regex const italic(R"(\+CMTI[0-9]+ )");
            for (bool const with : { false, true }) {
                Scratch scratch;
                real_paper(scratch.dir, with ? &block : nullptr);
                typeset(scratch.dir, "pdflatex", "contest-paper", "contest-paper.tex");
                std::string const fonts = run(scratch.dir, { "pdffonts", "contest-paper.pdf" }).out;
                EXPECT_EQ(std::regex_search(fonts, italic), with)
                    << (with ? "with" : "without") << " the line:\n"
                    << fonts;
            }
            std::string const underlined = "\\prob{Problem 1}\n\nRead \\uline{the underlined "
                                           "words} and then\n\n\\myuline{the stated number} "
                                           "aloud.\n\n\\answer{1}{2}{3}{4}{5}\n";
            Scratch scratch;
            std::string const document = with_preamble(fresh_document(scratch.dir), block);
            write_file(scratch.dir / "plain.tex",
                replaced(document, first_slot,
                    std::regex_replace(underlined, std::regex(R"(\\(my)?uline)"), "")));
            typeset(scratch.dir, "pdflatex", "plain", "plain.tex");
            EXPECT_EQ(rules_on_the_first_page(scratch.dir, "plain.pdf"), 0)
                << "a page without underlines shows rules: the case shows nothing";
            write_file(scratch.dir / "ruled.tex", replaced(document, first_slot, underlined));
            typeset(scratch.dir, "pdflatex", "ruled", "ruled.tex");
            EXPECT_EQ(rules_on_the_first_page(scratch.dir, "ruled.pdf"), 2);
            typesets_the_mathematics(block, "pdflatex", false);
        } },
    // A4 pages, and the mathematics unharmed.
    { "A4Paper", "docs/guide.md", "\\geometry{a4paper}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdfinfo", "pdftotext");
            Scratch scratch;
            write_file(scratch.dir / "yea.tex", with_preamble(fresh_document(scratch.dir), block));
            typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
            std::string const info = run(scratch.dir, { "pdfinfo", "yea.pdf" }).out;
            EXPECT_EQ(field(info, "Page size"), "595.276 x 841.89 pts (A4)");
            EXPECT_EQ(field(info, "Pages"), "5");
            typesets_the_mathematics(block, "pdflatex", false);
        } },
    { "ATitle", "docs/guide.md", "\\titulate{Winter Invitational 2026}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdfinfo", "pdffonts");
            Scratch scratch;
            write_file(scratch.dir / "yea.tex",
                replaced(fresh_document(scratch.dir), "\\begin{document}\n",
                    "\\begin{document}\n" + block.text));
            typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
            // A page of its own before the five rounds, in Alegreya.
            EXPECT_EQ(field(run(scratch.dir, { "pdfinfo", "yea.pdf" }).out, "Pages"), "6");
            EXPECT_NE(run(scratch.dir, { "pdffonts", "yea.pdf" }).out.find("Alegreya"),
                std::string::npos);
        } },
    // The copy that a second document takes is the document's own line 4.
    { "TheAnswerLine", "docs/guide.md",
        "\\newcommand{\\answer}[5]{\\vspace{0.2cm}$\\textbf{(A)}\\ #1 "
        "\\qquad\\textbf{(B)}\\ #2 \\qquad\\textbf{(C)}\\ #3 \\qquad\\textbf{(D)}\\ #4 "
        "\\qquad\\textbf{(E)}\\ #5$}",
        [](Block const& block) {
            std::istringstream document(read_file(fs::path(EXPECTED_DIR) / "yea.tex"));
            std::string line;
            for (int i = 0; i < 4; ++i)
                std::getline(document, line);
            EXPECT_EQ(block.text, line + "\n");
        } },
    // Braced choices: each whole and its sign tight, where the same choices
    // unbraced show the subtraction's spacing that the text warns of.
    { "BracedChoices", "docs/guide.md", "\\answer{{-5}}{0}{5}{{x^2-1}}{{x^4-2x^3+5x-2}}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            std::string const document = fresh_document(scratch.dir);
            std::string const unbraced
                = std::regex_replace(block.text, std::regex(R"(\{\{([^}]*)\}\})"), "{$1}");
            EXPECT_TRUE(on_one_line(
                choices_page(scratch.dir, document, "unbraced", unbraced), "(A) − 5 (B) 0"))
                << "unbraced, the minus is not spaced as a subtraction: the case shows nothing";
            EXPECT_TRUE(on_one_line(choices_page(scratch.dir, document, "braced", block.text),
                "(A) −5 (B) 0 (C) 5 (D) x2 − 1 (E) x4 − 2x3 + 5x − 2"))
                << page_text(scratch.dir, "braced.pdf", "-layout", 1, 1);
        } },
    // Choices too long for one line: the document's own line breaks inside
    // the last one, the variant only between two, each whole.
    { "ChoicesThatMayNotFit", "docs/guide.md",
        "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}{\\raggedright$\\textbf{(A)}\\ {#1}$\\qquad "
        "$\\textbf{(B)}\\ {#2}$\\qquad $\\textbf{(C)}\\ {#3}$\\qquad $\\textbf{(D)}\\ {#4}$\\qquad "
        "$\\textbf{(E)}\\ {#5}$\\par}}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            std::string const document = fresh_document(scratch.dir);
            EXPECT_FALSE(on_one_line(choices_page(scratch.dir, document, "plain", long_choices),
                "(E) x5 + x3 − 2x2 − 3"))
                << "the document's own line keeps the last choice whole: the case shows nothing";
            std::string log;
            std::string const page = choices_page(
                scratch.dir, with_answer_line(document, block), "variant", long_choices, &log);
            EXPECT_TRUE(on_one_line(page,
                "(A) −5 (B) 2x5 − 3x4 + 3x3 − x2 + x − 10 (C) x3 + x2 − x − 10 (D) x4 − 2x3 + 5x − 2"))
                << page;
            EXPECT_TRUE(on_one_line(page, "(E) x5 + x3 − 2x2 − 3")) << page;
            EXPECT_EQ(log.find("Overfull"), std::string::npos);
        } },
    // Five choices that are phrases: the one-formula line overflows, the
    // variant does not.
    { "LongChoices", "docs/guide.md",
        "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}\\textbf{(A)}\\ #1\\par\\textbf{(B)}\\ "
        "#2\\par\\textbf{(C)}\\ #3\\par\\textbf{(D)}\\ #4\\par\\textbf{(E)}\\ #5\\par}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex");
            Scratch scratch;
            std::string const phrases
                = "\\answer{\\text{the number of its edges is even}}{\\text{the number of its "
                  "faces is odd}}{\\text{every face is a regular pentagon}}{\\text{no two "
                  "faces are parallel}}{\\text{none of the statements above holds}}\n";
            std::string const plain
                = replaced(fresh_document(scratch.dir), "\\answer{}{}{}{}{}\n", phrases);
            write_file(scratch.dir / "plain.tex", plain);
            EXPECT_NE(
                typeset(scratch.dir, "pdflatex", "plain", "plain.tex").find("Overfull \\hbox"),
                std::string::npos)
                << "five phrases fit on the plain answer line: the case shows nothing";
            // The variant takes text: the same phrases, without \text.
            std::string variant = with_answer_line(plain, block);
            variant = std::regex_replace(variant, std::regex(R"(\\text\{([^}]*)\})"), "$1");
            write_file(scratch.dir / "variant.tex", variant);
            EXPECT_EQ(typeset(scratch.dir, "pdflatex", "variant", "variant.tex").find("Overfull"),
                std::string::npos);
        } },
    // One problem with phrases, one to a line; the next problem's choices
    // still on one line.
    { "OneProblemWithLongChoices", "docs/guide.md",
        "\\newcommand{\\answerlines}[5]{\\par\\vspace{0.2cm}\\textbf{(A)}\\ #1\\par\\textbf{(B)}\\ "
        "#2\\par\\textbf{(C)}\\ #3\\par\\textbf{(D)}\\ #4\\par\\textbf{(E)}\\ #5\\par}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            std::string document = with_line_after_answer(fresh_document(scratch.dir), block);
            document = replaced(document, "\\answer{}{}{}{}{}\n",
                "\\answerlines{the number of its edges is even}{the number of its faces is "
                "odd}{every face is a regular pentagon}{no two faces are parallel}{none of the "
                "statements above holds}\n");
            document = replaced(document, "\\answer{}{}{}{}{}\n", "\\answer{1}{2}{3}{4}{5}\n");
            write_file(scratch.dir / "yea.tex", document);
            EXPECT_EQ(typeset(scratch.dir, "pdflatex", "yea", "yea.tex").find("Overfull"),
                std::string::npos);
            std::string const page = page_text(scratch.dir, "yea.pdf", "-layout", 1, 1);
            EXPECT_TRUE(on_one_line(page, "(A) the number of its edges is even")) << page;
            EXPECT_TRUE(on_one_line(page, "(E) none of the statements above holds")) << page;
            EXPECT_TRUE(on_one_line(page, "(A) 1 (B) 2 (C) 3 (D) 4 (E) 5")) << page;
        } },
    { "FourChoices", "docs/guide.md",
        "\\newcommand{\\answerfour}[4]{\\vspace{0.2cm}$\\textbf{(A)}\\ #1 \\qquad\\textbf{(B)}\\ #2 "
        "\\qquad\\textbf{(C)}\\ #3 \\qquad\\textbf{(D)}\\ #4$}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            std::string const page = choices_page(scratch.dir,
                with_line_after_answer(fresh_document(scratch.dir), block), "yea",
                "\\answerfour{12}{20}{24}{30}\n");
            EXPECT_TRUE(std::regex_search(
                page, std::regex(R"(\(A\) 12 +\(B\) 20 +\(C\) 24 +\(D\) 30 *\n)")))
                << page;
        } },
    // One file, two versions: the key has the solution, the students' has
    // not, and the mathematics is unharmed by the switch.
    { "AnswerKeySwitch", "docs/guide.md", "\\newif\\ifkey",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            std::string document = with_preamble(fresh_document(scratch.dir), block);
            document = replaced(document, first_slot,
                ::block("README.md", "\\prob{Problem 1}").text
                    + ::block("docs/guide.md", "\\ifkey").text);
            write_file(scratch.dir / "key.tex", document);
            write_file(scratch.dir / "students.tex", replaced(document, "\\keytrue", "\\keyfalse"));
            typeset(scratch.dir, "pdflatex", "key", "key.tex");
            typeset(scratch.dir, "pdflatex", "students", "students.tex");
            std::string const key = text_of(scratch.dir, "key.pdf");
            std::string const students = text_of(scratch.dir, "students.pdf");
            EXPECT_NE(key.find("Solution"), std::string::npos) << key;
            EXPECT_NE(key.find("the answer is (C) 100"), std::string::npos) << key;
            EXPECT_EQ(students.find("Solution"), std::string::npos) << students;
            EXPECT_NE(students.find("(A) 50"), std::string::npos) << students;
            typesets_the_mathematics(block, "pdflatex", false);
        } },
    { "TheSolutionInsideTheSwitch", "docs/guide.md", "\\ifkey", nullptr,
        "typeset with the switch above it, by Docs/EachBlock.RunsAsTheTextSays/AnswerKeySwitch" },
    // The key's right choice in the heading colour, the students' in black:
    // the same words on both pages, more glyphs in that colour on the key's.
    { "TheRightChoiceOnTheKey", "docs/guide.md",
        "\\answer{50}{55}{\\ifkey\\ansbold{100}\\else 100\\fi}{110}{121}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext", "pdftoppm");
            Scratch scratch;
            std::string document = with_preamble(
                fresh_document(scratch.dir), ::block("docs/guide.md", "\\newif\\ifkey"));
            document = replaced(
                document, first_slot, "\\prob{Problem 1}\n\nWhich one?\n\n" + block.text);
            write_file(scratch.dir / "key.tex", document);
            write_file(scratch.dir / "students.tex", replaced(document, "\\keytrue", "\\keyfalse"));
            int coloured[2] = { 0, 0 };
            int i = 0;
            for (char const* job : { "key", "students" }) {
                typeset(scratch.dir, "pdflatex", job, std::string(job) + ".tex");
                std::string const page
                    = page_text(scratch.dir, std::string(job) + ".pdf", "-layout", 1, 1);
                EXPECT_TRUE(on_one_line(page, "(A) 50 (B) 55 (C) 100 (D) 110 (E) 121")) << page;
                coloured[i++] = pixels_in_heading_colour(scratch.dir, std::string(job) + ".pdf");
            }
            EXPECT_GT(coloured[1], 0) << "no heading in the heading colour: the case shows nothing";
            EXPECT_GT(coloured[0], coloured[1]) << "the key's right choice is not in the colour";
        } },
    { "BothVersionsInOneCommand", "docs/guide.md",
        "pdflatex -jobname=yea-key yea.tex && pdflatex -jobname=yea-students "
        "'\\AtBeginDocument{\\keyfalse}\\input{yea.tex}'",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            std::string document = with_preamble(
                fresh_document(scratch.dir), ::block("docs/guide.md", "\\newif\\ifkey"));
            document = replaced(document, first_slot,
                ::block("README.md", "\\prob{Problem 1}").text
                    + ::block("docs/guide.md", "\\ifkey").text);
            write_file(scratch.dir / "yea.tex", document);
            Outcome const result = sh(scratch.dir, block.text);
            ASSERT_EQ(result.status, 0)
                << result.out.substr(result.out.size() > 2000 ? result.out.size() - 2000 : 0);
            std::string const key = text_of(scratch.dir, "yea-key.pdf");
            std::string const students = text_of(scratch.dir, "yea-students.pdf");
            EXPECT_NE(key.find("the answer is (C) 100"), std::string::npos) << key;
            EXPECT_EQ(students.find("Solution"), std::string::npos) << students;
            EXPECT_NE(students.find("(A) 50"), std::string::npos) << students;
        } },
    // Real problems whose figures and choices cross page ends: without the
    // line some page begins inside a problem, with it every page begins with
    // a heading, free-response problems among them; a problem longer than a
    // page still breaks, and runs past no page's foot.
    { "EachProblemKeptWhole", "docs/guide.md",
        R"(\newif\ifprobopen \newsavebox\probbox \newcommand\closeprob{\ifprobopen\par\egroup\ifdim\ht\probbox>\textheight\unvbox\probbox\else\box\probbox\fi\fi} \let\contestprob\prob \renewcommand\prob[1]{\closeprob\par\setbox\probbox\vbox\bgroup\probopentrue\contestprob{#1}} \let\contestroundheader\roundheader \renewcommand\roundheader[1]{\closeprob\contestroundheader{#1}} \AtEndDocument{\closeprob})",
        [](Block const& block) {
            NEED_TOOLS("latexmk", "pdflatex", "asy", "pdftotext", "pdfinfo");
            Scratch plain, kept;
            real_paper(plain.dir);
            Outcome made = latexmk(plain.dir);
            ASSERT_EQ(made.status, 0) << made.out;
            EXPECT_NE(pages_not_begun_by_a_heading(plain.dir, "contest-paper.pdf"), "")
                << "without the line every page begins with a heading: the case shows nothing";
            real_paper(kept.dir, &block);
            made = latexmk(kept.dir);
            ASSERT_EQ(made.status, 0) << made.out;
            EXPECT_EQ(pages_not_begun_by_a_heading(kept.dir, "contest-paper.pdf"), "");
            EXPECT_EQ(rounds_begun_on_a_page(kept.dir, "contest-paper.pdf"),
                "Problems 1-5\nProblems 6-10\nProblems 11-15\nProblems 16-20\nProblems 21-25\n");
            EXPECT_EQ(read_file(kept.dir / "contest-paper.log").find("Overfull \\vbox"),
                std::string::npos);

            Scratch longer;
            std::string solution;
            for (int line = 1; line <= 70; ++line)
                solution += "Line " + std::to_string(line) + " of a long solution.\n\n";
            write_file(longer.dir / "yea.tex",
                replaced(with_preamble(fresh_document(longer.dir), block), first_slot,
                    "\\prob{Problem 1}\n\nWhich one?\n\n" + solution));
            std::string const log = typeset(longer.dir, "pdflatex", "yea", "yea.tex");
            EXPECT_EQ(log.find("Overfull \\vbox"), std::string::npos);
            EXPECT_NE(text_of(longer.dir, "yea.pdf").find("Line 70 of a long solution."),
                std::string::npos);
            typesets_the_mathematics(block, "pdflatex", false);
        } },
    // Each page's number at its foot.
    { "PageNumbers", "docs/guide.md", "\\pagenumbering{arabic}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            write_file(scratch.dir / "yea.tex", with_preamble(fresh_document(scratch.dir), block));
            typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
            for (int page = 1; page <= 5; ++page) {
                std::string const text
                    = std::regex_replace(page_text(scratch.dir, "yea.pdf", "-layout", page, page),
                        std::regex(R"([ \f\n]+$)"), "");
                std::string const number = std::to_string(page);
                EXPECT_EQ(text.substr(text.size() - std::min(text.size(), number.size() + 1)),
                    " " + number)
                    << "page " << page << " ends:\n"
                    << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
            }
            typesets_the_mathematics(block, "pdflatex", false);
        } },
    // French and German text in T1 with scalable fonts, the titles still in
    // Alegreya, and the mathematics unharmed.
    { "AccentsAndOtherLanguages", "docs/guide.md", "\\usepackage[T1]{fontenc}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext", "pdffonts");
            Scratch scratch;
            std::string document = with_preamble(fresh_document(scratch.dir), block);
            document = replaced(document, "\\begin{document}\n",
                "\\begin{document}\n\\titulate{Concours d'hiver}\n");
            document = replaced(document, first_slot,
                "\\prob{Problem 1}\n\n« Déjà vu », dit-il : Grüße aus Köln, naïve.\n\n"
                "\\answer{1}{2}{3}{4}{5}\n");
            write_file(scratch.dir / "yea.tex", document);
            typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
            EXPECT_NE(text_of(scratch.dir, "yea.pdf").find("« Déjà vu », dit-il : Grüße aus Köln"),
                std::string::npos)
                << text_of(scratch.dir, "yea.pdf");
            std::string const fonts = run(scratch.dir, { "pdffonts", "yea.pdf" }).out;
            EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
            EXPECT_NE(fonts.find("Alegreya"), std::string::npos) << fonts;
            typesets_the_mathematics(block, "pdflatex", true);
        } },
    // XeLaTeX and LuaLaTeX with the title line alone: accents, « » and the
    // mathematics as written, the titles in Alegreya.
    { "TheEnginesTitleLine", "docs/guide.md",
        "\\DeclareRobustCommand{\\alegreyafont}{\\fontencoding{T1}\\fontfamily{Alegreya-LF}"
        "\\selectfont}",
        [](Block const& block) {
            for (char const* engine : { "xelatex", "lualatex" })
                typesets_the_mathematics(block, engine, true);
        } },
    { "AFigureInThreeRuns", "docs/guide.md",
        "pdflatex contest-paper.tex        # writes contest-paper-1.asy, ... for each asy "
        "environment",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "asy");
            Scratch scratch;
            fresh_document(scratch.dir);
            fs::copy_file(fs::path(EXAMPLES_DIR) / "figure.tex", scratch.dir / "contest-paper.tex");
            for (char const* module : { "olympiad.asy", "cse5.asy" })
                fs::copy_file(fs::path(FIXTURES_DIR) / module, scratch.dir / module);
            Outcome const result = sh(scratch.dir, block.text);
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_TRUE(fs::exists(scratch.dir / "contest-paper-1.pdf"));
            EXPECT_NE(read_file(scratch.dir / "contest-paper.log").find("contest-paper-1.pdf"),
                std::string::npos);
        } },
    { "AFigureWithLatexmk", "docs/guide.md", "latexmk -pdf contest-paper.tex",
        [](Block const& block) {
            NEED_TOOLS("latexmk", "pdflatex", "asy");
            Scratch scratch;
            fresh_document(scratch.dir);
            fs::copy_file(fs::path(EXAMPLES_DIR) / "figure.tex", scratch.dir / "contest-paper.tex");
            fs::copy_file(fs::path(EXAMPLES_DIR) / "latexmkrc", scratch.dir / "latexmkrc");
            for (char const* module : { "olympiad.asy", "cse5.asy" })
                fs::copy_file(fs::path(FIXTURES_DIR) / module, scratch.dir / module);
            Outcome const result = sh(scratch.dir, block.text);
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_TRUE(fs::exists(scratch.dir / "contest-paper-1.pdf"));
        } },
    // The way out where the modules are missing, on the Linux pair and on
    // booklet.exe's: the example figure, which uses neither, is drawn and
    // placed.
    { "FiguresWithoutTheModules", "docs/guide.md",
        "sed -i '/^import olympiad;/d; /^import cse5;/d' contest.sty",
        [](Block const& block) {
            NEED_TOOLS("latexmk", "pdflatex", "asy", "sed");
            for (bool const windows : { false, true }) {
                Scratch scratch;
                if (windows)
                    windows_pair(scratch.dir);
                else
                    fresh_document(scratch.dir);
                fs::copy_file(fs::path(EXAMPLES_DIR) / "figure.tex", scratch.dir / "figure.tex");
                fs::copy_file(fs::path(EXAMPLES_DIR) / "latexmkrc", scratch.dir / "latexmkrc");
                Outcome const result = sh(scratch.dir, block.text);
                ASSERT_EQ(result.status, 0) << result.err;
                std::string const package = read_file(scratch.dir / "contest.sty");
                EXPECT_EQ(package.find("import olympiad;"), std::string::npos)
                    << (windows ? "booklet.exe's" : "the Linux") << " pair";
                EXPECT_EQ(package.find("import cse5;"), std::string::npos);
                EXPECT_NE(package.find(windows ? "import geometry;\r\n" : "import geometry;\n"),
                    std::string::npos);
                Outcome const made = run(
                    scratch.dir, { "latexmk", "-pdf", "-interaction=nonstopmode", "figure.tex" });
                EXPECT_EQ(made.status, 0) << made.out << made.err;
                EXPECT_TRUE(fs::exists(scratch.dir / "figure-1.pdf"));
            }
        } },
    // Real figures drawn with cse5's pens: vivid blue, red and magenta on
    // the page without the lines, none with them.
    { "BlackFiguresDrawnWithCse5", "docs/guide.md", "\\begin{asydef}",
        [](Block const& block) {
            NEED_TOOLS("latexmk", "pdflatex", "asy", "pdftoppm", "pdfinfo");
            Scratch plain, black;
            real_paper(plain.dir);
            Outcome made = latexmk(plain.dir);
            ASSERT_EQ(made.status, 0) << made.out;
            EXPECT_GT(vivid_pixels(plain.dir, "contest-paper.pdf"), 1000)
                << "without the lines the figures are not in colour: the case shows nothing";
            real_paper(black.dir, &block);
            made = latexmk(black.dir);
            ASSERT_EQ(made.status, 0) << made.out;
            EXPECT_EQ(vivid_pixels(black.dir, "contest-paper.pdf"), 0);
        } },
    // The figure written for geometry alone (Problem 7 of the paper): with
    // olympiad imported too, its point M lands elsewhere; with the points
    // declared as the guide says, or cast as it says, where geometry alone
    // puts it. Where M's label stands on the page tells.
    { "OlympiadAndGeometryInOneFigure", "docs/guide.md",
        "point A = (0.8,2.6), B = (0,0), C = (4,0);",
        [](Block const& block) {
            NEED_TOOLS("latexmk", "pdflatex", "asy", "pdftotext", "sed");
            std::string const paper = read_file(fs::path(FIXTURES_DIR) / "contest-paper.tex");
            std::size_t const from = paper.find("\\prob{Problem 7}");
            std::string const problem
                = paper.substr(from, paper.find("\\prob{Problem 8}") - from);
            std::string const points = "pair A = (0.8,2.6), B = (0,0), C = (4,0), K = (B+C)/2;";
            std::smatch cast;
            std::string const guide = read_file(fs::path(SOURCE_DIR) / "docs/guide.md");
            ASSERT_TRUE(std::regex_search(guide, cast, std::regex(R"(`(circumcircle\(\(point\)[^`]*)`)")))
                << "the guide gives no cast";
            // Where M's label stands, in points, with the figure as changed.
            auto m_at = [&](bool modules, std::string const& what, std::string const& with) {
                Scratch scratch;
                fresh_document(scratch.dir);
                fs::copy_file(fs::path(EXAMPLES_DIR) / "latexmkrc", scratch.dir / "latexmkrc");
                if (modules)
                    for (char const* module : { "olympiad.asy", "cse5.asy" })
                        fs::copy_file(fs::path(FIXTURES_DIR) / module, scratch.dir / module);
                else
                    EXPECT_EQ(sh(scratch.dir, ::block("docs/guide.md",
                                                  "sed -i '/^import olympiad;/d; /^import cse5;/d' "
                                                  "contest.sty")
                                                  .text)
                                  .status,
                        0);
                write_file(scratch.dir / "contest-paper.tex",
                    replaced(read_file(scratch.dir / "yea.tex"), first_slot,
                        replaced(problem, what, with)));
                Outcome const made = latexmk(scratch.dir);
                EXPECT_EQ(made.status, 0) << made.out;
                std::string const boxes
                    = page_text(scratch.dir, "contest-paper.pdf", "-bbox", 1, 1);
                // The figure's M is the last on the page: the statement's
                // "KM" comes first.
                std::regex const word(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)" [^>]*>M<)re");
                std::pair at(-1.0, -1.0);
                for (auto m = std::sregex_iterator(boxes.begin(), boxes.end(), word);
                     m != std::sregex_iterator(); ++m)
                    at = { std::stod((*m)[1]), std::stod((*m)[2]) };
                EXPECT_GE(at.first, 0) << boxes;
                return at;
            };
            auto const alone = m_at(false, points, points);
            auto const mixed = m_at(true, points, points);
            EXPECT_GT(std::abs(mixed.first - alone.first) + std::abs(mixed.second - alone.second),
                10)
                << "M stands where geometry alone puts it: the case shows nothing";
            for (auto const& [what, with] :
                { std::pair(points, block.text.substr(0, block.text.size() - 1) + " pair K = (B+C)/2;"),
                    std::pair(std::string("circumcircle(A,B,C))[0]"), cast[1].str() + ")[0]") }) {
                auto const mended = m_at(true, what, with);
                EXPECT_NEAR(mended.first, alone.first, 1) << with;
                EXPECT_NEAR(mended.second, alone.second, 1) << with;
            }
        } },
    // A figure that fails part-way: latexmk stops having drawn few of the
    // others; with -f it draws and places every other one, says which was
    // left out, and leaves none of the failed one's drawing to be placed.
    { "WhenAFigureFails", "docs/guide.md", "latexmk -pdf -f contest-paper.tex",
        [](Block const& block) {
            NEED_TOOLS("latexmk", "pdflatex", "asy");
            auto drawn = [](fs::path const& dir) {
                int count = 0;
                for (int n = 1; fs::exists(dir / ("contest-paper-" + std::to_string(n) + ".asy"));
                     ++n)
                    count += fs::exists(dir / ("contest-paper-" + std::to_string(n) + ".pdf"));
                return count;
            };
            // The paper's last figure, which latexmk draws first: the
            // trapezoid is drawn, then asy stops on a name never defined.
            std::vector<std::pair<std::string, std::string>> const broken {
                { "D(A--B--C--E--cycle);\nMP(\"A\",A,SW);", "D(A--B--C--E--cycle);\nMP(\"A\",H,SW);" }
            };
            Scratch stopped, forced;
            real_paper(stopped.dir, nullptr, broken);
            Outcome const first = latexmk(stopped.dir);
            EXPECT_EQ(first.status, 12) << first.out;
            int figures = 0;
            while (fs::exists(stopped.dir / ("contest-paper-" + std::to_string(figures + 1) + ".asy")))
                ++figures;
            ASSERT_GT(figures, 3);
            std::string const failed = "contest-paper-" + std::to_string(figures);
            EXPECT_LT(drawn(stopped.dir), figures - 1)
                << "without -f every other figure is drawn: the case shows nothing";

            real_paper(forced.dir, nullptr, broken);
            Outcome const made = sh(forced.dir, "env -u DISPLAY " + block.text);
            EXPECT_EQ(made.status, 12) << made.out;
            EXPECT_EQ(drawn(forced.dir), figures - 1);
            EXPECT_FALSE(fs::exists(forced.dir / (failed + ".pdf")))
                << "what the failed figure drew before its error is left to be placed";
            EXPECT_TRUE(std::regex_search(made.out + made.err,
                std::regex(failed + R"(\.asy: [0-9]+\.[0-9]+: no matching variable 'H')")))
                << made.out << made.err;
            std::string const log = read_file(forced.dir / "contest-paper.log");
            EXPECT_NE(log.find("file `" + failed + ".pdf' not found"), std::string::npos);
            EXPECT_EQ(log.find("file `contest-paper-1.pdf' not found"), std::string::npos);

            // The first figure, which latexmk draws last, broken: the log
            // that the stopped run leaves is the document's, not what asy's
            // label runs wrote over it; and broken once it was drawn, its
            // old drawing is not left to be placed.
            std::vector<std::pair<std::string, std::string>> const first_broken {
                { "D(A--B--C--cycle); D(A--F);", "D(A--B--C--cycle); D(A--H);" }
            };
            Scratch last, again;
            real_paper(last.dir, nullptr, first_broken);
            EXPECT_EQ(latexmk(last.dir).status, 12);
            EXPECT_NE(read_file(last.dir / "contest-paper.log").find("file `contest-paper-1.pdf' not found"),
                std::string::npos)
                << "the log is not the document's";
            real_paper(again.dir);
            ASSERT_EQ(latexmk(again.dir).status, 0);
            ASSERT_TRUE(fs::exists(again.dir / "contest-paper-1.pdf"));
            real_paper(again.dir, nullptr, first_broken);
            EXPECT_EQ(latexmk(again.dir).status, 12);
            EXPECT_FALSE(fs::exists(again.dir / "contest-paper-1.pdf"))
                << "the drawing from before the figure broke is left to be placed";
        } },
    // A 3D figure with no display: drawn with the line; without it asy
    // fails, though its status says nothing, and the drawing from before is
    // not left to be placed.
    { "AThreeDimensionalFigureWithoutADisplay", "docs/guide.md", "settings.render = 0;",
        [](Block const& block) {
            NEED_TOOLS("latexmk", "pdflatex", "asy");
            Scratch scratch;
            for (bool const with : { true, false }) {
                real_paper(scratch.dir);
                write_file(scratch.dir / "contest-paper.tex",
                    replaced(read_file(scratch.dir / "yea.tex"), first_slot,
                        "\\prob{Problem 1}\n\nWhat is the volume of the unit ball?\n\n"
                        "\\begin{asy}\nimport three;\n"
                            + (with ? block.text : std::string())
                            + "size(4cm);\ndraw(unitsphere, lightgray);\n\\end{asy}\n\n"
                              "\\answer{\\pi}{\\frac43\\pi}{2\\pi}{\\frac83\\pi}{4\\pi}\n"));
                Outcome const made = latexmk(scratch.dir);
                EXPECT_EQ(made.status, with ? 0 : 12) << made.out;
                EXPECT_EQ(fs::exists(scratch.dir / "contest-paper-1.pdf"), with);
                if (!with) {
                    EXPECT_NE((made.out + made.err).find("failed to open display"),
                        std::string::npos)
                        << made.out << made.err;
                }
            }
        } },
    { "RenameTheDocument", "docs/guide.md", "mv yea.tex winter.tex && pdflatex winter.tex",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdfinfo");
            Scratch scratch;
            fresh_document(scratch.dir);
            Outcome const result = sh(scratch.dir, block.text);
            EXPECT_EQ(result.status, 0) << result.out;
            EXPECT_FALSE(fs::exists(scratch.dir / "yea.tex"));
            EXPECT_EQ(field(run(scratch.dir, { "pdfinfo", "winter.pdf" }).out, "Pages"), "5");
        } },
    // The table stands apart: a line of room above and below it on the page.
    { "ATableWithRoomAroundIt", "docs/guide.md", "\\begin{center}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            write_file(scratch.dir / "yea.tex",
                replaced(fresh_document(scratch.dir), first_slot,
                    "\\prob{Problem 1}\n\nWhich is the square of 3?\n" + block.text
                        + "\\answer{1}{3}{6}{9}{27}\n"));
            typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
            // Where each word stands: the statement's last, the table's, and
            // the first choice's, top and bottom, in points from the top.
            std::string const boxes = page_text(scratch.dir, "yea.pdf", "-bbox", 1, 1);
            std::regex const word(
                R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)<)re");
            double statement = -1, top = 1e9, bottom = -1, choices = -1;
            for (auto at = std::sregex_iterator(boxes.begin(), boxes.end(), word);
                 at != std::sregex_iterator() && choices < 0; ++at) {
                std::string const text = (*at)[3];
                double const y_min = std::stod((*at)[1]), y_max = std::stod((*at)[2]);
                if (text == "3?")
                    statement = y_max;
                else if (statement >= 0 && text == "(A)")
                    choices = y_min;
                else if (statement >= 0) {
                    top = std::min(top, y_min);
                    bottom = std::max(bottom, y_max);
                }
            }
            ASSERT_GE(statement, 0) << boxes;
            ASSERT_GE(choices, 0) << boxes;
            EXPECT_GE(top - statement, 6) << "the table touches the statement above it";
            EXPECT_GE(choices - bottom, 6) << "the table touches the choices below it";
        } },
    { "TheMessages", "README.md", "booklet: cannot write yea.tex: Is a directory", nullptr,
        "messages, not a command: Booklet/ReportsWhatItCannotWrite.* and Faults/* hold each" },
    { "TheCoreTests", "README.md", "script/test core", nullptr,
        "this suite's core tier: Build.TheCoreTierBuildsOnlyWhatItRuns configures and builds it "
        "as the line does, and every full run runs it" },
    { "TheTests", "README.md", "script/test", nullptr,
        "this suite itself: .ci/run runs exactly this line" },
    { "Benchmark", "docs/benchmark.md", "bash bench/run", nullptr,
        "it takes minutes and measures this machine: docs/benchmark.md gives what it printed" },
    { "CheckADownload", "docs/packaging.md", "sha256sum -c --ignore-missing SHA256SUMS",
        [](Block const& block) {
            NEED_RELEASE();
            Scratch scratch;
            // One download beside the checksums, as a user has it.
            download(scratch.dir, "SHA256SUMS");
            download(scratch.dir, "booklet-1.0.0-template.zip");
            Outcome const result = sh(scratch.dir, block.text);
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_EQ(result.out, "booklet-1.0.0-template.zip: OK\n");
            // The buildinfo alone beside them: nothing to check, as the text says.
            fs::remove(scratch.dir / "booklet-1.0.0-template.zip");
            download(scratch.dir, "booklet-1.0.0.buildinfo");
            Outcome const alone = sh(scratch.dir, block.text);
            EXPECT_NE(alone.status, 0);
            EXPECT_NE(alone.err.find("no file was verified"), std::string::npos) << alone.err;
        },
        nullptr, true },
    { "BuildAsAPackager", "docs/packaging.md",
        "sha256sum -c --ignore-missing SHA256SUMS\ntar -xzf booklet-1.0.0.tar.gz", nullptr,
        "it runs this whole suite from the source archive; "
        "Release.SourceArchiveBuildsReadOnlyAsAnotherUser builds that archive as a packager does" },
    { "TheDebianPackage", "docs/release.md",
        "script/setup deb && cmake --workflow --preset deb && apt-get install "
        "--no-install-recommends ./build/deb/booklet_1.0.0_amd64.deb",
        [](Block const& block) {
            Scratch scratch;
            copy_of_the_tree(scratch.dir / "tree");
            NEED_TOOLS("apt-get");
            write_file(scratch.dir / "apt.conf", "APT::Get::Simulate \"true\";\n");
            Outcome const result = sh(scratch.dir / "tree", block.text,
                { "APT_CONFIG=" + (scratch.dir / "apt.conf").string() });
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_TRUE(fs::exists(scratch.dir / "tree/build/deb/booklet_1.0.0_amd64.deb"));
            // The package alone: none of the TeX it recommends.
            EXPECT_EQ(result.out.find("Inst texlive"), std::string::npos) << result.out;
        },
        nullptr, true },
    { "TheRelease", "docs/release.md", "script/release", nullptr,
        "Release.TwoBuildsOfOneCommitAreTheSameBytes runs it in clones, as a maintainer does" },
    // The published files alone, as a rebuilder downloads them.
    { "RebuildCheckAndUnpack", "docs/release.md",
        "sha256sum -c --ignore-missing SHA256SUMS && tar -xzf booklet-1.0.0.tar.gz",
        [](Block const& block) {
            NEED_RELEASE();
            Scratch scratch;
            download_for_a_rebuild(scratch.dir);
            Outcome const result = sh(scratch.dir, block.text);
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_EQ(result.out, "booklet-1.0.0.tar.gz: OK\n");
            EXPECT_TRUE(fs::exists(scratch.dir / "booklet-1.0.0/script/rebuild-tools"));
        },
        nullptr, true },
    // Against the archive alone, as on a fresh machine: apt plans from an
    // empty package database, so every recorded version must be one the
    // package lists offer; and a version they do not offer is named, with
    // the archive's installed in its place.
    { "RebuildTools", "docs/release.md",
        "booklet-1.0.0/script/rebuild-tools booklet-1.0.0.buildinfo",
        [](Block const& block) {
            NEED_RELEASE();
            NEED_TOOLS("apt-get");
            if (geteuid() != 0)
                SKIP_OR_FAIL("it installs packages, which needs root");
            Scratch scratch;
            download_for_a_rebuild(scratch.dir);
            ASSERT_EQ(sh(scratch.dir,
                          ::block("docs/release.md",
                              "sha256sum -c --ignore-missing SHA256SUMS && tar -xzf "
                              "booklet-1.0.0.tar.gz")
                              .text)
                          .status,
                0);
            write_file(scratch.dir / "status", "");
            write_file(scratch.dir / "apt.conf",
                "APT::Get::Simulate \"true\";\nDir::State::status \""
                    + (scratch.dir / "status").string() + "\";\n");
            std::vector<std::string> const simulated { "APT_CONFIG="
                + (scratch.dir / "apt.conf").string() };
            std::string const info = read_file(scratch.dir / "booklet-1.0.0.buildinfo");
            std::string const pinned = info.substr(info.find("Deciding-Build-Depends:"),
                info.find("Installed-Build-Depends:") - info.find("Deciding-Build-Depends:"));
            Outcome const result = sh(scratch.dir, block.text, simulated);
            ASSERT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_EQ(result.out.find("do not have these versions"), std::string::npos)
                << "a version the release recorded is not in the archive:\n"
                << result.out;
            std::regex const pin(R"(\n ([^ :]+)(:[a-z0-9]+)? \(= ([^)]+)\))");
            int count = 0;
            for (auto at = std::sregex_iterator(pinned.begin(), pinned.end(), pin);
                 at != std::sregex_iterator(); ++at, ++count)
                EXPECT_NE(result.out.find("Inst " + (*at)[1].str() + " (" + (*at)[3].str() + " "),
                    std::string::npos)
                    << (*at)[1] << " is not installed at " << (*at)[3];
            EXPECT_GT(count, 20) << pinned;
            // A version the archive does not have.
            std::string const gzip = std::regex_replace(
                info, std::regex(R"(\n gzip \(= [^)]+\))"), "\n gzip (= 0.0-booklet-test)");
            write_file(scratch.dir / "booklet-1.0.0.buildinfo", gzip);
            Outcome const gone = sh(scratch.dir, block.text, simulated);
            EXPECT_EQ(gone.status, 0) << gone.out << gone.err;
            EXPECT_NE(gone.out.find("do not have these versions, so the archive's are installed in "
                                    "their place: gzip=0.0-booklet-test."),
                std::string::npos)
                << gone.out;
            EXPECT_NE(gone.out.find("Inst gzip ("), std::string::npos) << gone.out;
        },
        nullptr, true },
    // The rebuild from the published source archive, compared with what was
    // published: every artefact it makes matches.
    { "RebuildAndCompare", "docs/release.md",
        "(cd booklet-1.0.0 && script/release) && booklet-1.0.0/script/compare .",
        [](Block const& block) {
            NEED_RELEASE();
            Scratch scratch;
            download_for_a_rebuild(scratch.dir);
            ASSERT_EQ(sh(scratch.dir, "tar -xzf booklet-1.0.0.tar.gz").status, 0);
            Outcome const result = sh(scratch.dir, block.text, { "-u", "SOURCE_DATE_EPOCH" });
            ASSERT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_NE(result.out.find("booklet-1.0.0.tar.gz: not rebuilt: only a clone makes it"),
                std::string::npos)
                << result.out;
            for (char const* artefact : { "booklet-1.0.0-linux-x86_64.tar.gz",
                     "booklet-1.0.0-linux-aarch64.tar.gz", "booklet-1.0.0-windows-x86_64.zip",
                     "booklet_1.0.0_amd64.deb", "booklet-1.0.0-template.zip" })
                EXPECT_NE(result.out.find(std::string(artefact) + ": matches\n"), std::string::npos)
                    << result.out;
        },
        nullptr, true },
};

// A row names its block by how the block begins: its first line, or more
// where two blocks share one. The block that is exactly that comes first.
Block const* block_of(Row const& row, std::vector<Block> const& blocks)
{
    std::string const start = std::string(row.first_line) + "\n";
    for (Block const& block : blocks)
        if (block.file == row.file && block.text == start)
            return &block;
    for (Block const& block : blocks)
        if (block.file == row.file && block.text.starts_with(start))
            return &block;
    return nullptr;
}

// Catches a block that no row runs or excuses, and a row whose block is
// gone.
TEST(Docs, EveryBlockHasItsRow)
{
    std::vector<Block> const blocks = all_blocks();
    std::vector<Block const*> claimed;
    for (Row const& row : rows) {
        Block const* found = block_of(row, blocks);
        EXPECT_NE(found, nullptr) << row.name << ": " << row.file << " has no block "
                                  << row.first_line;
        claimed.push_back(found);
        EXPECT_TRUE((row.check == nullptr) != (row.excused == nullptr)) << row.name;
    }
    for (Block const& block : blocks)
        EXPECT_NE(std::find(claimed.begin(), claimed.end(), &block), claimed.end())
            << block.file << " has a block that no test runs or excuses:\n"
            << block.text;
}

// The sizes README.md gives are apt's plans on a minimal Debian 12, as
// script/sizes makes them anew: catches a number typed once and left behind
// by Debian's packages or by a change to what is installed.
TEST(Docs, TheSizesAreAptsOwnPlan)
{
    NEED_TOOLS("apt-get", "dpkg-query");
    if (run(SOURCE_DIR, { "apt-cache", "show", "dpkg" }).status != 0)
        SKIP_OR_FAIL("apt has no package lists (apt-get update makes them)");
    Outcome const measured = run(SOURCE_DIR, { "sh", "script/sizes" });
    ASSERT_EQ(measured.status, 0) << measured.err;
    std::map<std::string, std::pair<int, int>> size; // megabytes, packages
    std::string largest;
    std::istringstream lines(measured.out);
    for (std::string name; lines >> name;) {
        int megabytes = 0, packages = 0;
        lines >> megabytes >> packages;
        size[name] = { megabytes, packages };
        if (name == "recommends")
            std::getline(lines, largest);
    }
    ASSERT_EQ(size.size(), 8u) << measured.out;
    if (read_file("/etc/os-release").find("VERSION_ID=\"12\"") == std::string::npos) {
        std::cout << "README.md gives Debian 12's sizes, and this is not Debian 12:\n"
                  << measured.out;
        return;
    }
    std::string const readme = std::regex_replace(
        read_file(fs::path(SOURCE_DIR) / "README.md"), std::regex("\\s+"), " ");
    // Each sentence, with the measures its numbers stand for, in MB or in
    // packages: a number within 5% of apt's holds, as "about" says.
    struct Said {
        char const* sentence;
        std::vector<std::pair<std::string, bool>> measures; // name, whether packages
    };
    Said const said[] = {
        { R"(g\+\+, cmake and make, about ([0-9.]+) (MB))", { { "build", false } } },
        { R"(about ([0-9.]+) (GB) on a minimal Debian 12, ([0-9.]+) (GB) of it `texlive-fonts-extra`)",
            { { "tex", false }, { "fonts-extra", false } } },
        { R"(about ([0-9.]+) (GB) and about ([0-9]+)() packages)",
            { { "deb", false }, { "deb", true } } },
        { R"(which takes about ([0-9.]+) (GB))", { { "tex", false } } },
        { R"(two more packages, which add about ([0-9.]+) (MB) to those)",
            { { "engines", false } } },
        { R"(about ([0-9.]+) (GB) more \(about ([0-9]+)() packages\))",
            { { "recommends", false }, { "recommends", true } } },
        { R"(about ([0-9.]+) (GB) on a minimal Debian 12, most of it TeX)", { { "test", false } } },
        { R"(core tier installs about ([0-9.]+) (MB))", { { "core", false } } },
    };
    for (Said const& row : said) {
        std::smatch found;
        if (!std::regex_search(readme, found, std::regex(row.sentence))) {
            ADD_FAILURE() << "README.md has no sentence " << row.sentence;
            continue;
        }
        for (std::size_t i = 0; i < row.measures.size(); ++i) {
            auto const& [name, packages] = row.measures[i];
            double const stated
                = std::stod(found[2 * i + 1]) * (found[2 * i + 2] == "GB" ? 1000 : 1);
            double const measured = packages ? size[name].second : size[name].first;
            EXPECT_NEAR(stated, measured, measured * 0.05)
                << "README.md says " << found[0] << "; apt plans " << measured
                << (packages ? " packages" : " MB") << " for " << name;
        }
    }
    // The largest of what the recommended packages add, as README.md names them.
    std::istringstream names(largest.substr(largest.find(':') + 1));
    int named = 0;
    for (std::string package; named < 3 && names >> package; ++named)
        EXPECT_NE(readme.find("`" + package + "`"), std::string::npos)
            << "README.md does not name " << package << ", among the largest: " << largest;
}

// The rows that run here, those that take the release or the others; the
// rest are excused above, with their reasons.
std::vector<Row> runnable(bool release)
{
    std::vector<Row> run;
    for (Row const& row : rows)
        if (row.check != nullptr && row.release == release)
            run.push_back(row);
    return run;
}

class EachBlock : public testing::TestWithParam<Row> { };

TEST_P(EachBlock, RunsAsTheTextSays)
{
    Row const& row = GetParam();
    std::vector<Block> const blocks = all_blocks();
    Block const* found = block_of(row, blocks);
    ASSERT_NE(found, nullptr) << row.file << " has no block " << row.first_line;
    row.check(*found);
}

INSTANTIATE_TEST_SUITE_P(Docs, EachBlock, testing::ValuesIn(runnable(false)), ByName());
INSTANTIATE_TEST_SUITE_P(DocsFromTheRelease, EachBlock, testing::ValuesIn(runnable(true)), ByName());

} // namespace
