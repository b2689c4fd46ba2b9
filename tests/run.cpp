/*
 * Starts programs in child processes and checks what they print, write and ask of the kernel.
 * Booklet runs, TeX runs and straces all go through run, which captures output in temporary files
 * and turns the wait status into a Status; at_once forks for itself, because its runs must
 * overlap. The two checks against expected copies each prepare the text they want and leave the
 * comparison to compared. Traces are parsed once, in trace_run, and then followed by descriptor
 * number, which depends on the calls staying in the order they were made.
 */
#include "run.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

Scratch::Scratch()
{
    // mkdtemp replaces the six X's in place, so the template must be a writable string; dir is set
    // from it only after the folder exists.
    std::string name = (fs::temp_directory_path() / "booklet-test-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr)
        throw fs::filesystem_error(
            "cannot make a scratch folder", name, std::error_code(errno, std::generic_category()));
    dir = name;
}

Scratch::~Scratch()
{
    // The error_code overload keeps a failed removal from throwing out of a destructor, which
    // would end the whole test program.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

namespace {

std::string slurp(std::FILE* file)
{
    std::string text;
    // The child wrote through a descriptor that shares this file's offset, so the offset stands
    // after its last byte; without the rewind nothing would be read.
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    // Closing a tmpfile also deletes it, so each capture file can be read only once.
    std::fclose(file);
    return text;
}

} // namespace

Outcome run(fs::path const& dir, std::vector<std::string> const& argv, Surroundings const& around)
{
    // The pointers lead into argv's own strings, which must stay unchanged until execvp has used
    // them. The null at the end is how execvp finds the end of the list.
    std::vector<char*> args;
    for (auto const& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr)
        throw std::runtime_error("cannot make capture files");
    std::fflush(nullptr);
    pid_t const pid = fork();
    if (pid == 0) {
        // Close-on-exec keeps this descriptor from the program; the copy that dup2 makes on 0 does
        // not inherit the flag and stays open.
        int const null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Soft and hard limit are set alike. The limit holds for every regular file the program
        // writes, the capture files included.
        rlimit const limit { rlim_t(around.file_size_limit), rlim_t(around.file_size_limit) };
        // The order counts: the folder is entered before it is removed, so dir must be absolute
        // and empty where remove_dir is set. Any step that fails ends the child with 126, so a run
        // never goes ahead in the wrong surroundings.
        if ((around.file_size_limit > 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0)
            || chdir(dir.c_str()) != 0 || (around.remove_dir && rmdir(dir.c_str()) != 0) || null < 0
            || dup2(null, 0) < 0 || dup2(around.output >= 0 ? around.output : fileno(out), 1) < 0
            || dup2(fileno(err), 2) < 0 || fcntl(fileno(out), F_SETFD, FD_CLOEXEC) < 0
            || fcntl(fileno(err), F_SETFD, FD_CLOEXEC) < 0)
            _exit(126);
        int pipe_ends[2];
        // This comes after the redirections, since a dup2 onto 0, 1 or 2 would open again what is
        // closed here. A stream closed here leaves its part of the Outcome empty.
        switch (around.streams) {
        case Streams::Captured:
            break;
        case Streams::AllClosed:
            close(0);
            close(1);
            [[fallthrough]];
        case Streams::ErrorClosed:
            close(2);
            break;
        case Streams::OutputClosed:
            close(1);
            break;
        // Descriptor 2 is left as the one write end and no read end remains, so a write to
        // standard error raises SIGPIPE, or fails with EPIPE where that signal is ignored.
        case Streams::ErrorToAPipeWithNoReader:
            if (pipe(pipe_ends) != 0 || dup2(pipe_ends[1], 2) < 0)
                _exit(126);
            close(pipe_ends[0]);
            close(pipe_ends[1]);
            break;
        }
        // execvp returns only if it fails, and 127 then reports it as a shell does. The working
        // directory has changed by now, so a relative argv[0] with a slash in it is looked up from
        // dir.
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        throw std::runtime_error("cannot run " + argv.at(0));
    // The files are read only after waitpid, when the program has ended. Where around.output is
    // given, out is empty, as nothing went to its capture file.
    return Outcome { status_of(status), slurp(out), slurp(err) };
}

Status status_of(int waited)
{
    // A program that exits with 3 gives { 3, 0 }; one ended by SIGKILL gives { -1, 9 }. An exit
    // status lies between 0 and 255, so -1 cannot be mistaken for one.
    if (WIFEXITED(waited))
        return { WEXITSTATUS(waited) };
    return { -1, WIFSIGNALED(waited) ? WTERMSIG(waited) : 0 };
}

std::ostream& operator<<(std::ostream& os, Status const& status)
{
    if (status.code != -1)
        return os << "status " << status.code;
    if (status.signal == 0)
        return os << "no status";
    return os << "the signal " << status.signal << " (" << strsignal(status.signal) << ")";
}

void PrintTo(Status const& status, std::ostream* os)
{
    *os << status;
}

// The extern declaration in run.hpp gives these constants external linkage; without it a const at
// namespace scope would be private to this file.
Build const libstdcxx { "LibStdCxx", BOOKLET, {}, "g++" };
Build const libcxx { "LibCxx", BOOKLET_LIBCXX, {}, "clang and libc++" };
Build const aarch64 { "Aarch64", BOOKLET_AARCH64, { "qemu-aarch64-static" },
    "the aarch64-linux-gnu cross compiler" };

std::vector<std::string> Build::command() const
{
    // The program comes last, so that the launcher takes it as its argument: aarch64 gives
    // qemu-aarch64-static and then the path of the build.
    std::vector<std::string> argv = launcher;
    argv.push_back(program);
    return argv;
}

Outcome run_booklet(Build const& build, fs::path const& dir, std::vector<std::string> args,
    Surroundings const& around)
{
    std::vector<std::string> argv = build.command();
    argv.insert(argv.end(), args.begin(), args.end());
    return run(dir, argv, around);
}

Outcome run_booklet(fs::path const& dir)
{
    return run_booklet(libstdcxx, dir);
}

std::vector<Ended> at_once(std::vector<std::string> const& argv, fs::path const& dir, int count)
{
    std::vector<char*> args;
    for (auto const& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Each run's standard error goes to a numbered file in a folder apart from dir, so the runs do
    // not find these files among their own.
    Scratch errors;
    int go[2];
    if (pipe(go) != 0)
        throw std::runtime_error("cannot make a pipe");
    std::fflush(nullptr);
    std::vector<pid_t> runs;
    for (int i = 0; i < count; ++i) {
        std::string const err = (errors.dir / std::to_string(i)).string();
        pid_t const pid = fork();
        if (pid == 0) {
            char c;
            // Each child must give up its copy of the write end before it reads, or it would hold
            // the pipe open itself and wait for ever.
            close(go[1]);
            int const to = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Nothing is ever written to the pipe: the read blocks until the last write end is
            // closed and then returns 0. Only a negative result is a failure.
            if (read(go[0], &c, 1) < 0 || chdir(dir.c_str()) != 0 || to < 0 || dup2(to, 2) < 0)
                _exit(126);
            execvp(args[0], args.data());
            _exit(127);
        }
        EXPECT_GT(pid, 0) << "cannot start run " << i;
        if (pid > 0)
            runs.push_back(pid);
    }
    close(go[0]);
    // This is the signal to go: with the parent's write end closed, all waiting reads come to the
    // end of the pipe together.
    close(go[1]);
    std::vector<Ended> ended;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        int status = 0;
        EXPECT_EQ(waitpid(runs[i], &status, 0), runs[i]);
        ended.push_back({ status_of(status), read_file(errors.dir / std::to_string(i)) });
    }
    return ended;
}

bool in_ci()
{
    char const* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

std::string path_of(std::string const& program)
{
    char const* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    // Empty entries are passed over, so PATH=/usr/bin::/bin looks in two folders and not in the
    // current one. An unset PATH finds nothing.
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return (fs::path(dir) / program).string();
    return "";
}

bool on_path(std::string const& program)
{
    return !path_of(program).empty();
}

std::string read_file(fs::path const& path)
{
    // A file that is missing or cannot be opened reads as empty text, without an error, so a
    // caller to whom the difference matters has to check for the file first. Binary mode keeps
    // carriage returns as they are.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void write_file(fs::path const& path, std::string const& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string list_files(fs::path const& dir)
{
    // The set does the sorting, as directory_iterator gives no fixed order. Subfolders are listed
    // by name too, but not entered.
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    std::string listing;
    for (auto const& name : names)
        listing += name + "\n";
    return listing;
}

namespace {

// The lines of a text, each with its line ending, if it has one.
std::vector<std::string> lines_of(std::string const& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t const end = text.find('\n', at);
        // A last line without an ending runs to the end of the text: "a\nb" gives "a\n" and "b",
        // while "a\n" gives one line and empty text none.
        std::size_t const next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

// A line as it is, quoted, so that trailing spaces and the ending show; a
// carriage return as \r, which a terminal would take for a move.
std::string shown(std::vector<std::string> const& lines, std::size_t i)
{
    // One file may have fewer lines than the other, and compared asks for the same index in both.
    if (i >= lines.size())
        return "(past the end of the file)";
    std::string line;
    for (char const c : lines[i])
        line += c == '\r' ? std::string("\\r") : std::string(1, c);
    bool const ended = !line.empty() && line.back() == '\n';
    if (ended)
        line.pop_back();
    return "\"" + line + "\"" + (ended ? " and a line ending" : " with no line ending");
}

// Where a file that differs from its expected copy is kept for a closer
// look: beside the build's other tests, in a folder named as ctest names the
// test.
fs::path kept_as(std::string const& name)
{
    // GoogleTest gives a null pointer when no test is running.
    testing::TestInfo const* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string const folder = test != nullptr
        ? std::string(test->test_suite_name()) + "." + test->name()
        : std::string("outside-a-test");
    return fs::path(KEPT_DIR) / folder / name;
}

// The expected copy's name as the tree has it, tests/expected/NAME.
std::string expected_name(std::string const& name)
{
    return (fs::path(EXPECTED_DIR).lexically_relative(SOURCE_DIR) / name).string();
}

// Compares a written file's lines with the expected ones (the whole copy, or
// its start) and says in four lines where they first differ: what the file
// is not, the line, both texts and where the file is kept. A file that
// matches loses the copy an earlier failure kept.
testing::AssertionResult compared(fs::path const& actual, std::string const& name,
    std::string const& copy, std::string const& is_not)
{
    fs::path const kept = kept_as(name);
    std::error_code error;
    auto const want = lines_of(copy);
    auto const got = lines_of(read_file(actual));
    for (std::size_t i = 0; i < want.size() || i < got.size(); ++i)
        if (i >= want.size() || i >= got.size() || want[i] != got[i]) {
            // Errors are collected, not thrown, so that a copy that cannot be kept still leaves
            // the difference reported, with the reason added. The copy outlasts the Scratch folder
            // a test may have written in.
            fs::create_directories(kept.parent_path(), error);
            if (!error)
                fs::copy_file(actual, kept, fs::copy_options::overwrite_existing, error);
            return testing::AssertionFailure()
                << name << " " << is_not << " at line " << i + 1
                << ":\n  expected: " << shown(want, i) << "\n  actual:   " << shown(got, i)
                << "\n  "
                << (error ? "the file is not kept: " + error.message()
                          : "the file is kept as " + kept.string());
        }
    // That there is usually nothing to remove is no error, and any other error is ignored, as the
    // comparison has already succeeded.
    fs::remove(kept, error);
    return testing::AssertionSuccess();
}

std::string with_line_endings(std::string const& text, std::string const& line_ending)
{
    std::string changed;
    // Every line feed is replaced, whatever stands before it, so the expected copies must have
    // bare line feeds: one ended by CR LF would come out as CR CR LF.
    for (char const c : text)
        changed += c == '\n' ? line_ending : std::string(1, c);
    return changed;
}

} // namespace

testing::AssertionResult matches_expected(
    fs::path const& actual, std::string const& name, std::string const& line_ending)
{
    // Checked first because read_file gives empty text for a missing file, which would then match
    // an empty expected copy.
    if (!fs::is_regular_file(actual))
        return testing::AssertionFailure() << actual << " is not a regular file";
    std::string const copy
        = with_line_endings(read_file(fs::path(EXPECTED_DIR) / name), line_ending);
    return compared(actual, name, copy,
        "differs from " + expected_name(name)
            + (line_ending == "\n" ? "" : " (lines ended by CR LF)"));
}

testing::AssertionResult starts_as_expected(fs::path const& actual, std::string const& name)
{
    if (!fs::is_regular_file(actual))
        return testing::AssertionFailure() << actual << " is not a regular file";
    std::string const copy = read_file(fs::path(EXPECTED_DIR) / name);
    // The copy is cut to the file's length in bytes: a file of 4 bytes is held against "ab\nc" of
    // "ab\ncd\n". An empty file passes; one longer than the copy fails, since substr stops at the
    // copy's end and the extra text differs.
    return compared(actual, name, copy.substr(0, fs::file_size(actual)),
        "is not the start of " + expected_name(name));
}

namespace {

// The lines of a log that show a LaTeX error, an undefined command or a font
// that had to be replaced by another.
std::string trouble_in(std::string const& log)
{
    // Each line is searched on its own, so ^ stands for its start, where TeX puts the "! " of an
    // error.
    static std::regex const trouble(
        R"(^! |Undefined control sequence|Font shape .* undefined|Some font shapes were not available)");
    std::istringstream lines(log);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, trouble))
            found += line + "\n";
    return found;
}

} // namespace

std::string typeset(fs::path const& dir, std::string const& engine, std::string const& job,
    std::string const& input, std::string const& fallback)
{
    // Nonstop mode keeps the engine from waiting for an answer at an error, and halting makes the
    // first error a failing exit status.
    Outcome const result = run(
        dir, { engine, "-interaction=nonstopmode", "-halt-on-error", "-jobname=" + job, input });
    std::string const log = read_file(dir / (job + ".log"));
    std::string const& out = result.out;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The min
    // keeps the start of the last 2000 characters from falling below zero when the output is
    // shorter.
    EXPECT_EQ(result.status, 0) << engine << " failed on " << input << ", ending:\n"
                                << out.substr(out.size() - std::min<std::size_t>(out.size(), 2000));

    // The expected fallback must be reported, and with it only LaTeX's
    // closing note on substituted fonts.
    std::string trouble = trouble_in(log);
    // Without a fallback even the closing note on font shapes counts as trouble. With one, its
    // text has to occur in a line that trouble_in picks out, or it is taken as not reported.
    if (!fallback.empty()) {
        std::istringstream lines(trouble);
        std::string rest;
        bool reported = false;
        for (std::string line; std::getline(lines, line);) {
            bool const expected = line.find(fallback) != std::string::npos;
            reported = reported || expected;
            if (!expected && line.find("Some font shapes were not available") == std::string::npos)
                rest += line + "\n";
        }
        EXPECT_TRUE(reported) << "no \"" << fallback << "\" in " << job << ".log of " << engine;
        trouble = rest;
    }
    EXPECT_EQ(trouble, "") << "in " << job << ".log of " << engine;
    return log;
}

std::string field(std::string const& report, std::string const& name)
{
    std::smatch match;
    // The name must start a line, so "Pages" does not match inside another name; "Title: A\nPages:
    // 12" gives "12". It goes into the pattern unescaped, so characters special to a regex keep
    // their meaning. A missing name gives "(no Pages)", which shows in a failed comparison.
    std::regex const line("(^|\n)" + name + ":[ ]*([^\n]*)");
    return std::regex_search(report, match, line) ? match[2].str() : "(no " + name + ")";
}

std::vector<Traced> trace_run(
    Build const& build, fs::path const& dir, std::string const& syscalls, int* status)
{
    Scratch scratch;
    fs::path const log = scratch.dir / "trace";
    // The build is started directly, without its launcher. With -o the trace stays out of the
    // program's standard error, and strace ends as the program did, so its status stands for the
    // program's, -1 meaning a signal.
    Outcome const traced = run(
        dir, { "strace", "-qq", "-o", log.string(), "-e", "trace=" + syscalls, build.program });
    EXPECT_NE(traced.status, -1) << traced.err;
    if (status != nullptr)
        *status = traced.status;

    // The greedy middle part runs to the last ") = " followed by a number, so brackets inside the
    // arguments do no harm. Lines of other forms, such as one telling of a signal, are skipped.
    static std::regex const call(R"re(^(\w+)\((.*)\) += (-?\d+))re");
    std::map<std::string, int> count; // calls so far, per system call
    std::vector<Traced> calls;
    std::istringstream lines(read_file(log));
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, call))
            calls.push_back({ { m[1], ++count[m[1]], m[3] }, m[2] });
    return calls;
}

std::map<std::string, FileCalls> trace_booklet(Build const& build)
{
    Scratch scratch;
    int status = 0;
    auto const trace
        = trace_run(build, scratch.dir, "open,openat,creat,write,writev,close", &status);
    EXPECT_EQ(status, 0);
    static std::regex const path(R"re("([^"]+)")re");
    std::map<std::string, std::string> file_of; // open descriptor -> file name
    std::map<std::string, FileCalls> files;
    std::smatch p;
    for (Traced const& traced : trace) {
        Call const& here = traced.call;
        std::string const& name = here.syscall;
        std::string const& args = traced.args;
        // The descriptor is the first argument: "3" from a write's "3, ...", and from a close's
        // "3", where no comma is found and substr takes everything.
        std::string const fd = args.substr(0, args.find(','));
        if (name == "write" || name == "writev") {
            // Writes to descriptors not opened for writing here, such as standard output, belong
            // to no file and are left out.
            if (file_of.contains(fd))
                files[file_of[fd]].writes.push_back(here);
        } else if (name == "close") {
            if (file_of.contains(fd))
                files[file_of[fd]].close = here;
            // The kernel hands out closed descriptor numbers again, so an entry left here would
            // credit later writes to the wrong file.
            file_of.erase(fd);
        } else if (std::regex_search(args, p, path)
            && (name == "creat" || args.find("O_WRONLY") != std::string::npos
                || args.find("O_RDWR") != std::string::npos)) {
            // Opens for writing only: a file that is read back keeps its first open.
            files[p[1]].open = here;
            // The number that the open returned ties later calls to the name, which is spelled as
            // the program passed it.
            file_of[here.result] = p[1];
        }
    }
    return files;
}

ReadBack read_back_of(std::vector<Traced> const& trace, std::string const& file)
{
    ReadBack found;
    std::string fd;
    for (Traced const& traced : trace) {
        std::string const& name = traced.call.syscall;
        // Until an open is found fd is empty and only opens are looked at; after that only reads
        // of that descriptor count. The quotes make the name match whole, so "a.txt" is not found
        // in "data.txt", and a failed open is passed over. The trace must have been taken with the
        // open and read calls in its set.
        if (fd.empty() && (name == "open" || name == "openat")
            && traced.args.find("\"" + file + "\"") != std::string::npos
            && traced.args.find("O_RDONLY") != std::string::npos && traced.call.result != "-1") {
            found.open = traced.call;
            fd = traced.call.result;
        } else if (!fd.empty() && (name == "read" || name == "pread64")
            && traced.args.substr(0, traced.args.find(',')) == fd) {
            found.read = traced.call;
            break;
        }
    }
    return found;
}
