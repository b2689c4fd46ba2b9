// Runs the built booklet in fresh folders and checks what a user would see:
// the two files, byte for byte, and what it says and returns when it cannot
// write one of them.

#include "run.hpp"

#include <gtest/gtest.h>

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

void PrintTo(Success const& row, std::ostream* os)
{
    *os << row.name;
}

// Each case is named after the build that ran it, then the row:
// LibCxx_OverLongerStaleFiles.
template <class Row>
std::string build_and_row(testing::TestParamInfo<std::tuple<Build, Row>> const& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

class WritesTheBooklet : public testing::TestWithParam<std::tuple<Build, Success>> { };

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
    { "TheSameOnASecondRun", [](fs::path const& dir) { ASSERT_EQ(run_booklet(dir).status, 0); },
        {} },
};

INSTANTIATE_TEST_SUITE_P(Booklet, WritesTheBooklet,
    testing::Combine(testing::Values(libstdcxx, libcxx), testing::ValuesIn(successes)),
    build_and_row<Success>);

struct Failure {
    char const* name;
    Setup setup;
    bool remove_folder; // run with a working directory that no longer exists
    char const* err;
    char const* complete; // the file that must still be written in full, if any
    long file_size_limit = 0; // in bytes, as ulimit -f sets it; 0 for none
};

void PrintTo(Failure const& row, std::ostream* os)
{
    *os << row.name;
}

class ReportsWhatItCannotWrite : public testing::TestWithParam<std::tuple<Build, Failure>> { };

TEST_P(ReportsWhatItCannotWrite, AndWritesTheOtherFile)
{
    auto const& [build, row] = GetParam();
    NEED_BUILD(build);
    Scratch scratch;
    fs::path const dir = scratch.dir / "work";
    fs::create_directory(dir);
    row.setup(dir);
    Outcome const result = run_booklet(build, dir, {}, row.remove_folder, row.file_size_limit);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
    if (row.complete != nullptr) {
        EXPECT_TRUE(matches_expected(dir / row.complete, row.complete));
    }
    // Nothing lands anywhere else, the parent of a removed folder included.
    EXPECT_EQ(list_files(scratch.dir), row.remove_folder ? "" : "work\n");
}

Failure const document_is_a_directory { "DocumentIsADirectory",
    [](fs::path const& dir) { fs::create_directory(dir / "yea.tex"); }, false,
    "booklet: cannot write yea.tex: Is a directory\n", "contest.sty" };

// An old package in the folder, as a user has it when running booklet again.
void old_package(fs::path const& dir)
{
    write_file(dir / "contest.sty", "\\ProvidesPackage{contest}\n% an older package\n");
}

Failure const failures[] = {
    document_is_a_directory,
    { "PackageIsADirectory", [](fs::path const& dir) { fs::create_directory(dir / "contest.sty"); },
        false, "booklet: cannot write contest.sty: Is a directory\n", "yea.tex" },
    { "FolderWasRemoved", nothing, true,
        "booklet: cannot write contest.sty: No such file or directory\n"
        "booklet: cannot write yea.tex: No such file or directory\n",
        nullptr },
    { "DiskFullForDocument",
        [](fs::path const& dir) { fs::create_symlink("/dev/full", dir / "yea.tex"); }, false,
        "booklet: cannot write yea.tex: No space left on device\n", "contest.sty" },
    { "DiskFullForPackage",
        [](fs::path const& dir) { fs::create_symlink("/dev/full", dir / "contest.sty"); }, false,
        "booklet: cannot write contest.sty: No space left on device\n", "yea.tex" },
    // 2 KiB takes the document (1,366 bytes) but not the package (4,116).
    { "FileSizeLimitBelowThePackage", old_package, false,
        "booklet: cannot write contest.sty: File too large\n", "yea.tex", 2048 },
    { "FileSizeLimitBelowBoth", old_package, false,
        "booklet: cannot write contest.sty: File too large\n"
        "booklet: cannot write yea.tex: File too large\n",
        nullptr, 1024 },
};

INSTANTIATE_TEST_SUITE_P(Booklet, ReportsWhatItCannotWrite,
    testing::Combine(testing::Values(libstdcxx, libcxx), testing::ValuesIn(failures)),
    build_and_row<Failure>);

// The aarch64 program, under qemu-user: the rows that show it works.
INSTANTIATE_TEST_SUITE_P(Aarch64, WritesTheBooklet,
    testing::Combine(testing::Values(aarch64), testing::Values(successes[0], successes[1])),
    build_and_row<Success>);
INSTANTIATE_TEST_SUITE_P(Aarch64, ReportsWhatItCannotWrite,
    testing::Combine(testing::Values(aarch64), testing::Values(document_is_a_directory)),
    build_and_row<Failure>);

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

INSTANTIATE_TEST_SUITE_P(Booklet, WritesEachFile, testing::Values(libstdcxx, libcxx),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
