// Makes each system call that writes a file fail in turn, the way a disk
// fails, and checks what the user sees: one line naming the file and the
// system's reason, status 1, and the other file whole. Which call belongs to
// which file is read from a trace of a clean run, not guessed.

#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// One of booklet's two files: its part of a test's name, and its own name.
struct File {
    char const* name;
    char const* path;
};

File const document { "Document", "yea.tex" }, package { "Package", "contest.sty" };

File const& other(File const& file)
{
    return std::string(file.path) == document.path ? package : document;
}

// What a run does to a file: open it, write it, close it.
struct Step {
    char const* name;
    char const* step;
};

// Which call does what to which file, from a trace of a clean run of the
// same build: each C++ library opens, writes and closes in its own way.
FileCalls const& calls_of(Build const& build, std::string const& file)
{
    static std::map<std::string, std::map<std::string, FileCalls>> traced;
    static FileCalls const none;
    if (!traced.contains(build.name))
        traced[build.name] = trace_booklet(build);
    auto const& files = traced[build.name];
    return files.contains(file) ? files.at(file) : none;
}

// The call that opens, writes or closes the file; its nth is 0 if the trace
// showed none.
Call step_of(Build const& build, File const& file, std::string const& step)
{
    FileCalls const& calls = calls_of(build, file.path);
    if (step == "open")
        return calls.open;
    if (step == "write")
        return calls.writes.empty() ? Call {} : calls.writes.front();
    return calls.close;
}

Outcome run_failing(
    Build const& build, fs::path const& dir, Call const& call, std::string const& error)
{
    return run(dir,
        { "strace", "-qq", "-o", "/dev/null", "-e",
            "inject=" + call.syscall + ":error=" + error + ":when=" + std::to_string(call.nth),
            build.program });
}

std::string cannot_write(File const& file, int error)
{
    return std::string("booklet: cannot write ") + file.path + ": " + std::strerror(error) + "\n";
}

struct Error {
    char const* name;
    int code;
};

using Fault = std::tuple<Build, File, Step, Error>;

class FailedCall : public testing::TestWithParam<Fault> { };

// Catches an error of the system that goes unreported, or is reported with
// status 0, with another reason or for the wrong file, and one that costs
// the other file its text.
TEST_P(FailedCall, IsReportedAndTheOtherFileIsWhole)
{
    auto const& [build, file, step, error] = GetParam();
    NEED_BUILD(build);
    NEED_TOOLS("strace");
    Call const call = step_of(build, file, step.step);
    ASSERT_NE(call.nth, 0) << "the clean run's trace shows no " << step.step << " of " << file.path;
    Scratch scratch;
    Outcome const result = run_failing(build, scratch.dir, call, error.name);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, cannot_write(file, error.code));
    EXPECT_TRUE(matches_expected(scratch.dir / other(file).path, other(file).path));
}

// The errors a disk really gives.
Error const disk_errors[] = { { "EACCES", EACCES }, { "EROFS", EROFS }, { "EIO", EIO },
    { "ENOSPC", ENOSPC }, { "EDQUOT", EDQUOT }, { "EFBIG", EFBIG } };

// Functions, not objects: the builds are objects of another file.
auto linux_builds()
{
    return testing::Values(libstdcxx, libcxx);
}

auto both_files()
{
    return testing::Values(document, package);
}

// Named after the build, the file, the step and the error:
// LibCxx_Document_Write_EIO.
INSTANTIATE_TEST_SUITE_P(Faults, FailedCall,
    testing::Combine(linux_builds(), both_files(),
        testing::Values(
            Step { "Open", "open" }, Step { "Write", "write" }, Step { "Close", "close" }),
        testing::ValuesIn(disk_errors)),
    ByName());

// A write interrupted by a signal is the one error that a C++ library may
// try again by itself. Catches an interrupted write that is lost silently:
// the file is whole and the run succeeds, or the file is reported and the run
// fails; the other file is whole either way.
class InterruptedWrite : public testing::TestWithParam<std::tuple<Build, File>> { };

TEST_P(InterruptedWrite, IsRetriedOrReported)
{
    auto const& [build, file] = GetParam();
    NEED_BUILD(build);
    NEED_TOOLS("strace");
    Call const write = step_of(build, file, "write");
    ASSERT_NE(write.nth, 0) << "the clean run's trace shows no write of " << file.path;
    Scratch scratch;
    Outcome const result = run_failing(build, scratch.dir, write, "EINTR");

    EXPECT_TRUE(matches_expected(scratch.dir / other(file).path, other(file).path));
    if (result.status == 0) {
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(matches_expected(scratch.dir / file.path, file.path)) << "retried";
    } else {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, cannot_write(file, EINTR)) << "reported";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InterruptedWrite, testing::Combine(linux_builds(), both_files()), ByName());

// A surrounding that only mounts can make, in a mount namespace of its own,
// as root: a shell script, run in a scratch folder, sets it up, runs the
// program ("$0") and copies what must be checked into kept/. It exits with 99
// where the surrounding cannot be made, and with 98 where it was made but
// does not show what the row is about.
struct Mounted {
    char const* name;
    char const* script;
    std::vector<char const*> tools; // beyond unshare, mount and umount
    int status;
    std::string err; // all of standard error
    std::vector<char const*> kept; // the files in kept/ that must be their expected copies
};

class InItsOwnMounts : public testing::TestWithParam<std::tuple<Build, Mounted>> { };

// Catches what an injected error cannot show: a file system that behaves
// otherwise than a disk, or a system without what the program leans on.
TEST_P(InItsOwnMounts, NoFileHoldsAMixOrAMessage)
{
    auto const& [build, row] = GetParam();
    NEED_BUILD(build);
    if (geteuid() != 0)
        SKIP_OR_FAIL("mounting needs root");
    NEED_TOOLS("unshare", "mount", "umount");
    for (char const* tool : row.tools)
        if (!on_path(tool))
            SKIP_OR_FAIL(tool << " is not installed");
    if (std::find(row.tools.begin(), row.tools.end(), std::string("bindfs")) != row.tools.end()
        && !fs::exists("/dev/fuse"))
        SKIP_OR_FAIL("there is no /dev/fuse");
    Scratch scratch;
    fs::create_directory(scratch.dir / "kept");
    // The namespace's mounts are made private, so that nothing reaches the
    // rest of the system. In a chroot the root is no mount point and cannot
    // be made private; there each script unmounts what it mounted, which
    // would also undo any copy of it elsewhere.
    bool const private_root = run(scratch.dir, { "unshare", "--mount", "true" }).status == 0;
    Outcome const result = run(scratch.dir,
        { "unshare", "--mount", "--propagation", private_root ? "private" : "unchanged", "sh", "-c",
            row.script, build.program });

    ASSERT_NE(result.status, 99) << "the surrounding could not be made: " << result.err;
    ASSERT_NE(result.status, 98) << "the surrounding does not show the fault: " << result.err;
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, row.err);
    for (char const* name : row.kept)
        EXPECT_TRUE(matches_expected(scratch.dir / "kept" / name, name));
}

std::string const same_file = "booklet: cannot write yea.tex: it is the same file as contest.sty\n";

// With /dev an empty tmpfs, /dev/null cannot hold a closed standard error: the
// run starts with 2 closed ("$0" 2>&-), and neither file may take it. /dev is
// made private first, so that the tmpfs never covers the system's own.
#define EMPTY_DEV                                                                                  \
    "mount --make-rprivate /dev && mount -t tmpfs -o size=4k booklet-test /dev || exit 99; "

Mounted const surroundings[] = {
    // Room for the package but not for the document: a disk that really
    // fills up under a write.
    { "ATinyFileSystemTakesThePackageAndRefusesTheDocument",
        "mkdir tiny; mount -t tmpfs -o size=4k booklet-test tiny || exit 99; cd tiny; \"$0\"; "
        "status=$?; cp -p yea.tex contest.sty ../kept/; cd ..; umount tiny; exit $status",
        {}, 1, std::string("booklet: cannot write yea.tex: ") + std::strerror(ENOSPC) + "\n",
        { "contest.sty" } },
    // The message about the package would land inside the document.
    { "NoDevAndStandardErrorClosed",
        "mkdir -p work/contest.sty; " EMPTY_DEV "cd work; \"$0\" 2>&-; status=$?; "
        "cp yea.tex ../kept/; exit $status",
        {}, 1, "", { "yea.tex" } },
    // The same-file message would overwrite the start of the package.
    { "NoDevAndStandardErrorClosedWithOneFileUnderBothNames",
        "mkdir work; ln -s contest.sty work/yea.tex; " EMPTY_DEV "cd work; \"$0\" 2>&-; "
        "status=$?; cp contest.sty ../kept/; exit $status",
        {}, 1, "", { "contest.sty" } },
    // Two mounts of one folder give one file two device numbers: the file
    // would hold the document over the start of the package.
    { "TwoMountsOfOneFolderAreOneFile",
        "mkdir shared m1 m2 work; bindfs shared m1 && bindfs shared m2 || exit 99; "
        "ln -s ../m1/f work/yea.tex; ln -s ../m2/f work/contest.sty; "
        "cd work; \"$0\"; status=$?; cd ..; umount m1; umount m2; "
        "cp shared/f kept/contest.sty; exit $status",
        { "bindfs" }, 1, same_file, { "contest.sty" } },
    // One mount over two tmpfs gives two files one device and inode number:
    // the document would be reported, and lost.
    { "TwoFilesWithOneInodeNumberAreTwo",
        "mkdir -p top/a top/b view work; mount -t tmpfs -o size=64k booklet-a top/a "
        "&& mount -t tmpfs -o size=64k booklet-b top/b || exit 99; "
        ": >top/a/mine.tex; : >top/b/pkg.sty; bindfs top view || exit 99; "
        "ln -s ../view/a/mine.tex work/yea.tex; ln -s ../view/b/pkg.sty work/contest.sty; "
        "same=$(stat -L -c %d:%i work/yea.tex work/contest.sty | uniq | wc -l); "
        "cd work; \"$0\"; status=$?; cd ..; "
        "cp view/a/mine.tex kept/yea.tex; cp view/b/pkg.sty kept/contest.sty; "
        "umount view; umount top/a; umount top/b; [ \"$same\" = 1 ] || exit 98; exit $status",
        { "bindfs" }, 0, "", { "yea.tex", "contest.sty" } },
};

INSTANTIATE_TEST_SUITE_P(Faults, InItsOwnMounts,
    testing::Combine(linux_builds(), testing::ValuesIn(surroundings)), ByName());

// What the program does to keep a closed standard error out of its files,
// refused by the system as a sandbox may refuse it. Each row starts the run
// with standard error closed and the package a folder: the message about it
// would land in the document, which takes number 2.
struct Refusal {
    char const* name;
    std::vector<std::string> injected; // strace's -P and -e options
};

class RefusedWithStandardErrorClosed : public testing::TestWithParam<std::tuple<Build, Refusal>> {
};

TEST_P(RefusedWithStandardErrorClosed, NoMessageLandsInTheDocument)
{
    auto const& [build, row] = GetParam();
    NEED_BUILD(build);
    NEED_TOOLS("strace");
    Scratch scratch;
    fs::create_directory(scratch.dir / "contest.sty");
    std::vector<std::string> argv { "strace", "-qq", "-o", "/dev/null" };
    argv.insert(argv.end(), row.injected.begin(), row.injected.end());
    argv.push_back(build.program);
    Outcome const result = run(scratch.dir, argv, { .streams = Streams::ErrorClosed });

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(matches_expected(scratch.dir / "yea.tex", "yea.tex"));
}

Refusal const refusals[] = {
    // The closed ones are found by opening instead.
    { "PollRefused", { "-e", "inject=poll:error=EPERM" } },
    // Nothing can hold number 2: no message may be written to it.
    { "PollAndEveryHolderRefused",
        { "-P", "/dev/null", "-P", "/", "-e", "trace=poll,openat", "-e", "inject=poll:error=EPERM",
            "-e", "inject=openat:error=EACCES" } },
};

INSTANTIATE_TEST_SUITE_P(Faults, RefusedWithStandardErrorClosed,
    testing::Combine(linux_builds(), testing::ValuesIn(refusals)), ByName());

class EachBuild : public testing::TestWithParam<Build> { };

// Sixteen runs at once in one folder, as a script over many folders may
// start them by mistake: each must succeed in silence and leave both files
// whole. Catches a run that fails because another is at work on the same
// files (a lock, a temporary file of a fixed name, a file that must not
// exist yet) and a writer that appends instead of emptying first. Runs that
// interleave cannot show here: all write the same bytes at the same places.
TEST_P(EachBuild, SixteenRunsAtOnceInOneFolderAllSucceed)
{
    NEED_BUILD(GetParam());
    char const* const program = GetParam().program;
    Scratch scratch;
    fs::path const dir = scratch.dir / "work";
    fs::create_directory(dir);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> runs;
    for (int i = 0; i < 16; ++i) {
        std::string const err = (scratch.dir / ("err-" + std::to_string(i))).string();
        pid_t const pid = fork();
        if (pid == 0) {
            // Wait for the start, so that the runs overlap.
            char c;
            close(go[1]);
            int const errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (read(go[0], &c, 1) < 0 || chdir(dir.c_str()) != 0 || errors < 0
                || dup2(errors, 2) < 0)
                _exit(126);
            execl(program, program, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        runs.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        int status = 0;
        ASSERT_EQ(waitpid(runs[i], &status, 0), runs[i]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << i << ": " << status;
        EXPECT_EQ(read_file(scratch.dir / ("err-" + std::to_string(i))), "") << "run " << i;
    }
    EXPECT_TRUE(matches_expected(dir / "yea.tex", "yea.tex"));
    EXPECT_TRUE(matches_expected(dir / "contest.sty", "contest.sty"));
}

INSTANTIATE_TEST_SUITE_P(Faults, EachBuild, linux_builds(), ByName());

} // namespace
