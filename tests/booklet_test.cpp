// Runs the built booklet in fresh folders and checks what a user would see:
// the two files, byte for byte, and what it says and returns when it cannot
// write one of them, whatever folder, limits and standard streams it starts
// with.

#include "run.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A folder as the user leaves it before running booklet.
using Setup = std::function<void(fs::path const& dir)>;

void nothing(fs::path const&) { }

struct Success {
    char const* name;
    Setup setup;
    std::vector<std::string> args;
};

class WritesTheBooklet : public testing::TestWithParam<std::tuple<Build, Success>> { };

// Catches any byte of either file that differs from the hand-written copy,
// a word on standard output or error, and a status other than 0.
TEST_P(WritesTheBooklet, ExactlyAndSilently)
{
    auto const& [build, row] = GetParam();
    NEED_BUILD(build);
    Scratch scratch;
    row.setup(scratch.dir);
    Outcome const result = run_booklet(build, scratch.dir, row.args);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(matches_expected(scratch.dir / "yea.tex", "yea.tex"));
    EXPECT_TRUE(matches_expected(scratch.dir / "contest.sty", "contest.sty"));
}

// Files far longer than the new texts, as an edited booklet is: a run that
// wrote over them without emptying them first would leave their tails.
void stale_files(fs::path const& dir)
{
    std::string const junk(100000, 'x');
    write_file(dir / "yea.tex", junk);
    write_file(dir / "contest.sty", junk);
}

Success const successes[] = {
    { "InAnEmptyFolder", nothing, {} },
    { "OverLongerStaleFiles", stale_files, {} },
    { "WhateverTheArguments", nothing, { "--help", "-o", "out.tex", "lucky" } },
};

INSTANTIATE_TEST_SUITE_P(Booklet, WritesTheBooklet,
    testing::Combine(testing::Values(libstdcxx, libcxx), testing::ValuesIn(successes)), ByName());

struct Failure {
    char const* name;
    Setup setup;
    char const* err; // all of standard error
    char const* complete; // the file that must still be written in full, if any
    Surroundings surroundings = {};
};

class ReportsWhatItCannotWrite : public testing::TestWithParam<std::tuple<Build, Failure>> { };

// Catches a failure that is silent or ends with status 0, a message that is
// not the one line per file, a file lost because the other failed, a
// message that lands in a file, and a file left holding old text or a mix.
TEST_P(ReportsWhatItCannotWrite, AndWritesTheOtherFile)
{
    auto const& [build, row] = GetParam();
    NEED_BUILD(build);
    Scratch scratch;
    fs::path const dir = scratch.dir / "work";
    fs::create_directory(dir);
    row.setup(dir);
    Outcome const result = run_booklet(build, dir, {}, row.surroundings);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
    if (row.complete != nullptr) {
        EXPECT_TRUE(matches_expected(dir / row.complete, row.complete));
    }
    // A file that could not be written in full was emptied first and is at
    // most cut short: it holds the start of its new text and nothing older.
    for (char const* name : { "yea.tex", "contest.sty" }) {
        fs::path const file = dir / name;
        std::error_code none;
        // A link leads elsewhere (to the other name, or to the test's own
        // output): what it leads to is checked where it is named.
        if (fs::is_symlink(file) || !fs::is_regular_file(file)
            || (row.complete != nullptr && fs::equivalent(file, dir / row.complete, none)))
            continue;
        EXPECT_TRUE(starts_as_expected(file, name));
    }
    // Nothing lands anywhere else, the parent of a removed folder included.
    EXPECT_EQ(list_files(scratch.dir), row.surroundings.remove_dir ? "" : "work\n");
}

Failure const document_is_a_directory { "DocumentIsADirectory",
    [](fs::path const& dir) { fs::create_directory(dir / "yea.tex"); },
    "booklet: cannot write yea.tex: Is a directory\n", "contest.sty" };

void package_is_a_directory(fs::path const& dir)
{
    fs::create_directory(dir / "contest.sty");
}

// An old package in the folder, as a user has it when running booklet again,
// longer than the limits below: a write cut short must not leave its tail.
void old_package(fs::path const& dir)
{
    write_file(dir / "contest.sty", "\\ProvidesPackage{contest}\n" + std::string(4000, '%') + "\n");
}

char const same_file[] = "booklet: cannot write yea.tex: it is the same file as contest.sty\n";

Failure const failures[] = {
    document_is_a_directory,
    { "PackageIsADirectory", package_is_a_directory,
        "booklet: cannot write contest.sty: Is a directory\n", "yea.tex" },
    { "FolderWasRemoved", nothing,
        "booklet: cannot write contest.sty: No such file or directory\n"
        "booklet: cannot write yea.tex: No such file or directory\n",
        nullptr, { .remove_dir = true } },
    { "DiskFullForDocument",
        [](fs::path const& dir) { fs::create_symlink("/dev/full", dir / "yea.tex"); },
        "booklet: cannot write yea.tex: No space left on device\n", "contest.sty" },
    { "DiskFullForPackage",
        [](fs::path const& dir) { fs::create_symlink("/dev/full", dir / "contest.sty"); },
        "booklet: cannot write contest.sty: No space left on device\n", "yea.tex" },
    // 2 KiB takes the document (1,366 bytes) but not the package (3,958).
    { "FileSizeLimitBelowThePackage", old_package,
        "booklet: cannot write contest.sty: File too large\n", "yea.tex",
        { .file_size_limit = 2048 } },
    { "FileSizeLimitBelowBoth", old_package,
        "booklet: cannot write contest.sty: File too large\n"
        "booklet: cannot write yea.tex: File too large\n",
        nullptr, { .file_size_limit = 1024 } },
    // With standard error closed, the document would take its number, and the
    // message about the package would land inside it; with all three closed,
    // the run must still fail and write the document.
    { "StandardErrorClosed", package_is_a_directory, "", "yea.tex",
        { .streams = Streams::ErrorClosed } },
    { "AllStandardStreamsClosed", package_is_a_directory, "", "yea.tex",
        { .streams = Streams::AllClosed } },
    // A name that leads to a closed standard output (booklet >&-) would be
    // written into whatever holds its number, and lost.
    { "PackageLinksToAClosedStandardOutput",
        [](fs::path const& dir) { fs::create_symlink("/dev/stdout", dir / "contest.sty"); },
        "booklet: cannot write contest.sty: Is a directory\n", "yea.tex",
        { .streams = Streams::OutputClosed } },
    // A message to a pipe with no reader would kill the run with SIGPIPE
    // before the document is written.
    { "StandardErrorAPipeWithNoReader", package_is_a_directory, "", "yea.tex",
        { .streams = Streams::ErrorToAPipeWithNoReader } },
    // One file under both names would hold the document with the package's
    // tail after it; the package alone is written.
    { "DocumentLinksToThePackage",
        [](fs::path const& dir) { fs::create_symlink("contest.sty", dir / "yea.tex"); }, same_file,
        "contest.sty" },
    { "PackageLinksToTheDocument",
        [](fs::path const& dir) { fs::create_symlink("yea.tex", dir / "contest.sty"); }, same_file,
        "contest.sty" },
    { "DocumentHardLinkedToThePackage",
        [](fs::path const& dir) {
            old_package(dir);
            fs::create_hard_link(dir / "contest.sty", dir / "yea.tex");
        },
        same_file, "contest.sty" },
};

INSTANTIATE_TEST_SUITE_P(Booklet, ReportsWhatItCannotWrite,
    testing::Combine(testing::Values(libstdcxx, libcxx), testing::ValuesIn(failures)), ByName());

// The aarch64 program, under qemu-user: the rows that show it works.
INSTANTIATE_TEST_SUITE_P(Aarch64, WritesTheBooklet,
    testing::Combine(testing::Values(aarch64), testing::Values(successes[0], successes[1])),
    ByName());
INSTANTIATE_TEST_SUITE_P(Aarch64, ReportsWhatItCannotWrite,
    testing::Combine(testing::Values(aarch64), testing::Values(document_is_a_directory)), ByName());

// Each file reaches the disk in a single write when it is closed: no flush
// per line, and no insertion large enough to bypass the stream's buffer.
class WritesEachFile : public testing::TestWithParam<Build> { };

TEST_P(WritesEachFile, InOneSystemCall)
{
    NEED_BUILD(GetParam());
    NEED_TOOLS("strace");
    auto const traced = trace_booklet(GetParam());
    for (char const* name : { "yea.tex", "contest.sty" }) {
        std::vector<std::string> written; // bytes written by each call
        if (traced.contains(name))
            for (Call const& write : traced.at(name).writes)
                written.push_back(write.result);
        std::string const size = std::to_string(read_file(fs::path(EXPECTED_DIR) / name).size());
        EXPECT_EQ(written, std::vector<std::string> { size }) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Booklet, WritesEachFile, testing::Values(libstdcxx, libcxx), ByName());

// The limit that the man page gives as an example, set as each
// shell sets it: bash counts KiB, dash (and POSIX, and bash in POSIX mode)
// 512-byte blocks. Catches a sentence whose number holds in one shell only.
struct Shell {
    char const* name;
    std::vector<std::string> shell; // the shell and its options
    char const* limit; // what the shell's ulimit -f takes for 2 KiB
};

class TheManualsFileSizeLimit : public testing::TestWithParam<Shell> { };

TEST_P(TheManualsFileSizeLimit, TakesTheDocumentAndNotThePackage)
{
    Shell const& row = GetParam();
    NEED_TOOLS(row.shell.front().c_str());
    Scratch scratch;
    std::vector<std::string> argv = row.shell;
    argv.insert(
        argv.end(), { "-c", std::string("ulimit -f ") + row.limit + " && exec \"$0\"", BOOKLET });
    Outcome const result = run(scratch.dir, argv);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
        std::string("booklet: cannot write contest.sty: ") + std::strerror(EFBIG) + "\n");
    EXPECT_TRUE(matches_expected(scratch.dir / "yea.tex", "yea.tex"));
}

Shell const bash { "Bash", { "bash" }, "2" }, dash { "Dash", { "dash" }, "4" };

INSTANTIATE_TEST_SUITE_P(Limits, TheManualsFileSizeLimit,
    testing::Values(bash, dash, Shell { "BashInPosixMode", { "bash", "--posix" }, "4" }), ByName());

class OneFileUnderTheLimit : public testing::TestWithParam<std::tuple<Build, Shell>> { };

// One file under both names, and the package cut short by the limit:
// catches a run that names only contest.sty, while yea.tex, not named and so
// promised whole, holds the document over part of the package.
TEST_P(OneFileUnderTheLimit, IsReportedUnderBothNames)
{
    auto const& [build, shell] = GetParam();
    NEED_BUILD(build);
    NEED_TOOLS(shell.shell.front().c_str());
    Scratch scratch;
    fs::create_symlink("contest.sty", scratch.dir / "yea.tex");
    std::vector<std::string> argv = shell.shell;
    argv.insert(argv.end(),
        { "-c", std::string("ulimit -f ") + shell.limit + " && exec \"$0\"", build.program });
    Outcome const result = run(scratch.dir, argv);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
        std::string("booklet: cannot write contest.sty: ") + std::strerror(EFBIG)
            + "\nbooklet: cannot write yea.tex: it is the same file as contest.sty\n");
    std::error_code none;
    EXPECT_EQ(fs::file_size(scratch.dir / "contest.sty", none), 2048u);
    EXPECT_TRUE(starts_as_expected(scratch.dir / "contest.sty", "contest.sty"));
}

INSTANTIATE_TEST_SUITE_P(Limits, OneFileUnderTheLimit,
    testing::Combine(testing::Values(libstdcxx, libcxx), testing::Values(bash, dash)), ByName());

} // namespace
