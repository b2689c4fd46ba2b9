// Runs the built booklet in fresh folders and checks what a user would see:
// the two files, byte for byte, and what it says and returns when it cannot
// write one of them.

#include "run.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

void PrintTo(Success const& row, std::ostream* os)
{
    *os << row.name;
}

class WritesTheBooklet : public testing::TestWithParam<Success> { };

TEST_P(WritesTheBooklet, ExactlyAndSilently)
{
    Scratch scratch;
    GetParam().setup(scratch.dir);
    Outcome const result = run_booklet(scratch.dir, GetParam().args);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(matches_expected(scratch.dir / "yea.tex", "yea.tex"));
    EXPECT_TRUE(matches_expected(scratch.dir / "contest.sty", "contest.sty"));
}

INSTANTIATE_TEST_SUITE_P(Booklet, WritesTheBooklet,
    testing::Values(Success { "InAnEmptyFolder", nothing, {} },
        Success { "OverLongerStaleFiles",
            [](fs::path const& dir) {
                std::string const junk(100000, 'x');
                write_file(dir / "yea.tex", junk);
                write_file(dir / "contest.sty", junk);
            },
            {} },
        Success { "WhateverTheArguments", nothing, { "--help", "-o", "out.tex", "lucky" } },
        Success { "TheSameOnASecondRun",
            [](fs::path const& dir) { ASSERT_EQ(run_booklet(dir).status, 0); }, {} }),
    [](auto const& info) { return std::string(info.param.name); });

struct Failure {
    char const* name;
    Setup setup;
    bool remove_folder; // run with a working directory that no longer exists
    char const* err;
    char const* complete; // the file that must still be written in full, if any
};

void PrintTo(Failure const& row, std::ostream* os)
{
    *os << row.name;
}

class ReportsWhatItCannotWrite : public testing::TestWithParam<Failure> { };

TEST_P(ReportsWhatItCannotWrite, AndWritesTheOtherFile)
{
    Failure const& row = GetParam();
    Scratch scratch;
    fs::path const dir = scratch.dir / "work";
    fs::create_directory(dir);
    row.setup(dir);
    Outcome const result = run_booklet(dir, {}, row.remove_folder);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
    if (row.complete != nullptr) {
        EXPECT_TRUE(matches_expected(dir / row.complete, row.complete));
    }
    // Nothing lands anywhere else, the parent of a removed folder included.
    EXPECT_EQ(list_files(scratch.dir), row.remove_folder ? "" : "work\n");
}

INSTANTIATE_TEST_SUITE_P(Booklet, ReportsWhatItCannotWrite,
    testing::Values(Failure { "DocumentIsADirectory",
                        [](fs::path const& dir) { fs::create_directory(dir / "yea.tex"); }, false,
                        "booklet: cannot write yea.tex: Is a directory\n", "contest.sty" },
        Failure { "PackageIsADirectory",
            [](fs::path const& dir) { fs::create_directory(dir / "contest.sty"); }, false,
            "booklet: cannot write contest.sty: Is a directory\n", "yea.tex" },
        Failure { "FolderWasRemoved", nothing, true,
            "booklet: cannot write contest.sty: No such file or directory\n"
            "booklet: cannot write yea.tex: No such file or directory\n",
            nullptr },
        Failure { "DiskFullForDocument",
            [](fs::path const& dir) { fs::create_symlink("/dev/full", dir / "yea.tex"); }, false,
            "booklet: cannot write yea.tex: No space left on device\n", "contest.sty" },
        Failure { "DiskFullForPackage",
            [](fs::path const& dir) { fs::create_symlink("/dev/full", dir / "contest.sty"); },
            false, "booklet: cannot write contest.sty: No space left on device\n", "yea.tex" }),
    [](auto const& info) { return std::string(info.param.name); });

// Each file reaches the disk in a single write when it is closed: no flush
// per line, and no insertion large enough to bypass the stream's buffer.
TEST(Booklet, WritesEachFileInOneSystemCall)
{
    NEED_TOOLS("strace");
    auto const traced = trace_booklet();
    for (char const* name : { "yea.tex", "contest.sty" }) {
        std::vector<std::string> written; // bytes written by each call
        if (traced.contains(name))
            for (Call const& write : traced.at(name).writes)
                written.push_back(write.result);
        std::string const size = std::to_string(read_file(fs::path(EXPECTED_DIR) / name).size());
        EXPECT_EQ(written, std::vector<std::string> { size }) << name;
    }
}

} // namespace
