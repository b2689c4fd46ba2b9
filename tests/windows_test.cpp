// Runs the Windows build, booklet.exe, under wine in fresh folders: the same
// two files with Windows line endings, the same messages, and a pair of files
// that still typesets.

#include "run.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Skips where there is no Windows build or no wine; fails in CI.
#define NEED_WINDOWS_BUILD()                                                                       \
    NEED_TOOLS("wine");                                                                            \
    if (std::string(BOOKLET_EXE).empty() || !fs::exists(BOOKLET_EXE))                              \
        SKIP_OR_FAIL("there is no Windows build (it needs x86_64-w64-mingw32-g++)");

// In the prefix made for this run, with its private runtime folder and
// wine's own diagnostics off, so that standard error is booklet's alone.
Outcome run_exe(fs::path const& dir)
{
    return run(dir,
        { "env", "WINEPREFIX=" WINE_PREFIX, "XDG_RUNTIME_DIR=" WINE_RUNTIME, "WINEDEBUG=-all",
            "wine", BOOKLET_EXE });
}

struct Row {
    char const* name;
    void (*setup)(fs::path const& dir);
    char const* unwritten; // the file that cannot be written, if any
    char const* reason = nullptr; // the message's reason, where it is the program's own
};

class UnderWine : public testing::TestWithParam<Row> { };

TEST_P(UnderWine, BookletExeWritesWindowsLineEndings)
{
    NEED_WINDOWS_BUILD();
    Row const& row = GetParam();
    Scratch scratch;
    row.setup(scratch.dir);
    Outcome const result = run_exe(scratch.dir);

    EXPECT_EQ(result.out, "");
    for (char const* name : { "yea.tex", "contest.sty" }) {
        if (row.unwritten != nullptr && std::string(name) == row.unwritten)
            continue;
        EXPECT_TRUE(matches_expected(scratch.dir / name, name, "\r\n"));
    }
    if (row.unwritten == nullptr) {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
    } else {
        // The reason is the Windows C library's; the form is the program's.
        EXPECT_EQ(result.status, 1);
        std::regex const line(
            std::string("booklet: cannot write ") + row.unwritten + R"(: [^\r\n]+\r?\n)");
        EXPECT_TRUE(std::regex_match(result.err, line)) << result.err;
        if (row.reason != nullptr) {
            EXPECT_NE(result.err.find(row.reason), std::string::npos) << result.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, UnderWine,
    testing::Values(Row { "InAnEmptyFolder", [](fs::path const&) {}, nullptr },
        Row { "OverLongerStaleFiles",
            [](fs::path const& dir) {
                std::string const junk(100000, 'x');
                write_file(dir / "yea.tex", junk);
                write_file(dir / "contest.sty", junk);
            },
            nullptr },
        Row { "DocumentIsADirectory",
            [](fs::path const& dir) { fs::create_directory(dir / "yea.tex"); }, "yea.tex" },
        Row { "PackageIsADirectory",
            [](fs::path const& dir) { fs::create_directory(dir / "contest.sty"); }, "contest.sty" },
        // Windows gives no inode numbers to tell one file under two names by:
        // the file would hold the document over the start of the package.
        Row { "DocumentHardLinkedToThePackage",
            [](fs::path const& dir) {
                write_file(dir / "contest.sty", std::string(5000, 'x'));
                fs::create_hard_link(dir / "contest.sty", dir / "yea.tex");
            },
            "yea.tex", "it is the same file as contest.sty" },
        Row { "PackageOnAFullDisk",
            [](fs::path const& dir) { fs::create_symlink("/dev/full", dir / "contest.sty"); },
            "contest.sty" }),
    ByName());

// One file under both names (a hard link), two runs at a time, 300 times:
// catches a run that reads the file back just after the other emptied or
// wrote it, and ends with status 0 in silence while the file holds the
// document over the package.
TEST(Windows, OneFileUnderBothNamesTwoRunsAtATimeEachSaySo)
{
    NEED_WINDOWS_BUILD();
    Scratch scratch;
    write_file(scratch.dir / "contest.sty", std::string(5000, 'x'));
    fs::create_hard_link(scratch.dir / "contest.sty", scratch.dir / "yea.tex");
    std::vector<std::string> const exe { "env", "WINEPREFIX=" WINE_PREFIX,
        "XDG_RUNTIME_DIR=" WINE_RUNTIME, "WINEDEBUG=-all", "wine", BOOKLET_EXE };
    std::regex const same(
        R"(booklet: cannot write yea\.tex: it is the same file as contest\.sty\r?\n)");
    int wrong = 0;
    for (int wave = 0; wave < 300; ++wave)
        for (Ended const& ended : at_once(exe, scratch.dir, 2))
            if (ended.status != 1 || !std::regex_match(ended.err, same)) {
                if (wrong++ < 3)
                    ADD_FAILURE() << "in wave " << wave + 1 << " a run ended with " << ended.status
                                  << " and said \"" << ended.err << "\"";
            }
    EXPECT_EQ(wrong, 0) << "runs of 600 that did not report the one file";
    EXPECT_TRUE(matches_expected(scratch.dir / "contest.sty", "contest.sty", "\r\n"));
}

TEST(Windows, TheWindowsPairTypesetsAsFiveLetterPages)
{
    NEED_WINDOWS_BUILD();
    NEED_TOOLS("pdflatex", "pdfinfo");
    Scratch scratch;
    ASSERT_EQ(run_exe(scratch.dir).status, 0);
    ASSERT_NE(read_file(scratch.dir / "yea.tex").find("\r\n"), std::string::npos);
    typeset(scratch.dir, "pdflatex", "yea", "yea.tex");

    std::string const info = run(scratch.dir, { "pdfinfo", "yea.pdf" }).out;
    EXPECT_EQ(field(info, "Pages"), "5");
    EXPECT_EQ(field(info, "Page size"), "612 x 792 pts (letter)");
}

} // namespace
