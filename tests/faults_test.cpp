// Makes each system call that writes a file fail in turn, the way a disk
// fails, and checks what the user sees: one line naming the file and the
// system's reason, status 1, and the other file whole. Which call belongs to
// which file is read from a trace of a clean run, not guessed.

#include "run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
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
// It takes the File, not a std::string made from its name: given a temporary,
// GCC 14 takes the reference returned for one into it (-Wdangling-reference).
FileCalls const& calls_of(Build const& build, File const& file)
{
    static std::map<std::string, std::map<std::string, FileCalls>> traced;
    static FileCalls const none;
    if (!traced.contains(build.name))
        traced[build.name] = trace_booklet(build);
    auto const& files = traced[build.name];
    return files.contains(file.path) ? files.at(file.path) : none;
}

// The call that opens, writes or closes the file; its nth is 0 if the trace
// showed none.
Call step_of(Build const& build, File const& file, std::string const& step)
{
    FileCalls const& calls = calls_of(build, file);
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
};

// The rows that mount FUSE file systems with bindfs: a tier of their own.
Mounted const fuse_surroundings[] = {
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
    // One file under both names in a view that lets nobody read it, as an
    // ordinary user meets it: the read-back is refused.
    { "OneFileInAViewThatNobodyMayRead",
        "mkdir real view; cp \"$0\" booklet; chmod 755 . booklet; chown 65534:65534 real; "
        "bindfs -o allow_other --perms=a-r real view || exit 99; ln -s contest.sty real/yea.tex; "
        "cd view; setpriv --reuid=65534 --regid=65534 --clear-groups ../booklet; status=$?; "
        "cd ..; umount view; cp real/contest.sty kept/; exit $status",
        { "bindfs", "setpriv" }, 1, same_file, { "contest.sty" } },
};

INSTANTIATE_TEST_SUITE_P(Faults, InItsOwnMounts,
    testing::Combine(linux_builds(), testing::ValuesIn(surroundings)), ByName());
INSTANTIATE_TEST_SUITE_P(Fuse, InItsOwnMounts,
    testing::Combine(linux_builds(), testing::ValuesIn(fuse_surroundings)), ByName());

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

void nothing(fs::path const&) { }

// One file under both names, as a user makes it by mistake.
struct Pair {
    char const* name;
    void (*make)(fs::path const& dir);
};

Pair const by_symlink { "DocumentLinksToThePackage",
    [](fs::path const& dir) { fs::create_symlink("contest.sty", dir / "yea.tex"); } };
Pair const by_hard_link { "DocumentHardLinkedToThePackage", [](fs::path const& dir) {
                             write_file(dir / "contest.sty", std::string(5000, 'x'));
                             fs::create_hard_link(dir / "contest.sty", dir / "yea.tex");
                         } };

// A read-back refused by the system: the call that reads contest.sty back,
// found in a trace of a run on the same pair, fails.
struct ReadBackFault {
    char const* name;
    bool on_open; // the open that reads it back fails, else the read
    char const* error;
};

class ReadBackRefused : public testing::TestWithParam<std::tuple<Build, Pair, ReadBackFault>> { };

// Catches a read-back that fails and is taken to mean two files: the run
// succeeds in silence, and the file holds the document over the start of
// the package.
TEST_P(ReadBackRefused, StillFindsOneFileUnderBothNames)
{
    auto const& [build, pair, fault] = GetParam();
    NEED_BUILD(build);
    NEED_TOOLS("strace");
    Scratch traced;
    pair.make(traced.dir);
    ReadBack const back
        = read_back_of(trace_run(build, traced.dir, "open,openat,read,pread64"), "contest.sty");
    Call const call = fault.on_open ? back.open : back.read;
    ASSERT_NE(call.nth, 0) << "a clean run on the pair reads no contest.sty back";

    Scratch scratch;
    pair.make(scratch.dir);
    Outcome const result = run(scratch.dir,
        { "strace", "-qq", "-o", "/dev/null", "-e",
            "inject=" + call.syscall + ":error=" + fault.error
                + ":when=" + std::to_string(call.nth),
            build.program });

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, same_file);
    EXPECT_TRUE(matches_expected(scratch.dir / "contest.sty", "contest.sty"));
}

ReadBackFault const read_back_faults[] = {
    { "OpenRefused", true, "EACCES" },
    { "OpenOutOfDescriptors", true, "EMFILE" },
    { "ReadFails", false, "EIO" },
    { "ReadInterrupted", false, "EINTR" },
};

INSTANTIATE_TEST_SUITE_P(Faults, ReadBackRefused,
    testing::Combine(linux_builds(), testing::Values(by_symlink, by_hard_link),
        testing::ValuesIn(read_back_faults)),
    ByName());

// The user who runs booklet, and the program as that user may start it:
// under root, nobody (uid 65534), with a copy of the program that nobody
// can run, wherever the build folder is.
struct AsAUser {
    Scratch scratch;
    fs::path dir = scratch.dir / "work";
    std::vector<std::string> command;
    explicit AsAUser(Build const& build)
    {
        fs::create_directory(dir);
        fs::permissions(scratch.dir, fs::perms(0755));
        fs::copy_file(build.program, scratch.dir / "booklet");
        fs::permissions(scratch.dir / "booklet", fs::perms(0755));
        if (geteuid() == 0) {
            command = { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
            EXPECT_EQ(chown(dir.c_str(), 65534, 65534), 0);
        }
        command.push_back((scratch.dir / "booklet").string());
    }
    void own(fs::path const& file) const
    {
        if (geteuid() == 0) {
            EXPECT_EQ(lchown(file.c_str(), 65534, 65534), 0);
        }
    }
};

class UnreadableFile : public testing::TestWithParam<std::tuple<Build, Pair>> { };

// One file under both names that its user may write but not read (mode
// 0200): catches a read-back whose refusal passes for two files.
TEST_P(UnreadableFile, UnderBothNamesIsStillOneFile)
{
    auto const& [build, pair] = GetParam();
    NEED_BUILD(build);
    if (geteuid() == 0) {
        NEED_TOOLS("setpriv");
    }
    AsAUser user(build);
    pair.make(user.dir);
    fs::path const file = user.dir / "contest.sty";
    if (!fs::exists(file))
        write_file(file, "");
    user.own(file);
    user.own(user.dir / "yea.tex");
    fs::permissions(file, fs::perms(0200));
    Outcome const result = run(user.dir, user.command);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, same_file);
    fs::permissions(file, fs::perms(0600));
    EXPECT_TRUE(matches_expected(file, "contest.sty"));
}

INSTANTIATE_TEST_SUITE_P(Faults, UnreadableFile,
    testing::Combine(linux_builds(), testing::Values(by_symlink, by_hard_link)), ByName());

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
    Scratch scratch;
    fs::path const dir = scratch.dir / "work";
    fs::create_directory(dir);
    auto const ended = at_once(GetParam().command(), dir, 16);
    for (std::size_t i = 0; i < ended.size(); ++i) {
        EXPECT_EQ(ended[i].status, 0) << "run " << i;
        EXPECT_EQ(ended[i].err, "") << "run " << i;
    }
    EXPECT_TRUE(matches_expected(dir / "yea.tex", "yea.tex"));
    EXPECT_TRUE(matches_expected(dir / "contest.sty", "contest.sty"));
}

// Runs at once in one folder, wave after wave: every run must say what
// became of its files, whatever the others are doing to them at that
// moment.
struct Crowd {
    char const* name;
    void (*make)(fs::path const& dir);
    int waves;
    int runs; // at once, in each wave
    int status;
    std::string err;
    std::vector<char const*> whole; // the files that end as their expected copies
};

class ManyRunsAtOnce : public testing::TestWithParam<std::tuple<Build, Crowd>> { };

// Catches a run that reads the file back just after another emptied or
// wrote it, and takes one file for two (status 0 in silence, the document
// over the package) or two files for one (a document reported, and lost).
TEST_P(ManyRunsAtOnce, EachSaysWhatBecameOfItsFiles)
{
    auto const& [build, row] = GetParam();
    NEED_BUILD(build);
    Scratch scratch;
    row.make(scratch.dir);
    int wrong = 0;
    for (int wave = 0; wave < row.waves; ++wave)
        for (Ended const& ended : at_once(build.command(), scratch.dir, row.runs))
            if (ended.status != row.status || ended.err != row.err) {
                if (wrong++ < 3)
                    ADD_FAILURE() << "in wave " << wave + 1 << " a run ended with " << ended.status
                                  << " and said \"" << ended.err << "\"";
            }
    EXPECT_EQ(wrong, 0) << "runs of " << row.waves * row.runs << " that said something else";
    for (char const* name : row.whole)
        EXPECT_TRUE(matches_expected(scratch.dir / name, name));
}

Crowd const crowds[] = {
    { "TwoFilesTwoHundredAtOnce", nothing, 5, 200, 0, "", { "yea.tex", "contest.sty" } },
    { "OneFileBySymlinkTwoAtATime", by_symlink.make, 300, 2, 1, same_file, { "contest.sty" } },
    { "OneFileBySymlinkFiftyAtOnce", by_symlink.make, 10, 50, 1, same_file, { "contest.sty" } },
    { "OneFileByHardLinkTwoAtATime", by_hard_link.make, 300, 2, 1, same_file, { "contest.sty" } },
    { "OneFileByHardLinkFiftyAtOnce", by_hard_link.make, 10, 50, 1, same_file, { "contest.sty" } },
};

INSTANTIATE_TEST_SUITE_P(
    Faults, ManyRunsAtOnce, testing::Combine(linux_builds(), testing::ValuesIn(crowds)), ByName());

// All that can be read from a descriptor without waiting.
std::string drain(int fd)
{
    std::string text;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    return text;
}

std::string const package_text = read_file(fs::path(EXPECTED_DIR) / "contest.sty");

// A run in dir, where contest.sty is a FIFO whose reader reads only once
// the run is over, and what that reader then gets.
struct ReadLate {
    Outcome result;
    std::string got;
};

ReadLate run_into_fifo(Build const& build, fs::path const& dir)
{
    fs::path const fifo = dir / "contest.sty";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int const reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(reader, 0);
    ReadLate late { run_booklet(build, dir), "" };
    late.got = drain(reader);
    close(reader);
    return late;
}

// contest.sty a FIFO whose reader reads only once the run is over: catches
// a read-back that takes the package's first bytes from the reader.
TEST_P(EachBuild, AFifoReaderGetsTheWholePackage)
{
    NEED_BUILD(GetParam());
    Scratch scratch;
    auto const [result, got] = run_into_fifo(GetParam(), scratch.dir);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(got.size(), package_text.size());
    EXPECT_TRUE(got == package_text) << "the reader got something else than the package";
    EXPECT_TRUE(matches_expected(scratch.dir / "yea.tex", "yea.tex"));
}

// One FIFO under both names: a stream keeps no text at a place for the other
// to land on, so its reader gets the package and then the document, whole,
// and nothing is reported. Catches a run that takes one stream for one file
// and writes the package again, or reports the document.
TEST_P(EachBuild, AFifoUnderBothNamesGetsBothTexts)
{
    NEED_BUILD(GetParam());
    Scratch scratch;
    fs::create_symlink("contest.sty", scratch.dir / "yea.tex");
    auto const [result, got] = run_into_fifo(GetParam(), scratch.dir);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(got == package_text + read_file(fs::path(EXPECTED_DIR) / "yea.tex"))
        << "the reader got " << got.size() << " bytes";
}

// contest.sty a link to /dev/stdout, as booklet | cat makes it, into a pipe
// that already holds text: catches a read-back that takes that text, or
// that takes it for the document and reports one file.
TEST_P(EachBuild, APipeGetsItsEarlierTextThenThePackage)
{
    NEED_BUILD(GetParam());
    Scratch scratch;
    fs::create_symlink("/dev/stdout", scratch.dir / "contest.sty");
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    std::string const earlier = read_file(fs::path(EXPECTED_DIR) / "yea.tex");
    ASSERT_EQ(write(pipe_ends[1], earlier.data(), earlier.size()), ssize_t(earlier.size()));
    Outcome const result = run_booklet(GetParam(), scratch.dir, {}, { .output = pipe_ends[1] });
    close(pipe_ends[1]);
    std::string const got = drain(pipe_ends[0]);
    close(pipe_ends[0]);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(got == earlier + package_text)
        << "the pipe got " << got.size() << " bytes, not " << earlier.size() << " and then "
        << package_text.size();
    EXPECT_TRUE(matches_expected(scratch.dir / "yea.tex", "yea.tex"));
}

// contest.sty a link to /dev/tty, on a terminal of the test's own with a
// line typed ahead; the run is the terminal's foreground job, or a job in
// the background (booklet & in an interactive shell).
struct Job {
    char const* name;
    bool background;
};

class OnATerminal : public testing::TestWithParam<std::tuple<Build, Job>> { };

// Catches a read-back that eats what the user typed ahead, and one that
// reads the terminal from the background, where the system stops the run
// until the user brings it to the foreground.
TEST_P(OnATerminal, TypedInputIsLeftAndTheRunFinishes)
{
    auto const& [build, job] = GetParam();
    NEED_BUILD(build);
    Scratch scratch;
    fs::create_symlink("/dev/tty", scratch.dir / "contest.sty");
    int const master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string const slave = ptsname(master);
    int const typed = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(typed, 0);
    termios settings;
    ASSERT_EQ(tcgetattr(typed, &settings), 0);
    settings.c_lflag &= ~tcflag_t(ECHO);
    ASSERT_EQ(tcsetattr(typed, TCSANOW, &settings), 0);
    std::string const line = "typed ahead\n";
    ASSERT_EQ(write(master, line.data(), line.size()), ssize_t(line.size()));
    pollfd waiting { typed, POLLIN, 0 };
    ASSERT_EQ(poll(&waiting, 1, 10000), 1) << "the typed line never reached the terminal";

    std::string const err = (scratch.dir / "err").string();
    pid_t const leader = fork();
    if (leader == 0) {
        // A session whose terminal this is, as a login shell has it; the
        // run is its foreground job or one in a group of its own.
        int const terminal = setsid() < 0 ? -1 : open(slave.c_str(), O_RDWR);
        int const errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (terminal < 0 || errors < 0 || chdir(scratch.dir.c_str()) != 0)
            _exit(126);
        pid_t const run = fork();
        if (run == 0) {
            if ((job.background && setpgid(0, 0) != 0) || dup2(terminal, 0) < 0
                || dup2(terminal, 1) < 0 || dup2(errors, 2) < 0)
                _exit(126);
            execl(build.program, build.program, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (run < 0 || waitpid(run, &status, WUNTRACED) != run)
            _exit(126);
        if (WIFSTOPPED(status)) {
            kill(run, SIGKILL);
            _exit(99);
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }
    ASSERT_GT(leader, 0);
    int status = 0;
    ASSERT_EQ(waitpid(leader, &status, 0), leader);
    std::string const left = drain(typed);
    std::string const shown = drain(master);
    close(typed);
    close(master);

    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 99) << "the run was stopped for reading the terminal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(err), "");
    EXPECT_EQ(left, line) << "the typed line is not left for the shell";
    std::string on_screen; // the package as the terminal shows it
    for (char const c : package_text)
        on_screen += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_NE(shown.find(on_screen), std::string::npos) << "the terminal did not show the package";
    EXPECT_TRUE(matches_expected(scratch.dir / "yea.tex", "yea.tex"));
}

INSTANTIATE_TEST_SUITE_P(Faults, OnATerminal,
    testing::Combine(
        linux_builds(), testing::Values(Job { "Foreground", false }, Job { "Background", true })),
    ByName());

INSTANTIATE_TEST_SUITE_P(Faults, EachBuild, linux_builds(), ByName());

} // namespace
