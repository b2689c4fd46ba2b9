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
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A fenced block of a document: its file, language and text.
struct Block {
    std::string file;
    std::string language;
    std::string text;
    std::string first_line() const { return text.substr(0, text.find('\n')); }
};

std::vector<Block> blocks_of(std::string const& file)
{
    std::vector<Block> found;
    std::istringstream lines(read_file(fs::path(SOURCE_DIR) / file));
    Block* open = nullptr;
    std::size_t indent = 0;
    for (std::string line; std::getline(lines, line);) {
        std::size_t const at = line.find_first_not_of(' ');
        bool const fence = at != std::string::npos && line.compare(at, 3, "```") == 0;
        if (open == nullptr && fence) {
            found.push_back({ file, line.substr(at + 3), "" });
            open = &found.back();
            indent = at;
        } else if (open != nullptr && fence) {
            open = nullptr;
        } else if (open != nullptr) {
            open->text += (line.size() >= indent ? line.substr(indent) : line) + "\n";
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

#define NEED_RELEASE()                                                                             \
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

// The block, set in place of "\usepackage{contest}", which it begins with.
std::string with_preamble(std::string const& document, Block const& lines)
{
    return replaced(document, "\\usepackage{contest}\n", "\\usepackage{contest}\n" + lines.text);
}

std::string const first_slot = "\\prob{Problem 1}\n\n\n\n\\answer{}{}{}{}{}\n";

std::string text_of(fs::path const& dir, std::string const& pdf)
{
    return run(dir, { "pdftotext", pdf, "-" }).out;
}

struct Row {
    char const* name;
    char const* file;
    char const* first_line;
    void (*check)(Block const&);
    char const* excused = nullptr; // why it is not run here, and what runs it
};

// The rows, in the documents' order.
Row const rows[] = {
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
    { "InstallIntoAPrefix", "README.md",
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
    { "CheckADownload", "README.md", "sha256sum -c --ignore-missing SHA256SUMS",
        [](Block const& block) {
            NEED_RELEASE();
            Scratch scratch;
            // One download beside the checksums, as a user has it.
            download(scratch.dir, "SHA256SUMS");
            download(scratch.dir, "booklet-1.0.0-template.zip");
            Outcome const result = sh(scratch.dir, block.text);
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_EQ(result.out, "booklet-1.0.0-template.zip: OK\n");
        } },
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
        } },
    { "InstallTheDebianPackage", "README.md", "apt-get install ./booklet_1.0.0_amd64.deb",
        [](Block const& block) {
            NEED_RELEASE();
            Scratch scratch;
            download(scratch.dir, "booklet_1.0.0_amd64.deb");
            simulated_install(scratch.dir, block.text);
        } },
    { "RunOnWindows", "README.md", "C:\\Users\\me\\booklet-1.0.0-windows-x86_64\\booklet.exe",
        nullptr, "a Windows command: Windows/UnderWine.* runs booklet.exe under wine" },
    { "InstallTeX", "README.md",
        "sudo apt-get install --no-install-recommends texlive-latex-base texlive-latex-recommended "
        "texlive-latex-extra \\",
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
    { "A4Paper", "README.md", "\\geometry{a4paper}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdfinfo");
            Scratch scratch;
            write_file(scratch.dir / "yea.tex",
                replaced(fresh_document(scratch.dir), "\\usepackage{contest}\n",
                    "\\usepackage{contest}\n" + block.text));
            typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
            std::string const info = run(scratch.dir, { "pdfinfo", "yea.pdf" }).out;
            EXPECT_EQ(field(info, "Page size"), "595.276 x 841.89 pts (A4)");
            EXPECT_EQ(field(info, "Pages"), "5");
        } },
    { "ATitle", "README.md", "\\titulate{Winter Invitational 2026}",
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
    { "TheAnswerLine", "README.md",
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
    // Five choices that are phrases: the one-formula line overflows, the
    // variant does not.
    { "LongChoices", "README.md",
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
            std::string const line4 = plain.substr(plain.find("\\newcommand{\\answer}"));
            std::string variant
                = replaced(plain, line4.substr(0, line4.find('\n') + 1), block.text);
            variant = std::regex_replace(variant, std::regex(R"(\\text\{([^}]*)\})"), "$1");
            write_file(scratch.dir / "variant.tex", variant);
            EXPECT_EQ(typeset(scratch.dir, "pdflatex", "variant", "variant.tex").find("Overfull"),
                std::string::npos);
        } },
    // One file, two versions: the key has the solution, the students' has not.
    { "AnswerKeySwitch", "README.md", "\\newif\\ifkey",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext");
            Scratch scratch;
            std::string document = with_preamble(fresh_document(scratch.dir), block);
            document = replaced(document, first_slot,
                ::block("README.md", "\\prob{Problem 1}").text
                    + ::block("README.md", "\\ifkey").text);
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
        } },
    { "TheSolutionInsideTheSwitch", "README.md", "\\ifkey", nullptr,
        "typeset with the switch above it, by Docs/EachBlock.RunsAsTheTextSays/AnswerKeySwitch" },
    // French and German text in T1 with scalable fonts, and the titles
    // still in Alegreya.
    { "AccentsAndOtherLanguages", "README.md", "\\usepackage[T1]{fontenc}",
        [](Block const& block) {
            NEED_TOOLS("pdflatex", "pdftotext", "pdffonts");
            Scratch scratch;
            std::string document = replaced(fresh_document(scratch.dir), "\\usepackage{contest}\n",
                "\\usepackage{contest}\n" + block.text);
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
        } },
    { "TheEnginesTitleLine", "README.md",
        "\\DeclareRobustCommand{\\alegreyafont}{\\fontencoding{T1}\\fontfamily{Alegreya-LF}"
        "\\selectfont}",
        nullptr, "typeset by Typesetting/EveryEngine.TypesetsLetterPages/*WithTitleLine" },
    { "AFigureInThreeRuns", "README.md",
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
    { "AFigureWithLatexmk", "README.md", "latexmk -pdf contest-paper.tex",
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
    // The way out where the modules are missing: the example figure, which
    // uses neither, is drawn and placed.
    { "FiguresWithoutTheModules", "README.md",
        "sed -i '/^import olympiad;$/d; /^import cse5;$/d' contest.sty",
        [](Block const& block) {
            NEED_TOOLS("latexmk", "pdflatex", "asy");
            Scratch scratch;
            fresh_document(scratch.dir);
            fs::copy_file(fs::path(EXAMPLES_DIR) / "figure.tex", scratch.dir / "figure.tex");
            fs::copy_file(fs::path(EXAMPLES_DIR) / "latexmkrc", scratch.dir / "latexmkrc");
            Outcome const result = sh(scratch.dir, block.text);
            ASSERT_EQ(result.status, 0) << result.err;
            std::string const package = read_file(scratch.dir / "contest.sty");
            EXPECT_EQ(package.find("import olympiad;"), std::string::npos);
            EXPECT_NE(package.find("import geometry;"), std::string::npos);
            Outcome const made
                = run(scratch.dir, { "latexmk", "-pdf", "-interaction=nonstopmode", "figure.tex" });
            EXPECT_EQ(made.status, 0) << made.out << made.err;
            EXPECT_TRUE(fs::exists(scratch.dir / "figure-1.pdf"));
        } },
    { "TheMessages", "README.md", "booklet: cannot write yea.tex: Is a directory", nullptr,
        "messages, not a command: Booklet/ReportsWhatItCannotWrite.* and Faults/* hold each" },
    { "BuildAsAPackager", "README.md",
        "sha256sum -c --ignore-missing SHA256SUMS\ntar -xzf booklet-1.0.0.tar.gz", nullptr,
        "it runs this whole suite from the source archive; "
        "Release.SourceArchiveBuildsReadOnlyAsAnotherUser builds that archive as a packager does" },
    { "TheTests", "README.md", "script/test", nullptr,
        "this suite itself: .ci/run runs exactly this line" },
    { "Benchmark", "docs/benchmark.md", "bash bench/run", nullptr,
        "it takes minutes and measures this machine: docs/benchmark.md gives what it printed" },
    { "TheDebianPackage", "docs/release.md",
        "script/setup deb && cmake --workflow --preset deb && apt-get install "
        "./build/deb/booklet_1.0.0_amd64.deb",
        [](Block const& block) {
            Scratch scratch;
            copy_of_the_tree(scratch.dir / "tree");
            NEED_TOOLS("apt-get");
            write_file(scratch.dir / "apt.conf", "APT::Get::Simulate \"true\";\n");
            Outcome const result = sh(scratch.dir / "tree", block.text,
                { "APT_CONFIG=" + (scratch.dir / "apt.conf").string() });
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_TRUE(fs::exists(scratch.dir / "tree/build/deb/booklet_1.0.0_amd64.deb"));
        } },
    { "TheRelease", "docs/release.md", "script/release", nullptr,
        "Release.TwoBuildsOfOneCommitAreTheSameBytes runs it in clones, as a maintainer does" },
    { "InstallTheBuildinfosVersions", "docs/release.md",
        "sed -n 's/^ \\([^ ]*\\) (= \\([^)]*\\)),\\{0,1\\}$/\\1=\\2/p' booklet-1.0.0.buildinfo | "
        "xargs apt-get install -y --no-install-recommends --allow-downgrades",
        nullptr, "Release.BuildinfoRecordsTheBuild runs it under apt's simulation" },
    { "CompareARebuild", "docs/release.md", "script/compare published",
        [](Block const& block) {
            NEED_RELEASE();
            Scratch scratch;
            copy_of_the_tree(scratch.dir / "tree");
            fs::create_directories(scratch.dir / "tree/build");
            fs::copy(release_folder(), scratch.dir / "tree/build/release");
            fs::create_directory(scratch.dir / "tree/published");
            for (char const* file : { "SHA256SUMS", "booklet-1.0.0.buildinfo" })
                download(scratch.dir / "tree/published", file);
            Outcome const result = sh(scratch.dir / "tree", block.text);
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_NE(result.out.find("booklet_1.0.0_amd64.deb: matches\n"), std::string::npos)
                << result.out;
        } },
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
    ASSERT_EQ(size.size(), 6u) << measured.out;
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
        { R"(about ([0-9.]+) (GB) more \(about ([0-9]+)() packages\))",
            { { "recommends", false }, { "recommends", true } } },
        { R"(about ([0-9.]+) (GB) on a minimal Debian 12, most of it TeX)", { { "test", false } } },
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

// The rows that run here; the others are excused above, with their reasons.
std::vector<Row> runnable()
{
    std::vector<Row> run;
    for (Row const& row : rows)
        if (row.check != nullptr)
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

INSTANTIATE_TEST_SUITE_P(Docs, EachBlock, testing::ValuesIn(runnable()), ByName());

} // namespace
