// What the tests share: scratch folders, running a program in one, and
// comparing a written file with its expected copy.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

// A fresh, empty folder of its own, removed with everything in it at the end.
struct Scratch {
    Scratch();
    ~Scratch();
    Scratch(Scratch const&) = delete;
    Scratch& operator=(Scratch const&) = delete;
    fs::path dir;
};

// How a run ended. It reads as its exit status, or -1 where a signal ended
// it, so that a check compares it with a number; a check that fails shows
// which it was, "status 0" or "the signal 9 (Killed)".
struct Status {
    int code; // the exit status, or -1
    int signal = 0; // the signal that ended the run, or 0
    operator int() const { return code; }
};
// From what waitpid gives.
Status status_of(int waited);
std::ostream& operator<<(std::ostream& os, Status const& status);
void PrintTo(Status const& status, std::ostream* os);

struct Outcome {
    Status status;
    std::string out;
    std::string err;
};

// The standard streams a run starts with.
enum class Streams {
    Captured, // input empty, output and error read into the Outcome
    ErrorClosed, // as 2>&- leaves them
    OutputClosed, // as >&- leaves them
    AllClosed, // as <&- >&- 2>&- leaves them
    ErrorToAPipeWithNoReader, // as 2>&1 | true leaves error once true has ended
};

// What a run starts in besides its folder, as a shell, a cron job or a
// service may start it.
struct Surroundings {
    bool remove_dir = false; // the folder is removed after entering it
    long file_size_limit = 0; // in bytes, as ulimit -f sets it; 0 for none
    Streams streams = Streams::Captured;
    int output = -1; // a descriptor that standard output is, in place of capturing it
};

// Runs argv[0] (searched in PATH) with the working directory dir.
Outcome run(fs::path const& dir, std::vector<std::string> const& argv, Surroundings const& = {});

// A build of booklet that the Linux tables run: its part of a test's name,
// the program, and what starts it (an emulator for another processor).
struct Build {
    char const* name;
    char const* program; // empty where this build was not made
    std::vector<std::string> launcher;
    char const* needs; // what making it needs, for the message where it is missing
    std::vector<std::string> command() const; // launcher, then program
};

// GCC with libstdc++ (the build users get), clang with libc++ (the C++
// library macOS ships), and the static aarch64 program under qemu-user.
extern Build const libstdcxx, libcxx, aarch64;

// Runs the build in dir with the given arguments.
Outcome run_booklet(Build const& build, fs::path const& dir, std::vector<std::string> args = {},
    Surroundings const& = {});

// Runs the GCC build, which users get, in dir.
Outcome run_booklet(fs::path const& dir);

// How each of many runs, started at one moment, ended, and all it wrote to
// standard error.
struct Ended {
    Status status;
    std::string err;
};

// Starts count runs of argv (argv[0] searched in PATH) in dir, all waiting
// for one signal to go, so that they overlap, and returns how each ended.
std::vector<Ended> at_once(std::vector<std::string> const& argv, fs::path const& dir, int count);

// Where a folder of PATH holds the program, as a shell finds it, or "".
std::string path_of(std::string const& program);
bool on_path(std::string const& program);
std::string read_file(fs::path const& path);
void write_file(fs::path const& path, std::string const& text);
// The names in dir, sorted, one per line.
std::string list_files(fs::path const& dir);

// Whether the file holds exactly the expected copy of that name, with each
// line ending of the copy turned into line_ending. If not, says in four lines
// where they first differ: the file, the line, both texts, and where the file
// is kept for a closer look (in the build folder, under tests/differs/ and
// the test's name), so that the first difference leads each failure.
testing::AssertionResult matches_expected(
    fs::path const& actual, std::string const& name, std::string const& line_ending = "\n");

// Whether the file holds the start of the expected copy of that name, as a
// file cut short does, and nothing else; if not, says so as matches_expected
// does.
testing::AssertionResult starts_as_expected(fs::path const& actual, std::string const& name);

// Runs a TeX engine (pdflatex, xelatex, lualatex) in dir as a user would, and
// returns the log; fails the test if the engine fails or the log shows an
// error, an undefined command or a font that had to be replaced, other than
// the given fallback, which must then be reported.
std::string typeset(fs::path const& dir, std::string const& engine, std::string const& job,
    std::string const& input, std::string const& fallback = "");

// The value of "name:" in a report of pdfinfo's.
std::string field(std::string const& report, std::string const& name);

// One system call of a run: its name, which call of that name it was (from 1,
// as strace's when=N counts), and what it returned.
struct Call {
    std::string syscall;
    int nth = 0;
    std::string result;
};

// What a run of booklet does to one of its files.
struct FileCalls {
    Call open;
    std::vector<Call> writes;
    Call close;
};

// Runs the build once under strace in a fresh folder and follows each file it
// writes from its open for writing to its close, by file descriptor. Needs
// strace.
std::map<std::string, FileCalls> trace_booklet(Build const& build);

// One traced system call with its arguments, as strace prints them.
struct Traced {
    Call call;
    std::string args;
};

// Runs the build once under strace in dir, as the folder stands, and returns
// every call of the given system calls (strace's -e trace= set) in order,
// and its exit status if asked. The trace is written outside dir. Needs
// strace.
std::vector<Traced> trace_run(
    Build const& build, fs::path const& dir, std::string const& syscalls, int* status = nullptr);

// The first call that reads a file back (read or pread64 of a descriptor
// opened read-only on that name), and the open itself; nth is 0 where the
// trace shows none.
struct ReadBack {
    Call open;
    Call read;
};
ReadBack read_back_of(std::vector<Traced> const& trace, std::string const& file);

// The rows of a table, and the builds, are known by their names: in each
// case's name (ByName, for INSTANTIATE_TEST_SUITE_P) and in GoogleTest's
// messages (PrintTo). A case of several parts is named by each in turn:
// LibCxx_OverLongerStaleFiles.
template <class Row>
requires requires(Row const& row)
{
    std::string(row.name);
}
std::string name_of(Row const& row)
{
    return row.name;
}

template <class... Parts> std::string name_of(std::tuple<Parts...> const& parts)
{
    std::string name;
    std::apply(
        [&name](auto const&... part) {
            ((name.append(name.empty() ? "" : "_").append(name_of(part))), ...);
        },
        parts);
    return name;
}

struct ByName {
    template <class Param> std::string operator()(testing::TestParamInfo<Param> const& info) const
    {
        return name_of(info.param);
    }
};

template <class Row>
requires requires(Row const& row)
{
    std::string(row.name);
}
void PrintTo(Row const& row, std::ostream* os)
{
    *os << row.name;
}

// GoogleTest finds PrintTo beside the type it prints, and each test file
// keeps its rows in its own unnamed namespace.
namespace {
using ::PrintTo;
}

// In CI, where every tool is installed on purpose, a test that would skip
// fails instead. CI counts as set when it is set and not empty, as in the
// shell tests (tests/lib.sh).
bool in_ci();

// Skips the test, saying why, or fails it in CI.
#define SKIP_OR_FAIL(reason)                                                                       \
    do {                                                                                           \
        if (in_ci())                                                                               \
            FAIL() << reason;                                                                      \
        GTEST_SKIP() << reason;                                                                    \
    } while (false)

// Skips the test where a tool is missing, or fails it in CI.
#define NEED_TOOLS(...)                                                                            \
    for (char const* tool : { __VA_ARGS__ })                                                       \
        if (!on_path(tool))                                                                        \
            SKIP_OR_FAIL(tool << " is not installed");

// Skips the test where the build or what starts it is missing, or fails it
// in CI.
#define NEED_BUILD(build)                                                                          \
    do {                                                                                           \
        if (std::string((build).program).empty() || !fs::exists((build).program))                  \
            SKIP_OR_FAIL(                                                                          \
                "there is no " << (build).name << " build (it needs " << (build).needs << ")");    \
        for (std::string const& tool : (build).launcher)                                           \
            if (!on_path(tool))                                                                    \
                SKIP_OR_FAIL(tool << " is not installed");                                         \
    } while (false)
