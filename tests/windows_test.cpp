// Runs the Windows build, booklet.exe, under wine in fresh folders: the same
// two files with Windows line endings, the same messages, and a pair of files
// that still typesets.

#include "run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The folder of this run's wine prefix: the one named after the run's ctest,
// this program's parent, in the folder that ctest names in BOOKLET_WINE
// (tests/wine_prefix.sh); empty where it names none. Taken as the program
// starts: one whose ctest is cut short goes on with another parent.
fs::path const wine_run = [] {
    char const* prefixes = std::getenv("BOOKLET_WINE");
    return prefixes != nullptr && *prefixes != '\0' ? fs::path(prefixes) / std::to_string(getppid())
                                                    : fs::path();
}();

// Skips where there is no Windows build, no wine or no prefix made for the
// run; fails in CI.
#define NEED_WINDOWS_BUILD()                                                                       \
    NEED_TOOLS("wine", "setarch");                                                                 \
    if (std::string(BOOKLET_EXE).empty() || !fs::exists(BOOKLET_EXE))                              \
        SKIP_OR_FAIL("there is no Windows build (it needs x86_64-w64-mingw32-g++)");               \
    if (wine_run.empty() || !fs::is_directory(wine_run / "prefix"))                                \
        SKIP_OR_FAIL("there is no wine prefix for this run in BOOKLET_WINE: under ctest, "         \
                     "Windows.MakeWinePrefix makes it");

// What starts a Windows program in the prefix made for this run, with its
// private runtime folder, without TMPDIR, as the prefix was made, so that it
// finds its server (tests/wine_prefix.sh), and wine's own diagnostics off, so
// that standard error is the program's alone. Without address
// randomisation: now and then wine cannot map its shared data where
// randomisation put something else, and the program never starts (status 1,
// "failed to map the shared user data"), once in a few thousand runs.
std::vector<std::string> wine(std::string const& program)
{
    return { "env", "-u", "TMPDIR", "WINEPREFIX=" + (wine_run / "prefix").string(),
        "XDG_RUNTIME_DIR=" + (wine_run / "runtime").string(), "WINEDEBUG=-all", "setarch", "-R",
        "wine", program };
}

Outcome run_exe(fs::path const& dir, std::vector<std::string> const& args = {})
{
    std::vector<std::string> argv = wine(BOOKLET_EXE);
    argv.insert(argv.end(), args.begin(), args.end());
    return run(dir, argv);
}

struct Row {
    char const* name;
    void (*setup)(fs::path const& dir);
    char const* unwritten; // the file that cannot be written, if any
    char const* reason = nullptr; // the message's reason, where it is the program's own
    std::vector<std::string> args = {};
};

class UnderWine : public testing::TestWithParam<Row> { };

TEST_P(UnderWine, BookletExeWritesWindowsLineEndings)
{
    NEED_WINDOWS_BUILD();
    Row const& row = GetParam();
    Scratch scratch;
    row.setup(scratch.dir);
    Outcome const result = run_exe(scratch.dir, row.args);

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
        // The way to ask a Windows program for help is a plain run.
        Row { "AskedForHelp", [](fs::path const&) {}, nullptr, nullptr, { "/?" } },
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
    std::vector<std::string> const exe = wine(BOOKLET_EXE);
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

// Another Windows program that holds yea.tex: open without sharing it, as an
// editor may, or mapped into its memory with sharing, as a viewer may. It
// takes the file, says "holding", and lets go when its input closes.
char const holder[] = R"(#include <windows.h>
#include <stdio.h>
int main(int argc, char **argv)
{
    int map = argc > 2;
    DWORD share = map ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    if (map) {
        SetFilePointer(file, 100, NULL, FILE_BEGIN);
        SetEndOfFile(file);
        HANDLE mapping = CreateFileMappingA(file, NULL, PAGE_READWRITE, 0, 0, NULL);
        if (mapping == NULL || MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) == NULL)
            return 1;
    }
    printf("holding\n");
    fflush(stdout);
    getchar();
    return 0;
}
)";

struct Holding {
    char const* name;
    std::vector<std::string> args; // the holder's, after the file's name
    char const* reason; // as the manual gives it for this case
};

class HeldByAnotherProgram : public testing::TestWithParam<Holding> { };

// Catches a manual that gives Windows users another reason than the one
// they see, for the two ways another program most often holds a file.
TEST_P(HeldByAnotherProgram, IsReportedWithTheReasonTheManualGives)
{
    NEED_WINDOWS_BUILD();
    NEED_TOOLS("x86_64-w64-mingw32-gcc");
    Holding const& row = GetParam();
    std::string const manual = std::regex_replace(
        read_file(fs::path(SOURCE_DIR) / "docs/booklet.1.in"), std::regex(R"(\s+)"), " ");
    ASSERT_NE(manual.find(std::string("\"") + row.reason + "\" for a file that"), std::string::npos)
        << "the manual gives no reason \"" << row.reason << "\"";
    Scratch scratch;
    write_file(scratch.dir / "holder.c", holder);
    Outcome const built = run(scratch.dir,
        { "x86_64-w64-mingw32-gcc", "-o", (scratch.dir / "holder.exe").string(), "holder.c" });
    ASSERT_EQ(built.status, 0) << built.err;
    fs::create_directory(scratch.dir / "work");

    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_t const held = fork();
    if (held == 0) {
        std::vector<std::string> argv = wine((scratch.dir / "holder.exe").string());
        argv.push_back("yea.tex");
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        std::vector<char*> args;
        for (auto& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        if (chdir((scratch.dir / "work").c_str()) != 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0)
            _exit(126);
        close(in[1]);
        close(out[0]);
        execvp(args[0], args.data());
        _exit(127);
    }
    ASSERT_GT(held, 0);
    close(in[0]);
    close(out[1]);
    std::string said;
    char c;
    while (said.find("holding") == std::string::npos && read(out[0], &c, 1) == 1)
        said += c;
    Outcome const result = run_exe(scratch.dir / "work");
    close(in[1]);
    close(out[0]);
    int status = 0;
    waitpid(held, &status, 0);

    ASSERT_NE(said.find("holding"), std::string::npos) << "the holder did not take the file";
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(std::regex_match(result.err,
        std::regex(std::string("booklet: cannot write yea\\.tex: ") + row.reason + "\r?\n")))
        << result.err;
    EXPECT_TRUE(matches_expected(scratch.dir / "work/contest.sty", "contest.sty", "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Windows, HeldByAnotherProgram,
    testing::Values(Holding { "OpenWithoutSharing", {}, "Permission denied" },
        Holding { "MappedIntoMemory", { "map" }, "Invalid argument" }),
    ByName());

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
