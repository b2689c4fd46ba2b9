// Makes each system call that writes a file fail in turn, the way a disk
// fails, and checks what the user sees: one line naming the file and the
// system's reason, status 1, and the other file whole. Which call belongs to
// which file is read from a trace of a clean run, not guessed.

#include "run.hpp"

#include <gtest/gtest.h>

#include <cctype>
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
Call step_of(Build const& build, std::string const& file, std::string const& step)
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

char const* other(std::string const& file)
{
    return file == "yea.tex" ? "contest.sty" : "yea.tex";
}

struct Error {
    char const* name;
    int code;
};

using Fault = std::tuple<Build, char const*, char const*, Error>; // build, file, call, error

class FailedCall : public testing::TestWithParam<Fault> { };

TEST_P(FailedCall, IsReportedAndTheOtherFileIsWhole)
{
    auto const& [build, file, step, error] = GetParam();
    NEED_BUILD(build);
    NEED_TOOLS("strace");
    Call const call = step_of(build, file, step);
    ASSERT_NE(call.nth, 0) << "the clean run's trace shows no " << step << " of " << file;
    Scratch scratch;
    Outcome const result = run_failing(build, scratch.dir, call, error.name);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
        std::string("booklet: cannot write ") + file + ": " + std::strerror(error.code) + "\n");
    EXPECT_TRUE(matches_expected(scratch.dir / other(file), other(file)));
}

// The errors a disk really gives.
Error const disk_errors[] = { { "EACCES", EACCES }, { "EROFS", EROFS }, { "EIO", EIO },
    { "ENOSPC", ENOSPC }, { "EDQUOT", EDQUOT }, { "EFBIG", EFBIG } };

std::string what(std::string const& file)
{
    return file == "yea.tex" ? "Document" : "Package";
}

// Named after the build and what fails: LibCxx_DocumentWriteEIO, ...
std::string fault_name(testing::TestParamInfo<Fault> const& info)
{
    auto const& [build, file, step, error] = info.param;
    return std::string(build.name) + "_" + what(file) + char(std::toupper(step[0])) + (step + 1)
        + error.name;
}

// A function, not an object: the builds are objects of another file.
auto linux_builds()
{
    return testing::Values(libstdcxx, libcxx);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedCall,
    testing::Combine(linux_builds(), testing::Values("yea.tex", "contest.sty"),
        testing::Values("open", "write", "close"), testing::ValuesIn(disk_errors)),
    fault_name);

// libstdc++ tries a write again when a signal interrupted it. libc++ writes
// through the C library's stdio, which gives up, and the write is reported
// as any failed one. Either way nothing is lost silently.
class InterruptedWrite : public testing::TestWithParam<std::tuple<Build, char const*>> { };

TEST_P(InterruptedWrite, IsRetriedOrReported)
{
    auto const& [build, file] = GetParam();
    NEED_BUILD(build);
    NEED_TOOLS("strace");
    Call const write = step_of(build, file, "write");
    ASSERT_NE(write.nth, 0) << "the clean run's trace shows no write of " << file;
    Scratch scratch;
    Outcome const result = run_failing(build, scratch.dir, write, "EINTR");

    EXPECT_TRUE(matches_expected(scratch.dir / other(file), other(file)));
    if (std::string(build.name) == libcxx.name) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
            std::string("booklet: cannot write ") + file + ": " + std::strerror(EINTR) + "\n");
    } else {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(matches_expected(scratch.dir / file, file));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, InterruptedWrite,
    testing::Combine(linux_builds(), testing::Values("yea.tex", "contest.sty")),
    [](auto const& info) {
        return std::string(std::get<0>(info.param).name) + "_" + what(std::get<1>(info.param));
    });

class EachBuild : public testing::TestWithParam<Build> { };

// A real file system with room for the package but not for the document: a
// 4 KiB tmpfs, mounted in a mount namespace of its own.
TEST_P(EachBuild, ATinyFileSystemTakesThePackageAndRefusesTheDocument)
{
    NEED_BUILD(GetParam());
    if (geteuid() != 0)
        SKIP_OR_FAIL("mounting a tmpfs needs root");
    NEED_TOOLS("unshare", "mount", "umount");
    Scratch scratch;
    fs::create_directory(scratch.dir / "tiny");
    fs::create_directory(scratch.dir / "kept");
    // The namespace's mounts are made private, so that nothing reaches the
    // rest of the system. In a chroot the root is no mount point and cannot
    // be made private; there the tmpfs is unmounted again by the same shell,
    // which would also undo any copy of it elsewhere.
    bool const private_root = run(scratch.dir, { "unshare", "--mount", "true" }).status == 0;
    Outcome const result = run(scratch.dir,
        { "unshare", "--mount", "--propagation", private_root ? "private" : "unchanged", "sh", "-c",
            "mount -t tmpfs -o size=4k booklet-test tiny || exit 99; cd tiny; \"$0\"; status=$?; "
            "cp -p yea.tex contest.sty ../kept/; cd ..; umount tiny; exit $status",
            GetParam().program });

    ASSERT_NE(result.status, 99) << result.err;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err, std::string("booklet: cannot write yea.tex: ") + std::strerror(ENOSPC) + "\n");
    EXPECT_TRUE(matches_expected(scratch.dir / "kept" / "contest.sty", "contest.sty"));
}

// Sixteen runs at once in one folder: each truncates and then writes the
// whole text in one go, so whatever the order, both files end whole.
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

INSTANTIATE_TEST_SUITE_P(Faults, EachBuild, linux_builds(),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
